#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::dsp;
using namespace dsptest;

namespace {
constexpr float kFs = 48000.0f;

std::unique_ptr<UnitModule> WetDelay(float fs = kFs)
{
    auto d = Make("delay", fs);
    Set(*d, "dry/wet", 1.0f);
    return d;
}
} // namespace

TEST(Delay, SyncDivisionsAndFreeTimes)
{
    const float divisions[17] = {32,   16,       12, 8,     6,        4,    3,        8.0f / 3, 2,
                                 1.5f, 4.0f / 3, 1,  0.75f, 2.0f / 3, 0.5f, 1.0f / 3, 0.25f};
    for (int k = 0; k <= 16; ++k)
        EXPECT_FLOAT_EQ(Delay::SyncDivision(k / 16.0f), divisions[k]) << k;
    EXPECT_EQ(Delay::SyncDivision(0.3f), 0.3f) << "not a step: unchanged";
    EXPECT_EQ(Delay::SyncDivision(2.0f), 2.0f);

    const struct {
        float x, samples;
    } times[] = {{-1.0f, 200},     {0.0f, 200},   {0.125f, 400}, {0.5f, 3200},
                 {0.9375f, 19525}, {1.0f, 22050}, {5.0f, 22050}, {NAN, 200}};
    for (const auto& t : times)
        EXPECT_FLOAT_EQ(Delay::FreeDelayTime(t.x), t.samples) << t.x;
}

TEST(Delay, ImpulseEchoesAtTheDelayAndDecaysWithFeedback)
{
    for (uint32_t blockSize : {1u, 64u, 512u, 4096u}) {
        SCOPED_TRACE(blockSize);
        auto d = WetDelay();
        Set(*d, "time1", 0.5f);  // 2 x 3200 samples
        Set(*d, "time2", 0.25f); // 2 x 800
        Set(*d, "feedback1", 0.5f);
        Stereo in = Impulse(20000), out;
        ASSERT_TRUE(RunSignal(*d, in, out, blockSize));
        const size_t first = ArgMax(out.l, 0, 9000);
        EXPECT_NEAR(double(first), 6400.0, 1.0);
        EXPECT_NEAR(out.l[first], 0.6f, 0.01f);
        const size_t second = ArgMax(out.l, 9000, 20000);
        EXPECT_NEAR(double(second), 12800.0, 2.0);
        EXPECT_NEAR(out.l[second] / out.l[first], 0.6f * 0.8f, 0.01f) << "loop gain 0.6 x 1.6 x feedback";
        EXPECT_NEAR(double(ArgMax(out.r)), 1600.0, 1.0);
        EXPECT_LT(Peak(out.r, 2000), 1e-6f) << "no feedback on the right line";
    }
}

TEST(Delay, DryWetPhaseAndLink)
{
    auto d = Make("delay", kFs);
    Stereo in = Sine(12000, 500.0f, kFs, 0.5f), out;
    ASSERT_TRUE(RunSignal(*d, in, out, 256));
    EXPECT_EQ(out.l, in.l) << "dry/wet 0 passes the input";

    auto linked = WetDelay();
    Set(*linked, "time1", 0.5f);
    Set(*linked, "time2", 0.0f);
    Set(*linked, "link", 1.0f);
    Set(*linked, "phase inv", 1.0f);
    Stereo imp = Impulse(8000);
    RunSignal(*linked, imp, out, 512);
    EXPECT_NEAR(double(ArgMax(out.r)), 6400.0, 1.0) << "the right line takes the left line's time";
    EXPECT_LT(out.r[ArgMax(out.r)], -0.5f) << "inverted wet";
}

TEST(Delay, PingPongAlternatesSides)
{
    auto d = WetDelay();
    Set(*d, "time1", 0.25f); // 1600
    Set(*d, "time2", 0.5f);  // 6400
    Set(*d, "feedback2", 1.0f);
    Set(*d, "ping pong", 1.0f);
    Stereo in(20000), out;
    in.r[0] = 1.0f; // the left line's input is the sum of both sides
    ASSERT_TRUE(RunSignal(*d, in, out, 512));
    // The sum enters the right line first, whose mix feeds the left line.
    const size_t right = ArgMax(out.r, 0, 7000);
    EXPECT_NEAR(double(right), 6400.0, 1.0);
    const size_t left = ArgMax(out.l);
    EXPECT_NEAR(double(left), 6400.0 + 1600.0 + 1.0, 2.0);
}

TEST(Delay, MidiSyncDelaysByABeat)
{
    auto d = WetDelay();
    Set(*d, "midi sync", 1.0f);
    Set(*d, "time1sync", 0.6875f); // one beat
    Stereo settle(2 * 48000), out; // glides up from the free time
    RunSignal(*d, settle, out, 512, 120.0f);
    EXPECT_NEAR(static_cast<DelayModule&>(*d).GetEffect().GetCurrentDelay(0), kFs / 2, 1.0f);
    Stereo in = Impulse(30000);
    RunSignal(*d, in, out, 512, 120.0f);
    EXPECT_NEAR(double(ArgMax(out.l)), kFs / 2, 1.0);
}

TEST(Delay, TimeChangesGlideAndLongTimesAreHeld)
{
    for (uint32_t blockSize : {1u, 64u, 4096u}) {
        SCOPED_TRACE(blockSize);
        auto d = WetDelay();
        auto& effect = static_cast<DelayModule&>(*d).GetEffect();
        Set(*d, "time1", 0.5f);
        Stereo in(4096 * 3), out;
        RunSignal(*d, in, out, blockSize);
        ASSERT_NEAR(effect.GetCurrentDelay(0), 6400.0f, 0.5f);
        Set(*d, "time1", 0.25f);
        float previous = effect.GetCurrentDelay(0);
        Stereo block(blockSize);
        float largestStep = 0.0f;
        for (size_t done = 0; done < 48000; done += blockSize) {
            RunSignal(*d, block, out, blockSize);
            const float now = effect.GetCurrentDelay(0);
            largestStep = std::max(largestStep, (previous - now) / float(blockSize));
            previous = now;
        }
        EXPECT_NEAR(effect.GetCurrentDelay(0), 1600.0f, 1.0f) << "reaches the new delay";
        EXPECT_GT(largestStep, 0.0f);
        EXPECT_LE(largestStep, 1.0f) << "the read pointer runs at most twice the write speed";
    }
    // A free time of 1 is 44100 samples at every rate.
    for (float fs : {44100.0f, 96000.0f, 192000.0f}) {
        auto d = WetDelay(fs);
        Set(*d, "time1", 1.0f);
        Stereo in(512), out;
        RunSignal(*d, in, out, 512);
        EXPECT_EQ(static_cast<DelayModule&>(*d).GetEffect().GetCurrentDelay(0), 44100.0f);
    }
    // A synced delay longer than the line is held at 96000 - n.
    auto d = WetDelay();
    Set(*d, "midi sync", 1.0f);
    Set(*d, "time1sync", 1.0f); // four beats
    Stereo in(512), out;
    for (int i = 0; i < 400; ++i)
        RunSignal(*d, in, out, 512, 30.0f);
    EXPECT_NEAR(static_cast<DelayModule&>(*d).GetEffect().GetCurrentDelay(0), 96000.0f - 512.0f, 1.0f);
}

TEST(Delay, FeedbackChangeOnALongBlockDoesNotOvershoot)
{
    // Fill the line with a moderate tone, then turn the feedback fully up
    // with one 4096-frame block of silence.
    auto d = WetDelay();
    auto& effect = static_cast<DelayModule&>(*d).GetEffect();
    Set(*d, "time1", 0.25f); // 1600 samples
    Stereo tone = Sine(1600, 300.0f, kFs, 0.5f), out;
    RunSignal(*d, tone, out, 1600);
    Set(*d, "feedback1", 1.0f);
    Stereo silence(4096);
    RunSignal(*d, silence, out, 4096);
    EXPECT_LE(effect.GetFeedbackGain(0), 1.6f);
    float peak = Peak(out.l);
    for (int i = 0; i < 20; ++i) {
        RunSignal(*d, silence, out, 4096);
        peak = std::max(peak, Peak(out.l));
        EXPECT_LE(effect.GetFeedbackGain(0), 1.6f);
    }
    EXPECT_LT(peak, 0.35f) << "the repeats only decay: no burst above the first echo";
    EXPECT_GT(peak, 0.25f);
    // At the top of the knob the echoes still die away, by at least 8 dB a
    // second (the last block ends 1.8 s after the first echo).
    EXPECT_LT(20.0 * std::log10(Peak(out.l) / peak), -8.0 * 1.7);
}

// The whole loop at the top of the feedback knob, with the damping filter's
// 300 Hz band and the ping-pong path that add to it: a short echo of a tone
// at the band's centre dies away by 8 dB a second (it grew to the
// saturation's level and held there with either).
TEST(Delay, FullFeedbackDiesAwayWithDampingAndPingPong)
{
    const struct {
        float damping, pingPong;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "damping " << c.damping << ", ping-pong " << c.pingPong);
        auto d = WetDelay();
        Set(*d, "time1", 0.25f); // 1600 samples
        Set(*d, "time2", 0.25f);
        Set(*d, "feedback1", 1.0f);
        Set(*d, "feedback2", 1.0f);
        Set(*d, "damping", c.damping);
        Set(*d, "ping pong", c.pingPong);
        Stereo tone = Sine(4800, 300.0f, kFs, 0.5f), out;
        RunSignal(*d, tone, out, 512);
        Stereo silence(24000);
        RunSignal(*d, silence, out, 512); // 0.1 to 0.6 s
        const float early = std::max(Peak(out.l), Peak(out.r));
        for (int i = 0; i < 4; ++i)
            RunSignal(*d, silence, out, 512); // to 2.6 s
        const float late = std::max(Peak(out.l), Peak(out.r));
        EXPECT_GT(early, 0.01f);
        EXPECT_LT(20.0 * std::log10(late / early), -8.0 * 2.0);
    }
}

TEST(MDADubDelay, EchoesAtTheDelayTime)
{
    for (uint32_t blockSize : {1u, 100u, 512u, 4096u}) {
        SCOPED_TRACE(blockSize);
        auto d = Make("mda-dubdelay", kFs);
        Set(*d, "delay time", 0.5f);
        Set(*d, "fb tone", 0.5f);
        Set(*d, "dry/wet", 1.0f);
        Stereo settle(3 * size_t(kFs)), out; // the delay glides in from 0 after opening
        RunSignal(*d, settle, out, blockSize);
        const float m = (0.988f * 0.5f + 0.012f) * kFs;
        EXPECT_NEAR(static_cast<MDADubDelayModule&>(*d).GetEffect().GetCurrentDelay(0), m, 1.0f);
        Stereo in = Impulse(30000);
        RunSignal(*d, in, out, blockSize);
        const size_t echo = ArgMax(out.l);
        EXPECT_NEAR(double(echo), m, 2.0);
        EXPECT_GT(out.l[echo] + out.l[echo + 1], 0.95f) << "unit echo, shared by the two interpolated samples";
        EXPECT_LT(Peak(out.l, 0, echo - 2), 1e-6f);
    }
}

TEST(MDADubDelay, DryPassesAndFullFeedbackDiesAwayBelowFullScale)
{
    auto d = Make("mda-dubdelay", kFs);
    Set(*d, "feedback", 1.0f);
    Stereo in = Sine(24000, 220.0f, kFs, 0.9f), out;
    RunSignal(*d, in, out, 333);
    EXPECT_EQ(out.l, in.l) << "dry/wet 0 passes the input";

    // Full feedback at the shortest and the longest delay, with the tone
    // control at both ends: the repeats go on for a while, never reach full
    // scale, and lose at least 8 dB a second (they repeated for ever at the
    // limiter's level).
    for (float time : {0.0f, 0.1f, 1.0f}) {
        for (float tone : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "time " << time << ", tone " << tone);
            auto e = Make("mda-dubdelay", kFs);
            Set(*e, "feedback", 1.0f);
            Set(*e, "delay time", time);
            Set(*e, "fb tone", tone);
            Set(*e, "lfo depth", 1.0f);
            Set(*e, "dry/wet", 1.0f);
            Stereo loud = Sine(48000, 220.0f, kFs, 0.9f);
            RunSignal(*e, loud, out, 512);
            float peak = std::max(Peak(out.l), Peak(out.r));
            Stereo second(48000);
            double last = 0.0;
            for (int s = 1; s <= 6; ++s) {
                RunSignal(*e, second, out, 512);
                peak = std::max({peak, Peak(out.l), Peak(out.r)});
                last = std::max(Peak(out.l), Peak(out.r));
                if (s == 1 && time > 0.0f) {
                    EXPECT_GT(Rms(out.l), 0.01) << "keeps repeating";
                }
            }
            EXPECT_LE(peak, 1.0f);
            EXPECT_LT(20.0 * std::log10(std::max(last, 1e-12)), -8.0 * 4.0) << "six seconds after the input ended";
        }
    }
}

TEST(MDADubDelay, ModulationDoesNotDependOnTheBlockSize)
{
    Stereo outs[3];
    const uint32_t sizes[3] = {1, 37, 512};
    for (int i = 0; i < 3; ++i) {
        auto d = Make("mda-dubdelay", kFs);
        Set(*d, "delay time", 0.05f);
        Set(*d, "lfo depth", 1.0f);
        Set(*d, "lfo rate", 0.5f);
        Set(*d, "feedback", 0.4f);
        Set(*d, "dry/wet", 1.0f);
        Stereo in = Sine(48000, 330.0f, kFs, 0.5f);
        RunSignal(*d, in, outs[i], sizes[i]);
    }
    for (int i = 1; i < 3; ++i)
        for (size_t k = 0; k < outs[0].size(); k += 13)
            ASSERT_NEAR(outs[i].l[k], outs[0].l[k], 1e-4f) << sizes[i] << " @" << k;
}

// The dub delay's line holds its one second and the chorus's lines their
// quarter second at the rate they serve; the longest echo still comes out
// whole, and preparing again at the same rate (an insert slot switching type
// on the audio thread) allocates nothing.
TEST(DelayLines, AreSizedToTheRateAndKeptAcrossPreparations)
{
    for (float fs : {44100.0f, 48000.0f, 192000.0f}) {
        SCOPED_TRACE(fs);
        auto dub = Make("mda-dubdelay", fs);
        auto chorus = Make("teague-modular-chorus", fs);
        EXPECT_EQ(static_cast<MDADubDelayModule&>(*dub).GetEffect().GetLineLength(),
                  static_cast<int32_t>(std::ceil(fs)) + 4);
        EXPECT_EQ(static_cast<TeagueModularChorusModule&>(*chorus).GetEffect().GetLineLength(),
                  static_cast<uint32_t>(std::ceil(0.25f * fs)) + 8);
        AllocationGuard guard;
        dub->Prepare(fs, 512);
        chorus->Prepare(fs, 512);
        EXPECT_EQ(guard.Count(), 0);
    }

    auto d = Make("mda-dubdelay", kFs);
    Set(*d, "delay time", 1.0f);
    Set(*d, "fb tone", 0.5f);
    Set(*d, "dry/wet", 1.0f);
    Stereo settle(8 * size_t(kFs)), out;
    RunSignal(*d, settle, out, 512);
    Stereo in = Impulse(60000);
    RunSignal(*d, in, out, 512);
    const size_t echo = ArgMax(out.l);
    EXPECT_NEAR(double(echo), kFs, 2.0);
    EXPECT_GT(out.l[echo - 1] + out.l[echo] + out.l[echo + 1], 0.95f) << "a unit echo over the interpolated samples";
}
