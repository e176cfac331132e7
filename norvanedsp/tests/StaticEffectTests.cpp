/*
 * Measures the equaliser, overdrive, degrade and compressor modules against known levels. A test
 * creates a module with Make, sets controls by name as positions from 0 to 1, sends a tone, a
 * constant or silence through RunSignal, and compares levels or reads the effect's state through
 * GetEffect. Controls glide and filters need time to settle, so many measurements skip the start
 * of the output or send silence first. Where one module serves several runs, its state carries
 * over and the order of those runs matters.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {
constexpr float kFs = 48000.0f;

// Position 0.5 is 0 dB, the middle of a range from -18 dB at 0 to +18 dB at 1. Call this before
// setting the gain under test, or it overwrites that gain; without it, the untouched bands stay at
// position 0 and cut by 18 dB.
void Neutral(UnitModule& eq)
{
    for (const char* gain : {"LS_gain", "P1_gain", "P2_gain", "HS_gain"})
        Set(eq, gain, 0.5f);
}

// Steady-state amplitude gain of a sine through the module.
double SineGain(UnitModule& m, float frequency, uint32_t blockSize = 512)
{
    const size_t n = size_t(kFs); // 1 s: the controls have settled after 0.2 s
    // At 0.1 even the full +18 dB boost, a factor of about 7.94, keeps the output below 0.8.
    Stereo in = Sine(n, frequency, kFs, 0.1f), out;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so need a
    // void function.
    EXPECT_TRUE(RunSignal(m, in, out, blockSize));
    return Rms(out.l, n / 2) / Rms(in.l, n / 2);
}
} // namespace

TEST(ParamEq, NeutralSettingsPassTheSignal)
{
    for (uint32_t blockSize : {1u, 33u, 512u, 4096u}) {
        auto eq = Make("param-eq", kFs);
        Neutral(*eq);
        Stereo in = Sine(24000, 1000.0f, kFs, 0.5f), out;
        // Overwrites the right channel with another tone, so a module that mixed or swapped the
        // channels would fail.
        for (int i = 0; i < 24000; ++i)
            in.r[i] = 0.3f * std::sin(i * 0.37f);
        // 12000 frames are 0.25 s, longer than the 0.1 s glide. Without this run the start of the
        // comparison would still be attenuated.
        Stereo settle(12000);
        Stereo ignored;
        RunSignal(*eq, settle, ignored, blockSize); // gains glide from -18 dB for 0.1 s
        ASSERT_TRUE(RunSignal(*eq, in, out, blockSize));
        for (int i = 0; i < 24000; i += 7) {
            ASSERT_NEAR(out.l[i], in.l[i], 1e-4f) << blockSize << " @" << i;
            ASSERT_NEAR(out.r[i], in.r[i], 1e-4f) << blockSize << " @" << i;
        }
    }
}

// Each row moves one band to full boost on an otherwise neutral equaliser and measures at one
// frequency. The shelves have wider tolerances than the peaks, since a shelf only approaches its
// full gain away from its corner. The last row expects 0 dB: the shelf is fully boosted, but the
// tone lies outside its reach.
TEST(ParamEq, BandGainsAtTheirFrequencies)
{
    const struct {
        const char* gain;
        const char* cutoff;
        float cutoffPosition;
        float frequency;
        double expectedDb;
        double toleranceDb;
    } cases[] = {
        {"P1_gain", "P1_cutoff", 1.0f, 5000.0f, 18.0, 0.3},  // peak at 5 kHz, full boost
        {"P2_gain", "P2_cutoff", 0.0f, 250.0f, 18.0, 0.3},   // peak at 250 Hz
        {"LS_gain", "LS_cutoff", 1.0f, 20.0f, 18.0, 0.5},    // low shelf far below 300 Hz
        {"HS_gain", "HS_cutoff", 0.0f, 15000.0f, 18.0, 0.6}, // high shelf well above 1 kHz
        {"LS_gain", "LS_cutoff", 0.0f, 5000.0f, 0.0, 0.3},   // low shelf leaves the top alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        auto eq = Make("param-eq", kFs);
        Neutral(*eq);
        Set(*eq, c.gain, 1.0f);
        Set(*eq, c.cutoff, c.cutoffPosition);
        EXPECT_NEAR(20.0 * std::log10(SineGain(*eq, c.frequency)), c.expectedDb, c.toleranceDb);
    }
    // A cut: -18 dB at the peak.
    auto eq = Make("param-eq", kFs);
    // Neutral comes first again, so that P1 is the one band away from 0 dB.
    Neutral(*eq);
    Set(*eq, "P1_gain", 0.0f);
    Set(*eq, "P1_cutoff", 1.0f);
    EXPECT_NEAR(20.0 * std::log10(SineGain(*eq, 5000.0f)), -18.0, 0.5);
}

// The smoothed gain moves 5 units per second, so the full range from 0 to 1 takes 0.2 s: 9600
// frames, or 300 updates of 32 frames.
TEST(ParamEq, GainJumpGlidesForAFifthOfASecond)
{
    auto eq = Make("param-eq", kFs);
    Neutral(*eq);
    Stereo settle(12000), out;
    RunSignal(*eq, settle, out, 64);
    // The cast holds because the id "param-eq" creates a ParamEqModule. The reference points into
    // the module and shows its state after each later run.
    auto& effect = static_cast<ParamEqModule&>(*eq).GetEffect();
    Set(*eq, "P1_gain", 0.0f);
    Stereo block(32);
    RunSignal(*eq, block, out, 32);
    // One update moves the gain by 5 / 48000 * 32, about 0.00333, from 0.5 to 0.49667.
    EXPECT_NEAR(effect.GetSmoothed(ParamEq<2>::kP1Gain), 0.5f - 5.0f / kFs * 32.0f, 1e-6f) << "one step per update";
    RunSignal(*eq, settle, out, 32);
    // Exact equality: the glide has to land on its target, not just come near it. The rise below
    // counts its updates from this zero.
    ASSERT_EQ(effect.GetSmoothed(ParamEq<2>::kP1Gain), 0.0f);
    Set(*eq, "P1_gain", 1.0f);
    // 9600 - 64 = 9536 frames give 298 updates, which reach about 0.993. The 128 frames after that
    // add four more, past the 300 needed, so the value must stop at 1.
    Stereo glide(size_t(0.2f * kFs) - 64);
    RunSignal(*eq, glide, out, 32);
    EXPECT_LT(effect.GetSmoothed(ParamEq<2>::kP1Gain), 1.0f);
    RunSignal(*eq, Stereo(128), out, 32);
    EXPECT_EQ(effect.GetSmoothed(ParamEq<2>::kP1Gain), 1.0f);
}

TEST(TubeScreamer808, BlocksDcAndDrivesATone)
{
    for (float drive : {0.0f, 0.5f, 1.0f}) {
        auto ts = Make("TS808", kFs);
        Set(*ts, "drive", drive);
        Set(*ts, "tone", 0.5f);
        Set(*ts, "level", 1.0f);
        Stereo dc = Constant(size_t(kFs), 0.5f), out;
        ASSERT_TRUE(RunSignal(*ts, dc, out, 256));
        // Skips the first half second, where the step from 0 to 0.5 still passes through.
        EXPECT_LT(Peak(out.l, size_t(kFs) / 2), 1e-4f) << "drive " << drive;
    }
    // Starting at 0 makes the lowest drive prove that it passes some signal; after that each level
    // must exceed the one before.
    double previous = 0.0;
    for (float drive : {0.0f, 0.5f, 1.0f}) {
        auto ts = Make("TS808", kFs);
        Set(*ts, "drive", drive);
        Set(*ts, "tone", 0.5f);
        Set(*ts, "level", 1.0f);
        Stereo in = Sine(size_t(kFs), 400.0f, kFs, 0.05f), out;
        ASSERT_TRUE(RunSignal(*ts, in, out, 512));
        const double rms = Rms(out.l, 24000);
        EXPECT_GT(rms, previous) << "more drive, more level";
        EXPECT_LT(Peak(out.l, 24000), 2.0f);
        previous = rms;
    }
    // Level 0 silences the output.
    auto ts = Make("TS808", kFs);
    // "level" is left alone here and so keeps its initial position, 0. The peak must then be
    // exactly 0.
    Set(*ts, "drive", 1.0f);
    Stereo in = Sine(4800, 400.0f, kFs, 0.5f), out;
    RunSignal(*ts, in, out, 64);
    EXPECT_EQ(Peak(out.l), 0.0f);
}

TEST(MDADegrade, HoldsQuantisesAndClearsWhenSilent)
{
    auto dg = Make("mda-degrade", 44100.0f);
    // Keeps access to the state inside dg, which is read after the run because the hold period is
    // checked as the run left it.
    auto& effect = static_cast<MDADegradeModule&>(*dg).GetEffect();
    Set(*dg, "rate", 1.0f);
    Set(*dg, "bits", 1.0f);
    Set(*dg, "clip", 1.0f);
    Set(*dg, "post-filt", 1.0f);
    Set(*dg, "non-lin", 0.5f);
    Set(*dg, "level", 0.5f);
    Stereo in = Sine(44100, 200.0f, 44100.0f, 0.25f), out;
    ASSERT_TRUE(RunSignal(*dg, in, out, 512));
    EXPECT_EQ(effect.GetHoldPeriod(), 1) << "rate 1 at 44.1 kHz holds every sample";
    EXPECT_EQ(out.l, out.r) << "the same signal on both outputs";
    // A 200 Hz tone passes the filter: the output follows the (inverted, summed) input.
    EXPECT_GT(Rms(out.l, 22050), 0.05);

    // Low rates keep at least one sample per hold, also below 44.1 kHz.
    auto low = Make("mda-degrade", 22050.0f);
    // At 22050 Hz the hold period must still be 1; a period of 0 would hold no sample at all.
    Set(*low, "rate", 1.0f);
    Set(*low, "level", 0.5f);
    Set(*low, "post-filt", 1.0f);
    Stereo lowIn = Sine(22050, 200.0f, 22050.0f, 0.25f), lowOut;
    ASSERT_TRUE(RunSignal(*low, lowIn, lowOut, 256));
    EXPECT_EQ(static_cast<MDADegradeModule&>(*low).GetEffect().GetHoldPeriod(), 1);
    EXPECT_GT(Rms(lowOut.l, 11025), 0.01) << "still sampling";

    // Rate 0: a long hold period.
    auto slow = Make("mda-degrade", 44100.0f);
    // "rate" is not set and stays at 0. More than 1000 samples per hold is over 22 ms at 44.1 kHz.
    Set(*slow, "level", 0.5f);
    Stereo o2;
    RunSignal(*slow, in, o2, 512);
    EXPECT_GT(static_cast<MDADegradeModule&>(*slow).GetEffect().GetHoldPeriod(), 1000);

    // Goes back to dg, whose filters still carry the tone from its first run. The check covers the
    // last 4100 of 44100 silent samples and asks for exact zeros.
    Stereo silence(44100), quiet;
    RunSignal(*dg, silence, quiet, 512);
    EXPECT_EQ(Peak(quiet.l, 40000), 0.0f) << "a silent output clears its filters";
}

TEST(Compressor, GainsBelowThresholdAndReductionAbove)
{
    auto c = Make("compressor", kFs);
    auto& effect = static_cast<CompressorModule&>(*c).GetEffect();
    // Unity gains (0 dB in at 0.5, 0 dB out at 1/3), ratio 20, threshold 0 dB
    // above the tone: no reduction.
    Set(*c, "input_gain", 0.5f);
    // The input gain and the output gain have their 0 dB points at different positions, so they
    // cannot share one neutral value.
    Set(*c, "output_gain", 1.0f / 3.0f);
    Set(*c, "threshold", 1.0f);
    Set(*c, "ratio", 1.0f);
    Stereo in = Sine(size_t(kFs), 300.0f, kFs, 0.25f), out;
    ASSERT_TRUE(RunSignal(*c, in, out, 32));
    // The first block already plays at the settings' gains (no fade-in from
    // the gains' zero).
    for (size_t i = 0; i < 48000; i += 11)
        ASSERT_NEAR(out.l[i], in.l[i], 1e-3f) << i;
    EXPECT_EQ(effect.GetGainReduction(), 0.0f);

    // Ratio 1 never reduces, whatever the threshold.
    Set(*c, "threshold", 0.0f);
    // Position 0 is ratio 1 and position 1 is ratio 20. The same module goes on with its earlier
    // state, so the second half of the output is compared.
    Set(*c, "ratio", 0.0f);
    RunSignal(*c, in, out, 32);
    EXPECT_NEAR(Rms(out.l, 24000), Rms(in.l, 24000), 1e-3);

    // Ratio 20 with a -50 dB threshold pulls a loud tone far down.
    auto d = Make("compressor", kFs);
    Set(*d, "input_gain", 0.5f);
    Set(*d, "output_gain", 1.0f / 3.0f);
    // The tone peaks at 0.25, about -12 dB, which is 38 dB over the threshold. Ratio 20 would
    // leave about 1.9 dB of that, a cut near 36 dB, so the -20 dB limit below leaves ample room.
    Set(*d, "threshold", 0.0f);
    Set(*d, "ratio", 1.0f);
    Set(*d, "attack", 0.0f);
    Set(*d, "release", 0.0f);
    ASSERT_TRUE(RunSignal(*d, in, out, 32));
    const double ratioDb = 20.0 * std::log10(Rms(out.l, 36000) / Rms(in.l, 36000));
    EXPECT_LT(ratioDb, -20.0);
    EXPECT_GT(static_cast<CompressorModule&>(*d).GetEffect().GetGainReduction(), 0.3f);
}

// One module runs throughout, because the filter state left by one setting has to meet the next
// setting. A new module per block would have nothing stored to burst.
TEST(MDADegrade, MovingThePostFilterDoesNotBurst)
{
    auto dg = Make("mda-degrade", kFs);
    Set(*dg, "rate", 1.0f);
    Set(*dg, "bits", 1.0f);
    Set(*dg, "clip", 1.0f);
    Set(*dg, "level", 0.5f); // unity output level
    // Both channels peak at 0.4, which gives the mono sum of 0.8. The limit of 1.0 leaves 0.2 for
    // overshoot.
    Stereo in = Sine(256, 100.0f, kFs, 0.4f), out;
    float peak = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Jumps across the whole range between blocks, 0 on even passes and 1 on odd ones; the
        // peak includes the first samples after each jump.
        Set(*dg, "post-filt", (i & 1) ? 1.0f : 0.0f);
        RunSignal(*dg, in, out, 256);
        peak = std::max(peak, Peak(out.l));
    }
    EXPECT_LT(peak, 1.0f) << "the held mono sum stays below 0.8";
}
