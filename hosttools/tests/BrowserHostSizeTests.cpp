// The main window at every window size the skin offers, as a user who chose
// it before opening the window finds it, and the host's window resized by
// hand: each size's picture is kept for a reviewer to look at.
#include "BrowserHostSupport.h"

#include <cstdio>

namespace {

using namespace pvtest::browserhost;

// The window sizes in the order the skin lists them (the last is the one it
// is laid out at), and their widths.
const struct {
    const char* mName;
    int mWidth, mHeight;
} kSizes[] = {{"70", 700, 479},   {"85", 850, 581},    {"125", 1250, 855},
              {"150", 1500, 1026}, {"200", 2000, 1368}, {"100", 1000, 684}};

// The preferences file an instance left below the data root.
juce::File PreferencesFile()
{
    for (const auto& entry : juce::RangedDirectoryIterator(DataRoot(), true, "*", juce::File::findFiles))
        if (entry.getFileSize() < 100000 && entry.getFile().loadFileAsString().contains("\"GUI Size\""))
            return entry.getFile();
    return {};
}

class BrowserHostSizes : public BrowserHostScreen {
  protected:
    // The settings menu's "Resize Window" entry and the size's entry of its
    // submenu, as a hand takes them (the pointer rests on the entry that
    // opens the submenu); the points scaled to the window's present size.
    void ResizeFromTheMenu(double now, int sizeEntry)
    {
        using namespace pvtest;
        const auto scaled = [&](int x, int y) {
            return OnScreen(static_cast<int>(x * now), static_cast<int>(y * now));
        };
        ClickAt(static_cast<int>(kSettingsX * now), static_cast<int>(kSettingsY * now));
        PumpFor(800);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const auto move = [&](juce::Point<int> at) {
            XTestFakeMotionEvent(display, -1, at.x, at.y, 30);
            XFlush(display);
            PumpFor(500);
        };
        const juce::Point<int> entry = scaled(kMenuX, kResizeEntryY);
        move(entry);
        move(entry.translated(static_cast<int>(160 * now), 0));
        move(entry.translated(static_cast<int>(160 * now), static_cast<int>(sizeEntry * kMenuRowH * now)));
        XTestFakeButtonEvent(display, 1, True, 50);
        XTestFakeButtonEvent(display, 1, False, 150);
        XFlush(display);
        XCloseDisplay(display);
        PumpFor(2500);
    }
    // The first row of the playlists pane ("+ New playlist" on a fresh data
    // root) down the column's left edge at the window's scale: its top and height.
    std::pair<int, int> PlaylistRow(double scale) const
    {
        const int x = static_cast<int>(kScanX * scale);
        const auto at = OnScreen(x, 0);
        const int height = static_cast<int>(pvtest::kEditorHeight * scale);
        const std::vector<unsigned long> column = mProbe.Grab(at.x, at.y, 1, height);
        std::vector<std::pair<int, int>> runs;
        int start = -1;
        for (int y = static_cast<int>(kColumnTop * scale); y <= static_cast<int>(column.size()); ++y) {
            const bool face = y < static_cast<int>(column.size()) && column[static_cast<size_t>(y)] != kColumnFace;
            if (face && start < 0)
                start = y;
            if (!face && start >= 0) {
                if (y - start >= 10)
                    runs.emplace_back(start, y - start);
                start = -1;
            }
        }
        // The banks' pane, then the playlists'.
        return runs.size() >= 2 ? runs[1] : std::pair<int, int>{0, 0};
    }
    // A new instance whose window opens at the top left of the screen, the
    // preferences file written once the one before has gone (it writes its own).
    void Reload(const juce::File& preferences, const juce::String& text)
    {
        if (mHost)
            mHost->CloseEditor();
        mHost.reset();
        ASSERT_TRUE(preferences.replaceWithText(text));
        mHost = std::make_unique<PvHost::PluginHost>();
        juce::String error;
        ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, pvtest::kRate, pvtest::kMaxBlock, error)) << error;
        ASSERT_NE(mHost->OpenEditor(0, 0), nullptr);
        pvtest::PumpFor(4000);
    }
    void SaveWindow(const juce::String& name) const
    {
        SaveSnapshot(name, 0, 0, mHost->Editor()->getWidth(), mHost->Editor()->getHeight());
    }
};

} // namespace

// The window taken from 100 % to 125 % and then to 150 % through the settings
// menu, as a user does: the playlists pane follows each size as the others
// do, its row 1.5 times as high at 150 % as at 100 %.
TEST_F(BrowserHostSizes, ThePlaylistsPaneFollowsTheWindowSize)
{
    using namespace pvtest;
    ASSERT_NE(mHost->OpenEditor(0, 0), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    ASSERT_TRUE(
        PumpUntil([&] { return LightPixels(kRowX - 138, kFirstRowY + kRowH - 11, 300, kRowH) > 20; }, 30000, 100));
    PumpFor(1500);
    const auto atHundred = PlaylistRow(1.0);
    ASSERT_GT(atHundred.second, 0) << "the playlists pane's row";
    ResizeFromTheMenu(1.0, kSize125Entry);
    ASSERT_EQ(mHost->Editor()->getWidth(), 1250);
    ResizeFromTheMenu(1.25, kSize150Entry);
    ASSERT_EQ(mHost->Editor()->getWidth(), 1500);
    SaveSnapshot("browser_size_150_from_the_menu.png", 0, 0, 1500, 1026);
    const auto atHundredFifty = PlaylistRow(1.5);
    EXPECT_NEAR(atHundredFifty.second, atHundred.second * 1.5, 1.5) << "the row's height";
    EXPECT_NEAR(atHundredFifty.first, atHundred.first * 1.5, 3.0) << "the row's place";
}

TEST_F(BrowserHostSizes, EverySizeOpensAtItsSizeAndTheHostCannotResizeTheView)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    mHost->CloseEditor();
    mHost.reset();
    const juce::File preferences = PreferencesFile();
    ASSERT_TRUE(preferences.existsAsFile()) << "the preferences the first instance wrote";
    const juce::String text = preferences.loadFileAsString();
    const int at = text.indexOf("\"GUI Size\"");
    const int valueStart = text.indexOf(at, "value=\"") + 7;
    const int valueEnd = text.indexOf(valueStart, "\"");
    ASSERT_GT(valueStart, at);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);

    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const auto& size = kSizes[i];
        if (size.mWidth > screenW || size.mHeight + 60 > screenH)
            continue;
        char value[16];
        std::snprintf(value, sizeof(value), "%f", static_cast<float>(i) / (std::size(kSizes) - 1));
        Reload(preferences, text.replaceSection(valueStart, valueEnd - valueStart, value));
        ASSERT_NE(mHost->Editor(), nullptr);
        EXPECT_EQ(mHost->Editor()->getWidth(), size.mWidth) << size.mName << " %";
        SaveWindow(juce::String("browser_size_") + size.mName + ".png");
        // The filter column and the list at the same size: Synths shows every pane.
        ClickAt(static_cast<int>(kSynthsX * size.mWidth / 1000.0), static_cast<int>(kCategoryY * size.mWidth / 1000.0));
        PumpFor(1500);
        SaveWindow(juce::String("browser_size_") + size.mName + "_synths.png");
    }

    // The view sizes itself: the host's window resized by hand keeps the
    // plug-in's size (hosts then size their window back to the view).
    Reload(preferences, text.replaceSection(valueStart, valueEnd - valueStart, "1.000000"));
    ASSERT_EQ(mHost->Editor()->getWidth(), 1000);
    mHost->Editor()->setSize(1230, 700);
    PumpFor(1500);
    // The interface keeps its width: the host's window shows nothing right of it.
    const auto lit = [&](int x) {
        const auto at = OnScreen(x, 0);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, 1, 684))
            count += pixel != 0;
        return count;
    };
    EXPECT_GT(lit(990), 0);
    EXPECT_EQ(lit(1100), 0);
    SaveWindow("browser_size_host_resized.png");
}
