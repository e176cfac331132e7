#pragma once
// The base of the interface's small form dialogs ("dialog"): a description,
// rows of labelled text entries and a right-aligned row of push buttons, shown
// in a dialog window of its own (TempDialog), modal or not, while a panel laid
// over the part of the interface it belongs to may darken that part.
//
// Modal: the window is shown in modal state through the presenter; the
// completion given to ShowModal receives the index of the button whose
// callback answered true, -1 after Close (the window's close button) or 0 when
// Escape hid the window. Non-modal: the window ends through its close button,
// Escape or Close; the dialog then dismisses it from a posted message.
// When it closes, the entries' texts are kept by name for GetAttributeValue.
//
// Signals: "ButtonClosePressed" (before "IsNotVisible" on a close).
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class NorvaneDialog : public DeclarativeUI::SmartComponent,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener {
  public:
    // Receives the dialog; for a button, true ends a modal showing.
    using Callback = std::function<bool(NorvaneDialog*)>;
    using Completion = std::function<void(int)>;

    class TempDialog : public juce::DialogWindow {
      public:
        explicit TempDialog(NorvaneDialog& dialog);
        void closeButtonPressed() override;
        void paint(juce::Graphics& g) override;

      private:
        NorvaneDialog& mDialog;
    };

    // Posted by a non-modal dialog to itself once its window is hidden.
    class CloseNonModalMessage : public juce::Message {};

    static constexpr int kHorizontalMargin = 10;
    static constexpr int kButtonGap = 20;
    static constexpr int kVerticalMargin = 5;
    static constexpr int kButtonRowHeight = 32;
    static constexpr int kButtonWidth = 80;

    NorvaneDialog(const std::string& name, int width, int height, juce::Component* centringComponent);
    ~NorvaneDialog() override;

    // Throws CException without "window-title" or on a malformed boolean.
    static NorvaneDialog* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilderContext& context, juce::Component* centringComponent);

    // height -1: the dialog's height less the button row and the margin.
    virtual void SetDescription(const std::string& text, int height = -1);
    virtual void ShowErrorMessage(const std::string& text, bool flag);
    virtual void OnEditorEvent(juce::TextEditor& editor);

    // An empty callback answers true.
    juce::TextButton* AddButton(const std::string& text, Callback callback);
    juce::TextEditor* AddTextEditor(const std::string& name, const std::string& labelText,
                                    const std::string& initialText, Callback callback);

    void Open(const std::string& unused) override;
    void Close(const std::string& unused) override;
    void ShowModal(Completion done = {});
    void ShowNonModal();
    void StoreResults();
    // Empty text (and an error record) for a name never stored.
    std::string GetAttributeValue(const std::string& name) const;

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void visibilityChanged() override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

    TempDialog* GetWindow() const { return mWindow.get(); }
    juce::Label& GetDescription() { return mDescription; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    size_t GetButtonCount() const { return mButtons.size(); }
    juce::TextButton* GetButton(size_t index) const
    {
        return index < mButtons.size() ? mButtons[index].mButton.get() : nullptr;
    }
    size_t GetEditorCount() const { return mEditors.size(); }
    juce::TextEditor* GetEditor(size_t index) const
    {
        return index < mEditors.size() ? mEditors[index].mEditor.get() : nullptr;
    }
    int GetMaxNameLength() const { return mMaxNameLength; }
    bool IsModal() const { return mModal; }
    void SetModal(bool modal) { mModal = modal; }
    void SetEntryInset(int inset) { mEntryInset = inset; }
    void SetMaxNameLength(int length) { mMaxNameLength = length; }
    void SetWindowTitle(const std::string& title) { mWindowTitle = title; }
    void SetDarkening(bool darkening);

  protected:
    // The button's record index, -1 when it is not one of the dialog's buttons.
    int ButtonIndex(const juce::Button* button) const;
    // Runs the callback of the pressed button; true ends a modal showing.
    void PressButton(int index);

    struct ButtonEntry {
        std::unique_ptr<juce::TextButton> mButton;
        Callback mCallback;
    };
    struct EditorEntry {
        std::unique_ptr<juce::TextEditor> mEditor;
        Callback mCallback;
        std::unique_ptr<juce::Label> mLabel;
        // Left out of the name check on OK.
        bool mSkipCheck = false;
    };

    int mEntryInset = 100;
    bool mModal = true;
    std::string mWindowTitle;
    int mConstructionWidth;
    int mConstructionHeight;
    std::vector<ButtonEntry> mButtons;
    juce::Label mDescription;
    int mMaxNameLength = 128;
    std::vector<EditorEntry> mEditors;
    juce::Component* mCentringComponent;
    std::unordered_map<std::string, std::string> mResults;
    std::unique_ptr<TempDialog> mWindow;
    DeclarativeUI::SmartComponent* mParentComponent = nullptr;
    DeclarativeUI::SmartComponent mTransparentPanel;
    DeclarativeUI::Signal<void()> mButtonClosePressed;

  private:
    // Steps shared by both forms: panel, window, dialog as its content.
    void PrepareWindow();
    // Takes the dialog out of its window and deletes the window.
    void Dismiss();
    void GrabFocusForEntries();
    Completion mCompletion;
};

} // namespace Norvane::JuceNorvaneLib
