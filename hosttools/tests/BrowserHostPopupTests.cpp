// Popup menus of the main window driven through the X server: once a menu
// has been used or dismissed, the next click goes to the control under the
// pointer and opens that control's menu.
#include "BrowserHostSupport.h"

namespace {

using namespace pvtest::browserhost;

class BrowserHostPopups : public BrowserHostScreen {
  protected:
    // Each menu is a window of its own above the editor.
    bool AwaitMenus(int count)
    {
        return pvtest::PumpUntil([&] { return pvtest::CountPopupWindows() == count; }, 3000, 50);
    }
    XKeyboard mKeys;
};

} // namespace

TEST_F(BrowserHostPopups, AUsedOrDismissedMenuLeavesTheNextClickToTheControlUnderIt)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    ASSERT_EQ(CountPopupWindows(), 0);
    const juce::Point<int> gear(kSettingsX, kSettingsY), column(kChoiceButton1X, kHeaderButtonY);
    const struct {
        const char* mWay;
        juce::Point<int> mOpener;
        juce::Point<int> mNext;
    } cases[] = {
        {"an entry clicked", column, gear},
        {"a click beside it", gear, column},
        {"Escape", gear, gear},
        {"an entry clicked", column, column},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWay);
        ClickAt(c.mOpener.x, c.mOpener.y);
        ASSERT_TRUE(AwaitMenus(1)) << "the menu opened";
        PumpFor(400);
        const std::string way = c.mWay;
        if (way == "an entry clicked") {
            // The first column's entry it already shows: the list stays as it is.
            ClickResting(column.x, column.y + 30);
        } else if (way == "a click beside it") {
            ClickAt(130, 600);
        } else {
            mKeys.FocusAt(OnScreen(gear.x, gear.y));
            mKeys.Press(XK_Escape);
        }
        ASSERT_TRUE(AwaitMenus(0)) << "the menu closed";
        PumpFor(200);
        ClickAt(c.mNext.x, c.mNext.y);
        const bool opened = AwaitMenus(1);
        if (!opened)
            SaveEditorSnapshot("browser_popup_dead_click.png");
        EXPECT_TRUE(opened) << "the next click opened the menu of the control under it";
        mKeys.FocusAt(OnScreen(c.mNext.x, c.mNext.y + 30));
        mKeys.Press(XK_Escape);
        AwaitMenus(0);
        PumpFor(300);
    }
}

// A press on a result row that closes an open menu only closes it: the
// preset loaded stays, and the next click on the row loads the row's preset.
TEST_F(BrowserHostPopups, ARowClickThatClosesAMenuLoadsNothing)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const Loaded before = Current();
    // A row well below the column menu, which drops down from the header.
    constexpr int kRow = 14;
    ClickAt(kChoiceButton1X, kHeaderButtonY);
    ASSERT_TRUE(AwaitMenus(1)) << "the column menu opened";
    PumpFor(400);
    ClickAt(kRowX, kFirstRowY + kRow * kRowH);
    ASSERT_TRUE(AwaitMenus(0)) << "the menu closed";
    PumpFor(1500);
    EXPECT_EQ(Current(), before) << "the closing click loaded " << Current().mName;
    EXPECT_NE(ClickRow(kRow), before) << "the next click on the row loads its preset";
}
