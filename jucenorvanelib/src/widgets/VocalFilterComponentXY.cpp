/*
 * Turns a drag into two parameter values and draws the pad from them. mouseDrag confines the
 * pointer to a circle, writes both axes, then calls Refresh, which reads them back; changes from
 * elsewhere reach the same Refresh through UpdateViewFromModel. The parameters are therefore the
 * authority, and mX and mY are a copy for painting. A hidden pad skips the refresh and catches up
 * when its visibility or parent hierarchy changes. The vertical axis is flipped on both ways, as
 * mY counts from the top.
 */
#include "widgets/VocalFilterComponentXY.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

// Ids beyond the second are passed on and bound too, but the dot uses only the first two.
std::vector<uint32_t> TwoAxisParamIds(const std::vector<int32_t>& paramIds, const std::string& name)
{
    if (paramIds.size() < 2)
        NV_THROW(name + ": two parameters required (horizontal, vertical)");
    return {paramIds.begin(), paramIds.end()};
}

// The controller stays owned by its binding, so the reference must not outlive it. A missing
// binding throws from at(), a binding without a controller throws here.
IParameterController& AxisController(IViewControlled& view, size_t axis)
{
    IParameterController* controller = view.GetBindings().at(axis).mController.get();
    if (!controller)
        NV_THROW("An XY pad does not have the parameter controller of its axis " + std::to_string(axis));
    return *controller;
}

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
}

VocalFilterComponentXY::~VocalFilterComponentXY()
{
    // Called while the pad's own members still exist.
    EndLife();
}

// The id check runs inside the factory callback, so a short list throws before a pad is built. The
// caller owns the returned pointer.
VocalFilterComponentXY* VocalFilterComponentXY::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    IParameterControllerGenerator* generator = builder.GetContext().mParameterControllerGenerator;
    return CreateParamBoundWidget<VocalFilterComponentXY>(node, name, builder,
                                                          [&](const ParametersAttributes& params) {
                                                              return std::make_unique<VocalFilterComponentXY>(
                                                                  name, generator,
                                                                  TwoAxisParamIds(params.mParamIds, name));
                                                          })
        .release();
}

juce::Point<float> VocalFilterComponentXY::DotForPointer(int mouseX, int mouseY, int width, int height)
{
    // A pad without area has no fractions to compute; the centre stands in and avoids a division
    // by zero.
    if (width <= 0 || height <= 0)
        return {0.5f, 0.5f};
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    const float dx = static_cast<float>(mouseX) - cx;
    const float dy = static_cast<float>(mouseY) - cy;
    const float d2 = dx * dx + dy * dy;
    const float r2 = cx * cy;
    float px = static_cast<float>(mouseX);
    float py = static_cast<float>(mouseY);
    // Comparing squares leaves the root to pointers outside the circle, where d2 is above zero. s
    // is radius over distance: on a 200 x 200 pad, (300, 100) has dx 200 and radius 100, so s is
    // 0.5 and the dot lands at (200, 100), returned as (1, 0.5).
    if (d2 > r2) {
        const float s = 1.0f / std::sqrt(d2 / r2);
        px = s * dx + cx;
        py = s * dy + cy;
    }
    return {px / static_cast<float>(width), py / static_cast<float>(height)};
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& event)
{
    // A press only arms the drag; the dot stays put until the pointer moves.
    mDragging = true;
    SmartComponent::mouseDown(event);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& event)
{
    mDragging = false;
    SmartComponent::mouseUp(event);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging)
        return;
    const juce::Point<int> at = event.getPosition();
    const juce::Point<float> dot = DotForPointer(at.x, at.y, getWidth(), getHeight());
    // Set before the writes so that they hold even when Refresh returns early on a hidden pad.
    mX = dot.x;
    mY = dot.y;
    AxisController(*this, 0).SetValue(mX, false);
    // A dot a quarter of the way down, mY 0.25, writes 0.75.
    AxisController(*this, 1).SetValue(1.0f - mY, false);
    Refresh();
    SmartComponent::mouseDrag(event);
}

// Replaces the dot with what the parameters hold, so a value altered on its way in shows as
// stored. While showing, both axes need a controller, or AxisController throws.
void VocalFilterComponentXY::Refresh()
{
    if (!isShowing())
        return;
    mX = AxisController(*this, 0).GetValue();
    mY = 1.0f - AxisController(*this, 1).GetValue();
    repaint();
}

void VocalFilterComponentXY::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    Refresh();
}

void VocalFilterComponentXY::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    Refresh();
}

std::string VocalFilterComponentXY::GetShownValueText()
{
    return ShownValueTextOrPadPosition();
}

// Either parameter refreshes both axes, so the id is not needed.
void VocalFilterComponentXY::UpdateViewFromModel(int32_t paramId)
{
    Refresh();
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    // Fixes the height at which the drawing scale is 1; PaintComponent measures later sizes
    // against it.
    mReferenceHeight = getHeight();
    mChildSizes.clear();
    const double width = getWidth() > 0 ? getWidth() : 1;
    const double height = getHeight() > 0 ? getHeight() : 1;
    for (unsigned i = 0; i < GetChildComponentCount(); ++i) {
        const SmartComponent* child = GetChildComponentAt(i);
        // A null child still gets an entry, which keeps the indices in step with the child list.
        mChildSizes.emplace_back(child ? child->getWidth() / width : 0.0, child ? child->getHeight() / height : 0.0);
    }
}

void VocalFilterComponentXY::ResizeSmartComponent()
{
    // Sizes come from the stored fractions, not the current bounds, so rounding does not build up
    // over resizes. A child 50 wide on a pad of 200 keeps 0.25 and becomes 75 on a pad of 301.
    // Before the children are loaded the list is empty and they are left alone.
    for (unsigned i = 0; i < GetChildComponentCount() && i < mChildSizes.size(); ++i) {
        if (SmartComponent* child = GetChildComponentAt(i))
            child->setBounds(child->getX(), child->getY(), static_cast<int>(getWidth() * mChildSizes[i].first + 0.5),
                             static_cast<int>(getHeight() * mChildSizes[i].second + 0.5));
    }
    Refresh();
}

void VocalFilterComponentXY::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const float scale = mReferenceHeight > 0 ? static_cast<float>(height) / static_cast<float>(mReferenceHeight) : 1.0f;
    const float d = 24.0f * scale;
    const float e = d / 2.0f;
    // The dot travels over the pad less its own diameter, which keeps it whole at the edges: width
    // 200 and d 24 put mX 1 at 188 and mX 0 at 12.
    const float lx = (static_cast<float>(width) - d) * mX + e;
    const float ly = (static_cast<float>(height) - d) * mY + e;
    const auto centreX = static_cast<float>(width / 2);
    const auto centreY = static_cast<float>(height / 2);
    // The radius is the distance from the centre to the drawn dot, so the ring passes through it
    // and shrinks to nothing when the dot is centred.
    const float r = std::hypot(lx - centreX, ly - centreY);
    const juce::Colour colour = mForegroundColour;
    g.setColour(colour);
    g.drawEllipse(centreX - r, centreY - r, 2.0f * r, 2.0f * r, 2.0f * scale);
    g.setColour(colour.withMultipliedAlpha(0.2f));
    g.fillEllipse(centreX - r, centreY - r, 2.0f * r, 2.0f * r);
    // Drawn last so that the dot lies over the ring and its fill.
    g.setColour(colour.withMultipliedAlpha(0.8f));
    g.fillEllipse(lx - e, ly - e, d, d);
}

// Values stay as they are; the writes serve to pass the flag on. Only direct children are visited,
// and those that are not parameter views are skipped by the cast.
void VocalFilterComponentXY::NotifyAllParams(bool notify)
{
    // Every bound parameter's current value written back with that flag.
    const auto rewrite = [notify](IViewControlled& view) {
        for (ParamBinding& binding : view.GetBindings())
            if (binding.mController)
                binding.mController->SetValue(binding.mController->GetValue(), notify);
    };
    rewrite(*this);
    for (unsigned i = 0; i < GetChildComponentCount(); ++i)
        if (auto* view = dynamic_cast<IViewControlled*>(GetChildComponentAt(i)))
            rewrite(*view);
}

} // namespace Norvane::JuceNorvaneLib
