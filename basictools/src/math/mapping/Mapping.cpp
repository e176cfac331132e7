#include "math/mapping/Mapping.h"

#include "math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Norvane::MappingTools {

namespace {

float ClampPosition(float position)
{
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
        const float v = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
        x = (mMax == mMin) ? 0.0f : (v - mMin) / (mMax - mMin);
    }
    return ClampPosition(mCurve->ValueToPosition(x));
}

std::string Mapping::FormatValue(float value, bool useSecondPrecision) const
{
    int decimals = ClampPrecision(useSecondPrecision ? mSecondPrecision : mPrecision);
    if (decimals == -1) {
        const float a = std::fabs(value);
        if (std::isnan(a) || a == 0.0f)
            decimals = 2;
        else if (a < 1.0f)
            decimals = 3;
        else if (a < 10.0f)
            decimals = 2;
        else if (a < 100.0f)
            decimals = 1;
        else
            decimals = 0;
    }
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(static_cast<double>(value) * scale) / scale;
    if (std::fabs(rounded) < 2.220446049250313e-16)
        rounded = 0.0;
    char text[256];
    std::snprintf(text, sizeof(text), "%.*f", decimals, rounded);
    return text;
}

} // namespace Norvane::MappingTools
