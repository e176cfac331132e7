/*
 * Gives a button two jobs, split by mModulationMode: outside the mode, mouse events go to
 * ButtonControlled; inside it, a click flips the amount parameter at binding 1. ShowModAmount
 * switches the mode, and UpdateViewFromModel takes in parameter reports, emitting HasModulation or
 * storing the feedback state that painting, enablement and the tooltip read. ToggleModAmount
 * writes to the controller without repainting; the repaint belongs to UpdateViewFromModel. Signal
 * handlers and parameter listeners may destroy the button, so code that continues after such a
 * call asks a LifeWatch first.
 */
#include "widgets/ModulableButton.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::ModulableButton::Create";

// The element's list, or its single "param" when it names no list.
std::vector<uint32_t> ParamList(const ParametersAttributes& params)
{
    std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
    // A list wins over the single id: {3, 4} with "param" 7 stays {3, 4}, while an empty list
    // gives {7}. The value -1 means no parameter and must be caught before the cast, which would
    // turn it into 4294967295. The result is empty when the element names neither.
    if (ids.empty() && params.mParamId != -1)
        ids.push_back(static_cast<uint32_t>(params.mParamId));
    return ids;
}

} // namespace

ModulableButton::ModulableButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds)
    : ButtonControlled(name, toggle, generator, paramIds)
{
    // The checks below let the rest of the class use binding 1 without testing the count, and
    // binding 2 whenever mHasFeedback is set.
    const std::vector<ParamBinding>& bindings = GetBindings();
    if (bindings.size() < 2)
        NV_THROW("ModulableButton need a param for the on/off value and a param for the modulation.");
    if (!bindings[1].mController || !bindings[1].mController->IsDiscrete() ||
        bindings[1].mController->GetItemCount() != 2)
        NV_THROW("ModulableButton: Mod Amount must be a On/Off parameter.");
    if (bindings.size() >= 3) {
        mHasFeedback = true;
        if (!bindings[2].mController || !bindings[2].mController->IsDiscrete() ||
            bindings[2].mController->GetItemCount() != 4)
            NV_THROW("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, Note "
                     "Assigned On, and On.");
    }
    RegisterSignal<void(int)>("HasModulation", &mHasModulation);
}

ModulableButton::~ModulableButton()
{
    // Called while the members, the HasModulation signal among them, still exist; they are
    // destroyed after this body.
    EndLife();
}

ModulableButton* ModulableButton::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, context);
    // The button stays in a unique_ptr while its attributes are read, so a throw for an image that
    // can't be loaded also frees it. On success release() hands ownership to the caller.
    return CreateParamBoundWidget<ModulableButton>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   auto button = std::make_unique<ModulableButton>(
                       name, toggle.mToggle, context.mParameterControllerGenerator, ParamList(params));
                   button->SetToggleAttributes(toggle);
                   button->SetButtonControlledAttributes(node, name, builder);
                   if (read.Has("mod-color"))
                       button->mModColor = read.Colour("mod-color", button->mModColor);
                   // Both images are optional: an empty attribute is skipped, and PaintComponent
                   // then falls back to the image of the toggle state.
                   for (const char* attribute : {"img-assigned-on", "img-assigned-off"}) {
                       const std::string image = read.Resolved(attribute);
                       if (!image.empty() && !button->LoadImageStripAttribute(attribute, image, true))
                           throw CException(std::string("Can't find image ") + attribute + " for modbutton " + name,
                                            kCreate, __LINE__);
                   }
                   return button;
               })
        .release();
}

int32_t ModulableButton::AmountParamId() const
{
    // Read from the binding on each call and not cached, because the amount can be re-bound to
    // another parameter.
    return static_cast<int32_t>(GetBindings()[1].mParamId);
}

int32_t ModulableButton::FeedbackParamId() const
{
    // The -1 for a button without feedback keeps callers from indexing a third binding that
    // doesn't exist.
    return mHasFeedback ? static_cast<int32_t>(GetBindings()[2].mParamId) : -1;
}

bool ModulableButton::AmountIsOn() const
{
    return GetBindings()[1].mController->GetValue() > 0.0f;
}

void ModulableButton::UpdateEnablement()
{
    // Must run again after a change of mModulationMode or mFeedbackState. For example, state 2
    // disables the button in plain mode, but entering modulation mode enables it again so that its
    // clicks can reach the amount.
    setEnabled(mModulationMode || mFeedbackState == 0 || mFeedbackState == 3);
}

void ModulableButton::ShowModAmount(bool on)
{
    if (on == mModulationMode)
        return;
    // The mode must be set before the update below, which ignores the amount while the mode is
    // off. On entry that update emits the current amount as 0 or 1; on exit it does nothing and
    // the final 0 comes from the end of this method.
    mModulationMode = on;
    const LifeWatch self = GetLifeWatch();
    UpdateViewFromModel(AmountParamId());
    if (!self.IsAlive())
        return;
    UpdateEnablement();
    repaint();
    // Kept last, since a handler may destroy the button and no member is touched afterwards.
    if (!on)
        mHasModulation(0);
}

void ModulableButton::UpdateViewFromModel(int32_t paramId)
{
    // The -1 test matters most for the feedback comparison further down: without feedback
    // FeedbackParamId() is also -1, so an update for -1 would match and read a third binding that
    // isn't there.
    if (paramId != -1 && paramId == AmountParamId()) {
        if (!mModulationMode)
            return;
        const LifeWatch self = GetLifeWatch();
        // Emitted for each report in modulation mode, even when the value is the same as before,
        // so handlers must accept repeats.
        mHasModulation(AmountIsOn() ? 1 : 0);
        if (self.IsAlive())
            repaint();
        return;
    }
    if (paramId != -1 && paramId == FeedbackParamId()) {
        const int32_t state = GetBindings()[2].mController->GetItemIndex();
        // Unlike the amount, a repeated feedback state is dropped here, with no repaint.
        if (state == mFeedbackState)
            return;
        mFeedbackState = state;
        UpdateEnablement();
        repaint();
        return;
    }
    ButtonControlled::UpdateViewFromModel(paramId);
}

void ModulableButton::ToggleModAmount()
{
    IParameterController& amount = *GetBindings()[1].mController;
    const float value = amount.GetValue() > 0.0f ? 0.0f : 1.0f;
    const LifeWatch self = GetLifeWatch();
    amount.BeginEdit();
    amount.SetValue(value, true);
    // SetValue may lead to the button's destruction, so the bindings are read again only once it
    // is known to be alive.
    if (self.IsAlive())
        GetBindings()[1].mController->EndEdit();
}

void ModulableButton::mouseDown(const juce::MouseEvent& event)
{
    if (!mModulationMode) {
        ButtonControlled::mouseDown(event);
        return;
    }
    if (!IsEnabledInTree())
        return;
    // The learn selection comes before the IsLearning test, so the test sees the state this call
    // leaves. While learning, a press doesn't change the amount.
    GetParameterController(-1).SelectForLearn(event.mods.isRightButtonDown());
    if (IsLearning(*this))
        return;
    const LifeWatch self = GetLifeWatch();
    // mouseUp tests the opposite condition, so a click toggles once, on press or on release. The
    // SmartComponent handler is called directly, passing over ButtonControlled's, which serves
    // plain mode.
    if (mClickOnMouseDown)
        ToggleModAmount();
    if (self.IsAlive())
        SmartComponent::mouseDown(event);
}

void ModulableButton::mouseUp(const juce::MouseEvent& event)
{
    if (!mModulationMode) {
        ButtonControlled::mouseUp(event);
        return;
    }
    // A release away from the button cancels, as for any button.
    if (!IsEnabledInTree() || IsLearning(*this) || !IsReleasedOver(event))
        return;
    const LifeWatch self = GetLifeWatch();
    if (!mClickOnMouseDown)
        ToggleModAmount();
    if (self.IsAlive())
        SmartComponent::mouseUp(event);
}

void ModulableButton::PaintComponent(juce::Graphics& g)
{
    juce::Image* image = nullptr;
    // States 1 and 2 choose the assignment images; states 0 and 3, or an image that wasn't loaded,
    // leave the pointer null and use the toggle state's image.
    if (mFeedbackState == 2)
        image = GetImageAttribute("img-assigned-on");
    else if (mFeedbackState == 1)
        image = GetImageAttribute("img-assigned-off");
    if (!image)
        image = GetImageForState(mToggleState);
    DrawStateImage(g, image);
    // Order matters: the modulation colour goes over the state image, so the border and the
    // caption have to be drawn again on top, and the learn overlay comes after everything.
    if (mModulationMode && AmountIsOn()) {
        DrawBackground(g, isMouseButtonDown(), IsHovered(), mModColor, false);
        if (mBorder)
            DrawOutline(g, mBorderColour, GetOutlineThickness());
        // The caption stays readable over the modulation colour.
        DrawText(g);
    }
    PaintLearnOverlay(*this, *this, image, g);
}

std::string ModulableButton::GetTooltipText()
{
    std::string text;
    // With display name "Sync", state 2 gives "Sync: On (Controlled by an ASSIGN source)" in plain
    // mode. In modulation mode with an amount named "Depth" at 0 it gives "Sync: On, Depth: Off".
    if (mFeedbackState == 1 || mFeedbackState == 2) {
        text = GetDisplayName(-1) + ": " + (mFeedbackState == 2 ? "On" : "Off");
        if (!mModulationMode)
            text += " (Controlled by an ASSIGN source)";
    } else {
        text = ButtonControlled::GetTooltipText();
    }
    if (mModulationMode)
        text += ", " + GetBindings()[1].mController->GetName() + ": " + (AmountIsOn() ? "On" : "Off");
    return text;
}

} // namespace Norvane::JuceNorvaneLib
