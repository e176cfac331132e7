// The look-and-feel on the display: a popup menu, an alert window and a
// gallery of JUCE controls are shown on the (virtual) X display, and their
// snapshots are written to <build>/jucenorvanelib/snapshots/ and probed.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/Glyphs.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "AFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Lets the queued messages, timers and repaints of the toolkit run for the given time. The tests
// run on the message thread, so nothing of that kind happens between two statements unless the
// loop is pumped here.
void Pump(int milliseconds)
{
    RunDispatchLoopFor(milliseconds);
}

// The desktop's top-level components other than the given ones that show.
juce::Component* FindShowingWindow(const std::vector<juce::Component*>& known)
{
    // The first match is returned, so a caller has to pass each of its own windows that show. With
    // none left over the result is null, and callers assert on that before they use the window.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* c = desktop.getComponent(i);
        if (c && c->isShowing() && std::find(known.begin(), known.end(), c) == known.end())
            return c;
    }
    return nullptr;
}

// Each test starts on a look-and-feel set up from the same small XML, so the colours probed in the
// popup menu test are the ones written in SetUp. The tests draw or show something, write a
// snapshot for the eye, then probe a few pixels that text and anti-aliasing do not reach, or count
// pixels where they do.
class LookSnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but googletest still calls TearDown.
        // StopGuiFramework is then reached without a StartGuiFramework from this test.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        // Stopped before it is started, so that a framework still running from elsewhere in the
        // same process is not carried into this test.
        StopGuiFramework();
        StartGuiFramework();
        mXml = std::make_unique<XmlFromString>(R"(<lookandfeel>
            <colour name="popupmenu-bg" value="ff203040"/>
            <colour name="popupmenu-text" value="ffe0e0e0"/>
            <colour name="popupmenu-active-bg" value="ff4a90d9"/>
            <colour name="popupmenu-active-text" value="ffffffff"/>
            <user_togglebutton/>
        </lookandfeel>)");
        ALookAndFeel::GetInstance().InitFromXML(mXml->Root(), UIBuilderContext());
    }
    void TearDown() override { StopGuiFramework(); }

    // Held by the fixture so that the tree whose root went to InitFromXML lives as long as the
    // test, not just as long as SetUp.
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(LookSnapshotTest, PopupMenuPaintsWithTheSkinColours)
{
    juce::Component anchor;
    anchor.setBounds(200, 200, 160, 24);
    anchor.addToDesktop(0);
    anchor.setVisible(true);
    // With no window manager nothing has the focus; a menu of a process in the
    // background closes itself.
    anchor.toFront(true);
    // Gives the X server time to map the anchor and hand it the focus before the menu opens.
    Pump(100);

    // The menus below hold one item of each kind the look has to draw: a header, a plain and a
    // ticked item, one with a picture and a shortcut, a separator, a disabled item and a submenu.
    juce::PopupMenu more;
    more.addItem(10, "Velocity curve");
    more.addItem(11, "Tuning");
    juce::PopupMenu menu;
    menu.addSectionHeader("Preset");
    // After the text come the enabled flag and the ticked flag: "Open preset" is enabled and
    // unticked, "Save" is enabled and ticked, and "Unavailable" further down is disabled.
    menu.addItem(1, "Open preset", true, false);
    menu.addItem(2, "Save", true, true);
    juce::PopupMenu::Item exportItem("Export");
    exportItem.setID(3);
    // The item owns its picture, while the pointer from the image manager is only borrowed, so the
    // item gets a copy. Without the picture the item is still added, just without an icon.
    if (juce::Drawable* icon = NorvaneImageManager::GetInstance().GetDrawable("bitmap/predefined/Export.svg"))
        exportItem.setImage(icon->createCopy());
    exportItem.shortcutKeyDescription = "Ctrl+E";
    menu.addItem(std::move(exportItem));
    menu.addSeparator();
    menu.addItem(4, "Unavailable", false, false);
    menu.addSubMenu("More", more);
    // The menu makes and shows its window within showMenuAsync. Its own check
    // of the keyboard focus, which closes it when another process on the
    // shared display holds the focus, runs only from its timer: with nothing
    // dispatched between the call and the snapshot, the menu is still open.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor).withStandardItemHeight(21));
    // The anchor is the one window known beforehand, so the other one that shows is taken for the
    // menu. Do not pump between the call above and the snapshot.
    juce::Component* window = FindShowingWindow({&anchor});
    ASSERT_NE(window, nullptr) << "the menu is on the display";
    const juce::Image snapshot = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    WriteSnapshot(snapshot, "popup_menu");
    // The same value as popupmenu-bg in SetUp; change both together. The two probes sit near the
    // top right and bottom left corners, away from the item texts.
    const juce::Colour background(0xFF203040);
    EXPECT_TRUE(Near(snapshot.getPixelAt(snapshot.getWidth() - 4, 2), background, 4));
    EXPECT_TRUE(Near(snapshot.getPixelAt(2, snapshot.getHeight() - 3), background, 4));
    // Counts pixels close to popupmenu-text. Glyph edges blend into the background, so the
    // tolerance is wider than for the flat background, and more than 50 hits are asked for so that
    // a few stray pixels cannot pass as text.
    int text = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            text += Near(snapshot.getPixelAt(x, y), juce::Colour(0xFFE0E0E0), 24) ? 1 : 0;
    EXPECT_GT(text, 50) << "item texts in the skin's text colour";

    // A dismissed menu goes away through the message loop, so the pump lets that happen while the
    // anchor, a local of this test and the menu's target, still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    Pump(100);
}

// The test programs share one display: a test window of one of them never
// takes the keyboard focus, neither when it shows nor when it is clicked, so
// that a menu of another program stays open.
TEST_F(LookSnapshotTest, TestWindowsNeverTakeTheFocus)
{
    // Declared before the window that shows it, so it is destroyed after it.
    juce::Component content;
    content.setSize(120, 80);
    TestWindow window("focus", content, {420, 200});
    Pump(50);
    // An assertion rather than an expectation, because the lines below dereference the peer.
    ASSERT_NE(window.getPeer(), nullptr);
    EXPECT_FALSE(window.getPeer()->isFocused()) << "shown";
    {
        PeerMouse mouse(window);
        // The point is the centre of the 120 by 80 content.
        mouse.Click(content, {60, 40});
        Pump(50);
    }
    EXPECT_FALSE(window.getPeer()->isFocused()) << "clicked";
}

TEST_F(LookSnapshotTest, AlertWindowPaintsTheTabbedOutline)
{
    // As JUCE's message boxes make it.
    std::unique_ptr<juce::AlertWindow> alert(ALookAndFeel::GetInstance().createAlertWindow(
        "Delete preset", "The preset \"Warm Pad\" will be deleted from your library.", "Delete", "Cancel", {},
        juce::MessageBoxIconType::NoIcon, 2, nullptr));
    // Keeps the size the alert worked out for itself and only moves it to the middle of the
    // screen.
    alert->centreWithSize(alert->getWidth(), alert->getHeight());
    alert->setVisible(true);
    Pump(200);
    ASSERT_TRUE(alert->isShowing());
    // The outline leaves the area beside the title tab unpainted. An opaque window could not show
    // that area as transparent, which the alpha probe below relies on.
    EXPECT_FALSE(alert->isOpaque());

    const juce::Image snapshot = alert->createComponentSnapshot(alert->getLocalBounds(), true, 1.0f);
    WriteSnapshot(snapshot, "alert_window");
    const int w = snapshot.getWidth();
    const int h = snapshot.getHeight();
    EXPECT_EQ(snapshot.getPixelAt(w - 3, 3).getAlpha(), 0) << "right of the title tab";
    const juce::Colour body = snapshot.getPixelAt(6, h / 2);
    // At half height the body should be an even mix of the two colours, roughly red 26, green 46
    // and blue 63. The probe is 6 pixels in from the left, past the outline and before the text.
    EXPECT_TRUE(Near(body, juce::Colour(0xFF1D364B).interpolatedWith(juce::Colour(0xFF182633), 0.5f), 6))
        << body.toDisplayString(true);
    EXPECT_GT(snapshot.getPixelAt(w / 2, h - 1).getBrightness(), 0.5f) << "the white outline";
    // The margins keep the outline and the title at the top, and the buttons at the bottom, out of
    // the count, so that the light pixels come from the message.
    int light = 0;
    for (int y = 20; y < h - 40; ++y)
        for (int x = 10; x < w - 10; ++x)
            light += snapshot.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(light, 100) << "the message reads light on the dark body";

    // One made directly starts opaque: it is made clear once its first paint is over.
    juce::AlertWindow direct("Note", "Saved.", juce::MessageBoxIconType::NoIcon);
    direct.addButton("OK", 1);
    direct.centreWithSize(direct.getWidth(), direct.getHeight());
    direct.setVisible(true);
    // Long enough for the first paint and for the change to a clear window that follows it.
    // Checking straight after setVisible would still find the window opaque.
    Pump(300);
    EXPECT_TRUE(direct.isShowing());
    EXPECT_FALSE(direct.isOpaque());
}

TEST_F(LookSnapshotTest, ControlGallery)
{
    // The controls fill the upper part of the gallery, down to y 195. The space from y 160 at the
    // left is left free for the pieces that are later drawn straight from the look-and-feel.
    juce::Component gallery;
    gallery.setBounds(50, 50, 520, 330);

    juce::ComboBox combo;
    // Ids count up from 1, because JUCE keeps 0 for "nothing selected". Id 1 is therefore "Warm
    // Pad".
    combo.addItemList({"Warm Pad", "Glass Bell", "Sub Bass"}, 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    combo.setBounds(10, 10, 180, 24);
    juce::TextButton save("Save");
    save.setBounds(200, 10, 90, 24);
    juce::TextButton disabled("Disabled");
    disabled.setEnabled(false);
    disabled.setBounds(300, 10, 90, 24);
    juce::ToggleButton loop("Loop");
    loop.setToggleState(true, juce::dontSendNotification);
    loop.setBounds(10, 45, 120, 24);
    juce::ToggleButton mono("Mono");
    mono.setBounds(140, 45, 120, 24);
    juce::TextEditor name;
    name.setText("My preset");
    name.setBounds(10, 80, 180, 24);
    juce::Slider bar(juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange(0.0, 1.0);
    bar.setValue(0.6);
    bar.setColour(juce::Slider::thumbColourId, juce::Colour(0xFF008FF7));
    bar.setBounds(200, 80, 180, 24);
    juce::Component content;
    // Larger than the 110 by 150 viewport in both directions, so that both scroll bars are needed
    // and get drawn.
    content.setSize(160, 600);
    juce::Viewport viewport;
    // With false the viewport does not delete its content. The content is a local declared before
    // the viewport, so it also outlives it.
    viewport.setViewedComponent(&content, false);
    viewport.setBounds(400, 45, 110, 150);
    // The null constrainer leaves the resizing of the gallery unlimited. The corner ends at 516,
    // 326, just inside the 520 by 330 gallery.
    juce::ResizableCornerComponent corner(&gallery, nullptr);
    corner.setBounds(500, 310, 16, 16);
    juce::MenuBarComponent menuBar;
    menuBar.setBounds(10, 120, 380, 24);
    // The children are locals declared after the gallery, so they are destroyed first, and each
    // takes itself out of its parent. The gallery owns none of them.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&combo, &save, &disabled, &loop, &mono, &name,
                                                                      &bar, &viewport, &corner, &menuBar})
        gallery.addAndMakeVisible(c);
    gallery.addToDesktop(0);
    gallery.setVisible(true);
    Pump(100);

    juce::Image snapshot(juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);
    {
        // The block ends the drawing before the image is written and probed, as the Graphics
        // object has to be finished with the image first.
        juce::Graphics g(snapshot);
        // The gallery paints no background of its own, so this fill shows between the controls.
        g.fillAll(juce::Colour(0xFF2B2B2B));
        gallery.paintEntireComponent(g, true);
        // Pieces drawn straight from the look-and-feel.
        auto& look = ALookAndFeel::GetInstance();
        juce::Graphics::ScopedSaveState state(g);
        // Each setOrigin adds to the one before: the pieces start at y 160, then at 160 + 40 = 200
        // for the title bar, then at 200 + 50 = 250 for the bubble, with x staying at 10.
        g.setOrigin(10, 160);
        // The first flag tells whether the tree item is open: false draws the box of a closed
        // item, true that of an open one.
        look.drawTreeviewPlusMinusBox(g, {0, 0, 16, 16}, juce::Colours::lightgrey, false, false);
        look.drawTreeviewPlusMinusBox(g, {24, 0, 16, 16}, juce::Colours::lightgrey, true, false);
        juce::Path curve;
        curve.startNewSubPath(60, 14);
        curve.cubicTo(120, -20, 160, 40, 240, 0);
        look.DrawGlowingPath(g, curve, 2.0f, 14.0f, juce::Colour(0xFF4AD9C0));
        g.setOrigin(0, 40);
        // The last argument keeps the window off the desktop. It exists only because the title bar
        // drawing takes a window to read from.
        juce::DocumentWindow window("Settings", juce::Colours::black, juce::DocumentWindow::closeButton, false);
        look.drawDocumentWindowTitleBar(window, g, 380, 26, 10, 330, nullptr, false);
        // The close button's three pictures along the title bar.
        auto& images = NorvaneImageManager::GetInstance();
        // The pictures land at x 300, 324 and 348, each centred in the 26 pixel bar: one 16 pixels
        // high would start at y 5. A picture that is not there leaves its gap, since x moves on
        // regardless.
        int x = 300;
        for (const int picture : {2, 1, 0}) {
            if (const juce::Image* image = images.GetImage(picture))
                g.drawImageAt(*image, x, (26 - image->getHeight()) / 2);
            x += 24;
        }
        g.setOrigin(0, 50);
        // BubbleComponent is abstract, so a subclass with empty content is needed to have
        // something to hand to drawBubble. The text is drawn separately below, into the same
        // rectangle as the body.
        struct Bubble : juce::BubbleComponent {
            void getContentSize(int& w, int& h) override { w = h = 0; }
            void paintContent(juce::Graphics&, int, int) override {}
        } bubble;
        // The tip at y 0 lies 8 pixels above the top of the body, so the arrow points up.
        look.drawBubble(g, bubble, {260.0f, 0.0f}, {210.0f, 8.0f, 160.0f, 40.0f});
        g.setColour(juce::Colours::black);
        g.setFont(15.0f);
        g.drawText("Cutoff 1.2 kHz", 210, 8, 160, 40, juce::Justification::centred);
        look.drawTextEditorOutline(g, 180, 24, name);
    }
    WriteSnapshot(snapshot, "control_gallery");
    // This is 160 pixels into the combo box and at half its height, well to the right of the text
    // "Warm Pad".
    EXPECT_TRUE(Near(snapshot.getPixelAt(170, 22), juce::Colour(0xFF050505), 8)) << "combo box background";
    // The point is 2 pixels right of and 10 below the top left corner of the "Loop" button.
    EXPECT_TRUE(Near(snapshot.getPixelAt(10 + 2, 45 + 10), juce::Colour(0xFF2A2A2A), 4)) << "own tick box";

    std::unique_ptr<juce::Button> close(
        ALookAndFeel::GetInstance().createDocumentWindowButton(juce::DocumentWindow::closeButton));
    ASSERT_NE(close, nullptr);
    close->setBounds(0, 0, close->getWidth(), close->getHeight());
    // A snapshot needs no window on the display, so the button is painted without being added to
    // one. The scale of 4 makes the picture four times the button's size in each direction.
    WriteSnapshot(close->createComponentSnapshot(close->getLocalBounds(), true, 4.0f), "close_button");
}

TEST_F(LookSnapshotTest, ShippedFonts)
{
    auto& look = ALookAndFeel::GetInstance();
    const juce::Font text = look.GetDefaultFont();
    const juce::Font icons = look.GetIconFont();
    const juce::Font ui = AFont::GetInstance().GetTypeface(kUiFontFile);
    juce::String iconRow, uiRow;
    // Sorts the glyphs by their first code point: one below 0xF000, such as U+2605, goes to the
    // row drawn with the interface font, one from 0xF000 up, such as U+F001, to the icon font's
    // row.
    for (const char* glyph : kIconGlyphs)
        (juce::String::fromUTF8(glyph)[0] < 0xF000 ? uiRow : iconRow) += juce::String::fromUTF8(glyph);

    juce::Image sheet(juce::Image::ARGB, 760, 300, true);
    {
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xFF2B2B2B));
        g.setColour(juce::Colour(0xFFD3D3D3));
        int y = 6;
        // The step of 1.4 times the height is larger than the box of 1.3 times, so the lines do
        // not overlap. Truncated, the steps are 18, 23 and 36, and y goes from 6 to 24, 47 and 83.
        for (const float height : {13.0f, 17.0f, 26.0f}) {
            g.setFont(text.withHeight(height));
            // The literal is broken up after some escapes because a hex escape takes in every hex
            // digit that follows: without the break, the "be" of "ber" and the "5" would be read
            // as part of the escape.
            g.drawText(juce::String::fromUTF8("Warm Pad \xe2\x80\x93 Glass Bell 1.2 kHz, -3 dB (Vel 100%) \xe2\x80\xa6 "
                                              "\xc3\x89t\xc3\xa9 \xc3\x9c"
                                              "ber \xc3\xb1 \xc3\xa7 \xc3\x85 "
                                              "\xe2\x82\xac"
                                              "5 [a-z] {x} <y> @#$&*?!"),
                       8, y, 744, static_cast<int>(height * 1.3f), juce::Justification::centredLeft);
            y += static_cast<int>(height * 1.4f);
        }
        g.setFont(text.withHeight(17.0f));
        g.drawText("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", 8, y, 744, 22,
                   juce::Justification::centredLeft);
        y += 30;
        g.setFont(icons.withHeight(22.0f));
        // The icons are split over two lines, the first 21 here and the rest below. The final
        // false turns off the ellipsis, so a row that is too wide is cut off instead of being
        // changed into dots.
        g.drawText(iconRow.substring(0, 21), 8, y, 744, 30, juce::Justification::centredLeft, false);
        y += 36;
        g.drawText(iconRow.substring(21), 8, y, 744, 30, juce::Justification::centredLeft, false);
        y += 40;
        g.setFont(ui.withHeight(22.0f));
        g.drawText(uiRow, 8, y, 744, 30, juce::Justification::centredLeft);
        g.setFont(text.withHeight(17.0f));
        // Shares its y with the interface glyphs, so the sheet shows how the two fonts sit beside
        // each other on one line.
        g.drawText("Favourites", 260, y, 200, 30, juce::Justification::centredLeft);
    }
    WriteSnapshot(sheet, "shipped_fonts");
    // The names are those of the typefaces themselves, so a fallback to a system font shows up
    // here even though the sheet would still be drawn.
    EXPECT_EQ(text.getTypefaceName(), "Norvane Condensed");
    EXPECT_EQ(icons.getTypefaceName(), "Norvane Icons");
    EXPECT_EQ(ui.getTypefaceName(), "Norvane UI");
}

} // namespace
