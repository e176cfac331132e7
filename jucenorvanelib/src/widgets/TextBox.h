#pragma once
// The skin's text field ("textbox", "data_message_textbox"): a smart
// component holding a juce::TextEditor over its text area. The committed text
// is the component's caption (not drawn: the editor shows it); the editor
// holds what is being typed. Every text that reaches the box, typed or set by
// a slot, passes the rule of its data type:
//   string          the maximum length only
//   filename        without \ / : * ? " < > |, then the maximum length
//   limited-string  letters, digits and ._- (){}[]&' only
//   dec, hex        an unsigned 32-bit number, committed as decimal or 0x-hex
// The box adds focus handling with a focused border colour, a placeholder
// text, read-only mode, ellipsis signals for texts wider than the editor, and
// gives up the focus when the user clicks anywhere else.
//
// Signals: "ReturnKeyPressed", "EscapeKeyPressed", "SetEllipsized",
// "SetNotEllipsized". Slots: "SetTextBoxText" (string), "SetEditable" (int),
// "OpenEditor" (int). Listeners hear onSmartComponentTextChanged and
// onSmartComponentTextValidated.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

enum class TextBoxDataType { kString = 0, kFilename = 1, kLimitedString = 2, kDec = 3, kHex = 4 };

struct TextBoxAttributes {
    TextBoxDataType mDataType = TextBoxDataType::kString;
    bool mEditable = false;
    bool mShowScrollbar = false;
    bool mMultiline = false;
    bool mReturnStartsNewLine = false;
    bool mImmediateTextUpdate = true;
    // 0: none.
    char mPasswordChar = 0;
    // 0: no limit.
    int32_t mMaxLength = 0;
    juce::Colour mHighlightColour = NoColour;
    juce::Colour mHighlightedTextColour = NoColour;
    juce::Colour mFocusedBorderColour = NoColour;
    std::string mEmptyText;
    int32_t mDiscreteOffset = 0;
    bool mEllipsize = false;
};

// How a text reads as an unsigned 32-bit number, as the C library's unsigned
// conversion reads it on a 32-bit "unsigned long": leading blanks skipped, an
// optional sign (a minus wraps the value around), a "0x" prefix in base 16,
// digits up to the first other character.
enum class NumberParse { kOk, kNotANumber, kTooBig };
NumberParse ParseUnsigned32(const std::string& text, int base, uint32_t& value);
// Decimal, or "0x" and lower-case hexadecimal digits.
std::string FormatUnsigned32(uint32_t value, bool hex);

// Removes a set of characters from typed text, then cuts it to what the
// maximum length leaves room for (no limit at 0 or less).
class RemoveCharactersFilter : public juce::TextEditor::InputFilter {
  public:
    RemoveCharactersFilter(std::string characters, int32_t maxLength)
        : mCharacters(std::move(characters)), mMaxLength(maxLength)
    {
    }
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

    // The rule on a text typed into an editor holding currentLength
    // characters, selectionLength of them selected.
    juce::String Filter(const juce::String& text, int currentLength, int selectionLength) const;

  private:
    std::string mCharacters;
    int32_t mMaxLength;
};

class TextBox : public DeclarativeUI::SmartComponent, public juce::TextEditor::Listener {
  public:
    TextBox(const std::string& name, const TextBoxAttributes& attributes);
    ~TextBox() override;

    // A parameter-bound box when the element has "param". Throws CException on
    // a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);
    static TextBoxAttributes GetTextBoxAttribute(const DeclarativeUI::XmlNode* node,
                                                 DeclarativeUI::UIBuilderContext& context);

    // The editor's current text.
    const std::string& GetText() const override;
    // Commits a text through the rule of the data type.
    void SetText(const std::string& text) override;
    // "SetTextBoxText": the text, the caret at its start, and with ellipsize
    // the text as tooltip and the ellipsis state brought up to date.
    void SetTextAndEllipsize(const std::string& text);
    void CommitEditorText();
    void SetEmptyText(const std::string& text);
    void SetInputRestrictions(int32_t maxLength, const std::string& allowedCharacters);
    void SetFocused(bool focused);
    void NotifyTextValidated(bool validated);
    // True when the ellipsis state changed.
    bool UpdateEllipsis();
    // The text as the data type commits it; numbers that do not read are logged.
    std::string FilterInputText(const std::string& text) const;

    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font) override;

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    juce::TextEditor& GetEditor() { return mEditor; }
    TextBoxDataType GetDataType() const { return mDataType; }
    bool IsEditable() const { return mEditable; }
    bool IsFocused() const { return mFocused; }
    bool IsEllipsized() const { return mEllipsized; }
    bool IsEllipsizeEnabled() const { return mEllipsize; }
    const std::string& GetCommittedText() const { return mText; }

    // Fired after every change of the committed text; for code that holds the box.
    DeclarativeUI::Signal<void()> mTextChanged;

  protected:
    // After every change of the committed text and after Escape.
    virtual void OnTextChanged();
    void SetEditable(bool editable);
    void UpdateEnablement();
    void ApplyFocusLook(bool focused);
    void Relayout();

    TextBoxDataType mDataType;
    juce::TextEditor mEditor;
    bool mEditable;
    bool mShowScrollbar;
    bool mForwardingWheel = false;
    std::string mEmptyText;
    bool mImmediateTextUpdate;
    int32_t mDiscreteOffset;
    bool mEllipsize;
    bool mEllipsized = false;
    bool mFocused = false;
    juce::Colour mFocusedBorderColour;
    juce::Colour mUnfocusedBorderColour = NoColour;
    juce::Colour mEnabledBackground = NoColour;
    bool mReturnStartsNewLine;
    // The rule of the data type, for texts that do not come through the editor.
    std::string mAllowedCharacters;
    std::string mRemovedCharacters;
    int32_t mMaxLength;

  private:
    mutable std::string mEditorText;
    class GlobalMouseHandler : public juce::MouseListener {
      public:
        explicit GlobalMouseHandler(TextBox& box) : mBox(box) {}
        void mouseDown(const juce::MouseEvent& event) override;

      private:
        TextBox& mBox;
    };
    GlobalMouseHandler mGlobalMouse{*this};

    DeclarativeUI::Signal<void()> mReturnKeyPressed;
    DeclarativeUI::Signal<void()> mEscapeKeyPressed;
    DeclarativeUI::Signal<void()> mSetEllipsized;
    DeclarativeUI::Signal<void()> mSetNotEllipsized;
};

} // namespace Norvane::JuceNorvaneLib
