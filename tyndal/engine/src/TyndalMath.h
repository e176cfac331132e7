// Table-driven math of the synthesis: power of two, base-2 logarithm, one-pole
// coefficient, pan laws, full sine, time and level curves, trailing zeros.
// The tables are built once per process when the library loads and are only
// read afterwards.
#pragma once

#include <cstdint>

namespace Tyndal {

constexpr int kExp2FractionSize = 1001;
constexpr int kExp2IntegerSize = 33;
constexpr int kLog2FractionSize = 1001;
constexpr int kSineSize = 65536;
constexpr int kQuarterCosineSize = 16385;
constexpr int kTimeCurveSize = 1251;
constexpr int kLevelCurveSize = 1001;
constexpr int kTrailingZerosSize = 4096;

struct MathTables {
    float exp2Fraction[kExp2FractionSize]; // 2^(i/1000)
    float exp2Integer[kExp2IntegerSize];   // 2^(k-16)
    float log2Fraction[kLog2FractionSize]; // log2(1 + i/1000)
    double sine[kSineSize];                // sin(2 pi i / 65536)
    double quarterCosine[kQuarterCosineSize]; // cos(i / 16384 * pi/2)
    float timeCurve[kTimeCurveSize];       // seconds
    float levelCurve[kLevelCurveSize];     // 0..1
    int32_t trailingZeros[kTrailingZerosSize]; // 12 for 0
};

namespace detail {
extern MathTables gMathTables;
// 2^x outside -16..17, and for non-finite arguments.
float Exp2Wide(float x);
inline float InterpolatedFraction(const float* table, float r)
{
    int j = static_cast<int>(r);
    if (j > 999) // r may round up to 1000 at the top of a range
        j = 999;
    else if (j < 0)
        j = 0;
    return table[j] + (table[j + 1] - table[j]) * (r - static_cast<float>(j));
}
} // namespace detail

// The process's one set of tables.
inline const MathTables& Tables()
{
    return detail::gMathTables;
}

// 2^x. Non-finite and very large arguments are clamped to -150..127 first, so
// the result is always finite (0 for the lowest arguments). The common range
// is inline: vibrato asks for it at every tick of every partial voice.
inline float Exp2(float x)
{
    if (x >= -16.0f && x < 17.0f) {
        const float shifted = x + 16.0f;
        int k = static_cast<int>(shifted);
        if (k > 32)
            k = 32;
        const MathTables& t = detail::gMathTables;
        return detail::InterpolatedFraction(t.exp2Fraction, (shifted - static_cast<float>(k)) * 1000.0f) *
               t.exp2Integer[k];
    }
    return detail::Exp2Wide(x);
}
// log2(x); -100 for 0, negative values and NaN, 128 for +infinity.
float Log2(float x);
// 2 pi f / (2 pi f + s).
float OnePoleCoefficient(float f, float s);
// Quarter-cosine and quarter-sine pan laws, p clamped to 0..1.
double PanLeft(float p);
double PanRight(float p);
// Seconds for a normalised time value (nearest of 1251 entries).
float TimeCurveAt(float x);
// Level for a normalised value (nearest of 1001 entries).
float LevelCurveAt(float x);

// Points of a piecewise-linear curve, filled into `out[0..lastIndex]`.
struct CurvePoint {
    int index;
    double value;
};
void FillPiecewise(float* out, const CurvePoint* points, int count);

} // namespace Tyndal
