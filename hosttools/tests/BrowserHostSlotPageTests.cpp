// The slot page of the main window on screen while the toolbar steps through
// presets of other instruments, driven through the X server: the page shows
// the screen of the instrument that each load puts on its slot, without its
// page button being clicked again; opening the page edits nothing; the
// toolbar's arrows show what they can step to and ask before a step leaves
// changes.
#include "BrowserHostSupport.h"

#include <regex>

using namespace pvtest::browserhost;

namespace {

class BrowserHostSlotPage : public BrowserHost {
  protected:
    // Pixels of the slot view in the west-coast screen's background or panel colour.
    int WestCoastPixels()
    {
        const auto at = OnScreen(kSlotViewX, kSlotViewY);
        int background = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kSlotViewW, kSlotViewH))
            background += IsWestCoastScreenPixel(pixel);
        return background;
    }
    bool ShowsWestCoastScreen() { return WestCoastPixels() > kSlotViewW * kSlotViewH / 4; }
    // The modified mark of the current preset as the controller's state keeps it.
    bool MarkedModified()
    {
        const juce::MemoryBlock state = PvHost::PluginHost::ControllerState(mHost->GetState());
        const std::string text(static_cast<const char*>(state.getData()), state.getSize());
        static const std::regex mark(R"(__STATE__RESERVED__MODIFIED \d+ (\d))");
        std::smatch match;
        return std::regex_search(text, match, mark) && match[1] == "1";
    }
    // The pixels of an arrow's glyph in the toolbar drawn lit (a dimmed one has none).
    int LitGlyph(int x, int y) const
    {
        return CountWhere(x - 8, y - 8, 16, 16, [](unsigned long pixel) { return Brightest(pixel) > 0x80; });
    }
    // The name of the preset on a row of the list, as the database orders the library.
    std::string NameOfRow(int row) const
    {
        const std::vector<std::string> all = Expected("", false);
        return row < static_cast<int>(all.size()) ? all[static_cast<size_t>(row)] : std::string();
    }
    XKeyboard mKeys;
    // Presses a toolbar step button and waits for the load it makes.
    Loaded Step(int x)
    {
        const Loaded before = Current();
        ClickAt(x, kNextY);
        return AwaitChange(before);
    }
};

} // namespace

TEST_F(BrowserHostSlotPage, TheShownSlotPageFollowsTheInstrumentTheToolbarLoadsOnItsSlot)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Loaded west;
    const int row = LoadFirstWestCoastRow(west);
    ASSERT_LT(row, kRowsToTry);
    RenderUntilTakenOver();
    PumpFor(500);
    ClickAt(kSlot1PageX, kPageY);
    ASSERT_TRUE(PumpUntil([&] { return ShowsWestCoastScreen(); }, 5000, 100)) << west.mName << " in Slot 1 View";

    // The rows above the first west-coast one run other instruments: the
    // toolbar steps towards them until slot 1 runs another instrument, and
    // that instrument's screen (it has none) replaces the west-coast one.
    const int away = row > 1 ? kPreviousX : kNextX;
    const int toward = row > 1 ? kNextX : kPreviousX;
    Loaded other = west;
    for (int press = 0; press < kRowsToTry && other.mSlot1 == kOrmondDovetail; ++press) {
        const Loaded now = Step(away);
        ASSERT_NE(now, other) << "stepping from " << other.mName << " loads nothing";
        other = now;
    }
    ASSERT_NE(other.mSlot1, kOrmondDovetail) << "no preset of another instrument next to " << west.mName;
    RenderUntilTakenOver();
    EXPECT_TRUE(PumpUntil([&] { return !ShowsWestCoastScreen(); }, 5000, 100))
        << "the west-coast screen stays in Slot 1 View with " << other.mName;

    // A step back loads a west-coast preset: its screen is on the page at once.
    const Loaded back = Step(toward);
    ASSERT_EQ(back.mSlot1, kOrmondDovetail) << back.mName << " next to " << other.mName;
    RenderUntilTakenOver();
    EXPECT_TRUE(PumpUntil([&] { return ShowsWestCoastScreen(); }, 5000, 100))
        << "Slot 1 View stays blank after loading " << back.mName << " with the page shown";
    SaveEditorSnapshot("browser_host_slot_page_followed.png");
}

TEST_F(BrowserHostSlotPage, OpeningASlotPageLeavesThePresetUnmodified)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    // Presets of several instruments: each one's screen is built the first
    // time its page opens, and laid out again when it opens once more.
    for (int row = 0; row < 6; ++row) {
        const Loaded loaded = ClickRow(row);
        RenderUntilTakenOver();
        ASSERT_FALSE(MarkedModified()) << loaded.mName << " is marked modified once loaded";
        for (int visit = 0; visit < 2; ++visit) {
            ClickAt(kSlot1PageX, kPageY);
            PumpFor(1000);
            RenderUntilTakenOver();
            EXPECT_FALSE(MarkedModified()) << loaded.mName << " after opening Slot 1, visit " << visit + 1;
            ClickAt(kBrowserPageX, kPageY);
            PumpFor(500);
        }
    }
    SaveEditorSnapshot("browser_host_slot_page_unmodified.png");
}

// An arrow with nothing to step to is dimmed: previous on the list's first
// preset, both after a search that leaves one preset; a press on it loads
// nothing. A step that leaves a preset with changes asks first: "Cancel"
// keeps the preset and its changes, "Leave" steps.
TEST_F(BrowserHostSlotPage, TheArrowsShowWhatTheyStepToAndAskBeforeLeavingChanges)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const auto lit = [&](int x) { return LitGlyph(x, kNextY); };
    ASSERT_EQ(Current().mName, NameOfRow(0)) << "the list's first preset is loaded";
    EXPECT_EQ(lit(kPreviousX), 0) << "previous is dimmed on the first preset";
    EXPECT_GT(lit(kNextX), 10) << "next is lit";

    // A preset with changes: the west-coast screen's first knob turned.
    Loaded west;
    ASSERT_LT(LoadFirstWestCoastRow(west), kRowsToTry);
    RenderUntilTakenOver();
    ClickAt(kSlot1PageX, kPageY);
    ASSERT_TRUE(PumpUntil([&] { return ShowsWestCoastScreen(); }, 5000, 100));
    XMouse().Drag(OnScreen(kPitchKnobX, kPitchKnobY), OnScreen(kPitchKnobX, kPitchKnobY - 60));
    ASSERT_TRUE(PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            return MarkedModified();
        },
        5000, 50));
    const auto press = [&](int x) {
        ClickAt(x, kNextY);
        return PumpUntil([&] { return PopupShown(); }, 3000, 100);
    };
    ASSERT_TRUE(press(kNextX)) << "a step asks before it leaves the changes";
    SaveEditorSnapshot("browser_host_step_asks.png");
    const auto shape = Popup();
    ASSERT_TRUE(shape);
    ClickAt(kCancelButtonX, shape->mButtonTop + 14);
    ASSERT_TRUE(PumpUntil([&] { return !PopupShown(); }, 3000, 100));
    PumpFor(500);
    EXPECT_EQ(Current(), west) << "\"Cancel\" stays";
    EXPECT_TRUE(MarkedModified()) << "with the changes";
    ASSERT_TRUE(press(kNextX));
    const Loaded before = Current();
    ClickAt(kPopupButtonColumn + 40, Popup()->mButtonTop + 14);
    const Loaded after = AwaitChange(before);
    EXPECT_NE(after, west) << "\"Leave\" steps";
    EXPECT_FALSE(MarkedModified());

    // One preset in the list: neither arrow has anything to step to.
    ClickAt(kBrowserPageX, kPageY);
    PumpFor(500);
    ClickIntoSearch(mKeys);
    mKeys.Type("Marimba");
    PumpFor(1500);
    const Loaded searched = ClickRow(0);
    ASSERT_NE(juce::String(searched.mName).toLowerCase().indexOf("marimba"), -1) << searched.mName;
    PumpFor(500);
    SaveEditorSnapshot("browser_host_step_one_result.png");
    EXPECT_EQ(lit(kPreviousX), 0) << "previous is dimmed";
    EXPECT_EQ(lit(kNextX), 0) << "next is dimmed";
    ClickAt(kNextX, kNextY);
    PumpFor(1000);
    EXPECT_EQ(Current(), searched) << "a dimmed arrow loads nothing";
    EXPECT_FALSE(PopupShown());
}
