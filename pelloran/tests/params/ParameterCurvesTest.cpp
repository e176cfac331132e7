/*
 * Checks the curves that map a normalised parameter value to a time, frequency, level or ratio.
 * One test walks a table of inputs and expected outputs, two probe range switches one float either
 * side of a threshold, and the last sweeps the curves in 1000 steps to see that they do not fall.
 * The tests share no changing state, so their order does not matter.
 */
#include "params/ParameterCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::Pelloran;

namespace {

// One row of the table. The curve name serves only the failure message. As fn takes a single
// float, a curve with a second argument needs a wrapper.
struct CurveCase {
    const char* curve;
    float (*fn)(float);
    float x;
    float expected;
    float tolerance; // 0: bit for bit
};

// Fixes the range code at 1 so that the two-argument shifter curve fits CurveCase::fn.
float Shifter1(float x)
{
    return ShifterFrequencyCurve(x, 1);
}
float Shifter2(float x)
{
    return ShifterFrequencyCurve(x, 2);
}
float Shifter5(float x)
{
    return ShifterFrequencyCurve(x, 5);
}

// The largest float under 0.5. With 0.5 itself it pins the tempo step to the exact float: this
// value still gives 1, the next one gives 2.
const float kBelowHalf = std::nextafter(0.5f, 0.0f);

const CurveCase kCases[] = {
    // Segment joins.
    {"ReleaseTime", ReleaseTimeCurve, 0.0f, 2.0f, 0},
    {"ReleaseTime", ReleaseTimeCurve, 0.05f, 30.0f, 1e-4f},
    {"ReleaseTime", ReleaseTimeCurve, 0.2f, 299.99988f, 0}, // the third row applies at 0.2
    {"ReleaseTime", ReleaseTimeCurve, 0.7f, 5000.0f, 1e-3f},
    {"ReleaseTime", ReleaseTimeCurve, 1.0f, 70000.0f, 0},
    {"ReleaseDisplay", ReleaseDisplayCurve, 1.0f, 483000.0f, 0},
    {"FilterFrequency", FilterFrequencyCurve, 0.0f, 20.0f, 0},
    {"FilterFrequency", FilterFrequencyCurve, 0.3f, 1000.0f, 1e-3f},
    {"FilterFrequency", FilterFrequencyCurve, 1.0f, 22045.0f, 1e-3f},
    {"LevelDb", LevelDbCurve, 0.5f, -12.0f, 0},
    {"LevelDb", LevelDbCurve, 0.75f, 0.0f, 0},
    {"LevelDb", LevelDbCurve, 1.2f, 21.6f, 1e-5f},    // past the last segment
    {"LevelDb", LevelDbCurve, -0.1f, -140.0f, 1e-5f}, // before the first
    {"Resonance", ResonanceCurve, 0.5f, 18.0f, 1e-5f},
    {"Resonance", ResonanceCurve, 1.0f, 20.0f, 1e-5f},
    {"GainDb", GainDbCurve, 0.5f, 0.0f, 1e-5f},
    {"GainDb", GainDbCurve, 1.0f, 24.0f, 1e-4f},
    {"PulseWidth", PulseWidthCurve, 0.5f, 0.25f, 1e-6f},
    {"PulseWidth", PulseWidthCurve, 1.0f, 0.5f, 1e-6f},
    {"EchoTime", EchoTimeCurve, 0.8f, 2000.0f, 1e-3f},
    {"EchoTime", EchoTimeCurve, 1.0f, 5000.0f, 1e-3f},
    {"RingFrequency", RingFrequencyCurve, 0.0f, 0.01f, 0},
    {"RingFrequency", RingFrequencyCurve, 1.0f, 5000.0f, 1e-3f},
    {"LfoRate", LfoRateCurve, 0.3f, 1.0f, 1e-5f},
    {"LfoRate", LfoRateCurve, 1.0f, 20.0f, 1e-5f},
    {"FollowerTime", FollowerTimeCurve, 1.0f, 300.0f, 1e-3f},
    {"StartDelay", StartDelayCurve, 0.2f, 500.0f, 1e-3f},
    {"StartDelay", StartDelayCurve, 1.0f, 3000.0f, 1e-3f},
    {"ChorusDelay", ChorusDelayCurve, 0.8f, 20.0f, 1e-4f},
    {"ModRate", ModRateCurve, 0.3f, 5.0f, 1e-5f},
    {"ModRate", ModRateCurve, 1.0f, 15.0f, 1e-5f},
    // The mirror curves and their centre.
    {"BipolarAmount", BipolarAmountCurve, 0.5f, 0.0f, 0},
    {"BipolarAmount", BipolarAmountCurve, 0.455f, 0.0f, 0},
    {"BipolarAmount", BipolarAmountCurve, 0.54f, 0.0f, 0},
    {"BipolarAmount", BipolarAmountCurve, 0.545f, 0.00009f, 1e-9f},
    {"BipolarAmount", BipolarAmountCurve, 0.55f, 0.0001f, 1e-8f},
    {"BipolarAmount", BipolarAmountCurve, 0.0f, -1.0f, 1e-6f},
    {"BipolarAmount", BipolarAmountCurve, 1.0f, 1.0f, 1e-6f},
    {"BipolarAmount", BipolarAmountCurve, 0.2f, -0.25f, 1e-6f},
    {"FineTune", FineTuneCurve, 0.5f, 1.0f, 0},
    {"FineTune", FineTuneCurve, 1.0f, 1.0594631f, 0},
    {"FineTune", FineTuneCurve, 0.0f, 0.9405369f, 0},
    {"FineTune", FineTuneCurve, 0.8f, 1.02f, 1e-6f},
    {"WideTune", WideTuneCurve, 0.5f, 1.0f, 0},
    {"WideTune", WideTuneCurve, 1.0f, 32.0f, 1e-5f},
    {"WideTune", WideTuneCurve, 0.0f, 0.03125f, 1e-7f},
    {"WideTune", WideTuneCurve, 0.7f, 4.0f, 1e-5f},
    // The plateaus with their double-precision thresholds.
    {"FollowerSlope", FollowerSlopeCurve, 0.1f, 0.5f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 0.2f, 1.0f, 0}, // 0.2f lies above 0.2: the plateau
    {"FollowerSlope", FollowerSlopeCurve, 0.25f, 1.0f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 0.5f, 2.0f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 0.7f, 3.0f, 0}, // 0.7f lies below 0.7: the ramp
    {"FollowerSlope", FollowerSlopeCurve, 0.75f, 3.0f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 0.8f, 3.0000002f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 0.95f, 3.9999998f, 0},
    {"FollowerSlope", FollowerSlopeCurve, 1.0f, 4.0f, 0},
    // Tempo steps around the middle.
    {"TempoRatio", TempoRatioSteps, 0.4375f, 1.0f, 0},
    {"TempoRatio", TempoRatioSteps, kBelowHalf, 1.0f, 0},
    {"TempoRatio", TempoRatioSteps, 0.5f, 2.0f, 0},
    {"TempoRatio", TempoRatioSteps, 0.0f, -8.0f, 0},
    {"TempoRatio", TempoRatioSteps, 1.0f, 9.0f, 0},
    // Shifter ranges and the power law.
    {"Shifter1", Shifter1, 0.0f, 2.0f, 0},
    {"Shifter1", Shifter1, 1.0f, 1024.0f, 0},
    {"Shifter2", Shifter2, 0.5f, 0.0f, 0},
    {"Shifter5", Shifter5, 0.5f, 0.0f, 0},
    {"Shifter5", Shifter5, 1.0f, 5000.0f, 0},
    {"PowerTime", PowerTimeCurve, 0.0f, 0.0f, 0},
    {"PowerTime", PowerTimeCurve, 0.5f, 195.0f, 1e-3f},
    {"PowerTime", PowerTimeCurve, 1.0f, 38415.0f, 1e-2f},
};

} // namespace

TEST(ParameterCurves, EdgeCases)
{
    for (const CurveCase& c : kCases) {
        const float y = c.fn(c.x);
        // The zero is a literal marker from the table, not a computed result, so an exact
        // comparison works. A NaN from the curve fails in both branches.
        if (c.tolerance == 0.0f)
            EXPECT_EQ(y, c.expected) << c.curve << "(" << c.x << ")";
        else
            EXPECT_NEAR(y, c.expected, c.tolerance) << c.curve << "(" << c.x << ")";
    }
}

TEST(ParameterCurves, ShifterRangeComparesInDoublePrecision)
{
    // The float nearest 0.2 lies above 0.2 and so starts range 2; the float
    // below it stays in range 1. 0.6f lies above 0.6: range 4.
    const float below02 = std::nextafter(0.2f, 0.0f);
    struct Case {
        float range;
        int code;
    };
    // Case is named in each row because a range-for cannot deduce a type from nested bare braces.
    // 0.4f and 0.8f also lie just above their decimal values and open ranges 3 and 5.
    for (const Case c : {Case{0.0f, 1}, Case{below02, 1}, Case{0.2f, 2}, Case{0.4f, 3}, Case{0.5f, 3}, Case{0.6f, 4},
                         Case{0.8f, 5}, Case{1.0f, 5}})
        EXPECT_EQ(ShifterRangeCode(c.range), c.code) << c.range;
}

TEST(ParameterCurves, TuneCurveFollowsTheRangeSwitchInDoublePrecision)
{
    // The float nearest 1/6 lies above 1/6: the switch is no longer low.
    const float sixth = 1.0f / 6.0f;
    const float belowSixth = std::nextafter(sixth, 0.0f);
    // Confirms the rounding direction that the row for sixth relies on to expect the fine curve.
    EXPECT_GT(static_cast<double>(sixth), 1.0 / 6.0);
    struct Case {
        float tune;
        float range;
        float expected;
    };
    // The range picks the curve, and tune is the input to it. The last row must come from the wide
    // curve, since 1.5 is out of reach for the fine one, which ends at 1.0594631.
    for (const Case c :
         {Case{1.0f, 0.0f, WideTuneCurve(1.0f)}, Case{1.0f, belowSixth, WideTuneCurve(1.0f)},
          Case{1.0f, sixth, FineTuneCurve(1.0f)}, Case{0.0f, 0.5f, FineTuneCurve(0.0f)}, Case{0.6f, 0.1f, 1.5f}})
        EXPECT_FLOAT_EQ(OscillatorTuneCurve(c.tune, c.range), c.expected) << c.tune << " " << c.range;
}

TEST(ParameterCurves, CurvesAreMonotonicOverTheRange)
{
    // Rising means not falling: equal neighbours pass, which plateaus need, such as the follower
    // slope staying at 1 from 0.2f to 0.25.
    float (*const rising[])(float) = {ReleaseTimeCurve,   LevelDbCurve,      FilterFrequencyCurve, ResonanceCurve,
                                      GainDbCurve,        PulseWidthCurve,   EchoTimeCurve,        RingFrequencyCurve,
                                      LfoRateCurve,       FollowerTimeCurve, StartDelayCurve,      ChorusDelayCurve,
                                      ModRateCurve,       FineTuneCurve,     WideTuneCurve,        BipolarAmountCurve,
                                      FollowerSlopeCurve, PowerTimeCurve};
    for (auto fn : rising) {
        float previous = fn(0.0f);
        for (int i = 1; i <= 1000; ++i) {
            // Dividing the integer step afresh keeps rounding errors from adding up and makes the
            // last input exactly 1.
            const float y = fn(static_cast<float>(i) / 1000.0f);
            // The joins are continuous up to single-precision rounding.
            EXPECT_GE(y, previous - std::fabs(previous) * 1e-6f - 1e-6f) << i;
            // The next step is measured from here even after a dip within the allowance. That
            // allowance is about 0.07 near 70000 and 1e-6 near 0.
            previous = y;
        }
    }
}
