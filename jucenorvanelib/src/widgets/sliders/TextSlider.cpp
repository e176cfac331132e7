/*
 * Shows a slider's value as text and lets the user type a new one, and, in a second slider, draws
 * the selected item's name with frames of an image strip. A press arms typed entry and makes the
 * slider modal; the first accepted key goes to a hidden text editor, whose change callback then
 * shows it. Return turns the typed number into a position and writes it inside an edit, while
 * Escape, lost focus or a press elsewhere drops it. SetEditing is the one place that switches
 * between the two states, so ways out of typing go through it. Item names are analysed whenever
 * the painted parameter changes, because typed numbers are matched against them.
 */
#include "widgets/sliders/SliderSkin.h"
#include "widgets/sliders/SliderViews.h"

#include "ArithmeticExpression.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The test for 0 is needed because strchr also finds the terminating null of the list, and the
// limit of 128 keeps wide characters out of the narrow search.
bool IsNumberCharacter(juce::juce_wchar c)
{
    return c != 0 && c < 128 && std::strchr(TextSlider::kNumberCharacters, static_cast<int>(c)) != nullptr;
}

// Only number characters (the empty text too).
bool IsNumericItem(const std::string& text)
{
    // The cast to unsigned char keeps bytes of a multi-byte character from turning into negative
    // values that would pass the limit of 128.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return IsNumberCharacter(static_cast<unsigned char>(c)); });
}

// Text that doesn't start with a number gives 0, so callers rely on IsNumericItem to tell a real 0
// from a word.
float ItemNumber(const std::string& text)
{
    return static_cast<float>(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())).getDoubleValue());
}

std::string Fixed(double value, int decimals)
{
    // A negative count of decimals is raised to 0. Rounding is the stream's: 0.456 with 2 decimals
    // gives "0.46".
    std::ostringstream out;
    out << std::fixed << std::setprecision(std::max(decimals, 0)) << value;
    return out.str();
}

} // namespace

// ---------------------------------------------------------------------------
// TextSlider

TextSlider::~TextSlider()
{
    // Modal state is left while the slider is still whole, and the listener is removed before the
    // editor goes, so that nothing the editor does while being destroyed calls back into this
    // object.
    if (isCurrentlyModal(false))
        exitModalState(0);
    mTextForValue.clear();
    if (mTextEditor)
        mTextEditor->removeListener(this);
    mTextEditor.reset();
}

void TextSlider::ReadViewAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    const std::string nodeName = ElementName(node);
    const auto readBool = [&](const char* key, bool& field) {
        if (const XmlAttribute* attribute = FindAttribute(key, node, style))
            field = XmlTools::GetBoolAttribute(attribute, nodeName);
    };
    readBool("display-mapping", mDisplayMapping);
    readBool("text-for-range", mTextForRange);
    // Unit and adaptive precision are read only if the mapping is displayed at load. Turning it on
    // later through the slot leaves both at the values they already had.
    if (mDisplayMapping) {
        readBool("display-unit", mDisplayUnit);
        readBool("adapt-precision", mAdaptPrecision);
    }
    mPrecisionDisplayed = TruncateToInt(GetDoubleAttribute("precision-displayed", node, style, mPrecisionDisplayed,
                                                           context.mNumericConstants, kNoMaximum));

    // The entries all come from the node that holds the first one.
    if (XmlAttribute* first = FindAttribute("text-for-value", node, style)) {
        const std::string key = "text-for-value";
        for (XmlAttribute* entry = first; entry; entry = entry->next_attribute(key.c_str(), key.size())) {
            const std::string value = XmlTools::AttributeValue(entry);
            const size_t separator = value.find(';');
            // Only the first semicolon separates, so the text may hold others: "0.5;a;b" stores
            // "a;b" at 0.5.
            if (separator == std::string::npos)
                SliderSkin::ThrowViewError("text-for-value attribute malformed in " + getName().toStdString() +
                                               ". Should be 'value_in_float;text'.",
                                           710);
            // The key is narrowed to float because ValueText compares it for equality with the
            // controller's float value. A repeated position replaces the earlier text.
            const auto position = static_cast<float>(
                ArithmeticExpression::evaluate(value.substr(0, separator), context.mNumericConstants));
            mTextForValue[position] = value.substr(separator + 1);
        }
    }

    // The painted text depends on the flag, so the slot recomputes it at once instead of waiting
    // for the next value change.
    RegisterSlot<void(int)>("DisplayMapping", [this](int on) {
        mDisplayMapping = on > 0;
        UpdateViewFromModel(GetPaintedParamId());
    });

    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // If attributes are read again, the old editor must stop reporting here before it is replaced.
    if (mTextEditor)
        mTextEditor->removeListener(this);
    mTextEditor = std::make_unique<juce::TextEditor>(juce::String(), static_cast<juce::juce_wchar>(0));
    if (!mTextEditor)
        SliderSkin::ThrowViewError("Unable to create text editor for textslider : " + getName().toStdString(), 730);
    mTextEditor->addListener(this);
    // The editor is added without being made visible; SetEditing shows it once something has been
    // typed.
    addChildComponent(mTextEditor.get());
    mTextEditor->toFront(false);
    SetEditing(false);
}

void TextSlider::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    if (mTextEditor) {
        // The editor takes ownership of the filter through the last argument. At most six
        // characters are accepted, sign and decimal point included.
        mTextEditor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(6, kNumberCharacters), true);
        // The background is fully transparent, so what the slider paints stays visible behind the
        // typed text.
        mTextEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00FFFFFFu));
        for (const int id :
             {static_cast<int>(juce::TextEditor::textColourId), static_cast<int>(juce::TextEditor::highlightColourId),
              static_cast<int>(juce::TextEditor::outlineColourId),
              static_cast<int>(juce::CaretComponent::caretColourId)})
            mTextEditor->setColour(id, mTextColour);
        // Selected text is drawn in the background colour on a highlight in the text colour, which
        // inverts the normal look.
        mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, mBgColour);
        mTextEditor->applyFontToAllText(GetFont());
    }
    AnalyseItems();
}

// Builds the text in order of priority: the plain position if mapping is off, then a skin text,
// then the item name of a discrete parameter, then the mapped number with its optional unit.
std::string TextSlider::ValueText()
{
    IParameterController& controller = GetPaintedController();
    float x = controller.GetValue();
    // Reversal affects the position used for the skin texts and the mapping; the item name below
    // comes from the controller's own index.
    if (mReverse)
        x = 1.0f - x;
    if (!mDisplayMapping)
        return Fixed(x, mPrecisionDisplayed);
    // lower_bound gives the first entry at or above x, so an exact hit is tested first. With
    // text-for-range and entries at 0 and 0.5, x = 0.7 takes the text of 0.5, the nearest entry
    // below. If x lies below the first entry there is none to take, and the search goes on.
    const auto found = mTextForValue.lower_bound(x);
    if (found != mTextForValue.end() && found->first == x)
        return found->second;
    if (mTextForRange && found != mTextForValue.begin())
        return std::prev(found)->second;
    if (controller.IsDiscrete()) {
        const std::vector<std::string> names = controller.GetItemNames();
        // A negative index counts as the first item, and an index beyond the list gives an empty
        // text.
        const auto index = static_cast<size_t>(std::max(controller.GetItemIndex(), 0));
        return index < names.size() ? names[index] : std::string();
    }
    const MappingTools::Mapping mapping = controller.GetMapping();
    const float v = mapping.PositionToValue(x);
    int decimals = mPrecisionDisplayed;
    // Keeps the number's width roughly steady by giving up decimals as it grows. With a precision
    // of 2, 5.678 shows "5.68", 56.78 shows "56.8" and 567.8 shows "568"; from 1000 on there are
    // no decimals, whatever the precision.
    if (mAdaptPrecision) {
        const float magnitude = std::abs(v);
        if (magnitude < 10.0f) {
        } else if (magnitude < 100.0f) {
            decimals -= 1;
        } else if (magnitude < 1000.0f) {
            decimals -= 2;
        } else {
            decimals = 0;
        }
        decimals = std::max(decimals, 0);
    }
    std::string text = Fixed(static_cast<double>(v), decimals);
    if (mDisplayUnit)
        text += " " + controller.GetUnitText();
    return text;
}

// A text supplied by the base class wins; the computed one is only the fallback for an empty
// result.
std::string TextSlider::GetShownValueText()
{
    std::string shown = IViewControlled::GetShownValueText();
    return shown.empty() ? ValueText() : shown;
}

void TextSlider::UpdateViewFromModel(int32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    // SetText may lead to this slider being destroyed, so the watch is taken first and repaint is
    // skipped if the object is gone.
    const LifeWatch self = GetLifeWatch();
    SetText(ValueText());
    if (self.IsAlive())
        repaint();
}

// Stores whether the item names are numbers and how they are sorted, for TypedPosition. It must
// run again whenever the painted controller changes, since both results belong to that controller.
void TextSlider::AnalyseItems()
{
    // Set first, so that the early return for continuous parameters or empty lists leaves no order
    // from an earlier parameter.
    mItemsOrder = Unsorted;
    IParameterController& controller = GetPaintedController();
    const std::vector<std::string> names = controller.GetItemNames();
    if (!controller.IsDiscrete() || names.empty()) {
        mItemsAreNumeric = false;
        return;
    }
    const int32_t count = controller.GetItemCount();
    // The controller's list may be shorter than its count: only what it holds is read.
    const size_t limit = std::min(names.size(), static_cast<size_t>(std::max(count, 0)));
    mItemsAreNumeric = IsNumericItem(names[0]);
    float previous = ItemNumber(names[0]);
    bool ascending = true;
    bool descending = true;
    for (size_t i = 1; i < limit; ++i) {
        mItemsAreNumeric = mItemsAreNumeric && IsNumericItem(names[i]);
        // After the first name that isn't a number the order no longer matters, because
        // TypedPosition tests mItemsAreNumeric before it looks at mItemsOrder.
        if (!mItemsAreNumeric)
            break;
        const float number = ItemNumber(names[i]);
        // Both comparisons are strict: 10, 20, 30 is ascending, while 10, 20, 20 is neither and
        // stays Unsorted, so only exact matches are accepted for it.
        ascending = ascending && number > previous;
        descending = descending && previous > number;
        previous = number;
    }
    if (count <= 1 || ascending)
        mItemsOrder = Ascending;
    else if (descending)
        mItemsOrder = Descending;
}

// The base must switch the painted binding first, as the two calls after it ask for the painted
// controller and parameter.
void TextSlider::SetParamIdxToPaint(size_t bindingIndex)
{
    ISlider::SetParamIdxToPaint(bindingIndex);
    AnalyseItems();
    UpdateViewFromModel(GetPaintedParamId());
}

// ---------------------------------------------------------------------------
// Typed entry

bool TextSlider::InterceptMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent&, int32_t&)
{
    // Returns false on every path, so the press is also handled as an ordinary slider gesture;
    // arming the typed entry is a side effect.
    if (kind != MouseDown)
        return false;
    // A further press while the entry is armed and focused leaves the text typed so far alone.
    if (mEntryArmed && hasKeyboardFocus(true))
        return false;
    if (mTextEditor) {
        mTextEditor->clear();
    }
    // SetEditing(true) withdraws the slider's wish for focus and SetEditing(false) doesn't restore
    // it, so it is asked for again here, before the focus is grabbed.
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    mEntryArmed = true;
    // Being modal makes presses on other components arrive in inputAttemptWhenModal. Focus was
    // already taken above, and the slider must not be deleted when the state ends.
    if (!isCurrentlyModal(false))
        enterModalState(false, nullptr, false);
    repaint();
    return false;
}

// Handles keys only between the press and the first typed character; after that the editor has the
// focus and gets them itself.
bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    if (!mEntryArmed || mIsEditing || !mTextEditor)
        return false;
    const bool numberKey = IsNumberCharacter(key.getTextCharacter());
    const bool plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey;
    const bool plainReturn =
        key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown();
    // A key that can't belong to a number ends the entry and returns false, leaving the key free
    // for others, such as a parent's shortcuts.
    if (!numberKey && !plainEscape && !plainReturn) {
        SetEditing(false);
        return false;
    }
    // The editor is still hidden here but takes the key as usual: a digit is inserted and leads to
    // textEditorTextChanged, Escape to textEditorEscapeKeyPressed.
    return mTextEditor->keyPressed(key);
}

void TextSlider::inputAttemptWhenModal()
{
    SetEditing(false);
}

void TextSlider::textEditorTextChanged(juce::TextEditor& editor)
{
    // Only the first change after arming lays out and shows the editor; later ones find mIsEditing
    // set.
    if (!mEntryArmed || mIsEditing)
        return;
    editor.setBounds(getLocalBounds());
    juce::Font font = GetFont();
    // The font may be at most 2 pixels higher than the editor: in one 20 pixels high, a font of 30
    // is reduced to 22.
    font.setHeight(std::min(static_cast<float>(editor.getHeight() + 2), font.getHeight()));
    editor.applyFontToAllText(font);
    SetEditing(true);
}

// Turns a typed number into a slider position. Returns false, leaving position untouched, if no
// item fits.
bool TextSlider::TypedPosition(float typed, float& position)
{
    IParameterController& controller = GetPaintedController();
    const int32_t count = controller.GetItemCount();
    if (controller.IsDiscrete() && count > 0) {
        // Items are spread evenly from 0 to 1: index 2 of 5 gives 2 / 4 = 0.5. A single item gets
        // 0, which avoids dividing by zero.
        const auto toPosition = [count](size_t index) {
            return count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
        };
        if (!mItemsAreNumeric) {
            // Names that aren't numbers are chosen by zero-based index, with the fraction dropped
            // and negatives raised to 0: typing 2.7 among 5 items means index 2, position 0.5.
            position = toPosition(static_cast<size_t>(std::max(std::trunc(typed), 0.0f)));
            return true;
        }
        const std::vector<std::string> names = controller.GetItemNames();
        const size_t limit = std::min(names.size(), static_cast<size_t>(count));
        if (limit == 0)
            return false;
        for (size_t i = 0; i < limit; ++i) {
            const float number = ItemNumber(names[i]);
            // Sorted lists take the first item at or past the typed number in list order. Typing
            // 15 picks 20 from 10, 20, 30 (index 1, position 0.5) and 10 from 30, 20, 10 (index 2,
            // position 1). An unsorted list needs an exact match.
            const bool match = mItemsOrder == Ascending    ? number >= typed
                               : mItemsOrder == Descending ? number <= typed
                                                           : number == typed;
            if (match) {
                position = toPosition(i);
                return true;
            }
        }
        if (mItemsOrder == Unsorted)
            return false;
        // The number lies past the end of a sorted list, so the last item is taken: 40 typed for
        // 10, 20, 30 gives 30.
        position = toPosition(limit - 1);
        return true;
    }
    position = mMapping.ValueToPosition(typed);
    return true;
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (!mIsEditing)
        return;
    const auto typed = static_cast<float>(editor.getText().getDoubleValue());
    float position = 0.0f;
    // Without a matching item the editor stays open with its text, so the user can correct it.
    if (!TypedPosition(typed, position))
        return;
    // Writing the value may destroy the slider. The watch is a local object, so it can be asked
    // afterwards, and no member may be used if it says the slider is gone.
    const LifeWatch self = GetLifeWatch();
    try {
        SliderEditBracket bracket;
        OpenEdit(bracket, -1);
        SetCurrentGuiValue(position);
        if (!self.IsAlive())
            return;
        CloseEdit(bracket);
    } catch (const std::out_of_range&) {
        std::cout << "std::out_of_range" << std::endl;
        return;
    } catch (const std::invalid_argument&) {
        std::cout << "std::invalid_argument" << std::endl;
        return;
    }
    // Reached only after a completed write; the two handlers above return earlier and leave the
    // editor open.
    SetEditing(false);
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    SetEditing(false);
}

void TextSlider::textEditorFocusLost(juce::TextEditor&)
{
    SetEditing(false);
}

// Sets the flags, the editor's state, the focus and the modal state together. The flags come first
// because the focus and modal calls below can lead back into the callbacks, which test them.
// Calling it with false when nothing is being edited is harmless and also disarms an entry that
// got no character.
void TextSlider::SetEditing(bool editing)
{
    mIsEditing = editing;
    mTextDisplay = !editing;
    if (mTextEditor) {
        mTextEditor->setWantsKeyboardFocus(editing);
        mTextEditor->setVisible(editing);
        mTextEditor->setInterceptsMouseClicks(editing, editing);
        mTextEditor->setCaretVisible(editing);
    }
    if (editing) {
        // The slider gives up its own wish for focus so that further keys go to the editor.
        setWantsKeyboardFocus(false);
        if (mTextEditor)
            mTextEditor->grabKeyboardFocus();
    } else {
        if (mTextEditor) {
            mTextEditor->clear();
        }
        if (isCurrentlyModal(false))
            exitModalState(0);
        mEntryArmed = false;
    }
    repaint();
}

void TextSlider::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // Corner brackets show that the slider waits for a number; they vanish once the editor is
    // visible. Each arm is 15% of the height long, 6 pixels for a height of 40.
    if (mEntryArmed && !mIsEditing && mCorners == 0) {
        const float l = 0.15f * h;
        juce::Path brackets;
        brackets.startNewSubPath(0.0f, l);
        brackets.lineTo(0.0f, 0.0f);
        brackets.lineTo(l, 0.0f);
        brackets.startNewSubPath(w - l, 0.0f);
        brackets.lineTo(w, 0.0f);
        brackets.lineTo(w, l);
        brackets.startNewSubPath(w, h - l);
        brackets.lineTo(w, h);
        brackets.lineTo(w - l, h);
        brackets.startNewSubPath(l, h);
        brackets.lineTo(0.0f, h);
        brackets.lineTo(0.0f, h - l);
        g.setColour(mTextColour);
        g.strokePath(brackets, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // No colour is set here: when PaintOverlay returns true, the fill uses whatever g then holds.
    if (MidiAssignable* state = GetPaintedMidiAssignable(); state && state->PaintOverlay(g))
        g.fillRect(getLocalBounds());
    // Drawn last, so it covers the text, brackets and overlay. A fully transparent colour means no
    // disabled look.
    if (!isEnabled() && mDisableColour.getAlpha() != 0) {
        g.setColour(mDisableColour);
        g.fillRect(getLocalBounds());
    }
}

// ---------------------------------------------------------------------------
// ImageTextSlider

void ImageTextSlider::ReadViewAttributes(const XmlNode* node, UIBuilder& builder)
{
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    const std::string name = getName().toStdString();
    const std::string path = GetMandatoryStringAttribute("image", node, style, builder.GetContext().mConstants, name);
    if (!SetImageStripAttribute("image", path))
        SliderSkin::ThrowViewError("Can't find image strip " + path + " for slider " + name, 1020);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    mLoadedHeight = getHeight();
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // Frame 11, also used for an empty sign place, serves to measure the strip. The ratio fixes
    // the glyph height relative to the slider: a frame of 20 in a slider of 40 gives 0.5, so at a
    // height of 80 glyphs are drawn 40 high.
    const juce::Image frame = GetImageStripAttribute("image", 11);
    if (frame.isValid() && getHeight() > 0)
        mDigitHeightRatio = static_cast<float>(frame.getHeight()) / static_cast<float>(getHeight());
}

void ImageTextSlider::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == GetPaintedParamId())
        repaint();
}

// Picks up to three frames: 0 to 9 are digits, 10 marks a negative number and 11 fills an empty
// sign place. "-12" gives 10, 1, 2 and "7" gives 11, 0, 7.
ImageTextSlider::Glyphs ImageTextSlider::GlyphsForText(const std::string& text)
{
    Glyphs glyphs;
    if (text.empty())
        return glyphs;
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    // A text starting with 0 shows frame 10 alone in the middle, with frame 11 on both sides.
    if (text[0] == '0') {
        glyphs.mSign = 11;
        glyphs.mMiddle = 10;
        glyphs.mUnits = 11;
        return glyphs;
    }
    const bool negative = text[0] == '-';
    const size_t start = negative ? 1 : 0;
    glyphs.mSign = negative ? 10 : 11;
    const size_t remaining = text.size() - start;
    // Only the two characters after the sign are read. One that isn't a digit becomes -1, which
    // the painting skips.
    if (remaining >= 2) {
        glyphs.mMiddle = digit(text[start]);
        glyphs.mUnits = digit(text[start + 1]);
    } else if (remaining == 1) {
        glyphs.mMiddle = 0;
        glyphs.mUnits = digit(text[start]);
    }
    return glyphs;
}

void ImageTextSlider::PaintComponent(juce::Graphics& g)
{
    IParameterController& controller = GetPaintedController();
    // Only discrete parameters have item names to draw, so a continuous one leaves the slider
    // empty.
    if (!controller.IsDiscrete())
        return;
    const std::vector<std::string> names = controller.GetItemNames();
    const auto index = static_cast<size_t>(std::max(controller.GetItemIndex(), 0));
    if (index >= names.size() || names[index].empty())
        return;
    const Glyphs glyphs = GlyphsForText(names[index]);
    const int w = getWidth();
    const int h = getHeight();
    // The glyphs share the middle 85% of the width: with a width of 100 they start at 7 and span
    // 85 pixels.
    const float margin = (1.0f - 0.85f) / 2.0f;
    const auto x0 = static_cast<int>(static_cast<float>(w) * margin);
    const auto bw = static_cast<int>(static_cast<float>(w) * 0.85f);
    const auto draw = [&](int frame, int position) {
        if (frame < 0)
            return;
        const juce::Image image = GetImageStripAttribute("image", frame);
        if (!image.isValid() || image.getHeight() <= 0)
            return;
        const auto gh = static_cast<int>(static_cast<float>(h) * mDigitHeightRatio);
        // The width follows the frame's proportions: a 10 by 20 frame drawn 24 high becomes 12
        // wide.
        const auto gw = static_cast<int>(
            static_cast<float>(gh) * (static_cast<float>(image.getWidth()) / static_cast<float>(image.getHeight())));
        const int y = (h - gh) / 2;
        // Left, centred and right within the span: with a start of 7, a span of 85 and glyphs 15
        // wide, x is 7, 42 and 77.
        const int x = position == 0 ? x0 : position == 1 ? x0 + (bw - gw) / 2 : x0 + bw - gw;
        g.drawImage(image, x, y, gw, gh, 0, 0, image.getWidth(), image.getHeight());
    };
    draw(glyphs.mSign, 0);
    draw(glyphs.mMiddle, 1);
    draw(glyphs.mUnits, 2);
}

} // namespace Norvane::JuceNorvaneLib
