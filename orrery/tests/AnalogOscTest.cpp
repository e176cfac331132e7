#include "VoiceTestKit.h"

#include "voice/AnalogOsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct OscFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CAnalogOsc osc;
    OscFixture(float hz, bool saw, bool pulse, bool sine)
    {
        osc.InitAnalogOsc(0, 1, pool.get());
        osc.SetDriftDepth(0.0f);
        osc.SetFrequency(hz);
        osc.SetSwitches(saw, pulse, sine);
        osc.Arm();
    }
    std::vector<float> Run(int32_t kind, int samples)
    {
        const float* out = osc.AcquireOscOutput(kind)->buffer->s;
        for (int b = 0; b < 64; ++b) // frequency smoothing and start-up
            osc.RenderAnalogOsc();
        std::vector<float> v;
        while (static_cast<int>(v.size()) < samples) {
            osc.RenderAnalogOsc();
            v.insert(v.end(), out, out + kBlock);
        }
        v.resize(static_cast<size_t>(samples));
        return v;
    }
};

// Magnitude of a frequency component, Blackman-Harris windowed (sidelobes
// below -92 dB), normalised so that a unit sine gives 0.5.
double Component(const std::vector<float>& x, double hz, double rate)
{
    const size_t n = x.size();
    std::complex<double> sum = 0.0;
    double wsum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        sum += w * x[i] * std::polar(1.0, -2.0 * M_PI * hz * i / rate);
        wsum += w;
    }
    return std::abs(sum) / wsum;
}

// Frequency from the upward zero crossings of the sine (fractional positions).
double MeasuredPitch(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double at = (i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace

// The frequency and the width are clamped; the jitter stops from 1500 Hz.
TEST(AnalogOsc, ClampsAndJitterBands)
{
    struct Case {
        float hz, expectedHz;
        bool jitter;
    };
    const Case cases[] = {{0.01f, 0.1f, true}, {30000.0f, 20000.0f, false}, {1499.0f, 1499.0f, true},
                          {1500.0f, 1500.0f, false}, {440.0f, 440.0f, true}};
    for (const Case& c : cases) {
        OscFixture f(c.hz, true, false, false);
        f.Run(CAnalogOsc::kSaw, kBlock);
        EXPECT_NEAR(f.osc.Frequency(), c.expectedHz, c.expectedHz * 1e-4f);
        EXPECT_EQ(f.osc.JitterDepth() > 0.0f, c.jitter) << c.hz;
    }
    OscFixture f(440.0f, false, true, false);
    Source pwm(kSourceControl, 4.0f);
    f.osc.AddWidthInput(&pwm.signal, 1);
    f.osc.SetWidthAmount(1, 1.0f);
    f.Run(CAnalogOsc::kPulse, kBlock);
    EXPECT_FLOAT_EQ(f.osc.WidthInUse(), 1.0f);
    pwm.Set(-4.0f);
    f.osc.RenderAnalogOsc();
    EXPECT_FLOAT_EQ(f.osc.WidthInUse(), 0.02f);
}

// 44.1 kHz: 512 phases; 48 kHz: 1024; above: 2048, reselected on a change.
TEST(AnalogOsc, TableClassFollowsTheRate)
{
    const std::pair<float, int32_t> cases[] = {{44100.0f, 512}, {48000.0f, 1024}, {88200.0f, 2048}, {96000.0f, 2048}};
    OscFixture f(440.0f, true, false, false);
    EXPECT_EQ(f.osc.TablePhases(), 512);
    for (const auto& [rate, phases] : cases) {
        RateScope scope(rate);
        f.osc.SampleRateChanged();
        EXPECT_EQ(f.osc.TablePhases(), phases) << rate;
    }
}

// In tune over the keyboard (within 1 Hz) at 44.1, 48 and 96 kHz, with the
// pitch sum in semitones.
TEST(AnalogOsc, InTuneOverTheKeyboard)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        RateScope scope(rate);
        for (int note = 21; note <= 108; note += 7) {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            OscFixture f(static_cast<float>(hz), false, false, true);
            const auto x = f.Run(CAnalogOsc::kSine, static_cast<int>(rate) / 2);
            EXPECT_NEAR(MeasuredPitch(x, rate), hz, 1.0) << rate << " note " << note;
        }
        // The saw's fundamental sits at its frequency too.
        OscFixture f(1000.0f, true, false, false);
        Source fm(kSourceControl, 12.0f);
        f.osc.AddFrequencyInput(&fm.signal, 2);
        f.osc.SetFrequencyAmount(2, 1.0f);
        const auto x = f.Run(CAnalogOsc::kSaw, static_cast<int>(rate) / 2);
        EXPECT_GT(Component(x, 2000.0, rate), 10.0 * Component(x, 1000.0, rate)) << rate;
    }
}

// Saw and pulse are band-limited: every component that is not a harmonic
// (an alias folded back from above Nyquist) stays 40 dB below the fundamental.
TEST(AnalogOsc, AliasesStay40DbDown)
{
    struct Case {
        float rate, hz;
        int32_t kind;
    };
    const Case cases[] = {{44100.0f, 5000.0f, CAnalogOsc::kSaw},   {44100.0f, 3170.0f, CAnalogOsc::kPulse},
                          {48000.0f, 5000.0f, CAnalogOsc::kSaw},   {96000.0f, 5000.0f, CAnalogOsc::kSaw},
                          {96000.0f, 7100.0f, CAnalogOsc::kPulse}, {44100.0f, 2570.0f, CAnalogOsc::kMixed}};
    for (const Case& c : cases) {
        RateScope scope(c.rate);
        OscFixture f(c.hz, c.kind != CAnalogOsc::kPulse, c.kind != CAnalogOsc::kSaw, false);
        f.osc.SetWidth(0.3f);
        const int n = 16384;
        const auto x = f.Run(c.kind, n);
        const double fundamental = Component(x, c.hz, c.rate);
        ASSERT_GT(fundamental, 0.05);
        const double nyquist = c.rate / 2.0;
        double worst = 0.0;
        for (int h = 2; h * c.hz < 3.0 * c.rate; ++h) {
            double alias = std::fmod(h * c.hz, c.rate);
            if (alias > nyquist)
                alias = c.rate - alias;
            if (h * c.hz < nyquist || alias < 20.0 || alias > 0.45 * c.rate)
                continue;
            worst = std::max(worst, Component(x, alias, c.rate));
        }
        RecordProperty("alias_db_" + std::to_string(int(c.rate)) + "_" + std::to_string(int(c.hz)), std::to_string(20.0 * std::log10(worst / fundamental)));
        EXPECT_LT(20.0 * std::log10(worst / fundamental), -40.0) << c.rate << " " << c.hz << " " << c.kind;
    }
}

// The mixed output carries each enabled waveform: saw + pulse equals the sum
// of the two separate outputs.
TEST(AnalogOsc, MixedOutputCarriesTheEnabledWaveforms)
{
    for (const int32_t kind : {11, 15}) {
        OscFixture f(220.0f, true, true, true);
        f.osc.SetKind(kind);
        const float* saw = f.osc.AcquireOscOutput(CAnalogOsc::kSaw)->buffer->s;
        const float* pulse = f.osc.AcquireOscOutput(CAnalogOsc::kPulse)->buffer->s;
        const float* sine = f.osc.AcquireOscOutput(CAnalogOsc::kSine)->buffer->s;
        const float* mixed = f.osc.AcquireOscOutput(CAnalogOsc::kMixed)->buffer->s;
        double energy = 0.0;
        for (int b = 0; b < 100; ++b) {
            f.osc.RenderAnalogOsc();
            for (int k = 0; k < kBlock; ++k) {
                ASSERT_NEAR(mixed[k], saw[k] + pulse[k] + sine[k], 1e-5f);
                energy += double(saw[k]) * saw[k] + double(pulse[k]) * pulse[k];
            }
        }
        EXPECT_GT(energy, 100.0);
    }
    // An empty pool connects nothing and renders nothing.
    OscFixture f(220.0f, true, false, false);
    std::vector<BlockBuffer*> taken;
    while (BlockBuffer* b = f.pool->Take())
        taken.push_back(b);
    EXPECT_EQ(f.osc.AcquireOscOutput(CAnalogOsc::kSaw), nullptr);
    f.osc.RenderAnalogOsc();
    for (BlockBuffer* b : taken)
        f.pool->Give(b);
}
