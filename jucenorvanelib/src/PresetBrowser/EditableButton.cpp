/*
 * Runs a toggle button whose caption can be edited in a text box laid over it, and draws the
 * outline of the filter item built on it. OpenEditor starts an edit, which ends through EditEnded
 * when the box reports Return or Escape, or through AbandonEdit when the focus moves or the mouse
 * is pressed elsewhere. These ends meet in CloseEditor, which clears mEditorOpen, the flag the
 * callbacks test before acting. SetText stores the whole label and hands the base class the shown
 * form, and GetText leads back to the whole one. Small buttons and side text are created on demand
 * and placed by ResizeSmartComponent.
 */
#include "PresetBrowser/EditableButton.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WindowFocus.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBox.h"

#include "AFont.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Glyphs of the UI font.
constexpr const char* kGlyphFont = "Norvane.ttf";
constexpr const char* kGlyphDelete = "\xEE\xA4\x85"; // U+E905
constexpr const char* kGlyphEditLabel = "\xEE\xA4\x87"; // U+E907
// The share of a small button's square that its glyph's line takes.
constexpr float kSmallGlyphShare = 0.8f;
constexpr juce::uint32 kOutlineSide = 0xFF1E1E23;
constexpr juce::uint32 kOptionalTextColour = 0xFF808080;

// Relays the text box's validation to its button.
class BoxListener : public ISmartComponentListener {
  public:
    BoxListener(const std::string& name, std::function<void(bool)> ended)
        : ISmartComponentListener(name), mEnded(std::move(ended))
    {
    }
    ~BoxListener() override { EndLife(); }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentTextValidated(SmartComponent*, bool validated) override { mEnded(validated); }

  private:
    std::function<void(bool)> mEnded;
};

} // namespace

// Counts characters, not UTF-8 bytes, so an accented letter is not cut in half. The dots come on
// top of the length: 20 characters at length 10 become the first 6, "..." and the last 4, 13 in
// all.
std::string EllipsizeLabel(const std::string& text, int ellipsisLength)
{
    if (ellipsisLength < 1)
        return text;
    const juce::String whole = juce::String::fromUTF8(text.c_str());
    if (whole.length() <= ellipsisLength)
        return text;
    // Short lengths keep no head rather than a negative number of characters.
    const int tail = std::min(4, ellipsisLength);
    const int head = std::max(0, ellipsisLength - 4);
    return (whole.substring(0, head) + "..." + whole.substring(whole.length() - tail)).toStdString();
}

SmartComponent* EditableButton::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, context);
    const bool editable = read.Bool("editable", false);
    // The unique_ptr owns the button until the release at the end, so an exception from a later
    // attribute read destroys it instead of leaking it.
    std::unique_ptr<EditableButton> button;
    if (ElementName(node) == "filteritem")
        button = std::make_unique<FilterItem>(name, editable);
    else
        button = std::make_unique<EditableButton>(name, editable);
    button->SetEditable(editable);
    button->SetToggleAttributes(toggle);
    if (read.Has("icon-text"))
        button->SetIconAttributes(GetIconAttribute(node, context));
    button->ApplyEditorColours();
    button->mBorderColour = NoColour;
    button->mTextBox->SetInputRestrictions(kBrowserLabelMaxLength, kBrowserNameCharacters);
    button->SetRespectTextDisplay(read.Bool("respect-text-display", false));
    return button.release();
}

EditableButton::EditableButton(const std::string& name, bool editOnClick)
    : Button(name, true), MouseEnterGroup(this), mEditOnClick(editOnClick)
{
    TextBoxAttributes attributes;
    attributes.mEditable = true;
    mTextBox = new TextBox(name + "_textEditor", attributes);
    addChildComponent(mTextBox);
    AddChildComponent(mTextBox);
    mTextBox->setVisible(false);
    mTextBox->setEnabled(false);
    mTextBox->SetInputRestrictions(kBrowserLabelMaxLength, kBrowserNameCharacters);
    // The lambda holds a bare this, which works because the button owns the listener. Validations
    // that arrive while no edit is open are dropped.
    mBoxListener = std::make_unique<BoxListener>(name + "_editListener", [this](bool validated) {
        if (mEditorOpen)
            EditEnded(validated);
    });
    mTextBox->AddListener(mBoxListener.get());
    mTextBox->GetEditor().addListener(this);
}

// Unhooks what others hold by bare pointer: the desktop's list points to mOutsideClickWatch, a
// member of this button, and the inner editor's list to the button itself. Both must go while
// their targets still exist.
EditableButton::~EditableButton()
{
    EndLife();
    WatchOutsideClicks(false);
    if (mTextBox)
        mTextBox->GetEditor().removeListener(this);
    mOptionalFlasher.reset();
}

// Turning editing off during an edit closes the field without taking the typed text, and leaves
// the toggle state alone.
void EditableButton::SetEditable(bool editable)
{
    mEditOnClick = editable;
    if (!editable && mEditorOpen)
        CloseEditor();
}

int EditableButton::IconAreaEnd() const
{
    if (!mIcon.mHasIcon)
        return 0;
    // The margin is a share of the button's width. With the icon at x 4, 16 wide, and a margin of
    // 0.125 on a button 80 wide, the text starts at 4 + 16 + 10 = 30.
    const float margin = mIcon.mMarginBefore > 0.0f ? mIcon.mMarginBefore * getWidth() : 0.0f;
    return mIcon.mIconX + mIcon.mIconWidth + static_cast<int>(margin);
}

void EditableButton::OpenEditor()
{
    if (!mRespectTextDisplay)
        mTextDisplay = false;
    // Set before the focus is asked for, because the focus and validation callbacks do nothing
    // while it is false.
    mEditorOpen = true;
    // The edit starts from the whole label, which Escape gives back.
    mTextBox->SetText(GetText());
    mTextBox->GetEditor().setText(juce::String::fromUTF8(GetText().c_str()), false);
    mTextBox->setEnabled(true);
    mTextBox->setVisible(true);
    const int x = IconAreaEnd();
    mTextBox->setBounds(x, 0, std::max(0, getWidth() - x), getHeight());
    const juce::Colour text = mTextColourOff != NoColour ? mTextColourOff : mTextBox->mTextColour;
    mTextBox->GetEditor().setColour(juce::CaretComponent::caretColourId, text);
    mTextBox->GetEditor().setColour(juce::TextEditor::outlineColourId, text);
    // The field takes the keys also when the host holds the window system's
    // focus and passes them on through the view.
    if (isShowing())
        RequestKeyboardFocus(mTextBox->GetEditor());
    // The press that opened the field (on a button beside it) may still move
    // the focus as it ends: a field that lost it so asks again once it has.
    juce::MessageManager::callAsync([self = juce::Component::SafePointer<EditableButton>(this)] {
        // The button may be gone or the edit closed by the time this message runs; SafePointer is
        // null in the first case and mEditorOpen false in the second.
        if (self && self->mEditorOpen && self->isShowing() && !self->mTextBox->GetEditor().hasKeyboardFocus(false))
            RequestKeyboardFocus(self->mTextBox->GetEditor());
    });
    WatchOutsideClicks(true);
    repaint();
}

// Keeps adding and removing in step: a repeated call with the same value does nothing, so
// CloseEditor and the destructor can both switch the watch off.
void EditableButton::WatchOutsideClicks(bool on)
{
    if (on == mWatchingOutsideClicks)
        return;
    mWatchingOutsideClicks = on;
    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener(&mOutsideClickWatch);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(&mOutsideClickWatch);
}

// Registered on the desktop, so it hears presses on other components too. A press on the button or
// one of its children, such as the text box or a small button, leaves the edit running.
void EditableButton::OutsideClickWatch::mouseDown(const juce::MouseEvent& event)
{
    juce::Component* pressed = event.eventComponent;
    if (!mOwner.mEditorOpen || pressed == &mOwner || mOwner.isParentOf(pressed))
        return;
    mOwner.AbandonEdit();
}

// Drops the typed text simply by not calling SetText, since opening the field does not change the
// label.
void EditableButton::AbandonEdit()
{
    if (!mEditorOpen)
        return;
    CloseEditor();
    SetToggleState(false);
}

void EditableButton::CloseEditor()
{
    // Cleared first, since hiding and disabling the field below can make it lose the focus;
    // textEditorFocusLost must then find the edit already closed and do nothing.
    mEditorOpen = false;
    WatchOutsideClicks(false);
    ReleaseKeyTarget(mTextBox->GetEditor());
    if (!mRespectTextDisplay)
        mTextDisplay = true;
    mTextBox->setVisible(false);
    mTextBox->setEnabled(false);
    mTextBox->GetEditor().setText({}, false);
    mTextBox->SetText({});
    ResizeSmartComponent();
    repaint();
}

void EditableButton::EditEnded(bool validated)
{
    const LifeWatch self = GetLifeWatch();
    // Copied out before CloseEditor empties both the box and its editor.
    const std::string typed = mTextBox->GetEditor().getText().toStdString();
    if (validated) {
        SetText(typed);
        CloseEditor();
        SetToggleState(mKeepSelectedAfterRename);
        return;
    }
    // Escape: the box has put its stored text back; it becomes the label as it is.
    mFullText = typed;
    SmartComponent::SetText(typed);
    // No member may be touched if setting the text has led to the button's destruction.
    if (!self.IsAlive())
        return;
    CloseEditor();
    SetToggleState(false);
}

void EditableButton::textEditorFocusLost(juce::TextEditor& editor)
{
    // The window lost the window system's focus (the host's window around it
    // took it): the window takes it back, and the field stays open until
    // Return, Escape or a press elsewhere; keys the host passes on reach it.
    if (!mEditorOpen)
        return;
    if (!WindowHasKeyboardFocus(editor)) {
        ReclaimKeyboardFocus(editor);
        return;
    }
    AbandonEdit();
}

// Selected text in the field takes the button's on colours and the rest its off text colour, so
// typing looks like the label. A NoColour entry leaves the editor's own colour in place.
void EditableButton::ApplyEditorColours()
{
    juce::TextEditor& editor = mTextBox->GetEditor();
    if (mBackgroundOn != NoColour)
        editor.setColour(juce::TextEditor::highlightColourId, mBackgroundOn);
    if (mTextColourOn != NoColour)
        editor.setColour(juce::TextEditor::highlightedTextColourId, mTextColourOn);
    if (mTextColourOff != NoColour)
        editor.setColour(juce::TextEditor::textColourId, mTextColourOff);
    mTextBox->SetFont(GetFont());
    mTextBox->mBgColour = mBackgroundOff;
    mTextBox->SetTextColour(mTextColour);
    ResizeSmartComponent();
}

void EditableButton::SetEllipsisLength(int length)
{
    // Read before the length changes, because GetText chooses its source by that length. Going
    // from 10 to 0, a later read would find only the shortened caption and lose the full label. It
    // is a copy because SetText overwrites the string that GetText refers to.
    const std::string whole = GetText();
    mEllipsisLength = std::max(0, length);
    SetText(whole);
}

const std::string& AbbreviatedInstrumentLabel()
{
    static const std::string label = "O. Dovetail Zorv";
    return label;
}

const std::string& AbbreviatedInstrumentFullLabel()
{
    static const std::string label = "Ormond Dovetail Zorv";
    return label;
}

// Gives the base class only what is to be shown. An ellipsis length of 1 or more takes precedence
// over the fixed abbreviation, which serves only while shortening is off.
void EditableButton::SetText(const std::string& text)
{
    // While this is set, GetText answers the shown caption, so base class code that asks for the
    // text during the change gets the shown form, not the whole label.
    mInSetText = true;
    if (mEllipsisLength >= 1) {
        mFullText = text;
        const std::string shown = EllipsizeLabel(text, mEllipsisLength);
        // Two long names can share head and tail. The caption is then not set again, but mFullText
        // has already taken the new label.
        if (shown != mText)
            Button::SetText(shown);
    } else {
        mFullText = text;
        if (text != AbbreviatedInstrumentFullLabel())
            Button::SetText(text);
        else if (mText != AbbreviatedInstrumentLabel())
            Button::SetText(AbbreviatedInstrumentLabel());
    }
    mInSetText = false;
}

const std::string& EditableButton::GetText() const
{
    if (mInSetText)
        return mText;
    if (mEllipsisLength >= 1)
        return mFullText;
    if (mText == AbbreviatedInstrumentLabel())
        return AbbreviatedInstrumentFullLabel();
    return mText;
}

void EditableButton::SetFont(const juce::Font& font)
{
    Button::SetFont(font);
    if (mTextBox)
        mTextBox->SetFont(font);
}

void EditableButton::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    ApplyEditorColours();
}

void EditableButton::SetDraggable(bool draggable, const std::string& description)
{
    mDraggable = draggable;
    mDragDescription = description;
}

void EditableButton::mouseDown(const juce::MouseEvent& event)
{
    mDragging = false;
    Button::mouseDown(event);
}

void EditableButton::mouseDrag(const juce::MouseEvent& event)
{
    Button::mouseDrag(event);
    if (!mDraggable || mDragging || juce::roundToInt(event.getDistanceFromDragStart()) == 0)
        return;
    // Without a drag container mDragging stays false, so the release still counts as an ordinary
    // click.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    mDragging = true;
    container->startDragging(juce::String::fromUTF8(mDragDescription.c_str()), this);
}

void EditableButton::mouseUp(const juce::MouseEvent& event)
{
    // Skipping Button::mouseUp is what keeps the end of a drag from toggling the button or opening
    // the editor.
    if (mDragging) {
        mDragging = false;
        return;
    }
    // The base class's click handling may lead to the button being deleted, so the watch is asked
    // before any member is read.
    const LifeWatch self = GetLifeWatch();
    Button::mouseUp(event);
    if (self.IsAlive() && mEditOnClick && !mEditorOpen)
        OpenEditor();
}

void EditableButton::mouseExit(const juce::MouseEvent& event)
{
    Button::mouseExit(event);
    if (mCustomTextColours)
        ApplyStateColours(mToggleState);
}

void EditableButton::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (!mDeleteButton && !mEditButton)
        return;
    // A selected item keeps its on background under the mouse; only an unselected one takes the
    // hover colour.
    const juce::Colour hover = mToggleState ? mBackgroundOn : mHoverColour;
    if (hover != NoColour)
        mBgColour = hover;
    for (Button* small : {mDeleteButton, mEditButton})
        if (small)
            small->setVisible(true);
    repaint();
}

void EditableButton::MouseExitedGroup(const juce::MouseEvent&)
{
    if (!mDeleteButton && !mEditButton)
        return;
    // Worked out afresh from the toggle state, which may have changed while the mouse was inside.
    mBgColour = mToggleState ? mBackgroundOn : mBackgroundOff;
    ApplyStateColours(mToggleState);
    for (Button* small : {mDeleteButton, mEditButton})
        if (small)
            small->setVisible(false);
    repaint();
}

void EditableButton::ResizeSmartComponent()
{
    Button::ResizeSmartComponent();
    const int width = getWidth();
    const int height = getHeight();
    if (mTextBox) {
        const int x = IconAreaEnd();
        mTextBox->setBounds(x, 0, std::max(0, width - x), height);
    }
    // At 200 by 24, s is 18 and m is 3: delete starts at 179, edit at 158, and the side text
    // covers 116 to 152. These places are fixed, so edit does not move up when there is no delete
    // button.
    const int s = height * 3 / 4;
    const int m = (height - s) / 2;
    if (mDeleteButton)
        mDeleteButton->setBounds(width - m - s, m, s, s);
    if (mEditButton)
        mEditButton->setBounds(width - 2 * m - 2 * s, m, s, s);
    for (Button* small : {mDeleteButton, mEditButton})
        if (small)
            small->SetIconHeight(static_cast<float>(s) * kSmallGlyphShare);
    if (mOptionalText)
        mOptionalText->setBounds(width - 4 * (s + m), m, 2 * s, s);
}

Button* EditableButton::CreateSmallButton(const std::string& suffix, const char* glyph)
{
    auto* small = new Button(getName().toStdString() + " " + suffix, false);
    // The glyph comes from the product's UI font whatever icon font the
    // owner's own label uses (the filter lists give theirs the text icons'
    // font, which has no such glyph); the layout sizes it to the button.
    ButtonIconAttributes icon;
    icon.mHasIcon = true;
    icon.mIconFontName = kGlyphFont;
    icon.mIconText = glyph;
    small->SetIconAttributes(icon);
    small->mBgColour = NoColour;
    small->mHoverColour = NoColour;
    // A button without a face or an image takes clicks only where told.
    small->mNoAlphaHitTest = true;
    const juce::Colour text = mTextColourHover != NoColour ? mTextColourHover : mTextColourOff;
    if (text != NoColour)
        small->SetTextColorInactive(text);
    if (mTextColourOn != NoColour)
        small->SetTextColorActive(mTextColourOn);
    addChildComponent(small);
    AddChildComponent(small);
    // A button created while the mouse is already over the item shows at once, without waiting for
    // the next entry.
    small->setVisible(IsInsideGroup());
    return small;
}

Button* EditableButton::CreateDeleteButton()
{
    // Made once; later calls return the same button. A new child has no bounds yet, so the layout
    // runs again.
    if (!mDeleteButton) {
        mDeleteButton = CreateSmallButton("delete", kGlyphDelete);
        ResizeSmartComponent();
    }
    return mDeleteButton;
}

Button* EditableButton::CreateEditButton()
{
    if (!mEditButton) {
        mEditButton = CreateSmallButton("edit", kGlyphEditLabel);
        ResizeSmartComponent();
    }
    return mEditButton;
}

TextBox* EditableButton::CreateOptionalText(const std::string& text)
{
    const std::string name = getName().toStdString();
    if (!mOptionalText) {
        mOptionalText = new TextBox(name + "_optionalText", TextBoxAttributes{});
        mOptionalText->setInterceptsMouseClicks(false, false);
        mOptionalText->mBgColour = NoColour;
        mOptionalText->SetTextColour(juce::Colour(kOptionalTextColour));
        mOptionalText->SetFont(GetFont());
        addAndMakeVisible(mOptionalText);
        AddChildComponent(mOptionalText);
        // White at full amount, 20 ticks a second: 4 steps in, 12 steps out.
        mOptionalFlasher = std::make_unique<ComponentFlasher>(
            "flash-box-opt-" + name, ComponentFlasherAttributes::Make(juce::Colour(0xFFFFFFFF), 20, 200, 600));
        mOptionalFlasher->mFadingIn = true;
        mOptionalFlasher->AddComponent(mOptionalText, ComponentFlasherEntry::kText,
                                       mTextColourOn != NoColour ? mTextColourOn : juce::Colour(0xFFFFFFFF));
    }
    mOptionalText->SetText(text);
    mOptionalText->setVisible(true);
    ResizeSmartComponent();
    return mOptionalText;
}

std::string EditableButton::GetOptionalText() const
{
    return mOptionalText ? mOptionalText->GetCommittedText() : std::string();
}

void FilterItem::DrawBevel(juce::Graphics& g, float x, float y, float width, float height, float cornerSize,
                           juce::Colour first, juce::Colour second, bool)
{
    if (!isShowing())
        return;
    // The shift of half a pixel puts the 1 wide strokes on pixel centres, so straight lines stay
    // sharp. A 100 by 20 outline at 0, 0 runs from 0.5 to 99.5 across and from 0.5 to 19.5 down.
    x += 0.5f;
    y += 0.5f;
    // The radius follows the shifted line, so corner size 4 gives 3.5. The cap at half of each
    // side stops opposite corners from overlapping, and the floor of 0 covers a corner size below
    // 0.5.
    const float r = std::max(0.0f, std::min({cornerSize - 0.5f, (width - 1.0f) / 2.0f, (height - 1.0f) / 2.0f}));
    // 0.55 of the radius is the usual control point distance for a cubic curve close to a quarter
    // circle.
    const float k = 0.55f * r;
    const float right = x + width - 1.0f;
    const float bottom = y + height - 1.0f;
    const juce::Colour side(kOutlineSide);
    g.setColour(first);
    g.drawLine(x + r, y, right - r, y, 1.0f);
    g.setColour(second);
    g.drawLine(x + r, bottom, right - r, bottom, 1.0f);
    g.setColour(side);
    g.drawLine(x, y + r, x, bottom - r, 1.0f);
    g.drawLine(right, y + r, right, bottom - r, 1.0f);
    // With square corners the four lines already meet, so there is no curve or gradient to draw.
    if (r <= 0.0f)
        return;
    // Each corner: from the end of its horizontal edge to the end of its side.
    const auto corner = [&](float hx, float hy, float c1x, float c1y, float c2x, float c2y, float vx, float vy,
                            juce::Colour edge) {
        juce::Path path;
        path.startNewSubPath(hx, hy);
        path.cubicTo(c1x, c1y, c2x, c2y, vx, vy);
        g.setGradientFill(juce::ColourGradient(edge, hx, hy, side, vx, vy, false));
        g.strokePath(path, juce::PathStrokeType(1.0f));
    };
    corner(x + r, y, x + r - k, y, x, y + r - k, x, y + r, first);
    corner(right - r, y, right - r + k, y, right, y + r - k, right, y + r, first);
    corner(x + r, bottom, x + r - k, bottom, x, bottom - r + k, x, bottom - r, second);
    corner(right - r, bottom, right - r + k, bottom, right, bottom - r + k, right, bottom - r, second);
}

} // namespace Norvane::JuceNorvaneLib
