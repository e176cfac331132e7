/*
 * Converts between knob positions and values, and turns values into display text. A Mapping
 * supplies the range and guards the input, while the curve it points at in the shared registry
 * supplies the shape. Positions are clamped before they reach the curve and again after its
 * inverse. The text path is separate: DecimalsOf picks the decimals, Rounded applies them and
 * WriteValueText adds the unit.
 */
#include "math/mapping/Mapping.h"

#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Norvane::MappingTools {

namespace {

float ClampPosition(float position)
{
    // std::clamp lets a NaN through, since its comparisons with it are false, so NaN is caught
    // first.
    if (std::isnan(position))
        return 0.0f;
    return std::clamp(position, 0.0f, 1.0f);
}

} // namespace

int ClampPrecision(int precision)
{
    return precision == -1 ? -1 : std::clamp(precision, 0, kMaxPrecision);
}

Mapping::Mapping() : mCurve(GetPotardMapping("linear")) {}

Mapping::Mapping(float min, float max, int precision, int secondPrecision, IPotardMapping* curve)
    : mMin(min), mMax(max), mPrecision(precision), mSecondPrecision(secondPrecision),
      mCurve(curve ? curve : GetPotardMapping("linear"))
{
}

float Mapping::PositionToValue(float position) const
{
    const float p = ClampPosition(position);
    if (mCurve->IsAbsolute())
        return mCurve->PositionToValue(p);
    return mCurve->PositionToValue(p) * (mMax - mMin) + mMin;
}

float Mapping::ValueToPosition(float value) const
{
    float x = value;
    if (!mCurve->IsAbsolute()) {
        // Clamp to the values the knob can reach. For curves with outputs in
        // [0, 1] that is [min, max]; table curves (milliseconds) reach further.
        const float lo = PositionToValue(0.0f);
        const float hi = PositionToValue(1.0f);
        // The range may run downwards (mMin above mMax), while std::clamp needs its bounds in
        // order.
        const float v = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
        // An empty range would divide by zero. From 20 to 120 with a linear curve, 45 gives x = 25
        // / 100 = 0.25.
        x = (mMax == mMin) ? 0.0f : (v - mMin) / (mMax - mMin);
    }
    return ClampPosition(mCurve->ValueToPosition(x));
}

int DecimalsOf(double value, int precision, std::string_view unit)
{
    const int decimals = ClampPrecision(precision);
    if (decimals != -1)
        return decimals;
    if (unit == "dB")
        return 1;
    const double a = std::fabs(value);
    if (std::isnan(a) || a == 0.0)
        return 2;
    // The value before rounding decides, so 9.999 gets two decimals and reads "10.00".
    return a < 1.0 ? 3 : a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
}

namespace {

// The value rounded to its decimals; 0 for a rounded -0, a NaN or an infinity.
double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // The smallest step at 15 decimals is 1e-15, so the threshold drops only zeros: -0.0004 at
    // three decimals rounds to -0 and becomes 0.
    return std::isfinite(rounded) && std::fabs(rounded) >= 2.220446049250313e-16 ? rounded : 0.0;
}

size_t Written(int length, size_t size)
{
    // snprintf returns the length the whole text would have had: "12.50" into 4 bytes returns 5,
    // but 3 characters were written.
    return length < 0 || size == 0 ? 0 : std::min(static_cast<size_t>(length), size - 1);
}

} // namespace

size_t WriteValueText(char* out, size_t size, double value, int precision, std::string_view unit)
{
    if (!out || size == 0)
        return 0;
    const int decimals = DecimalsOf(value, precision, unit);
    const double shown = Rounded(value, decimals);
    // Testing the rounded value makes 999.6 with automatic precision read "1.00 s", not "1000 ms".
    if (unit == kSecondsOrMillisecondsUnit && std::fabs(shown) >= 1000.0)
        return Written(std::snprintf(out, size, "%.2f s", shown / 1000.0), size);
    if (unit == kSecondsOrMillisecondsUnit)
        return Written(std::snprintf(out, size, "%.*f ms", decimals, shown), size);
    if (unit.empty() || unit == kNoUnit)
        return Written(std::snprintf(out, size, "%.*f", decimals, shown), size);
    // A string_view need not end in a zero, so the unit's length is passed along.
    return Written(std::snprintf(out, size, "%.*f %.*s", decimals, shown, static_cast<int>(unit.size()), unit.data()),
                   size);
}

std::string ValueText(double value, int precision, std::string_view unit)
{
    char text[256];
    const size_t length = WriteValueText(text, sizeof(text), value, precision, unit);
    return std::string(text, length);
}

std::string Mapping::FormatValue(float value, bool useSecondPrecision) const
{
    return ValueText(value, useSecondPrecision ? mSecondPrecision : mPrecision, {});
}

} // namespace Norvane::MappingTools
