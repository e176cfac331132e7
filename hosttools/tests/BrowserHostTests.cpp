// The browser of the main window driven as a user drives it, through the X
// server: a click on a row of the result list loads that preset and the
// toolbar steps to the next row. Runs in a process of its own on a data root
// of its own, into which the factory library is copied before the first
// instance, so that nothing the plug-in writes lands in the built bundle.
#include "BrowserHostSupport.h"

using namespace pvtest::browserhost;

// A click on a row loads its preset, the west-coast engine on slot 1, and
// the toolbar's name field shows its name; next loads the row after it.
TEST_F(BrowserHost, AClickedRowLoadsItsPresetAndNextTheFollowingRow)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Loaded west;
    const int row = LoadFirstWestCoastRow(west);
    ASSERT_LT(row, kRowsToTry) << "a row of the first " << kRowsToTry << " runs the west-coast engine";
    const std::vector<unsigned long> westName = NameField();
    SaveEditorSnapshot("browser_host_row_loaded.png");

    int lit = 0;
    for (const unsigned long pixel : westName)
        if (((pixel >> 16) & 0xFF) > 0xB0 && ((pixel >> 8) & 0xFF) > 0xB0 && (pixel & 0xFF) > 0xB0)
            ++lit;
    EXPECT_GT(lit, 20) << "the name of " << west.mName << " in the toolbar";

    // The row after it, its name in the toolbar; then back and next.
    const Loaded following = ClickRow(row + 1);
    ASSERT_NE(following, west) << "row " << row + 1 << " loads";
    const std::vector<unsigned long> followingName = NameField();
    EXPECT_NE(followingName, westName) << "the toolbar follows the loaded preset";
    ASSERT_EQ(ClickRow(row), west);
    EXPECT_EQ(NameField(), westName);

    const Loaded before = Current();
    ClickAt(kNextX, kNextY);
    const Loaded next = AwaitChange(before);
    EXPECT_EQ(next, following) << "next loads " << following.mName << ", not " << next.mName;
    EXPECT_EQ(NameField(), followingName);
}

// The preset loaded by a click plays: the west-coast engine on slot 1 sounds
// with notes below the split of the two-part presets.
TEST_F(BrowserHost, TheClickedPresetPlaysItsWestCoastPart)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Loaded west;
    ASSERT_LT(LoadFirstWestCoastRow(west), kRowsToTry);
    RenderUntilTakenOver();
    // Notes below C3: on the west-coast part also when the preset splits the keyboard there.
    const std::vector<PvHost::Note> low = {
        {0, static_cast<int>(pvtest::kRate * 0.4), 36, 0.8f},
        {static_cast<int>(pvtest::kRate * 0.4), static_cast<int>(pvtest::kRate * 0.4), 40, 0.8f}};
    const juce::AudioBuffer<float> played = mHost->Render(low, static_cast<int>(pvtest::kRate * 1.5), 512);
    EXPECT_GT(PvHost::PluginHost::Peak(played), 0.0316f) << west.mName << " plays louder than -30 dBFS";
}

// Its screen appears in the slot view once slot 1 is shown, and a soft knob
// turned there with the mouse changes the processor's parameter.
TEST_F(BrowserHost, TheClickedPresetShowsItsScreenInTheSlotView)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Loaded west;
    ASSERT_LT(LoadFirstWestCoastRow(west), kRowsToTry);
    RenderUntilTakenOver();
    PumpFor(500);
    ClickAt(kSlot1PageX, kPageY);
    const auto screenShown = [&] {
        const auto at = OnScreen(kSlotViewX, kSlotViewY);
        int background = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kSlotViewW, kSlotViewH))
            background += IsWestCoastScreenPixel(pixel);
        return background > kSlotViewW * kSlotViewH / 4;
    };
    ASSERT_TRUE(PumpUntil(screenShown, 5000, 100)) << "the west-coast screen of " << west.mName << " in Slot 1 View";
    SaveEditorSnapshot("browser_host_slot1_view.png");

    const auto processorValue = [&] {
        return StoredValue(Text(PvHost::PluginHost::ComponentState(mHost->GetState())), kPitchParameter);
    };
    const float before = processorValue();
    ASSERT_FALSE(std::isnan(before)) << kPitchParameter << " in the processor's state";
    // Up to raise it, or down when it stands near its top.
    const int lift = before > 0.8f ? -80 : 80;
    const XMouse mouse;
    mouse.Drag(OnScreen(kPitchKnobX, kPitchKnobY), OnScreen(kPitchKnobX, kPitchKnobY - lift));
    float after = before;
    EXPECT_TRUE(PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            after = processorValue();
            return std::fabs(after - before) > 0.05f;
        },
        5000, 50))
        << kPitchParameter << " stays at " << after;
    EXPECT_EQ(after > before, lift > 0) << before << " -> " << after;
    SaveEditorSnapshot("browser_host_slot1_knob_turned.png");

    // Back to the browser.
    ClickAt(kBrowserPageX, kPageY);
    EXPECT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
}
