#pragma once
// A slider over a discrete parameter whose steps are its child widgets
// ("stepslider"): one child per item, in skin order. Clicking, dragging or
// releasing on a child acts as on the slider itself (a press jumps to the
// step under the pointer); a frame in the border colour is drawn from the
// first child to the child of the current step. The style is always a
// horizontal bar. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/Slider.h"

#include <string>

namespace Norvane::Wendel {

class StepSlider : public JuceNorvaneLib::Slider, public JuceNorvaneLib::DeclarativeUI::ISmartComponentListener {
  public:
    // Throws CException when the parameter is not discrete.
    StepSlider(const std::string& name, const JuceNorvaneLib::SliderAttributes& attributes,
               JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~StepSlider() override;

    static StepSlider* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                              JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    // Throws CException unless there is one child per item; listens to them.
    void UpdateAfterChildrenLoading() override;
    void PaintOverChildren(juce::Graphics& g) override;

    void onSmartComponentClicked(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                 const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                 const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(JuceNorvaneLib::DeclarativeUI::SmartComponent* child,
                                   const juce::MouseEvent& event) override;

    // The frame over the steps up to the current one; empty without children.
    juce::Rectangle<float> GetFrameBounds();
    // The current step (item index of the bound parameter).
    int32_t GetCurrentStep();
};

} // namespace Norvane::Wendel
