// The dual phaser: the mix law, tempo-locked and free rates, the noise
// modulator after a reset, series and parallel routing, and bounded feedback.
#include "ModuleRig.h"

#include "DualPhaser.h"

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

using Rig = ModuleRig<AnalogDualPhaser>;
using P = AnalogDualPhaser;

// Only the sweep is set here: mix, routing, modulator type and tempo sync are left to each test.
// The two rates differ so that the phasers don't move in step.
void SetSweep(Rig& rig)
{
    rig.Set(P::kRate1, 0.5f);
    rig.Set(P::kRate2, 0.6f);
    rig.Set(P::kDepth1, 0.8f);
    rig.Set(P::kDepth2, 0.8f);
    rig.Set(P::kFeedback1, 0.5f);
    rig.Set(P::kFeedback2, 0.5f);
}

} // namespace

TEST(DualPhaserTest, MixLaw)
{
    Rig rig;
    SetSweep(rig);
    const Stereo noise = Noise(4096, 0.5f);
    rig.Set(P::kDryWet, 0.0f);
    const Stereo dry = rig.Run(noise);
    EXPECT_EQ(dry.l, noise.l);
    EXPECT_EQ(dry.r, noise.r);
    rig.Set(P::kDryWet, 0.5f);
    // A block has to run before the gains are read, because the module takes up new parameters
    // while processing.
    rig.Silence(32);
    EXPECT_FLOAT_EQ(rig.module.WetGain(), 1.125f);
    EXPECT_FLOAT_EQ(rig.module.DryGain(), 0.75f);
    rig.Set(P::kDryWet, 1.0f);
    rig.Silence(32);
    EXPECT_FLOAT_EQ(rig.module.WetGain(), 1.0f);
    EXPECT_FLOAT_EQ(rig.module.DryGain(), 0.0f);
}

TEST(DualPhaserTest, TempoLockedAndFreeRates)
{
    // The range splits into sixteen steps, k = floor(16 * value). Steps 0 to 13 give k - 15, and
    // the last two jump to 1 and 2, so -1 and 0 never occur. For example 0.95 * 16 = 15.2 is step
    // 15, code 2; a full 1.0 stays in that step.
    EXPECT_EQ(P::DivisionCode(0.0f), -15);
    EXPECT_EQ(P::DivisionCode(1.0f / 16.0f), -14);
    EXPECT_EQ(P::DivisionCode(13.99f / 16.0f), -2);
    EXPECT_EQ(P::DivisionCode(14.0f / 16.0f), 1);
    EXPECT_EQ(P::DivisionCode(0.95f), 2);
    EXPECT_EQ(P::DivisionCode(1.0f), 2);
    EXPECT_EQ(P::DivisionCode(NAN), -15);

    Rig rig;
    rig.block.tempo = 120.0f;
    rig.Set(P::kMidiSync, 1.0f);
    rig.Set(P::kRate1, 0.97f);
    rig.Set(P::kRate2, 0.0f);
    rig.Silence(32);
    // 120 bpm is 2 beats per second. A positive code multiplies it (0.97 is code 2: 2 * 2 = 4 Hz),
    // a negative one divides it.
    EXPECT_FLOAT_EQ(rig.module.Rate(0), 4.0f);         // twice the beat frequency
    EXPECT_FLOAT_EQ(rig.module.Rate(1), 2.0f / 15.0f); // once per 15 beats
    rig.Set(P::kMidiSync, 0.0f);
    rig.Silence(32);
    // The free rate rises exponentially, reaching about 12 Hz at value 1; 0.97 gives about 10.3
    // Hz. At 0 the curve itself would be zero, so the 0.001 below is a floor.
    EXPECT_FLOAT_EQ(rig.module.Rate(0), 12.0f * 0.006783655f * (std::exp(5.0f * 0.97f) - 1.0f));
    EXPECT_FLOAT_EQ(rig.module.Rate(1), 0.001f);
}

TEST(DualPhaserTest, SemitoneTable)
{
    EXPECT_FLOAT_EQ(P::SemitoneRatio(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(P::SemitoneRatio(12.0f), 2.0f);
    EXPECT_FLOAT_EQ(P::SemitoneRatio(-12.0f), 0.5f);
    // Between semitones the ratio is interpolated linearly: 0.97194 here, where the exact power
    // would be 0.97153, well outside the tolerance.
    EXPECT_NEAR(P::SemitoneRatio(-0.5f), 0.5f * (1.0f + std::pow(2.0f, -1.0f / 12.0f)), 1e-6f);
    EXPECT_FLOAT_EQ(P::SemitoneRatio(500.0f), 65534.88f);
    EXPECT_FLOAT_EQ(P::SemitoneRatio(-500.0f), 0.000977f);
    EXPECT_FLOAT_EQ(P::SemitoneRatio(NAN), 0.000977f);
}

TEST(DualPhaserTest, NoiseModulationRepeatsAfterReset)
{
    Rig rig;
    SetSweep(rig);
    rig.Set(P::kType1, 1.0f);
    rig.Set(P::kType2, 1.0f);
    rig.Set(P::kStereo, 0.0f);
    auto sequence = [&] {
        std::vector<float> m;
        for (int b = 0; b < 200; ++b) {
            rig.Silence(32);
            m.push_back(rig.module.Modulation(0));
        }
        return m;
    };
    const std::vector<float> first = sequence();
    EXPECT_GT(Peak(first), 0.0f);
    const std::vector<float> later = sequence();
    // Shows that the noise runs on between calls, so the match after the reset can't come from a
    // constant or repeating modulator.
    EXPECT_NE(first, later);
    rig.module.Reset();
    EXPECT_EQ(sequence(), first);
    // With "stereo" at 0 the second modulator follows the first.
    EXPECT_FLOAT_EQ(rig.module.Modulation(1), rig.module.Modulation(0));
}

TEST(DualPhaserTest, SeriesOnTheSumOrParallelPerChannel)
{
    Stereo in = Noise(4096, 0.5f);
    // With signal on the left only, anything on the right output must have crossed over through
    // the series path.
    std::fill(in.r.begin(), in.r.end(), 0.0f);
    {
        Rig rig;
        SetSweep(rig);
        rig.Set(P::kDryWet, 1.0f);
        const Stereo out = rig.Run(in);
        EXPECT_GT(Peak(out.l), 0.1f);
        EXPECT_EQ(Peak(out.r), 0.0f); // phaser 2 on the silent right
    }
    {
        Rig rig;
        SetSweep(rig);
        rig.Set(P::kDryWet, 1.0f);
        rig.Set(P::kDualMode, 1.0f);
        const Stereo out = rig.Run(in);
        EXPECT_EQ(out.l, out.r); // both carry the series result
        EXPECT_GT(Peak(out.r), 0.1f);
    }
}

TEST(DualPhaserTest, FullFeedbackIsBounded)
{
    Rig rig;
    SetSweep(rig);
    rig.Set(P::kFeedback1, 1.0f);
    rig.Set(P::kFeedback2, 1.0f);
    rig.Set(P::kDepth1, 1.0f);
    rig.Set(P::kDryWet, 1.0f);
    // The same rig goes through all three rates without a reset, so feedback state built up at one
    // rate carries into the next.
    for (float fs : {44100.0f, 8000.0f, 22050.0f}) {
        rig.block.sampleRate = fs;
        const Stereo out = rig.Run(Noise(20000, 8.0f));
        for (float v : out.l) {
            ASSERT_TRUE(std::isfinite(v)) << fs;
            ASSERT_LT(std::fabs(v), 100.0f) << fs;
        }
    }
}
