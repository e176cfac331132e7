// The bucket-brigade echo: the dry and wet ends, where the echo lands, the
// feedback, the glide of the delay and the start state after a reset.
#include "ModuleRig.h"

#include "AnalogDelay.h"

using namespace mixertest;
using namespace Norvane::Polyvault;

namespace {

using Rig = ModuleRig<AnalogDelayModule, AnalogDelay>;

// Wet only, no modulation; the controls have glided to their values.
void SetEcho(Rig& rig, float delay, float feedback)
{
    rig.Set(AnalogDelay::kDelay, delay);
    rig.Set(AnalogDelay::kFeedback, feedback);
    rig.Set(AnalogDelay::kRate, 0.5f);
    rig.Set(AnalogDelay::kDepth, 0.0f);
    rig.Set(AnalogDelay::kTone, 1.0f);
    rig.Set(AnalogDelay::kWet, 1.0f);
    rig.Silence(22050);
}

} // namespace

TEST(AnalogDelayTest, WetZeroPassesTheInput)
{
    Rig rig;
    rig.Set(AnalogDelay::kDelay, 0.3f);
    rig.Set(AnalogDelay::kFeedback, 0.8f);
    rig.Set(AnalogDelay::kDepth, 0.7f);
    const Stereo noise = Noise(8192, 0.5f);
    const Stereo out = rig.Run(noise);
    EXPECT_EQ(out.l, noise.l);
    EXPECT_EQ(out.r, noise.r);
}

TEST(AnalogDelayTest, EchoLandsAfterTheLineAndTheModulationDelay)
{
    struct Case {
        float fs;
        float delay;
    };
    for (const Case c : {Case{44100.0f, 0.0f}, Case{44100.0f, 0.5f}, Case{48000.0f, 1.0f}, Case{96000.0f, 0.2f}}) {
        Rig rig(c.fs);
        SetEcho(rig, c.delay, 0.0f);
        const size_t n = static_cast<size_t>(2.0f * c.fs);
        const Stereo out = rig.Run(Impulse(n));
        // Line 0.048223305 + 1.5035534 x delay seconds, modulation stage 0.051776696 s.
        const double expected = (0.1 + 1.5035534 * c.delay) * c.fs;
        const size_t peak = ArgMax(out.l, 1);
        EXPECT_NEAR(static_cast<double>(peak), expected, 0.002 * c.fs) << c.fs << " " << c.delay;
        EXPECT_GT(std::fabs(out.l[peak]), 0.01f); // an impulse spread by the band limits
        // Nothing of the input comes through at once; the echo is the wet path only.
        EXPECT_EQ(out.l[0], 0.0f);
        EXPECT_LT(Peak(out.l, 1, static_cast<size_t>(0.9 * expected)), 0.01f * std::fabs(out.l[peak]));
        EXPECT_EQ(out.l, out.r);
    }
}

TEST(AnalogDelayTest, FeedbackRepeatsTheEchoAndStaysBounded)
{
    const float fs = 44100.0f;
    const size_t gap = static_cast<size_t>(0.1 * fs);
    double second[2];
    for (int f = 0; f < 2; ++f) {
        Rig rig(fs);
        SetEcho(rig, 0.0f, f == 0 ? 0.0f : 0.7f);
        const Stereo out = rig.Run(Impulse(4 * gap));
        const double first = Rms(out.l, gap / 2, 3 * gap / 2);
        second[f] = Rms(out.l, 3 * gap / 2, 5 * gap / 2) / first;
    }
    EXPECT_LT(second[0], 0.05); // a single echo
    EXPECT_GT(second[1], 0.2);  // repeats

    // Full feedback on a loud input: the saturators bound the loop.
    Rig rig(fs);
    SetEcho(rig, 0.1f, 1.0f);
    const Stereo out = rig.Run(Noise(2 * 44100, 4.0f));
    const Stereo after = rig.Silence(44100);
    for (const Stereo* s : {&out, &after})
        for (float v : s->l) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LT(std::fabs(v), 60.0f);
        }
}

TEST(AnalogDelayTest, DelayGlidesAtTenUnitsPerSecond)
{
    Rig rig(44100.0f);
    SetEcho(rig, 0.0f, 0.0f);
    AnalogDelay& left = rig.module.Left();
    EXPECT_EQ(left.SmoothedDelay(), 0.0f);
    const float shortest = left.ClockStep();
    EXPECT_NEAR(shortest, 0.048223305f * 44100.0f / 32768.0f, 1e-6f);
    rig.Set(AnalogDelay::kDelay, 1.0f);
    rig.Silence(2205); // 0.05 s
    EXPECT_NEAR(left.SmoothedDelay(), 0.5f, 0.01f);
    rig.Silence(2300);
    EXPECT_EQ(left.SmoothedDelay(), 1.0f);
    EXPECT_NEAR(left.ClockStep(), 1.5517767f * 44100.0f / 32768.0f, 1e-4f);
}

TEST(AnalogDelayTest, ResetStartsTheLfoAtPhaseZeroAndOneHertz)
{
    Rig rig;
    rig.Set(AnalogDelay::kRate, 1.0f);
    rig.Set(AnalogDelay::kDepth, 1.0f);
    rig.Set(AnalogDelay::kWet, 1.0f);
    rig.Run(Noise(10000, 0.5f));
    AnalogDelay& left = rig.module.Left();
    EXPECT_GT(left.LfoRate(), 10.0f);
    rig.module.Reset();
    EXPECT_EQ(left.LfoPhase(), 0.0f);
    EXPECT_EQ(left.LfoRate(), 1.0f);
    EXPECT_EQ(left.SmoothedDelay(), 0.0f);
    // The line and every filter are silent again.
    rig.Set(AnalogDelay::kWet, 0.0f);
    const Stereo quiet = rig.Silence(64);
    EXPECT_EQ(Peak(quiet.l), 0.0f);
}

// A delay that sleeps long enough for its line to hold only zeros stops
// writing them and keeps only its clocks: what it plays when sound comes back
// is, bit for bit, what a delay that kept writing its zeros cell by cell
// plays (an empty processed block before each advanced one keeps the second
// one doing so), at a short and a long delay, the delay gliding during the
// silence, in blocks of the control period and in blocks across it.
TEST(AnalogDelayTest, ALongSleepPlaysTheNextEchoAsWritingEveryCellWould)
{
    constexpr float kRate = 48000.0f;
    for (const std::pair<float, int32_t>& row : {std::pair{0.0f, 32}, std::pair{0.6f, 32}, std::pair{0.6f, 37}}) {
        const float delay = row.first;
        const int32_t kFrames = row.second;
        SCOPED_TRACE(kFrames);
        std::array<float, 6> values = {delay, 0.7f, 0.4f, 0.6f, 0.5f, 0.8f};
        AnalogDelay kept, writing;
        for (AnalogDelay* d : {&kept, &writing}) {
            d->Prepare();
            d->SetSampleRate(kRate);
            for (size_t k = 0; k < values.size(); ++k)
                d->BindParameter(AnalogDelay::kParamNames[k], static_cast<int32_t>(k), &values[k]);
        }
        const BlockRecord block{120.0f, kRate, kFrames};
        const BlockRecord empty{120.0f, kRate, 0};
        const Stereo burst = Noise(static_cast<size_t>(0.25f * kRate), 0.5f);
        auto play = [&](AnalogDelay& d, const std::vector<float>& in) {
            std::vector<float> out(in.size());
            for (size_t done = 0; done + kFrames <= in.size(); done += kFrames)
                d.Process(in.data() + done, out.data() + done, block);
            return out;
        };
        ASSERT_EQ(play(kept, burst.l), play(writing, burst.l));
        // Four seconds asleep, the delay moved half way meanwhile.
        const int32_t blocks = static_cast<int32_t>(4.0f * kRate) / kFrames;
        for (int32_t b = 0; b < blocks; ++b) {
            if (b == blocks / 2)
                values[AnalogDelay::kDelay] = 1.0f - delay;
            kept.Advance(block);
            float none = 0.0f;
            writing.Process(&none, &none, empty);
            writing.Advance(block);
        }
        EXPECT_EQ(kept.LfoPhase(), writing.LfoPhase());
        EXPECT_EQ(kept.ClockStep(), writing.ClockStep());
        const std::vector<float> later = play(kept, Noise(static_cast<size_t>(3.0f * kRate), 0.5f, 11).l);
        EXPECT_EQ(later, play(writing, Noise(static_cast<size_t>(3.0f * kRate), 0.5f, 11).l)) << delay;
        EXPECT_GT(Peak(later, 0, later.size()), 0.01f);
    }
}
