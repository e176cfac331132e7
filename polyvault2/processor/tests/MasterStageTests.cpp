// The master stage module, the output fader and the peak meter on their own.
#include "TestSupport.h"

#include "MasterStage.h"

#include <cmath>
#include <vector>

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

// Runs a stereo signal through a stage in place, 32 frames at a time.
template <class Stage> Stereo RunStage(Stage& stage, Stereo signal, float fs = 44100.0f)
{
    for (size_t at = 0; at < signal.size(); at += 32) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(32, signal.size() - at));
        float* channels[2] = {signal.l.data() + at, signal.r.data() + at};
        stage.Process(channels, BlockRecord{120.0f, fs, n});
    }
    return signal;
}

struct SynthOutputFixture : ::testing::Test {
    SynthOutput output;
    float volume = 1.0f;
    float limiter = 0.0f;
    float softclip = 0.0f;
    void SetUp() override
    {
        output.Prepare();
        output.BindParameter("mastervolume", 0, &volume);
    }
    // Lets the smoothed gain reach the volume.
    void Settle() { RunStage(output, Stereo(44100)); }
};

} // namespace

// A cleared stage stands at its volume from its first block (the output fader
// after it keeps a sound from clicking); later changes glide.
TEST_F(SynthOutputFixture, TakesItsVolumeAfterAClearAndGlidesToChangesWithAThousandSampleTimeConstant)
{
    EXPECT_TRUE(output.IsReady());
    EXPECT_EQ(output.Parameters().mIds[SynthOutput::kMasterVolume], 215); // whatever id it was given
    RunStage(output, Stereo(32));
    EXPECT_EQ(output.SmoothedGain(), 1.0f);
    volume = 0.0f;
    RunStage(output, Stereo(1000));
    EXPECT_NEAR(output.SmoothedGain(), std::pow(0.999f, 1000.0f), 1e-4f);
    EXPECT_NEAR(output.SmoothedGain(), std::exp(-1.0f), 0.001f);
    RunStage(output, Stereo(20000));
    EXPECT_NEAR(output.SmoothedGain(), 0.0f, 1e-4f);
    volume = 0.5f;
    output.ClearState();
    RunStage(output, Stereo(32));
    EXPECT_EQ(output.SmoothedGain(), 0.5f);
}

TEST_F(SynthOutputFixture, DcDecaysThroughTheBlockerAndTonesPass)
{
    Settle();
    const Stereo dc = RunStage(output, Stereo(44100, 0.5f));
    const float k = 1.0f - 126.0f / 44100.0f;
    EXPECT_NEAR(dc.l[0], 0.5f, 1e-4f);
    EXPECT_NEAR(dc.l[100], 0.5f * std::pow(k, 100.0f), 1e-4f);
    EXPECT_LT(std::fabs(dc.l[4410]), 1e-5f);

    const Stereo tone = RunStage(output, Sine(44100, 1000.0, 44100.0, 0.5f));
    EXPECT_NEAR(Peak(tone.l, 22050), 0.5f, 0.002f);
}

TEST_F(SynthOutputFixture, LimiterHoldsLoudMaterialNearMinusSixAndLeavesQuietMaterial)
{
    SynthOutput plain;
    plain.Prepare();
    plain.BindParameter("mastervolume", 0, &volume);
    output.BindParameter("limiter", 0, &limiter);
    limiter = 1.0f;
    Settle();
    RunStage(plain, Stereo(44100));

    const Stereo loud = RunStage(output, Sine(88200, 1000.0, 44100.0, 1.0f));
    const float peakDb = 20.0f * std::log10(Peak(loud.l, 44100));
    EXPECT_LT(peakDb, -5.0f);
    EXPECT_GT(peakDb, -9.0f);

    // From a cleared state (silence), quiet material is never touched.
    output.ClearState();
    plain.ClearState();
    const Stereo quiet = Sine(44100, 1000.0, 44100.0, 0.2f); // -14 dB
    const Stereo limited = RunStage(output, quiet);
    const Stereo reference = RunStage(plain, quiet);
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ(limited.l[i], reference.l[i]) << i;
}

TEST_F(SynthOutputFixture, SoftClipIsTanh)
{
    output.BindParameter("softclip", 0, &softclip);
    softclip = 1.0f;
    Settle();
    SynthOutput plain;
    plain.Prepare();
    plain.BindParameter("mastervolume", 0, &volume);
    RunStage(plain, Stereo(44100));
    const Stereo in = Sine(4410, 200.0, 44100.0, 3.0f);
    const Stereo clipped = RunStage(output, in);
    const Stereo reference = RunStage(plain, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(clipped.l[i], std::tanh(reference.l[i]), 1e-6f);
    EXPECT_LE(Peak(clipped.l), 1.0f);
}

// Under a sound the level rises in 3 ms and falls in 0.3 s, at any rate.
TEST(SmoothFaderTest, RisesInThreeMillisecondsAndFallsInPointThreeSecondsWithoutOvershoot)
{
    for (float fs : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 110000.0f}) {
        SmoothFader fader;
        fader.BindToOwnValues();
        float target = 1.0f;
        fader.BindParameter("target", 209, &target);
        fader.SetSampleRate(fs);
        const auto reach = [&](const Stereo& out, float level, bool rising) {
            size_t at = 0;
            while (at < out.size() && (rising ? out.l[at] < level : out.l[at] > level))
                ++at;
            return static_cast<double>(at + 1);
        };
        const double rise = std::ceil(0.003 * fs);
        const Stereo out = RunStage(fader, Stereo(static_cast<size_t>(rise) + 64, 1.0f), fs);
        // Within a few samples: the float steps add up slightly differently at each rate.
        EXPECT_NEAR(reach(out, 1.0f, true), rise, 2.0) << fs;
        EXPECT_LE(Peak(out.l), 1.0f) << fs;
        EXPECT_EQ(fader.Parameters().mValues[SmoothFader::kCurrent], 1.0f); // the level reached

        target = 0.25f; // down, stopping on the target
        const double fall = std::ceil(0.3 * 0.75 * fs);
        const Stereo down = RunStage(fader, Stereo(static_cast<size_t>(fall) + 64, 1.0f), fs);
        EXPECT_NEAR(reach(down, 0.25f, false), fall, 0.001 * fs) << fs;
        EXPECT_EQ(down.l.back(), 0.25f);
        EXPECT_GE(*std::min_element(down.l.begin(), down.l.end()), 0.25f);
    }
}

// After a load or a panic the level is 0: while nothing sounds it stands at
// its target at once, so the first note is not faded in; a sound already there
// when the level rises still gets the short ramp.
TEST(SmoothFaderTest, ANoteAfterSilenceSoundsAtItsLevelFromItsFirstSample)
{
    for (size_t onset : {size_t{0}, size_t{16}, size_t{100}, size_t{4410}}) {
        SmoothFader fader;
        fader.BindToOwnValues();
        float target = 1.0f;
        fader.BindParameter("target", 209, &target);
        fader.SetSampleRate(44100.0f);
        Stereo in(8820);
        for (size_t i = onset; i < in.size(); ++i)
            in.l[i] = in.r[i] = 0.5f * static_cast<float>(std::sin(0.0627 * static_cast<double>(i - onset) + 0.3));
        const Stereo out = RunStage(fader, in);
        if (onset == 0) {
            EXPECT_LT(std::fabs(out.l[0]), 0.01f) << "a sound under a rising level is ramped";
            EXPECT_EQ(out.l[200], in.l[200]);
        } else {
            for (size_t i = onset; i < onset + 64; ++i)
                ASSERT_EQ(out.l[i], in.l[i]) << "onset " << onset << ", sample " << i;
        }
        EXPECT_EQ(fader.Level(), 1.0f);
    }
}

TEST(SmoothFaderTest, TargetOutsideUnitRangeIsHeldInside)
{
    for (float bad : {NAN, 5.0f, -1.0f}) {
        SmoothFader fader;
        fader.BindToOwnValues();
        float target = bad;
        fader.BindParameter("target", 209, &target);
        fader.SetSampleRate(44100.0f);
        fader.SetLevel(0.5f);
        const Stereo out = RunStage(fader, Stereo(44100, 1.0f));
        EXPECT_GE(fader.Level(), 0.0f) << bad;
        EXPECT_LE(fader.Level(), 1.0f) << bad;
        EXPECT_LE(Peak(out.l), 1.0f) << bad;
    }
}

TEST(SmoothFaderTest, OwnValuesHoldTheLevelUntilBound)
{
    SmoothFader fader;
    fader.BindToOwnValues();
    fader.SetSampleRate(44100.0f);
    const Stereo out = RunStage(fader, Stereo(4410, 1.0f));
    EXPECT_EQ(Peak(out.l), 0.0f);
}

TEST(PeakMeterTest, RisesAtOnceAndFallsTwentyDecibelsInOnePointSevenSeconds)
{
    for (float fs : {44100.0f, 96000.0f}) {
        PeakMeter meter;
        meter.SetSampleRate(fs);
        std::vector<float> block(32, 0.0f);
        block[10] = -0.8f;
        meter.Process(block.data(), 32);
        EXPECT_NEAR(meter.Value(), 0.8f * std::pow(std::exp(-1.0f / (0.7383006f * fs)), 21.0f), 1e-6f);
        std::vector<float> silence(static_cast<size_t>(1.7f * fs), 0.0f);
        meter.Process(silence.data(), static_cast<int32_t>(silence.size()));
        EXPECT_NEAR(meter.Value(), 0.08f, 0.001f) << fs;
        std::vector<float> loud(32, 3.0f); // limited to 1
        meter.Process(loud.data(), 32);
        EXPECT_EQ(meter.Value(), 1.0f);
        meter.ClearState();
        meter.Process(silence.data(), 1);
        EXPECT_EQ(meter.Value(), 0.0f);
    }
}
