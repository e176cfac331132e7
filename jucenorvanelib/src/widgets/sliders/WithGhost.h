#pragma once
// Slider feature: the ghost value (what a hardware control stands for while a
// takeover mode holds the parameter back, delivered through SetGhostValue;
// negative withdraws it) drawn as the stretch between the slider's value and
// the ghost in "ghost-color". Only the bases with a value range draw it.
#include "LookAndFeel/AColour.h"
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived> class WithGhost : public SliderFeature<WithGhost<Derived>, Derived> {
  public:
    static inline const std::string kGhostColor = "ghost-color";

    void Init(const DeclarativeUI::XmlNode* node, const std::string&, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        mGhostColour = AColour::GetOptionalColourAttribute(kGhostColor, node, style, mGhostColour,
                                                           builder.GetContext().mConstants);
    }

    // Every delivery repaints, also of the same value.
    void OnGhostValue(int32_t, float) { this->GetSlider().repaint(); }

    void Paint(juce::Graphics& g)
    {
        Derived& slider = this->GetSlider();
        float ghost = slider.mGhostValue;
        if (!(ghost >= 0.0f))
            return;
        if (slider.mReverse)
            ghost = 1.0f - ghost;
        const float value = slider.GetNormalizedValue(-1);
        const int32_t first = SliderFeatureSupport::BindingId(slider, 0);
        slider.PaintValueRange(g, value, ghost - value, mGhostColour, SliderFeatureSupport::OverlayOf(slider, first));
    }

    juce::Colour mGhostColour{0x3fffffffu};
};

} // namespace Norvane::JuceNorvaneLib
