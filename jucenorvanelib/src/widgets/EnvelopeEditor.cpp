/*
 * Keeps five envelope points in step with a run of bound parameters, in both directions.
 * UpdatePoints reads the parameters and adds the separate times up along one axis; painting and
 * hit testing use only those cached points. A drag goes the other way: mouseDown picks a point,
 * opens its edits and notes where point and mouse started, mouseDrag writes time and level through
 * the controllers and reads them back, and mouseUp closes the edits. ValueToPixel and PixelToValue
 * link the two coordinate systems through the same four constants.
 */
#include "widgets/EnvelopeEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The visible range in value units: time runs from -0.05 to 4.24 and level from 1.03 at the top to
// -0.03 at the bottom. With times of at most 1 the release end reaches 3 + 0.2 + 1 = 4.2, so each
// point keeps a small margin to the edge.
constexpr float kLeft = 0.05f;
constexpr float kSpanX = 4.29f;
constexpr float kTop = 1.03f;
constexpr float kSpanY = 1.06f;
// Positions in the bound parameter list, not parameter ids.
constexpr int kReleaseIndex = 7;
constexpr int kAlternativeReleaseIndex = 9;
constexpr int kModeIndex = 10;

} // namespace

EnvelopeEditorAttributes EnvelopeEditor::ReadAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // An absent attribute keeps the default from the struct. Text that does not start with a whole
    // number parses as 0, as does "0.5", so for the precisions it ends in the exception below.
    const auto integer = [&](const char* attribute, int32_t fallback) {
        return reader.Has(attribute)
                   ? static_cast<int32_t>(std::strtol(reader.Resolved(attribute).c_str(), nullptr, 10))
                   : fallback;
    };
    EnvelopeEditorAttributes attributes;
    attributes.mMousePrecision = integer("mouse-precision", attributes.mMousePrecision);
    attributes.mFineMousePrecision = integer("mouse-precision-finetune", attributes.mFineMousePrecision);
    attributes.mPoint5LevelLocked = reader.Bool("y5-locked", false);
    attributes.mLineColour = reader.Colour("line-color", attributes.mLineColour);
    // A drag divides by the precision.
    if (attributes.mMousePrecision == 0 || attributes.mFineMousePrecision == 0)
        NV_THROW("envelopeeditor " + name + ": mouse-precision and mouse-precision-finetune must not be 0");
    return attributes;
}

EnvelopeEditor* EnvelopeEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    // release() hands the raw pointer, and with it the ownership, to the caller. The attributes
    // are read before the widget is made, so a bad precision throws without leaving a half-built
    // editor.
    return CreateParamBoundWidget<EnvelopeEditor>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const EnvelopeEditorAttributes attributes = ReadAttributes(node, name, builder);
                   const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                   return std::make_unique<EnvelopeEditor>(name, attributes, &builder, ids);
               })
        .release();
}

EnvelopeEditor::EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                               IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mAttributes(attributes)
{
    mClickOnMouseDown = true;
    mPrecision = mAttributes.mMousePrecision;
    // The bindings can be read here because the IViewControlled base is constructed before this
    // body runs.
    UpdatePoints();
    repaint();
}

EnvelopeEditor::~EnvelopeEditor()
{
    // Called from this destructor because the members and both bases still exist at this point.
    EndLife();
}

// Gives -1 for an index outside the bindings, including the -1 that IndicesOf uses for the missing
// time of point 1, so callers can pass its results on unchecked.
int32_t EnvelopeEditor::IdAt(int index) const
{
    return index >= 0 && index < static_cast<int>(GetBindings().size())
               ? static_cast<int32_t>(GetParamIdFromIdx(index))
               : -1;
}

// A parameter that is not bound, or has no controller, reads as 0. A widget without the mode
// parameter therefore shows the regular release.
float EnvelopeEditor::ValueOf(int index)
{
    const int32_t id = IdAt(index);
    IParameterController* controller = id == -1 ? nullptr : FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

void EnvelopeEditor::Write(int index, float value)
{
    const int32_t id = IdAt(index);
    if (IParameterController* controller = id == -1 ? nullptr : FindBindingController(id))
        controller->SetValue(value, false);
}

// Point 3 gives {3, 4} and point 5 gives {7, 8}. Point 1 needs its own case, since the formula
// would give {-1, 0} only by coincidence of the parameter order.
std::array<int, 2> EnvelopeEditor::IndicesOf(int point) const
{
    if (point == 1)
        return {-1, 0};
    return {2 * point - 3, 2 * point - 2};
}

void EnvelopeEditor::UpdatePoints()
{
    const bool alternative = static_cast<int>(ValueOf(kModeIndex)) == 1;
    const float t1 = ValueOf(1);
    const float t3 = ValueOf(3);
    const float t5 = ValueOf(5);
    const float t7 = ValueOf(alternative ? kAlternativeReleaseIndex : kReleaseIndex);
    mPoints[0] = {0.0f, ValueOf(0)};
    mPoints[1] = {t1, ValueOf(2)};
    mPoints[2] = {t1 + t3, ValueOf(4)};
    mPoints[3] = {t1 + t3 + t5, ValueOf(6)};
    mPoints[4] = {mPoints[3].x + kSustainWidth + t7, ValueOf(8)};
}

// Level grows upwards while pixels grow downwards, hence kTop - y. In a 430 x 107 widget the value
// (0, 1) lands on pixel (5, 3). Adding 0.5 before the cast rounds to the nearest pixel.
juce::Point<int> EnvelopeEditor::ValueToPixel(juce::Point<float> value) const
{
    const float px = (value.x + kLeft) / kSpanX * static_cast<float>(getWidth() - 1);
    const float py = (kTop - value.y) / kSpanY * static_cast<float>(getHeight() - 1);
    return {static_cast<int>(px + 0.5f), static_cast<int>(py + 0.5f)};
}

// Divides by the full size where ValueToPixel uses size - 1, so a round trip may be off by a
// fraction of a pixel. The lower bound of 1 avoids a division by zero before the first layout.
juce::Point<float> EnvelopeEditor::PixelToValue(juce::Point<float> pixel) const
{
    const auto w = static_cast<float>(std::max(getWidth(), 1));
    const auto h = static_cast<float>(std::max(getHeight(), 1));
    return {pixel.x / w * kSpanX - kLeft, kTop - pixel.y / h * kSpanY};
}

// Distance is measured in value units, so the grab zone is 0.1 wide on both axes and on screen
// takes the shape of the widget's scale. On a tie the lower-numbered point wins.
int EnvelopeEditor::FindPointAt(juce::Point<float> value) const
{
    int nearest = -1;
    float best = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
        const float d = value.getDistanceSquaredFrom(mPoints[static_cast<size_t>(i)]);
        if (nearest < 0 || d < best) {
            nearest = i + 1;
            best = d;
        }
    }
    return best > kGrabDistanceSquared ? -1 : nearest;
}

// A disabled ancestor blocks the mouse as well as the editor's own flag.
bool EnvelopeEditor::Disabled() const
{
    for (const juce::Component* c = this; c; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    const juce::Point<float> value = PixelToValue(event.position);
    const int point = FindPointAt(value);
    if (point > 0) {
        mSelected = point;
        // Both parameters open an edit, even if the drag later changes only one; mouseUp closes
        // the same pair.
        for (const int index : IndicesOf(point))
            if (const int32_t id = IdAt(index); id != -1)
                if (IParameterController* controller = FindBindingController(id))
                    controller->BeginEdit();
        const juce::Point<float> at = mPoints[static_cast<size_t>(point - 1)];
        // The time a drag starts from is the point's own parameter, not its position on the axis.
        const int timeIndex = IndicesOf(point)[0];
        // With t1 = 0.4 and t3 = 0.3 point 3 is drawn at 0.7, but its drag must start from 0.3.
        mDragPoint = {timeIndex < 0 ? 0.0f : ValueOf(timeIndex), at.y};
        mDragMouse = value;
        mPrecision = event.mods.isCtrlDown() || event.mods.isRightButtonDown() ? mAttributes.mFineMousePrecision
                                                                                : mAttributes.mMousePrecision;
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelected > 0) {
        const juce::Point<float> value = PixelToValue(event.position);
        // The step is subtracted below, so a negative precision makes the point follow the mouse:
        // -1 moves it one to one, -5 by a fifth of the distance. A positive one reverses the
        // direction.
        const float m = 1.0f / static_cast<float>(mPrecision);
        // Computed from the start of the drag, not from the last event, so clamping loses nothing
        // when the mouse overshoots and returns.
        const float time = std::clamp(mDragPoint.x - (value.x - mDragMouse.x) * m, 0.0f, 1.0f);
        float level = std::clamp(mDragPoint.y - (value.y - mDragMouse.y) * m, 0.0f, 1.0f);
        if (mSelected == kPoints && mAttributes.mPoint5LevelLocked)
            level = mDragPoint.y;
        const std::array<int, 2> indices = IndicesOf(mSelected);
        if (indices[0] >= 0)
            Write(indices[0], time);
        Write(indices[1], level);
        // Moving one time shifts every later point too, so all are rebuilt from the controllers.
        UpdatePoints();
        repaint();
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelected > 0)
        for (const int index : IndicesOf(mSelected))
            if (const int32_t id = IdAt(index); id != -1)
                if (IParameterController* controller = FindBindingController(id))
                    controller->EndEdit();
    mSelected = -1;
    mDragMouse = {};
    mDragPoint = {};
    SmartComponent::mouseUp(event);
}

void EnvelopeEditor::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    mHandleDiameter = static_cast<int>(static_cast<float>(getHeight()) * 0.05f);
    UpdatePoints();
    repaint();
}

// The id is not looked at, because one changed time can move several points.
void EnvelopeEditor::UpdateViewFromModel(int32_t paramId)
{
    UpdatePoints();
    repaint();
}

void EnvelopeEditor::PaintComponent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    std::array<juce::Point<float>, kPoints> p;
    for (int i = 0; i < kPoints; ++i)
        p[static_cast<size_t>(i)] = ValueToPixel(mPoints[static_cast<size_t>(i)]).toFloat();
    // The release bends towards a control point 30 % along and 92 % of the way to the end level,
    // so it changes fast at first and then flattens out.
    const juce::Point<float> control(p[3].x + 0.3f * std::abs(p[4].x - p[3].x), p[3].y + 0.92f * (p[4].y - p[3].y));
    juce::Path line;
    line.startNewSubPath(p[0]);
    for (int i = 1; i < 4; ++i)
        line.lineTo(p[static_cast<size_t>(i)]);
    line.quadraticTo(control, p[4]);
    juce::Path fill;
    // The first point sits inside the left margin, so the area starts at the widget's edge on that
    // point's height; the right side is extended the same way.
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, p[0].y);
    for (int i = 0; i < 4; ++i)
        fill.lineTo(p[static_cast<size_t>(i)]);
    fill.quadraticTo(control, p[4]);
    fill.lineTo(w, p[4].y);
    fill.lineTo(w, h);
    fill.closeSubPath();

    const juce::Colour colour = mAttributes.mLineColour;
    ALookAndFeel::GetInstance().DrawGlowingPath(g, line, h * 0.007f, h * 0.03f, colour);
    if (!fill.isEmpty()) {
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.13f), 0.0f, 0.0f, colour.withAlpha(0.0f), 0.0f, h,
                                               false));
        g.fillPath(fill);
    }
    const int d = mHandleDiameter;
    for (const juce::Point<float>& point : p) {
        const float x = static_cast<float>(static_cast<int>(point.x) - d / 2);
        const float y = static_cast<float>(static_cast<int>(point.y) - d / 2);
        g.setColour(colour);
        g.drawEllipse(x, y, static_cast<float>(d), static_cast<float>(d), h * 0.005f);
        g.setColour(colour.withAlpha(0.5f));
        g.fillEllipse(x + 1.0f, y + 1.0f, static_cast<float>(d - 2), static_cast<float>(d - 2));
    }
}

} // namespace Norvane::JuceNorvaneLib
