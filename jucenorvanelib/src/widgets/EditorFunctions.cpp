#include "widgets/EditorFunctions.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

float InterpolateCurveSegment(float x0, float y0, float x1, float y1, float x, float bend)
{
    // A vertical segment has no line through it: its middle keeps paths finite.
    if (x0 == x1)
        return (y0 + y1) / 2.0f;
    if (bend == 0.0f)
        return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    const float y = y0 + (y1 - y0) * std::expm1(bend * (x - x0) / (x1 - x0)) / std::expm1(bend);
    if (std::isnan(y))
        return bend > 0.0f ? y0 : y1;
    return y;
}

} // namespace Norvane::JuceNorvaneLib
