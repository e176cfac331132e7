#include "PlateReverb.h"
#include "RackFixture.h"

#include "ModulePools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

constexpr int kReverbSlot = 2;

// At 48 kHz, the rate the plate's lengths are counted at.
struct PlateRig : RackFixture {
    PlateReverb plate;
    uint32_t before = 0;
    explicit PlateRig(float preDelayPosition, float decayPosition = 0.5f, float rate = 48000.0f)
    {
        Globals().sampleRate = rate;
        Host(71, 1.0f); // level 1
        Host(72, 0.3f); // damping
        Host(73, 1.0f); // bandwidth 1: no input filtering
        Host(74, decayPosition);
        Host(75, preDelayPosition);
        Host(76, 0.0f);
        Host(77, 0.0f); // no feed-forward: the pre-delay passes nothing at once
        before = Globals().delayMemory->BlocksInUse();
        EXPECT_TRUE(plate.Initialise(Record(kReverbSlot), 0, &Globals()));
        // The level comes up at 5 % per block; let it settle first.
        std::vector<float> silence(32 * 400, 0.0f), outL, outR;
        RunBlocks(plate, silence, silence, outL, outR);
    }
    // The first frame of each output that is not zero after an impulse.
    std::pair<size_t, size_t> FirstArrivals()
    {
        std::vector<float> in(32 * 300, 0.0f), outL, outR;
        in[0] = 1.0f;
        RunBlocks(plate, in, in, outL, outR);
        auto first = [](const std::vector<float>& v) {
            for (size_t n = 0; n < v.size(); ++n)
                if (v[n] != 0.0f)
                    return n;
            return v.size();
        };
        return {first(outL), first(outR)};
    }
};

TEST(RackPlateReverb, ImpulseArrivals)
{
    struct Case {
        float position;
        int32_t p;     // the pre-delay ring's length
        size_t delay;  // what the pre-delay adds
    };
    for (const Case c : {Case{0.01f, 324, 324}, Case{0.1f, 3276, 3276}, Case{0.0f, 0, 4}}) {
        PlateRig rig(c.position);
        EXPECT_EQ(rig.plate.preDelay.length, c.p);
        const auto [left, right] = rig.FirstArrivals();
        EXPECT_EQ(left, 1 + c.delay + 390) << c.position;
        EXPECT_EQ(right, 1 + c.delay + 519) << c.position;
    }
    // At twice the rate every length and tap is twice as long: the same times.
    {
        PlateRig rig(0.01f, 0.5f, 96000.0f);
        EXPECT_EQ(rig.plate.preDelay.length, 648);
        EXPECT_EQ(rig.plate.elements[5].length, 2 * 6596);
        const auto [left, right] = rig.FirstArrivals();
        EXPECT_EQ(left, 1 + 648 + 780);
        EXPECT_EQ(right, 1 + 648 + 1038);
    }
    EXPECT_EQ(PlateReverb::PreDelayLength(1.0f), 32768);
    EXPECT_EQ(PlateReverb::PreDelayLength(-0.5f), 32768);
    EXPECT_EQ(PlateReverb::CombLength(8888), 16284);
    EXPECT_EQ(PlateReverb::ElementLength(6598), 6596);
}

TEST(RackPlateReverb, DelayMemoryTakenAndReturned)
{
    PlateRig rig(0.2f);
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), rig.before + 39 + 25 + 32);
    rig.plate.Release();
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), rig.before);
}

TEST(RackPlateReverb, DecayZeroEmptiesAndLevelZeroFades)
{
    PlateRig rig(0.05f, 0.0f);
    std::vector<float> noise(32 * 200), outL, outR;
    uint32_t u = 1;
    for (float& v : noise) {
        u = u * 196314165u + 907633515u;
        v = static_cast<float>(static_cast<int32_t>(u)) * 2e-10f;
    }
    RunBlocks(rig.plate, noise, noise, outL, outR);
    std::vector<float> silence(32 * 4000, 0.0f);
    RunBlocks(rig.plate, silence, silence, outL, outR);
    float tail = 0.0f;
    for (size_t n = silence.size() - 32 * 100; n < silence.size(); ++n)
        tail = std::max(tail, std::fabs(outL[n]) + std::fabs(outR[n]));
    EXPECT_LT(tail, 1e-9f);

    // Level 0: 5 % less per block.
    PlateRig fading(0.05f);
    fading.Host(71, 0.0f); // -60 dB
    const float target = std::pow(10.0f, -3.0f);
    float level = fading.plate.level;
    float in[32] = {}, o[2][32];
    for (int k = 0; k < 5; ++k) {
        fading.plate.Process(in, in, o[0], o[1]);
        level += (target - level) * 0.05f;
        EXPECT_NEAR(fading.plate.level, level, 1e-6f);
    }
}

} // namespace
} // namespace Norvane::Reed
