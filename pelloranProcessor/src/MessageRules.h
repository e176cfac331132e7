#pragma once
// How the parameter groups read stored values into message fields. Positions
// at 0.25, 0.5 and 0.75 are compared in single precision; thresholds that are
// other decimal fractions (thirds, sixths, sevenths, twelfths, tenths) in
// double precision against the float widened, so that a float lying next to
// such a threshold falls on the same side every time.
#include <cstdint>
#include <initializer_list>

namespace Norvane::Pelloran::MessageRules {

inline int32_t Below(float v, float t)
{
    return v < t ? 1 : 0;
}
inline int32_t AtLeast(float v, float t)
{
    return v >= t ? 1 : 0;
}
inline int32_t BelowD(float v, double t)
{
    return static_cast<double>(v) < t ? 1 : 0;
}
// The number of thresholds at or below v, in double precision.
inline int32_t Steps(float v, std::initializer_list<double> thresholds)
{
    int32_t n = 0;
    for (double t : thresholds)
        if (static_cast<double>(v) >= t)
            ++n;
    return n;
}
inline float Bipolar(float v)
{
    return 2.0f * v - 1.0f;
}

} // namespace Norvane::Pelloran::MessageRules
