#pragma once
// An image-strip knob ("hoverable_knob") with a second strip shown while the
// pointer is over it, and a circular hit area. The hover strip may be larger
// than the normal one (a glow around the knob): it fills the component while
// the normal strip is drawn centred, scaled by the ratio of the two strips'
// widths, so both line up. Everything else is the slider's behaviour.
//
// Message thread only.
#include "widgets/Slider.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class HoverableSlider : public Slider {
  public:
    static constexpr const char* kHoverImageAttribute = "hover-image";

    using Slider::Slider;

    // Element "hoverable_knob": the slider's attributes with a required
    // "image" strip and "hover-image" strip, and "hit-radius" (used above 0).
    // Throws CException on a skin error.
    static HoverableSlider* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    // Inside the circle of radius W/2 x sqrt(hit radius factor), then the
    // strip's transparency decides.
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;

    // The normal strip's width over the hover strip's (1 when the hover strip
    // has no width).
    float GetScale();
    const std::string& GetCurrentImageAttribute() const { return mCurrentImageAttribute; }
    float GetHitRadiusFactor() const { return mHitRadiusFactor; }
    void SetHitRadiusFactor(float factor) { mHitRadiusFactor = factor; }

  private:
    std::string mCurrentImageAttribute = kImageAttribute;
    float mHitRadiusFactor = 1.0f;
};

} // namespace Norvane::JuceNorvaneLib
