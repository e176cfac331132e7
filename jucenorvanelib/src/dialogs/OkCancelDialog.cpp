/*
 * Puts the name check between the OK button and its callback. A click, or Return by way of
 * triggerClick, reaches buttonClicked, which stores the texts, checks the entries and only then
 * runs the callback. A failed check shows the reason and disables OK until typing or Return
 * enables it again. The constructor must add Cancel before OK, because the buttons are told apart
 * by their index.
 */
#include "dialogs/OkCancelDialog.h"

#include "dialogs/NameRules.h"

#include "CException.h"
#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

bool IsValidName(const std::string& name, int maxLength, std::string& message)
{
    if (static_cast<int32_t>(name.size()) > maxLength) {
        message = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (name.empty()) {
        message = "Please enter a name for this config";
        return false;
    }
    // strchr also finds the terminating zero of NameAlphabet, so a zero byte in the name needs its
    // own test.
    for (const char c : name)
        if (c == '\0' || !std::strchr(NameAlphabet, c)) {
            message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
            return false;
        }
    return true;
}

bool IsIntegerString(const std::string& text)
{
    if (text.empty())
        return false;
    // strtol would skip leading blanks, so " 5" is turned away here. A lone "-" gets past this
    // test but fails the last one, where strtol has read nothing; "12a" fails there too. A number
    // too large for long still passes.
    const char first = text.front();
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+')
        return false;
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& description, Callback okCallback,
                               const std::string& okText, const std::string& cancelText)
    : NorvaneDialog(name, 400, 200, nullptr)
{
    NorvaneDialog::SetDescription(description, -1);
    AddButton(cancelText.empty() ? "Cancel" : cancelText, [](NorvaneDialog*) { return true; });
    AddButton(okText.empty() ? "Ok" : okText, std::move(okCallback));
}

OkCancelDialog* OkCancelDialog::Create(XmlNode* node, const std::string& name)
{
    const std::string title = XmlTools::GetRequiredAttribute(node, "window-title");
    auto* dialog = new OkCancelDialog(name, XmlTools::AttributeValue(node->first_attribute("label")), {});
    dialog->SetWindowTitle(title);
    return dialog;
}

void OkCancelDialog::ShowErrorMessage(const std::string& text, bool enableOk)
{
    if (juce::TextButton* ok = GetOkButton())
        ok->setEnabled(enableOk);
    NorvaneDialog::ShowErrorMessage(text, enableOk);
}

bool OkCancelDialog::ValidateText(const std::string& text)
{
    std::string message;
    if (IsValidName(text, mMaxNameLength, message))
        return true;
    if (juce::TextButton* ok = GetOkButton())
        ok->setEnabled(false);
    NorvaneDialog::ShowErrorMessage(message, false);
    return false;
}

bool OkCancelDialog::ValidateAllEditors()
{
    // Stops at the first bad entry, so the message shown is about that one; without entries the
    // answer is true.
    for (const EditorEntry& entry : mEditors)
        if (!entry.mSkipCheck && !ValidateText(entry.mEditor->getText().toStdString()))
            return false;
    return true;
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    juce::TextButton* ok = GetOkButton();
    if (ok && !editor.isEmpty() && !ok->isEnabled())
        ok->setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    juce::TextButton* ok = GetOkButton();
    if (!ok || editor.isEmpty())
        return;
    // A disabled button ignores triggerClick, so OK is enabled first and Return can repeat a
    // failed check.
    if (!ok->isEnabled())
        ok->setEnabled(true);
    ok->triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (juce::TextButton* cancel = GetCancelButton())
        cancel->triggerClick();
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button != GetOkButton()) {
        NorvaneDialog::buttonClicked(button);
        return;
    }
    // Stored before the callback runs, so it can already read the texts with GetAttributeValue.
    StoreResults();
    if (ValidateAllEditors())
        PressButton(kOkIndex);
}

} // namespace Norvane::JuceNorvaneLib
