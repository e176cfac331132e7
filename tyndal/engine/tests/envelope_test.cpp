// Envelopes, smoothers and glides, run sample by sample.
#include "TyndalEnvelope.h"
#include "TyndalMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Tyndal;

namespace {

constexpr float kRate = 44100.0f;
// 44 samples at 44100 Hz last just under 1 ms.
constexpr int kTick = 44;

TyndalEnvelope Make(TyndalEnvelopeSettings s)
{
    TyndalEnvelope e;
    e.Configure(s, kRate, kTick);
    e.Start();
    return e;
}

// Samples until the envelope reaches `stage` (or gives up).
int RunUntil(TyndalEnvelope& e, int stage, int limit, std::set<int>* seen = nullptr)
{
    // The stage is checked before the sample is run, so 0 means the envelope was already there and
    // n counts the samples needed to arrive. After `limit` samples the result is -1, which is why
    // callers test for a value above 0. `seen` collects the stages passed, the wanted one
    // included.
    for (int n = 0; n < limit; ++n) {
        if (seen)
            seen->insert(e.stage);
        if (e.stage == stage)
            return n;
        e.Run(1);
    }
    return -1;
}

TEST(Envelope, AttackLengthIsTruncatedSampleCount)
{
    TyndalEnvelopeSettings s;
    s.attack = 0.00065f;
    s.peak = 1.0f;
    s.sustain = 0.5f;
    s.exponential = true;
    TyndalEnvelope e = Make(s);
    ASSERT_EQ(e.stage, TyndalEnvelope::kAttack);
    // 0.00065 s is 28.665 samples, truncated to 28: the 27th is still below the peak and the 28th
    // lands exactly on it. Rounding to 29 would fail the last check.
    e.Run(27);
    EXPECT_LT(e.value, 1.0f);
    e.Run(1);
    EXPECT_EQ(e.value, 1.0f);
}

TEST(Envelope, PeakEqualToSustainSkipsTheInitialDecay)
{
    for (bool exponential : {true, false}) {
        TyndalEnvelopeSettings s;
        s.attack = 0.01f;
        s.initialDecay = 0.5f;
        s.peak = s.sustain = 0.7f;
        s.exponential = exponential;
        TyndalEnvelope e = Make(s);
        std::set<int> seen;
        // The attack takes about 441 samples, well within the limit, while a full 0.5 s decay of
        // 22050 samples would exceed it and return -1.
        const int n = RunUntil(e, TyndalEnvelope::kSustain, 10000, &seen);
        EXPECT_GT(n, 0);
        EXPECT_EQ(seen.count(TyndalEnvelope::kInitialDecay), 0u);
        EXPECT_EQ(e.value, 0.7f);
        // A sustaining envelope has no further event due, so its countdown must read kNever.
        EXPECT_EQ(e.countdown, kNever);
    }
}

TEST(Envelope, DelayAndDecays)
{
    TyndalEnvelopeSettings s;
    s.delay = 0.01f;
    s.attack = 0.001f;
    s.initialDecay = 1.0f;
    s.peak = 1.0f;
    s.sustain = 0.5f;
    TyndalEnvelope e = Make(s);
    EXPECT_EQ(e.stage, TyndalEnvelope::kDelay);
    // The delay of 0.01 s is 441 samples: after 440 the output is still 0, and one more sample
    // moves on to the attack.
    e.Run(440);
    EXPECT_EQ(e.value, 0.0f);
    EXPECT_EQ(e.stage, TyndalEnvelope::kDelay);
    e.Run(1);
    EXPECT_EQ(e.stage, TyndalEnvelope::kAttack);

    // Parabolic: the decay from 1 to 0.5 over 1 s arrives early and stops there.
    const int toSustain = RunUntil(e, TyndalEnvelope::kSustain, 2 * 44100);
    ASSERT_GT(toSustain, 0);
    EXPECT_LT(toSustain, 44100);
    EXPECT_EQ(e.value, 0.5f);
    e.Run(1000);
    EXPECT_EQ(e.value, 0.5f);

    // Exponential decays converge on the target and end exactly there.
    s.exponential = true;
    TyndalEnvelope x = Make(s);
    // Starts above the peak, so the first comparison in the decay passes. The loop's ten-second
    // bound turns a decay that doesn't converge into a failed stage check instead of a hang.
    float last = 2.0f;
    int n = 0;
    for (; n < 10 * 44100 && x.stage != TyndalEnvelope::kSustain; ++n) {
        x.Run(1);
        if (x.stage == TyndalEnvelope::kInitialDecay) {
            ASSERT_LE(x.value, last + 1e-5f); // float rounding at segment ends
            ASSERT_GE(x.value, 0.5f - 1e-6f);
            last = x.value;
        }
    }
    EXPECT_EQ(x.stage, TyndalEnvelope::kSustain);
    EXPECT_EQ(x.value, 0.5f);
}

TEST(Envelope, Releases)
{
    TyndalEnvelopeSettings s;
    s.attack = 0.001f;
    s.peak = s.sustain = 1.0f;
    // A forced release of a 10 s final decay ends within 0.25 s.
    TyndalEnvelope forced = Make(s);
    TyndalEnvelope normal = Make(s);
    RunUntil(forced, TyndalEnvelope::kSustain, 1000);
    RunUntil(normal, TyndalEnvelope::kSustain, 1000);
    // Release returns false when a fade is left to run and true when the envelope is finished at
    // once, as in the delay case further down.
    EXPECT_FALSE(forced.Release(ReleaseTime(10.0f, true)));
    EXPECT_FALSE(normal.Release(ReleaseTime(10.0f, false)));
    const int done = RunUntil(forced, TyndalEnvelope::kDone, 44100);
    ASSERT_GT(done, 0);
    EXPECT_LE(done, static_cast<int>(0.25f * kRate));
    EXPECT_EQ(forced.value, 0.0f);
    // Run for as long as the forced release took, the 10 s release has barely begun and must still
    // be above 0.5.
    normal.Run(done);
    EXPECT_GT(normal.value, 0.5f);
    // A shorter release takes over a running one at the same relative point.
    EXPECT_FALSE(normal.Release(ReleaseTime(10.0f, true)));
    // The limit is one second, which the 10 s release alone would overrun, so arriving shows that
    // the second release took effect.
    EXPECT_GT(RunUntil(normal, TyndalEnvelope::kDone, 44100), 0);

    // Releasing in the delay silences at once.
    s.delay = 0.5f;
    TyndalEnvelope delayed = Make(s);
    EXPECT_TRUE(delayed.Release(1.0f));
    EXPECT_TRUE(delayed.Done());

    // A soft re-attack rises again from the level reached.
    s.delay = 0.0f;
    TyndalEnvelope again = Make(s);
    RunUntil(again, TyndalEnvelope::kSustain, 1000);
    again.Release(1.0f);
    // A tenth of a second into a 1 s release the level lies strictly between 0 and 1, so the
    // re-attack has a real starting point.
    again.Run(4410);
    const float reached = again.value;
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 1.0f);
    again.AttackFromCurrent();
    EXPECT_EQ(again.stage, TyndalEnvelope::kAttack);
    again.Run(1);
    EXPECT_GT(again.value, reached);
    EXPECT_GT(RunUntil(again, TyndalEnvelope::kSustain, 1000), 0);

    // A quick damp falls to 0 in three ticks.
    s.delay = 0.0f;
    TyndalEnvelope damp = Make(s);
    RunUntil(damp, TyndalEnvelope::kSustain, 1000);
    damp.QuickDamp();
    // Three ticks are 132 samples: the 131st is still audible and the 132nd is exactly 0.
    damp.Run(3 * kTick - 1);
    EXPECT_GT(damp.value, 0.0f);
    damp.Run(1);
    EXPECT_TRUE(damp.Done());
    EXPECT_EQ(damp.value, 0.0f);
}

TEST(Smoother, StepsByTicksAndEndsOnTarget)
{
    TyndalSmoother s;
    s.Configure(kTick, OnePoleCoefficient(10.0f, kRate));
    s.Set(0.0f);
    EXPECT_FALSE(s.Running());
    s.SetTarget(1.0f);
    EXPECT_TRUE(s.Running());
    EXPECT_EQ(s.countdown, kTick);
    int ticks = 0;
    while (s.Running() && ticks < 100000) {
        // The loop plays the caller's part: move the value along its ramp for the whole countdown,
        // clear the countdown, then let Event() set the next segment or stop. The exact comparison
        // afterwards needs the last event to land on the target, not merely near it.
        s.value += s.increment * static_cast<float>(s.countdown);
        s.countdown = 0;
        s.Event();
        ++ticks;
    }
    EXPECT_FALSE(s.Running());
    EXPECT_EQ(s.value, 1.0f);
    EXPECT_GT(ticks, 10);
}

TEST(Glide, ExponentialAndLinear)
{
    TyndalGlide g;
    g.tick = kTick;
    g.current = 0.0f;
    g.Start(1024.0f, 0.0f);
    int events = 0;
    while (g.active && events < 10000) {
        g.Event();
        ++events;
    }
    EXPECT_EQ(g.current, 1024.0f);
    EXPECT_GT(events, 50);

    TyndalGlide l;
    l.mode = 0;
    l.current = 100.0f;
    // Steps of -30 lead from 100 to 70, 40 and 10, still active; a fourth full step would reach
    // -20, so it must stop at the target 0 instead.
    l.Start(0.0f, -30.0f);
    for (int i = 0; i < 3; ++i)
        l.Event();
    EXPECT_TRUE(l.active);
    l.Event();
    EXPECT_FALSE(l.active);
    EXPECT_EQ(l.current, 0.0f);
}

} // namespace
