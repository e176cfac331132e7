// Every send-bus effect type through the plug-in: dovetail on slot 1 plays a
// note, slot 1 feeds a bus from before its fader and its own fader is closed,
// so the output is the bus alone. The send closes after 0.15 s, which makes
// the bus input a short burst whatever the instrument's release. The same
// render with the bus switched off (it then passes its input) is the dry
// reference.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <utility>
#include <vector>

using namespace pvtest;

namespace {

constexpr int kBlock = 441;
constexpr int kNoteStart = 40 * kBlock; // 0.4 s: after the output fader's rise
constexpr int kNoteEnd = kNoteStart + 15 * kBlock;
constexpr int kFrames = 160 * kBlock;
constexpr int kWindow = static_cast<int>(kRate * 0.01);

// The texts of the "SendEffects" list, in effect type order.
const char* const kTypeNames[] = {"None",        "Flanger",      "Dual Phaser", "Chorus",      "Delay",
                                  "Reverb",      "Analog Delay", "Overdrive",   "Auto Pan",    "Degrade",
                                  "Bit Crusher", "Equalizer",    "Detune",      "Vocal Filter"};

enum class Expect {
    kEchoAt,   // a copy of the note arrives `mValue` seconds after it began
    kTail,     // sound goes on after the note where the dry signal has ended
    kBrighter, // the spectral centroid rises by at least `mValue` times
    kReshaped, // the spectrum changes by at least `mValue` (total variation) at a kept level
    kPanMoves, // the left-right balance swings by at least `mValue` dB during the note
};

struct EffectCase {
    int mType;
    int mBus; // 1 or 2
    const char* mModule;
    std::vector<std::pair<const char*, float>> mSettings; // over every module parameter at 0.6
    Expect mExpect;
    double mValue;
};

std::string Name(const EffectCase& c)
{
    std::string name = kTypeNames[c.mType];
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + "_Bus" + std::to_string(c.mBus);
}

// Root mean square of both channels over [from, to).
double ChannelRms(const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(b.getSample(channel, i)) * b.getSample(channel, i);
    return std::sqrt(sum / std::max(1, to - from));
}

// Magnitude spectrum of the mono sum over 4096 frames from `from`, Hann
// windowed, bins up to 11 kHz.
std::vector<double> Spectrum(const juce::AudioBuffer<float>& b, int from)
{
    constexpr int n = 4096;
    std::vector<std::complex<double>> x(n);
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        x[static_cast<size_t>(i)] = w * 0.5 * (b.getSample(0, from + i) + b.getSample(1, from + i));
    }
    // Iterative radix-2 transform.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(j)]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi / len);
        for (int i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (int k = 0; k < len / 2; ++k, w *= step) {
                const auto u = x[static_cast<size_t>(i + k)], v = w * x[static_cast<size_t>(i + k + len / 2)];
                x[static_cast<size_t>(i + k)] = u + v;
                x[static_cast<size_t>(i + k + len / 2)] = u - v;
            }
        }
    }
    const int bins = static_cast<int>(11000.0 / kRate * n);
    std::vector<double> magnitude(static_cast<size_t>(bins));
    for (int k = 1; k < bins; ++k)
        magnitude[static_cast<size_t>(k)] = std::abs(x[static_cast<size_t>(k)]);
    return magnitude;
}

double Centroid(const std::vector<double>& m)
{
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 0; k < m.size(); ++k) {
        sum += m[k];
        weighted += static_cast<double>(k) * m[k];
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}

// Half the summed difference of two spectra each scaled to a sum of 1: 0 for
// the same shape, 1 for shapes with nothing in common.
double Variation(const std::vector<double>& a, const std::vector<double>& b)
{
    double sa = 0.0, sb = 0.0, d = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        sa += a[k];
        sb += b[k];
    }
    for (size_t k = 0; k < a.size(); ++k)
        d += std::fabs(a[k] / sa - b[k] / sb);
    return 0.5 * d;
}

// The first frame after `from` that starts a 10 ms window louder than `level`.
int Onset(const juce::AudioBuffer<float>& b, int from, double level)
{
    for (int i = from; i + kWindow <= b.getNumSamples(); i += kWindow / 4)
        if (Rms(b, i, i + kWindow) > level)
            return i;
    return -1;
}

void PrintTo(const EffectCase& c, std::ostream* os)
{
    *os << Name(c);
}

class SendEffectTest : public ::testing::TestWithParam<EffectCase> {
  protected:
    // The note through the bus, active (the effect runs) or switched off.
    juce::AudioBuffer<float> Render(bool active)
    {
        const EffectCase& c = GetParam();
        PvHost::PluginHost host;
        juce::String error;
        EXPECT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        EXPECT_TRUE(host.ChooseInstrument(kDovetail));
        const juce::String slot = "SLOT1_SEND" + juce::String(c.mBus);
        const juce::String bus = "Send" + juce::String(c.mBus) + "_";
        bool found = host.SetParameter("SLOT1_GAIN", 0.0f) && host.SetParameter(slot, 1.0f) &&
                     host.SetParameter(slot + "_PREPOST", 0.0f) &&
                     host.SetParameter(bus + "ACTIVE", active ? 1.0f : 0.0f);
        for (auto* parameter : host.Instance()->getParameters())
            if (juce::String(host.InternalName(*parameter)).startsWith(bus + c.mModule + "_"))
                parameter->setValueNotifyingHost(0.6f);
        for (const auto& [name, value] : c.mSettings)
            found = host.SetParameter(bus + c.mModule + "_" + name, value) && found;
        found = host.SetParameter(bus + "FXTYPE", static_cast<float>(c.mType) / 13.0f) && found;
        EXPECT_TRUE(found);
        // The host shows the type by its name from the effect list.
        if (auto* type = host.FindParameter(bus + "FXTYPE")) {
            EXPECT_EQ(type->getCurrentValueAsText(), kTypeNames[c.mType]);
        }
        const std::vector<PvHost::Note> note = {{kNoteStart, kFrames, 57, 0.8f}};
        juce::AudioBuffer<float> out(2, kFrames);
        juce::AudioBuffer<float> block;
        for (int position = 0; position < kFrames; position += kBlock) {
            if (position == kNoteEnd)
                host.SetParameter(slot, 0.0f);
            host.RenderBlock(block, position, kBlock, note);
            for (int channel = 0; channel < 2; ++channel)
                out.copyFrom(channel, position, block, channel, 0, kBlock);
        }
        EXPECT_TRUE(AllFinite(out, kFrames));
        return out;
    }
};

} // namespace

TEST_P(SendEffectTest, ChangesTheSoundAsItsTypeDoes)
{
    const EffectCase& c = GetParam();
    const juce::AudioBuffer<float> dry = Render(false);
    const juce::AudioBuffer<float> wet = Render(true);
    const double dryLevel = Rms(dry, kNoteStart, kNoteEnd);
    const double wetLevel = Rms(wet, kNoteStart, kNoteEnd);
    ASSERT_GT(dryLevel, 1e-2) << "the note reaches the bus";

    const int analysed = kNoteStart + 1024;
    const auto drySpectrum = Spectrum(dry, analysed), wetSpectrum = Spectrum(wet, analysed);
    const double variation = Variation(drySpectrum, wetSpectrum);
    SCOPED_TRACE(::testing::Message() << "levels " << dryLevel << " " << wetLevel << ", variation " << variation);
    const double brighter = Centroid(wetSpectrum) / Centroid(drySpectrum);
    auto balance = [&](const juce::AudioBuffer<float>& b) {
        double low = 1e9, high = -1e9;
        for (int i = kNoteStart; i + kWindow <= kNoteEnd; i += kWindow) {
            const double db = 20.0 * std::log10((ChannelRms(b, 0, i, i + kWindow) + 1e-9) /
                                                (ChannelRms(b, 1, i, i + kWindow) + 1e-9));
            low = std::min(low, db);
            high = std::max(high, db);
        }
        return high - low;
    };
    const double dryPan = balance(dry), wetPan = balance(wet);
    EXPECT_LT(dryPan, 0.5) << "the dry note is centred";

    switch (c.mExpect) {
    case Expect::kEchoAt: {
        // Nothing between the burst and its copy; the copy at its time.
        const int expected = kNoteStart + static_cast<int>(c.mValue * kRate);
        EXPECT_LT(Rms(wet, kNoteEnd + kWindow, expected - kWindow), 0.01 * dryLevel);
        const int onset = Onset(wet, kNoteEnd + kWindow, 0.1 * dryLevel);
        EXPECT_NEAR(onset + kWindow / 2, expected, 0.01 * kRate);
        EXPECT_GT(Rms(wet, expected, expected + kWindow * 5), 0.1 * dryLevel);
        // The send's level fades out over some 70 ms to -100 dB (from the
        // note's level when the send closes); after that nothing passes.
        EXPECT_LT(Rms(dry, kNoteEnd + 10 * kWindow, kFrames), 1e-5 * dryLevel);
        break;
    }
    case Expect::kTail: {
        const int from = kNoteEnd + static_cast<int>(0.2 * kRate), to = from + static_cast<int>(0.4 * kRate);
        EXPECT_LT(Rms(dry, from, to), 1e-5 * dryLevel);
        EXPECT_GT(Rms(wet, from, to), 0.05 * dryLevel);
        EXPECT_GT(ChannelRms(wet, 0, from, to), 0.02 * dryLevel);
        EXPECT_GT(ChannelRms(wet, 1, from, to), 0.02 * dryLevel);
        break;
    }
    case Expect::kBrighter:
        EXPECT_GT(brighter, c.mValue);
        break;
    case Expect::kReshaped:
        EXPECT_GT(variation, c.mValue);
        EXPECT_GT(wetLevel, dryLevel / 3.0);
        EXPECT_LT(wetLevel, dryLevel * 3.0);
        break;
    case Expect::kPanMoves:
        EXPECT_GT(wetPan, c.mValue);
        EXPECT_GT(wetLevel, dryLevel / 3.0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, SendEffectTest,
    ::testing::Values(
        EffectCase{
            1, 1, "FlangerStereo", {{"wet", 1.0f}, {"feedback", 0.9f}, {"depth", 1.0f}}, Expect::kReshaped, 0.05},
        EffectCase{2, 2, "analog-dual-phaser", {{"dry/wet", 0.5f}}, Expect::kReshaped, 0.1},
        EffectCase{3, 1, "teague-modular-chorus", {{"dry/wet", 0.5f}}, Expect::kReshaped, 0.25},
        // "time1" 0.75 is twice 12800 frames; "link" gives the right side the same.
        EffectCase{4,
                   1,
                   "delay",
                   {{"time1", 0.75f},
                    {"time2", 0.75f},
                    {"feedback1", 0.0f},
                    {"feedback2", 0.0f},
                    {"midi sync", 0.0f},
                    {"link", 1.0f},
                    {"damping", 0.0f},
                    {"dry/wet", 0.5f}},
                   Expect::kEchoAt,
                   25600.0 / kRate},
        EffectCase{5,
                   2,
                   "dattoro-reverb",
                   {{"dry/wet", 1.0f}, {"decay", 1.0f}, {"brightness", 1.0f}, {"in gain", 1.0f}, {"time", 0.1f}},
                   Expect::kTail,
                   0.0},
        // The bucket brigade's 48 ms plus 1.5 s per unit of "delay", then the
        // modulation stage's 52 ms.
        EffectCase{6,
                   1,
                   "AnalogDelay",
                   {{"delay", 0.25f}, {"feedback", 0.0f}, {"fb_tone", 1.0f}, {"wet", 0.5f}},
                   Expect::kEchoAt,
                   0.1 + 1.5035534 * 0.25},
        EffectCase{7, 2, "TS808", {{"drive", 1.0f}, {"level", 0.6f}}, Expect::kBrighter, 1.25},
        EffectCase{8, 1, "mda-round-panner", {{"pan", 0.5f}, {"auto", 1.0f}}, Expect::kPanMoves, 6.0},
        EffectCase{9, 2, "mda-degrade", {}, Expect::kReshaped, 0.25},
        // Two steps of quantisation, re-sampled every 25 frames.
        EffectCase{10, 1, "bitcrusher", {{"bitdepth", 0.0f}, {"downsample", 0.3f}}, Expect::kBrighter, 3.0},
        // 0 dB but for an 18 dB high shelf.
        EffectCase{11,
                   2,
                   "param-eq",
                   {{"LS_gain", 0.5f}, {"P1_gain", 0.5f}, {"P2_gain", 0.5f}, {"HS_gain", 1.0f}},
                   Expect::kBrighter,
                   1.15},
        EffectCase{12, 1, "mda-detune", {{"detune", 1.0f}, {"mix", 0.5f}, {"output", 1.0f}}, Expect::kReshaped, 0.2},
        EffectCase{13, 2, "vocalfilter", {}, Expect::kReshaped, 0.15}),
    [](const auto& info) { return Name(info.param); });

// The host shows the modulation effects' rates in hertz, along the curve the
// effect itself follows (the flanger's LFO runs from 0.05 to 2 Hz).
TEST(SendEffectTexts, RatesReadInHertz)
{
    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    struct Row {
        const char* mParameter;
        float mValue;
        const char* mText;
    };
    for (const Row& row : {Row{"Send1_FlangerStereo_rate", 0.0f, "0.050 Hz"}, Row{"Send2_FlangerStereo_rate", 1.0f, "2.00 Hz"}, Row{"Send1_analog-dual-phaser_rate1", 0.5f, "0.910 Hz"},
                           Row{"Send1_FlangerStereo_rate", 0.5f, "0.245 Hz"}}) {
        auto* parameter = host.FindParameter(row.mParameter);
        ASSERT_NE(parameter, nullptr) << row.mParameter;
        parameter->setValueNotifyingHost(row.mValue);
        EXPECT_EQ(parameter->getCurrentValueAsText(), juce::String(row.mText)) << row.mParameter << " at " << row.mValue;
        EXPECT_EQ(parameter->getLabel(), "") << row.mParameter;
    }
}

// The delay's free times are counts of samples at the rate the host runs (400
// to 44100), so the host reads them in milliseconds at that rate: at 44.1 kHz
// the knob's top reads a second, at 96 kHz the same knob reads 459 ms. The
// analog delay's clock sets its time whatever the rate (48 ms to 1.55 s).
TEST(SendEffectTexts, DelayTimesReadInMillisecondsAtTheRunningRate)
{
    struct Row {
        const char* mParameter;
        float mValue;
        const char* mText;
    };
    const struct {
        double mRate;
        std::vector<Row> mRows;
    } kRates[] = {
        {44100.0,
         {{"Send1_delay_time1", 0.0f, "9.07 ms"},
          {"Send1_delay_time1", 0.5f, "145 ms"},
          {"Send2_delay_time2", 1.0f, "1000 ms"},
          {"Send1_AnalogDelay_delay", 0.0f, "48.2 ms"},
          {"Send2_AnalogDelay_delay", 1.0f, "1552 ms"}}},
        {96000.0,
         {{"Send1_delay_time1", 0.0f, "4.17 ms"},
          {"Send1_delay_time1", 0.5f, "66.7 ms"},
          {"Send2_delay_time2", 1.0f, "459 ms"},
          {"Send1_AnalogDelay_delay", 0.0f, "48.2 ms"},
          {"Send2_AnalogDelay_delay", 1.0f, "1552 ms"}}},
    };
    for (const auto& rate : kRates) {
        PvHost::PluginHost host;
        juce::String error;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, rate.mRate, kMaxBlock, error)) << error;
        // The processor tells the controller its rate through the host's message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        for (const Row& row : rate.mRows) {
            auto* parameter = host.FindParameter(row.mParameter);
            ASSERT_NE(parameter, nullptr) << row.mParameter;
            parameter->setValueNotifyingHost(row.mValue);
            EXPECT_EQ(parameter->getCurrentValueAsText(), juce::String(row.mText))
                << row.mParameter << " at " << row.mValue << " and " << rate.mRate << " Hz";
        }
    }
}
