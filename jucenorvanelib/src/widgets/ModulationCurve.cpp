/*
 * Edits and draws a curve whose shape lives in up to four parameters, in the order start, middle
 * x, middle y, end. A press converts pixels to normalised coordinates, grabs the nearest point and
 * opens an edit gesture on its parameters; drags write to them and the release closes the gesture.
 * The m* point values are a copy for drawing and hit tests, refreshed by ReadCurvePoints from the
 * controllers after each write and each model update. The binding order is repeated in
 * ReadCurvePoints, IndicesOf and SetCurvePoint, which must agree.
 */
#include "widgets/ModulationCurve.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The visible area is larger than the unit square: x runs from -0.055 to 1.045 and y from 1.1 at
// the top down to -0.1. The margin leaves room for the dots at the limits and lets them be grabbed
// from outside. X, Y and Normalised share these values, so drawing and mouse stay aligned.
constexpr float kLeftMargin = 0.055f;
constexpr float kSpanX = 1.1f;
constexpr float kTop = 1.1f;
constexpr float kSpanY = 1.2f;

} // namespace

ModulationCurveAttribute ModulationCurve::ReadModulationCurveAttributes(XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    ModulationCurveAttribute attributes;
    // Each colour passes the struct's own default as its fallback, which is fully transparent.
    attributes.mBackgroundColour = reader.Colour("background-color", attributes.mBackgroundColour);
    attributes.mArrowColour = reader.Colour("arrow-color", attributes.mArrowColour);
    attributes.mLineColour = reader.Colour("line-color", attributes.mLineColour);
    return attributes;
}

ModulationCurve* ModulationCurve::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<ModulationCurve>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const ModulationCurveAttribute attributes = ReadModulationCurveAttributes(node, builder);
                   const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                   // The builder itself serves as the controller generator, and the order of the
                   // ids decides which part of the curve each one drives.
                   return std::make_unique<ModulationCurve>(name, attributes, &builder, ids);
               })
        .release();
}

ModulationCurve::ModulationCurve(const std::string& name, const ModulationCurveAttribute& attributes,
                                 IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mAttributes(attributes)
{
    mClickOnMouseDown = true;
    // The base classes are already built here, so the bindings can be read and the first paint
    // shows the model's values.
    ReadCurvePoints();
    repaint();
}

ModulationCurve::~ModulationCurve()
{
    EndLife();
}

int32_t ModulationCurve::IdAt(int index) const
{
    // Fewer than four parameters are allowed: an index past the end gives -1, which ValueOf reads
    // as 0 and SetCurvePoint skips.
    return index < static_cast<int>(GetBindings().size()) ? static_cast<int32_t>(GetParamIdFromIdx(index)) : -1;
}

float ModulationCurve::ValueOf(int index)
{
    const int32_t id = IdAt(index);
    IParameterController* controller = id == -1 ? nullptr : FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

void ModulationCurve::ReadCurvePoints()
{
    // Reading back from the controllers, and not keeping the mouse position, makes the drawing
    // show what the parameters really hold.
    mStart = ValueOf(0);
    mMiddleX = ValueOf(1);
    mMiddleY = ValueOf(2);
    mEnd = ValueOf(3);
}

std::vector<int> ModulationCurve::IndicesOf(int point) const
{
    // The middle point owns two parameters, so its gesture begins and ends on both. An unknown
    // point or kNone gives an empty list, which makes the callers' loops do nothing.
    switch (point) {
    case kStart:
        return {0};
    case kMiddle:
        return {1, 2};
    case kEnd:
        return {3};
    default:
        return {};
    }
}

int ModulationCurve::X(float a) const
{
    // Adding 0.5 before floor rounds to the nearest pixel. With a width of 101, a = 0 gives 0.05 *
    // 100 = pixel 5 and a = 1 gives 95.9, so pixel 96.
    return static_cast<int>(std::floor((a + kLeftMargin) / kSpanX * static_cast<float>(getWidth() - 1) + 0.5f));
}

int ModulationCurve::Y(float b) const
{
    // Subtracting from kTop flips the axis, as pixels grow downwards. With a height of 101, b = 1
    // lands on pixel 8, b = 0.5 on 50 and b = 0 on 92.
    return static_cast<int>(std::floor((kTop - b) / kSpanY * static_cast<float>(getHeight() - 1) + 0.5f));
}

juce::Point<float> ModulationCurve::Normalised(juce::Point<float> position) const
{
    // The lower bound of 1 avoids a division by zero before the component has a size.
    const auto w = static_cast<float>(std::max(getWidth(), 1));
    const auto h = static_cast<float>(std::max(getHeight(), 1));
    return {position.x / w * kSpanX - kLeftMargin, kTop - position.y / h * kSpanY};
}

bool ModulationCurve::Disabled() const
{
    return !isEnabled() || (getParentComponent() && !getParentComponent()->isEnabled());
}

int ModulationCurve::HitTestPoint(float a, float b)
{
    const auto squared = [&](float x, float y) { return (a - x) * (a - x) + (b - y) * (b - y); };
    const float distances[3] = {squared(0.0f, mStart), squared(mMiddleX, mMiddleY), squared(1.0f, mEnd)};
    int nearest = 0;
    // The strict comparison lets the earlier point win a tie, in the order start, middle, end.
    for (int i = 1; i < 3; ++i)
        if (distances[i] < distances[nearest])
            nearest = i;
    // Distances stay squared to save a root: 0.02 is a radius of about 0.141 in normalised units.
    // That is a circle in those units, so on screen it stretches with the component's proportions.
    if (distances[nearest] > kGrabDistanceSquared)
        return kNone;
    // The array index 0 to 2 becomes the enum value 1 to 3. The gesture opened here is closed by
    // mouseUp.
    mGrabbed = nearest + 1;
    for (const int index : IndicesOf(mGrabbed))
        if (IParameterController* controller = FindBindingController(IdAt(index)))
            controller->BeginEdit();
    // Start and end keep their fixed x, while the middle takes the x of the press. The y is that
    // of the press, not the stored value, so the point goes to the mouse instead of keeping an
    // offset.
    mGrabOrigin = {mGrabbed == kStart ? 0.0f : mGrabbed == kEnd ? 1.0f : a, b};
    return mGrabbed;
}

void ModulationCurve::SetCurvePoint(int point, float a, float b)
{
    const auto write = [&](int index, float value) {
        const int32_t id = IdAt(index);
        if (IParameterController* controller = id == -1 ? nullptr : FindBindingController(id))
            controller->SetValue(value, false);
    };
    // For the start and end points a is ignored, since they move only vertically.
    if (point == kStart) {
        write(0, b);
    } else if (point == kMiddle) {
        write(1, a);
        write(2, b);
    } else if (point == kEnd) {
        write(3, b);
    }
}

void ModulationCurve::mouseDown(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    mDown = Normalised(event.position);
    // The press already moves the point to the mouse, before any drag.
    if (HitTestPoint(mDown.x, mDown.y) != kNone) {
        // A press in the margin next to a point must not store a value outside the parameter's range.
        SetCurvePoint(mGrabbed, std::clamp(mDown.x, 0.0f, 1.0f), std::clamp(mDown.y, 0.0f, 1.0f));
        ReadCurvePoints();
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mGrabbed != kNone) {
        const juce::Point<float> now = Normalised(event.position);
        // An end point pressed at (0.97, 0.42) and dragged to (0.60, 0.70) gives a = 0.60 - 0.97 +
        // 1 = 0.63, which SetCurvePoint ignores, and b = 0.70. The clamp keeps a drag outside the
        // component within 0 to 1.
        const float a = std::clamp(now.x - mDown.x + mGrabOrigin.x, 0.0f, 1.0f);
        const float b = std::clamp(now.y - mDown.y + mGrabOrigin.y, 0.0f, 1.0f);
        SetCurvePoint(mGrabbed, a, b);
        ReadCurvePoints();
        repaint();
    }
    SmartComponent::mouseDrag(event);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mGrabbed != kNone) {
        // Ends the gesture on the same parameters HitTestPoint began it on, so mGrabbed may be
        // cleared only after this loop.
        for (const int index : IndicesOf(mGrabbed))
            if (IParameterController* controller = FindBindingController(IdAt(index)))
                controller->EndEdit();
        mGrabbed = kNone;
    }
    SmartComponent::mouseUp(event);
}

void ModulationCurve::UpdateViewFromModel(int32_t paramId)
{
    // The id isn't examined: whichever parameter changed, the whole set is read again.
    ReadCurvePoints();
    repaint();
}

void ModulationCurve::PaintComponent(juce::Graphics& g)
{
    const auto h = static_cast<float>(getHeight());
    g.fillAll(mAttributes.mBackgroundColour);
    // Sizes follow the height alone: at 200 pixels the lines are 2 thick, the dots 8 across and
    // the arrow heads 8 by 16.
    const float thickness = 0.01f * h;
    g.setColour(mAttributes.mArrowColour);
    g.drawArrow({static_cast<float>(X(0.0f)), static_cast<float>(Y(0.0f)), static_cast<float>(X(0.0f)),
                 static_cast<float>(Y(1.0f))},
                thickness, 0.04f * h, 0.08f * h);
    // The horizontal axis sits at half height, b = 0.5, and not at the bottom of the square.
    g.drawArrow({static_cast<float>(X(0.0f)), static_cast<float>(Y(0.5f)), static_cast<float>(X(1.0f)),
                 static_cast<float>(Y(0.5f))},
                thickness, 0.04f * h, 0.08f * h);
    g.setColour(mAttributes.mLineColour);
    const float d = 0.04f * h;
    const juce::Point<float> start(static_cast<float>(X(0.0f)), static_cast<float>(Y(mStart)));
    const juce::Point<float> middle(static_cast<float>(X(mMiddleX)), static_cast<float>(Y(mMiddleY)));
    const juce::Point<float> end(static_cast<float>(X(1.0f)), static_cast<float>(Y(mEnd)));
    for (const juce::Point<float>& p : {start, end, middle})
        g.fillEllipse(p.x - d / 2.0f, p.y - d / 2.0f, d, d);
    juce::Path curve;
    curve.startNewSubPath(start);
    // The middle dot pulls the curve without lying on it in general: with start and end at 0 and
    // the middle at (0.5, 1), the curve peaks at 0.5, as the control point weighs one half there.
    curve.quadraticTo(middle, end);
    g.strokePath(curve, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Norvane::JuceNorvaneLib
