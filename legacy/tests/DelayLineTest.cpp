// The doubled-write delay line and the chorus LFO.
#include "DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::Legacy;

struct Line {
    DelayLine line;
    explicit Line(float rate, float ms = 10.0f, int32_t mode = kDelayReadThreePoint)
    {
        line.maximumMs = ms;
        line.mode = mode;
        EXPECT_TRUE(line.SetSampleRate(rate));
    }
    ~Line() { line.Release(); }
};

TEST(DelayLine, SizesForTheRateAndMirrorsEveryWrite)
{
    Line l(48000.0f, 3000.0f);
    EXPECT_EQ(l.line.samplesPerMs, 48.0f);
    EXPECT_EQ(l.line.length, 144000);
    EXPECT_EQ(l.line.size, 288000);
    EXPECT_EQ(l.line.writeHigh, 144000);
    EXPECT_EQ(l.line.writeLow, 0);
    // Past a full turn the two halves stay equal and the write indices wrap.
    for (int32_t i = 0; i < 144000 + 7; ++i)
        l.line.Write(static_cast<float>(i % 1000));
    EXPECT_EQ(l.line.writeHigh, 144007);
    EXPECT_EQ(l.line.writeLow, 7);
    EXPECT_EQ(l.line.newest, 144006);
    for (int32_t i = 0; i < 144000; i += 997)
        EXPECT_EQ(l.line.buffer[i], l.line.buffer[i + 144000]);
}

TEST(DelayLine, ReadModesOnARamp)
{
    // Input x[n] = n: a read d samples back gives newest - d for linear,
    // newest - d - 1 for the three-point read, the integer part for mode 5.
    struct Case {
        int32_t mode;
        float samplesBack, expected; // relative to the newest value
    };
    const Case cases[] = {
        {kDelayReadLinear, 0.0f, 0.0f},      {kDelayReadLinear, 2.25f, -2.25f},   {7, 2.25f, -2.25f},
        {kDelayReadThreePoint, 0.0f, -1.0f}, {kDelayReadThreePoint, 3.5f, -4.5f}, {kDelayReadNone, 3.75f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Line l(1000.0f, 100.0f, c.mode); // one sample per ms
        for (int32_t n = 0; n < 250; ++n)
            l.line.Write(static_cast<float>(n));
        EXPECT_NEAR(l.line.Read(c.samplesBack) - 249.0f, c.expected, 1e-4f);
    }
}

TEST(DelayLine, AllpassReadKeepsItsState)
{
    Line l(1000.0f, 100.0f, kDelayReadAllpass);
    for (int32_t n = 0; n < 10; ++n)
        l.line.Write(1.0f);
    const float y1 = l.line.Read(0.5f); // (1 - 0) * 0.5 + 1
    EXPECT_FLOAT_EQ(y1, 1.5f);
    EXPECT_FLOAT_EQ(l.line.Read(0.5f), (1.0f - 1.5f) * 0.5f + 1.0f);
}

TEST(DelayLine, ReadsAreLimitedToTheLine)
{
    Line l(1000.0f, 50.0f, kDelayReadThreePoint);
    for (int32_t n = 0; n < 200; ++n)
        l.line.Write(static_cast<float>(n));
    // Far beyond the line, negative and not-a-number: inside the written data.
    for (float ms : {1.0e6f, -5.0f, NAN}) {
        const float v = l.line.Read(ms);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 199.0f - 50.0f);
        EXPECT_LE(v, 199.0f);
    }
}

TEST(DelayLine, ARefusedRateKeepsTheOldLine)
{
    Line l(44100.0f, 1000.0f);
    l.line.Write(1.0f);
    float* old = l.line.buffer;
    for (float rate : {0.0f, -48000.0f, NAN, INFINITY}) {
        EXPECT_FALSE(l.line.SetSampleRate(rate));
        EXPECT_EQ(l.line.buffer, old);
        EXPECT_EQ(l.line.length, 44100);
        EXPECT_EQ(l.line.sampleRate, 44100.0f);
    }
    EXPECT_EQ(l.line.buffer[l.line.length], 0.0f); // cleared all the same
}

TEST(ChorusLfo, TablesAndSweep)
{
    ChorusLfo lfo;
    ASSERT_EQ(lfo.Prepare({1000.0f, 1}), 0);
    EXPECT_EQ(lfo.rate, 0.1f);
    EXPECT_EQ(lfo.sineTable[ChorusLfo::kTableSize], lfo.sineTable[0]);
    EXPECT_NEAR(lfo.sineTable[2048], 1.0f, 1e-6f);
    EXPECT_NEAR(lfo.expTable[0], 0.25f, 1e-6f);
    EXPECT_NEAR(lfo.Exp(0.0f), 1.0f, 1e-3f);
    EXPECT_NEAR(lfo.Exp(1.0f), 4.0f, 2e-3f);
    EXPECT_NEAR(lfo.Exp(-1.0f), 0.25f, 1e-6f);
    // 10 Hz at 1 kHz: a quarter cycle after 25 samples.
    lfo.rate = 10.0f;
    for (int32_t i = 0; i < 25; ++i)
        lfo.Advance();
    EXPECT_NEAR(lfo.value, 1.0f, 1e-4f);
    for (int32_t i = 0; i < 1000; ++i)
        EXPECT_LE(std::fabs(lfo.Advance()), 1.0f);
    lfo.Release();
    EXPECT_EQ(lfo.sineTable, nullptr);
}

// A run of steps at once ends where as many single steps end, bit for bit,
// across the phase's wrap too; none keeps the last value.
TEST(ChorusLfo, AdvanceByStepsAsAdvanceDoes)
{
    ChorusLfo one, run;
    ASSERT_EQ(one.Prepare({48000.0f, 1}), 0);
    ASSERT_EQ(run.Prepare({48000.0f, 1}), 0);
    one.rate = run.rate = 7.3f;
    for (int32_t steps : {0, 1, 44, 20000, 44}) {
        SCOPED_TRACE(steps);
        for (int32_t i = 0; i < steps; ++i)
            one.Advance();
        run.AdvanceBy(steps);
        EXPECT_EQ(run.phase, one.phase);
        EXPECT_EQ(run.value, one.value);
    }
    one.Release();
    run.Release();
}

} // namespace
