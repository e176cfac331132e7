// The plate reverb: silence, the dry/wet and brightness ends, the pre-delay
// length, rate independence and calls of any length.
#include "ModuleRig.h"

#include "PlateReverb.h"

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

using Rig = ModuleRig<PlateReverb>;

void SetMid(Rig& rig)
{
    for (int k = 0; k < 8; ++k)
        rig.Set(k, 0.6f);
    rig.Set(PlateReverb::kDryWet, 0.5f);
}

} // namespace

TEST(PlateReverbTest, SilenceGivesExactSilenceAndAnImpulseATail)
{
    Rig rig;
    SetMid(rig);
    const Stereo out = rig.Silence(8192);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out.l[i], 0.0f) << i;
        ASSERT_EQ(out.r[i], 0.0f) << i;
    }

    // Wet only: nothing before the shortest tap (179 samples), then a tail on
    // both sides.
    rig.Set(PlateReverb::kDryWet, 1.0f);
    const Stereo tail = rig.Run(Impulse(44100));
    EXPECT_EQ(Peak(tail.l, 0, 170), 0.0f);
    EXPECT_EQ(Peak(tail.r, 0, 170), 0.0f);
    EXPECT_GT(Rms(tail.l, 2000, 12000), 1e-4);
    EXPECT_GT(Rms(tail.r, 2000, 12000), 1e-4);
    EXPECT_NE(tail.l, tail.r);
    EXPECT_LT(Rms(tail.l, 40000, 44100), Rms(tail.l, 2000, 12000));
}

TEST(PlateReverbTest, DryWetAndBrightnessEnds)
{
    const Stereo noise = Noise(4096, 0.5f);
    {
        Rig rig;
        SetMid(rig);
        rig.Set(PlateReverb::kDryWet, 0.0f);
        rig.Run(noise);
        const Stereo out = rig.Run(noise); // with a tail inside, still only the input
        EXPECT_EQ(out.l, noise.l);
        EXPECT_EQ(out.r, noise.r);
    }
    {
        // No bandwidth: nothing enters the tank, the output is the dry part.
        Rig rig;
        SetMid(rig);
        rig.Set(PlateReverb::kBrightness, 0.0f);
        rig.Set(PlateReverb::kDryWet, 0.25f);
        const Stereo out = rig.Run(noise);
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_EQ(out.l[i], 0.75f * noise.l[i]) << i;
    }
}

TEST(PlateReverbTest, PreDelayLengthAndClearing)
{
    Rig rig;
    SetMid(rig);
    const QuadDelayLine& pre = rig.module.Line(PlateReverb::kPreDelay);
    rig.Set(PlateReverb::kTime, 0.0f);
    rig.Silence(32);
    EXPECT_EQ(pre.Length(), 0u); // one group of delay
    rig.Set(PlateReverb::kTime, 1.0f);
    rig.Silence(32);
    EXPECT_EQ(pre.Length(), 131072u);
    rig.Set(PlateReverb::kTime, 0.25f); // 0.0625 x 131072
    rig.Silence(32);
    EXPECT_EQ(pre.Length(), 8192u);
    rig.Set(PlateReverb::kTime, 0.3f); // trunc(0.09 x 131072) = 11796
    rig.Silence(32);
    EXPECT_EQ(pre.Length(), 11796u);

    auto filled = [&] {
        rig.Run(Noise(12000, 0.5f));
        const Quad q = pre.Read();
        return q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f || q[3] != 0.0f;
    };
    // A shorter pre-delay keeps what it holds; a longer one starts empty.
    ASSERT_TRUE(filled());
    rig.Set(PlateReverb::kTime, 0.2f);
    rig.Silence(32);
    const Quad kept = pre.Read();
    EXPECT_NE(kept[0], 0.0f);
    ASSERT_TRUE(filled());
    rig.Set(PlateReverb::kTime, 0.35f);
    rig.Silence(32);
    const Quad cleared = pre.Read();
    EXPECT_EQ(cleared[0], 0.0f);
    EXPECT_EQ(cleared[3], 0.0f);
}

TEST(PlateReverbTest, SameOutputAtEveryRateAndForCallsOfAnyLength)
{
    const Stereo noise = Noise(6000, 0.5f, 11);
    auto render = [&](float rate, uint32_t size) {
        Rig rig(rate);
        SetMid(rig);
        rig.Set(PlateReverb::kInGain, 0.9f); // the in-gain glides from its start value
        rig.Silence(64);
        rig.Set(PlateReverb::kInGain, 0.3f);
        return rig.Run(noise, size);
    };
    const Stereo reference = render(44100.0f, 32);
    const Stereo other = render(96000.0f, 32);
    EXPECT_EQ(reference.l, other.l);
    for (uint32_t size : {1u, 3u, 7u, 13u, 30u}) {
        const Stereo out = render(44100.0f, size);
        EXPECT_EQ(out.l, reference.l) << size;
        EXPECT_EQ(out.r, reference.r) << size;
    }
}

TEST(PlateReverbTest, ResetSilencesTheTail)
{
    Rig rig;
    SetMid(rig);
    rig.Set(PlateReverb::kDryWet, 1.0f);
    rig.Run(Noise(8000, 0.5f));
    EXPECT_GT(Peak(rig.Silence(64).l), 0.0f);
    rig.module.Reset();
    EXPECT_EQ(Peak(rig.Silence(8192).l), 0.0f);
}
