/*
 * Checks a compressor, an overdrive and a delay by running sines, silence or an impulse through
 * them and measuring the output. The tests set positions through a RackFixture, initialise the
 * module from the fixture's record and then feed it blocks of 32 frames. Some expected values are
 * read back from the record, so they follow the mapping from positions to words. The steady-level
 * checks look only at the last blocks, after smoothed values have settled.
 */
#include "Compressor.h"
#include "DubDelay.h"
#include "Overdrive.h"
#include "RackFixture.h"

#include "ModulePools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Norvane::Reed {
namespace {

using namespace Testing;

constexpr int kCompressorSlot = 11;
constexpr int kOverdriveSlot = 4;
constexpr int kDelaySlot = 14;

// Neither case may reduce the level. After +6 dB the first peaks near 0.1, well under the 0 dB
// threshold; the second peaks near 1, far above -50 dB, but has a ratio of 1. What is left is the
// gain of 18 dB, a factor of about 7.94.
TEST(RackCompressor, BelowThresholdAndUnitRatio)
{
    struct Case {
        const char* name;
        float threshold; // position: 1 is 0 dB, 0 is -50 dB
        float amplitude;
    };
    for (const Case c : {Case{"below threshold", 1.0f, 0.05f}, Case{"ratio 1 above threshold", 0.0f, 0.5f}}) {
        RackFixture rig;
        rig.Host(41, c.threshold);
        rig.Host(42, 0.5f);
        rig.Host(43, 0.5f);
        rig.Host(44, 0.0f);  // ratio 1
        rig.Host(45, 0.75f); // +6 dB in
        rig.Host(46, 1.0f);  // +12 dB out
        Compressor compressor;
        compressor.Initialise(rig.Record(kCompressorSlot), 0, &rig.Globals());
        const auto inL = Sine(32 * 400, c.amplitude, 440.0f, 44100.0f);
        // A different tone on the right makes swapped or mixed channels show up.
        const auto inR = Sine(32 * 400, c.amplitude, 660.0f, 44100.0f);
        std::vector<float> outL, outR;
        RunBlocks(compressor, inL, inR, outL, outR);
        const float gain = std::pow(10.0f, 6.0f / 20.0f) * std::pow(10.0f, 12.0f / 20.0f);
        // The first 300 blocks, about 0.22 s, are left out so that start-up smoothing does not
        // count.
        for (size_t n = 32 * 300; n < inL.size(); ++n) {
            ASSERT_NEAR(outL[n], gain * inL[n], 1e-4f) << c.name << " " << n;
            ASSERT_NEAR(outR[n], gain * inR[n], 1e-4f) << c.name << " " << n;
        }
    }
}

// The input peaks at -6 dB, 14 dB above the threshold. At a ratio of 20 some 0.7 dB of that
// remains, a peak near 0.11 without further gain. The bounds are wide around it: below half the
// input, yet not silent.
TEST(RackCompressor, ReducesAboveThreshold)
{
    RackFixture rig;
    rig.Host(41, 0.6f); // -20 dB
    rig.Host(42, 0.0f);
    rig.Host(43, 0.5f);
    rig.Host(44, 1.0f); // ratio 20
    rig.Host(45, 0.5f);
    rig.Host(46, 0.5f);
    Compressor compressor;
    compressor.Initialise(rig.Record(kCompressorSlot), 0, &rig.Globals());
    const auto in = Sine(32 * 400, 0.5f, 440.0f, 44100.0f);
    std::vector<float> outL, outR;
    RunBlocks(compressor, in, in, outL, outR);
    const float peak = *std::max_element(outL.begin() + 32 * 300, outL.end());
    EXPECT_LT(peak, 0.25f);
    EXPECT_GT(peak, 0.02f);
}

// Overdrive words through the distortion mapper: drive, tone, mode.
void SetOverdrive(RackFixture& rig, float drive, float tone, uint32_t mode)
{
    rig.Module(33, 6, drive);
    rig.Module(33, 5, tone);
    rig.ModuleWord(33, 7, mode);
}

TEST(RackOverdrive, SquareRootModeAtRestIsLevel)
{
    RackFixture rig;
    SetOverdrive(rig, 0.0f, 0.0f, 4);
    rig.Host(50, 0.6f);
    // Read from the record, so the expectation follows whatever level position 0.6 maps to.
    const float level = RackFixture::AsFloatWord(rig.Record(kOverdriveSlot), 8);
    Overdrive overdrive;
    overdrive.Initialise(rig.Record(kOverdriveSlot), 0, &rig.Globals());
    const auto inL = Sine(32 * 600, 0.3f, 220.0f, 44100.0f);
    const auto inR = Sine(32 * 600, 0.2f, 330.0f, 44100.0f);
    std::vector<float> outL, outR;
    RunBlocks(overdrive, inL, inR, outL, outR);
    // 7 and 32 share no factor, so the checked frames cover every position within a block.
    for (size_t n = 32 * 500; n < inL.size(); n += 7) {
        ASSERT_NEAR(outL[n], inL[n] * level, 2e-3f) << n;
        ASSERT_NEAR(outR[n], inR[n] * level, 2e-3f) << n;
    }
}

TEST(RackOverdrive, SilentModesAndMissingOutput)
{
    for (uint32_t mode : {5u, 6u, 0xFFFFFFFFu}) {
        RackFixture rig;
        SetOverdrive(rig, 0.5f, 0.5f, mode);
        Overdrive overdrive;
        overdrive.Initialise(rig.Record(kOverdriveSlot), 0, &rig.Globals());
        const auto in = Sine(32 * 10, 0.5f, 220.0f, 44100.0f);
        std::vector<float> outL, outR;
        RunBlocks(overdrive, in, in, outL, outR);
        // Checked from the first frame on: these modes may not let even a start-up transient
        // through.
        for (size_t n = 0; n < in.size(); ++n)
            ASSERT_EQ(outL[n] + outR[n], 0.0f) << mode;
    }
    RackFixture rig;
    Overdrive overdrive;
    overdrive.Initialise(rig.Record(kOverdriveSlot), 0, &rig.Globals());
    float in[32] = {};
    float out[32] = {};
    overdrive.Process(in, in, out, nullptr);
    EXPECT_EQ(rig.Globals().errorStatus, Overdrive::kMissingOutput);
}

TEST(RackOverdrive, ShapingModesStayBounded)
{
    // Every shaping mode at full drive stays finite and bounded, at the
    // usual rates and at 32 kHz, where the single-rate tube stage's corner
    // would otherwise pass half the rate.
    for (float rate : {32000.0f, 44100.0f, 96000.0f})
        for (uint32_t mode : {0u, 1u, 2u, 3u, 4u}) {
            RackFixture rig;
            // Set before the overdrive words and Initialise, so that anything they derive from the
            // rate uses this one.
            rig.Globals().SetSampleRate(rate);
            SetOverdrive(rig, 1.0f, 0.5f, mode);
            Overdrive overdrive;
            overdrive.Initialise(rig.Record(kOverdriveSlot), 0, &rig.Globals());
            const auto in = Sine(32 * 300, 1.0f, 220.0f, rate);
            std::vector<float> outL, outR;
            RunBlocks(overdrive, in, in, outL, outR);
            float peak = 0.0f;
            for (float v : outL) {
                ASSERT_TRUE(std::isfinite(v)) << mode << " " << rate;
                peak = std::max(peak, std::fabs(v));
            }
            // Mode 1 clips only from above, as its curve is drawn.
            if (mode != 1) {
                EXPECT_LT(peak, 20.0f) << mode << " " << rate;
            }
            // A silent output would pass the upper bound, so a floor is needed too.
            EXPECT_GT(peak, 1e-3f) << mode << " " << rate;
            // The filter states stay finite too: the output's tanh would hide a runaway.
            EXPECT_LT(std::fabs(overdrive.channels[0].yPrevious), 1e3f) << mode << " " << rate;
        }
}

TEST(RackDelay, PlainDelayAndLimiter)
{
    RackFixture rig;
    rig.Host(52, 0.3f);  // delay time
    rig.Host(53, 0.0f);  // no feedback
    rig.Host(54, 0.5f);  // feedback tone 0: direct path only
    rig.Host(55, 0.0f);  // no modulation
    uint8_t* record = rig.Record(kDelaySlot);
    RackFixture::SetWord(record, 10, 1.0f); // mix 1: no dry
    const float level = RackFixture::AsFloatWord(record, 4);
    // Word 5 is taken as a time in seconds and turned into samples.
    const float d = RackFixture::AsFloatWord(record, 5) * 44100.0f;
    DubDelay delay;
    const uint32_t before = rig.Globals().delayMemory->BlocksInUse();
    ASSERT_TRUE(delay.Initialise(record, 0, &rig.Globals()));
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), before + DubDelay::kRingBlocks);
    // Settle the delay, then send an impulse.
    std::vector<float> silence(32 * 6000, 0.0f), outL, outR;
    // 6000 blocks are over 4 s, time for the delay to reach its target before the impulse measures
    // it.
    RunBlocks(delay, silence, silence, outL, outR);
    ASSERT_NEAR(delay.delay, d, 0.05f);
    std::vector<float> impulse(32 * 200, 0.0f);
    impulse[0] = 1.0f;
    RunBlocks(delay, impulse, impulse, outL, outR);
    const size_t at = static_cast<size_t>(std::max_element(outL.begin(), outL.end()) - outL.begin());
    // A fractional delay spreads the impulse over neighbouring samples, so the peak may lie a
    // sample off while the sum still gives the level: shares of 0.75 and 0.25 add up to 1. The
    // delay must stay under the run's 6400 frames for the impulse to appear at all.
    EXPECT_NEAR(static_cast<float>(at), d, 1.0f);
    float sum = 0.0f;
    for (float v : outL)
        sum += v;
    EXPECT_NEAR(sum, level, 1e-3f);
    EXPECT_EQ(outL, outR);

    // A feedback path above unity: the limiter keeps the ring at or below 1.
    RackFixture::SetWord(record, 6, 1.5f);
    // Written straight into the record without another Initialise, so the running module has to
    // pick the words up itself.
    RackFixture::SetWord(record, 11, 0.8f);
    const auto loud = Sine(32 * 2000, 0.9f, 300.0f, 44100.0f);
    RunBlocks(delay, loud, loud, outL, outR);
    float peak = 0.0f;
    for (uint32_t i = 0; i <= DubDelay::kRingSamples; ++i)
        peak = std::max(peak, std::fabs(delay.ring[i]));
    EXPECT_LE(peak, 1.0f);
    // Shows that the ring did fill; an empty one would pass the limit above.
    EXPECT_GT(peak, 0.5f);
    // The ring has to be read before this, since Release gives its blocks back to the pool.
    delay.Release();
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), before);
}

} // namespace
} // namespace Norvane::Reed
