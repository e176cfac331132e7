/*
 * Turns a cable's simulated points into a pixel polyline and draws it as a shaded tube. HasMoved
 * compares new points with the cached ones and changes nothing, while UpdateGeometry replaces the
 * cache, the bounds and the path together. PaintComponent reads only that stored path and the
 * shade table, so new points show once UpdateGeometry has run. Points and cache are in the
 * editor's coordinates, whereas the path is relative to the component's own position.
 */
#include "widgets/CableStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Norvane::JuceNorvaneLib {

namespace {

// A simulation driven past its stable range by extreme physics settings gives
// huge or undefined coordinates: they are held at a million pixels, which a
// conversion to int can hold.
int Rounded(double value)
{
    // The test is negated so that NaN, which fails every comparison, also enters the branch; it
    // comes out as -1000000.
    const double v = value + 0.5;
    if (!(std::abs(v) < 1e6))
        return v > 0.0 ? 1000000 : -1000000;
    return static_cast<int>(v);
}

juce::Point<int> Rounded(const CablePoint& point)
{
    return {Rounded(point.mX), Rounded(point.mY)};
}

} // namespace

// The cache starts with every point at (0, 0), so the first HasMoved measures the distance from
// the editor's origin. Mouse clicks pass through the cable to whatever lies beneath it.
CableStyle::CableStyle(const std::string& name, uint64_t pointCount)
    : SmartComponent(name), mPointCount(pointCount), mCachedPoints(static_cast<size_t>(pointCount))
{
    mColours.fill(juce::Colour(0x00000000));
    setInterceptsMouseClicks(false, false);
}

void CableStyle::SetWidth(int thickness)
{
    mThickness = std::max(0, thickness);
}

// Each channel steps from dark to light as the entry index grows. With light 200 and dark 50,
// entry 155 has amount 100: 150 * 100 / 255 is 58.8, cut to 58, which gives 142.
void CableStyle::SetCableColour(juce::Colour colour)
{
    const juce::Colour dark = colour.withMultipliedBrightness(0.5f);
    const juce::Colour light = colour.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f);
    const auto channel = [](float lightValue, float darkValue, float amount) {
        return static_cast<uint8_t>(lightValue - std::trunc((lightValue - darkValue) * amount * (1.0f / 255.0f)));
    };
    for (int i = 0; i < kShadeCount; ++i) {
        const auto amount = static_cast<float>(255 - i);
        mColours[static_cast<size_t>(i)] = juce::Colour(
            channel(light.getRed(), dark.getRed(), amount), channel(light.getGreen(), dark.getGreen(), amount),
            channel(light.getBlue(), dark.getBlue(), amount), light.getAlpha());
    }
}

bool CableStyle::HasMoved(const std::vector<CablePoint>& points) const
{
    const size_t count = std::min(points.size(), mCachedPoints.size());
    int sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const juce::Point<int> r = Rounded(points[i]);
        const juce::Point<int> k = mCachedPoints[i];
        // Each root is cut to an int before it is added. Ten points that each moved one pixel give
        // 10 and count as still; an eleventh tips the sum. The cache holds the last drawn points,
        // so slow drift adds up over several calls.
        sum += static_cast<int>(std::sqrt(static_cast<double>(std::abs(r.x - k.x) + std::abs(r.y - k.y))));
        if (sum > 10)
            return true;
    }
    return false;
}

// With thickness 5, the segment (10, 20) to (30, 25) gives x 5, y 15, width 30 and height 15.
juce::Rectangle<int> CableStyle::SegmentArea(juce::Point<int> a, juce::Point<int> b) const
{
    const int t = mThickness;
    return {std::min(a.x, b.x) - t, std::min(a.y, b.y) - t, std::abs(a.x - b.x) + 2 * t, std::abs(a.y - b.y) + 2 * t};
}

void CableStyle::UpdateGeometry(const std::vector<CablePoint>& points)
{
    const size_t count = std::min(points.size(), mCachedPoints.size());
    if (count == 0)
        return;

    // Dirty area in the editor's coordinates: where the cable was drawn ...
    juce::Rectangle<int> dirty;
    // The old segments must be gathered before the loop below overwrites the cache, or the cable's
    // former place would not be repainted.
    for (size_t i = 1; i < mCachedPoints.size(); ++i)
        dirty = dirty.getUnion(SegmentArea(mCachedPoints[i - 1], mCachedPoints[i]));

    int minX = std::numeric_limits<int>::max(), minY = minX;
    int maxX = std::numeric_limits<int>::min(), maxY = maxX;
    for (size_t i = 0; i < count; ++i) {
        const juce::Point<int> r = Rounded(points[i]);
        mCachedPoints[i] = r;
        minX = std::min(minX, r.x);
        minY = std::min(minY, r.y);
        maxX = std::max(maxX, r.x);
        maxY = std::max(maxY, r.y);
    }

    const juce::Rectangle<int> bounds = getBounds();
    if (std::abs(minX - bounds.getX()) > 5 || std::abs(minY - bounds.getY()) > 5 ||
        std::abs(maxX - bounds.getRight()) > 5 || std::abs(maxY - bounds.getBottom()) > 5)
        setBounds(minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20);

    // ... and where it is drawn now.
    const juce::Point<int> origin = getPosition();
    // The origin is read after setBounds, because the path must be relative to the position the
    // component has now.
    mPath.clear();
    mPath.startNewSubPath((mCachedPoints[0] - origin).toFloat());
    for (size_t i = 1; i < count; ++i) {
        mPath.lineTo((mCachedPoints[i] - origin).toFloat());
        dirty = dirty.getUnion(SegmentArea(mCachedPoints[i - 1], mCachedPoints[i]));
    }

    // A hidden cable still gets its new cache, bounds and path; only the repaint is skipped.
    if (!isVisible())
        return;
    const juce::Rectangle<int> area = (dirty - origin).getIntersection(getLocalBounds());
    if (!area.isEmpty())
        repaint(area);
}

// Thickness 5 gives three strokes, 1 and 2 give one, and 0 gives none.
int CableStyle::StrokeCount(int thickness)
{
    return thickness > 0 ? (thickness + 1) / 2 : 0;
}

CableStyle::Stroke CableStyle::GetStroke(int thickness, int index)
{
    Stroke stroke;
    // Each stroke is one pixel narrower than the one before. For thickness 5 the widths are about
    // 3.33, 2.33 and 1.33; StrokeCount ends the series while the width is still positive.
    stroke.mWidth = static_cast<float>(thickness) * 0.6666667f - static_cast<float>(index);
    // Thickness 2 divides 0 by 0: the single stroke takes the lightest shade.
    const double shade = index * 512.0 / (thickness - 2);
    // For thickness 5 the shades are 0, 170 and 255, the last capped from 341. The result stays
    // within the table's 0 to 255, which PaintComponent relies on when it indexes mColours.
    stroke.mShade = shade < 255.0 ? std::max(0, static_cast<int>(shade)) : 255;
    if (index == 0)
        stroke.mAlpha = 0.5f;
    return stroke;
}

void CableStyle::PaintComponent(juce::Graphics& g)
{
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::beveled;
    const juce::PathStrokeType::EndCapStyle end = juce::PathStrokeType::rounded;
    const int strokes = StrokeCount(mThickness);
    // Widest first matters: each narrower, lighter stroke covers the middle of the previous one
    // and leaves its darker rim showing.
    for (int i = 0; i < strokes; ++i) {
        const Stroke stroke = GetStroke(mThickness, i);
        const juce::Colour shade = mColours[static_cast<size_t>(stroke.mShade)];
        g.setColour(stroke.mAlpha < 0.0f ? shade : shade.withAlpha(stroke.mAlpha));
        g.strokePath(mPath, juce::PathStrokeType(stroke.mWidth, joint, end));
    }
}

} // namespace Norvane::JuceNorvaneLib
