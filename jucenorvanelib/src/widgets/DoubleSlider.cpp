/*
 * Runs one slider over two parameter bindings by changing the current binding around a mouse
 * gesture. mouseDown picks the binding before the base class handles the press, and mouseUp goes
 * back to the first after the base class has finished. SelectBinding also refreshes the step
 * count, so the count and the current parameter change together.
 */
#include "widgets/DoubleSlider.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

std::vector<uint32_t> FirstId(int32_t paramId)
{
    return {static_cast<uint32_t>(paramId)};
}

} // namespace

DoubleSlider* DoubleSlider::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    SliderAttributes attributes;
    ReadAttributes(attributes, node, builder);
    std::unique_ptr<DoubleSlider> slider =
        CreateParamBoundWidget<DoubleSlider>(node, name, builder, [&](const ParametersAttributes& params) {
            auto made = std::make_unique<DoubleSlider>(name, attributes, context.mParameterControllerGenerator,
                                                       FirstId(params.mParamId));
            LoadSliderImage(*made, attributes, "double slider");
            made->FitToImage(kImageAttribute);
            return made;
        });
    // The check and the selection wait for the widget that CreateParamBoundWidget returns, since
    // the constructor is given only the first id.
    slider->CheckDiscreteOffset();
    slider->SelectBinding(0);
    return slider.release();
}

DoubleSlider::DoubleSlider(const std::string& name, const SliderAttributes& attributes,
                           IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : Slider(name, attributes, generator, paramIds)
{
    SelectBinding(0);
}

DoubleSlider::~DoubleSlider()
{
    EndLife();
}

void DoubleSlider::CheckDiscreteOffset()
{
    if (mDiscreteValueOffset == 0)
        return;
    // A binding without a controller counts as not discrete, so it throws as well when an offset
    // is set.
    for (ParamBinding& binding : GetBindings())
        if (!binding.mController || !binding.mController->IsDiscrete())
            NV_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");
}

void DoubleSlider::SelectBinding(int32_t index)
{
    std::vector<ParamBinding>& bindings = GetBindings();
    if (bindings.empty())
        return;
    // An index out of range goes to the nearest binding: with a single binding, 1 becomes 0 and a
    // Shift drag edits that one parameter.
    const size_t chosen = static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(bindings.size()) - 1));
    IParameterController* controller = bindings[chosen].mController.get();
    // A continuous binding with an offset was refused at creation; here it only shows no steps.
    mDiscreteCount = controller && controller->IsDiscrete() ? static_cast<float>(controller->GetItemCount()) : -1.0f;
    SelectParamIdx(static_cast<int32_t>(chosen));
}

void DoubleSlider::mouseDown(const juce::MouseEvent& event)
{
    // Shift together with the right button runs both branches, so the learn call is made once
    // before the switch to the second binding and once after it.
    if (event.mods.isRightButtonDown()) {
        GetParameterController(-1).SelectForLearn(true);
        SelectBinding(1);
    }
    if (event.mods.isShiftDown()) {
        SelectBinding(1);
        GetParameterController(-1).SelectForLearn(event.mods.isRightButtonDown());
    }
    // The base class comes last so that it handles the press with the binding chosen above.
    Slider::mouseDown(event);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& event)
{
    // The release may end this widget's life, so the watch is taken first and the members are
    // touched afterwards only if it is still alive.
    const LifeWatch self = GetLifeWatch();
    Slider::mouseUp(event);
    if (self.IsAlive())
        SelectBinding(0);
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Both parameters, whichever binding is current.
    for (ParamBinding& binding : GetBindings())
        if (binding.mController)
            binding.mController->SetValue(binding.mController->GetValue(), true);
}

float DoubleSlider::GetDragSensitivity(const juce::MouseEvent& event)
{
    // This path skips the base method, so fine mode has to be cleared here; with Ctrl held the
    // base class decides.
    if (!event.mods.isCtrlDown()) {
        mFineMode = false;
        return 250.0f;
    }
    return Slider::GetDragSensitivity(event);
}

} // namespace Norvane::JuceNorvaneLib
