/*
 * Fills one process-wide set of lookup tables in a static constructor and answers power,
 * logarithm, pan and curve queries from them. The power and the logarithm split their argument
 * into a whole part and a fraction and interpolate in the fraction's table; the pan and curve
 * functions round to the nearest entry. A lookup made before the constructor has run sees zeros.
 */
#include "TyndalMath.h"

#include <cmath>

namespace Tyndal {

namespace detail {
MathTables gMathTables;
} // namespace detail

namespace {

using detail::InterpolatedFraction;
MathTables& gTables = detail::gMathTables;

constexpr CurvePoint kTimePoints[] = {{0, 0},     {250, 0.05}, {375, 0.1}, {475, 0.2},  {625, 0.5},  {750, 1},
                                      {850, 2},   {950, 4},    {1100, 10}, {1200, 20},  {1250, 30}};
constexpr CurvePoint kLevelPoints[] = {{0, 0}, {320, 0.08}, {560, 0.2}, {800, 0.5}, {1000, 1.0}};

struct TablesBuilder {
    TablesBuilder()
    {
        MathTables& t = gTables;
        for (int i = 0; i < kExp2FractionSize; ++i)
            t.exp2Fraction[i] = static_cast<float>(std::exp2(i / 1000.0));
        for (int k = 0; k < kExp2IntegerSize; ++k)
            t.exp2Integer[k] = static_cast<float>(std::ldexp(1.0, k - 16));
        for (int i = 0; i < kLog2FractionSize; ++i)
            t.log2Fraction[i] = static_cast<float>(std::log2(1.0 + i / 1000.0));
        const double twoPi = 2.0 * M_PI;
        for (int i = 0; i < kSineSize; ++i)
            t.sine[i] = std::sin(twoPi * i / kSineSize);
        // Exact quarter points keep the pan laws symmetric.
        t.sine[0] = 0.0;
        t.sine[16384] = 1.0;
        for (int i = 0; i < kQuarterCosineSize; ++i)
            t.quarterCosine[i] = std::cos(i / 16384.0 * (M_PI / 2.0));
        // cos(pi/2) comes out as a tiny non-zero double, so the end is set to exactly 0 and
        // PanLeft(1) is silent.
        t.quarterCosine[16384] = 0.0;
        FillPiecewise(t.timeCurve, kTimePoints, sizeof(kTimePoints) / sizeof(kTimePoints[0]));
        FillPiecewise(t.levelCurve, kLevelPoints, sizeof(kLevelPoints) / sizeof(kLevelPoints[0]));
        // __builtin_ctz is undefined for 0; 12 is one more than any other 12-bit index can give
        // (2048 gives 11).
        t.trailingZeros[0] = 12;
        for (int i = 1; i < kTrailingZerosSize; ++i)
            t.trailingZeros[i] = __builtin_ctz(static_cast<unsigned>(i));
    }
};
// Built at library load, before any engine exists.
TablesBuilder gTablesBuilder;

} // namespace

// Needs at least one point and ascending indices. Each segment starts one past its left point, so
// shared points are written once: between 800 (0.5) and 1000 (1.0), index 900 gets 0.75.
void FillPiecewise(float* out, const CurvePoint* points, int count)
{
    out[points[0].index] = static_cast<float>(points[0].value);
    for (int p = 1; p < count; ++p) {
        const CurvePoint& a = points[p - 1];
        const CurvePoint& b = points[p];
        for (int i = a.index + 1; i <= b.index; ++i)
            out[i] = static_cast<float>(a.value + (b.value - a.value) * (i - a.index) / (b.index - a.index));
    }
}

float detail::Exp2Wide(float x)
{
    // NaN compares false with everything: it takes the lowest clamp.
    if (!(x >= -150.0f))
        x = -150.0f;
    else if (x > 127.0f)
        x = 127.0f;
    const MathTables& t = gTables;
    if (x >= -16.0f && x < 17.0f) {
        const float shifted = x + 16.0f;
        int k = static_cast<int>(shifted);
        // Just below 17 the addition can round shifted up to 33; holding k at 32 keeps the read in
        // bounds and leaves a fraction of 1, which still yields 2^17.
        if (k > 32)
            k = 32;
        return InterpolatedFraction(t.exp2Fraction, (shifted - static_cast<float>(k)) * 1000.0f) * t.exp2Integer[k];
    }
    float factor = 1.0f;
    if (x < -16.0f) {
        // -18.5 takes three steps to -15.5 with factor 1/8; the fraction 0.5 then gives 1.414 / 8
        // / 65536, which is 2^-18.5.
        while (x < -16.0f) {
            x += 1.0f;
            factor *= 0.5f;
        }
        return InterpolatedFraction(t.exp2Fraction, (x + 16.0f) * 1000.0f) * factor * (1.0f / 65536.0f);
    }
    while (x >= 17.0f) {
        x -= 1.0f;
        factor *= 2.0f;
    }
    return InterpolatedFraction(t.exp2Fraction, (x - 16.0f) * 1000.0f) * factor * 65536.0f;
}

float Log2(float x)
{
    if (!(x > 0.0f)) // 0, negative and NaN
        return -100.0f;
    if (std::isinf(x))
        return 128.0f;
    int exponent = 0;
    while (x < 1.0f) {
        x *= 2.0f;
        --exponent;
    }
    // Infinity has returned above, because halving would never bring it down. 12 becomes 1.5 after
    // three halvings, giving 3 + 0.585. Exactly 2 stays and interpolates to the last entry, 1.
    while (x > 2.0f) {
        x *= 0.5f;
        ++exponent;
    }
    return static_cast<float>(exponent) + InterpolatedFraction(gTables.log2Fraction, (x - 1.0f) * 1000.0f);
}

float OnePoleCoefficient(float f, float s)
{
    const float w = 6.2831855f * f;
    return w / (w + s);
}

static inline int PanIndex(float p)
{
    if (!(p > 0.0f))
        p = 0.0f;
    else if (p > 1.0f)
        p = 1.0f;
    return static_cast<int>(p * 16384.0f + 0.5f);
}

double PanLeft(float p)
{
    return gTables.quarterCosine[PanIndex(p)];
}

double PanRight(float p)
{
    // The first quarter of the full sine table is the quarter sine: p = 0.5 reads entry 8192 in
    // both laws, 0.7071 each, so the summed power stays 1.
    return gTables.sine[PanIndex(p)];
}

float TimeCurveAt(float x)
{
    if (!(x > 0.0f))
        return gTables.timeCurve[0];
    if (x >= 1.0f)
        return gTables.timeCurve[kTimeCurveSize - 1];
    return gTables.timeCurve[static_cast<int>(x * 1250.0f + 0.5f)];
}

float LevelCurveAt(float x)
{
    if (!(x > 0.0f))
        return gTables.levelCurve[0];
    if (x >= 1.0f)
        return gTables.levelCurve[kLevelCurveSize - 1];
    return gTables.levelCurve[static_cast<int>(x * 1000.0f + 0.5f)];
}

} // namespace Tyndal
