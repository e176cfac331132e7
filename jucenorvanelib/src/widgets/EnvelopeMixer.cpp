/*
 * Edits five points in a unit square that is shown turned by 45 degrees, as a diamond, with four
 * line segments joining them. UpdateViewFromModel copies the X and Y parameters into mValues,
 * which painting and hit testing then use. A press selects the nearest point within reach, a drag
 * writes its two parameters, optionally with four corner weights, and reloads mValues, and the
 * release ends the edits. Named slots switch segment highlights independently of the mouse.
 */
#include "widgets/EnvelopeMixer.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The visible range is -0.08 to 1.08 on both axes, which leaves room around the diamond for the
// point pictures.
constexpr float kMargin = 0.08f;
constexpr float kSpan = 1.16f;
// About a quarter of pi. A unit square turned by it is the square root of 2 wide, so kShrink fits
// it back into the unit range, and kGrow, its reciprocal, undoes that.
constexpr float kAngle = 0.785379f;
constexpr float kShrink = 0.70710677f;
constexpr float kGrow = 1.4142135f;
const char* const kRoleNames[10] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};

// Turns around the origin; callers subtract the centre (0.5, 0.5) first and add it back
// afterwards.
juce::Point<float> Rotated(juce::Point<float> p, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Only the first ten parameters are required; the corner weights after them may be missing. It
// runs inside the constructor's initialiser list, so a bad list throws before the bindings are
// made.
std::vector<uint32_t> CheckedIds(const std::vector<uint32_t>& ids)
{
    for (size_t i = 0; i < 10; ++i)
        if (i >= ids.size() || ids[i] == kNoParamId)
            throw CException(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") +
                                 kRoleNames[i],
                             __FILE__, __LINE__);
    return ids;
}

} // namespace

EnvelopeMixerAttributes EnvelopeMixer::ReadAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // An absent attribute keeps its default, and text without a leading whole number becomes 0,
    // which the check below refuses for the precisions.
    const auto integer = [&](const char* attribute, int32_t fallback) {
        return reader.Has(attribute)
                   ? static_cast<int32_t>(std::strtol(reader.Resolved(attribute).c_str(), nullptr, 10))
                   : fallback;
    };
    EnvelopeMixerAttributes attributes;
    if (reader.Has("img-path")) {
        const std::string path = reader.Resolved("img-path");
        // The order matters: the picture of point k is at 2k when idle and at 2k + 1 when
        // selected. PaintComponent computes the same index, so entry 5 is the "On" picture of
        // point 2.
        for (int k = 0; k < kPoints; ++k)
            for (const char* state : {"Off.png", "On.png"})
                attributes.mPointImages.push_back(path + std::to_string(k) + state);
    }
    attributes.mMousePrecision = integer("mouse-precision", attributes.mMousePrecision);
    attributes.mFineMousePrecision = integer("mouse-precision-finetune", attributes.mFineMousePrecision);
    attributes.mComputeCoefficients = reader.Bool("compute-coeff", false);
    attributes.mLineColour = reader.Colour("line-color", attributes.mLineColour);
    attributes.mHighlightLineColour = reader.Colour("hl-line-color", attributes.mHighlightLineColour);
    // A drag divides by the precision.
    if (attributes.mMousePrecision == 0 || attributes.mFineMousePrecision == 0)
        NV_THROW("envelopemixer " + name + ": mouse-precision and mouse-precision-finetune must not be 0");
    return attributes;
}

EnvelopeMixer* EnvelopeMixer::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<EnvelopeMixer>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const EnvelopeMixerAttributes attributes = ReadAttributes(node, name, builder);
                   std::vector<uint32_t> ids;
                   for (const int32_t id : params.mParamIds)
                       ids.push_back(static_cast<uint32_t>(id));
                   auto mixer = std::make_unique<EnvelopeMixer>(name, attributes, &builder, ids);
                   // Each picture is stored under "img-path" plus its index, the names that
                   // painting and the size lookup ask for. If one is missing, the exception also
                   // destroys the mixer, still held by its unique_ptr.
                   for (size_t i = 0; i < attributes.mPointImages.size(); ++i)
                       if (!mixer->LoadImageStripAttribute("img-path" + std::to_string(i), attributes.mPointImages[i],
                                                           true))
                           throw CException("Can't find image " + attributes.mPointImages[i] + " for envelopemixer " +
                                                name,
                                            "Norvane::JuceNorvaneLib::EnvelopeMixer::Create", __LINE__);
                   return mixer;
               })
        .release();
}

EnvelopeMixer::EnvelopeMixer(const std::string& name, const EnvelopeMixerAttributes& attributes,
                             IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, CheckedIds(paramIds), this), mAttributes(attributes)
{
    mClickOnMouseDown = true;
    mPrecision = mAttributes.mMousePrecision;
    // The segment number is captured by value, so each pair of slots keeps its own after the loop
    // has moved on.
    for (int segment = 1; segment <= 4; ++segment) {
        const std::string k = std::to_string(segment);
        RegisterSlot<void()>("segment-" + k + "-hl", [this, segment] { SetHighlight(segment, true); });
        RegisterSlot<void()>("segment-" + k + "-no-hl", [this, segment] { SetHighlight(segment, false); });
    }
    // Fills mValues before the first paint; the argument is ignored.
    UpdateViewFromModel(-1);
}

EnvelopeMixer::~EnvelopeMixer()
{
    // Done here, while the members that the slots and the bindings reach through this object still
    // exist.
    EndLife();
}

// An index beyond the bindings gives -1, which lets Write skip a weight parameter that is not
// bound.
int32_t EnvelopeMixer::IdAt(size_t index) const
{
    return index < GetBindings().size() ? static_cast<int32_t>(GetParamIdFromIdx(static_cast<int32_t>(index))) : -1;
}

float EnvelopeMixer::ValueOf(size_t index)
{
    const int32_t id = IdAt(index);
    IParameterController* controller = id == -1 ? nullptr : FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

void EnvelopeMixer::Write(size_t index, float value)
{
    const int32_t id = IdAt(index);
    if (IParameterController* controller = id == -1 ? nullptr : FindBindingController(id))
        controller->SetValue(value, false);
}

// Segments count from 1, the flags from 0. Each segment keeps its own flag, so switching one off
// leaves the others as they were.
void EnvelopeMixer::SetHighlight(int segment, bool on)
{
    mHighlight[static_cast<size_t>(segment - 1)] = on;
    repaint();
}

// Only the lowest highlighted segment is shown. With 2 and 3 both on, 2 is drawn highlighted, and
// 3 takes over once 2 is switched off.
int EnvelopeMixer::GetShownHighlight() const
{
    for (int segment = 1; segment <= 4; ++segment)
        if (mHighlight[static_cast<size_t>(segment - 1)])
            return segment;
    return -1;
}

// Value (0, 0) becomes the left corner of the diamond, (1, 0) the top, (1, 1) the right and (0, 1)
// the bottom. In a 117 x 117 widget (0, 0) turns into (0, 0.5) and lands on pixel (8, 58).
juce::Point<int> EnvelopeMixer::ValueToPixel(juce::Point<float> value) const
{
    const juce::Point<float> o(0.5f, 0.5f);
    const juce::Point<float> turned = o + Rotated(value - o, -kAngle) * kShrink;
    const float px = (turned.x + kMargin) / kSpan * static_cast<float>(getWidth() - 1);
    const float py = (turned.y + kMargin) / kSpan * static_cast<float>(getHeight() - 1);
    return {static_cast<int>(px + 0.5f), static_cast<int>(py + 0.5f)};
}

// Undoes ValueToPixel in reverse: margin, then rotation and scale about the same centre. The
// result may lie outside 0 to 1, as the corners of the widget are outside the diamond.
juce::Point<float> EnvelopeMixer::PixelToValue(juce::Point<float> pixel) const
{
    const auto w = static_cast<float>(std::max(getWidth(), 1));
    const auto h = static_cast<float>(std::max(getHeight(), 1));
    const juce::Point<float> o(0.5f, 0.5f);
    const juce::Point<float> v(pixel.x / w * kSpan - kMargin, pixel.y / h * kSpan - kMargin);
    return o + Rotated(v - o, kAngle) * kGrow;
}

// Walks up to the top-level component, so disabling a parent also stops editing.
bool EnvelopeMixer::Disabled() const
{
    for (const juce::Component* c = this; c; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    const juce::Point<float> value = PixelToValue(event.position);
    int nearest = 0;
    float best = value.getDistanceSquaredFrom(mValues[0]);
    // The strict comparison keeps the lower-numbered point when two are equally near.
    for (int i = 1; i < kPoints; ++i) {
        const float d = value.getDistanceSquaredFrom(mValues[static_cast<size_t>(i)]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (best <= kGrabDistanceSquared) {
        // Selection counts from 1, so that values above 0 mean a point is held.
        mSelected = nearest + 1;
        // No check for -1 here, as CheckedIds has already refused a mixer without its ten point
        // parameters.
        for (const size_t index : {static_cast<size_t>(2 * nearest), static_cast<size_t>(2 * nearest + 1)})
            if (IParameterController* controller = FindBindingController(IdAt(index)))
                controller->BeginEdit();
        mDragPoint = mValues[static_cast<size_t>(nearest)];
        mPrecision = event.mods.isCtrlDown() || event.mods.isRightButtonDown() ? mAttributes.mFineMousePrecision
                                                                                : mAttributes.mMousePrecision;
        // Kept in value units, so the drag compares positions after the rotation, not raw pixels.
        mDragMouse = value;
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelected > 0) {
        const juce::Point<float> value = PixelToValue(event.position);
        const auto precision = static_cast<float>(mPrecision);
        // A precision of -1 follows the mouse exactly and -5 moves a fifth as far. Because of the
        // rotation, a purely horizontal drag changes both values: a tenth of the diamond's width
        // to the right adds 0.1 to x and to y.
        const float x = std::clamp(mDragPoint.x - (value.x - mDragMouse.x) / precision, 0.0f, 1.0f);
        const float y = std::clamp(mDragPoint.y - (value.y - mDragMouse.y) / precision, 0.0f, 1.0f);
        const auto point = static_cast<size_t>(mSelected - 1);
        Write(2 * point, x);
        Write(2 * point + 1, y);
        // The weights of the four corners for the dragged point, in the order left, top, right,
        // bottom. They sum to 1: x = 0.25 and y = 0.5 give 0.375, 0.125, 0.125 and 0.375.
        if (mAttributes.mComputeCoefficients) {
            Write(10, (1.0f - x) * (1.0f - y));
            Write(11, x * (1.0f - y));
            Write(12, x * y);
            Write(13, (1.0f - x) * y);
        }
        // Reads the written values back, so the drawing shows what the controllers hold.
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelected > 0) {
        const auto point = static_cast<size_t>(mSelected - 1);
        for (const size_t index : {2 * point, 2 * point + 1})
            if (IParameterController* controller = FindBindingController(IdAt(index)))
                controller->EndEdit();
    }
    // Cleared even when no point was held; the repaint then returns the picture to its idle state.
    mSelected = -1;
    mDragMouse = {};
    mDragPoint = {};
    repaint();
    SmartComponent::mouseUp(event);
}

// Stores the picture size as a share of the widget's size at load time. A picture 20 wide in a
// widget 200 wide gives 0.1 and is drawn 30 wide once the widget grows to 300. Without a first
// picture or a size the ratio stays as it was.
void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    int w = 0;
    int h = 0;
    if (GetImageAttributeSize("img-path0", w, h) && getWidth() > 0 && getHeight() > 0)
        mImageRatio = {static_cast<float>(w) / static_cast<float>(getWidth()),
                       static_cast<float>(h) / static_cast<float>(getHeight())};
}

// Reloads all five points whatever the id, so callers may pass -1.
void EnvelopeMixer::UpdateViewFromModel(int32_t paramId)
{
    for (size_t k = 0; k < kPoints; ++k)
        mValues[k] = {ValueOf(2 * k), ValueOf(2 * k + 1)};
    repaint();
}

void EnvelopeMixer::PaintComponent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const int shown = GetShownHighlight();
    // Lines come first so that the pictures cover their ends.
    for (int segment = 1; segment <= 4; ++segment) {
        const juce::Point<float> a = ValueToPixel(mValues[static_cast<size_t>(segment - 1)]).toFloat();
        const juce::Point<float> b = ValueToPixel(mValues[static_cast<size_t>(segment)]).toFloat();
        g.setColour(segment == shown ? mAttributes.mHighlightLineColour : mAttributes.mLineColour);
        g.drawLine({a, b}, h * 0.007f);
    }
    const int iw = static_cast<int>(w * mImageRatio.x);
    const int ih = static_cast<int>(h * mImageRatio.y);
    for (int k = 0; k < kPoints; ++k) {
        const int index = 2 * k + (mSelected == k + 1 ? 1 : 0);
        juce::Image* image = GetImageAttribute("img-path" + std::to_string(index));
        // A mixer without "img-path" has no pictures and draws just the lines.
        if (!image || !image->isValid() || iw <= 0 || ih <= 0)
            continue;
        const juce::Point<int> p = ValueToPixel(mValues[static_cast<size_t>(k)]);
        g.setOpacity(1.0f);
        // Centred on the point; the source rectangle is the whole picture, scaled to the current
        // size.
        g.drawImage(*image, p.x - iw / 2, p.y - ih / 2, iw, ih, 0, 0, image->getWidth(), image->getHeight());
    }
}

} // namespace Norvane::JuceNorvaneLib
