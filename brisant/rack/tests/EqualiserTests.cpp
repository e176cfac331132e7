#include "Equaliser.h"
#include "RackFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

constexpr int kEqualiserSlot = 17;

float MaxDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    float d = 0.0f;
    for (size_t n = from; n < a.size(); ++n)
        d = std::max(d, std::fabs(a[n] - b[n]));
    return d;
}

TEST(RackEqualiser, FlatPassesWithinTheNoise)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        RackFixture rig;
        rig.Globals().SetSampleRate(rate);
        Equaliser eq;
        eq.Initialise(rig.Record(kEqualiserSlot), 0, &rig.Globals());
        const auto inL = Sine(32 * 300, 0.5f, 97.0f, rate);
        const auto inR = Sine(32 * 300, 0.5f, 5100.0f, rate);
        std::vector<float> outL, outR;
        RunBlocks(eq, inL, inR, outL, outR);
        // Float sections with poles near the unit circle leave rounding noise
        // of some 1e-4 on a 0.5 signal; a band left at 0.99 would leave 5e-3.
        EXPECT_LT(MaxDifference(inL, outL, 32 * 200), 1e-3f) << rate;
        EXPECT_LT(MaxDifference(inR, outR, 32 * 200), 1e-3f) << rate;
    }
}

TEST(RackEqualiser, GainStepIsGeometricAndSettles)
{
    RackFixture rig;
    Equaliser eq;
    eq.Initialise(rig.Record(kEqualiserSlot), 0, &rig.Globals());
    std::vector<float> silence(32 * 100, 0.0f), outL, outR;
    RunBlocks(eq, silence, silence, outL, outR); // settle at 0 dB
    rig.Host(36, 1.0f);                            // 1 kHz band to +20 dB
    const float target = std::pow(10.0f, 0.5f);
    float a = eq.bands[5].amplitude;
    float in[32] = {}, out[2][32];
    for (int k = 0; k < 10; ++k) {
        eq.Process(in, in, out[0], out[1]);
        a += (target - a) * 0.1f;
        EXPECT_NEAR(eq.bands[5].amplitude, a, 1e-5f) << k;
    }
    for (int k = 0; k < 100; ++k)
        eq.Process(in, in, out[0], out[1]);
    const uint32_t settled = eq.bands[5].recomputes;
    EXPECT_LT(std::fabs(target - eq.bands[5].amplitude), 0.01f);
    for (int k = 0; k < 20; ++k)
        eq.Process(in, in, out[0], out[1]);
    EXPECT_EQ(eq.bands[5].recomputes, settled);
    // A 1 kHz tone now comes out about 20 dB louder.
    const auto tone = Sine(32 * 400, 0.01f, 1000.0f, 44100.0f);
    RunBlocks(eq, tone, tone, outL, outR);
    const float peak = *std::max_element(outL.begin() + 32 * 200, outL.end());
    EXPECT_NEAR(peak, 0.1f, 0.01f);
}

TEST(RackEqualiser, BandwidthValues)
{
    EXPECT_NEAR(Equaliser::BandwidthValue(8000.0f, 44100.0f), 1.115f, 0.002f);
    EXPECT_NEAR(Equaliser::BandwidthValue(16000.0f, 44100.0f), 0.404f, 0.002f);
    EXPECT_NEAR(Equaliser::BandwidthValue(1000.0f, 44100.0f), 1.409f, 0.002f);
    EXPECT_NEAR(Equaliser::BandwidthValue(31.5f, 44100.0f), 1.414f, 0.002f);
}

TEST(RackEqualiser, BandsAtOrAboveHalfTheRatePass)
{
    // At 16 kHz the 8 kHz band sits at half the rate and the 16 kHz shelf
    // above it: both pass, whatever their gains.
    float c[5];
    ASSERT_TRUE(DesignReedBiquad(4, 8000.0, 1.0 / 16000.0, 3.0, 1.1, c));
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1] + c[2] + c[3] + c[4], 0.0f);
    RackFixture rig;
    rig.Globals().SetSampleRate(16000.0f);
    rig.Host(39, 1.0f);
    rig.Host(40, 1.0f);
    Equaliser eq;
    eq.Initialise(rig.Record(kEqualiserSlot), 0, &rig.Globals());
    const auto in = Sine(32 * 300, 0.5f, 440.0f, 16000.0f);
    std::vector<float> outL, outR;
    RunBlocks(eq, in, in, outL, outR);
    EXPECT_LT(MaxDifference(in, outL, 32 * 200), 1e-3f);
    // Below half the rate the designer makes the cookbook section, however
    // small sin w0 becomes.
    ASSERT_TRUE(DesignReedBiquad(4, 7990.0, 1.0 / 16000.0, 3.0, 1.1, c));
    EXPECT_TRUE(std::isfinite(c[0] + c[1] + c[2] + c[3] + c[4]));
    EXPECT_NE(c[0], 1.0f);
    EXPECT_FALSE(DesignReedBiquad(3, 1000.0, 1.0 / 44100.0, 1.0, 1.0, c));
}

TEST(RackEqualiser, IdleFollowsItsBlockAsProcessDoes)
{
    // A skipped block glides the bands as a processed one does: one
    // equaliser idles through gain changes and a new rate while another
    // processes silence, and their bands stay the same at every block.
    RackFixture idleRig, runRig;
    Equaliser idling, running;
    idling.Initialise(idleRig.Record(kEqualiserSlot), 0, &idleRig.Globals());
    running.Initialise(runRig.Record(kEqualiserSlot), 0, &runRig.Globals());
    const float in[32] = {};
    float out[2][32];
    const struct {
        int blocks;
        uint32_t id;    // host parameter set before the blocks (0: none)
        float position; // its position
        float rate;     // a new rate before the blocks (0: none)
    } steps[] = {{100, 0, 0.0f, 0.0f},  {150, 36, 1.0f, 0.0f}, {150, 36, 0.5f, 0.0f},
                 {80, 33, 0.0f, 0.0f},  {60, 0, 0.0f, 96000.0f}, {100, 33, 0.5f, 0.0f}};
    int block = 0;
    for (const auto& step : steps) {
        if (step.id != 0) {
            idleRig.Host(step.id, step.position);
            runRig.Host(step.id, step.position);
        }
        if (step.rate > 0.0f) {
            idleRig.Globals().SetSampleRate(step.rate);
            runRig.Globals().SetSampleRate(step.rate);
            idling.SetSampleRate(&idleRig.Globals());
            running.SetSampleRate(&runRig.Globals());
        }
        for (int k = 0; k < step.blocks; ++k, ++block) {
            idling.Idle();
            running.Process(in, in, out[0], out[1]);
            for (int b = 0; b < Equaliser::kBands; ++b) {
                const EqualiserBand &x = idling.bands[b], &y = running.bands[b];
                ASSERT_TRUE(x.amplitude == y.amplitude && x.frequency == y.frequency &&
                            x.bandwidth == y.bandwidth && std::equal(x.c, x.c + 5, y.c))
                    << "band " << b << " block " << block;
            }
        }
    }
    // The gain changes reached the bands.
    EXPECT_GT(idling.bands[5].recomputes, 20u);
}

} // namespace
} // namespace Norvane::Reed
