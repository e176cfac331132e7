#pragma once
// A parameter-bound button that asks before it acts ("confirmationbutton").
// A press opens the interface's message popup ("MessagePopup") titled
// "Warning" with the skin's "info-text" and the buttons "Ok" and "Cancel";
// only "Ok" performs the click, with the effect one click on a
// "buttoncontrolled" reporting clicks on the press would have had. "Cancel"
// leaves the button and its parameter alone. Takes every attribute of
// "buttoncontrolled" but the icon ones. While MIDI learn or a mapping mode is
// on, a press goes to learning as on any bound button.
//
// Message thread only.
#include "widgets/ButtonControlled.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class MessagePopup;

class ConfirmationButton : public ButtonControlled {
  public:
    ConfirmationButton(const std::string& name, bool toggle, DeclarativeUI::IParameterControllerGenerator* generator,
                       int32_t paramId);
    ~ConfirmationButton() override;

    static ConfirmationButton* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                      DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    // Finds the message popup; throws std::runtime_error when the skin has none.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* root) override;

    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    const std::string& GetInfoText() const { return mInfoText; }
    void SetInfoText(const std::string& text) { mInfoText = text; }

  private:
    MessagePopup* mMessagePopup = nullptr;
    std::string mInfoText;
};

} // namespace Norvane::JuceNorvaneLib
