#pragma once
// The dialog with Cancel (button 0) and OK (button 1) whose OK is guarded by
// the name check: every text entry must hold a valid name, otherwise the
// reason shows in bold red in the description area, OK is disabled and the
// dialog stays open. Typing into an entry enables OK again; Return on a
// non-empty entry presses OK, Escape presses Cancel. The entries' own
// callbacks are not called.
//
// Element "okcanceldialog". Message thread only.
#include "dialogs/NorvaneDialog.h"

namespace Norvane::JuceNorvaneLib {

class OkCancelDialog : public NorvaneDialog {
  public:
    static constexpr int kCancelIndex = 0;
    static constexpr int kOkIndex = 1;

    // Empty texts give "Ok" and "Cancel"; an empty OK callback answers true.
    OkCancelDialog(const std::string& name, const std::string& description, Callback okCallback,
                   const std::string& okText = {}, const std::string& cancelText = {});

    // Throws CException without "window-title".
    static OkCancelDialog* Create(DeclarativeUI::XmlNode* node, const std::string& name);

    // Enables OK or not, then shows the text as an error.
    void ShowErrorMessage(const std::string& text, bool enableOk) override;
    bool ValidateText(const std::string& text);
    bool ValidateAllEditors();

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;

    juce::TextButton* GetOkButton() const { return GetButton(kOkIndex); }
    juce::TextButton* GetCancelButton() const { return GetButton(kCancelIndex); }
};

} // namespace Norvane::JuceNorvaneLib
