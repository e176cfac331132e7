// The skin look-and-feel: its node, its colour identifiers, what its drawing
// overrides put on an image, its fonts, and the start and stop steps.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/AColour.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "AFont.h"
#include "Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Stands for "nothing was thrown". It has to equal the text ThrownMessage returns in that case,
// because a Case without its own mError is compared with it.
const std::string kNoException = "<no exception>";

// Gives eight upper-case hex digits with the alpha first, so opaque blue reads "FF0000FF" and full
// transparency "00000000". The expected strings in the tests must keep that form.
std::string Hex(juce::Colour colour)
{
    return colour.toDisplayString(true).toStdString();
}

// Rows of the image that hold at least one pixel near the colour.
std::vector<int> RowsWith(const juce::Image& image, juce::Colour colour, int tolerance = 60)
{
    // Rows are scanned from the top and each is added at most once, so front() is the highest
    // matching row and back() the lowest. TitleBar relies on that order. The list is empty when no
    // pixel matches.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (Near(image.getPixelAt(x, y), colour, tolerance)) {
                rows.push_back(y);
                // One hit settles the row. Without the break a row would be listed once per
                // matching pixel, and the separator check for exactly {4} would fail.
                break;
            }
    return rows;
}

// Counts over the whole image, so a result equal to width times height means that every pixel
// matched. The background and tooltip tests use it that way.
int CountNear(const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += Near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// A software renderer that remembers the heights of the fonts set on it.
class FontRecorder : public juce::LowLevelGraphicsSoftwareRenderer {
  public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    // Notes the height and then passes the font on to the base renderer, so the text is still
    // really drawn with it.
    void setFont(const juce::Font& font) override
    {
        mHeights.push_back(font.getHeight());
        LowLevelGraphicsSoftwareRenderer::setFont(font);
    }
    // In the order of the calls: front() is the first font that a drawing method set.
    std::vector<float> mHeights;
};

// Every test starts and ends without look-and-feel, colours, fonts or images.
class LookAndFeelTest : public ::testing::Test {
  protected:
    // Stops before it starts, so that singletons created earlier in the process, outside this
    // fixture, cannot carry their colours or constants into the test.
    void SetUp() override
    {
        StopGuiFramework();
        StartGuiFramework();
    }
    void TearDown() override { StopGuiFramework(); }

    // Asks for the instance on every call instead of keeping a reference, so it still reaches the
    // right object after a test has stopped and restarted the framework.
    ALookAndFeel& Look() { return ALookAndFeel::GetInstance(); }

    // Wraps the children in a lookandfeel element, feeds it to the current instance and returns
    // the message of what was thrown, or kNoException. Nothing is reset between calls: a second
    // Read in one test builds on what the first one left.
    std::string Read(const std::string& children, const TextConstants& constants = {})
    {
        mXml = std::make_unique<XmlFromString>("<lookandfeel>" + children + "</lookandfeel>");
        UIBuilderContext context;
        context.mConstants = constants;
        return ThrownMessage([&] { Look().InitFromXML(mXml->Root(), context); });
    }

    // Holds the document of the latest Read. It stays alive after Read returns, until the next
    // Read replaces it or the fixture ends.
    std::unique_ptr<XmlFromString> mXml;
};

// Runs failing nodes first and a complete one last, all against the same look-and-feel, then looks
// at what stuck. The second half checks a node that fails midway.
TEST_F(LookAndFeelTest, LookAndFeelNode)
{
    struct Case {
        const char* mName;
        std::string mChildren;
        // Cases that give only a name and children are expected to pass without an exception.
        std::string mError = kNoException;
    };
    // The order matters: "everything" must stay last, because the checks after the loop read the
    // state it leaves behind.
    const std::vector<Case> cases = {
        {"unknown element", "<colours/>", "[XML] Invalid Node in LookAndFeel: colours"},
        {"constant outside the six", R"(<constants name="combo-height" value="3"/>)",
         "Attribute combo-height not initialized on lookandfeel CTOR"},
        {"constant without name", R"(<constants value="3"/>)", "Attribute (name) required not defined"},
        {"constant without value", R"(<constants name="combo-two-triangles"/>)",
         "Attribute (value) required not defined"},
        {"colour without name", R"(<colour value="red"/>)", "Attribute (name) required not defined"},
        {"colour without value", R"(<colour name="window-bg"/>)", "Attribute (value) required not defined"},
        {"colour outside the table", R"(<colour name="window-fg" value="red"/>)", "Colour window-fg not defined."},
        {"malformed colour", R"(<colour name="window-bg" value="#2b2b2b"/>)", "Attribute color malformed #2b2b2b"},
        {"skin without name", R"(<skin><style name="a" color="red"/></skin>)", "Attribute (name) required not defined"},
        {"everything", R"(<user_togglebutton/><colour name="popupmenu-bg" value="MENU"/>
                          <constants name="combo-roundedcorner" value="0"/><constants name="popupmenu-item-height"
                          value="30.5 points"/><skin name="Dark"><style name="knob" color="red"/></skin>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Every case gets the constant MENU, but only the last one refers to it:
        // popupmenu-bg="MENU" resolves to ff203040, which the identifier check below finds again.
        EXPECT_EQ(Read(c.mChildren, {{"MENU", "ff203040"}}), c.mError);
    }
    EXPECT_FALSE(Look().IsUsingJuceToggleDrawing());
    EXPECT_EQ(Look().GetConstant("combo-roundedcorner"), 0.0f);
    EXPECT_EQ(Look().GetConstant("popupmenu-item-height"), 30.5f) << "the number's leading part";
    // Still six after all the cases: the rejected name combo-height was not added to the table,
    // and setting a known name replaces its value.
    EXPECT_EQ(Look().GetConstants().size(), 6u);
    EXPECT_EQ(Hex(AColour::GetInstance().GetSkinColour("Dark", "knob")), "FFFF0000");
    EXPECT_EQ(Hex(Look().findColour(juce::PopupMenu::backgroundColourId)), "FF203040")
        << "the colour identifiers follow the node";

    // What came before an error keeps its effect; the identifiers are not rewritten.
    EXPECT_EQ(Read(R"(<constants name="combo-txt-padding" value="4"/><colour name="combobox-bg" value="blue"/>
                      <bogus/>)"),
              "[XML] Invalid Node in LookAndFeel: bogus");
    // The constant and the colour stand before the bogus element, so both were already applied
    // when the exception came.
    EXPECT_EQ(Look().GetConstant("combo-txt-padding"), 4.0f);
    EXPECT_EQ(Hex(AColour::GetInstance().GetColour("combobox-bg")), "FF0000FF");
    // The colour table already holds blue, while the JUCE identifier still has the starting value.
    // The two are separate stores, and the identifiers are filled from the table only when
    // InitFromXML runs to its end.
    EXPECT_EQ(Hex(Look().findColour(juce::ComboBox::backgroundColourId)), "FF050505");
    // A null node reads nothing but still rewrites the identifiers from the colour table, so the
    // blue left over from the failed node now shows up.
    Look().InitFromXML(nullptr, UIBuilderContext());
    EXPECT_EQ(Hex(Look().findColour(juce::ComboBox::backgroundColourId)), "FF0000FF");
}

TEST_F(LookAndFeelTest, ColourIdentifiers)
{
    // The values right after StartGuiFramework, before any node is read. A changed default colour
    // must be changed here too, and 00000000 means that the part is fully transparent.
    const std::vector<std::pair<int, std::string>> expected = {
        {juce::PopupMenu::backgroundColourId, "FF2A2F39"},
        {juce::PopupMenu::headerTextColourId, "FFD3D3D3"},
        {juce::PopupMenu::textColourId, "FFD3D3D3"},
        {juce::PopupMenu::highlightedBackgroundColourId, "FFD3D3D3"},
        {juce::PopupMenu::highlightedTextColourId, "FF2A2F39"},
        {juce::TextButton::buttonColourId, "FF111111"},
        {juce::TextButton::textColourOffId, "FFFFFFFF"},
        {juce::TextButton::textColourOnId, "FF99B9E7"},
        {juce::ComboBox::outlineColourId, "00000000"},
        {juce::ComboBox::backgroundColourId, "FF050505"},
        {juce::ComboBox::textColourId, "FFFFFFFF"},
        {juce::ComboBox::buttonColourId, "FFFFFFFF"},
        {juce::ComboBox::arrowColourId, "FFFFFFFF"},
        {juce::Label::textColourId, "FFD3D3D3"},
        {juce::TextEditor::backgroundColourId, "FF000000"},
        {juce::TextEditor::outlineColourId, "FF808080"},
        {juce::TextEditor::focusedOutlineColourId, "FFD3D3D3"},
        {juce::TextEditor::shadowColourId, "FF555555"},
        {juce::TextEditor::highlightColourId, "FFFFFFFF"},
        {juce::TextEditor::highlightedTextColourId, "FF000000"},
        {juce::TextEditor::textColourId, "FFFFFFFF"},
        {juce::CaretComponent::caretColourId, "FFFFFFFF"},
        {juce::TooltipWindow::backgroundColourId, "FF103D6A"},
        {juce::TooltipWindow::textColourId, "FFD3D3D3"},
        {juce::TooltipWindow::outlineColourId, "FF9AE6FF"},
        {juce::ScrollBar::backgroundColourId, "FF0A0A0A"},
        {juce::ScrollBar::thumbColourId, "FF5A5A5A"},
        {juce::ScrollBar::trackColourId, "FF000000"},
        {juce::Slider::textBoxOutlineColourId, "00000000"},
    };
    // Guards the table itself: a row lost in an edit would otherwise just go unchecked.
    ASSERT_EQ(expected.size(), 29u);
    for (const auto& [id, colour] : expected)
        EXPECT_EQ(Hex(Look().findColour(id)), colour) << std::hex << id;
    // Compares addresses, not types, so another instance of the same class would not pass.
    EXPECT_EQ(&juce::Desktop::getInstance().getDefaultLookAndFeel(), &Look()) << "the desktop's default";
    EXPECT_EQ(Look().getDefaultScrollbarWidth(), 12);
    EXPECT_EQ(Look().getAlertWindowButtonHeight(), 20);
    EXPECT_EQ(Look().getAlertBoxWindowFlags(), juce::ComponentPeer::windowIsSemiTransparent);
}

TEST_F(LookAndFeelTest, ComboBoxTriangles)
{
    // Both passes work on the same look-and-feel, so the constant is still 1 for the rest of the
    // test after the loop.
    for (const char* triangles : {"0", "1"}) {
        SCOPED_TRACE(triangles);
        Read(std::string(R"(<constants name="combo-two-triangles" value=")") + triangles + "\"/>");
        juce::ComboBox box;
        box.setSize(120, 24);
        // Paints the box into an image without needing a window. At scale 1.0 an image pixel has
        // the same coordinates as the component's.
        const juce::Image image = box.createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
        const juce::Colour arrow = Look().findColour(juce::ComboBox::arrowColourId);
        const juce::Colour background = Look().findColour(juce::ComboBox::backgroundColourId);
        EXPECT_EQ(Near(image.getPixelAt(12, 14), arrow), true) << "the down triangle at the left edge";
        // Expected to match only in the pass with "1". With "0" the same spot must not have the
        // arrow colour.
        EXPECT_EQ(Near(image.getPixelAt(12, 9), arrow), std::string(triangles) == "1") << "the up triangle";
        EXPECT_TRUE(Near(image.getPixelAt(60, 12), background));
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the padding stays clear";
    }
    juce::ComboBox box;
    box.setSize(200, 30);
    juce::Label label;
    Look().positionComboBoxText(box, label);
    // In a 200 by 30 box the text starts 15 pixels in, leaving 200 - 15 = 185 of width, and loses
    // one pixel at the top and bottom: 30 - 2 = 28.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(15, 1, 185, 28));
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 17.0f);
    box.setSize(200, 16);
    // The font follows the box height here: 0.85 * 16 = 13.6. For the 30-pixel box above the same
    // factor would give 25.5, yet the label got 17, so the factor does not apply to tall boxes.
    EXPECT_FLOAT_EQ(Look().getComboBoxFont(box).getHeight(), 0.85f * 16.0f);

    // The text shown while nothing is selected stands where a chosen item's
    // text stands, right of the arrows; it was drawn from the box's left edge.
    auto drawn = [](const char* text) {
        juce::ComboBox empty;
        empty.setTextWhenNothingSelected(text);
        empty.setSize(150, 20);
        return empty.createComponentSnapshot(empty.getLocalBounds(), true, 1.0f);
    };
    // The two boxes differ only in their text, so a pixel that differs between the images was
    // painted by the text. This needs no knowledge of the text colour or the arrow shapes.
    const juce::Image withText = drawn("WWWWWWWWWW");
    const juce::Image without = drawn("");
    int leftOfArrows = 0, rightOfArrows = 0;
    for (int y = 0; y < 20; ++y) {
        // The border at x 15 is the left edge that positionComboBoxText gave the label above. If
        // that inset changes, both loops must follow.
        for (int x = 0; x < 15; ++x)
            leftOfArrows += withText.getPixelAt(x, y) == without.getPixelAt(x, y) ? 0 : 1;
        for (int x = 15; x < 150; ++x)
            rightOfArrows += withText.getPixelAt(x, y) == without.getPixelAt(x, y) ? 0 : 1;
    }
    EXPECT_EQ(leftOfArrows, 0) << "nothing drawn over the arrows";
    EXPECT_GT(rightOfArrows, 20) << "the text is drawn beside them";
}

TEST_F(LookAndFeelTest, ScrollBarThumb)
{
    juce::ScrollBar bar(true);
    bar.setSize(12, 200);
    // The last argument clears the image, so a pixel that nothing painted has alpha 0. The checks
    // for empty places in these tests depend on it.
    juce::Image image(juce::Image::ARGB, 12, 200, true);
    {
        // The Graphics object lives in its own scope, so drawing is finished before the pixels are
        // read.
        juce::Graphics g(image);
        // The thumb starts at 40 and is 100 long. A fifth of the 12-pixel thickness, 2.4, is taken
        // off on each side: 40 + 2.4 = 42.4 to 140 - 2.4 = 137.6 along, and 2.4 to 12 - 2.4 = 9.6
        // across.
        Look().drawScrollbar(g, bar, 0, 0, 12, 200, true, 40, 100, false, false);
    }
    const juce::Colour thumb(0xFF5A5A5A);
    // The thumb spans 2.4 .. 9.6 across and 42.4 .. 137.6 along.
    EXPECT_EQ(image.getPixelAt(1, 90).getAlpha(), 0);
    // Column 2 covers 2.0 to 3.0 and the thumb begins at 2.4, so 0.6 of the pixel is covered and
    // its alpha is about 153. Column 9 is covered from 9.0 to 9.6, again 0.6.
    EXPECT_NEAR(image.getPixelAt(2, 90).getAlpha(), 0.6 * 255, 8);
    EXPECT_TRUE(Near(image.getPixelAt(5, 90), thumb));
    EXPECT_NEAR(image.getPixelAt(9, 90).getAlpha(), 0.6 * 255, 8);
    EXPECT_EQ(image.getPixelAt(10, 90).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, 41).getAlpha(), 0);
    // The edge column is only partly covered, so the alpha is forced to opaque to compare the
    // colour alone. A rounded corner would leave this pixel empty, which turns black here and
    // fails.
    EXPECT_TRUE(Near(image.getPixelAt(2, 43).withAlpha(juce::uint8(255)), thumb)) << "square corners";
    EXPECT_EQ(image.getPixelAt(5, 150).getAlpha(), 0) << "no track";

    juce::Image horizontal(juce::Image::ARGB, 200, 12, true);
    {
        juce::Graphics g(horizontal);
        // The same vertical bar object is passed, but the flag says horizontal. With the inset
        // again 2.4, row 1 stays clear and row 5 lies inside the thumb, while x 90 is well within
        // 42.4 to 137.6.
        Look().drawScrollbar(g, bar, 0, 0, 200, 12, false, 40, 100, false, false);
    }
    EXPECT_EQ(horizontal.getPixelAt(90, 1).getAlpha(), 0) << "the inset follows the thickness";
    EXPECT_TRUE(Near(horizontal.getPixelAt(90, 5), thumb));
    // The bar measures 12 by 200, so 24 is twice its thickness.
    EXPECT_EQ(Look().getMinimumScrollbarThumbSize(bar), 24);
}

TEST_F(LookAndFeelTest, PopupMenuItems)
{
    juce::Image image(juce::Image::ARGB, 200, 21, true);
    // Graphics draws through the recorder instead of a context of its own. The recorder must
    // outlive g, hence the order of the two declarations.
    FontRecorder context(image);
    juce::Graphics g(context);
    // The five flags are, in order: separator, active, ticked, highlighted, has submenu. A height
    // of 21 makes 21 * 5 / 7 exactly 15, so no rounding blurs the check.
    Look().drawPopupMenuItem(g, {0, 0, 200, 21}, false, true, false, false, false, "Item", "", nullptr, nullptr);
    ASSERT_FALSE(context.mHeights.empty());
    EXPECT_FLOAT_EQ(context.mHeights.front(), 15.0f) << "5/7 of a 21-pixel item";

    juce::Image highlighted(juce::Image::ARGB, 200, 21, true);
    {
        juce::Graphics hg(highlighted);
        Look().drawPopupMenuItem(hg, {0, 0, 200, 21}, false, true, true, true, true, "Item", "Ctrl+S", nullptr,
                                 nullptr);
    }
    EXPECT_TRUE(Near(highlighted.getPixelAt(100, 10), juce::Colour(0xFFD3D3D3))) << "highlighted background";
    EXPECT_EQ(highlighted.getPixelAt(0, 10).getAlpha(), 0) << "the area reduced by 1";
    EXPECT_GT(CountNear(highlighted, juce::Colour(0xFF2A2F39), 20), 20) << "tick, text and arrow in the active text";

    juce::Image separator(juce::Image::ARGB, 200, 10, true);
    {
        juce::Graphics sg(separator);
        Look().drawPopupMenuItem(sg, {0, 0, 200, 10}, true, true, false, false, false, "", "", nullptr, nullptr);
    }
    // Requires exactly one row: the line is one pixel thick and nothing else in the ten rows has
    // its colour.
    EXPECT_EQ(RowsWith(separator, juce::Colour(0xFFD3D3D3), 10), std::vector<int>{4});
    EXPECT_EQ(separator.getPixelAt(4, 4).getAlpha(), 0) << "reduced by 5 at the sides";

    juce::Image background(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics bg(background);
        Look().drawPopupMenuBackground(bg, 20, 20);
    }
    // 400 is the whole 20 by 20 image, so the fill leaves no border or gradient.
    EXPECT_EQ(CountNear(background, juce::Colour(0xFF2A2F39), 0), 400);

    const juce::Font font(23.0f);
    Look().SetPopupMenuFont(font);
    EXPECT_FLOAT_EQ(Look().getPopupMenuFont().getHeight(), 23.0f);
}

TEST_F(LookAndFeelTest, TitleBar)
{
    // The colours go straight into the table with no node read afterwards, so the checks below
    // pass only if the drawing takes them from the table and not from the JUCE identifiers.
    AColour::GetInstance().SetColour("window-title-text-inactive", juce::Colour(0xFFFF0000));
    AColour::GetInstance().SetColour("window-title-bg", juce::Colour(0xFF0000FF));
    // The last argument keeps the window off the desktop. It is therefore never the active window,
    // and its title is drawn in the inactive colour set above.
    juce::DocumentWindow window("WWWWWWWW", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    juce::Image image(juce::Image::ARGB, 300, 30, true);
    {
        juce::Graphics g(image);
        // The final true asks for the title at the left, and the 30 and 240 describe the free
        // space for it. The centre check at the end shows that the request for the left is
        // ignored.
        Look().drawDocumentWindowTitleBar(window, g, 300, 30, 30, 240, nullptr, true);
    }
    // The wide tolerance lets softened glyph edges count as text too.
    const std::vector<int> text = RowsWith(image, juce::Colour(0xFFFF0000), 90);
    ASSERT_FALSE(text.empty());
    // Integer centring of a 15-pixel band in a 30-pixel bar: (30 - 15) / 2 = 7, so the band covers
    // rows 7 to 21.
    EXPECT_GE(text.front(), 7) << "the 15-pixel band starts at y 7";
    EXPECT_LE(text.back(), 21);
    EXPECT_TRUE(Near(image.getPixelAt(5, 3), juce::Colour(0xFF0000FF)));
    EXPECT_TRUE(Near(image.getPixelAt(5, 29), juce::Colour(0xFF000000))) << "the bottom line";
    // Centred, whatever JUCE asks.
    int left = 300, right = 0;
    // left and right start at the opposite ends, so the first hit sets both. The earlier check
    // that text is not empty ensures there is a hit within the same tolerance.
    for (int x = 0; x < 300; ++x)
        for (int y = 7; y < 22; ++y)
            if (Near(image.getPixelAt(x, y), juce::Colour(0xFFFF0000), 90)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Half of 300 is 150. The slack of 3 allows for the side bearings of the glyphs and for faint
    // edge pixels.
    EXPECT_NEAR((left + right) / 2.0, 150.0, 3.0);
}

TEST_F(LookAndFeelTest, CloseButtonFromBuiltInPictures)
{
    // createDocumentWindowButton hands the new button over to its caller, so each one goes
    // straight into a unique_ptr.
    std::unique_ptr<juce::Button> button(Look().createDocumentWindowButton(juce::DocumentWindow::closeButton));
    // The type tells the two sources apart: an ImageButton is built from the pictures, while the
    // base look returns another kind of button.
    auto* pictures = dynamic_cast<juce::ImageButton*>(button.get());
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->getName(), "Close");
    EXPECT_EQ(pictures->getWidth(), NorvaneImageManager::GetInstance().GetImage(2)->getWidth());
    // Without this, the width check above would also hold for a picture of width 0.
    EXPECT_GT(pictures->getWidth(), 0);
    std::unique_ptr<juce::Button> other(Look().createDocumentWindowButton(juce::DocumentWindow::minimiseButton));
    EXPECT_EQ(dynamic_cast<juce::ImageButton*>(other.get()), nullptr);

    // Unreadable pictures: the base look's button, never an empty one.
    PictureTree tree;
    // Declared after the tree and so destroyed before it: the resources folder stops pointing
    // there before the tree goes away.
    ScopedResourcesFolder resources(tree.Root());
    tree.WriteBytes("bitmap/predefined/CrossBtn_Hover.png", "not a picture at all, but long enough");
    // Drops the pictures loaded for the first button. Otherwise the manager would keep serving
    // them and never meet the unreadable file.
    NorvaneImageManager::DestroyInstance();
    // Has to exist before the button is created, since the message is logged during that call.
    LogCapture log;
    std::unique_ptr<juce::Button> fallback(Look().createDocumentWindowButton(juce::DocumentWindow::closeButton));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(dynamic_cast<juce::ImageButton*>(fallback.get()), nullptr);
    EXPECT_TRUE(log.Contains("Close button pictures missing"));
}

TEST_F(LookAndFeelTest, ButtonsAndBoxes)
{
    juce::TextButton button("OK");
    button.setSize(80, 24);
    juce::Image plain = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(Near(plain.getPixelAt(40, 2), juce::Colour(0xFF323232), 6)) << "gradient top";
    EXPECT_TRUE(Near(plain.getPixelAt(40, 21), juce::Colour(0xFF252525), 6)) << "gradient bottom";
    // The outline pixel may be only partly covered, so the alpha is forced to opaque and just the
    // darkness of the colour is compared.
    EXPECT_TRUE(Near(plain.getPixelAt(40, 0).withAlpha(juce::uint8(255)), juce::Colour(0xFF000000), 40))
        << "black outline";
    EXPECT_GT(CountNear(plain, juce::Colours::white, 30), 10) << "white text";
    juce::Image over(juce::Image::ARGB, 80, 24, true);
    {
        juce::Graphics g(over);
        // Called directly because the hover state is an argument here: true for mouse over, false
        // for pressed. The red base colour must not show through, as the expected bottom is a
        // blue-grey.
        Look().drawButtonBackground(g, button, juce::Colours::red, true, false);
    }
    EXPECT_TRUE(Near(over.getPixelAt(40, 21), juce::Colour(0xFF373F46), 8)) << "hover gradient bottom";

    juce::ToggleButton toggle("Loop");
    toggle.setSize(120, 24);
    toggle.setToggleState(true, juce::dontSendNotification);
    const juce::Image juceToggle = toggle.createComponentSnapshot(toggle.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(CountNear(juceToggle, juce::Colour(0xFF008FF7), 10), 0) << "JUCE's own toggle until the skin asks";
    // The same toggle object is drawn before and after this call. The switch works at the next
    // paint, without rebuilding the component.
    Read("<user_togglebutton/>");
    const juce::Image ownToggle = toggle.createComponentSnapshot(toggle.getLocalBounds(), true, 1.0f);
    EXPECT_GT(CountNear(ownToggle, juce::Colour(0xFF008FF7), 10), 10) << "the blue tick";
    EXPECT_TRUE(Near(ownToggle.getPixelAt(2, 10), juce::Colour(0xFF2A2A2A))) << "the dark box";
    int textPixels = 0;
    // Starts at x 28, clear of the box and its tick, so that only the label's pixels are counted.
    for (int x = 28; x < 120; ++x)
        for (int y = 0; y < 24; ++y)
            textPixels += Near(ownToggle.getPixelAt(x, y), juce::Colours::white, 40) ? 1 : 0;
    EXPECT_GT(textPixels, 10) << "white text right of the box";
}

TEST_F(LookAndFeelTest, SmallPieces)
{
    // Runs a paint function on a cleared image and returns the result. juce::Image is a handle to
    // shared pixels, so returning it by value copies no pixel data.
    const auto draw = [](int w, int h, const std::function<void(juce::Graphics&)>& paint) {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        paint(g);
        return image;
    };
    // Plus for a closed item, minus for an open one.
    const auto closed = draw(20, 20, [&](juce::Graphics& g) {
        Look().drawTreeviewPlusMinusBox(g, {0, 0, 20, 20}, juce::Colours::red, false, false);
    });
    const auto open = draw(20, 20, [&](juce::Graphics& g) {
        Look().drawTreeviewPlusMinusBox(g, {0, 0, 20, 20}, juce::Colours::red, true, false);
    });
    // The point (9, 7) lies above the middle, on the upright stroke that only the plus has. The
    // point (13, 9) lies on the level stroke, which the minus has as well.
    EXPECT_TRUE(Near(closed.getPixelAt(9, 7), juce::Colours::red));
    EXPECT_EQ(open.getPixelAt(9, 7).getAlpha(), 0);
    EXPECT_TRUE(Near(open.getPixelAt(13, 9), juce::Colours::red));

    const auto corner = draw(16, 16, [&](juce::Graphics& g) { Look().drawCornerResizer(g, 16, 16, false, false); });
    EXPECT_GT(CountNear(corner, juce::Colour(0xFF555555), 40), 0);
    EXPECT_GT(CountNear(corner, juce::Colour(0xFFD3D3D3), 40), 0);
    EXPECT_EQ(corner.getPixelAt(2, 2).getAlpha(), 0);

    juce::Slider slider(juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::lime);
    const auto bar = draw(100, 10, [&](juce::Graphics& g) {
        // The slider position is 40 pixels, so the bar fills x 0 to 40: column 20 is painted and
        // column 60 is clear. The fill colour comes from the slider's own thumb colour, set above.
        Look().drawLinearSlider(g, 0, 0, 100, 10, 40.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
    });
    EXPECT_TRUE(Near(bar.getPixelAt(20, 5), juce::Colours::lime));
    EXPECT_EQ(bar.getPixelAt(60, 5).getAlpha(), 0);

    // Glow: faint strokes up to half the glow size around the line itself.
    juce::Path line;
    line.startNewSubPath(0.0f, 20.0f);
    line.lineTo(60.0f, 20.0f);
    // With a glow size of 20 the strokes reach 10 pixels from the line at y 20. Row 27 is inside
    // and must be faint, below a quarter of full alpha, while row 32 is outside and stays empty.
    const auto glow =
        draw(60, 40, [&](juce::Graphics& g) { Look().DrawGlowingPath(g, line, 2.0f, 20.0f, juce::Colours::red); });
    EXPECT_TRUE(Near(glow.getPixelAt(30, 20), juce::Colours::red, 10));
    EXPECT_GT(glow.getPixelAt(30, 27).getAlpha(), 0);
    EXPECT_LT(glow.getPixelAt(30, 27).getAlpha(), 64);
    EXPECT_EQ(glow.getPixelAt(30, 32).getAlpha(), 0);

    LogCapture log;
    const auto tooltip = draw(50, 20, [&](juce::Graphics& g) { Look().drawTooltip(g, "tip", 50, 20); });
    // 1000 is all of the 50 by 20 pixels. The method leaves the image untouched and only writes
    // the log message checked next.
    EXPECT_EQ(CountNear(tooltip, juce::Colour(0x00000000), 0), 1000) << "nothing drawn";
    EXPECT_TRUE(log.Contains("tooltips are drawn by the interface's own bubble widget"));

    EXPECT_EQ(ALookAndFeel::AlertTabWidth(""), 0);
    const float title = juce::Font(15.0f).getStringWidthFloat("Warning");
    // The cast comes first, so this is integer arithmetic that multiplies before it divides: a
    // rounded-up width of 58 would give 58 * 4 / 3 = 77. The measuring font has to stay at 15 like
    // the one in AlertTabWidth.
    EXPECT_EQ(ALookAndFeel::AlertTabWidth("Warning"), static_cast<int>(std::ceil(title)) * 4 / 3);
    const juce::Path outline = ALookAndFeel::AlertOutline(300.0f, 120.0f, 0.0f);
    // With a title width of 0 the raised tab is just its curve at the left: at y 5 it contains x
    // 12 but no longer x 25. Further right, at x 200, the box begins somewhere between y 10 and y
    // 30.
    EXPECT_TRUE(outline.contains(12.0f, 5.0f)) << "an empty title rises straight into the curve";
    EXPECT_FALSE(outline.contains(25.0f, 5.0f));
    EXPECT_FALSE(outline.contains(200.0f, 10.0f));
    EXPECT_TRUE(outline.contains(200.0f, 30.0f));
}

// ---------------------------------------------------------------------------
// Fonts

struct ShippedFont {
    const char* mFile;
    const char* mFamily;
    // The last entry must be a visible character, because the bundle test draws back() and expects
    // an outline. A space at the end would fail there.
    std::vector<juce::juce_wchar> mCodePoints;
};

// Both ends are included: 0x20 to 0x7E gives 95 codes. A first above last gives an empty list.
std::vector<juce::juce_wchar> Range(juce::juce_wchar first, juce::juce_wchar last)
{
    std::vector<juce::juce_wchar> codes;
    for (juce::juce_wchar c = first; c <= last; ++c)
        codes.push_back(c);
    return codes;
}

std::vector<ShippedFont> ShippedFonts()
{
    std::vector<juce::juce_wchar> text = Range(0x20, 0x7E);
    const std::vector<juce::juce_wchar> latin1 = Range(0xA0, 0xFF);
    text.insert(text.end(), latin1.begin(), latin1.end());
    // These follow the two ranges, so the text font's list ends with 0x2212, the minus sign, which
    // has an outline.
    for (juce::juce_wchar c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2212})
        text.push_back(c);
    std::vector<juce::juce_wchar> icons, ui;
    for (const char* glyph : kIconGlyphs) {
        // The code point decides which font must hold the glyph: below 0xF000 it is the UI font,
        // from there on the icon font. So 0xE905 goes to ui and 0xF00C to icons, which splits the
        // table into 9 and 42.
        const juce::juce_wchar code = juce::String::fromUTF8(glyph)[0];
        (code < 0xF000 ? ui : icons).push_back(code);
    }
    return {{kTextFontFile, "Norvane Condensed", text},
            {kIconFontFile, "Norvane Icons", icons},
            {kUiFontFile, "Norvane UI", ui}};
}

TEST(GlyphTableTest, FiftyOneGlyphsInOrder)
{
    // The order is part of the check. Code that picks a glyph by its index in kIconGlyphs gets
    // another picture if an entry is moved.
    const std::vector<juce::juce_wchar> expected = {
        0xF058, 0xF00C, 0xF10C, 0xF057, 0xF0AA, 0xF0AB, 0xF019, 0xF07C, 0xF071, 0xF021, 0xF023, 0xF07A, 0xF04B,
        0xF04C, 0xF01E, 0xF04D, 0xF00D, 0xF015, 0xF085, 0xF013, 0xF096, 0xF046, 0xF053, 0xF054, 0xF077, 0xF078,
        0xF137, 0xF138, 0xF139, 0xF13A, 0xF067, 0xF068, 0xF055, 0xF056, 0xF007, 0xF0AC, 0xF05A, 0xF002, 0xF0B0,
        0xF044, 0xF18E, 0xF110, 0xE906, 0xE913, 0xE907, 0xE905, 0xE96F, 0xE961, 0xE970, 0xE900, 0xE90E};
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(kIconGlyphs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const juce::String glyph = juce::String::fromUTF8(kIconGlyphs[i]);
        // Each entry is several UTF-8 bytes but must decode to a single character, since only its
        // first character is compared here and used in ShippedFonts.
        EXPECT_EQ(glyph.length(), 1) << i;
        EXPECT_EQ(glyph[0], expected[i]) << i;
    }
    EXPECT_EQ(juce::String::fromUTF8(kGlyphClose)[0], 0xE905);
    EXPECT_EQ(juce::String::fromUTF8(kGlyphInformation)[0], 0xE90E);
}

TEST_F(LookAndFeelTest, ShippedFontsLoadFromTheBundle)
{
    ScopedResourcesFolder resources(PV_BUNDLE_MODULE_DIR);
    for (const ShippedFont& shipped : ShippedFonts()) {
        SCOPED_TRACE(shipped.mFile);
        std::string folder;
        ASSERT_TRUE(Norvane::Resources::GetInstance().FindFile(std::string("fonts/") + shipped.mFile, folder, true));
        // The path built below joins the folder and "fonts/" directly, so the folder has to come
        // back with its trailing separator.
        EXPECT_EQ(folder, PV_BUNDLE_MODULE_DIR);
        const juce::Font font = AFont::GetInstance().GetTypeface(shipped.mFile);
        EXPECT_EQ(font.getTypefaceName(), shipped.mFamily);

        // Every code point has a glyph of its own in the file...
        const std::string path = folder + "fonts/" + shipped.mFile;
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them this line would
        // declare a function. FreeType does not copy the buffer, so bytes must also stay alive
        // until FT_Done_Face.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), 0, &face),
                  0);
        // FT_Get_Char_Index returns 0 for a code point the face does not map. Asking the file
        // itself matters because JUCE could draw a missing character with a fallback font.
        for (juce::juce_wchar code : shipped.mCodePoints)
            EXPECT_NE(FT_Get_Char_Index(face, static_cast<FT_ULong>(code)), 0u) << std::hex << static_cast<int>(code);
        // The face is released before the library that created it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);

        // ... that JUCE draws: a visible code point has an outline.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font.withHeight(40.0f), juce::String::charToString(shipped.mCodePoints.back()), 0, 0);
        juce::Path outline;
        glyphs.createPath(outline);
        EXPECT_FALSE(outline.getBounds().isEmpty());
    }
    EXPECT_EQ(Look().GetIconFont().getTypefaceName(), "Norvane Icons");
    const juce::Font text = Look().GetDefaultFont();
    EXPECT_EQ(text.getTypefaceName(), "Norvane Condensed");
    EXPECT_NEAR(text.getHeightInPoints(), 42.0f, 0.01f);
}

TEST_F(LookAndFeelTest, UnloadableFontsFallBackToDefaults)
{
    PictureTree tree;
    ScopedResourcesFolder resources(tree.Root());
    tree.WriteBytes(std::string("fonts/") + kIconFontFile, "this is no font");
    // Two kinds of damage are tried: a few bytes of text for the icon font, and 4096 zero bytes
    // for the text font, so that size alone does not give the file away.
    tree.WriteBytes(std::string("fonts/") + kTextFontFile, std::string(4096, '\0'));
    // Set up before the first font is asked for, so that both load errors are caught.
    LogCapture log;
    const juce::Font icon = Look().GetIconFont();
    EXPECT_FLOAT_EQ(icon.getHeight(), 15.0f);
    EXPECT_NE(icon.getTypefaceName(), "Norvane Icons");
    const juce::Font text = Look().GetDefaultFont();
    EXPECT_NE(text.getTypefaceName(), "Norvane Condensed");
    EXPECT_NEAR(text.getHeightInPoints(), 42.0f, 0.01f);
    const std::vector<std::string> errors = log.Messages("description");
    // Exactly two: one error for each damaged file, and no repeat.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& m) {
                                return m.find("error") != std::string::npos &&
                                       m.find("is not a valid font") != std::string::npos;
                            }),
              2);
}

TEST_F(LookAndFeelTest, StopAndStartBeginsFromTheDefaults)
{
    Read(R"(<colour name="window-bg" value="red"/><colour name="popupmenu-bg" value="blue"/>
            <constants name="combo-roundedcorner" value="9"/><skin name="Dark"><style name="a" color="red"/></skin>)");
    // This line and the next make sure that the image manager and the font store exist and the
    // manager carries a skin, so that the stop has something to remove.
    NorvaneImageManager::GetInstance().SetSkin("Dark");
    AFont::GetInstance();
    EXPECT_EQ(Hex(Look().findColour(juce::PopupMenu::backgroundColourId)), "FF0000FF");

    StopGuiFramework();
    EXPECT_FALSE(ALookAndFeel::HasInstance());
    EXPECT_FALSE(AColour::HasInstance());
    EXPECT_FALSE(AFont::HasInstance());
    EXPECT_FALSE(NorvaneImageManager::HasInstance());
    // After the stop the desktop must not return the destroyed object. The cast yields null
    // because JUCE falls back to a look-and-feel of another type.
    EXPECT_EQ(dynamic_cast<ALookAndFeel*>(&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr)
        << "the desktop let go";

    StartGuiFramework();
    EXPECT_EQ(&juce::Desktop::getInstance().getDefaultLookAndFeel(), &Look());
    EXPECT_EQ(Hex(AColour::GetInstance().GetColour("window-bg")), "FF2B2B2B");
    EXPECT_EQ(Hex(Look().findColour(juce::PopupMenu::backgroundColourId)), "FF2A2F39");
    EXPECT_EQ(Look().GetConstant("combo-roundedcorner"), 5.0f);
    // The skin read before the stop is gone altogether, so the lookup throws instead of returning
    // some default colour.
    EXPECT_THROW(AColour::GetInstance().GetSkinColour("Dark", "a"), std::out_of_range);
    EXPECT_EQ(NorvaneImageManager::GetInstance().GetSkin(), "");
}

} // namespace

namespace {

// Searches depth first and returns the first caret found, or null. The caret may sit several
// levels down inside an editor, so looking at the direct children would not be enough.
juce::CaretComponent* FindCaret(juce::Component& root)
{
    for (juce::Component* child : root.getChildren()) {
        if (auto* caret = dynamic_cast<juce::CaretComponent*>(child))
            return caret;
        if (juce::CaretComponent* caret = FindCaret(*child))
            return caret;
    }
    return nullptr;
}

} // namespace

// The caret shows and blinks in the focused editor only, hides as the focus
// leaves, and stays hidden however long nobody types there.
TEST_F(LookAndFeelTest, CaretBlinksOnlyInTheFocusedEditor)
{
    // Keyboard focus needs a real window, so the test is skipped, not failed, where there is no
    // display.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    // Declared before the editors and the window, so it is destroyed after them. The window goes
    // first, then the editors leave their parent while it still exists.
    juce::Component content;
    content.setSize(300, 100);
    juce::TextEditor first("first"), second("second");
    for (juce::TextEditor* editor : {&first, &second}) {
        editor->setLookAndFeel(&Look());
        content.addAndMakeVisible(*editor);
    }
    first.setBounds(10, 10, 200, 24);
    second.setBounds(10, 50, 200, 24);
    first.setText("typed");
    second.setText("other");
    TestWindow window("carets", content, {200, 200});
    RunDispatchLoopFor(100);
    juce::CaretComponent* caret = FindCaret(first);
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isVisible()) << "no caret in an editor without the focus";
    // Looks again after a longer wait, in case a blink timer turns the caret on later.
    RunDispatchLoopFor(500);
    EXPECT_FALSE(caret->isVisible());

    first.grabKeyboardFocus();
    // Whether the window gets the focus is up to the window system, so a refusal skips the rest
    // instead of reporting a fault in the caret.
    if (!first.hasKeyboardFocus(false))
        GTEST_SKIP() << "the window did not take the keyboard focus";
    caret = FindCaret(first);
    ASSERT_NE(caret, nullptr);
    // No messages are dispatched between taking the focus and this check, so the caret has to
    // appear within the focus change itself and not at the next timer tick.
    EXPECT_TRUE(caret->isVisible()) << "the focused editor shows its caret at once";
    // Waits for the state with a limit of 2000 ms instead of sleeping for a fixed time, so the
    // test does not depend on the exact blink rate.
    EXPECT_TRUE(RunDispatchLoopUntil([caret] { return !caret->isVisible(); }, 2000)) << "it blinks";
    EXPECT_TRUE(RunDispatchLoopUntil([caret] { return caret->isVisible(); }, 2000));

    second.grabKeyboardFocus();
    EXPECT_FALSE(caret->isVisible()) << "the caret hides as the focus leaves";
    // Gives a leftover blink timer a full second to show the caret again.
    RunDispatchLoopFor(1000);
    EXPECT_FALSE(caret->isVisible()) << "and blinks no more";
    juce::CaretComponent* other = FindCaret(second);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->isVisible());
    // setLookAndFeel does not take ownership, so the editors let go of the look-and-feel here,
    // before TearDown stops the framework and destroys it.
    for (juce::TextEditor* editor : {&first, &second})
        editor->setLookAndFeel(nullptr);
}
