/*
 * Lets a row of child widgets act as the steps of a horizontal bar slider and frames those up to
 * the current one. The constructor insists on a discrete parameter, and UpdateAfterChildrenLoading
 * then matches children to items and listens to them. Mouse events on a child are converted to the
 * slider's coordinates and handed to the Slider base, while painting derives the frame from the
 * parameter's item index and the children's bounds.
 */
#include "StepSlider.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

#include <algorithm>

namespace Norvane::Wendel {

using namespace JuceNorvaneLib::DeclarativeUI;
using JuceNorvaneLib::IParameterController;
using JuceNorvaneLib::SliderAttributes;

namespace {

const char* const kLocation = "Norvane::Wendel::StepSlider";

// Works on its own copy, so the style can be forced inside the initialiser list while the caller's
// attributes stay as they were.
SliderAttributes WithBarStyle(SliderAttributes attributes)
{
    attributes.mStyle = JuceNorvaneLib::kHorizontalBar;
    return attributes;
}

} // namespace

StepSlider::StepSlider(const std::string& name, const SliderAttributes& attributes,
                       IParameterControllerGenerator* generator, int32_t paramId)
    : Slider(name, WithBarStyle(attributes), generator, paramId), ISmartComponentListener(name)
{
    IParameterController* controller = GetBindings().empty() ? nullptr : GetBindings().front().mController.get();
    // Later methods dereference the first binding's controller without a check and rely on this
    // one.
    if (!controller || !controller->IsDiscrete())
        throw CException("[StepSlider] The assigned parameter is not discrete", kLocation, __LINE__);
    // A press on a step selects it: the bar jumps wherever it is pressed.
    SetJumpOnlyOffCursor(false);
}

StepSlider::~StepSlider()
{
    // The children hold a pointer to this listener, so it is withdrawn while they can still be
    // reached through the base class.
    for (size_t i = 0; i < GetChildComponentCount(); ++i)
        if (SmartComponent* child = GetChildComponentAt(static_cast<unsigned>(i)))
            child->RemoveListener(this);
    EndLife();
}

StepSlider* StepSlider::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    SliderAttributes attributes;
    Slider::ReadAttributes(attributes, node, builder);
    return CreateParamBoundWidget<StepSlider>(node, name, builder,
                                              [&](const ParametersAttributes& params) {
                                                  return std::make_unique<StepSlider>(
                                                      name, attributes,
                                                      builder.GetContext().mParameterControllerGenerator,
                                                      params.mParamId);
                                              })
        .release();
}

void StepSlider::UpdateAfterChildrenLoading()
{
    Slider::UpdateAfterChildrenLoading();
    IParameterController& controller = *GetBindings().front().mController;
    // Checked before any listener is added, so a mismatch, such as three children for four items,
    // throws with none attached.
    if (static_cast<int32_t>(GetChildComponentCount()) != controller.GetItemCount())
        throw CException("[StepSlider] The nb discrete values of the parameter and the nb of children are not equal",
                         kLocation, __LINE__);
    for (size_t i = 0; i < GetChildComponentCount(); ++i)
        if (SmartComponent* child = GetChildComponentAt(static_cast<unsigned>(i))) {
            // The press reaches the slider at once, so a drag that follows
            // it moves from the pressed step.
            child->mClickOnMouseDown = true;
            child->AddListener(this);
        }
}

void StepSlider::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent& event)
{
    // The event arrives in the child's coordinates: a press at x = 5 in a child placed at 60
    // becomes 65 in the slider. Naming Slider explicitly calls the base handler directly, without
    // virtual dispatch.
    Slider::mouseDown(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent& event)
{
    Slider::mouseUp(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent& event)
{
    // JUCE keeps sending a drag to the child that was pressed, even beyond its bounds. After
    // conversion the position is still right for the slider, so a drag can cross into other steps.
    Slider::mouseDrag(event.getEventRelativeTo(this));
}

int32_t StepSlider::GetCurrentStep()
{
    IParameterController& controller = *GetBindings().front().mController;
    // A negative item index counts as step 0, which also makes the conversion to size_t in
    // GetFrameBounds valid.
    return std::max(controller.GetItemIndex(), 0);
}

juce::Rectangle<float> StepSlider::GetFrameBounds()
{
    const size_t count = GetChildComponentCount();
    if (count == 0)
        return {};
    SmartComponent* first = GetChildComponentAt(0);
    // Limited to the last child, so an index beyond the children still gives a valid frame.
    SmartComponent* current =
        GetChildComponentAt(static_cast<unsigned>(std::min(static_cast<size_t>(GetCurrentStep()), count - 1)));
    if (!first || !current)
        return {};
    // Spans from the first child's left edge to the current child's right edge, and from the first
    // child's top to the bottom of the slider. With children 20 wide at 0, 20 and 40, step 1 gives
    // a width of 40.
    return {static_cast<float>(first->getX()), static_cast<float>(first->getY()),
            static_cast<float>(current->getRight() - first->getX()), static_cast<float>(getHeight() - first->getY())};
}

void StepSlider::PaintOverChildren(juce::Graphics& g)
{
    // The base paints first, so that the frame ends up on top of it.
    Slider::PaintOverChildren(g);
    if (!mBorder)
        return;
    const juce::Rectangle<float> frame = GetFrameBounds();
    if (frame.isEmpty())
        return;
    g.setColour(mBorderColour);
    g.drawRect(frame, GetOutlineThickness());
}

} // namespace Norvane::Wendel
