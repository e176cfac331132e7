/*
 * Converts a line's pixel coordinates from the skin into fractions of the component's area, and
 * back into pixels at each paint. Parsing needs the area to be set beforehand, since every
 * fraction is a division by its width or height. Draw multiplies by the area's current size, which
 * is what lets a parsed line follow a resize.
 */
#include "DeclarativeUI/DrawableLine.h"

#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "xml_tools.h"

#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// Mind the order: both x values come first, then both y values, and swapped integers would compile
// unnoticed. In an area of 200 by 100, the point (50, 25) is stored as (0.25, 0.25).
void DrawableLine::SetRelPoints(int x1, int x2, int y1, int y2)
{
    if (mAreaWidth == 0 || mAreaHeight == 0)
        throw CException("Parent Bounds should be defined before parsing the line",
                         "Norvane::JuceNorvaneLib::DrawableLine::SetRelPoints", __LINE__);
    const float perWidth = 1.0f / static_cast<float>(mAreaWidth);
    const float perHeight = 1.0f / static_cast<float>(mAreaHeight);
    mRelX1 = static_cast<float>(x1) * perWidth;
    mRelX2 = static_cast<float>(x2) * perWidth;
    mRelY1 = static_cast<float>(y1) * perHeight;
    mRelY2 = static_cast<float>(y2) * perHeight;
}

void DrawableLine::GetDrawableLineAttribute(const XmlNode* element, DrawableLine& line, UIBuilderContext& context)
{
    constexpr const char* where = "Norvane::JuceNorvaneLib::DrawableLine::GetDrawableLineAttribute";
    line.CheckParentBounds();
    const XmlNode* style =
        GetPredefinedStyle(element->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    const auto point = [&](const char* name) {
        return TruncateToInt(
            GetMandatoryDoubleAttribute(name, element, style, context.mNumericConstants, where, kNoMaximum));
    };
    const int x1 = point("x1");
    const int x2 = point("x2");
    const int y1 = point("y1");
    const int y2 = point("y2");
    line.SetRelPoints(x1, x2, y1, y2);

    if (const XmlAttribute* colour = FindAttribute("line-color", element, style))
        line.mColour = AColour::GetColourAttribute(colour, context);
    // A plain number in pixels: std::atof evaluates no expression, unlike the end points above,
    // and yields 0 for other text.
    if (const XmlAttribute* thickness = FindAttribute("line-thickness", element, style))
        line.mThickness = static_cast<float>(std::atof(XmlTools::AttributeValue(thickness).c_str()));
    const XmlAttribute* arrowWidth = FindAttribute("arrow-width", element, style);
    const XmlAttribute* arrowLength = FindAttribute("arrow-length", element, style);
    // The head's width is scaled by the area width and its length by the area height, and Draw has
    // to multiply by the same sides. A width of 10 in an area 200 wide is 0.05, and grows to 20
    // pixels at 400.
    if (arrowWidth && arrowLength) {
        line.mArrow = true;
        line.mArrowWidth = static_cast<float>(std::atoi(XmlTools::AttributeValue(arrowWidth).c_str())) /
                           static_cast<float>(line.mAreaWidth);
        line.mArrowLength = static_cast<float>(std::atoi(XmlTools::AttributeValue(arrowLength).c_str())) /
                            static_cast<float>(line.mAreaHeight);
    }
}

void DrawableLine::Draw(juce::Graphics& g)
{
    if (mColour.getAlpha() == 0)
        return;
    // Restores the caller's colour when the function ends.
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(mColour);
    const float w = static_cast<float>(mAreaWidth);
    const float h = static_cast<float>(mAreaHeight);
    const juce::Line<float> line(mRelX1 * w, mRelY1 * h, mRelX2 * w, mRelY2 * h);
    if (mArrow)
        g.drawArrow(line, mThickness, mArrowWidth * w, mArrowLength * h);
    else
        g.drawLine(line, mThickness);
}

} // namespace Norvane::JuceNorvaneLib
