#include "widgets/ButtonControlled.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "actions/ParamActionTools.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kAttributesLocation = "Norvane::JuceNorvaneLib::ButtonControlled::SetButtonControlledAttributes";

// count x value truncated, clamped to the list; 0 without values.
int32_t ItemIndex(int32_t count, float value)
{
    return count <= 0 ? 0 : static_cast<int32_t>(WrapperLib::SelectDiscreteIndex(static_cast<uint64_t>(count), value));
}

// One of the two state values: "state-<which>-value" or, as an index of the
// discrete parameter, "state-<which>-discrete-value".
void ReadStateValue(const ElementReader& read, ButtonControlled& button, const std::string& name, const char* which,
                    float& value)
{
    const std::string plain = std::string("state-") + which + "-value";
    const std::string discrete = std::string("state-") + which + "-discrete-value";
    const bool hasPlain = read.Has(plain.c_str());
    const bool hasDiscrete = read.Has(discrete.c_str());
    if (hasPlain && hasDiscrete)
        throw CException("buttoncontrolled " + name + ": " + plain + " and " + discrete + " are exclusive.",
                         kAttributesLocation, __LINE__);
    if (hasPlain)
        value = static_cast<float>(read.Number(plain.c_str()));
    if (!hasDiscrete)
        return;
    if (!button.IsParamDiscrete(-1))
        throw CException(
            "buttoncontrolled " + name + ": can't use " + discrete +
                (std::string(which) == "on" ? " with non-discrete parameter." : " with non-discrete parameter ") +
                button.GetParamName(-1),
            kAttributesLocation, __LINE__);
    const int32_t count = button.GetParamNbValues(-1);
    const double index = std::trunc(read.Number(discrete.c_str()));
    // A negative index is refused like one past the list: it would write a
    // value below 0.
    if (!(index >= 0.0) || index >= static_cast<double>(count))
        throw CException("buttoncontrolled " + name + ": using " + discrete + "=\"" +
                             std::to_string(static_cast<long long>(index)) + "\" but param has " +
                             std::to_string(count) + " discrete values.",
                         kAttributesLocation, __LINE__);
    value = count - 1 != 0 ? static_cast<float>(index / static_cast<double>(count - 1)) : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// ButtonTimerReset

ButtonTimerReset::~ButtonTimerReset()
{
    if (isTimerRunning())
        stopTimer();
}

int32_t ButtonTimerReset::StepCount() const
{
    return static_cast<int32_t>(std::ceil(static_cast<double>(mResetTime) * 0.1));
}

void ButtonTimerReset::Start()
{
    if (isTimerRunning())
        stopTimer();
    mRemainingSteps = StepCount();
    mStartState = mOwner->GetToggleState() ? 1.0f : 0.0f;
    if (mResetTime < 1) {
        mOwner->Button::SetToggleState(false);
        return;
    }
    mOwner->setAlpha(1.0f);
    startTimer(std::min(mResetTime, kStepMs));
}

void ButtonTimerReset::timerCallback()
{
    stopTimer();
    const int32_t k = mRemainingSteps;
    const int32_t steps = StepCount();
    const float f = steps > 0 ? static_cast<float>(k - 1) * mStartState / static_cast<float>(steps) : 0.0f;
    mOwner->setAlpha(f);
    if (k > 1) {
        mRemainingSteps = k - 1;
        // juce::Timer takes any period below 1 as its shortest one.
        startTimer(std::max(1, std::min(mResetTime - kStepMs * k, kStepMs)));
    }
    if (f < 0.5f) {
        if (isTimerRunning())
            stopTimer();
        mOwner->Button::SetToggleState(false);
        mOwner->setAlpha(1.0f);
    }
}

// ---------------------------------------------------------------------------
// ButtonControlled

ButtonControlled::ButtonControlled(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                   int32_t paramId)
    : Button(name, toggle), IViewControlled(generator, paramId, this), mResetTimer(this)
{
}

ButtonControlled::ButtonControlled(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& paramIds)
    : Button(name, toggle), IViewControlled(generator, paramIds, this), mResetTimer(this)
{
}

ButtonControlled::~ButtonControlled()
{
    EndLife();
    mResetTimer.stopTimer();
}

ButtonControlled* ButtonControlled::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, context);
    return CreateParamBoundWidget<ButtonControlled>(node, name, builder,
                                                    [&](const ParametersAttributes& params) {
                                                        auto button = std::make_unique<ButtonControlled>(
                                                            name, toggle.mToggle, context.mParameterControllerGenerator,
                                                            params.mParamId);
                                                        button->SetToggleAttributes(toggle);
                                                        if (ElementName(node) == "icon-buttoncontrolled")
                                                            button->SetIconAttributes(GetIconAttribute(node, context));
                                                        button->SetButtonControlledAttributes(node, name, builder);
                                                        return button;
                                                    })
        .release();
}

void ButtonControlled::SetButtonControlledAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    if (const XmlAttribute* invert = read.Find("invert")) {
        mInvert = XmlTools::GetBoolAttribute(invert, name);
        UpdateViewFromModel(-1);
    }
    if (read.Has("automatic-reset-ms"))
        mResetTimer.SetResetTime(std::stoi(read.Raw("automatic-reset-ms")));
    ReadStateValue(read, *this, name, "on", mStateOnValue);
    ReadStateValue(read, *this, name, "off", mStateOffValue);
    if (const XmlAttribute* midiOnly = read.Find("midi-only"))
        mMidiOnly = XmlTools::GetBoolAttribute(midiOnly, name);
}

float ButtonControlled::ClampedValue(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

bool ButtonControlled::IsLearning(IViewControlled& view)
{
    const std::vector<ParamBinding>& bindings = view.GetBindings();
    if (bindings.empty())
        return false;
    const MidiAssignable& learn = bindings.front().mMidiAssignable;
    return learn.IsMidiLearnOn() || learn.IsMapModeOn() || learn.IsAutomationModeOn();
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

std::string ButtonControlled::GetShownValueText()
{
    std::string shown = IViewControlled::GetShownValueText();
    if (shown.empty() && CaptionNamesState())
        shown = GetText();
    return shown;
}

void ButtonControlled::UpdateViewFromModel(int32_t paramId)
{
    IParameterController& controller = GetParameterController(-1);
    const float x = ClampedValue(controller.GetValue());
    bool on = false;
    if (controller.IsDiscrete()) {
        const int32_t count = controller.GetItemCount();
        on = ItemIndex(count, x) == ItemIndex(count, mStateOnValue);
    } else {
        on = x > 0.0f;
    }
    if (on != mToggleState) {
        const LifeWatch self = GetLifeWatch();
        mParameterValueChanged(x);
        if (!self.IsAlive())
            return;
    }
    if (mInvert)
        on = !on;
    if (on) {
        Button::SetToggleState(true);
        mResetTimer.stopTimer();
    } else {
        mResetTimer.Start();
    }
}

void ButtonControlled::SetToggleState(bool on)
{
    const LifeWatch self = GetLifeWatch();
    Button::SetToggleState(on);
    if (self.IsAlive())
        PushStateToParameter();
}

void ButtonControlled::PushStateToParameter()
{
    IParameterController& controller = GetParameterController(-1);
    const float written = mToggleState ? mStateOnValue : mStateOffValue;
    const float value = mInvert ? (mToggleState ? mStateOffValue : mStateOnValue) : written;
    if (value == ClampedValue(controller.GetValue()))
        return;
    const LifeWatch self = GetLifeWatch();
    if (!mMidiOnly) {
        controller.BeginEdit();
        SetAllParamValues(value, true);
        if (!self.IsAlive())
            return;
        GetParameterController(-1).EndEdit();
    }
    mParameterValueChangedWithParamId(GetParameterController(-1).GetId(), written);
}

void ButtonControlled::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree())
        return;
    GetParameterController(-1).SelectForLearn(event.mods.isRightButtonDown());
    if (IsLearning(*this))
        return;
    const LifeWatch self = GetLifeWatch();
    Button::mouseDown(event);
    if (self.IsAlive() && mClickOnMouseDown)
        PushStateToParameter();
}

void ButtonControlled::mouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree() || IsLearning(*this))
        return;
    const LifeWatch self = GetLifeWatch();
    Button::mouseUp(event);
    if (self.IsAlive() && !(mClickOnMouseDown && mToggle))
        PushStateToParameter();
}

void ButtonControlled::PaintWithLearnOverlay(Button& button, IViewControlled& view, juce::Graphics& g)
{
    juce::Image* image = button.GetImageForState(button.GetToggleState());
    button.DrawStateImage(g, image);
    PaintLearnOverlay(button, view, image, g);
}

void ButtonControlled::PaintLearnOverlay(Button& button, IViewControlled& view, juce::Image* image, juce::Graphics& g)
{
    std::vector<ParamBinding>& bindings = view.GetBindings();
    if (bindings.empty() || !bindings.front().mMidiAssignable.PaintOverlay(g))
        return;
    if (!image || !image->isValid() || NorvaneImageManager::IsImageFullyTransparent(image))
        g.fillRect(button.getLocalBounds());
    else
        g.drawImage(*image, 0, 0, button.getWidth(), button.getHeight(), 0, 0, image->getWidth(), image->getHeight(),
                    true);
}

void ButtonControlled::PaintComponent(juce::Graphics& g)
{
    PaintWithLearnOverlay(*this, *this, g);
}

// ---------------------------------------------------------------------------
// CircularButton

CircularButton::CircularButton(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                               int32_t step)
    : Button(name, false), IViewControlled(generator, paramId, this), mStep(step)
{
}

CircularButton::~CircularButton()
{
    EndLife();
}

CircularButton* CircularButton::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, context);
    int32_t step = 1;
    if (const XmlAttribute* attribute = node->first_attribute("step"))
        step = std::stoi(XmlTools::AttributeValue(attribute));
    return CreateParamBoundWidget<CircularButton>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   auto button = std::make_unique<CircularButton>(name, context.mParameterControllerGenerator,
                                                                  params.mParamId, step);
                   const std::pair<const char*, const std::string*> images[] = {
                       {"img-on", &toggle.mImageOn},
                       {"img-off", &toggle.mImageOff},
                       {"img-hover-on", &toggle.mImageHoverOn},
                       {"img-hover-off", &toggle.mImageHoverOff},
                   };
                   for (const auto& [attribute, file] : images)
                       if (!file->empty() && !button->LoadImageStripAttribute(attribute, *file, true))
                           throw CException("Can't find image for circularbutton " + name,
                                            "Norvane::JuceNorvaneLib::CircularButton::Create", __LINE__);
                   int width = 0, height = 0;
                   if (button->GetImageAttributeSize("img-on", width, height))
                       button->setBounds(button->getX(), button->getY(),
                                         button->getWidth() < 1 ? width : button->getWidth(),
                                         button->getHeight() < 1 ? height : button->getHeight());
                   button->mClickOnMouseDown = toggle.mTriggerOnMouseDown;
                   button->mCustomTextColours = true;
                   button->mTextColourOn = toggle.mTextColourActive;
                   if (button->mToggleState)
                       button->SetTextColour(button->mTextColourOn);
                   return button;
               })
        .release();
}

void CircularButton::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree())
        return;
    GetParameterController(-1).SelectForLearn(event.mods.isRightButtonDown());
    if (ButtonControlled::IsLearning(*this))
        return;
    const LifeWatch self = GetLifeWatch();
    Button::SetToggleState(true);
    if (self.IsAlive() && mClickOnMouseDown)
        Advance();
    if (self.IsAlive())
        SmartComponent::mouseDown(event);
}

void CircularButton::mouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree() || ButtonControlled::IsLearning(*this))
        return;
    const LifeWatch self = GetLifeWatch();
    Button::SetToggleState(false);
    if (self.IsAlive() && !mClickOnMouseDown)
        Advance();
    if (self.IsAlive())
        SmartComponent::mouseUp(event);
}

void CircularButton::PaintComponent(juce::Graphics& g)
{
    ButtonControlled::PaintWithLearnOverlay(*this, *this, g);
}

void CircularButton::Advance()
{
    IParameterController& controller = GetParameterController(-1);
    const int32_t count = controller.GetItemCount();
    if (count < 1) {
        NV_LOG("param", kLogError, "Parameter is not discrete for circular button");
        return;
    }
    float value = 0.0f;
    if (count - 1 != 0) {
        const int32_t index = ItemIndex(count, ButtonControlled::ClampedValue(controller.GetValue()));
        int32_t next = static_cast<int32_t>((static_cast<int64_t>(index) + mStep) % count);
        if (next < 0)
            next += count;
        value = static_cast<float>(next) / static_cast<float>(count - 1);
    }
    const LifeWatch self = GetLifeWatch();
    controller.BeginEdit();
    SetAllParamValues(value, true);
    if (!self.IsAlive())
        return;
    GetParameterController(-1).EndEdit();
    mParameterValueChangedWithParamId(GetParameterController(-1).GetId(), value);
}

} // namespace Norvane::JuceNorvaneLib
