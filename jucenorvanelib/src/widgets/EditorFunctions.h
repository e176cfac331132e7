#pragma once
// Functions shared by the point-based editors: the shape of a bent segment
// between two breakpoints, axis labels and curve smoothing.
//
// Pure functions, any thread.

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// The value at x of a segment from (x0, y0) to (x1, y1) bent by bend: the
// straight line for bend 0; the mean of y0 and y1 for a vertical segment;
// otherwise y0 + (y1 - y0) * expm1(bend * (x - x0) / (x1 - x0)) / expm1(bend).
// A positive bend keeps the curve near y0 for longer, a negative one leaves
// y0 quickly. A result that is not a number gives y0 for a positive bend and
// y1 otherwise.
float InterpolateCurveSegment(float x0, float y0, float x1, float y1, float x, float bend);

// An axis label: values from 1000 on are shown in thousands with "K"; the
// value is cut (not rounded) to one decimal, shown only when not zero.
// 12 -> "12", 130.105 -> "130.1", 1204.197 -> "1.2K", 20000 -> "20K".
std::string FormatTimeValue(double value);

// A copy of values where each element is the mean of its neighbours within
// min(2, distance to the nearer end) places; both ends are kept.
std::vector<float> SmoothCurveValues(const std::vector<float>& values);

} // namespace Norvane::JuceNorvaneLib
