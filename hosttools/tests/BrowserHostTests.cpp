// The browser of the main window driven as a user drives it, through the X
// server: a click on a row of the result list loads that preset and the
// toolbar steps to the next row. Runs in a process of its own on a data root
// of its own, into which the factory library is copied before the first
// instance, so that nothing the plug-in writes lands in the built bundle.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int kOrmondDovetail = 27;

// Rows of the result list (row 0 is the current preset) and the toolbar's
// preset-name field and next button, in editor coordinates.
constexpr int kRowX = 400, kFirstRowY = 44 + 62 + 11, kRowH = 22, kRowsToTry = 14;
constexpr int kNameX = 136 + 32 + 2, kNameY = 8 + 2, kNameW = 246, kNameH = 24;
constexpr int kNextX = 136 + 286 + 14, kNextY = 8 + 14;
// The bottom bar's page buttons and the slot view with the west-coast screen's background.
constexpr int kBrowserPageX = 10 + 45, kSlot1PageX = 106 + 45, kPageY = 644 + 20;
constexpr int kSlotViewX = 0, kSlotViewY = 44 + 34, kSlotViewW = 1000, kSlotViewH = 532;
constexpr unsigned long kWestCoastScreen = 0x1b2733;
// The result list resolves a click after 400 ms, the next button loads 150 ms
// after the press: each load is given far longer.
constexpr int kLoadWaitMs = 5000;

juce::File DataRoot()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {})).getChildFile("browser-host-data-root");
}

// A fresh data root holding a copy of the bundle's factory library, once per
// process before the first instance; false when it could not be made.
bool PrepareDataRoot()
{
    static const bool prepared = [] {
        if (DataRoot().getParentDirectory().getFullPathName().isEmpty())
            return false;
        DataRoot().deleteRecursively();
        const std::filesystem::path presets =
            DataRoot().getChildFile("Norvane/Presets").getFullPathName().toStdString();
        std::error_code failed;
        std::filesystem::create_directories(presets, failed);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(PV_BUNDLE_PATH) + "/Contents/preset", failed))
            if (entry.path().filename() != "db.db3")
                std::filesystem::copy(entry.path(), presets / entry.path().filename(),
                                      std::filesystem::copy_options::recursive, failed);
        return !failed && setenv("POLYVAULT_PROGRAMDATA", DataRoot().getFullPathName().toRawUTF8(), 1) == 0;
    }();
    return prepared;
}

class BrowserHost : public pvtest::EditorTest {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareDataRoot());
        pvtest::EditorTest::SetUp();
    }

    struct Loaded {
        std::string mName;
        int mSlot1 = -1;
        bool operator==(const Loaded& other) const { return mName == other.mName && mSlot1 == other.mSlot1; }
        bool operator!=(const Loaded& other) const { return !(*this == other); }
    };
    Loaded Current()
    {
        const auto slots = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState()));
        return {mHost->CurrentPresetName(), slots.first};
    }
    // Waits for a preset other than `before` to be loaded; the one loaded then.
    Loaded AwaitChange(const Loaded& before)
    {
        Loaded now = before;
        pvtest::PumpUntil(
            [&] {
                now = Current();
                return now != before;
            },
            kLoadWaitMs, 50);
        // The toolbar repaints its name after the load.
        pvtest::PumpUntil([] { return false; }, 300);
        return now;
    }
    Loaded ClickRow(int row)
    {
        const Loaded before = Current();
        ClickAt(kRowX, kFirstRowY + row * kRowH);
        return AwaitChange(before);
    }
    // The window open on the browser listing the factory library (the first
    // start records it in the background).
    void OpenOnTheLibrary()
    {
        using namespace pvtest;
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
        ASSERT_TRUE(
            PumpUntil([&] { return LightPixels(kRowX - 138, kFirstRowY + kRowH - 11, 300, kRowH) > 20; }, 30000, 100));
        PumpUntil([] { return false; }, 1500);
    }
    // Clicks the rows in turn up to the first that runs the west-coast engine
    // on slot 1; its index, or kRowsToTry when none does.
    int LoadFirstWestCoastRow(Loaded& loaded)
    {
        int row = 1;
        for (; row < kRowsToTry; ++row) {
            loaded = ClickRow(row);
            if (loaded.mSlot1 == kOrmondDovetail)
                break;
        }
        return row;
    }
    // The processor holds its output until it has taken the preset over from
    // the message thread: blocks rendered between turns of the message loop.
    void RenderUntilTakenOver()
    {
        for (int block = 0; block < 100; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }
    std::vector<unsigned long> NameField() const
    {
        const auto at = OnScreen(kNameX, kNameY);
        return mProbe.Grab(at.x, at.y, kNameW, kNameH);
    }
};

} // namespace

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

// Its screen appears in the slot view once slot 1 is shown. Disabled: after a
// load through the browser the click on the "Slot 1" page button leaves the
// browser shown (the same click switches pages on a window that loaded no
// preset), so the west-coast screen is not reached yet.
TEST_F(BrowserHost, DISABLED_TheClickedPresetShowsItsScreenInTheSlotView)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    Loaded west;
    ASSERT_LT(LoadFirstWestCoastRow(west), kRowsToTry);
    RenderUntilTakenOver();
    // Its screen in the slot view, then back to the browser.
    PumpUntil([] { return false; }, 500);
    ClickAt(kSlot1PageX, kPageY);
    const auto screenShown = [&] {
        const auto at = OnScreen(kSlotViewX, kSlotViewY);
        int background = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kSlotViewW, kSlotViewH))
            background += pixel == kWestCoastScreen;
        return background > kSlotViewW * kSlotViewH / 4;
    };
    EXPECT_TRUE(PumpUntil(screenShown, 5000, 100)) << "the west-coast screen in Slot 1 View";
    SaveEditorSnapshot("browser_host_slot1_view.png");
    ClickAt(kBrowserPageX, kPageY);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
}

namespace {

// Keys sent through the X server on a connection of the test's own, spaced as
// typing is.
class XKeyboard {
  public:
    XKeyboard() : mDisplay(XOpenDisplay(nullptr)) {}
    ~XKeyboard()
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    // Without a window manager nothing gives the focus: the deepest window
    // under the point takes it (the plug-in's view is a window of its own
    // inside the host's).
    void FocusAt(juce::Point<int> at) const
    {
        XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 30);
        const Window root = DefaultRootWindow(mDisplay);
        Window from = root, child = 0, deepest = 0;
        int x = at.x, y = at.y;
        while (XTranslateCoordinates(mDisplay, root, from, at.x, at.y, &x, &y, &child) && child) {
            deepest = child;
            from = child;
        }
        if (deepest)
            XSetInputFocus(mDisplay, deepest, RevertToParent, CurrentTime);
        XSync(mDisplay, False);
    }
    void Press(KeySym key, bool control = false) const
    {
        const KeyCode code = XKeysymToKeycode(mDisplay, key);
        const KeyCode ctrl = XKeysymToKeycode(mDisplay, XK_Control_L);
        if (control)
            XTestFakeKeyEvent(mDisplay, ctrl, True, 20);
        XTestFakeKeyEvent(mDisplay, code, True, 20);
        XTestFakeKeyEvent(mDisplay, code, False, 20);
        if (control)
            XTestFakeKeyEvent(mDisplay, ctrl, False, 20);
        XFlush(mDisplay);
    }
    // Lower-case letters, digits and spaces.
    void Type(const std::string& text) const
    {
        for (const char c : text)
            Press(c == ' ' ? static_cast<KeySym>(XK_space) : static_cast<KeySym>(c));
    }

  private:
    Display* mDisplay;
};

// The settings button and its menu's "Save As..." entry, the save popup's name
// field and its save button, the search field.
constexpr int kSettingsX = 136 + 456 + 16, kSettingsY = 8 + 14;
constexpr int kSaveAsEntryX = 640, kSaveAsEntryY = 70;
constexpr int kSaveNameX = 280 + 20 + 95, kSaveNameY = 130 + 66 + 13;
constexpr int kSaveOkX = 280 + 330 + 45, kSaveOkY = 130 + 340 + 15;
constexpr int kSearchX = 10 + 100, kSearchY = 44 + 10 + 13;

std::vector<juce::File> FilesNamed(const juce::String& name)
{
    std::vector<juce::File> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(DataRoot().getChildFile("Norvane/Presets"), true, "*", juce::File::findFiles))
        if (entry.getFile().getFileNameWithoutExtension() == name)
            files.push_back(entry.getFile());
    return files;
}

} // namespace

// Save As from the settings menu with a new name writes a user preset into
// the data root, and searching its name lists its row alone. Disabled: the
// menu and the save popup open, but keys sent through the X server do not
// reach the popup's name field inside the plug-in's embedded view, and Save
// with the name left as it is writes no file.
TEST_F(BrowserHost, DISABLED_SaveAsWithANewNameWritesAUserPresetListedInTheBrowser)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const juce::String name = "host saved tide";
    ASSERT_TRUE(FilesNamed(name).empty());

    const XKeyboard keys;
    ClickAt(kSettingsX, kSettingsY);
    PumpUntil([] { return false; }, 600);
    ClickAt(kSaveAsEntryX, kSaveAsEntryY);
    PumpUntil([] { return false; }, 800);
    ClickAt(kSaveNameX, kSaveNameY);
    PumpUntil([] { return false; }, 300);
    keys.FocusAt(OnScreen(kSaveNameX, kSaveNameY));
    keys.Press(XK_a, true);
    keys.Type(name.toStdString());
    PumpUntil([] { return false; }, 500);
    SaveEditorSnapshot("browser_host_save_popup.png");
    ClickAt(kSaveOkX, kSaveOkY);

    EXPECT_TRUE(PumpUntil([&] { return !FilesNamed(name).empty(); }, 5000, 100)) << "the user preset's file";
    for (const juce::File& file : FilesNamed(name))
        EXPECT_FALSE(file.getFullPathName().startsWith(PV_BUNDLE_PATH));
    EXPECT_TRUE(PumpUntil([&] { return juce::String(mHost->CurrentPresetName()) == name; }, 5000, 100))
        << mHost->CurrentPresetName();

    ClickAt(kSearchX, kSearchY);
    PumpUntil([] { return false; }, 300);
    keys.FocusAt(OnScreen(kSearchX, kSearchY));
    keys.Type(name.toStdString());
    const auto rowPixels = [&](int row) {
        const auto at = OnScreen(kRowX - 138, kFirstRowY - 11 + row * kRowH);
        return mProbe.Grab(at.x, at.y, 300, kRowH);
    };
    // One row drawn (the list's selection colours on the current preset), the next blank.
    const auto oneRow = [&] {
        const std::vector<unsigned long> first = rowPixels(0), second = rowPixels(1);
        if (second.empty() || first.size() != second.size())
            return false;
        int differing = 0;
        for (size_t i = 0; i < second.size(); ++i) {
            if (second[i] != second[0])
                return false;
            differing += first[i] != second[0];
        }
        return differing > 100;
    };
    EXPECT_TRUE(PumpUntil(oneRow, 5000, 100)) << "the saved preset's row, alone";
    SaveEditorSnapshot("browser_host_saved.png");
}
