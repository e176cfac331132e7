/*
 * Turns mouse input into parameter values, and parameter values into image frames or text. Create
 * reads the skin attributes and builds the widget. A press begins an edit and remembers the view
 * position, a drag works out a new position from the remembered one, and SetNormalizedValue rounds
 * it, stores it and sends the signals; the release ends the edit and starts the optional timed
 * reset. View positions run from 0 to 1 and are mirrored against the parameter when the style is
 * reversed. Signal handlers may delete the slider, so its life is checked before members are used
 * again.
 */
#include "widgets/Slider.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/NameRules.h"
#include "math/mapping/PotardMappingUtils.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "FixedString256.h"
#include "Params/XmlDocument.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Indexed by the style value, so the order here must follow the style constants.
constexpr const char* kStyleNames[] = {
    "kRotaryKnob",    "kVerticalFader",         "kVerticalBar",   "kVerticalFaderAndBar", "kHorizontalFader",
    "kHorizontalBar", "kHorizontalFaderAndBar", "kDraggableText", "kDraggableIcon"};

// A skin number: the whole text when it is an integer, else a constant that holds one.
int32_t ReadImageCount(const std::string& raw, const TextConstants& constants)
{
    if (IsIntegerString(raw))
        return std::stoi(raw);
    // std::stoi throws on text that does not start with a number, unlike the atoi used for other
    // attributes, which gives 0.
    return std::stoi(ResolveConstant(raw, constants));
}

} // namespace

int32_t SliderStyleFromName(const std::string& name)
{
    for (int32_t style = kVerticalFader; style <= kDraggableIcon; ++style)
        if (name == kStyleNames[style])
            return style;
    return -1;
}

// Reads the leading number and ignores what follows: "12.5 dB" gives 12.5. Text that starts with
// no number gives 0.
float ReadBackNumber(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

// The part of a value that the fine format shows and the normal one loses. If they print three
// decimals and one, 0.537 reads back as 0.537 and 0.5, which leaves 0.037. SetNormalizedValue adds
// it back during a normal drag, so a fine adjustment survives a coarse move.
float GetFineResidual(const MappingTools::Mapping& mapping, float value)
{
    return ReadBackNumber(mapping.FormatValue(value, true)) - ReadBackNumber(mapping.FormatValue(value, false));
}

// ---------------------------------------------------------------------------
// Attributes and creation

void Slider::ReadAttributes(SliderAttributes& attributes, const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};

    if (read.Has("style")) {
        const std::string name = read.Raw("style");
        const int32_t style = SliderStyleFromName(name);
        if (style < 0)
            NV_LOG("description", kLogWarning, "unknown style :", name, ", set it to default value kRotaryKnob");
        attributes.mStyle = style < 0 ? kRotaryKnob : style;
    }
    if (read.Has("inner-width"))
        attributes.mInnerWidth = static_cast<float>(std::atof(read.Raw("inner-width").c_str()));
    // Read as a decimal number and cut toward zero: "3.7" gives 3 and "-3.7" gives -3.
    if (read.Has("shift-px"))
        attributes.mShift = static_cast<int32_t>(std::atof(read.Raw("shift-px").c_str()));
    attributes.mStyleReverse = read.Bool("style-reverse", attributes.mStyleReverse);
    attributes.mCircular = read.Bool("circular", attributes.mCircular);
    attributes.mFineTune = read.Bool("fine-tune", attributes.mFineTune);
    attributes.mFollowMouse = read.Bool("follow-mouse", attributes.mFollowMouse);

    const bool hasImage = read.Has("image");
    if (hasImage) {
        attributes.mImagePath = read.Resolved("image");
        if (read.Has("image-nb"))
            attributes.mImageNb = ReadImageCount(read.Raw("image-nb"), context.mConstants);
    }
    if (const XmlAttribute* ghost = read.Find("show-ghost"))
        attributes.mShowGhost = XmlTools::ReadBoolAttribute(ghost, read.ElementName(), &context.mConstants);

    // One of the three attributes is enough to ask for a mapping; both bounds are then required,
    // and a missing curve means "linear".
    if (read.Has("mapping") || read.Has("mapping-min") || read.Has("mapping-max")) {
        const std::string curve = read.Has("mapping") ? read.Raw("mapping") : std::string("linear");
        XmlTools::RequireAttribute(read.Find("mapping-min"), __FILE__, __LINE__, "mapping-min", "");
        XmlTools::RequireAttribute(read.Find("mapping-max"), __FILE__, __LINE__, "mapping-max", "");
        const auto min = static_cast<float>(std::atof(read.Raw("mapping-min").c_str()));
        const auto max = static_cast<float>(std::atof(read.Raw("mapping-max").c_str()));
        // The two -1 leave the precisions unset. ApplyAttributes fills them in from the precision
        // attributes, which also work on the parameter's own mapping.
        attributes.mMapping = MappingTools::Mapping(min, max, -1, -1, MappingTools::GetPotardMapping(curve));
        attributes.mHasMapping = true;
    }
    if (read.Has("mapping-precision"))
        attributes.mPrecision = std::atoi(read.Raw("mapping-precision").c_str());
    if (read.Has("mapping-precision-finetune"))
        attributes.mFinePrecision = std::atoi(read.Raw("mapping-precision-finetune").c_str());
    if (read.Has("automatic-reset-ms"))
        attributes.mResetTimeMs = static_cast<int32_t>(read.Number("automatic-reset-ms"));
    if (read.Has("fader-cursor-size"))
        attributes.mFaderCursorSize = static_cast<int32_t>(read.Number("fader-cursor-size"));
    if (read.Has("discrete-value-offset"))
        attributes.mDiscreteValueOffset = static_cast<int32_t>(read.Number("discrete-value-offset"));
    if (read.Has("origin"))
        attributes.mOrigin = static_cast<float>(read.Number("origin"));
    if (read.Has("cropping-min"))
        attributes.mCroppingMin = std::atoi(read.Raw("cropping-min").c_str());
    if (read.Has("cropping-max"))
        attributes.mCroppingMax = std::atoi(read.Raw("cropping-max").c_str());

    // A strip named "knob_64.png" has 64 frames.
    if (hasImage && !read.Has("image-nb")) {
        const std::string stem = RemoveExtension(attributes.mImagePath);
        // The text after the last underscore counts, so "knob_v2_64" gives 64. If it is not an
        // integer, a rotary knob must state image-nb, while the other styles keep the count they
        // had.
        const size_t underscore = stem.rfind('_');
        const std::string suffix = underscore == std::string::npos ? std::string() : stem.substr(underscore + 1);
        if (IsIntegerString(suffix))
            attributes.mImageNb = std::stoi(suffix);
        else if (attributes.mStyle == kRotaryKnob)
            XmlTools::RequireAttribute(nullptr, __FILE__, __LINE__, "image-nb", "");
    }
}

void Slider::LoadSliderImage(Slider& slider, const SliderAttributes& attributes, const std::string& kind)
{
    const std::string& path = attributes.mImagePath;
    if (path.empty())
        return;
    const std::string name = slider.getName().toStdString();
    // A single image and a strip of two or more frames load through different calls. Either one
    // throws on failure, so a wrong path does not yield a slider without its picture; an empty
    // path is accepted and loads nothing.
    if (attributes.mImageNb < 2) {
        if (!slider.LoadImageStripAttribute(kImageAttribute, path, true))
            NV_THROW("Can't find image " + path + " for " + kind + " " + name);
    } else if (!slider.SetImageStripAttribute(kImageAttribute, path)) {
        NV_THROW("Can't find image strip " + path + " for " + kind + " " + name);
    }
}

void Slider::ReadFocusedColours(Slider& slider, const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // The two colours work as a pair: one given alone is ignored.
    if (read.Has("focused-bg-color") && read.Has("focused-border-color")) {
        slider.mFocusedBackgroundColour = read.Colour("focused-bg-color", NoColour);
        slider.mFocusedBorderColour = read.Colour("focused-border-color", NoColour);
    }
    if (read.Has("type-value"))
        slider.mTypeValue = true;
}

Slider* Slider::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    SliderAttributes attributes;
    ReadAttributes(attributes, node, builder);
    return CreateParamBoundWidget<Slider>(node, name, builder,
                                          [&](const ParametersAttributes& params) {
                                              auto slider = std::make_unique<Slider>(
                                                  name, attributes, context.mParameterControllerGenerator,
                                                  params.mParamId);
                                              LoadSliderImage(*slider, attributes, "slider");
                                              ReadFocusedColours(*slider, node, context);
                                              // Needs the image loaded above, because the size of
                                              // a frame stands in for a missing width or height.
                                              slider->FitToImage(kImageAttribute);
                                              return slider;
                                          })
        .release();
}

Slider::Slider(const std::string& name, const SliderAttributes& attributes, IParameterControllerGenerator* generator,
               int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mResetTimer(*this)
{
    ApplyAttributes(attributes);
}

Slider::Slider(const std::string& name, const SliderAttributes& attributes, IParameterControllerGenerator* generator,
               const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mResetTimer(*this)
{
    ApplyAttributes(attributes);
}

Slider::~Slider()
{
    EndLife();
    if (mValueEditor) {
        // The listener goes first, so that nothing the editor does while the modal state ends
        // calls back into a slider under destruction.
        mValueEditor->removeListener(this);
        if (isCurrentlyModal(false))
            exitModalState(0);
    }
    mValueEditor.reset();
    UnregisterSignal<void(double, double)>("ValueScaledChanged", &mValueScaledChanged);
    mResetTimer.stopTimer();
}

void Slider::ApplyAttributes(const SliderAttributes& attributes)
{
    mFrameCount = attributes.mImageNb;
    mStyle = attributes.mStyle;
    mStyleReverse = attributes.mStyleReverse;
    mCircular = attributes.mCircular;
    mFaderCursorSize = attributes.mFaderCursorSize;
    mFineTune = attributes.mFineTune;
    mFollowMouse = attributes.mFollowMouse;
    mDiscreteValueOffset = attributes.mDiscreteValueOffset;
    mOrigin = attributes.mOrigin;
    mCroppingMin = attributes.mCroppingMin;
    mCroppingMax = attributes.mCroppingMax;
    mShowGhost = attributes.mShowGhost;
    mGhostValue = -1.0f;
    mShift = attributes.mShift;
    mInnerWidth = attributes.mInnerWidth;
    // Comparisons with NaN are false, so it needs a test of its own. NaN and values outside 0 to 1
    // all give the full width: 1.5 and -0.2 both become 1.
    if (std::isnan(mInnerWidth) || mInnerWidth > 1.0f || mInnerWidth < 0.0f)
        mInnerWidth = 1.0f;

    mClickOnMouseDown = true;
    if (mStyle == kDraggableText) {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        CreateValueEditor();
    }

    IParameterController& controller = GetParameterController(-1);
    // A count above 0 marks a discrete parameter in the other methods. The offset shifts the step
    // number that GetValueText shows, so it is refused for a continuous parameter.
    if (controller.IsDiscrete())
        mDiscreteCount = static_cast<float>(controller.GetItemCount());
    else if (mDiscreteValueOffset != 0)
        NV_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");

    mMapping = controller.GetMapping();
    mGuiOldValueNormalized = GetViewValue();
    mFineResidual = GetFineResidual(mMapping, mMapping.PositionToValue(controller.GetValue()));
    UpdateViewFromModel(-1);
    RegisterSignal<void(double, double)>("ValueScaledChanged", &mValueScaledChanged);

    // A mapping from the skin replaces the parameter's own after the first view update. Without
    // mapping-precision its precision stays at -1, and SetNormalizedValue then stores positions
    // unrounded. The residual taken above is computed again on a press, with the mapping then in
    // force.
    if (attributes.mHasMapping) {
        mMapping = attributes.mMapping;
        mMapping.mPrecision = -1;
        mMapping.mSecondPrecision = -1;
    }
    // The fine precision counts only beside a normal one. When it is missing, both precisions are
    // equal, so fine and normal rounding agree.
    if (attributes.mPrecision != -1) {
        mMapping.mPrecision = attributes.mPrecision;
        mMapping.mSecondPrecision = attributes.mFinePrecision != -1 ? attributes.mFinePrecision : attributes.mPrecision;
    }
    if (attributes.mResetTimeMs != -1)
        mResetTimer.SetResetTime(attributes.mResetTimeMs);
}

// ---------------------------------------------------------------------------
// Positions and values

bool Slider::IsVerticalStyle() const
{
    // A rotary knob and a draggable text are neither vertical nor horizontal here. mouseDrag still
    // moves them by vertical distance, since it asks only for the horizontal styles.
    return mStyle == kVerticalFader || mStyle == kVerticalBar || mStyle == kVerticalFaderAndBar ||
           mStyle == kDraggableIcon;
}

bool Slider::IsHorizontalStyle() const
{
    return mStyle == kHorizontalFader || mStyle == kHorizontalBar || mStyle == kHorizontalFaderAndBar;
}

// The position as the user sees it: with a reversed style a parameter at 0.2 is shown at 0.8.
// SetNormalizedValue applies the same mirror on the way back, so callers stay in view positions.
float Slider::GetViewValue()
{
    const float p = GetParameterController(-1).GetValue();
    return mStyleReverse ? 1.0f - p : p;
}

float Slider::GetViewResetValue()
{
    const auto reset = static_cast<float>(GetParameterController(-1).GetDefaultValue());
    return mStyleReverse ? 1.0f - reset : reset;
}

MidiAssignable* Slider::CurrentMidiAssignable()
{
    std::vector<ParamBinding>& bindings = GetBindings();
    const int32_t current = GetCurrentIdx();
    // An index outside the bindings falls back to the first one; null is returned only when there
    // are none.
    if (current >= 0 && current < static_cast<int32_t>(bindings.size()))
        return &bindings[static_cast<size_t>(current)].mMidiAssignable;
    return bindings.empty() ? nullptr : &bindings.front().mMidiAssignable;
}

// While one of these modes is on for the current binding, presses, drags and double-clicks leave
// the value alone.
bool Slider::IsOverlayActive()
{
    const MidiAssignable* assignable = CurrentMidiAssignable();
    return assignable && (assignable->IsMidiLearnOn() || assignable->IsMapModeOn() || assignable->IsAutomationModeOn());
}

// Takes a view position and works in parameter positions from there on, so the signals carry the
// unmirrored value. A discrete parameter announces its index before the value is stored; the
// scaled value, the position and the position with its id follow after it. A handler may delete
// the slider, hence the check after each step.
void Slider::SetNormalizedValue(float viewPosition)
{
    const LifeWatch self = SmartComponent::GetLifeWatch();
    const float p = mStyleReverse ? 1.0f - viewPosition : viewPosition;
    float q = p;
    if (mDiscreteCount > 0.0f) {
        const int n = static_cast<int>(mDiscreteCount);
        const int index = NormalizedToIndex(p, n);
        mDiscreteParameterValueChanged(index);
        if (!self.IsAlive())
            return;
        // Spreads the items evenly from 0 to 1: index 2 of 5 gives 2 / 4 = 0.5. A single item gets
        // 0, which avoids a division by zero.
        q = n == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
    } else if (mMapping.mPrecision != -1) {
        // Rounds through the displayed text, so the stored value matches what is shown. With a
        // linear 0 to 10 mapping and one decimal, position 0.537 becomes 5.37, then 5.4, and is
        // stored as 0.54. A residual of 0.03 would make it 5.43 and 0.543.
        const float x = mMapping.PositionToValue(p);
        float y = 0.0f;
        if (mFineMode) {
            y = ReadBackNumber(mMapping.FormatValue(x, true));
        } else {
            y = ReadBackNumber(mMapping.FormatValue(x, false));
            if (mFineResidual != 0.0f)
                y += mFineResidual;
        }
        q = mMapping.ValueToPosition(y);
    }
    // A press handed over from a neighbour can lie outside the slider.
    q = std::isnan(q) ? 0.0f : std::clamp(q, 0.0f, 1.0f);
    SetAllParamValues(q, true);
    if (!self.IsAlive())
        return;
    const int32_t paramId = GetParameterController(-1).GetId();
    mValueScaledChanged(static_cast<double>(paramId), static_cast<double>(mMapping.PositionToValue(q)));
    if (!self.IsAlive())
        return;
    mParameterValueChanged(static_cast<double>(q));
    if (!self.IsAlive())
        return;
    mParameterValueChangedWithParamId(paramId, q);
}

// Returns the drag distance in pixels that covers the whole range, so a larger number means a
// slower slider: 25 pixels move the value by 0.1 at 250 and by 0.00625 at 4000. It also sets
// mFineMode, which SetNormalizedValue reads, so a drag has to call it first.
float Slider::GetDragSensitivity(const juce::MouseEvent& event)
{
    // With the slider's own length as the distance, the value keeps pace with the pointer. Fine
    // tuning is not available in this mode.
    if (mFollowMouse && mStyle != kDraggableText && mStyle != kDraggableIcon) {
        mFineMode = false;
        return static_cast<float>(mStyle <= kVerticalFaderAndBar ? getHeight() : getWidth());
    }
    if (mFineTune && (event.mods.isCtrlDown() || event.mods.isRightButtonDown())) {
        mFineMode = true;
        return 4000.0f;
    }
    mFineMode = false;
    if (mDiscreteCount > 0.0f && mStyle == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

void Slider::UpdateViewFromModel(int32_t paramId)
{
    if (mStyle != kDraggableText) {
        if (mFrameCount > 0) {
            const float v = GetViewValue();
            // Frames count from 1. With 64 frames, 0.5 gives index 32 and frame 33; 1.0 would give
            // index 64 and is held at 63, the last frame. A change that stays within one frame
            // skips the repaint.
            const int index = std::clamp(static_cast<int>(static_cast<float>(mFrameCount) * v), 0, mFrameCount - 1);
            if (index + 1 == mCurrentFrame)
                return;
            mCurrentFrame = index + 1;
        } else {
            mCurrentFrame = 1;
        }
        repaint();
        return;
    }
    if (mDiscreteCount > 0.0f) {
        IParameterController& controller = GetParameterController(-1);
        const int index = NormalizedToIndex(GetViewValue(), controller.GetItemCount());
        const std::vector<std::string> texts = controller.GetItemNames();
        // An index without a name leaves the text as it is, and an unchanged text is not set
        // again.
        if (index >= 0 && index < static_cast<int>(texts.size()) && texts[static_cast<size_t>(index)] != GetText()) {
            const LifeWatch self = SmartComponent::GetLifeWatch();
            SetText(texts[static_cast<size_t>(index)]);
            if (!self.IsAlive())
                return;
        }
    }
    repaint();
}

void Slider::SetGhostValue(int32_t paramId, float value)
{
    if (!mShowGhost)
        return;
    mGhostValue = value;
    if (value < 0.0f || mStyle == kDraggableText)
        return;
    if (mFrameCount > 0) {
        // Numbered from 1 like the current frame; a ghost that stays in its frame needs no
        // repaint.
        const int frame = NormalizedToIndex(value, mFrameCount) + 1;
        if (frame == mGhostFrame)
            return;
        mGhostFrame = frame;
    } else {
        mGhostFrame = 1;
    }
    repaint();
}

std::string Slider::GetValueText()
{
    IParameterController& controller = GetParameterController(-1);
    // Shows the step number, not its name: index 0 with an offset of 1 reads "1".
    if (mDiscreteCount > 0.0f)
        return std::to_string(NormalizedToIndex(GetViewValue(), controller.GetItemCount()) + mDiscreteValueOffset);
    const float x = mMapping.PositionToValue(controller.GetValue());
    // The longer fine format is used only when it shows something that the normal one would lose.
    return mMapping.FormatValue(x, GetFineResidual(mMapping, x) != 0.0f);
}

// ---------------------------------------------------------------------------
// Mouse

void Slider::mouseDown(const juce::MouseEvent& event)
{
    if (IsDisabledInTree())
        return;
    IParameterController& controller = GetParameterController(-1);
    // Opened before the press can change the value, so that a jump to the pointer belongs to the
    // same edit as the drag after it. mouseUp closes it.
    controller.BeginEdit();
    PressAfterBeginEdit(event, event.mods.isRightButtonDown());
}

void Slider::PressAfterBeginEdit(const juce::MouseEvent& event, bool rightButton)
{
    const LifeWatch self = SmartComponent::GetLifeWatch();
    IParameterController& controller = GetParameterController(-1);
    mFineResidual = GetFineResidual(mMapping, mMapping.PositionToValue(controller.GetValue()));
    // Comes before the overlay test, because the selection has to work while a learn or map mode
    // is on; the press then ends here without touching the value.
    controller.SelectForLearn(rightButton);
    if (!self.IsAlive() || IsOverlayActive())
        return;

    // Faders, bars and the draggable icon go to the pressed point. A knob or a draggable text
    // keeps its value on a press and moves only with the drag.
    if (mStyle != kRotaryKnob && mStyle != kDraggableText && mStyle >= kVerticalFader && mStyle <= kDraggableIcon) {
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        const bool vertical = IsVerticalStyle();
        const auto height = static_cast<float>(getHeight());
        const auto width = static_cast<float>(getWidth());
        float pressed = 0.0f;
        // The y axis points down, so the vertical position is inverted: y 50 in a height of 200
        // gives 0.75. A slider without size gives 0 instead of a division by zero.
        if (vertical)
            pressed = height > 0.0f ? std::clamp(1.0f - local.position.y / height, 0.0f, 1.0f) : 0.0f;
        else
            pressed = width > 0.0f ? local.position.x / width : 0.0f;
        if (!mJumpOnlyOffCursor) {
            SetNormalizedValue(pressed);
        } else {
            // The cursor size is scaled with the slider's height. With a base height of 100, a
            // current height of 200 and a size of 20, the cursor is 40 pixels long; on a vertical
            // fader a press jumps only when it is more than 20 / 200 = 0.1 away from the value. A
            // press on the cursor itself therefore does not make it leap.
            const float cursor = height / BaseHeightOrCurrent() * static_cast<float>(mFaderCursorSize);
            const float length = vertical ? height : width;
            if (cursor > 0.0f && length > 0.0f && std::fabs(pressed - GetViewValue()) > cursor * 0.5f / length)
                SetNormalizedValue(pressed);
        }
        if (!self.IsAlive())
            return;
    }
    // Taken after a possible jump, so that the drag starts from the value really stored, rounding
    // included.
    mGuiOldValueNormalized = GetViewValue();
    SmartComponent::mouseDown(event);
}

void Slider::mouseDrag(const juce::MouseEvent& event)
{
    if (IsDisabledInTree())
        return;
    if (mDragDisabled || IsOverlayActive()) {
        SmartComponent::mouseDrag(event);
        return;
    }
    const LifeWatch self = SmartComponent::GetLifeWatch();
    const float sensitivity = GetDragSensitivity(event);
    // Measured from the press, not from the last event, so the rounding of single steps does not
    // add up. Moving up or to the right counts as positive: 50 pixels at a sensitivity of 250 add
    // 0.2 to the position remembered on the press.
    const juce::Point<float> moved = event.position - event.mouseDownPosition;
    const int offset =
        IsHorizontalStyle() ? static_cast<int>(std::lround(moved.x)) : -static_cast<int>(std::lround(moved.y));
    const auto delta = static_cast<float>(static_cast<double>(offset) / static_cast<double>(sensitivity));
    float v = mGuiOldValueNormalized + delta;
    // Wraps around at the ends: 1.2 becomes 0.2 and -0.3 becomes 0.7. Exactly 1 stays 1. Without
    // the option the clamp below stops the value at the end.
    if (mCircular) {
        if (v > 1.0f)
            v = std::fmod(v, 1.0f);
        if (v < 0.0f)
            v = 1.0f - std::fmod(-v, 1.0f);
    }
    SetNormalizedValue(std::clamp(v, 0.0f, 1.0f));
    if (!self.IsAlive())
        return;
    NV_LOG("gui_event", kLogNotice, "Slider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
           " - mParamFloatValue=", GetViewValue(), "\n[LOG] ## sensitivity = ", sensitivity,
           "\n[LOG] ## mouseDiff = ", delta, "\n[LOG] ## offset = ", offset);
    SmartComponent::mouseDrag(event);
}

void Slider::mouseUp(const juce::MouseEvent& event)
{
    if (IsDisabledInTree())
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    GetParameterController(-1).EndEdit();
    SmartComponent::mouseUp(event);
    // A release restarts the timed reset, which runs only when a reset time above 0 is set.
    if (self.IsAlive())
        mResetTimer.Start();
}

void Slider::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (IsOverlayActive())
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    const bool resetable = GetParameterController(-1).IsResetable();
    const auto reset = [&] {
        // With Ctrl the value stays but loses its fine part: the residual is cleared and the
        // current position is rounded again at the normal precision. Without Ctrl it goes to the
        // default.
        if (event.mods.isCtrlDown()) {
            mFineMode = false;
            mFineResidual = 0.0f;
            SetNormalizedValue(GetViewValue());
        } else {
            SetNormalizedValue(GetViewResetValue());
        }
    };
    // A draggable text resets like the other styles, unless typing is switched on or the parameter
    // cannot be reset; an enabled one then opens its editor.
    if (mStyle != kDraggableText) {
        if (resetable)
            reset();
    } else if (resetable && !mTypeValue) {
        reset();
    } else if (isEnabled()) {
        SetTextEditing(true);
    } else {
        return;
    }
    if (self.IsAlive())
        SmartComponent::mouseDoubleClick(event);
}

// ---------------------------------------------------------------------------
// Layout

float Slider::BaseHeightOrCurrent() const
{
    // Falls back from the height recorded after loading to the current one, and then to 1, because
    // PressAfterBeginEdit divides by the result.
    const int base = mBaseHeight > 0 ? mBaseHeight : getHeight();
    return base > 0 ? static_cast<float>(base) : 1.0f;
}

void Slider::UpdateAfterChildrenLoading()
{
    // The height given by the skin, kept as the reference for scaling the cursor when the slider
    // is resized later.
    mBaseHeight = getHeight();
    if (!mValueEditor)
        return;
    if (mFocusedBackgroundColour != NoColour || mFocusedBorderColour != NoColour) {
        // Selected text takes the background colour because the highlight behind it is drawn in
        // the border colour.
        mValueEditor->setColour(juce::TextEditor::highlightedTextColourId,
                                mFocusedBackgroundColour != NoColour ? mFocusedBackgroundColour : mBgColour);
        mValueEditor->setColour(juce::TextEditor::outlineColourId, mFocusedBorderColour);
        mValueEditor->setColour(juce::TextEditor::focusedOutlineColourId, mFocusedBorderColour);
        mValueEditor->setColour(juce::CaretComponent::caretColourId, mFocusedBorderColour);
        mValueEditor->setColour(juce::TextEditor::highlightColourId, mFocusedBorderColour);
        mValueEditor->setColour(juce::TextEditor::textColourId, mTextColour);
    }
    // In JUCE setFont acts on text added later and applyFontToAllText on the text already there,
    // so both are needed.
    mValueEditor->setFont(GetFont());
    mValueEditor->applyFontToAllText(GetFont());
}

void Slider::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (!mValueEditor)
        return;
    mValueEditor->setBounds(getLocalBounds());
    const juce::Font font = GetFont();
    // Caps the font at the editor's height plus 2: in an editor 16 pixels high, a font of 20 is
    // drawn at 18.
    const juce::Font fitted =
        font.withHeight(std::min(font.getHeight(), static_cast<float>(mValueEditor->getHeight() + 2)));
    mValueEditor->setFont(fitted);
    mValueEditor->applyFontToAllText(fitted);
}

void Slider::FitToImage(const std::string& attribute)
{
    if (mFrameCount < 2) {
        SmartComponent::FitToImage(attribute);
        return;
    }
    // A strip is measured by one frame, not by the whole image. Only a missing dimension is filled
    // in: a slider of width 0 and height 40 with 64 by 64 frames becomes 64 by 40.
    const juce::Image frame = GetImageStripAttribute(attribute, mCurrentFrame);
    if (!frame.isValid())
        return;
    setBounds(getX(), getY(), getWidth() <= 0 ? frame.getWidth() : getWidth(),
              getHeight() <= 0 ? frame.getHeight() : getHeight());
}

bool Slider::hitTest(int x, int y)
{
    // Only knobs and vertical faders with frames are tested by their picture; the others react
    // over their whole bounds, as does a slider whose frame is not valid.
    if ((mStyle != kRotaryKnob && mStyle != kVerticalFader) || mNoAlphaHitTest || mFrameCount <= 0)
        return true;
    const juce::Image frame = GetImageStripAttribute(kImageAttribute, mCurrentFrame);
    if (!frame.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return true;
    // Scales the point from the slider to the frame: with a frame 128 wide shown at a width of 64,
    // x 10 reads pixel 20.
    const int px =
        static_cast<int>(static_cast<float>(frame.getWidth()) / static_cast<float>(getWidth()) * static_cast<float>(x));
    const int py = static_cast<int>(static_cast<float>(frame.getHeight()) / static_cast<float>(getHeight()) *
                                    static_cast<float>(y));
    // Pixels less than about a quarter opaque let the mouse through to what lies behind.
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

// ---------------------------------------------------------------------------
// Automatic reset

int32_t TimerReset::StepCount() const
{
    // One step for each started 10 ms: a reset time of 95 gives 10 steps.
    return static_cast<int32_t>(std::ceil(static_cast<double>(mResetTimeMs) * 0.1));
}

void TimerReset::Start()
{
    if (isTimerRunning())
        stopTimer();
    mRemainingSteps = StepCount();
    // The way back starts where the slider stands now; timerCallback measures its steps from this
    // position.
    mStartPosition = mOwner.GetViewValue();
    if (mResetTimeMs > 0)
        startTimer(std::min(mResetTimeMs, 10));
}

void TimerReset::timerCallback()
{
    // The interval is set anew for each step, and no further tick can come while handlers run.
    stopTimer();
    const int32_t steps = StepCount();
    if (steps <= 0)
        return;
    const float reset = mOwner.GetViewResetValue();
    const int32_t remaining = mRemainingSteps;
    const LifeWatch owner = mOwner.GetLifeWatch();
    // Moves in a straight line toward the default: from 1 to 0 in 10 steps the first tick gives
    // 0.9 and the last exactly 0. The timer is a member of its owner and goes with it, so only
    // local values are read before the life check.
    mOwner.SetNormalizedValue(reset +
                              static_cast<float>(remaining - 1) * (mStartPosition - reset) / static_cast<float>(steps));
    if (!owner.IsAlive() || remaining < 2)
        return;
    // The steps fill the whole reset time: the last one may come sooner.
    mRemainingSteps = remaining - 1;
    // The time used once this tick has passed. With 95 ms and 10 steps it is 90 after the ninth
    // tick, so the last one follows after 5 ms instead of 10.
    const int32_t elapsed = 10 * (steps - remaining + 1);
    startTimer(std::min(mResetTimeMs - elapsed, 10));
}

} // namespace Norvane::JuceNorvaneLib
