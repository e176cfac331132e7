#pragma once
// Easing curves of skin animations: a curve is chosen by name ("Linear",
// "InQuad", ... "BounceEaseInOut", types 0 to 30) and maps a progress fraction
// to an eased fraction. Everything is computed in single precision, so that
// animations step through the same values on every machine.
#include <string>

namespace Norvane::JuceNorvaneLib {

inline constexpr int kEasingTypeCount = 31;

// The type of the curve of exactly that name (case-sensitive); 0 ("Linear")
// for any other name, the empty one included.
int EasingTypeFromName(const std::string& name);

// The eased value of t for the curve type; t itself for a type outside 0-30.
// t is not clamped: values outside [0, 1] go through the same formulas, and
// the elastic and back curves leave [0, 1] between the ends.
float ComputeEasing(float t, int type);

// 8t^4 below 0.5, else 1 - 8(t - 1)^4 (curve 9, "InOutQuart").
float EaseInOutQuart(float t);

} // namespace Norvane::JuceNorvaneLib
