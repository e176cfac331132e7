/*
 * Moves a pin in its parent in step with two parameter values. A drag turns the pin's position
 * into two values, writes them to the axis controllers, and UpdatePosition reads them back to
 * place the pin; a change from the model enters at UpdatePosition too, but may glide. A glide is a
 * start, a target and a start time, from which each timer tick works out the position afresh.
 */
#include "widgets/XYParameterPin.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"
#include "widgets/VocalFilterComponentXY.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

void XYParameterPinTimer::timerCallback()
{
    if (mOwner)
        mOwner->GlideStep();
}

XYParameterPin::XYParameterPin(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    // A component under construction has not been added to a parent yet, so UpdatePosition repeats
    // this lookup while mParent is null.
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
}

XYParameterPin::~XYParameterPin()
{
    // The timer holds a raw pointer to this pin, so it goes first and no tick can reach a pin
    // being torn down.
    mTimer.reset();
    EndLife();
}

XYParameterPin* XYParameterPin::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    return CreateParamBoundWidget<XYParameterPin>(node, name, builder,
                                                  [&](const ParametersAttributes& params) {
                                                      auto pin = std::make_unique<XYParameterPin>(
                                                          name, context.mParameterControllerGenerator,
                                                          TwoAxisParamIds(params.mParamIds, name));
                                                      // Without the attribute the glide time stays 0 and
                                                      // no timer is made.
                                                      if (reader.Has("time-ms"))
                                                          pin->SetGlideTime(std::stoi(reader.Raw("time-ms")));
                                                      return pin;
                                                  })
        .release();
}

void XYParameterPin::SetGlideTime(int32_t milliseconds)
{
    mGlideTime = milliseconds;
    // Without a positive glide time the pin jumps: no timer, and no division by it.
    mTimer = milliseconds > 0 ? std::make_unique<XYParameterPinTimer>(this) : nullptr;
}

// Inverse of the placement in UpdatePosition. In a 200 x 120 parent a 20 x 20 pin can travel 180
// by 100, so (45, 25) gives 0.25 and 1 - 0.25 = 0.75. Positions outside the parent are clamped to
// 0..1.
juce::Point<float> XYParameterPin::ToNormalised(int x, int y) const
{
    if (!mParent)
        return {};
    const int travelX = mParent->getWidth() - getWidth();
    const int travelY = mParent->getHeight() - getHeight();
    const float nx = travelX > 0 ? std::clamp(static_cast<float>(x) / static_cast<float>(travelX), 0.0f, 1.0f) : 0.0f;
    const float ny =
        travelY > 0 ? 1.0f - std::clamp(static_cast<float>(y) / static_cast<float>(travelY), 0.0f, 1.0f) : 0.0f;
    return {nx, ny};
}

void XYParameterPin::mouseDown(const juce::MouseEvent& event)
{
    mDragStart = getPosition();
    SmartComponent::mouseDown(event);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& event)
{
    // Differences of the float positions, to the nearest integer (ties to even).
    const juce::Point<float> moved = event.position - event.mouseDownPosition;
    // The whole offset is added to the position at the press, so rounding does not build up from
    // one event to the next.
    const int nx = mDragStart.x + static_cast<int>(std::nearbyint(moved.x));
    const int ny = mDragStart.y + static_cast<int>(std::nearbyint(moved.y));
    if (mParent) {
        const juce::Point<float> values = ToNormalised(nx, ny);
        // Both values must be written before UpdatePosition below, which places the pin from the
        // controllers and not from the mouse; that keeps it inside the parent when the mouse
        // leaves.
        AxisController(*this, 0).SetValue(values.x, false);
        AxisController(*this, 1).SetValue(values.y, false);
    }
    UpdatePosition(false);
    SmartComponent::mouseDrag(event);
}

void XYParameterPin::parentSizeChanged()
{
    UpdatePosition(false);
}

void XYParameterPin::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    UpdatePosition(false);
}

std::string XYParameterPin::GetShownValueText()
{
    return ShownValueTextOrPadPosition();
}

void XYParameterPin::UpdateViewFromModel(int32_t paramId)
{
    // Either parameter's change recomputes both axes, so the id is not needed.
    UpdatePosition(true);
}

void XYParameterPin::UpdatePosition(bool animate)
{
    if (!mParent)
        mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    mX = AxisController(*this, 0).GetValue();
    mY = AxisController(*this, 1).GetValue();
    int px = 0;
    int py = 0;
    if (mParent) {
        // With a 200 x 120 parent, a 20 x 20 pin and values 0.25 and 0.75, px is 180 * 0.25 = 45
        // and py is 120 - 75 - 20 = 25. The y axis is flipped so that larger values stand higher.
        px = static_cast<int>(static_cast<float>(mParent->getWidth() - getWidth()) * mX);
        py = mParent->getHeight() - static_cast<int>(static_cast<float>(mParent->getHeight() - getHeight()) * mY) -
             getHeight();
    }
    // Read before mPlaced is set, so the first placement jumps instead of gliding in from the
    // initial position.
    const bool glide = mGlideTime > 0 && mTimer && animate && mPlaced;
    mPlaced = true;
    if (glide)
        GlideTo(px, py);
    else
        setBounds(px, py, getWidth(), getHeight());
}

void XYParameterPin::GlideTo(int x, int y)
{
    // Starting from the current position lets a new target take over in the middle of a glide
    // without a jump.
    mGlideStart = getPosition();
    mGlideTarget = {x, y};
    mGlideStartMs = SteadyMilliseconds();
    if (mTimer->isTimerRunning())
        mTimer->stopTimer();
    mTimer->startTimer(kGlideStepMs);
}

void XYParameterPin::GlideStep()
{
    // Progress comes from elapsed time, not from counted ticks, so late ticks do not lengthen the
    // glide. With a glide time of 200, 50 ms after the start t is 0.25, and a pin going from x 40
    // to 80 stands at 50.
    const double t = mGlideTime > 0
                         ? static_cast<double>(SteadyMilliseconds() - mGlideStartMs) / static_cast<double>(mGlideTime)
                         : 1.0;
    if (t >= 1.0) {
        // Sets the exact target, since the last tick rarely falls on t = 1.
        setTopLeftPosition(mGlideTarget);
        if (mTimer)
            mTimer->stopTimer();
        return;
    }
    setTopLeftPosition(static_cast<int>(mGlideStart.x * (1.0 - t) + mGlideTarget.x * t),
                       static_cast<int>(mGlideStart.y * (1.0 - t) + mGlideTarget.y * t));
}

} // namespace Norvane::JuceNorvaneLib
