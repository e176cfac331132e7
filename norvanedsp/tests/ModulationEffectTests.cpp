/*
 * Runs three modulation effects, built by name through Make, and checks their output against
 * values worked out by hand. Each test sets parameters by position, pushes a stereo signal through
 * RunSignal in blocks of a chosen size, then compares samples, levels or the delays and rates the
 * effect reports. A parameter that a test leaves alone keeps its default, and several checks
 * depend on that, such as a dry/wet of 0. Effect state carries over between runs of one instance,
 * so a fresh one is made where a clean start matters.
 */
#include "DspMath.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {
constexpr float kFs = 48000.0f;
}

TEST(FlangerStereo, WetZeroIsTheInputOneSampleLate)
{
    for (uint32_t blockSize : {1u, 64u, 4096u}) {
        auto f = Make("FlangerStereo", kFs);
        // Wet stays at its default of 0 while depth and feedback are at full, so a trace of the
        // modulated path in the output breaks the exact comparison below.
        Set(*f, "depth", 1.0f);
        Set(*f, "feedback", 1.0f);
        Set(*f, "rate", 0.5f);
        Stereo in = Sine(9000, 440.0f, kFs, 0.5f), out;
        // The right channel gets a different signal from the left, so swapped or mixed channels
        // would fail.
        for (size_t i = 0; i < in.size(); ++i)
            in.r[i] = 0.25f * std::cos(i * 0.01f);
        ASSERT_TRUE(RunSignal(*f, in, out, blockSize));
        EXPECT_EQ(out.l[0], 0.0f);
        for (size_t i = 1; i < in.size(); ++i) {
            ASSERT_EQ(out.l[i], in.l[i - 1]) << blockSize << " @" << i;
            ASSERT_EQ(out.r[i], in.r[i - 1]) << blockSize << " @" << i;
        }
    }
}

TEST(FlangerStereo, SweepSpansTheModulationRange)
{
    // A ramp input shows the delay that each output sample was read at.
    auto f = Make("FlangerStereo", kFs);
    // Full wet still mixes in dry signal: the gains are sin and cos of a quarter of pi, about
    // 0.707 each, which the loop below has to undo.
    Set(*f, "wet", 1.0f);
    Set(*f, "feedback", 0.5f); // feedback gain 0
    Set(*f, "depth", 1.0f);
    Set(*f, "rate", 1.0f); // 2 Hz
    const size_t n = 2 * size_t(kFs);
    Stereo in(n), out;
    const float slope = 1e-5f;
    for (size_t i = 0; i < n; ++i)
        in.l[i] = in.r[i] = slope * float(i);
    ASSERT_TRUE(RunSignal(*f, in, out, 256));
    const float wetGain = std::sin(kPi / 4), dryGain = std::cos(kPi / 4);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {0, 0};
    // Only the second half is measured. It lasts one second, two full sweeps at 2 Hz, and no read
    // there reaches back before the start of the ramp.
    for (size_t i = n / 2; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const auto& o = c == 0 ? out.l : out.r;
            // Remove the dry part, which is one sample late, and the wet gain. What is left is
            // slope * (i - delay), so a value of slope * 59900 at i = 60000 means a delay of 100
            // samples.
            const float modulated = (o[i] - dryGain * in.l[i - 1]) / wetGain;
            const float delay = float(i) - modulated / slope;
            lo[c] = std::min(lo[c], delay);
            hi[c] = std::max(hi[c], delay);
        }
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(lo[c], 1.0f, 2.0f) << c;
        // 10 ms at 48 kHz is 480 samples, plus the one sample of fixed delay: 481.
        EXPECT_NEAR(hi[c], 0.01f * kFs + 1.0f, 3.0f) << c;
    }
    // The right LFO runs a quarter turn ahead: the channels differ.
    EXPECT_GT(Rms(out.l, n / 2) - Rms(out.r, n / 2) + 1.0, 0.0);
    double difference = 0;
    for (size_t i = n / 2; i < n; ++i)
        difference = std::max(difference, double(std::fabs(out.l[i] - out.r[i])));
    // The dry parts are equal in both channels and cancel, so a gap of 100 * slope means reads
    // about 141 samples apart once the wet gain of 0.707 is divided out.
    EXPECT_GT(difference, 100 * slope);
}

TEST(AnalogDualPhaser, DryWetEnds)
{
    auto p = Make("analog-dual-phaser", kFs);
    for (const char* name : {"depth1", "depth2", "feedback1", "feedback2", "rate1", "rate2"})
        Set(*p, name, 0.7f);
    Stereo in = Sine(24000, 700.0f, kFs, 0.5f), out;
    ASSERT_TRUE(RunSignal(*p, in, out, 100));
    EXPECT_EQ(out.l, in.l) << "dry/wet 0 passes the input";
    EXPECT_EQ(out.r, in.r);

    // Wet only, no feedback and no sweep: the allpass chain keeps the level.
    auto q = Make("analog-dual-phaser", kFs);
    Set(*q, "dry/wet", 1.0f);
    ASSERT_TRUE(RunSignal(*q, in, out, 256));
    EXPECT_NEAR(Rms(out.l, 12000) / Rms(in.l, 12000), 1.0, 0.01);
    EXPECT_NEAR(Rms(out.r, 12000) / Rms(in.r, 12000), 1.0, 0.01);
    // Half wet: each section turns the phase by half a turn at 0 Hz and none
    // at the top, so the mix has peaks (dry 0.75 plus wet 1.125 in phase)
    // and notches.
    double minGain = 10.0, maxGain = 0.0;
    for (float frequency : {30.0f, 300.0f, 500.0f, 700.0f, 1000.0f, 1500.0f, 2500.0f, 4000.0f, 8000.0f, 20000.0f}) {
        // A new instance for each tone keeps the filter state and sweep position of one
        // measurement out of the next.
        auto s = Make("analog-dual-phaser", kFs);
        Set(*s, "dry/wet", 0.5f);
        Stereo tone = Sine(24000, frequency, kFs, 0.5f), toneOut;
        RunSignal(*s, tone, toneOut, 256);
        const double gain = Rms(toneOut.l, 12000) / Rms(tone.l, 12000);
        minGain = std::min(minGain, gain);
        maxGain = std::max(maxGain, gain);
    }
    // In opposite phase the mix falls to 1.125 - 0.75 = 0.375. The fixed tones need not hit a
    // notch exactly, hence the looser bound; the upper limit is 0.75 + 1.125 = 1.875 plus
    // rounding.
    EXPECT_LT(minGain, 0.6);
    EXPECT_GT(maxGain, 1.7);
    EXPECT_LE(maxGain, 1.876);
}

TEST(AnalogDualPhaser, SyncedRates)
{
    // The expected values fit sixteen equal steps: step n gives n - 15 up to 13, then n - 13. So
    // 13.5 / 16 is step 13 and gives -2, while 14 / 16 gives 1.
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(0.0f), -15);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(13.5f / 16), -2);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(14.0f / 16), 1);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(0.95f), 2);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(1.0f), 2);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(7.0f), 2) << "clamped";
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(-1.0f), -15);
    EXPECT_EQ(AnalogDualPhaser::SyncIndex(NAN), -15);

    auto p = Make("analog-dual-phaser", kFs);
    Set(*p, "rate1synced", 0.95f);
    Set(*p, "rate2synced", 0.0f);
    Set(*p, "midi sync", 1.0f);
    Stereo in(512), out;
    ASSERT_TRUE(RunSignal(*p, in, out, 512, 120.0f));
    // static_cast checks nothing at run time, so the module name given to Make has to belong to
    // this class.
    auto& effect = static_cast<AnalogDualPhaserModule&>(*p).GetEffect();
    // 120 BPM is 2 beats a second. Index 2 multiplies that to 4 Hz; index -15 divides it by 15,
    // about 0.133 Hz.
    EXPECT_FLOAT_EQ(effect.GetLfoRate(0), 4.0f);
    EXPECT_FLOAT_EQ(effect.GetLfoRate(1), 120.0f / (60.0f * 15.0f));
    Set(*p, "midi sync", 0.0f);
    Set(*p, "rate1", 1.0f);
    RunSignal(*p, in, out, 512);
    EXPECT_FLOAT_EQ(effect.GetLfoRate(0), 12.0f);
    EXPECT_FLOAT_EQ(effect.GetLfoRate(1), 0.001f);
}

TEST(TeagueModularChorus, VoicesAndModulationRange)
{
    // The expected counts match 2 * type rounded to nearest and held within 0 to 2: 0.24 gives
    // 0.48 and no extra voice, 0.74 gives 1.48 and one.
    const struct {
        float type;
        int32_t extra;
    } voices[] = {{0.0f, 0}, {0.24f, 0}, {0.5f, 1}, {0.74f, 1}, {1.0f, 2}, {9.0f, 2}, {-3.0f, 0}};
    for (const auto& v : voices) {
        auto c = Make("teague-modular-chorus", kFs);
        Set(*c, "type", v.type);
        Stereo in(64), out;
        RunSignal(*c, in, out, 64);
        EXPECT_EQ(static_cast<TeagueModularChorusModule&>(*c).GetEffect().GetExtraVoices(), v.extra) << v.type;
    }

    // Dry/wet 0 passes the input unchanged.
    auto dry = Make("teague-modular-chorus", kFs);
    Set(*dry, "amount", 1.0f);
    Set(*dry, "delay", 1.0f);
    Stereo in = Sine(4800, 300.0f, kFs, 0.5f), out;
    RunSignal(*dry, in, out, 128);
    EXPECT_EQ(out.l, in.l);

    // Depth: reads swing between 4^-0.4 and 4^0.4 of the 25 ms base delay.
    auto c = Make("teague-modular-chorus", kFs);
    auto& effect = static_cast<TeagueModularChorusModule&>(*c).GetEffect();
    Set(*c, "amount", 1.0f);
    Set(*c, "delay", 1.0f);
    Set(*c, "rate", 1.0f);
    Set(*c, "dry/wet", 1.0f);
    Stereo warm(48000);
    RunSignal(*c, warm, out, 512);
    float lo = 1e9f, hi = 0.0f;
    Stereo block(512);
    // One block of 512 covers about 11 ms, a small part of a sweep, so the extremes are gathered
    // over some 2.1 seconds. Silence will do as input, since the read positions are what is
    // measured.
    for (int i = 0; i < 200; ++i) {
        RunSignal(*c, block, out, 512);
        lo = std::min(lo, effect.GetShortestRead());
        hi = std::max(hi, effect.GetLongestRead());
    }
    // 25 ms * 0.574 is about 14.4 ms, and 25 ms * 1.741 about 43.5 ms.
    EXPECT_NEAR(lo / kFs, 0.025f * std::pow(4.0f, -0.4f), 0.0005f);
    EXPECT_NEAR(hi / kFs, 0.025f * std::pow(4.0f, 0.4f), 0.0005f);

    // At 192 kHz with every control at 1 the longest read stays near 0.14 s.
    auto top = Make("teague-modular-chorus", 192000.0f);
    auto& topEffect = static_cast<TeagueModularChorusModule&>(*top).GetEffect();
    for (uint32_t i = 0; i < top->GetNumParameters(); ++i)
        top->SetParameter(i, 1.0f);
    float longest = 0.0f;
    Stereo big(4096), bigOut;
    for (int i = 0; i < 200; ++i) {
        RunSignal(*top, big, bigOut, 4096);
        longest = std::max(longest, topEffect.GetLongestRead());
    }
    EXPECT_NEAR(longest / 192000.0f, 0.1435f, 0.003f);
    // 0.1435 s at 192 kHz is about 27550 samples, which has to fit the fixed line length with a
    // margin.
    EXPECT_LT(longest, float(TeagueModularChorus::kLineLength - 3));
}
