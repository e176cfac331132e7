// The about box of the main window driven through the X server: it opens
// from the settings menu and closes by a click on it, by a click beside it
// and by Escape; an editor closed while it is open opens again without it.
#include "BrowserHostSupport.h"

namespace {

using namespace pvtest::browserhost;

// A point of the about box's content, which shows the pane's face there
// (the result list lies under it when the box is closed), a point of the
// darkened window beside it, and a point of the settings menu.
constexpr int kAboutContentX = 350, kAboutContentY = 245, kBesideAboutX = 120, kBesideAboutY = 600;
constexpr unsigned long kAboutFace = 0x171e26;
constexpr int kMenuPointX = 640, kAboutEntryY = 164;

// A press and release where the pointer has rested: a popup menu takes an
// item once it has seen the button down.
class RestingPointer : private pvtest::XConnection {
  public:
    void ClickAt(juce::Point<int> at) const
    {
        XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 30);
        XSync(mDisplay, False);
        pvtest::PumpFor(400);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        XTestFakeButtonEvent(mDisplay, 1, False, 150);
        XSync(mDisplay, False);
    }
};

class BrowserHostDialogs : public BrowserHostScreen {
  protected:
    bool AboutShown() const { return PixelAt(kAboutContentX, kAboutContentY) == kAboutFace; }
    // The settings menu's "About".
    void OpenAbout()
    {
        using namespace pvtest;
        mPointer.ClickAt(OnScreen(kSettingsX, kSettingsY));
        PumpFor(800);
        mPointer.ClickAt(OnScreen(kMenuPointX, kAboutEntryY));
        if (!PumpUntil([&] { return AboutShown(); }, 3000, 50))
            SaveEditorSnapshot("browser_about_not_opened.png");
    }
    RestingPointer mPointer;
    XKeyboard mKeys;
};

} // namespace

TEST_F(BrowserHostDialogs, TheAboutBoxClosesByAClickOnItBesideItAndByEscape)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    ASSERT_FALSE(AboutShown());
    const char* const ways[] = {"a click on the box", "a click beside it", "Escape"};
    for (int way = 0; way < 3; ++way) {
        OpenAbout();
        ASSERT_TRUE(AboutShown()) << "opened before " << ways[way];
        if (way == 0)
            SaveEditorSnapshot("browser_about.png");
        if (way == 0) {
            ClickAt(kAboutContentX + 100, kAboutContentY + 100);
        } else if (way == 1) {
            ClickAt(kBesideAboutX, kBesideAboutY);
        } else {
            mKeys.FocusAt(OnScreen(kAboutContentX, kAboutContentY));
            mKeys.Press(XK_Escape);
        }
        EXPECT_TRUE(PumpUntil([&] { return !AboutShown(); }, 3000, 50)) << "closed by " << ways[way];
        PumpFor(300);
    }
    // The controls under it take clicks again: a row loads.
    const Loaded before = Current();
    EXPECT_NE(ClickRow(3), before);

    OpenAbout();
    ASSERT_TRUE(AboutShown());
    mHost->CloseEditor();
    PumpFor(500);
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    PumpUntil([&] { return ShowsSkin(); }, 5000);
    PumpFor(1000);
    EXPECT_FALSE(AboutShown()) << "the reopened editor shows no about box";
    EXPECT_TRUE(ShowsSkin());
}
