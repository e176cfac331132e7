#include "RackFixture.h"
#include "Rotary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

constexpr int kRotarySlot = 16;

// A rotary set up through its mapper at a speed index (0 stop, 1 slow, 2 fast).
struct RotaryRig : RackFixture {
    Rotary rotary;
    explicit RotaryRig(float speedPosition, float rate = 44100.0f)
    {
        Globals().SetSampleRate(rate);
        for (uint32_t id = 80; id <= 86; ++id)
            Host(id, 0.6f);
        Host(79, speedPosition);
        rotary.Initialise(Record(kRotarySlot), 0, &Globals());
        rotary.SetSampleRate(&Globals());
    }
    float Word(uint32_t k) { return AsFloatWord(Record(kRotarySlot), k); }
};

TEST(RackRotary, StoppedRotorsGiveAStaticMix)
{
    RotaryRig rig(0.9f); // fast
    std::vector<float> in = Sine(32 * 200, 0.3f, 440.0f, 44100.0f), outL, outR;
    RunBlocks(rig.rotary, in, in, outL, outR);
    EXPECT_GT(rig.rotary.hornSpeed, 1e-4f);
    rig.Host(79, 0.0f); // stop: targets 0, momentum below 1
    ASSERT_EQ(rig.Word(5), 0.0f);
    ASSERT_LT(rig.Word(8), 1.0f);
    std::vector<float> longer = Sine(32 * 20000, 0.3f, 440.0f, 44100.0f);
    RunBlocks(rig.rotary, longer, longer, outL, outR);
    EXPECT_LT(rig.rotary.hornSpeed, 1e-7f);
    EXPECT_LT(rig.rotary.drumSpeed, 1e-7f);
    // With the rotors at rest the rotor values no longer move.
    EXPECT_LT(std::fabs(rig.rotary.dch), 1e-7f);
    EXPECT_LT(std::fabs(rig.rotary.dsh), 1e-7f);
    EXPECT_LT(std::fabs(rig.rotary.dsd), 1e-7f);
}

TEST(RackRotary, SilenceAfterTheHornEmpties)
{
    RotaryRig rig(0.5f);
    std::vector<float> in = Sine(32 * 50, 0.5f, 3000.0f, 44100.0f), outL, outR;
    RunBlocks(rig.rotary, in, in, outL, outR);
    std::vector<float> silence(32 * 10, 0.0f);
    RunBlocks(rig.rotary, silence, silence, outL, outR);
    for (size_t n = 201; n < silence.size(); ++n) {
        ASSERT_LT(std::fabs(outL[n]), 1e-6f) << n;
        ASSERT_LT(std::fabs(outR[n]), 1e-6f) << n;
    }
}

TEST(RackRotary, RateChangeRescalesSpeedsAndMomentum)
{
    RotaryRig rig(0.5f);
    const float speeds[2] = {rig.Word(5), rig.Word(6)};
    const float momentum[2] = {rig.Word(7), rig.Word(8)};
    ASSERT_GT(speeds[0], 0.0f);
    rig.Globals().SetSampleRate(88200.0f);
    rig.rotary.SetSampleRate(&rig.Globals());
    EXPECT_FLOAT_EQ(rig.Word(5), speeds[0] / 2.0f);
    EXPECT_FLOAT_EQ(rig.Word(6), speeds[1] / 2.0f);
    EXPECT_FLOAT_EQ(rig.Word(7), std::sqrt(momentum[0]));
    EXPECT_FLOAT_EQ(rig.Word(8), std::sqrt(momentum[1]));
    EXPECT_FLOAT_EQ(rig.Word(14), 0.36f * 88200.0f / 760.0f);
}

TEST(RackRotary, FullHornDepthAt192kHzStaysInTheRing)
{
    RotaryRig rig(0.9f, 192000.0f);
    rig.Host(85, 1.0f); // full horn depth
    rig.rotary.SetSampleRate(&rig.Globals());
    EXPECT_NEAR(rig.Word(14), 192000.0f / 760.0f, 0.01f);
    ASSERT_LE(2.0f * rig.Word(14) + 2.0f, static_cast<float>(Rotary::kHornLength));
    // A click through the horn comes back from inside the ring: the output
    // stays bounded by the input's scale.
    std::vector<float> in(32 * 400, 0.0f), outL, outR;
    for (size_t n = 0; n < in.size(); n += 97)
        in[n] = 0.5f;
    RunBlocks(rig.rotary, in, in, outL, outR);
    for (float v : outL)
        ASSERT_LT(std::fabs(v), 10.0f);
}

TEST(RackRotary, IdleMovesTheHornWriteAsFramesDo)
{
    // With empty crossover memories an idle block moves only the horn's
    // write place, back by the block's frames and round the ring; memories
    // that still hold a value take the frame-by-frame way to the same place.
    for (float memory : {0.0f, 1e-3f}) {
        for (int32_t start : {0, 5, 31, 32, 40, Rotary::kHornLength - 1}) {
            RotaryRig rig(0.5f);
            rig.rotary.hornWrite = start;
            rig.rotary.u1 = rig.rotary.u2 = memory;
            rig.rotary.Idle();
            int32_t expected = start;
            for (int i = 0; i < kRackFrames; ++i)
                if (--expected < 0)
                    expected = Rotary::kHornLength - 1;
            EXPECT_EQ(rig.rotary.hornWrite, expected) << "start " << start << " memory " << memory;
            if (memory == 0.0f) {
                EXPECT_TRUE(rig.rotary.u1 == 0.0f && !std::signbit(rig.rotary.u1) && rig.rotary.u2 == 0.0f);
            }
        }
    }
}

} // namespace
} // namespace Norvane::Reed
