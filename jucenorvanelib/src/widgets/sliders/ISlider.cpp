/*
 * Implements the base slider: reading its skin attributes, converting between GUI positions and
 * parameter values, and turning mouse and wheel input into writes. A GUI position is the
 * normalized value, mirrored when the slider is reversed. Press, drag, wheel and double-click end
 * up in SetGuiValueNormalized, which snaps or rounds, writes and signals. Writes made by gestures
 * sit inside edit brackets, so that each BeginEdit on a controller is paired with an EndEdit.
 * After a release, the timer can ramp the value back to its default under a bracket of its own.
 */
#include "widgets/sliders/ISlider.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Params/XmlDocument.h"
#include "widgets/RoundToPrecision.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "math/mapping/PotardMappingUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Marker that GetCustomSensitivity returns for no custom value. Only its magnitude is tested; its
// sign still gives the drag direction.
constexpr float kNoCustomSensitivity = 1000.0f;
// Position change per pixel: 0.004 covers the full range in 250 pixels, the fine one below in
// 4000.
constexpr float kNormalSensitivity = 0.004f;
constexpr float kFineSensitivity = 0.00025f;
// A wheel delta of 0.5 counts as a drag of 10 pixels.
constexpr float kWheelPixelsPerUnit = 20.0f;

// The leading decimal number of the text (white space skipped, the rest
// ignored); 0 when there is none.
float LeadingFloat(const XmlAttribute* attribute)
{
    return std::strtof(XmlTools::AttributeValue(attribute).c_str(), nullptr);
}

// Same reading for integers: text without a leading number gives 0, and a number beyond 32 bits is
// clamped to the nearest limit instead of wrapping.
int LeadingInt(const XmlAttribute* attribute)
{
    const long value = std::strtol(XmlTools::AttributeValue(attribute).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Discrete index of a position: trunc(n x position) kept in 0 .. n - 1.
int32_t DiscreteIndex(int32_t count, float position)
{
    // Splits 0 .. 1 into equal slots: with 4 items, 0.5 gives 2, and 1.0 gives 4, brought back to
    // 3. Writing index 2 as 2 / 3 and reading it again gives trunc(2.67) = 2, so a stored index
    // survives the round trip.
    const float scaled = std::trunc(static_cast<float>(count) * position);
    // Negated so that NaN lands on index 0 along with negative positions.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(scaled);
}

bool AnyAssignMode(const MidiAssignable* state)
{
    return state && (state->IsMidiLearnOn() || state->IsMapModeOn() || state->IsAutomationModeOn());
}

} // namespace

// ---------------------------------------------------------------------------
// Attributes

ISliderAttribute::ISliderAttribute()
    : mMapping(0.0f, 1.0f, -1, -1, MappingTools::GetPotardMapping(GetDefaultSliderMappingName()))
{
}

const std::string& GetDefaultSliderMappingName()
{
    static const std::string name = "linear";
    return name;
}

// Fills the attributes from the element, else from its predefined style. Most absent keys leave
// the field as the caller set it; the orientation and the two precisions are overwritten in any
// case.
void ReadSliderAttributes(const XmlNode* node, UIBuilder& builder, ISliderAttribute& attributes)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, {});
    const auto readBool = [&](const char* key, bool& field) {
        if (const XmlAttribute* attribute = FindAttribute(key, node, style))
            field = XmlTools::ReadBoolAttribute(attribute, key, &context.mConstants);
    };
    // Orientation 0 is horizontal and 1 vertical; without the attribute the slider becomes
    // vertical.
    bool horizontal = false;
    readBool("horizontal", horizontal);
    attributes.mOrientation = horizontal ? 0 : 1;
    readBool("reverse", attributes.mReverse);
    readBool("fine-tune", attributes.mFineTune);
    readBool("follow-mouse", attributes.mFollowMouse);
    readBool("use-wheel", attributes.mUseWheel);
    readBool("discrete-wheel", attributes.mDiscreteWheel);

    const XmlAttribute* curve = FindAttribute("mapping", node, style);
    const XmlAttribute* minimum = FindAttribute("mapping-min", node, style);
    const XmlAttribute* maximum = FindAttribute("mapping-max", node, style);
    // One of the three attributes is enough to ask for an own mapping, and then both bounds are
    // required; only the curve has a default. The mapping is made with precisions of -1 because
    // the constructor puts in the attribute precisions later.
    if (curve || minimum || maximum) {
        const std::string curveName = curve ? XmlTools::AttributeValue(curve) : GetDefaultSliderMappingName();
        XmlTools::RequireAttribute(minimum, "jucenorvanelib/src/widgets/sliders/ISlider", __LINE__, "mapping-min", "");
        XmlTools::RequireAttribute(maximum, "jucenorvanelib/src/widgets/sliders/ISlider", __LINE__, "mapping-max", "");
        attributes.mHasMapping = true;
        attributes.mMapping = MappingTools::Mapping(LeadingFloat(minimum), LeadingFloat(maximum), -1, -1,
                                                    MappingTools::GetPotardMapping(curveName));
    }

    const XmlAttribute* precision = FindAttribute("mapping-precision", node, style);
    const XmlAttribute* finePrecision = FindAttribute("mapping-precision-finetune", node, style);
    // -1 stands for no precision given, which the constructor tests before it overrides the
    // mapping.
    attributes.mMappingPrecision = precision ? LeadingInt(precision) : -1;
    attributes.mMappingPrecisionFineTune = finePrecision ? LeadingInt(finePrecision) : -1;
    attributes.mHasPrecision = precision || finePrecision;

    // The current field serves as the default, so an absent attribute changes nothing.
    attributes.mAutomaticResetMs = TruncateToInt(GetDoubleAttribute(
        "automatic-reset-ms", node, style, attributes.mAutomaticResetMs, context.mNumericConstants, kNoMaximum));
    attributes.mDiscreteValueOffset = TruncateToInt(GetDoubleAttribute(
        "discrete-value-offset", node, style, attributes.mDiscreteValueOffset, context.mNumericConstants, kNoMaximum));
}

// Combines names joined by + into a bit mask: "ctrl+shift" gives kModifierCtrl | kModifierShift.
// Names are case-sensitive, ctrl and cmd share one flag, empty pieces are skipped and an unknown
// name throws.
int ParseMouseModifiers(const std::string& text)
{
    std::vector<std::string> names;
    SplitString(text, names, "+", false);
    int flags = 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (name == "left")
            flags |= kModifierLeft;
        else if (name == "right")
            flags |= kModifierRight;
        else if (name == "middle")
            flags |= kModifierMiddle;
        else if (name == "ctrl" || name == "cmd")
            flags |= kModifierCtrl;
        else if (name == "shift")
            flags |= kModifierShift;
        else if (name == "alt")
            flags |= kModifierAlt;
        else
            throw CException("unknown mouse modifier '" + name + "'", "jucenorvanelib/src/widgets/sliders/ISlider",
                             __LINE__);
    }
    return flags;
}

int ReadMouseModifierAttribute(const std::string& key, const XmlNode* node, const XmlNode* style, int defaultFlags,
                               UIBuilder& builder)
{
    const std::string text = GetStringAttribute(key, node, style, "", builder.GetContext().mConstants);
    // The default applies to an empty text only; a lone "+" is parsed and gives no flags.
    return text.empty() ? defaultFlags : ParseMouseModifiers(text);
}

// ---------------------------------------------------------------------------
// Automatic reset

ISliderTimerReset::~ISliderTimerReset()
{
    // Stopped here, before the members go, so that no callback runs on a partly destroyed timer
    // object.
    stopTimer();
}

int ISliderTimerReset::StepCount() const
{
    // One step per 10 ms begun: 95 ms gives 10 steps, 0 ms gives none.
    return static_cast<int>(std::ceil(static_cast<float>(mDurationMs) * 0.1f));
}

// Ramps from the current position to the default, one timer tick per step. The edit opened here
// stays open over the whole ramp, and the last tick or Stop closes it. A duration of 0 or less
// starts no ramp.
void ISliderTimerReset::StartReset()
{
    if (!mSlider)
        return;
    stopTimer();
    mStepsLeft = StepCount();
    mStartValue = mSlider->GetNormalizedValue(-1);
    if (mDurationMs > 0) {
        mSlider->OpenEdit(mBracket, -1);
        startTimer(std::min(mDurationMs, 10));
    } else {
        mSlider->CloseEdit(mBracket);
    }
}

// Ends a ramp early and leaves the value where the last step put it. Calling it with no ramp
// running is harmless, as CloseEdit ignores a closed bracket.
void ISliderTimerReset::Stop()
{
    stopTimer();
    mStepsLeft = 0;
    if (mSlider)
        mSlider->CloseEdit(mBracket);
}

void ISliderTimerReset::timerCallback()
{
    if (!mSlider)
        return;
    // Each tick stops the timer and starts it again below, because the period can differ from step
    // to step.
    stopTimer();
    const int steps = StepCount();
    float target = static_cast<float>(mSlider->GetParameterController(-1).GetDefaultValue());
    // mStartValue is a GUI position, so the default has to be mirrored as well before the two are
    // mixed.
    if (mSlider->mReverse)
        target = 1.0f - target;
    // Linear in the steps left. From 1.0 to 0.5 in 10 steps, the first tick gives 0.5 + 9 x 0.5 /
    // 10 = 0.95, and the last one, with 1 step left, gives exactly 0.5.
    const float position =
        steps > 0 ? target + static_cast<float>(mStepsLeft - 1) * (mStartValue - target) / static_cast<float>(steps)
                  : target;
    mSlider->SetCurrentGuiValue(position);
    if (mStepsLeft <= 1) {
        mStepsLeft = 0;
        mSlider->CloseEdit(mBracket);
        return;
    }
    // The remainder of the duration shapes the early periods: for 95 ms, k = 10 gives -5 and so 1
    // ms, k = 9 gives 5 ms, and from k = 8 on it is 10 ms.
    const int k = mStepsLeft;
    mStepsLeft = k - 1;
    // JUCE runs a period of 0 or less at its next opportunity (1 ms).
    startTimer(std::max(1, std::min(mDurationMs - 10 * k, 10)));
}

// ---------------------------------------------------------------------------
// Construction

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator& generator,
                 const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(&generator, paramIds, this), ISliderAttribute(attributes)
{
    mClickOnMouseDown = true;
    IParameterController& controller = GetParameterController(-1);
    // Without an own mapping the slider takes over the range, precisions and curve of its
    // parameter, so mMapping is usable in both cases.
    if (!mHasMapping) {
        const MappingTools::Mapping& own = controller.GetMapping();
        mMapping.mMin = own.mMin;
        mMapping.mMax = own.mMax;
        mMapping.mPrecision = own.mPrecision;
        mMapping.mSecondPrecision = own.mSecondPrecision;
        mMapping.mCurve = own.mCurve;
    }
    mGuiOldValueNormalized = GetNormalizedValue(-1);
    mPrecisionOffset = RoundToPrecision(mMapping, mMapping.PositionToValue(controller.GetValue()));
    ISlider::UpdateViewFromModel(controller.GetId());
    RegisterSignal<void(double, double)>("ValueScaledChanged", &mValueScaledChanged);
    RegisterSlot<void(int)>("SetParamIdxToPaint", [this](int index) {
        // A negative index becomes one past the last binding, for which GetPaintedParamId returns
        // -1.
        SetParamIdxToPaint(index < 0 ? GetBindings().size() : static_cast<size_t>(index));
    });
    RegisterSlot<void(int)>("DisableWheel", [this](int n) {
        // 0 or less turns the wheel on, 1 or more turns it off. Forgetting the edited parameter
        // makes the next wheel step take a fresh start value.
        mUseWheel = n < 1;
        mWheelOffset = 0.0f;
        if (mUseWheel)
            mEditedParamId = -1;
    });
    // Comes after the copy above so that the attribute wins over the parameter's own precision.
    // Without a fine-tune precision the normal one serves for both.
    if (mMappingPrecision != -1) {
        mMapping.mPrecision = mMappingPrecision;
        mMapping.mSecondPrecision = mMappingPrecisionFineTune != -1 ? mMappingPrecisionFineTune : mMappingPrecision;
    }
    if (mAutomaticResetMs != -1)
        mResetTimer.mDurationMs = mAutomaticResetMs;
}

ISlider::~ISlider()
{
    EndLife();
    // A gesture or a ramp cut short still ends its edit on the host.
    mResetTimer.Stop();
    CloseGestureEdits();
    // Cleared only after Stop, which needs the slider to close the edit. The timer's methods
    // return early on a null slider.
    mResetTimer.mSlider = nullptr;
}

// ---------------------------------------------------------------------------
// Values

int32_t ISlider::GetCurrentParamId()
{
    return GetParameterController(-1).GetId();
}

// The painted binding can differ from the one that the mouse edits. An index beyond the bindings
// is allowed and gives -1.
int32_t ISlider::GetPaintedParamId() const
{
    if (mParamIdxToPaint >= GetBindings().size())
        return -1;
    return static_cast<int32_t>(GetBindings()[mParamIdxToPaint].mParamId);
}

IParameterController& ISlider::GetPaintedController()
{
    // Falls back on the slider's default controller when the index has no binding or the binding
    // has no controller.
    if (mParamIdxToPaint < GetBindings().size() && GetBindings()[mParamIdxToPaint].mController)
        return *GetBindings()[mParamIdxToPaint].mController;
    return GetParameterController(-1);
}

MidiAssignable* ISlider::GetPaintedMidiAssignable()
{
    return GetMidiAssignable(GetPaintedParamId());
}

// The one place where a parameter value becomes a GUI position: on a reversed slider a value of
// 0.2 shows at 0.8.
float ISlider::GetNormalizedValue(int32_t paramId)
{
    const float value = GetParameterController(paramId).GetValue();
    return mReverse ? 1.0f - value : value;
}

std::string ISlider::FormatScaledValue(float mappedValue)
{
    return (mHasPrecision ? mMapping : GetParameterController(-1).GetMapping()).FormatValue(mappedValue, false);
}

// Takes a GUI position and returns the GUI position that was really written, which differs from
// the request after snapping or rounding. mouseDrag relies on this to tell whether the value
// moved.
float ISlider::SetGuiValueNormalized(float guiPosition, int32_t paramId, bool useSliderMapping, bool useFinePrecision)
{
    IParameterController& controller = GetParameterController(paramId);
    // A copy, so the signal after the write uses the same mapping as the rounding even if the
    // write leads to a mapping change.
    const MappingTools::Mapping mapping = useSliderMapping ? mMapping : controller.GetMapping();
    const float value = mReverse ? 1.0f - guiPosition : guiPosition;
    float result = value;
    const int32_t count = controller.GetItemCount();
    if (count > 0) {
        // With 3 items, 0.4 gives trunc(1.2) = 1 and is written as 1 / 2 = 0.5. A single item is
        // written as 0, which avoids dividing by 0.
        const int32_t index = DiscreteIndex(count, value);
        result = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
        mDiscreteParameterValueChanged(index);
    } else if (mapping.mPrecision != -1) {
        // Rounds by printing and parsing, so the written value is the one that the text shows. On
        // a linear 0 .. 10 range, 0.537 maps to 5.37; if that prints as 5.4, 0.54 is written.
        const float mapped = mapping.PositionToValue(value);
        float rounded = 0.0f;
        if (useFinePrecision) {
            rounded = ParsePrintedValue(mapping.FormatValue(mapped, true));
        } else {
            rounded = ParsePrintedValue(mapping.FormatValue(mapped, false));
            // Puts back the offset recorded at construction or at the last press, so that normal
            // steps keep it; a double-click sets it to 0.
            if (mPrecisionOffset != 0.0f)
                rounded += mPrecisionOffset;
        }
        result = mapping.ValueToPosition(rounded);
    }
    // Read before the write, so both signals below name the written parameter even if a listener
    // rebinds the slider.
    const int32_t writtenId = controller.GetId();
    SetParamValue(paramId, result, true);
    mValueScaledChanged(static_cast<double>(writtenId), static_cast<double>(mapping.PositionToValue(result)));
    mParameterValueChangedWithParamId(writtenId, result);
    return mReverse ? 1.0f - result : result;
}

float ISlider::SetGuiValue(float guiPosition, int32_t paramId)
{
    return SetGuiValueNormalized(guiPosition, paramId, mHasMapping, false);
}

// Unlike SetGuiValue, this uses mMapping in any case, not only when the skin gave one.
float ISlider::SetCurrentGuiValue(float guiPosition)
{
    return SetGuiValueNormalized(guiPosition, GetCurrentParamId(), true, false);
}

void ISlider::UpdateViewFromModel(int32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    float position = GetPaintedController().GetValue();
    if (mReverse)
        position = 1.0f - position;
    // Skips the repaint when nothing changed. NaN never equals itself, so without the second test
    // a NaN value would repaint at each update.
    if (position == mValueToPaint || (std::isnan(position) && std::isnan(mValueToPaint)))
        return;
    mValueToPaint = position;
    repaint();
}

void ISlider::SetParamIdxToPaint(size_t bindingIndex)
{
    mParamIdxToPaint = bindingIndex;
    // Limited before the cast, since a larger index would wrap and could hit a valid binding.
    const uint32_t id = GetParamIdFromIdx(static_cast<uint32_t>(std::min<size_t>(bindingIndex, UINT32_MAX)));
    mValueToPaint = GetNormalizedValue(id == kNoParamId ? -1 : static_cast<int32_t>(id));
    repaint();
}

std::string ISlider::GetValueText(int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const int32_t count = controller.GetItemCount();
    if (count > 0) {
        // The index comes from the GUI position, so a reversed slider counts from the other end.
        // The sum is made in 64 bits so that a large offset cannot overflow.
        const int32_t index = DiscreteIndex(count, GetNormalizedValue(paramId));
        return std::to_string(static_cast<int64_t>(index) + mDiscreteValueOffset);
    }
    // Range and text format are chosen separately: the skin can give a precision without a
    // mapping, or a mapping without a precision.
    const MappingTools::Mapping& valueMapping = mHasMapping ? mMapping : controller.GetMapping();
    const MappingTools::Mapping& formatMapping = mHasPrecision ? mMapping : controller.GetMapping();
    const float mapped = valueMapping.PositionToValue(controller.GetValue());
    return formatMapping.FormatValue(mapped, RoundToPrecision(formatMapping, mapped) != 0.0f);
}

void ISlider::OnParamIdChanged(int32_t index, int32_t paramId)
{
    // Only a change of the painted binding matters here; mMapping then takes the range, precisions
    // and curve of the new parameter.
    if (index < 0 || static_cast<size_t>(index) != mParamIdxToPaint)
        return;
    const MappingTools::Mapping& own = GetParameterController(paramId).GetMapping();
    mMapping.mMin = own.mMin;
    mMapping.mMax = own.mMax;
    mMapping.mPrecision = own.mPrecision;
    mMapping.mSecondPrecision = own.mSecondPrecision;
    mMapping.mCurve = own.mCurve;
}

// The thumb travels over the length minus its own size, so it stays inside for positions 0 .. 1.
// On a vertical slider 1 is at the top: with height 120, size 20 and position 0.75, y is 100 x
// 0.25 = 25. Another orientation gives an empty rectangle.
juce::Rectangle<float> ISlider::GetThumbBounds(float position, int thumbSize)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto size = static_cast<float>(thumbSize);
    if (mOrientation == 0)
        return {(w - size) * position, 0.0f, size, h};
    if (mOrientation == 1)
        return {0.0f, (h - size) * (1.0f - position), w, size};
    return {};
}

void ISlider::UpdateAfterChildrenLoading()
{
    // The reference for DesignScale, which compares later heights with it.
    mLoadedHeight = getHeight();
}

void ISlider::PaintComponent(juce::Graphics&) {}

// ---------------------------------------------------------------------------
// Edit brackets

void ISlider::OpenEdit(SliderEditBracket& bracket, int32_t paramId)
{
    // A bracket holds one edit at a time, so an edit still open in it is ended first.
    CloseEdit(bracket);
    IParameterController& controller = GetParameterController(paramId);
    controller.BeginEdit();
    bracket.mController = &controller;
    // The id is kept beside the pointer because the controller may serve another parameter, or be
    // gone, by the time of closing.
    bracket.mParamId = controller.GetId();
}

void ISlider::CloseEdit(SliderEditBracket& bracket)
{
    if (!bracket.IsOpen())
        return;
    // Copied and cleared before EndEdit is called, so a nested call on the same bracket finds it
    // closed and the edit does not end twice.
    const SliderEditBracket open = bracket;
    bracket = {};
    // The controller that opened it, while it still serves that parameter;
    // else any binding of the parameter; else a handle made for the purpose.
    for (ParamBinding& binding : GetBindings())
        if (binding.mController.get() == open.mController && open.mController->GetId() == open.mParamId) {
            // Reached only when a live binding still holds that pointer. The comparison comes
            // before the dereference, so a controller that has been replaced is not touched.
            open.mController->EndEdit();
            return;
        }
    for (ParamBinding& binding : GetBindings())
        if (binding.mController && binding.mController->GetId() == open.mParamId) {
            binding.mController->EndEdit();
            return;
        }
    if (IParameterControllerGenerator* generator = GetGenerator()) {
        std::unique_ptr<IParameterController> handle(
            generator->CreateParameterController(open.mParamId, nullptr, nullptr));
        if (handle)
            handle->EndEdit();
    }
}

// Opens at most one edit per parameter in a gesture, so it can be called before each write. A
// gesture that moves on to other parameters collects one bracket for each.
void ISlider::EnsureGestureEdit(int32_t paramId)
{
    const int32_t id = GetParameterController(paramId).GetId();
    for (const SliderEditBracket& open : mGestureEdits)
        if (open.mParamId == id)
            return;
    mGestureEdits.emplace_back();
    OpenEdit(mGestureEdits.back(), paramId);
}

// Closes the newest edits first until keep are left. Callers pass the count they found on entry to
// close only what they opened. Each bracket leaves the list before its EndEdit, so nested calls
// see a consistent list.
void ISlider::CloseGestureEdits(size_t keep)
{
    while (mGestureEdits.size() > keep) {
        SliderEditBracket open = mGestureEdits.back();
        mGestureEdits.pop_back();
        CloseEdit(open);
    }
}

float ISlider::SetGuiValueInEdit(float guiPosition, int32_t paramId)
{
    // Inside a gesture that already edits this parameter, nothing is opened and so nothing is
    // closed; otherwise the edit spans just this write.
    const size_t open = GestureEditCount();
    EnsureGestureEdit(paramId);
    const float written = SetGuiValue(guiPosition, paramId);
    CloseGestureEdits(open);
    return written;
}

// ---------------------------------------------------------------------------
// Mouse

bool ISlider::InAssignMode(int32_t paramId)
{
    return AnyAssignMode(GetMidiAssignable(paramId));
}

// Signed position change per pixel. A custom value wins as it is; otherwise follow-mouse comes
// before fine-tune, and a marker of -1000 turns the normal 0.004 into -0.004.
float ISlider::GetSensitivity(const juce::MouseEvent& event, int32_t paramId)
{
    const float custom = GetCustomSensitivity(event, paramId);
    if (std::abs(custom) != kNoCustomSensitivity)
        return custom;
    float sensitivity = kNormalSensitivity;
    if (mFollowMouse) {
        const int length = mOrientation == 0 ? getWidth() : getHeight();
        // One full length of the slider covers the full range, so the thumb keeps up with the
        // mouse: 200 pixels give 0.005. A slider without length does not move.
        sensitivity = length > 0 ? 1.0f / static_cast<float>(length) : 0.0f;
    } else if (mFineTune && (event.mods.isCtrlDown() || event.mods.isRightButtonDown())) {
        sensitivity = kFineSensitivity;
    }
    return std::copysign(sensitivity, custom);
}

float ISlider::GetMouseDiff(const juce::MouseEvent& event)
{
    // Right and up count as positive. An absolute drag measures from the press, a relative one
    // from the anchor that mouseDrag moves along.
    if (!mRelativeDrag) {
        if (mOrientation == 0)
            return static_cast<float>(event.getDistanceFromDragStartX());
        return static_cast<float>(-event.getDistanceFromDragStartY());
    }
    if (mOrientation == 0)
        return static_cast<float>(event.getScreenX()) - mAnchorPosition;
    return mAnchorPosition - static_cast<float>(event.getScreenY());
}

void ISlider::mouseEnter(const juce::MouseEvent& event)
{
    mWheelOffset = 0.0f;
    if (mUseWheel)
        mEditedParamId = -1;
    SmartComponent::mouseEnter(event);
}

void ISlider::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
}

void ISlider::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // A gesture whose release never came ends here.
    CloseGestureEdits();
    int32_t paramId = GetCurrentParamId();
    if (InterceptMouseEvent(MouseDown, event, paramId)) {
        SmartComponent::mouseDown(event);
        return;
    }
    // Opened before the learn test below, so the early return leaves an edit open; mouseUp closes
    // it.
    EnsureGestureEdit(paramId);
    IParameterController& controller = GetParameterController(paramId);
    const MappingTools::Mapping& mapping = mHasMapping ? mMapping : controller.GetMapping();
    mPrecisionOffset = RoundToPrecision(mapping, mapping.PositionToValue(controller.GetValue()));
    const bool selectedForLearn = controller.SelectForLearn(event.mods.isRightButtonDown());
    // While learning or assigning, the press selects the parameter and must not set up a drag.
    if (selectedForLearn || InAssignMode(paramId))
        return;
    // The start of the drag: value, parameter, sensitivity and screen position, to which mouseDrag
    // refers.
    mGuiOldValueNormalized = GetNormalizedValue(paramId);
    mEditedParamId = paramId;
    mSensitivityAtDown = GetSensitivity(event, paramId);
    mAnchorPosition = static_cast<float>(mOrientation == 0 ? event.getScreenX() : event.getScreenY());
    mRelativeDrag = false;
    SmartComponent::mouseDown(event);
}

void ISlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    int32_t paramId = GetCurrentParamId();
    // Wheel steps come through here too, told apart by mDragEventKind.
    if (!InAssignMode(-1) && !InterceptMouseEvent(static_cast<SliderMouseEventKind>(mDragEventKind), event, paramId)) {
        // When the parameter differs from the edited one, the drag starts afresh from its value
        // and the current mouse position, so that the distance dragged so far is not applied to
        // it.
        if (paramId != mEditedParamId) {
            mEditedParamId = paramId;
            mGuiOldValueNormalized = GetNormalizedValue(paramId);
            mAnchorPosition = static_cast<float>(mOrientation == 0 ? event.getScreenX() : event.getScreenY());
        }
        const float sensitivity = GetSensitivity(event, paramId);
        // A change of sensitivity during the drag, such as pressing Ctrl, would rescale the whole
        // distance: 100 pixels worth 0.4 would drop to 0.025. The drag therefore goes on relative
        // to the current value, until the next press.
        if (sensitivity != mSensitivityAtDown)
            mRelativeDrag = true;
        const float diff = GetMouseDiff(event);
        const float base = mRelativeDrag ? GetNormalizedValue(paramId) : mGuiOldValueNormalized;
        const float offset = diff * sensitivity;
        const float raw = ComputeDraggedValue(base, offset, paramId);
        EnsureGestureEdit(paramId);
        // Tells mouseWheelMove that the step ran into an end of the range.
        mValueClamped = raw > 1.0f || raw < 0.0f || std::isnan(raw);
        // NaN is handled apart because std::clamp would pass it through.
        const float position = std::isnan(raw) ? 0.0f : std::clamp(raw, 0.0f, 1.0f);
        const float written = SetGuiValueNormalized(position, paramId, mHasMapping, sensitivity >= kFineSensitivity);
        NV_LOG("gui_event", kLogNotice, "ISlider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
               " - mParamFloatValue=", GetNormalizedValue(paramId), "\n", "[LOG] ## ", "sensitivity", " = ",
               sensitivity, "\n", "[LOG] ## ", "mouseDiff", " = ", offset, "\n", "[LOG] ## ", "offset", " = ", diff);
        // The anchor moves only when the value did. In a relative drag, small movements that round
        // back to the same value thus add up instead of being lost.
        if (written != base)
            mAnchorPosition = static_cast<float>(mOrientation == 0 ? event.getScreenX() : event.getScreenY());
    }
    SmartComponent::mouseDrag(event);
}

void ISlider::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled()) {
        // A slider disabled during a gesture still ends its edits, but gets no reset.
        CloseGestureEdits();
        return;
    }
    int32_t paramId = GetCurrentParamId();
    // Called while the gesture's edits are still open, so what it writes to those parameters
    // belongs to the gesture. The reset starts after they are closed and has its own bracket.
    const bool intercepted = InterceptMouseEvent(MouseUp, event, paramId);
    CloseGestureEdits();
    if (!intercepted)
        mResetTimer.StartReset();
    mWheelOffset = 0.0f;
    if (mUseWheel)
        mEditedParamId = -1;
    SmartComponent::mouseUp(event);
}

void ISlider::enablementChanged()
{
    // Closes the edits at once, without waiting for a release.
    if (!isEnabled())
        CloseGestureEdits();
    SmartComponent::enablementChanged();
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (InAssignMode(-1))
        return;
    int32_t paramId = GetCurrentParamId();
    if (!InterceptMouseEvent(MouseDoubleClick, event, paramId)) {
        IParameterController& controller = GetParameterController(paramId);
        if (controller.IsResetable()) {
            // Without the offset, the rounding lands on the plain printed value.
            mPrecisionOffset = 0.0f;
            float position = 0.0f;
            if (event.mods.isCtrlDown()) {
                // With Ctrl the current position is written again, which only rounds it to the
                // normal precision instead of going to the default.
                position = GetNormalizedValue(paramId);
            } else {
                position = static_cast<float>(controller.GetDefaultValue());
                if (mReverse)
                    position = 1.0f - position;
            }
            // The release before the double-click closed the gesture: the reset has its own edit.
            const size_t open = GestureEditCount();
            EnsureGestureEdit(paramId);
            mGuiOldValueNormalized = SetGuiValueNormalized(position, paramId, mHasMapping, false);
            CloseGestureEdits(open);
        }
    }
    SmartComponent::mouseDoubleClick(event);
}

void ISlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Momentum events that follow a trackpad swipe are ignored, so the value stops with the
    // fingers.
    if (!isEnabled() || wheel.isInertial)
        return;
    if (!mUseWheel) {
        // JUCE's default handler passes the event to the parent, so a scrolling container still
        // gets it.
        juce::Component::mouseWheelMove(event, wheel);
        return;
    }
    SliderEditBracket bracket;
    IParameterController& controller = GetParameterController(-1);
    if (mDiscreteWheel && controller.IsDiscrete()) {
        const int32_t count = controller.GetItemCount();
        // One value or none: nothing to step to.
        if (count < 2)
            return;
        // One item per event whatever the size of the delta: with 5 items the step is 0.25. Beyond
        // the end, 1.25 gives trunc(6.25) = 6, and DiscreteIndex brings it back to 4.
        const float step = 1.0f / static_cast<float>(count - 1);
        const float position = GetNormalizedValue(-1) + (std::signbit(wheel.deltaY) ? -step : step);
        OpenEdit(bracket, -1);
        SetCurrentGuiValue(position);
        CloseEdit(bracket);
        return;
    }
    mRelativeDrag = true;
    // Scrolling up lowers y, as dragging up does. The unrounded sum is kept, so fine deltas add
    // up: one of 0.02 is 0.4 pixels and rounds to 0, two make 0.8 and round to 1.
    const float y = mWheelOffset - kWheelPixelsPerUnit * wheel.deltaY;
    const juce::MouseEvent drag(event.source, juce::Point<float>(0.0f, static_cast<float>(juce::roundToInt(y))),
                                event.mods, event.pressure, event.orientation, event.rotation, event.tiltX, event.tiltY,
                                this, this, event.eventTime, juce::Point<float>(0.0f, 0.0f), event.mouseDownTime,
                                event.getNumberOfClicks(), true);
    // A listener called during the drag may delete the slider; after that no member may be
    // touched, not even to restore the event kind.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    // The step opens the edits of what it writes and closes them again.
    const size_t open = GestureEditCount();
    mDragEventKind = MouseWheelDrag;
    mouseDrag(drag);
    if (!self.IsAlive())
        return;
    mDragEventKind = MouseDrag;
    CloseGestureEdits(open);
    // At an end of the range the offset stays, so scrolling further does not build up a distance
    // to be undone first.
    if (!mValueClamped)
        mWheelOffset = y;
}

} // namespace Norvane::JuceNorvaneLib
