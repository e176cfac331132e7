#pragma once
// A straight line, optionally ending in an arrowhead, drawn over a component
// in one colour: the skin's "line" drawable. Its end points and arrowhead are
// kept as fractions of the component's size, so the line stretches with the
// component; its thickness stays in pixels.
#include "DeclarativeUI/Drawable.h"

namespace Norvane::JuceNorvaneLib {

class DrawableLine : public IDrawable {
  public:
    explicit DrawableLine(std::string name) : IDrawable(std::move(name)) {}
    DrawableLine(const DrawableLine&) = default;
    DrawableLine& operator=(const DrawableLine&) = default;

    void Draw(juce::Graphics& g) override;

    // End points in pixels of the area; throws when the area is not set, and
    // then nothing changes.
    void SetRelPoints(int x1, int x2, int y1, int y2);

    // "x1", "x2", "y1", "y2" (required expressions), "line-color",
    // "line-thickness", and "arrow-width" with "arrow-length" (both, or no
    // arrow). Needs the area set.
    static void GetDrawableLineAttribute(const DeclarativeUI::XmlNode* element, DrawableLine& line,
                                         DeclarativeUI::UIBuilderContext& context);

    float mRelX1 = 0.0f;
    float mRelX2 = 0.0f;
    float mRelY1 = 0.0f;
    float mRelY2 = 0.0f;
    // Pixels.
    float mThickness = 1.0f;
    // Unset: the line is invisible.
    juce::Colour mColour = NoColour;
    // An arrowhead at the second point.
    bool mArrow = false;
    // Fraction of the area width.
    float mArrowWidth = 0.0f;
    // Fraction of the area height.
    float mArrowLength = 0.0f;
};

} // namespace Norvane::JuceNorvaneLib
