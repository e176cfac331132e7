/*
 * Steps a CPointEnvelope block by block and checks its segment lengths, the states it passes
 * through, the limits on its settings and the samples it writes. A shared fixture holds the pool,
 * the envelope and a gate source; the tests set levels and times, raise the gate and call Process,
 * then read the state or the output buffer. The output pointer is taken once at construction and
 * read again after later blocks, so samples have to be examined before the next Process call.
 * Tests that depend on the sample rate create a RateScope before the fixture.
 */
#include "VoiceTestKit.h"

#include "voice/PointEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

// The pool is declared before the envelope that is given its raw pointer, so it is built first and
// destroyed last.
struct PointFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CPointEnvelope env;
    Source gate{kSourceSignal, 0.0f};
    const float* out = nullptr;

    PointFixture()
    {
        env.Init(pool.get());
        env.SetGateSource(&gate.signal);
        out = env.AcquireOutput()->buffer->s;
    }
    void Levels(float l0, float l1, float l2, float l3, float l4)
    {
        const float l[5] = {l0, l1, l2, l3, l4};
        for (int i = 0; i < 5; ++i)
            env.SetLevel(i, l[i]);
    }
    void Times(float t)
    {
        // Time kinds count from 1 to 5, while levels are indexed from 0 to 4.
        for (int kind = 1; kind <= 5; ++kind)
            env.SetTime(kind, t);
    }
    // The states seen at block ends, without repeats.
    std::vector<int32_t> States(int blocks)
    {
        // Only the state at the end of each block is recorded. A segment that begins and ends
        // between two block ends would be missing, and a state that re-enters itself appears once.
        std::vector<int32_t> states;
        for (int b = 0; b < blocks; ++b) {
            const int32_t s = env.Process();
            if (states.empty() || states.back() != s)
                states.push_back(s);
        }
        return states;
    }
};

} // namespace

TEST(PointEnvelope, TimesHaveAFloorAndSegmentLengthsFollowTheRate)
{
    struct Case {
        float rate;
        float set;
        float stored;
        int32_t length;
    };
    // Times are in milliseconds with a floor of 1, and the length is rate x time / 1000: 96000 x
    // 2.5 / 1000 = 240 samples. The entries 0.5 and 0.0 are stored as 1, giving 48 samples at 48
    // kHz and 192 at 192 kHz.
    const Case cases[] = {{48000.0f, 0.5f, 1.0f, 48},
                          {44100.0f, 10.0f, 10.0f, 441},
                          {96000.0f, 2.5f, 2.5f, 240},
                          {192000.0f, 0.0f, 1.0f, 192}};
    for (const Case& c : cases) {
        RateScope scope(c.rate);
        PointFixture f;
        f.env.SetTime(1, c.set);
        EXPECT_FLOAT_EQ(f.env.Time(1), c.stored);
        EXPECT_EQ(f.env.SegmentLength(1), c.length) << c.rate;
    }
}

TEST(PointEnvelope, LoopModesRunTheirPaths)
{
    struct Case {
        int32_t mode;
        int32_t repeat;
        std::vector<int32_t> states;
    };
    // The repeat value counts extra passes, not total passes: mode 1 with repeat 2 runs 0, 1, 2
    // three times before state 3.
    const Case cases[] = {
        {0, 0, {0, 1, 2, 3}},
        // Jump back to L1 once, then sustain at L3.
        {2, 1, {0, 1, 2, 1, 2, 3}},
        {1, 2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 3}},
        // Back to L0 and forward again once, then hold at L0.
        {4, 1, {0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6, 7}},
        {6, 1, {0, 1, 2, 4, 2, 4, 9}},
    };
    for (const Case& c : cases) {
        PointFixture f;
        f.Levels(0.0f, 1.0f, 0.5f, 0.75f, 0.0f);
        f.Times(3.0f);
        f.env.SetLoopMode(c.mode);
        f.env.SetLoopRepeat(c.repeat);
        f.gate.Set(1.0f);
        EXPECT_EQ(f.States(200), c.states) << "mode " << c.mode << " repeat " << c.repeat;
    }
}

TEST(PointEnvelope, OutOfRangeLoopValuesAreLimitedBeforeTheTables)
{
    PointFixture f;
    f.env.SetLoopMode(99);
    f.env.SetLoopRepeat(-3);
    EXPECT_EQ(f.env.LoopMode(), 6);
    EXPECT_EQ(f.env.LoopRepeat(), 0);
    f.env.SetLoopRepeat(1000);
    EXPECT_EQ(f.env.LoopRepeat(), 7);
    f.env.SetLoopMode(-5);
    EXPECT_EQ(f.env.LoopMode(), 0);
    f.Times(1.0f);
    // A huge mode is set again just before playing, so the blocks below run with whatever the
    // setter stored.
    f.env.SetLoopMode(1 << 30);
    f.gate.Set(1.0f);
    for (int b = 0; b < 100; ++b)
        f.env.Process();
    EXPECT_LE(f.env.GetState(), CPointEnvelope::kCleared);
}

TEST(PointEnvelope, ARisingReleaseEndsAtItsTarget)
{
    PointFixture f;
    // The first four levels are equal and the release target lies above them, so the release has
    // to climb from 0.2 to 0.8.
    f.Levels(0.2f, 0.2f, 0.2f, 0.2f, 0.8f);
    f.Times(2.0f);
    f.gate.Set(1.0f);
    for (int b = 0; b < 20; ++b)
        f.env.Process();
    ASSERT_EQ(f.env.GetState(), CPointEnvelope::kSustain);
    f.gate.Set(0.0f);
    float last = 0.2f;
    int blocks = 0;
    // The block limit ends the test if the release does not finish. The block that returns
    // kFinished skips the loop body, so only its last sample is checked, after the loop.
    while (f.env.Process() != CPointEnvelope::kFinished && blocks < 1000) {
        ++blocks;
        for (int k = 0; k < kBlock; ++k) {
            ASSERT_GE(f.out[k], last - 1e-7f);
            last = f.out[k];
        }
    }
    EXPECT_GT(f.out[kBlock - 1], 0.799f);
    EXPECT_LE(f.out[kBlock - 1], 0.8f + 1e-6f);
}

TEST(PointEnvelope, KeyboardHoldKeepsTheLoopUntilItIsReleased)
{
    PointFixture f;
    f.Levels(0.0f, 1.0f, 0.5f, 0.75f, 0.0f);
    f.Times(2.0f);
    f.env.SetLoopMode(1);
    f.env.SetHold(true);
    f.gate.Set(1.0f);
    f.States(10);
    // The gate falls while the hold is on; the loop has to keep counting through the next 50
    // blocks.
    f.gate.Set(0.0f);
    f.States(50);
    EXPECT_NE(f.env.GetState(), CPointEnvelope::kRelease);
    EXPECT_GT(f.env.LoopCount(), 2);
    f.env.SetHold(false);
    // The gate is already low, so the first block after the hold is lifted must report the
    // release.
    EXPECT_EQ(f.env.Process(), CPointEnvelope::kRelease);
}

TEST(PointEnvelope, ScaleIsAdditiveOverRangesAndMultiplicativeOtherwise)
{
    PointFixture f;
    // With the levels up to the sustain at 1, the output after 100 blocks is the scale itself.
    f.Levels(1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    Source velocity(kSourceControl, 0.5f);
    Source ranged(kSourceControl, 0.25f);
    ranged.signal.ranged = 1;
    ranged.signal.low = 0.0f;
    ranged.signal.high = 1.0f;
    f.env.AddInput(&velocity.signal, 1);
    f.env.SetInputAmount(1, 1.0f);
    f.env.AddInput(&ranged.signal, 2);
    f.env.SetInputAmount(2, 0.5f);
    // The offset joins the ranged sum before the multiplication: 0.25 x 0.5 x 3.5 = 0.4375, plus
    // 0.2 is 0.6375, times the velocity's 0.5 is 0.31875.
    f.env.SetOffset(0.2f);
    f.gate.Set(1.0f);
    for (int b = 0; b < 100; ++b)
        f.env.Process();
    // 0.5 x ((1 - 0) x (0.25 - 0) x 0.5 x 3.5 + 0.2)
    EXPECT_NEAR(f.out[0], 0.5f * (0.25f * 0.5f * 3.5f + 0.2f), 1e-6f);
}

// The loop jump glides, so no rate gives a step larger than the glide's.
TEST(PointEnvelope, LoopJumpsAreSmoothAtEveryRate)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        PointFixture f;
        // Mode 1 jumps from a level of 1 back to 0, the full range, which makes an abrupt jump
        // easy to see.
        f.Levels(0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        f.Times(5.0f);
        f.env.SetLoopMode(1);
        f.gate.Set(1.0f);
        float prev = 0.0f, maxStep = 0.0f;
        // The block count covers about 100 ms at each rate, so the number of loops stays
        // comparable.
        for (int b = 0; b < static_cast<int>(100 * rate / 1000 / kBlock); ++b) {
            f.env.Process();
            for (int k = 0; k < kBlock; ++k) {
                // This check has to come first: std::max keeps the old maximum when the new value
                // is NaN, so the step limit alone would not notice one.
                ASSERT_TRUE(std::isfinite(f.out[k]));
                maxStep = std::max(maxStep, std::fabs(f.out[k] - prev));
                prev = f.out[k];
            }
        }
        // Proves that jumps took place; without them the step limit would pass trivially.
        EXPECT_GT(f.env.LoopCount(), 3) << rate;
        EXPECT_LT(maxStep, 0.08f) << rate;
    }
}
