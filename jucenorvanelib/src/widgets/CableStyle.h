#pragma once
// The component that draws one patch cable: a polyline through the cable's
// points, stroked several times from wide, dark and half transparent to
// narrow and light, so that it reads as a round tube. The component covers
// the cable's extent with a 10-pixel margin inside the cable editor; it keeps
// the points as last drawn (rounded, in the editor's coordinates) so that it
// redraws only when the cable moved enough, and then only over the segments
// that changed.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/CablePhysics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class CableStyle : public DeclarativeUI::SmartComponent {
  public:
    static constexpr int kShadeCount = 256;
    static constexpr int kDefaultThickness = 5;

    // One stroke of the tube: its width, its entry in the shade table and the
    // alpha that replaces the entry's own (negative: the entry's alpha).
    struct Stroke {
        float mWidth = 0.0f;
        int mShade = 0;
        float mAlpha = -1.0f;
    };

    CableStyle(const std::string& name, uint64_t pointCount);

    // The tube's thickness in pixels; the bounds stay as they are and nothing
    // repaints until the next geometry update.
    void SetWidth(int thickness) override;
    int GetThickness() const { return mThickness; }

    // Shades from the colour at half its brightness (entry 0) to the colour
    // at twice its brightness and half its saturation (entry 255).
    void SetCableColour(juce::Colour colour);
    juce::Colour GetShade(int index) const { return mColours[static_cast<size_t>(index)]; }

    // True when the rounded points have moved far enough from those last
    // drawn: the square roots of each point's moved distance (in x plus in
    // y) add up to more than 10.
    bool HasMoved(const std::vector<CablePoint>& points) const;
    // Keeps the points, makes the bounds follow their extent, rebuilds the
    // path and repaints the old and new segments' area.
    void UpdateGeometry(const std::vector<CablePoint>& points);

    void PaintComponent(juce::Graphics& g) override;

    // The strokes that draw a tube of that thickness, widest first.
    static int StrokeCount(int thickness);
    static Stroke GetStroke(int thickness, int index);

    uint64_t GetPointCount() const { return mPointCount; }
    const std::vector<juce::Point<int>>& GetCachedPoints() const { return mCachedPoints; }
    const juce::Path& GetPath() const { return mPath; }

  private:
    // The area a segment between two cached points covers, with the tube's
    // thickness around it, in the cable editor's coordinates.
    juce::Rectangle<int> SegmentArea(juce::Point<int> a, juce::Point<int> b) const;

    std::array<juce::Colour, kShadeCount> mColours;
    int mThickness = kDefaultThickness;
    uint64_t mPointCount;
    std::vector<juce::Point<int>> mCachedPoints;
    juce::Path mPath;
};

} // namespace Norvane::JuceNorvaneLib
