#include "VoiceTestKit.h"

#include "voice/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct FilterFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CVoiceFilter filter;
    Source audio{kSourceSignal, 0.0f};
    float scratch[2][kBlock] = {};
    const float* out = nullptr;
    FilterFixture(float rate, int32_t variant, int32_t type, bool withInput)
    {
        filter.InitFilter(rate, pool.get());
        filter.SetVariant(variant);
        filter.SetType(type);
        filter.SetJitterDepth(0.0);
        out = filter.AcquireFilterOutput()->buffer->s;
        if (withInput) {
            filter.AddAudioInput(&audio.signal, 1);
            filter.SetAudioGain(1, 1.0f);
        }
    }
    ~FilterFixture() { SetEngineSampleRate(44100.0f); }
    void Process()
    {
        filter.Restart();
        filter.ProcessFilter(scratch[0], scratch[1]);
    }
    // RMS of the output for a sine input after settling.
    double SineGain(double hz, float rate)
    {
        double power = 0.0;
        int n = 0;
        for (int b = 0; b < 1200; ++b) {
            for (int k = 0; k < kBlock; ++k, ++n)
                audio.buffer.s[k] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * hz * n / rate));
            Process();
            if (b >= 400)
                for (int k = 0; k < kBlock; ++k)
                    power += double(out[k]) * out[k];
        }
        return std::sqrt(power / (800.0 * kBlock));
    }
};

} // namespace

// With no input, resonance 3.5 is silent; from 3.6 the filter runs on its
// seed alone, and with resonance enough to close the loop the seed starts a
// sustained oscillation.
TEST(VoiceFilter, SelfOscillationFromTheSeed)
{
    for (const int32_t variant : {4, 5}) {
        for (const double r : {3.5, 3.6, 4.4, 5.0}) {
            FilterFixture f(44100.0f, variant, CVoiceFilter::kLowpass, false);
            f.filter.SetResonance(r);
            double lo = 1e9, hi = -1e9;
            for (int b = 0; b < 3000; ++b) {
                f.Process();
                if (b >= 2000)
                    for (int k = 0; k < kBlock; ++k) {
                        lo = std::min(lo, double(f.out[k]));
                        hi = std::max(hi, double(f.out[k]));
                    }
            }
            RecordProperty("swing_" + std::to_string(variant) + "_" + std::to_string(r), std::to_string(hi - lo));
            if (r == 3.5) {
                EXPECT_EQ(lo, 0.0) << variant;
                EXPECT_EQ(hi, 0.0) << variant;
            } else if (r == 3.6) {
                EXPECT_GT(std::fabs(hi), 1e-3) << variant; // the seed passes
            } else {
                EXPECT_GT(hi - lo, 0.2) << variant << " " << r;
            }
        }
    }
}

// Cutoff modulation in semitones, and the clamps per rate class.
TEST(VoiceFilter, CutoffModulationAndClamps)
{
    struct Case {
        float rate;
        int32_t variant;
        double base;
        float semitones;
        double expected;
        int32_t kind = kSourceControl;
    };
    // An audio-rate source (here holding 0) moves the analogue ladder's
    // ceiling to 19 kHz at every rate; the vector ladder keeps its own.
    const Case cases[] = {
        {44100.0f, 4, 1000.0, 12.0f, 2000.0},   {44100.0f, 4, 1000.0, -200.0f, 10.0},
        {96000.0f, 4, 50000.0, 0.0f, 43200.0},  {96000.0f, 5, 50000.0, 0.0f, 43200.0},
        {48000.0f, 4, 40000.0, 0.0f, 21600.0},  {44100.0f, 5, 30000.0, 0.0f, 19845.0},
        {44100.0f, 4, 40000.0, 0.0f, 19000.0, kSourceAudio}, {48000.0f, 4, 40000.0, 0.0f, 19000.0, kSourceAudio},
        {96000.0f, 4, 40000.0, 0.0f, 19000.0, kSourceAudio}, {48000.0f, 5, 40000.0, 0.0f, 21600.0, kSourceAudio},
        {192000.0f, 4, 90000.0, 0.0f, 86400.0},
    };
    for (const Case& c : cases) {
        FilterFixture f(c.rate, c.variant, CVoiceFilter::kLowpass, true);
        f.filter.SetCutoff(c.base);
        Source mod(c.kind, c.semitones);
        f.filter.AddCutoffInput(&mod.signal, 2);
        f.filter.SetCutoffAmount(2, 1.0f);
        for (int b = 0; b < 100; ++b)
            f.Process();
        EXPECT_NEAR(f.filter.CutoffInUse(), c.expected, c.expected * 1e-3)
            << c.rate << " " << c.semitones << " kind " << c.kind;
    }
    // Band-pass resonance 5 is held at 3.95; 0 becomes 1e-4; the notch allows 4.
    const std::tuple<int32_t, double, double> resonance[] = {
        {CVoiceFilter::kBandpass, 5.0, 3.95}, {CVoiceFilter::kBandpass, 0.0, 1e-4}, {CVoiceFilter::kNotch, 5.0, 4.0}};
    for (const auto& [type, set, expected] : resonance) {
        FilterFixture f(44100.0f, 5, type, true);
        f.filter.SetResonance(set);
        f.Process();
        EXPECT_DOUBLE_EQ(f.filter.Resonance(), expected);
    }
}

// A 1 kHz ladder takes a 4 kHz sine at least 24 dB below a 100 Hz sine, and
// the 100 Hz sine within 1 dB of what it gives at 48 kHz, at every rate from
// 44.1 to 192 kHz; the high-pass does the opposite.
TEST(VoiceFilter, LadderAndHighPassResponse)
{
    double at48[6] = {};
    for (const float rate : {48000.0f, 44100.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
        for (const int32_t variant : {4, 5}) {
            double gains[2];
            for (int i = 0; i < 2; ++i) {
                FilterFixture f(rate, variant, CVoiceFilter::kLowpass, true);
                f.filter.SetCutoff(1000.0);
                f.filter.SetResonance(1.0);
                gains[i] = f.SineGain(i == 0 ? 100.0 : 4000.0, rate);
            }
            if (rate == 48000.0f)
                at48[variant] = gains[0];
            EXPECT_NEAR(20.0 * std::log10(gains[0] / at48[variant]), 0.0, 1.0) << rate << " " << variant;
            EXPECT_LT(20.0 * std::log10(gains[1] / gains[0]), -24.0) << rate << " " << variant;
        }
        // Wide open, the ladder passes the low sine as it does at 48 kHz.
        for (const int32_t variant : {4, 5}) {
            FilterFixture f(rate, variant, CVoiceFilter::kLowpass, true);
            f.filter.SetCutoff(40000.0);
            f.filter.SetResonance(1.0);
            const double open = f.SineGain(100.0, rate);
            if (rate == 48000.0f)
                at48[variant - 2] = open;
            EXPECT_NEAR(20.0 * std::log10(open / at48[variant - 2]), 0.0, 1.0) << "open, " << rate << " " << variant;
        }
        double hp[2];
        for (int i = 0; i < 2; ++i) {
            FilterFixture f(rate, 5, CVoiceFilter::kHighpass, true);
            f.filter.SetCutoff(1000.0);
            f.filter.SetResonance(1.0);
            hp[i] = f.SineGain(i == 0 ? 100.0 : 4000.0, rate);
        }
        EXPECT_LT(20.0 * std::log10(hp[0] / hp[1]), -24.0) << rate;
    }
}

// A stopped filter leaves its output alone; an empty pool connects nothing.
TEST(VoiceFilter, StoppedAndEmptyPool)
{
    FilterFixture f(44100.0f, 4, CVoiceFilter::kLowpass, true);
    f.audio.Set(0.5f);
    for (int b = 0; b < 10; ++b)
        f.Process();
    const float held = f.out[5];
    EXPECT_NE(held, 0.0f);
    f.filter.Stop();
    f.filter.ProcessFilter(f.scratch[0], f.scratch[1]);
    EXPECT_EQ(f.out[5], held);

    CVoiceFilter empty;
    BufferPool* pool = f.pool.get();
    std::vector<BlockBuffer*> taken;
    empty.InitFilter(44100.0f, pool);
    while (BlockBuffer* b = pool->Take())
        taken.push_back(b);
    EXPECT_EQ(empty.AcquireFilterOutput(), nullptr);
    empty.Restart();
    empty.ProcessFilter(f.scratch[0], f.scratch[1]);
    for (BlockBuffer* b : taken)
        pool->Give(b);
}

// An oscillator on the analogue ladder's cutoff acts per sample: a 2 kHz
// modulator puts sidebands around a 300 Hz input at 1.7 and 2.3 kHz. Read
// once per block, as a control source is, the modulator folds to 622 Hz
// and its sidebands fall at 922 Hz instead.
TEST(VoiceFilter, AudioRateCutoffFollowsEverySample)
{
    const double rate = 44100.0;
    auto component = [&](const std::vector<float>& x, double hz) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (x.size() - 1));
            re += w * x[i] * std::cos(2.0 * M_PI * hz * i / rate);
            im += w * x[i] * std::sin(2.0 * M_PI * hz * i / rate);
        }
        return std::hypot(re, im);
    };
    const double folded = 300.0 + (2000.0 - rate / kBlock);
    for (const int32_t kind : {kSourceAudio, kSourceControl}) {
        FilterFixture f(44100.0f, 4, CVoiceFilter::kLowpass, true);
        f.filter.SetCutoff(700.0);
        f.filter.SetResonance(1.0);
        Source mod(kind, 0.0f);
        f.filter.AddCutoffInput(&mod.signal, 2);
        f.filter.SetCutoffAmount(2, 24.0f);
        std::vector<float> x;
        int n = 0;
        for (int b = 0; b < 1000; ++b) {
            for (int k = 0; k < kBlock; ++k, ++n) {
                f.audio.buffer.s[k] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 300.0 * n / rate));
                mod.buffer.s[k] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 2000.0 * n / rate));
            }
            f.Process();
            if (b >= 200)
                x.insert(x.end(), f.out, f.out + kBlock);
        }
        const double sidebands = component(x, 1700.0) + component(x, 2300.0);
        const double foldedBands = component(x, folded);
        if (kind == kSourceAudio)
            EXPECT_LT(foldedBands, 0.01 * sidebands);
        else
            EXPECT_GT(foldedBands, sidebands);
    }
}
