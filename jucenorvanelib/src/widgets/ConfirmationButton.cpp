/*
 * Holds a press back and replays it on the base class once the popup's "Ok" callback runs, so the
 * click's whole effect stays in ButtonControlled. The popup is looked up by name in
 * InitAfterAllGUILoaded; a press before that finds a null pointer and does nothing. Each press
 * sets the popup's texts and buttons anew before opening it.
 */
#include "widgets/ConfirmationButton.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "dialogs/MessagePopup.h"
#include "widgets/ElementReader.h"

#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {
constexpr const char* kPopupName = "MessagePopup";
}

ConfirmationButton::ConfirmationButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                       int32_t paramId)
    : ButtonControlled(name, toggle, generator, paramId)
{
}

ConfirmationButton::~ConfirmationButton()
{
    EndLife();
}

ConfirmationButton* ConfirmationButton::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, context);
    // The smart pointer owns the button while its attributes are read, so an exception there frees
    // it; release() then hands ownership to the caller.
    return CreateParamBoundWidget<ConfirmationButton>(node, name, builder,
                                                      [&](const ParametersAttributes& params) {
                                                          auto button = std::make_unique<ConfirmationButton>(
                                                              name, toggle.mToggle,
                                                              context.mParameterControllerGenerator, params.mParamId);
                                                          button->SetToggleAttributes(toggle);
                                                          button->SetButtonControlledAttributes(node, name, builder);
                                                          // The click is taken on the press the popup replays.
                                                          button->mClickOnMouseDown = true;
                                                          button->mInfoText = read.Raw("info-text");
                                                          return button;
                                                      })
        .release();
}

void ConfirmationButton::InitAfterAllGUILoaded(SmartComponent* root)
{
    ButtonControlled::InitAfterAllGUILoaded(root);
    // A null root, a missing component and one of another type all end as null here and reach the
    // throw below.
    mMessagePopup = root ? dynamic_cast<MessagePopup*>(root->GetChildComponent(kPopupName, true, -1)) : nullptr;
    if (!mMessagePopup)
        throw std::runtime_error(std::string("Mandatory component ") + kPopupName + " not found");
}

void ConfirmationButton::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree())
        return;
    // A press meant for learning must reach the base at once, with no question in between.
    if (IsLearning(*this)) {
        ButtonControlled::mouseDown(event);
        return;
    }
    if (!mMessagePopup)
        return;
    mMessagePopup->Reset();
    if (Button* title = mMessagePopup->GetTitle())
        title->SetText("Warning");
    mMessagePopup->SetMessage(mInfoText);
    // The popup does not block: the answer comes long after this press, maybe
    // after the button is gone.
    mMessagePopup->SetButton(
        0, "Ok",
        [self = GetLifeWatch(), this, press = event] {
            // The press is replayed from a copy, because the event reference ends with mouseDown.
            // The second test is needed because the replayed press may itself lead to the button's
            // deletion.
            if (self.IsAlive())
                ButtonControlled::mouseDown(press);
            if (self.IsAlive())
                ButtonControlled::mouseUp(press);
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true);
    mMessagePopup->Open(std::string());
}

} // namespace Norvane::JuceNorvaneLib
