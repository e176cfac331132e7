// The pitch detuner, the bit crusher and the auto-panner.
#include "ModuleRig.h"

#include "BitCrusher.h"
#include "LibraryModules.h"

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

// Rising zero crossings per second over [from, to).
double Frequency(const std::vector<float>& v, size_t from, size_t to, double fs)
{
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    return count > 1 ? (count - 1) * fs / double(last - first) : 0.0;
}

} // namespace

TEST(DetuneTest, WindowSizes)
{
    struct Case {
        float latency;
        uint32_t size;
    };
    for (const Case c : {Case{0.0f, 256}, Case{0.25f, 512}, Case{0.5f, 1024}, Case{0.81f, 2048}, Case{0.82f, 4096},
                         Case{1.0f, 4096}, Case{NAN, 256}, Case{7.0f, 4096}}) {
        EXPECT_EQ(MDADetune::WindowSize(c.latency), c.size) << c.latency;
        ModuleRig<MDADetune> rig;
        rig.Set(MDADetune::kLatency, c.latency);
        rig.Silence(32);
        EXPECT_EQ(rig.module.CurrentWindowSize(), c.size) << c.latency;
    }
}

TEST(DetuneTest, MixEndsAndTheDetunedTaps)
{
    const double fs = 44100.0;
    {
        // mix 0: the input scaled by the smoothed output level.
        ModuleRig<MDADetune> rig;
        rig.Set(MDADetune::kDetune, 1.0f);
        rig.Set(MDADetune::kOutput, 0.8f);
        const Stereo noise = Noise(2048, 0.5f);
        rig.Run(noise);
        const float level = rig.module.SmoothedOutput();
        EXPECT_GT(level, 0.3f);
        Stereo out = rig.Run(Noise(32, 0.5f, 3));
        const Stereo in = Noise(32, 0.5f, 3);
        // The level of this block is one smoothing step further on.
        const float next = level + (0.8f - level) * 0.01f;
        for (size_t i = 0; i < 32; ++i)
            EXPECT_FLOAT_EQ(out.l[i], in.l[i] * next);
    }
    ModuleRig<MDADetune> rig;
    rig.Set(MDADetune::kMix, 1.0f);
    rig.Set(MDADetune::kOutput, 1.0f);
    rig.Set(MDADetune::kLatency, 0.0f); // 256-sample window
    rig.Silence(200000);                // the level and the mix have glided to 1
    EXPECT_NEAR(rig.module.SmoothedMix(), 1.0f, 1e-4f);

    // detune 0: both taps at real-time speed, a delayed copy with no dry part.
    const Stereo echo = rig.Run(Impulse(2048, 100));
    EXPECT_LT(std::fabs(echo.l[100]), 0.01f);
    EXPECT_EQ(echo.l, echo.r);
    const size_t peak = ArgMax(echo.l);
    EXPECT_NEAR(static_cast<double>(peak), 100.0 + 127.0, 2.0);
    EXPECT_NEAR(echo.l[peak], 2.0f, 0.02f); // the sum of both inputs

    // detune 1: the left tap runs 1.07816 times slower, the right one faster.
    rig.Set(MDADetune::kDetune, 1.0f);
    rig.Silence(32);
    EXPECT_NEAR(rig.module.Ratio(), 1.07816f, 1e-5f);
    const Stereo tone = Sine(44100, 1000.0, fs, 0.4f);
    const Stereo out = rig.Run(tone);
    EXPECT_NEAR(Frequency(out.l, 4410, 44100, fs), 1000.0 / 1.07816, 15.0);
    EXPECT_NEAR(Frequency(out.r, 4410, 44100, fs), 1000.0 * 1.07816, 15.0);
}

TEST(BitCrusherTest, QuantiserSteps)
{
    const Stereo noise = Noise(8192, 0.9f);
    {
        ModuleRig<BitCrusher> rig;
        rig.Set(BitCrusher::kBitDepth, 0.0f); // two steps: +-0.5
        const Stereo out = rig.Run(noise);
        for (float v : out.l)
            ASSERT_TRUE(v == 0.5f || v == -0.5f || v == 0.0f) << v;
        EXPECT_GT(Peak(out.l), 0.0f);
    }
    {
        ModuleRig<BitCrusher> rig;
        rig.Set(BitCrusher::kBitDepth, 1.0f); // 256 steps across [-1, 1]
        const Stereo out = rig.Run(noise);
        for (size_t i = 1; i < out.size(); ++i) {
            const float v = out.l[i];
            if (v == 0.0f)
                continue;
            const float steps = v * 128.0f - (v > 0.0f ? 0.5f : -0.5f);
            ASSERT_EQ(steps, std::trunc(steps)) << v;
            // Downsample 0: the (DC-blocked) input itself, within a step.
            ASSERT_NEAR(v, noise.l[i], 1.0f / 128.0f + 0.01f) << i;
        }
    }
    {
        // Below 1/256 nothing comes out.
        ModuleRig<BitCrusher> rig;
        rig.Set(BitCrusher::kBitDepth, 1.0f);
        EXPECT_EQ(Peak(rig.Run(Sine(4096, 500.0, 44100.0, 0.0038f)).l), 0.0f);
    }
    {
        // Until the processor gives a rate the DC blocker passes nothing.
        BitCrusher crusher;
        crusher.Prepare();
        EXPECT_EQ(crusher.B0(), 0.0f);
        crusher.SetSampleRate(44100.0f);
        EXPECT_FLOAT_EQ(crusher.B0(), 44100.0f / (44100.0f + 6.2831853f));
        EXPECT_FLOAT_EQ(crusher.A1(), (6.2831853f - 44100.0f) / (44100.0f + 6.2831853f));
    }
}

TEST(BitCrusherTest, DownsampleSetsTheHold)
{
    // The held value runs along straight lines that change slope where a new
    // sample is taken: at every sample for downsample 0 (after the first), every
    // 80 samples for downsample 1.
    for (const float downsample : {0.0f, 1.0f}) {
        ModuleRig<BitCrusher> rig;
        rig.Set(BitCrusher::kBitDepth, 1.0f);
        rig.Set(BitCrusher::kDownsample, downsample);
        const Stereo tone = Sine(2000, 100.0, 44100.0, 0.5f);
        std::vector<float> held;
        for (size_t i = 0; i < tone.size(); ++i) {
            Stereo one(1);
            one.l[0] = one.r[0] = tone.l[i];
            rig.Run(one, 1);
            held.push_back(rig.module.Held(0));
        }
        EXPECT_EQ(held[0], 0.0f);
        std::vector<size_t> changes;
        for (size_t i = 2; i < held.size(); ++i)
            if (std::fabs((held[i] - held[i - 1]) - (held[i - 1] - held[i - 2])) > 1e-7f)
                changes.push_back(i);
        ASSERT_GT(changes.size(), 10u) << downsample;
        const size_t spacing = downsample == 0.0f ? 1 : 80;
        for (size_t k = 1; k < changes.size(); ++k)
            ASSERT_EQ(changes[k] - changes[k - 1], spacing) << downsample << " " << changes[k];
    }
}

TEST(RoundPannerTest, PanPositionsRotationAndRecentring)
{
    struct Case {
        float pan;
        float left, right;
    };
    const Stereo one(64, 1.0f);
    for (const Case c : {Case{0.5f, 0.70710677f, 0.70710677f}, Case{0.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f}}) {
        ModuleRig<RoundPanner> rig;
        rig.Set(RoundPanner::kPan, c.pan);
        rig.Set(RoundPanner::kAuto, 0.5f); // inside the dead zone
        const Stereo out = rig.Run(one);
        EXPECT_NEAR(out.l[63], c.left, 1e-4f) << c.pan;
        EXPECT_NEAR(out.r[63], c.right, 1e-4f) << c.pan;
    }

    ModuleRig<RoundPanner> rig;
    rig.Set(RoundPanner::kPan, 0.5f);
    rig.Set(RoundPanner::kAuto, 1.0f);
    rig.Silence(32);
    EXPECT_FLOAT_EQ(rig.module.Increment(), 9.0f / 44100.0f);
    rig.Set(RoundPanner::kAuto, 0.0f);
    rig.Silence(32);
    EXPECT_FLOAT_EQ(rig.module.Increment(), -9.0f / 44100.0f);
    // A second of rotation: -9 rad, kept within [0, 4 pi].
    rig.Silence(44100);
    EXPECT_GE(rig.module.Angle(), 0.0f);
    EXPECT_LE(rig.module.Angle(), 4.0f * 3.14159265f);
    // A new pan starts the rotation from its own angle.
    rig.Set(RoundPanner::kPan, 0.0f);
    const Stereo out = rig.Run(one);
    EXPECT_NEAR(out.l[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out.r[0], 0.0f, 1e-5f);
    EXPECT_LT(out.l[63], out.l[0]); // and turns on
}
