#include "VoiceTestKit.h"

#include "voice/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct LfoFixture {
    std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
    CLfo lfo;
    LfoFixture() { lfo.InitLfo(pool.get()); }
    const float* Take(int32_t kind) { return lfo.AcquireLfoOutput(kind)->buffer->s; }
};

} // namespace

// The engine sine table: six decimals, peak at a quarter, guard 0.
TEST(Lfo, EngineSineTable)
{
    const float* t = EngineSineTable();
    EXPECT_FLOAT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[1], 0.000767f);
    EXPECT_FLOAT_EQ(t[2], 0.001534f);
    EXPECT_FLOAT_EQ(t[2048], 1.0f);
    EXPECT_FLOAT_EQ(t[8192], 0.0f);
}

// Synced at 120 BPM: ratio 1 gives 2 Hz, ratio -2 gives 1 Hz; rate
// modulation M = 1 multiplies by 256 and is limited to 50 Hz.
TEST(Lfo, RateFromSyncAndModulation)
{
    struct Case {
        bool sync;
        float ratio;
        float freeRate;
        float m;
        float expected;
    };
    const Case cases[] = {
        {true, 1.0f, 0.1f, 0.0f, 2.0f},   {true, -2.0f, 0.1f, 0.0f, 1.0f}, {false, 1.0f, 0.1f, 1.0f, 25.6f},
        {false, 1.0f, 1.0f, 1.0f, 50.0f}, {false, 1.0f, 0.5f, -0.125f, 0.25f},
    };
    for (const Case& c : cases) {
        LfoFixture f;
        f.Take(CLfo::kSine);
        f.lfo.SetSync(c.sync);
        f.lfo.SetTempo(120.0f);
        f.lfo.SetSyncRatio(c.ratio);
        f.lfo.SetFreeRate(c.freeRate);
        Source mod(kSourceControl, c.m);
        ASSERT_EQ(f.lfo.AddLfoInput(CLfo::kRateList, &mod.signal, 3, -1), 0);
        f.lfo.SetLfoAmount(CLfo::kRateList, 3, 1.0f, -1);
        f.lfo.RenderLfo(-1);
        EXPECT_NEAR(f.lfo.Rate(), c.expected, c.expected * 1e-5f) << c.ratio << " " << c.m;
    }
    // A full list of ten keeps nine entries and reports it.
    LfoFixture f;
    Source s(kSourceControl, 0.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.lfo.AddLfoInput(CLfo::kLevelList, &s.signal, i, 2), 0);
    EXPECT_EQ(f.lfo.AddLfoInput(CLfo::kLevelList, &s.signal, 9, 2), 1);
}

// The sine phase advances rate x 8192 per second; at rate 1 Hz and level 1
// the output tracks sin(2 pi t) block by block. The level follows its target
// with an 8 ms constant applied per block.
TEST(Lfo, SineFollowsRateAndLevelSmooths)
{
    for (const float rate : kRates) {
        RateScope scope(rate);
        LfoFixture f;
        const float* sine = f.Take(CLfo::kSine);
        f.lfo.SetFreeRate(1.0f);
        const int blocks8ms = static_cast<int>(std::lround(8.0 * rate / 1000.0 / kBlock));
        for (int b = 0; b < blocks8ms; ++b)
            f.lfo.RenderLfo(-1);
        EXPECT_NEAR(f.lfo.Level(), 1.0 - std::exp(-blocks8ms * kBlock / (8.0 * rate / 1000.0)), 1e-3) << rate;
        for (int b = 0; b < 2000; ++b)
            f.lfo.RenderLfo(-1);
        ASSERT_NEAR(f.lfo.Level(), 1.0f, 1e-5f);
        const double t = (blocks8ms + 2000) * kBlock / double(rate);
        EXPECT_NEAR(sine[0], std::sin(2.0 * M_PI * t), 2e-3) << rate;
        EXPECT_EQ(sine[0], sine[kBlock - 1]);
    }
}

// A level above 1 multiplies the read position beyond the table; the read
// wraps and stays a sine value (was: read past the table's end).
TEST(Lfo, SineReadWrapsForLevelsAboveOne)
{
    LfoFixture f;
    const float* sine = f.Take(CLfo::kSine);
    f.lfo.SetFreeRate(5.0f);
    f.lfo.SetBaseLevel(3.7f);
    for (int b = 0; b < 20000; ++b) {
        f.lfo.RenderLfo(-1);
        ASSERT_LE(std::fabs(sine[0]), 1.0f) << b;
        const float position = std::fmod(f.lfo.SinePhase() * f.lfo.Level(), 8192.0f);
        const int i = static_cast<int>(position);
        ASSERT_NEAR(sine[0], std::sin(2.0 * M_PI * position / 8192.0), 2e-3) << b << " " << i;
    }
}

// With shape 0.5 the ramp falls from +1 to -1 in 1 / (2 rate); the square
// toggles at the wrap and at ramp 0; the triangle rises from -1 to 0 in a
// quarter of that time. With no switch on, the sum is 0.
TEST(Lfo, RampSquareTriangleAndSum)
{
    LfoFixture f;
    const float* saw = f.Take(CLfo::kSaw);
    const float* square = f.Take(CLfo::kSquare);
    const float* sum = f.Take(CLfo::kSum);
    f.lfo.SetFreeRate(1.0f);
    f.lfo.SetBaseLevel(1.0f);
    for (int b = 0; b < 100; ++b) // settle the level
        f.lfo.RenderLfo(-1);
    std::vector<float> sawValues, squareValues;
    const int blocks = static_cast<int>(44100 / kBlock); // one second
    for (int b = 0; b < blocks; ++b) {
        f.lfo.RenderLfo(-1);
        sawValues.push_back(saw[0]);
        squareValues.push_back(square[0]);
        ASSERT_NEAR(sum[0], saw[0] + square[0], 1e-6f);
        ASSERT_LE(saw[0], 1.0f + 1e-4f);
        ASSERT_GE(saw[0], -1.0f - 1e-4f);
    }
    int wraps = 0, toggles = 0;
    for (size_t i = 1; i < sawValues.size(); ++i) {
        wraps += sawValues[i] > sawValues[i - 1] + 1.0f;
        toggles += (squareValues[i] > 0.0f) != (squareValues[i - 1] > 0.0f);
    }
    // The ramp wraps twice a second at rate 1; the square toggles twice per wrap.
    EXPECT_EQ(wraps, 2);
    EXPECT_NEAR(toggles, 4, 1);

    LfoFixture g;
    const float* none = g.Take(CLfo::kSum);
    g.lfo.RenderLfo(-1);
    for (int k = 0; k < kBlock; ++k)
        EXPECT_EQ(none[k], 0.0f);
}

// Releases return the buffers and stop the LFO; an empty pool connects nothing.
TEST(Lfo, ReleaseAndEmptyPool)
{
    LfoFixture f;
    const int free = f.pool->FreeCount();
    f.Take(CLfo::kTriangle);
    f.Take(CLfo::kSum);
    EXPECT_EQ(f.lfo.AcquireLfoOutput(4), nullptr);
    EXPECT_TRUE(f.lfo.Running());
    f.lfo.ReleaseLfoOutput(CLfo::kTriangle);
    f.lfo.ReleaseLfoOutput(CLfo::kSum);
    f.lfo.ReleaseLfoOutput(CLfo::kSum);
    EXPECT_FALSE(f.lfo.Running());
    EXPECT_EQ(f.pool->FreeCount(), free);

    std::vector<BlockBuffer*> taken;
    while (BlockBuffer* b = f.pool->Take())
        taken.push_back(b);
    EXPECT_EQ(f.lfo.AcquireLfoOutput(CLfo::kSine), nullptr);
    EXPECT_FALSE(f.lfo.Running());
    f.lfo.RenderLfo(-1);
    for (BlockBuffer* b : taken)
        f.pool->Give(b);
}

// The table oscillator at 1 Hz called x times a second completes a cycle in
// x calls; its exponential curve is 4^v.
TEST(TableOsc, CycleAndExponentialCurve)
{
    for (const float calls : {1378.125f, 3000.0f}) {
        CTableOsc osc;
        ASSERT_EQ(osc.InitTableOsc(calls), 0);
        osc.SetFrequency(1.0f);
        const int n = static_cast<int>(calls);
        float maxValue = -2.0f;
        int peakAt = 0;
        for (int i = 1; i <= n; ++i) {
            const float v = osc.StepTableOsc();
            if (v > maxValue) {
                maxValue = v;
                peakAt = i;
            }
        }
        EXPECT_NEAR(maxValue, 1.0f, 1e-4f);
        EXPECT_NEAR(peakAt, n / 4, 2);
        EXPECT_NEAR(osc.Value(), 0.0f, 5e-3f);
    }
    CTableOsc osc;
    osc.InitTableOsc(1000.0f);
    EXPECT_NEAR(CTableOsc::ExpTable()[0], 0.25f, 1e-6f);
    EXPECT_NEAR(CTableOsc::ExpTable()[4095], 1.0f, 1e-6f);
    EXPECT_NEAR(osc.ExpOf(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(osc.ExpOf(0.5f), 2.0f, 1e-3f);
    EXPECT_NEAR(osc.ExpOf(-1.0f), 0.25f, 1e-6f);
}
