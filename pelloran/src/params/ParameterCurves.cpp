/*
 * Turns a control position into a physical value, mostly by choosing a straight segment.
 * Thresholds are tested in ascending order, so a branch relies on the earlier tests having failed,
 * and neighbouring segments meet at their shared threshold up to rounding. Curves that are
 * symmetric around 0.5 work on the distance from it and then mirror the result. Some later
 * functions use a power of a constant instead, or pick and scale a curve defined above them.
 */
#include "params/ParameterCurves.h"

#include <cmath>

namespace Norvane::Pelloran {

// Every product and sum below is single precision; the constants are the
// single-precision values of the written decimals.

float ReleaseTimeCurve(float x)
{
    // The segments join: both sides give 30 at 0.05, 300 at 0.2 and 5000 at 0.7. Changing one
    // slope therefore means changing its offset, and often the neighbouring segment, or the value
    // jumps at the threshold.
    if (x < 0.05f)
        return 560.0f * x + 2.0f;
    if (x < 0.2f)
        return 1800.0f * x - 60.0f;
    if (x < 0.7f)
        return 9400.0f * x - 1580.0001f;
    return 216666.66f * x - 146666.66f;
}

float LevelDbCurve(float x)
{
    if (x < 0.05f)
        return 400.0f * x - 100.0f;
    if (x < 0.5f)
        return 151.11111f * x - 87.55556f;
    return 48.0f * x - 36.0f;
}

float BipolarAmountCurve(float x)
{
    const bool upper = x > 0.5f;
    // Folding x to its distance from the centre lets one set of segments serve both halves: 0.2
    // and 0.8 both have d = 0.3 and an amount of 0.25, which is negated for the lower half.
    const float d = upper ? x - 0.5f : 0.5f - x;
    float a;
    if (d < 0.05f)
        a = 0.0019999999f * d;
    else if (d < 0.3f)
        a = 0.99959993f * d - 0.049879998f;
    else if (d < 0.45f)
        a = 2.333334f * d - 0.4500002f;
    else
        a = 7.9999976f * d - 2.9999988f;
    const float r = upper ? a : -a;
    const double wide = r;
    // Results smaller than 0.00009 become exactly 0, which covers about 0.045 on each side of the
    // centre: x = 0.53 would give 0.002 * 0.03 = 0.00006 and so returns 0.
    return (wide >= 0.00009 || wide <= -0.00009) ? r : 0.0f;
}

float FilterFrequencyCurve(float x)
{
    if (x < 0.05f)
        return 400.0f * x + 20.0f;
    if (x < 0.2f)
        return 1066.6666f * x - 13.333333f;
    if (x < 0.3f)
        return 7999.9995f * x - 1399.9999f;
    return 30064.287f * x - 8019.286f;
}

float ResonanceCurve(float x)
{
    if (x < 0.1f)
        return 40.0f * x;
    if (x < 0.5f)
        return 35.0f * x + 0.49999994f;
    if (x < 0.8f)
        return 5.999997f * x + 15.000001f;
    return 1.0000039f * x + 18.999996f;
}

float GainDbCurve(float x)
{
    if (x < 0.2f)
        return 200.0f * x - 60.0f;
    if (x < 0.5f)
        return 66.666664f * x - 33.333332f;
    // This segment starts at 20 * 0.5 - 10 = 0 dB, so the middle position means unchanged level.
    if (x < 0.8f)
        return 20.0f * x - 10.0f;
    return 90.00001f * x - 66.00001f;
}

float FollowerSlopeCurve(float x)
{
    // Decimal thresholds in double precision, arithmetic in single.
    const double w = x;
    const float k = 6.6666665f;
    // Slopes and flat steps alternate. The first slope reaches 0.5 at 0.075, the value holds until
    // 0.175, and 20 * 0.175 - 3 continues from the same 0.5.
    if (w < 0.075)
        return k * x;
    if (w < 0.175)
        return 0.5f;
    if (w < 0.2)
        return 20.0f * x - 3.0f;
    if (w < 0.3)
        return 1.0f;
    if (w < 0.45)
        return k * x - 1.0f;
    if (w < 0.55)
        return 2.0f;
    if (w < 0.7)
        return k * x - 1.6666666f;
    if (w < 0.8)
        return 3.0f;
    if (w < 0.95)
        return k * x - 2.3333333f;
    return 4.0f;
}

float PulseWidthCurve(float x)
{
    if (x < 0.1f)
        return 0.099999994f * x;
    if (x < 0.5f)
        return 0.6f * x - 0.05f;
    if (x < 0.9f)
        return 0.6000001f * x - 0.05000003f;
    return 0.09999988f * x + 0.40000013f;
}

float FineTuneCurve(float x)
{
    const bool upper = x > 0.5f;
    const float d = upper ? x - 0.5f : 0.5f - x;
    float f;
    if (d < 0.1f)
        f = 0.0050000004f * d;
    else if (d < 0.2f)
        f = 0.025f * d - 0.0019999999f;
    else if (d < 0.3f)
        f = 0.16999999f * d - 0.030999996f;
    else
        f = 0.19731548f * d - 0.03919465f;
    // At either end f is about 0.0595, giving 1.0595 or 0.9405. The lower half subtracts, whereas
    // WideTuneCurve takes the reciprocal.
    return upper ? 1.0f + f : 1.0f - f;
}

float WideTuneCurve(float x)
{
    const bool upper = x > 0.5f;
    const float d = upper ? x - 0.5f : 0.5f - x;
    float w;
    if (d < 0.1f)
        w = 5.0f * d + 1.0f;
    else if (d < 0.2f)
        w = 25.0f * d - 1.0f;
    else if (d < 0.3f)
        w = 119.99999f * d - 19.999998f;
    else
        w = 80.00001f * d - 8.000003f;
    // For a numeric x, d is not negative and w is at least 1, so the division is defined. A
    // distance of 0.2 gives the ratio 4 above the centre and 0.25 below it.
    return upper ? w : 1.0f / w;
}

float EchoTimeCurve(float x)
{
    if (x < 0.1f)
        return 1000.0f * x;
    if (x < 0.5f)
        return 1000.0f * x - 0.0000018626451f;
    if (x < 0.8f)
        return 5000.0f * x - 1999.9999f;
    return 15000.001f * x - 10000.001f;
}

float RingFrequencyCurve(float x)
{
    if (x < 0.05f)
        return 99.799995f * x + 0.01f;
    if (x < 0.2f)
        return 300.0f * x - 10.0f;
    if (x < 0.3f)
        return 4499.9995f * x - 849.99994f;
    return 6428.572f * x - 1428.5715f;
}

float LfoRateCurve(float x)
{
    if (x < 0.1f)
        return 0.1875f * x + 0.00625f;
    if (x < 0.2f)
        return 0.75f * x - 0.05f;
    if (x < 0.3f)
        return 8.999999f * x - 1.6999998f;
    return 27.142859f * x - 7.1428576f;
}

float FollowerTimeCurve(float x)
{
    if (x < 0.1f)
        return 80.0f * x + 2.0f;
    if (x < 0.2f)
        return 200.0f * x - 10.0f;
    if (x < 0.7f)
        return 40.0f * x + 22.0f;
    return 833.3333f * x - 533.3333f;
}

float StartDelayCurve(float x)
{
    if (x < 0.1f)
        return 1000.0f * x;
    if (x < 0.2f)
        return 4000.0f * x - 300.0f;
    if (x < 0.7f)
        return 1000.0f * x + 300.0f;
    return 6666.6665f * x - 3666.6665f;
}

float ChorusDelayCurve(float x)
{
    if (x < 0.3f)
        return 3.3333333f * x;
    if (x < 0.5f)
        return 20.000002f * x - 5.0000005f;
    if (x < 0.8f)
        return 49.999996f * x - 19.999998f;
    return 50.000004f * x - 20.000004f;
}

float ModRateCurve(float x)
{
    // At 0 this gives 0.0000001, a tiny positive rate and not exactly 0.
    if (x < 0.01f)
        return 9.99999f * x + 0.0000001f;
    if (x < 0.1f)
        return 1.1111112f * x + 0.08888889f;
    if (x < 0.3f)
        return 23.999998f * x - 2.1999998f;
    return 14.285714f * x + 0.7142855f;
}

float ShifterFrequencyCurve(float x, int rangeCode)
{
    switch (rangeCode) {
    case 1:
        return 2.0f * std::pow(2.0f, 9.0f * x);
    case 2:
        return (x - 0.5f) * 10.0f;
    case 3:
        return (x - 0.5f) * 100.0f;
    case 4:
        return (x - 0.5f) * 1000.0f;
    // Besides code 5 this takes each code outside 1..4, so an unexpected code gets the widest
    // span.
    default:
        return (x - 0.5f) * 10000.0f;
    }
}

int ShifterRangeCode(float range)
{
    const double r = range;
    // The float 0.2f widens to slightly more than the decimal 0.2, so a value of exactly 0.2f
    // already yields code 2.
    if (r < 0.2)
        return 1;
    if (r < 0.4)
        return 2;
    if (r < 0.6)
        return 3;
    if (r < 0.8)
        return 4;
    return 5;
}

float PowerTimeCurve(float x)
{
    // Subtracting 1 makes the curve start at 0. The middle position gives 14^2 - 1 = 195, so the
    // upper half of the travel covers nearly the whole range.
    return std::pow(14.0f, 4.0f * x) - 1.0f;
}

float OscillatorTuneCurve(float tune, float range)
{
    return static_cast<double>(range) < 1.0 / 6.0 ? WideTuneCurve(tune) : FineTuneCurve(tune);
}

float ReleaseDisplayCurve(float x)
{
    return ReleaseTimeCurve(x) * 6.9f;
}

} // namespace Norvane::Pelloran
