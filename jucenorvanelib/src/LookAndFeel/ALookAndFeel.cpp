/*
 * Paints the interface's widgets for JUCE and reads the look-and-feel part of a skin. InitFromXML
 * stores colours in AColour and numbers in mConstants, then ApplyColours copies the colours to the
 * JUCE colour ids that most drawing methods look up. The tick mark and the window title bar ask
 * AColour directly while painting, so they follow a change without that copy. Several methods hand
 * over to LookAndFeel_V2 or V3 for the cases they do not draw themselves. The destructor deletes
 * the AColour and AFont instances, so this object has to outlive their users.
 */
#include "LookAndFeel/ALookAndFeel.h"

#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "AFont.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

namespace {

// Keys of mConstants. The constructor gives each a default, and ReadConstant refuses a name that
// has none, so a new constant needs an entry in both places.
constexpr const char* kComboRoundedCorner = "combo-roundedcorner";
constexpr const char* kComboTwoTriangles = "combo-two-triangles";
constexpr const char* kComboTextPadding = "combo-txt-padding";
constexpr const char* kScrollbarRoundedCorner = "scrollbar-roundedcorner";
constexpr const char* kScrollbarThumbIndent = "scrollbar-thumbindent";
constexpr const char* kPopupMenuItemHeight = "popupmenu-item-height";

// Built-in pictures of the close button.
constexpr int kCloseButtonPressed = 0;
constexpr int kCloseButtonHover = 1;
// Also the button's normal picture, shown while the mouse is neither over it nor pressing it.
constexpr int kCloseButtonInactive = 2;

// Built from pointer and length because rapidxml names need not end with a zero, depending on how
// the text was parsed.
std::string NameOf(const DeclarativeUI::XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// The caller passes its own line number, so that a missing attribute is reported where it was
// asked for and not in this helper.
const DeclarativeUI::XmlAttribute* Required(const DeclarativeUI::XmlNode* element, const char* name, int line)
{
    const DeclarativeUI::XmlAttribute* attribute = element->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, line, name, "");
    return attribute;
}

// Accepts null, so the result of an image lookup can be tested before it is dereferenced.
bool UsableImage(const juce::Image* image)
{
    return image && image->isValid() && image->getWidth() > 0 && image->getHeight() > 0;
}

// The framework's caret restarts its blink timer on every move and keeps it
// running after its editor lost the focus, hidden but waking the message
// thread every blink. This one blinks at the same pace while its editor has
// the focus and stops when it sees the focus gone (the editor moves its caret
// as it gains and loses the focus).
class FocusedCaret : public juce::CaretComponent {
  public:
    static constexpr int kBlinkMs = 380;

    explicit FocusedCaret(juce::Component* owner) : CaretComponent(owner), mOwner(owner) {}

    void setCaretPosition(const juce::Rectangle<int>& area) override
    {
        // Starting a running juce::Timer begins its interval anew. The caret therefore stays solid
        // while the user types or moves it, and blinks only after a pause of kBlinkMs.
        const bool shown = ShouldBeShown();
        if (shown)
            mBlink.startTimer(kBlinkMs);
        else
            mBlink.stopTimer();
        setVisible(shown);
        // The width is fixed at two pixels whatever the editor passes; position and height are the
        // editor's.
        setBounds(area.withWidth(2));
    }

  private:
    // Without an owner there is no focus to follow, so the caret counts as shown. Focus on a child
    // of the owner does not count, and an owner blocked by a modal component hides its caret even
    // though it may still have the focus.
    bool ShouldBeShown() const
    {
        return mOwner == nullptr ||
               (mOwner->hasKeyboardFocus(false) && !mOwner->isCurrentlyBlockedByAnotherModalComponent());
    }

    void Blink()
    {
        // Tested again on each tick, because the focus can go or a modal box can open without the
        // caret being moved. The timer then stops, and the next setCaretPosition with the focus
        // back restarts it.
        const bool shown = ShouldBeShown();
        if (!shown)
            mBlink.stopTimer();
        // Flips the visibility while the caret should be shown, and otherwise forces it hidden.
        setVisible(shown && !isVisible());
    }

    // A separate timer object that keeps a reference to its caret. As a member of that caret it is
    // destroyed with it, and juce::Timer stops on destruction, so no tick reaches a deleted caret.
    class BlinkTimer : public juce::Timer {
      public:
        explicit BlinkTimer(FocusedCaret& caret) : mCaret(caret) {}
        void timerCallback() override { mCaret.Blink(); }

      private:
        FocusedCaret& mCaret;
    };

    // Not owned, may be null, and must stay valid as long as the caret, since each tick looks at
    // it.
    juce::Component* const mOwner;
    BlinkTimer mBlink{*this};
};

} // namespace

// The map must hold every name a skin may set. Colours are applied here too, so the look is
// complete even when no skin node is ever read.
ALookAndFeel::ALookAndFeel()
    : mConstants{{kComboRoundedCorner, 5.0f},     {kComboTwoTriangles, 0.0f},    {kComboTextPadding, 2.0f},
                 {kScrollbarRoundedCorner, 0.0f}, {kScrollbarThumbIndent, 2.0f}, {kPopupMenuItemHeight, 42.0f}}
{
    // Asks JUCE for the platform's own message boxes where it supports them. Alert windows that
    // JUCE draws itself still come through createAlertWindow and drawAlertBox.
    setUsingNativeAlertWindows(true);
    ApplyColours();
}

// References obtained from either GetInstance must not be used after this point.
ALookAndFeel::~ALookAndFeel()
{
    AColour::DestroyInstance();
    AFont::DestroyInstance();
}

// Applies the child elements in document order, so a later entry for the same name wins. A null
// node changes no stored value but still refreshes the JUCE colours. Bad input is reported by an
// exception, not by the return value, which is true whenever the method returns.
bool ALookAndFeel::InitFromXML(const DeclarativeUI::XmlNode* node, const DeclarativeUI::UIBuilderContext& context)
{
    if (node) {
        for (const DeclarativeUI::XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string kind = NameOf(child);
            if (kind == "user_togglebutton") {
                // The presence of the element is enough; its attributes are not read. No element
                // sets the flag back to true.
                mUseJuceToggleDrawing = false;
            } else if (kind == "colour") {
                const std::string name = XmlTools::AttributeValue(Required(child, "name", __LINE__));
                const juce::Colour colour = AColour::GetColourAttribute(Required(child, "value", __LINE__), context);
                AColour::GetInstance().SetColour(name, colour);
            } else if (kind == "constants") {
                ReadConstant(child);
            } else if (kind == "skin") {
                // Checked for its exception alone: LoadSkinFromXml reads the name without
                // requiring it.
                Required(child, "name", __LINE__);
                AColour::GetInstance().LoadSkinFromXml(child, context);
            } else {
                // Entries before the unknown element are already stored, but the exception skips
                // ApplyColours, so the JUCE colour ids keep their former values.
                NV_THROW("[XML] Invalid Node in LookAndFeel: " + kind);
            }
        }
    }
    // Has to follow the loop, since the ids hold copies and would otherwise keep the colours from
    // before this node.
    ApplyColours();
    return true;
}

void ALookAndFeel::ReadConstant(const DeclarativeUI::XmlNode* element)
{
    const std::string name = XmlTools::AttributeValue(Required(element, "name", __LINE__));
    const std::string value = XmlTools::AttributeValue(Required(element, "value", __LINE__));
    const auto found = mConstants.find(name);
    if (found == mConstants.end())
        NV_THROW("Attribute " + name + " not initialized on lookandfeel CTOR");
    // strtod takes the leading number and gives 0 when there is none: "12px" is stored as 12,
    // "abc" as 0. It uses the decimal separator of the current C locale.
    found->second = static_cast<float>(std::strtod(value.c_str(), nullptr));
}

// An unknown name gives 0 here, while ReadConstant throws for one, so a paint is not interrupted.
float ALookAndFeel::GetConstant(const std::string& name) const
{
    const auto found = mConstants.find(name);
    return found == mConstants.end() ? 0.0f : found->second;
}

// A CException from the font lookup is logged and answered with a JUCE default font of height 15.
// Other exception types pass through to the caller.
juce::Font ALookAndFeel::GetIconFont()
{
    try {
        return AFont::GetInstance().GetTypeface(kIconFontFile);
    } catch (const CException& e) {
        NV_LOG("description", kLogError, e.what());
        return juce::Font(15.0f);
    }
}

juce::Font ALookAndFeel::GetDefaultFont()
{
    // The menu item height serves as the size in points, 42 unless the skin changes it. The
    // fallback below uses the same value, so a font that fails to load changes the typeface but
    // not the requested size.
    const float pointHeight = GetConstant(kPopupMenuItemHeight);
    try {
        return AFont::GetInstance().GetTypeface(kTextFontFile).withPointHeight(pointHeight);
    } catch (const CException& e) {
        NV_LOG("description", kLogError, e.what());
        return juce::Font().withPointHeight(pointHeight);
    }
}

// Chiefly sets the typeface and style of menu items: drawPopupMenuItem replaces the height with
// one taken from the row, but still sizes the submenu arrow from this font's own ascent.
void ALookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    if (&font != &mPopupMenuFont)
        mPopupMenuFont = font;
}

// Builds the glow from four translucent strokes, widest and faintest first, with the solid line on
// top. With a glowSize of 10 the strokes are 10, 8, 6.5 and 4 wide; where all four overlap the
// opacity adds up to about 0.2, so the glow fades outwards.
void ALookAndFeel::DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float thickness, float glowSize,
                                   juce::Colour colour)
{
    static constexpr std::pair<float, float> kGlowStrokes[] = {{1.0f, 0.02f}, {0.8f, 0.04f}, {0.65f, 0.06f},
                                                               {0.4f, 0.1f}};
    for (const auto& [widthFactor, alpha] : kGlowStrokes) {
        // withAlpha replaces the alpha of the colour passed in, so a translucent colour glows as
        // strongly as an opaque one; its own alpha counts for the line below.
        g.setColour(colour.withAlpha(alpha));
        g.strokePath(path, juce::PathStrokeType(glowSize * widthFactor, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Copies colours to the JUCE ids. Those fetched by name can be changed by a skin, while the
// literal ones are the same in every skin. It must run again after AColour changes, as InitFromXML
// does.
void ALookAndFeel::ApplyColours()
{
    const AColour& colours = AColour::GetInstance();
    // GetColour answers an unknown name with red and a log entry, so the names used here must
    // match the defaults in AColour.
    const auto named = [&colours](const char* name) { return colours.GetColour(name); };
    setColour(juce::PopupMenu::backgroundColourId, named("popupmenu-bg"));
    setColour(juce::PopupMenu::headerTextColourId, named("popupmenu-text"));
    setColour(juce::PopupMenu::textColourId, named("popupmenu-text"));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, named("popupmenu-active-bg"));
    setColour(juce::PopupMenu::highlightedTextColourId, named("popupmenu-active-text"));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF111111));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFF99B9E7));
    // Zero alpha makes the outline invisible, as it does for the slider's text box further down.
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::backgroundColourId, named("combobox-bg"));
    setColour(juce::ComboBox::textColourId, named("combobox-text"));
    // Button and arrow share the text's named colour, so a skin cannot set them apart.
    setColour(juce::ComboBox::buttonColourId, named("combobox-text"));
    setColour(juce::ComboBox::arrowColourId, named("combobox-text"));
    setColour(juce::Label::textColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xFF555555));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xFF000000));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xFF103D6A));
    setColour(juce::TooltipWindow::textColourId, juce::Colour(0xFFD3D3D3));
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xFF9AE6FF));
    setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xFF0A0A0A));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFF5A5A5A));
    setColour(juce::ScrollBar::trackColourId, juce::Colour(0xFF000000));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000));
    // Alert texts read on the alert box's dark blue.
    setColour(juce::AlertWindow::textColourId, juce::Colour(0xFFD3D3D3));
}

// ---------------------------------------------------------------------------
// Combo box

void ALookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The padding is taken off on all four sides: a box of 100 by 24 with the default of 2 gets a
    // background of 96 by 20 at (2, 2).
    const float padding = GetConstant(kComboTextPadding);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(padding, padding, static_cast<float>(width) - 2.0f * padding,
                           static_cast<float>(height) - 2.0f * padding, GetConstant(kComboRoundedCorner));
    // A disabled box keeps its background but shows no arrows.
    if (!box.isEnabled())
        return;

    // The arrows sit at the left edge of the box, whatever the button's x.
    const auto y = static_cast<float>(buttonY);
    const auto h = static_cast<float>(buttonH);
    juce::Path arrows;
    // A switch stored as a number: any value but 0 adds the upward arrow. For a button 20 high at
    // y 0, its tip is at (10, 5) and its base runs from x 6 to 14 at y 9. The downward arrow
    // mirrors it, with its base at y 11 and its tip at y 15.
    if (GetConstant(kComboTwoTriangles) != 0.0f)
        arrows.addTriangle(0.5f * h, y + 0.25f * h, 0.7f * h, y + 0.45f * h, 0.3f * h, y + 0.45f * h);
    arrows.addTriangle(0.5f * h, y + 0.75f * h, 0.7f * h, y + 0.55f * h, 0.3f * h, y + 0.55f * h);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

juce::Font ALookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // 85 percent of the box height, capped at 17: a box 16 high gets 13.6, one 20 high reaches the
    // cap.
    return juce::Font(juce::jmin(0.85f * static_cast<float>(box.getHeight()), 17.0f));
}

void ALookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The 15 pixels on the left keep the text clear of the arrows. Taking the same 15 off the
    // width leaves the right edge of the label on that of the box.
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void ALookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The label's bounds in the box, not its own local ones: those start at
    // the box's left edge, where the arrows are.
    g.setColour(box.findColour(juce::ComboBox::textColourId).withMultipliedAlpha(0.5f));
    g.setFont(label.getLookAndFeel().getLabelFont(label));
    const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getBounds());
    // Allows as many lines as fit the height, and at least one: an area 40 high with a font of 17
    // takes two.
    g.drawFittedText(box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                     juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / label.getFont().getHeight())),
                     label.getMinimumHorizontalScale());
}

// ---------------------------------------------------------------------------
// Popup menu and menu bar

void ALookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void ALookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // A one-pixel line near the middle of the row, five pixels short of each side. In a row 10
    // high, four pixels are cut off first and the line fills the fifth.
    if (isSeparator) {
        auto r = area.reduced(5, 0);
        r.removeFromTop(r.getHeight() / 2 - 1);
        g.setColour(findColour(juce::PopupMenu::headerTextColourId));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    juce::Colour textColour = textColourToUse ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);
    if (isHighlighted) {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        // Replaces even a colour given by the caller, so that the text stays readable on the
        // highlighted background.
        textColour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(textColour);
    // Must come after setColour, which would replace the faded fill with the full colour.
    if (!isActive)
        g.setOpacity(0.3f);

    juce::Font font = getPopupMenuFont();
    // The text height follows the row, not the menu font: a row 42 high gives 30. font is a copy,
    // so mPopupMenuFont keeps its own height.
    font.setHeight(static_cast<float>(area.getHeight()) * 5.0f / 7.0f);
    g.setFont(font);

    const int rowHeight = r.getHeight();
    // The column is cut off whether or not there is an icon or a tick, so the texts of all items
    // line up. For a row 28 high after the one-pixel inset, it is 35 wide and leaves 21 by 14 for
    // the picture.
    const auto iconArea = r.removeFromLeft(rowHeight * 5 / 4).reduced(rowHeight / 4).toFloat();
    if (icon) {
        // Menu icons are black pictures, shown in the item's text colour.
        std::unique_ptr<juce::Drawable> tinted = icon->createCopy();
        // Recoloured on a copy, because the drawable passed in is const and belongs to the caller.
        // Parts that are not exactly black keep their colour.
        tinted->replaceColour(juce::Colours::black, textColour);
        // A small icon is centred at its own size; a large one is shrunk to fit.
        tinted->drawWithin(g, iconArea,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    } else if (isTicked) {
        // The size asked for hardly matters, as the transform scales the shape to the column. An
        // item with an icon shows no tick.
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea, true));
    }

    if (hasSubMenu) {
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Cutting the strip off r before the text is drawn keeps a long text from running under
        // the arrow.
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto halfH = static_cast<float>(r.getCentreY());
        juce::Path arrow;
        arrow.addTriangle(x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath(arrow);
    }

    r.removeFromRight(3);
    // Text and shortcut share the same rectangle, one from the left and the other from the right.
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty()) {
        juce::Font shortcutFont(font);
        // Three quarters of the item's text height and slightly condensed, so the shortcut stands
        // back behind the text.
        shortcutFont.setHeight(shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font ALookAndFeel::getPopupMenuFont()
{
    return mPopupMenuFont;
}

void ALookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                         juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1C));
}

// ---------------------------------------------------------------------------
// Scroll bar

void ALookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                 bool isMouseDown)
{
    // No thumb, for example when everything is in view: nothing is painted.
    if (thumbSize <= 0)
        return;
    // The inset scales with the bar's thickness, whichever way it runs.
    const float indent = GetConstant(kScrollbarThumbIndent) * 0.1f;
    juce::Rectangle<float> thumb;
    if (isScrollbarVertical) {
        // The constant counts tenths of the thickness: a bar 12 wide with the default of 2 gets an
        // inset of 2.4 on each side, so its thumb is 7.2 wide. The same inset also shortens the
        // thumb at both ends.
        const float inset = static_cast<float>(width) * indent;
        thumb = {static_cast<float>(x) + inset, static_cast<float>(thumbStartPosition) + inset,
                 static_cast<float>(width) - 2.0f * inset, static_cast<float>(thumbSize) - 2.0f * inset};
    } else {
        const float inset = static_cast<float>(height) * indent;
        thumb = {static_cast<float>(thumbStartPosition) + inset, static_cast<float>(y) + inset,
                 static_cast<float>(thumbSize) - 2.0f * inset, static_cast<float>(height) - 2.0f * inset};
    }
    // Only the thumb is painted; the background and track colours are not used here.
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, GetConstant(kScrollbarRoundedCorner));
}

int ALookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // Twice the width, but never more than the bar's height: a bar 12 wide and 100 high gives 24.
    // For a horizontal one 100 wide and 12 high the result is 12, its thickness.
    return juce::jmin(bar.getHeight(), 2 * bar.getWidth());
}

int ALookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

// ---------------------------------------------------------------------------
// Buttons

void ALookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The background colour passed in is ignored in favour of fixed greys. The gradient runs from
    // top to bottom, and its colours depend on the highlight alone; the pressed state shows only
    // in the text colour.
    const auto width = static_cast<float>(button.getWidth());
    const auto height = static_cast<float>(button.getHeight());
    const juce::Colour top(shouldDrawButtonAsHighlighted ? 0xFF252525 : 0xFF323232);
    const juce::Colour bottom(shouldDrawButtonAsHighlighted ? 0xFF373F46 : 0xFF252525);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 1.0f, bottom, 0.0f, height - 2.0f, false));
    // Inset by one pixel to leave room for the black edge drawn last.
    g.fillRoundedRectangle(1.0f, 1.0f, width - 2.0f, height - 2.0f, 2.0f);
    g.setColour(juce::Colour(0xFF000000));
    g.drawRoundedRectangle(0.0f, 0.0f, width, height, 1.0f, 1.0f);
}

void ALookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    // Tested first, so a disabled button is grey whether or not it is held down.
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xFF808080));
    else
        g.setColour(button.findColour(shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1);
}

void ALookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // drawTickBox repeats this test because JUCE's own toggle drawing calls back into it: both
    // must choose the same style, or a JUCE toggle would get this class's box.
    if (mUseJuceToggleDrawing) {
        LookAndFeel_V2::drawToggleButton(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }
    // The box is square and at most 20 wide. For a button of 100 by 24 the side is 20 and the text
    // runs from x 28 to 98, leaving two pixels free on the right.
    const int side = juce::jmin(button.getHeight(), 20);
    drawTickBox(g, button, 0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side), button.getToggleState(),
                button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    // Only the text fades on a disabled button; the box drawn here looks the same in both states.
    g.setColour(juce::Colour(0xFFFFFFFF).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(juce::jmin(15.0f, static_cast<float>(button.getHeight()) * 0.75f));
    g.drawFittedText(button.getButtonText(), side + 8, 0, button.getWidth() - side - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1);
}

void ALookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    if (mUseJuceToggleDrawing) {
        LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                                    shouldDrawButtonAsDown);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2A));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    // The box is as dark as the windows it sits on: an edge keeps it in sight.
    g.setColour(juce::Colour(0xFF5A5A5A));
    // The half-pixel inset puts the one-pixel line inside the box instead of straddling its edge.
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 5.0f, 1.0f);
    if (!ticked)
        return;
    const juce::Path tick = getTickShape(1.0f);
    g.setColour(AColour::GetInstance().GetColour("flintel-blue"));
    // The tick keeps its proportions inside an area of 13 by 11 placed about the centre, whatever
    // the box size. In a box of 20 at the origin that area runs from (3, 5) to (16, 16).
    g.fillPath(tick, tick.getTransformToScaleToFit(x + w / 2.0f - 7.0f, y + h / 2.0f - 5.0f, 13.0f, 11.0f, true));
}

// ---------------------------------------------------------------------------
// Text editor

juce::CaretComponent* ALookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // The caller takes ownership; JUCE's text editor deletes its caret itself. The owner passed in
    // is watched for focus only.
    return new FocusedCaret(keyFocusOwner);
}

void ALookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    const juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    // Focus on a child of the editor counts as well. A read-only editor keeps the plain outline
    // even with the focus, as nothing can be typed into it.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly()) {
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height);
        const juce::Colour bevel = shadow.withMultipliedAlpha(0.75f);
        // The two extra pixels of height push the lower edge of the bevel past the editor, so the
        // shading shows mainly at the top and the sides.
        drawBevel(g, 0, 0, width, height + 2, 3, bevel, bevel);
    } else {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        g.drawRect(0, 0, width, height);
        drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

// ---------------------------------------------------------------------------
// Alert box

int ALookAndFeel::AlertTabWidth(const juce::String& title)
{
    // Rounded up and widened by a third, which leaves room around the title: a title 90 wide gets
    // a tab of 120, an empty one 0. The font must match the one drawAlertBox uses for the title.
    const auto titleWidth = static_cast<int>(std::ceil(juce::Font(15.0f).getStringWidthFloat(title)));
    return titleWidth * 4 / 3;
}

// Traces the box clockwise from the top left, with a tab of width t standing 18 pixels above the
// body. For t = 120 the top edge ends at x 130 and the curve meets the body's edge at x 150. The
// shape expects w to be at least t + 40, so that this edge still runs to the right before the
// corner.
juce::Path ALookAndFeel::AlertOutline(float w, float h, float t)
{
    juce::Path outline;
    outline.startNewSubPath(10.0f, 0.0f);
    outline.lineTo(t + 10.0f, 0.0f);
    outline.cubicTo(t + 20.0f, 0.0f, t + 20.0f, 18.0f, t + 30.0f, 18.0f);
    outline.lineTo(w - 10.0f, 18.0f);
    outline.cubicTo(w - 5.0f, 18.0f, w, 23.0f, w, 28.0f);
    outline.lineTo(w, h - 10.0f);
    outline.cubicTo(w, h - 5.0f, w, h, w - 10.0f, h);
    outline.lineTo(10.0f, h);
    outline.cubicTo(5.0f, h, 0.0f, h - 5.0f, 0.0f, h - 10.0f);
    outline.lineTo(0.0f, 10.0f);
    outline.cubicTo(0.0f, 5.0f, 5.0f, 0.0f, 10.0f, 0.0f);
    outline.closeSubPath();
    return outline;
}

juce::AlertWindow* ALookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // JUCE's version sets up the text and the buttons; only the opacity is changed here. The
    // caller owns the window.
    juce::AlertWindow* alert = LookAndFeel_V2::createAlertWindow(title, message, button1, button2, button3, iconType,
                                                                 numButtons, associatedComponent);
    // Before it shows: a window that changes its opacity is made anew.
    alert->setOpaque(false);
    return alert;
}

void ALookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    // The outline leaves the corners clear. A window on the desktop is made anew
    // when its opacity changes, so that cannot happen inside its own paint: it
    // waits until the paint is over.
    if (alert.isOpaque()) {
        // Without a window of its own on the desktop nothing has to be made anew, so the change
        // can happen at once.
        if (!alert.isOnDesktop())
            alert.setOpaque(false);
        else
            juce::MessageManager::callAsync([window = juce::Component::SafePointer<juce::AlertWindow>(&alert)] {
                // The alert may be closed and deleted before the message is handled; the safe
                // pointer is null then.
                if (window)
                    window->setOpaque(false);
            });
    }
    const auto w = static_cast<float>(alert.getWidth());
    const auto h = static_cast<float>(alert.getHeight());
    // The name of an alert window is its title, so the tab is measured from the same text that is
    // drawn into it.
    const int tab = AlertTabWidth(alert.getName());
    const juce::Path outline = AlertOutline(w, h, static_cast<float>(tab));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF1D364B), 0.0f, 0.0f, juce::Colour(0xFF182633), 0.0f, h,
                                           false));
    g.fillPath(outline);
    g.setColour(juce::Colour(0xFFFFFFFF));
    g.strokePath(outline, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // The title sits in the tab, which is sized for it; JUCE's layout puts it
    // first, in bold, and those lines are left out of the layout drawn below.
    juce::TextLayout body(textLayout);
    // The changes below go to the copy, since the layout passed in is needed unchanged for later
    // paints. Without a title nothing is hidden and the layout is drawn whole.
    if (alert.getName().isNotEmpty()) {
        for (int i = 0; i < body.getNumLines(); ++i) {
            juce::TextLayout::Line& line = body.getLine(i);
            // A title line starts with a bold run (its end of line follows in the message's font).
            if (line.runs.isEmpty() || !line.runs.getFirst()->font.isBold())
                break;
            // Made transparent instead of removed, so the message lines keep their places.
            for (auto* run : line.runs)
                run->colour = juce::Colours::transparentBlack;
        }
        g.setColour(alert.findColour(juce::AlertWindow::textColourId));
        g.setFont(juce::Font(15.0f));
        // The area reaches from x 10 to tab + 20, part of the way into the curve, and its 17 rows
        // stay within the tab's 18. A title too long for it ends in an ellipsis.
        g.drawText(alert.getName(), 10, 1, tab + 10, 17, juce::Justification::centred, true);
    }
    body.draw(g, textArea.toFloat());
}

int ALookAndFeel::getAlertBoxWindowFlags()
{
    // Together with setOpaque(false) this lets the corners outside the outline stay clear. No
    // native title bar or shadow is asked for.
    return juce::ComponentPeer::windowIsSemiTransparent;
}

int ALookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

// ---------------------------------------------------------------------------
// Document window

void ALookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    // An empty bar has nothing to draw.
    if (width <= 0 || height <= 0)
        return;
    const AColour& colours = AColour::GetInstance();
    const bool active = window.isActiveWindow();
    g.setColour(colours.GetColour("window-title-bg"));
    g.fillRect(0, 0, width, height);
    g.setColour(juce::Colour(0xFF000000));
    // A black line in the bottom row parts the bar from the content.
    g.fillRect(0, height - 1, width, 1);

    constexpr int kTextHeight = 15;
    g.setFont(juce::Font(static_cast<float>(kTextHeight)));
    // Centres the 15-pixel band shared by icon and text: a bar 26 high puts it at y 5.
    const int bandY = (height - kTextHeight) / 2;
    int textX = titleSpaceX;
    int textW = titleSpaceW;
    // The height is a divisor below, so an empty image is treated like none.
    if (icon && icon->getHeight() > 0) {
        // Width at a height of 15, plus four pixels of room: a square icon gives 19.
        const int iconW = icon->getWidth() * kTextHeight / icon->getHeight() + 4;
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, bandY, iconW, kTextHeight, juce::RectanglePlacement::centred, false);
        // The text moves right by the icon and one more margin, and its width shrinks by the same
        // amount, so its right end stays put. With titleSpaceX 6 and iconW 19, the text starts at
        // 31 and loses 25 of its width.
        textX = 2 * titleSpaceX + iconW;
        textW = titleSpaceW - (titleSpaceX + iconW);
    }
    g.setColour(colours.GetColour(active ? "window-title-text" : "window-title-text-inactive"));
    // Centred in the space left over; drawTitleTextOnLeft is not used.
    g.drawText(window.getName(), textX, bandY, textW, kTextHeight, juce::Justification::centred, true);
}

juce::Button* ALookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Only the close button has pictures of its own; the others are JUCE's.
    if (buttonType != juce::DocumentWindow::closeButton)
        return LookAndFeel_V3::createDocumentWindowButton(buttonType);

    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    const juce::Image* normal = images.GetImage(kCloseButtonInactive);
    const juce::Image* over = images.GetImage(kCloseButtonHover);
    const juce::Image* down = images.GetImage(kCloseButtonPressed);
    // All three are needed, because they are dereferenced below. If one is missing, the window
    // still gets a working button.
    if (!UsableImage(normal) || !UsableImage(over) || !UsableImage(down)) {
        NV_LOG_LOC("gui", kLogError, "Close button pictures missing: the default close button is used");
        return LookAndFeel_V3::createDocumentWindowButton(buttonType);
    }
    auto* button = new juce::ImageButton("Close");
    const juce::Colour none = juce::Colours::transparentBlack;
    // The pictures are drawn at full opacity with no tint. The button takes its size from the
    // normal one, and they scale in proportion when it is resized. The final 0 makes transparent
    // pixels clickable too.
    button->setImages(true, true, true, *normal, 1.0f, none, *over, 1.0f, none, *down, 1.0f, none, 0.0f);
    return button;
}

// ---------------------------------------------------------------------------
// Others

void ALookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The body is drawn two pixels inside its area, which leaves room for the outline. The arrow's
    // base is at most 15 wide and shrinks with small bubbles: a body of 100 by 30 gives 9.
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f,
                     juce::jmin(15.0f, body.getWidth() * 0.3f, body.getHeight() * 0.3f));
    g.setColour(juce::Colour(0xFFFFFFFF));
    g.fillPath(bubble);
    g.setColour(juce::Colour(0xFFD3D3D3).darker(0.4f));
    g.strokePath(bubble, juce::PathStrokeType(1.33f));
}

void ALookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    const auto x = static_cast<int>(area.getX());
    const auto y = static_cast<int>(area.getY() + (area.getHeight() - area.getWidth()) / 2.0f);
    const auto w = static_cast<int>(area.getWidth());
    const auto h = static_cast<int>(area.getHeight());
    const auto centre = area.getCentre().toInt();
    g.setColour(backgroundColour);
    g.drawRoundedRectangle(juce::Rectangle<int>(x, y, w, h).toFloat(), 5.0f, 1.0f);
    // The horizontal bar alone makes the minus of an open item; a closed one gets the vertical bar
    // as well, which makes a plus. Both have a fixed size and the background colour passed in.
    g.fillRect(centre.x - 4, centre.y - 1, 8, 2);
    if (!isOpen)
        g.fillRect(centre.x - 1, centre.y - 4, 2, 8);
}

void ALookAndFeel::drawCornerResizer(juce::Graphics& g, int width, int height, bool isMouseOver,
                                     bool isMouseDragging)
{
    // Three pairs of diagonal lines, each a dark one at an even distance with a light one beside
    // it, which look like ridges. In a corner of 20 by 20 the first runs from (16, 18) to (18,
    // 16).
    static constexpr int kOffsets[] = {4, 5, 8, 9, 12, 13};
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    for (const int k : kOffsets) {
        g.setColour(juce::Colour(k % 2 == 0 ? 0xFF555555 : 0xFFD3D3D3));
        g.drawLine(w - static_cast<float>(k), h - 2.0f, w - 2.0f, h - static_cast<float>(k));
    }
}

void ALookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    // The vertical bar style goes to JUCE as well, since the filling below grows only to the
    // right.
    if (style != juce::Slider::LinearBar) {
        LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    // Fills from the left edge up to the slider position, a pixel coordinate and not the value:
    // with x 10 and sliderPos 50 the bar is 40 wide.
    g.fillRect(static_cast<float>(x), static_cast<float>(y), sliderPos - static_cast<float>(x),
               static_cast<float>(height));
}

// Takes the place of JUCE's painting: a call leaves the tooltip unpainted and is logged as an
// error.
void ALookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    // The interface shows its tooltips with its own bubble widget.
    NV_LOG("gui", kLogError, "tooltips are drawn by the interface's own bubble widget");
}

} // namespace Norvane::JuceNorvaneLib
