/*
 * Implements an editable text box around a JUCE text editor, with text kept in two places: what
 * the editor shows and the committed text in mText. Typing changes the editor; a commit, on
 * Return, on focus loss or at each change when immediate updates are on, passes it through
 * FilterInputText into mText and back to the editor, and listeners hear of it if the committed
 * text differs. The box receives the mouse itself and forwards it to the editor, and it moves
 * keyboard focus between itself and the editor. Handlers may delete the box while it notifies
 * them, so several paths hold a LifeWatch and stop once it reports the box gone.
 */
#include "widgets/TextBox.h"

#include "DeclarativeUI/WindowFocus.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "dialogs/NameRules.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBoxControlled.h"

#include "CException.h"
#include "CLog.h"

#include <cctype>
#include <limits>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kFilenameCharacters = "\\/:*?\"<>|";
constexpr const char* kLimitedCharacters = NameAlphabet;
constexpr const char* kDecCharacters = "0123456789";
// The x is included so that a 0x prefix, which FormatUnsigned32 also writes, can be typed.
constexpr const char* kHexCharacters = "0123456789ABCDEFabcdefx";

bool IsNumeric(TextBoxDataType type)
{
    return type == TextBoxDataType::kDec || type == TextBoxDataType::kHex;
}

// The text is decoded as UTF-8 with an explicit length, since std::string here holds UTF-8 bytes
// and JUCE has its own string type.
juce::String ToJuce(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

NumberParse ParseUnsigned32(const std::string& text, int base, uint32_t& value)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // The prefix is skipped only when a hex digit follows it. For "0xg" the leading 0 is therefore
    // read as the number itself and the result is 0, not a failure.
    if (base == 16 && at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2])))
        at += 2;
    // The -1 for a character outside the base is what ends the digit loop below.
    const auto digit = [base](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    uint64_t magnitude = 0;
    bool any = false;
    bool tooBig = false;
    for (; at < text.size() && digit(text[at]) >= 0; ++at) {
        any = true;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit(text[at]));
        if (magnitude > std::numeric_limits<uint32_t>::max())
            tooBig = true;
        // Pinning the running value just above the 32-bit range keeps the 64-bit product from
        // wrapping, however many digits follow.
        if (tooBig)
            magnitude = std::numeric_limits<uint32_t>::max() + uint64_t{1};
    }
    if (!any)
        return NumberParse::kNotANumber;
    if (tooBig) {
        value = std::numeric_limits<uint32_t>::max();
        return NumberParse::kTooBig;
    }
    value = static_cast<uint32_t>(magnitude);
    // A minus sign wraps modulo 2^32: "-1" becomes 4294967295 and still counts as kOk.
    if (negative)
        value = static_cast<uint32_t>(0u - value);
    return NumberParse::kOk;
}

std::string FormatUnsigned32(uint32_t value, bool hex)
{
    if (!hex)
        return std::to_string(value);
    static const char* digits = "0123456789abcdef";
    std::string text;
    // Digits come out lowest first, so each goes in at the front: 255 gives "f", then "ff", and
    // the result is "0xff". The loop runs at least once, so that 0 becomes "0x0" and not a bare
    // prefix.
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

// ---------------------------------------------------------------------------
// RemoveCharactersFilter

juce::String RemoveCharactersFilter::Filter(const juce::String& text, int currentLength, int selectionLength) const
{
    juce::String kept = text.removeCharacters(ToJuce(mCharacters));
    if (mMaxLength > 0)
        kept = kept.substring(0, std::max(0, mMaxLength - (currentLength - selectionLength)));
    return kept;
}

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    return Filter(newInput, editor.getTotalNumChars(), editor.getHighlightedRegion().getLength());
}

// ---------------------------------------------------------------------------
// Creation

TextBoxAttributes TextBox::GetTextBoxAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const std::string element = read.ElementName();
    TextBoxAttributes record;
    if (read.Has("data-type")) {
        const std::string type = read.Raw("data-type");
        if (type == "dec")
            record.mDataType = TextBoxDataType::kDec;
        else if (type == "string")
            record.mDataType = TextBoxDataType::kString;
        else if (type == "filename")
            record.mDataType = TextBoxDataType::kFilename;
        else if (type == "limited-string")
            record.mDataType = TextBoxDataType::kLimitedString;
        else if (type == "hex")
            record.mDataType = TextBoxDataType::kHex;
        else
            NV_THROW(element + ": unknown data type '" + type + "'");
    }
    if (read.Has("password-char")) {
        const std::string character = read.Raw("password-char");
        // The size is counted in bytes, so a single non-ASCII character, which takes several bytes
        // in UTF-8, is refused too.
        if (character.size() != 1)
            NV_THROW(element + ": password-char: must be only one character.");
        record.mPasswordChar = character[0];
    }
    record.mEditable = read.Bool("editable", record.mEditable);
    record.mShowScrollbar = read.Bool("show-scrollbar", record.mShowScrollbar);
    if (read.Has("max-length"))
        record.mMaxLength = TruncateToInt(read.Number("max-length"));
    // "return-starts-new-line" is looked at only when "multiline" is present, whatever the value
    // of "multiline".
    if (read.Has("multiline")) {
        record.mMultiline = read.Bool("multiline", false);
        record.mReturnStartsNewLine = read.Bool("return-starts-new-line", false);
    }
    record.mImmediateTextUpdate = read.Bool("immediate-text-update", record.mImmediateTextUpdate);
    const auto colour = [&](const char* name) {
        // NoColour stands for "not set" in the record and the constructor skips it, so a node that
        // asks for that very colour is refused instead of being silently ignored.
        const juce::Colour value = read.Colour(name, NoColour);
        if (read.Has(name) && value == NoColour)
            throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name +
                                 " on component " + element + " as it is the default value",
                             "Norvane::JuceNorvaneLib::TextBox::GetTextBoxAttribute", __LINE__);
        return value;
    };
    record.mHighlightColour = colour("highlight-color");
    record.mHighlightedTextColour = colour("highlighted-text-color");
    record.mFocusedBorderColour = colour("focused-border-color");
    if (read.Has("empty-text"))
        record.mEmptyText = read.Resolved("empty-text");
    record.mDiscreteOffset = TruncateToInt(
        GetDoubleAttribute("discrete-offset", node, read.mStyle, 0.0, context.mNumericConstants, kNoMaximum));
    record.mEllipsize = read.Bool("ellipsize", record.mEllipsize);
    return record;
}

// A "param" attribute selects the box bound to a parameter; without one a plain box is made.
// Either way the caller receives a raw pointer and owns it.
SmartComponent* TextBox::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const TextBoxAttributes attributes = GetTextBoxAttribute(node, context);
    if (!node->first_attribute("param"))
        return new TextBox(name, attributes);
    return CreateParamBoundWidget<TextBoxControlled>(node, name, builder,
                                                     [&](const ParametersAttributes& params) {
                                                         return std::make_unique<TextBoxControlled>(
                                                             name, attributes, params.mParamId,
                                                             context.mParameterControllerGenerator);
                                                     })
        .release();
}

TextBox::TextBox(const std::string& name, const TextBoxAttributes& attributes)
    : SmartComponent(name), mDataType(attributes.mDataType), mEditor(ToJuce(name + " TextEditor")),
      mEditable(attributes.mEditable), mShowScrollbar(attributes.mShowScrollbar), mEmptyText(attributes.mEmptyText),
      mImmediateTextUpdate(attributes.mImmediateTextUpdate), mDiscreteOffset(attributes.mDiscreteOffset),
      mEllipsize(attributes.mEllipsize), mFocusedBorderColour(attributes.mFocusedBorderColour),
      mReturnStartsNewLine(attributes.mReturnStartsNewLine), mMaxLength(attributes.mMaxLength)
{
    // The editor shows the committed text; the caption is not drawn.
    mTextDisplay = false;
    // A click elsewhere in the interface does not reach this box, so a desktop-wide listener is
    // needed to end editing then. The destructor must take it off again, because the desktop keeps
    // a pointer to this member.
    juce::Desktop::getInstance().addGlobalMouseListener(&mGlobalMouse);
    if (!mEditable) {
        CommitEditorText();
        SetFocused(false);
    }
    mEditor.setEnabled(mEditable);
    UpdateEnablement();
    addAndMakeVisible(mEditor);
    // Clicks fall through the editor to the box, whose mouse handlers run the base behaviour first
    // and then pass the event on to the editor.
    mEditor.setInterceptsMouseClicks(false, false);
    mEditor.addListener(this);
    setWantsKeyboardFocus(true);

    RegisterSignal<void()>("ReturnKeyPressed", &mReturnKeyPressed);
    RegisterSignal<void()>("EscapeKeyPressed", &mEscapeKeyPressed);
    RegisterSignal<void()>("SetEllipsized", &mSetEllipsized);
    RegisterSignal<void()>("SetNotEllipsized", &mSetNotEllipsized);
    RegisterSlot<void(const std::string&)>("SetTextBoxText",
                                           [this](const std::string& text) { SetTextAndEllipsize(text); });
    RegisterSlot<void(int)>("SetEditable", [this](int editable) { SetEditable(editable != 0); });
    RegisterSlot<void(int)>("OpenEditor", [this](int open) { SetFocused(open != 0); });

    // These sets are kept in the box as well as given to the editor: the editor filters what is
    // typed, while FilterInputText applies them to text that arrives through SetText. A plain
    // string leaves both sets empty.
    switch (mDataType) {
    case TextBoxDataType::kString:
        break;
    case TextBoxDataType::kFilename:
        mRemovedCharacters = kFilenameCharacters;
        break;
    case TextBoxDataType::kLimitedString:
        mAllowedCharacters = kLimitedCharacters;
        break;
    case TextBoxDataType::kDec:
        mAllowedCharacters = kDecCharacters;
        break;
    case TextBoxDataType::kHex:
        mAllowedCharacters = kHexCharacters;
        break;
    }
    // The editor's built-in restriction can only list allowed characters, so a filename, which
    // lists removed ones, needs its own filter. The true argument hands that filter to the editor,
    // which deletes it.
    if (mDataType == TextBoxDataType::kFilename)
        mEditor.setInputFilter(new RemoveCharactersFilter(mRemovedCharacters, mMaxLength), true);
    else
        mEditor.setInputRestrictions(mMaxLength, ToJuce(mAllowedCharacters));
    // The cast through unsigned char keeps a byte above 127 from turning negative when it is
    // widened.
    if (attributes.mPasswordChar != 0)
        mEditor.setPasswordCharacter(
            static_cast<juce::juce_wchar>(static_cast<unsigned char>(attributes.mPasswordChar)));
    // The editor's own background, outlines and shadow are made invisible, leaving the box's
    // background and border to show.
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        mEditor.setColour(id, juce::Colours::transparentBlack);
    mEditor.setScrollbarsShown(mShowScrollbar);
    mBgColour = juce::Colours::black;
    mTextColour = juce::Colours::white;
    mBorderColour = juce::Colours::white;
    if (attributes.mHighlightColour != NoColour)
        mEditor.setColour(juce::TextEditor::highlightColourId, attributes.mHighlightColour);
    if (attributes.mHighlightedTextColour != NoColour)
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, attributes.mHighlightedTextColour);
    mEditor.setMultiLine(attributes.mMultiline, true);
    mEditor.setReturnKeyStartsNewLine(mReturnStartsNewLine);
    SetFocused(false);
}

TextBox::~TextBox()
{
    EndLife();
    // Both listeners come off while the members they refer to still exist.
    juce::Desktop::getInstance().removeGlobalMouseListener(&mGlobalMouse);
    mEditor.removeListener(this);
}

// ---------------------------------------------------------------------------
// Text

const std::string& TextBox::GetText() const
{
    mEditorText = mEditor.getText().toStdString();
    return mEditorText;
}

// Turns any text into the form that may be committed. String types lose unwanted characters and
// are cut to the maximum length. Numeric types are parsed and written anew: "007" becomes "7" in a
// decimal box, "FF" becomes "0xff" in a hex one.
std::string TextBox::FilterInputText(const std::string& text) const
{
    // Leaving early lets a numeric box be cleared without logging a parse error.
    if (text.empty())
        return text;
    if (!IsNumeric(mDataType)) {
        const juce::String typed = ToJuce(text);
        // The two zeros say that nothing is in place yet, so the whole length limit is available
        // to this text.
        if (!mRemovedCharacters.empty())
            return RemoveCharactersFilter(mRemovedCharacters, mMaxLength).Filter(typed, 0, 0).toStdString();
        juce::String kept = mAllowedCharacters.empty() ? typed : typed.retainCharacters(ToJuce(mAllowedCharacters));
        if (mMaxLength > 0)
            kept = kept.substring(0, mMaxLength);
        return kept.toStdString();
    }
    const bool hex = mDataType == TextBoxDataType::kHex;
    uint32_t value = 0;
    switch (ParseUnsigned32(text, hex ? 16 : 10, value)) {
    case NumberParse::kNotANumber:
        NV_LOG_LOC("gui", kLogError, "the text entered in textbox is non ", hex ? "hexa" : "", "decimal : ", text);
        // Unreadable input becomes empty text, so the commit clears the box.
        return {};
    case NumberParse::kTooBig:
        NV_LOG("gui", kLogWarning, "the integer entered in textbox is too big : ", text, ".");
        // The parser has already set the value to 4294967295, and that is what gets written.
        break;
    case NumberParse::kOk:
        break;
    }
    return FormatUnsigned32(value, hex);
}

// The one place where text is committed. It may be entered again from the notifications it sends,
// so mText is updated before the first of them goes out.
void TextBox::SetText(const std::string& text)
{
    const std::string committed = FilterInputText(text);
    const bool changed = committed != mText;
    mText = committed;
    // Done even when the committed text is unchanged, so that characters the filter dropped vanish
    // from view. The false argument suppresses the editor's change message, which would otherwise
    // lead back here through textEditorTextChanged.
    mEditor.setText(ToJuce(committed), false);
    if (!changed)
        return;
    const LifeWatch self = GetLifeWatch();
    OnTextChanged();
    // A bound box may have shown its parameter's text meanwhile, and said so.
    if (!self.IsAlive() || mText != committed)
        return;
    Fire(mTextChangedSignal, committed);
    Fire(mTextChangedVoidSignal);
    if (self.IsAlive())
        mTextChanged();
}

void TextBox::OnTextChanged()
{
    NotifyListeners([this](ISmartComponentListener* l) { l->onSmartComponentTextChanged(this); });
}

void TextBox::SetTextAndEllipsize(const std::string& text)
{
    SetText(text);
    // With the caret at the start, a text too long for the box shows its beginning.
    mEditor.setCaretPosition(0);
    if (mEllipsize) {
        // The tooltip holds the text as it was passed in, before filtering, while the overflow
        // test measures the committed text.
        mTooltip = text;
        UpdateEllipsis();
    }
}

// Sends the editor's text through the filter and back, so afterwards the editor and mText agree
// unless a handler has set something else.
void TextBox::CommitEditorText()
{
    SetText(GetText());
}

void TextBox::SetEmptyText(const std::string& text)
{
    mEmptyText = text;
    mEditor.setTextToShowWhenEmpty(ToJuce(text), mTextColour.withAlpha(0.7f));
}

void TextBox::SetInputRestrictions(int32_t maxLength, const std::string& allowedCharacters)
{
    mMaxLength = maxLength;
    mAllowedCharacters = allowedCharacters;
    // FilterInputText tries the removed set first, so a leftover filename set would hide the new
    // allowed characters.
    mRemovedCharacters.clear();
    mEditor.setInputRestrictions(maxLength, ToJuce(allowedCharacters));
}

void TextBox::SetEditable(bool editable)
{
    // Pending typing is committed and the focus given up before the editor is disabled.
    if (!editable) {
        CommitEditorText();
        SetFocused(false);
    }
    mEditor.setEnabled(editable);
    mEditable = editable;
    UpdateEnablement();
}

void TextBox::NotifyTextValidated(bool validated)
{
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentTextValidated(this, validated); });
}

// Returns true only when the state flips, and signals only then. The text may exceed the editor by
// 5 pixels before it counts as overflowing: in an editor 100 wide, 104 still fits and 106 does
// not.
bool TextBox::UpdateEllipsis()
{
    if (!mEllipsize)
        return false;
    const float textWidth = GetFont().getStringWidthFloat(ToJuce(mText));
    const bool overflows = static_cast<float>(mEditor.getWidth()) + 5.0f < textWidth;
    if (overflows == mEllipsized)
        return false;
    mEllipsized = overflows;
    if (overflows)
        mSetEllipsized();
    else
        mSetNotEllipsized();
    return true;
}

// ---------------------------------------------------------------------------
// Look

void TextBox::SetTextColour(juce::Colour colour)
{
    ADrawable::SetTextColour(colour);
    mEditor.setColour(juce::TextEditor::textColourId, colour);
    mEditor.setTextToShowWhenEmpty(ToJuce(mEmptyText), colour.withAlpha(0.7f));
    // Text already in the editor keeps the colour it was inserted with, so setting the colour id
    // alone would affect only later text.
    mEditor.applyColourToAllText(colour, true);
}

void TextBox::SetFont(const juce::Font& font)
{
    ADrawable::SetFont(font);
    mEditor.applyFontToAllText(GetFont(), true);
}

// Takes over the look the box has once its children are loaded: the border and background colours
// at this point become the ones that the focus and enablement changes return to.
void TextBox::UpdateAfterChildrenLoading()
{
    mTextDisplay = false;
    mEditor.setColour(juce::TextEditor::textColourId, mTextColour);
    mEditor.applyColourToAllText(mTextColour, true);
    SetEmptyText(mEmptyText);
    if (mBorder) {
        mUnfocusedBorderColour = mBorderColour;
    } else {
        mBorderColour = NoColour;
        mUnfocusedBorderColour = NoColour;
    }
    // The border is switched on even if none was asked for, because focus is shown by changing its
    // colour; unfocused, such a box uses NoColour.
    mBorder = true;
    // Must be saved before UpdateEnablement, which overwrites mBgColour with the disabled colour
    // when the box cannot be edited.
    mEnabledBackground = mBgColour;
    UpdateEnablement();
    Relayout();
}

void TextBox::UpdateEnablement()
{
    mBgColour = mEditable && isEnabled() ? mEnabledBackground : mDisableColour;
    repaint();
}

void TextBox::enablementChanged()
{
    SmartComponent::enablementChanged();
    UpdateEnablement();
}

void TextBox::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    Relayout();
}

// Places the editor in the text area, whose position and size are fractions of the box's area. A
// width or height of 0 means the rest of the area: with 200 pixels, a text X of 0.25 and no width,
// the editor starts 50 in and is 150 wide.
void TextBox::Relayout()
{
    const juce::Rectangle<float> area = GetDrawableBounds();
    const float textX = mTextX * static_cast<float>(mAreaWidth);
    const float textY = mTextY * static_cast<float>(mAreaHeight);
    const float textW = mTextW * static_cast<float>(mAreaWidth);
    const float textH = mTextH * static_cast<float>(mAreaHeight);
    const int left = static_cast<int>(area.getX() + textX);
    const int top = static_cast<int>(area.getY() + textY);
    const int width = static_cast<int>(textW > 0.0f ? textW : area.getWidth() - textX);
    const int height = static_cast<int>(textH > 0.0f ? textH : area.getHeight() - textY);
    mEditor.setBounds(left, top, std::max(0, width), std::max(0, height));
    const juce::Font font = GetFont();
    // A single line is centred vertically through the top indent: height 40 and a font height of
    // 16 give 12. Multi-line text keeps its indents and starts at the top.
    if (!mEditor.isMultiLine())
        mEditor.setIndents(4, std::max(0, static_cast<int>((static_cast<float>(height) - font.getHeight()) / 2.0f)));
    mEditor.applyFontToAllText(font, true);
}

// ---------------------------------------------------------------------------
// Focus

void TextBox::ApplyFocusLook(bool focused)
{
    if (focused) {
        mBorderColour = mFocusedBorderColour;
        // Without a focused border colour the caret falls back to the text colour, so that it
        // stays visible.
        mEditor.setColour(juce::CaretComponent::caretColourId,
                          mFocusedBorderColour != NoColour ? mFocusedBorderColour : mTextColour);
    } else {
        mBorderColour = mUnfocusedBorderColour;
    }
    repaint();
}

void TextBox::SetFocused(bool focused)
{
    // A request to focus a box that is read-only or disabled is carried out as a request to
    // unfocus it.
    focused = focused && mEditable && isEnabled();
    // Set before the focus moves, because textEditorFocusLost reads it to tell a deliberate exit
    // from the host's window taking the focus.
    mFocused = focused;
    ApplyFocusLook(focused);
    if (focused) {
        mEditor.grabKeyboardFocus();
        return;
    }
    mEditor.setHighlightedRegion({});
    // The focus moves to the box itself, which takes it while not focused.
    setWantsKeyboardFocus(true);
    // This direct grab reaches focusGained with a cause that is neither Tab nor click, so the box
    // does not hand the focus straight back to the editor.
    if (mEditor.hasKeyboardFocus(true))
        grabKeyboardFocus();
}

// Brings mFocused, the border and the selection in line with where the focus really is, also when
// it moved without SetFocused. The box accepts focus itself only while the editor does not have
// it.
void TextBox::focusOfChildComponentChanged(FocusChangeType cause)
{
    const bool focused = mEditable && isEnabled() && mEditor.hasKeyboardFocus(true);
    mFocused = focused;
    setWantsKeyboardFocus(!focused);
    ApplyFocusLook(focused);
    if (!focused)
        mEditor.setHighlightedRegion({});
}

void TextBox::focusGained(FocusChangeType cause)
{
    const bool byTab = cause == focusChangedByTabKey;
    // The mouse must be over the box, so a click elsewhere that happens to pass it the focus does
    // not open the editor.
    const bool byClick = cause == focusChangedByMouseClick && isMouseOver(true);
    if (!(byTab || byClick) || !mEditable || !isEnabled())
        return;
    mEditor.grabKeyboardFocus();
    mEditor.setCaretPosition(mEditor.getTotalNumChars());
    mEditor.setHighlightedRegion({});
}

void TextBox::GlobalMouseHandler::mouseDown(const juce::MouseEvent& event)
{
    // Taking the focus away also commits the typed text, through textEditorFocusLost.
    if (!mBox.isMouseOver(true) && mBox.mEditor.hasKeyboardFocus(true))
        mBox.SetFocused(false);
}

// ---------------------------------------------------------------------------
// Mouse

void TextBox::mouseDown(const juce::MouseEvent& event)
{
    // Handlers run by the base call may delete the box, so no member is touched until the watch
    // has been asked.
    const LifeWatch self = GetLifeWatch();
    SmartComponent::mouseDown(event);
    if (!self.IsAlive() || !mEditable || !isEnabled())
        return;
    // A window manager that focuses the host's window on the click may do so
    // after the box took the focus, or may have done so already, with a
    // later time than the framework's own request, which the window system
    // then drops: either way the box takes the focus back.
    DeclarativeUI::RequestKeyboardFocus(mEditor);
    DeclarativeUI::HoldFocusAMoment(mEditor);
    if (!mEditor.hasKeyboardFocus(false))
        mEditor.grabKeyboardFocus();
    mFocused = true;
    ApplyFocusLook(true);
    // The editor does not receive clicks itself, so the event is handed on in its coordinates to
    // place the caret.
    mEditor.mouseDown(event.getEventRelativeTo(&mEditor));
}

void TextBox::mouseDrag(const juce::MouseEvent& event)
{
    const LifeWatch self = GetLifeWatch();
    SmartComponent::mouseDrag(event);
    if (self.IsAlive() && mEditable && isEnabled())
        mEditor.mouseDrag(event.getEventRelativeTo(&mEditor));
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& event)
{
    const LifeWatch self = GetLifeWatch();
    SmartComponent::mouseDoubleClick(event);
    if (self.IsAlive() && mEditable && isEnabled())
        mEditor.selectAll();
}

void TextBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A wheel event the editor does not use goes up to its parent, which is this box. The flag
    // ends that round trip, which would otherwise recurse without end.
    if (mForwardingWheel)
        return;
    mForwardingWheel = true;
    // The parent gets the wheel whether or not the editor scrolls, so a scrollable container still
    // moves with the pointer over the box.
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
    if (mShowScrollbar)
        mEditor.mouseWheelMove(event.getEventRelativeTo(&mEditor), wheel);
    mForwardingWheel = false;
}

// ---------------------------------------------------------------------------
// Editor events

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    if (mImmediateTextUpdate)
        CommitEditorText();
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Here Return is ordinary input and the text waits for another commit, such as the loss of
    // focus.
    if (mReturnStartsNewLine)
        return;
    const LifeWatch self = GetLifeWatch();
    CommitEditorText();
    if (!self.IsAlive())
        return;
    // Losing the focus commits once more, but the text was committed just above, so an unchanged
    // text causes no second notification.
    SetFocused(false);
    mReturnKeyPressed();
    if (self.IsAlive())
        NotifyTextValidated(true);
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    const LifeWatch self = GetLifeWatch();
    // The committed text goes back before the focus is released, since the commit on focus loss
    // would otherwise keep the abandoned edit.
    mEditor.setText(ToJuce(mText), false);
    SetFocused(false);
    // mText has not changed, yet listeners are told, because the text shown in the editor may
    // have.
    OnTextChanged();
    if (!self.IsAlive())
        return;
    mEscapeKeyPressed();
    if (self.IsAlive())
        NotifyTextValidated(false);
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    CommitEditorText();
    // The host's window around the interface took the window system's focus
    // while the box was being typed into: the box keeps the caret and takes it back.
    if (mFocused && !DeclarativeUI::WindowHasKeyboardFocus(mEditor))
        DeclarativeUI::ReclaimKeyboardFocus(mEditor);
}

} // namespace Norvane::JuceNorvaneLib
