/*
 * Maps an animation's progress t to an eased value, with the curve chosen by an integer type.
 * Skins or code can get that type from a curve's name, and the position of a name in the table is
 * the case number in the switch. Unknown names and unknown types both end in the linear curve, so
 * neither lookup reports an error.
 */
#include "DeclarativeUI/Easing.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

namespace {

// The order is tied to the cases of ComputeEasing: "InOutQuart" at index 9 must match case 9. A
// new curve needs the count, a name and a case together, since an entry left null would be
// compared with a string.
constexpr const char* kEasingNames[kEasingTypeCount] = {
    "Linear",
    "InQuad",
    "OutQuad",
    "InOutQuad",
    "InCubic",
    "OutCubic",
    "InOutCubic",
    "InQuart",
    "OutQuart",
    "InOutQuart",
    "InQuint",
    "OutQuint",
    "InOutQuint",
    "SineEaseIn",
    "SineEaseOut",
    "SineEaseInOut",
    "CircularEaseIn",
    "CircularEaseOut",
    "CircularEaseInOut",
    "ExponentialEaseIn",
    "ExponentialEaseOut",
    "ExponentialEaseInOut",
    "ElasticEaseIn",
    "ElasticEaseOut",
    "ElasticEaseInOut",
    "BackEaseIn",
    "BackEaseOut",
    "BackEaseInOut",
    "BounceEaseIn",
    "BounceEaseOut",
    "BounceEaseInOut",
};

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kElastic = 20.420353f; // 13 pi / 2
constexpr float kSixth = 0.16666667f;

float Pow2(float exponent)
{
    return std::pow(2.0f, exponent);
}

// f^3 - f sin(f pi) damp: the back curve's overshooting cubic.
float Back(float f, float damp)
{
    // The sine term pulls the curve below 0 before it rises to 1. At f = 0.5, damp 1 gives 0.125 -
    // 0.5 = -0.375, and damp 1/6 gives about 0.042.
    return f * f * f - f * std::sin(f * kPi) * damp;
}

// The bounce: four parabolas meeting at 1 at 4/11, 8/11 and 0.9.
float Bounce(float t)
{
    // Compared in double against the exact-looking limits, while the parabolas are computed in
    // float. The last one ends at 10.8 - 20.52 + 10.72 = 1 for t = 1.
    const double at = t;
    if (at < 4.0 / 11.0)
        return 121.0f / 16.0f * t * t;
    if (at < 8.0 / 11.0)
        return 363.0f / 40.0f * t * t - 99.0f / 10.0f * t + 17.0f / 5.0f;
    if (at < 0.9)
        return 4356.0f / 361.0f * t * t - 35442.0f / 1805.0f * t + 16061.0f / 1805.0f;
    return 54.0f / 5.0f * t * t - 513.0f / 25.0f * t + 268.0f / 25.0f;
}

} // namespace

// The match is exact, including case. A result of 0 can mean "Linear" or a name that was not
// found.
int EasingTypeFromName(const std::string& name)
{
    for (int type = 0; type < kEasingTypeCount; ++type)
        if (name == kEasingNames[type])
            return type;
    return 0;
}

float EaseInOutQuart(float t)
{
    // The halves mirror each other around 0.5: t = 0.25 gives 0.03125 and t = 0.75 gives 0.96875.
    if (t < 0.5f)
        return 8.0f * t * t * t * t;
    const float f = t - 1.0f;
    return 1.0f - 8.0f * f * f * f * f;
}

// Expects t from 0 to 1 and does not clamp it; beyond 1, case 16 takes the root of a negative
// number and returns NaN. Elastic and back curves may leave the range 0 to 1 on their way.
float ComputeEasing(float t, int type)
{
    switch (type) {
    case 0:
        return t;
    case 1:
        return t * t;
    case 2:
        return -(t - 2.0f) * t;
    case 3:
        return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    case 4:
        return t * t * t;
    case 5: {
        const float f = t - 1.0f;
        return f * f * f + 1.0f;
    }
    case 6: {
        if (t < 0.5f)
            return 4.0f * t * t * t;
        // g runs from -1 to 0 over the second half, so t = 0.75 gives 0.5 * -0.125 + 1 = 0.9375.
        const float g = 2.0f * t - 2.0f;
        return 0.5f * g * g * g + 1.0f;
    }
    case 7:
        return t * t * t * t;
    case 8: {
        const float f = t - 1.0f;
        // The factor (1 - t) is -f, which makes this 1 - f^4.
        return f * f * f * (1.0f - t) + 1.0f;
    }
    case 9:
        return EaseInOutQuart(t);
    case 10:
        return t * t * t * t * t;
    case 11: {
        const float f = t - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case 12: {
        if (t < 0.5f)
            return 16.0f * t * t * t * t * t;
        const float g = 2.0f * t - 2.0f;
        return 0.5f * g * g * g * g * g + 1.0f;
    }
    case 13:
        return std::sin((t - 1.0f) * kHalfPi) + 1.0f;
    case 14:
        return std::sin(t * kHalfPi);
    case 15:
        return 0.5f * (1.0f - std::cos(t * kPi));
    case 16:
        return 1.0f - std::sqrt(1.0f - t * t);
    case 17:
        return std::sqrt((2.0f - t) * t);
    case 18:
        if (t < 0.5f)
            return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
        return 0.5f * (std::sqrt(-(2.0f * t - 3.0f) * (2.0f * t - 1.0f)) + 1.0f);
    case 19:
        // The power alone would start at 2^-10, about 0.001, so the end point is set exactly.
        // Cases 20 and 21 do the same at their ends.
        return t == 0.0f ? 0.0f : Pow2(10.0f * (t - 1.0f));
    case 20:
        return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
    case 21:
        if (t == 0.0f || t == 1.0f)
            return t;
        if (t < 0.5f)
            return 0.5f * Pow2(20.0f * t - 10.0f);
        return 1.0f - 0.5f * Pow2(10.0f - 20.0f * t);
    case 22:
        // At t = 1 the sine of 13 pi / 2 is 1 and so is the power, so the swing finishes on 1.
        return std::sin(kElastic * t) * Pow2(10.0f * (t - 1.0f));
    case 23:
        return std::sin(-kElastic * (t + 1.0f)) * Pow2(-10.0f * t) + 1.0f;
    case 24:
        if (t < 0.5f)
            return 0.5f * std::sin(kElastic * (2.0f * t)) * Pow2(10.0f * (2.0f * t - 1.0f));
        return 0.5f * std::sin(-kElastic * (2.0f * t)) * Pow2(-10.0f * (2.0f * t - 1.0f)) + 1.0f;
    case 25:
        return Back(t, kSixth);
    case 26:
        // An "out" curve is the "in" curve turned around: 1 - f(1 - t). Case 28 obtains the "in"
        // bounce from Bounce the same way.
        return 1.0f - Back(1.0f - t, kSixth);
    case 27:
        // The in-out member overshoots more: its sine term is not damped.
        if (t < 0.5f)
            return 0.5f * Back(2.0f * t, 1.0f);
        // At t = 0.75 this is 0.5 * 1.375 + 0.5 = 1.1875, clearly above the target before it
        // settles.
        return 0.5f * (1.0f - Back(2.0f - 2.0f * t, 1.0f)) + 0.5f;
    case 28:
        return 1.0f - Bounce(1.0f - t);
    case 29:
        return Bounce(t);
    case 30:
        if (t < 0.5f)
            return 0.5f * (1.0f - Bounce(1.0f - 2.0f * t));
        return 0.5f * Bounce(2.0f * t - 1.0f) + 0.5f;
    default:
        return t;
    }
}

} // namespace Norvane::JuceNorvaneLib
