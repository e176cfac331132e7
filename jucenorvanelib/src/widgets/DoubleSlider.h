#pragma once
// A slider editing two parameters ("double_knob", "double_fader"): a plain
// drag edits the first binding, a drag begun with Shift or with the right
// button edits the second, and the release returns to the first. A
// double-click sends both current values again instead of resetting.
//
// "discrete-value-offset" applies to whichever binding is current, so both
// parameters must then be discrete: a skin that sets it with a continuous
// parameter among the two is refused when it is built. Message thread only.
#include "widgets/Slider.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class DoubleSlider : public Slider {
  public:
    // Throws CException for "discrete-value-offset" with a continuous parameter.
    DoubleSlider(const std::string& name, const SliderAttributes& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~DoubleSlider() override;

    // Elements "double_knob" and "double_fader". Throws CException on a skin error.
    static DoubleSlider* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    // Makes the binding current and takes its step count.
    void SelectBinding(int32_t index);
    // Throws CException when "discrete-value-offset" is set and a bound parameter is continuous.
    void CheckDiscreteOffset();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    float GetDragSensitivity(const juce::MouseEvent& event) override;
};

} // namespace Norvane::JuceNorvaneLib
