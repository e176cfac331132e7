/*
 * Bends segments, formats axis labels and smooths curves; the functions share no state and work
 * from their arguments alone.
 */
#include "widgets/EditorFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Norvane::JuceNorvaneLib {

float InterpolateCurveSegment(float x0, float y0, float x1, float y1, float x, float bend)
{
    // A vertical segment has no line through it: its middle keeps paths finite.
    if (x0 == x1)
        return (y0 + y1) / 2.0f;
    if (bend == 0.0f)
        return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    const float y = y0 + (y1 - y0) * std::expm1(bend * (x - x0) / (x1 - x0)) / std::expm1(bend);
    // In float, expm1 overflows to infinity a little above 88, so a bend of 200 at mid-segment
    // gives infinity over infinity, which is not a number.
    if (std::isnan(y))
        return bend > 0.0f ? y0 : y1;
    return y;
}

std::string FormatTimeValue(double value)
{
    // Chosen before the cut, so 999.96 becomes "999.9" and not "1K".
    const bool thousands = value >= 1000.0;
    const double shown = std::floor((thousands ? value / 1000.0 : value) * 10.0) / 10.0;
    char text[64];
    if (!std::isfinite(shown))
        std::snprintf(text, sizeof text, "%g", shown);
    else if (shown != std::floor(shown))
        std::snprintf(text, sizeof text, "%.1f", shown);
    else
        std::snprintf(text, sizeof text, "%.0f", shown);
    std::string result = text;
    if (thousands)
        result += 'K';
    return result;
}

std::vector<float> SmoothCurveValues(const std::vector<float>& values)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(values.size());
    std::vector<float> smoothed(values.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // The window shrinks equally on both sides near an end, so the mean stays centred: five
        // values use half widths 0, 1, 2, 1, 0.
        const std::ptrdiff_t half = std::min<std::ptrdiff_t>({2, i, n - 1 - i});
        double sum = 0.0;
        for (std::ptrdiff_t j = i - half; j <= i + half; ++j)
            sum += values[static_cast<size_t>(j)];
        smoothed[static_cast<size_t>(i)] = static_cast<float>(sum / static_cast<double>(2 * half + 1));
    }
    return smoothed;
}

} // namespace Norvane::JuceNorvaneLib
