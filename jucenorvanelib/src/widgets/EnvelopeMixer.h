#pragma once
// A vector envelope ("envelopemixer"): five points inside a square mixing
// space joined by four segments, the square drawn turned into a diamond with
// (0, 0) at the left corner, (1, 0) at the top, (1, 1) at the right and
// (0, 1) at the bottom. Dragging a point writes its X and Y and, with
// "compute-coeff", the four bilinear weights of its position against the
// corners. Slots "segment-k-hl" and "segment-k-no-hl" (k = 1 ... 4) highlight
// a segment.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct EnvelopeMixerAttributes {
    std::vector<std::string> mPointImages;
    int32_t mMousePrecision = -1;
    int32_t mFineMousePrecision = -5;
    bool mComputeCoefficients = false;
    juce::Colour mLineColour = juce::Colour(0x00000000);
    juce::Colour mHighlightLineColour = juce::Colour(0x00000000);
};

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kPoints = 5;
    static constexpr float kGrabDistanceSquared = 0.013f;

    // Throws CException naming the first of X0 ... Y4 without a parameter.
    EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~EnvelopeMixer() override;

    static EnvelopeMixer* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilder& builder);
    // Throws CException for a mouse precision of 0.
    static EnvelopeMixerAttributes ReadAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                                                  DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    juce::Point<int> ValueToPixel(juce::Point<float> value) const;
    juce::Point<float> PixelToValue(juce::Point<float> pixel) const;
    juce::Point<float> GetPointValue(int point) const { return mValues[static_cast<size_t>(point)]; }
    // 1 ... 5 for points 0 ... 4, or -1.
    int GetSelectedPoint() const { return mSelected; }
    bool IsSegmentHighlighted(int segment) const { return mHighlight[static_cast<size_t>(segment - 1)]; }
    // 1 ... 4, the first highlighted segment; -1 for none.
    int GetShownHighlight() const;

  private:
    int32_t IdAt(size_t index) const;
    float ValueOf(size_t index);
    void Write(size_t index, float value);
    void SetHighlight(int segment, bool on);
    bool Disabled() const;

    EnvelopeMixerAttributes mAttributes;
    std::array<juce::Point<float>, kPoints> mValues{};
    std::array<bool, 4> mHighlight{};
    int mSelected = -1;
    juce::Point<float> mDragMouse;
    juce::Point<float> mDragPoint;
    int32_t mPrecision = -1;
    juce::Point<float> mImageRatio;
};

} // namespace Norvane::JuceNorvaneLib
