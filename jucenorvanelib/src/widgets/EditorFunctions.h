#pragma once
// Functions shared by the point-based editors: the shape of a bent segment
// between two breakpoints.
//
// Pure functions, any thread.

namespace Norvane::JuceNorvaneLib {

// The value at x of a segment from (x0, y0) to (x1, y1) bent by bend: the
// straight line for bend 0; the mean of y0 and y1 for a vertical segment;
// otherwise y0 + (y1 - y0) * expm1(bend * (x - x0) / (x1 - x0)) / expm1(bend).
// A positive bend keeps the curve near y0 for longer, a negative one leaves
// y0 quickly. A result that is not a number gives y0 for a positive bend and
// y1 otherwise.
float InterpolateCurveSegment(float x0, float y0, float x1, float y1, float x, float bend);

} // namespace Norvane::JuceNorvaneLib
