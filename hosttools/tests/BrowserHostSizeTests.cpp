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
