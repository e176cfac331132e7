// Every instrument's screen on the slot page of a window opened at 150 % and
// at 70 %, a preset of the instrument loaded from the browser at that size:
// the page is drawn at that scale and whole, the same at both sizes. The
// pages' pictures are kept as instrument_scale_<id>_<percent>.png.
#include "BrowserHostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The instruments that have a screen of their own.
constexpr int kScreens[] = {2, 3, 5, 6, 8, 9, 15, 17, 23, 26, 27};

struct Scale {
    int mPercent;
    const char* mSizeValue; // the "GUI Size" preference that opens the window at that size
    double Factor() const { return mPercent / 100.0; }
};
constexpr Scale kScales[] = {{150, "0.600000"}, {70, "0.000000"}};

// The mean colour of each 20 x 20 cell (at 100 %) of the slot view.
using Cells = std::vector<double>;
constexpr int kCell = 20;

class BrowserHostInstrumentScale : public BrowserHostScreen {
  protected:
    // A new instance opened with the preferences' window size, at the top left
    // of the screen, on the library.
    void Reopen(const juce::File& preferences, const juce::String& text, const Scale& scale)
    {
        if (mHost)
            mHost->CloseEditor();
        mHost.reset();
        const int at = text.indexOf("\"GUI Size\"");
        const int from = text.indexOf(at, "value=\"") + 7;
        const int to = text.indexOf(from, "\"");
        ASSERT_TRUE(preferences.replaceWithText(text.replaceSection(from, to - from, scale.mSizeValue)));
        mHost = std::make_unique<PvHost::PluginHost>();
        juce::String error;
        ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_NE(mHost->OpenEditor(0, 0), nullptr);
        // The library listed again (its probe points are those of 100 %).
        PumpFor(4000);
        ASSERT_EQ(mHost->Editor()->getWidth(), static_cast<int>(std::lround(1000 * scale.Factor())));
    }
    juce::Point<int> Scaled(int x, int y, const Scale& scale) const
    {
        return {static_cast<int>(std::lround(x * scale.Factor())), static_cast<int>(std::lround(y * scale.Factor()))};
    }
    void ClickScaled(int x, int y, const Scale& scale)
    {
        const auto at = Scaled(x, y, scale);
        ClickAt(at.x, at.y);
    }
    // A preset of the instrument found by its name in the browser's search and
    // loaded from the list; false when no row of the search loads one.
    bool LoadFromSearch(const std::string& name, int id, const Scale& scale)
    {
        ClickScaled(kBrowserPageX, kPageY, scale);
        PumpFor(500);
        ClickScaled(kSearchX, kSearchY, scale);
        PumpFor(300);
        const auto field = OnScreen(Scaled(kSearchX, kSearchY, scale).x, Scaled(kSearchX, kSearchY, scale).y);
        mKeys.FocusAt(field);
        mKeys.Press(XK_a, true);
        mKeys.TypeText(name);
        PumpFor(1200);
        for (int row = 0; row < 4; ++row) {
            const Loaded before = Current();
            ClickScaled(kRowX, kFirstRowY + row * kRowH, scale);
            const Loaded loaded = before.mSlot1 == id ? before : AwaitChange(before);
            if (loaded.mSlot1 == id)
                return true;
        }
        return false;
    }
    XKeyboard mKeys;
    std::vector<unsigned long> SlotView(const Scale& scale) const
    {
        const double f = scale.Factor();
        const auto at = OnScreen(0, static_cast<int>(std::lround(kSlotViewY * f)));
        return mProbe.Grab(at.x, at.y, static_cast<int>(std::lround(kSlotViewW * f)),
                           static_cast<int>(std::lround(kSlotViewH * f)));
    }
    // The slot view once it stays the same for half a second.
    std::vector<unsigned long> SettledSlotView(const Scale& scale)
    {
        std::vector<unsigned long> before;
        std::vector<unsigned long> now;
        PumpUntil(
            [&] {
                PumpFor(500);
                now = SlotView(scale);
                const bool same = now == before;
                before = now;
                return same;
            },
            8000);
        return now;
    }
    Cells CellsOf(const std::vector<unsigned long>& pixels, const Scale& scale) const
    {
        const double f = scale.Factor();
        const int width = static_cast<int>(std::lround(kSlotViewW * f));
        const int height = static_cast<int>(std::lround(kSlotViewH * f));
        Cells cells;
        if (pixels.size() != static_cast<size_t>(width * height))
            return cells;
        for (int cy = 0; cy + kCell <= kSlotViewH; cy += kCell)
            for (int cx = 0; cx + kCell <= kSlotViewW; cx += kCell) {
                const int x0 = static_cast<int>(cx * f), x1 = static_cast<int>((cx + kCell) * f);
                const int y0 = static_cast<int>(cy * f), y1 = static_cast<int>((cy + kCell) * f);
                double sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        const unsigned long p = pixels[static_cast<size_t>(y * width + x)];
                        sum[0] += (p >> 16) & 0xFF;
                        sum[1] += (p >> 8) & 0xFF;
                        sum[2] += p & 0xFF;
                    }
                const double n = static_cast<double>((x1 - x0) * (y1 - y0));
                for (const double channel : sum)
                    cells.push_back(channel / n);
            }
        return cells;
    }
};

} // namespace

TEST_F(BrowserHostInstrumentScale, APageBuiltAtAnotherSizeIsDrawnScaledAndWhole)
{
    OpenOnTheLibrary();
    std::map<int, std::string> presets;
    for (const int id : kScreens) {
        const auto names = Recorded("SELECT name FROM Preset_Id WHERE hide_in_browser = 0 AND instrument_key = " +
                                    std::to_string(id) + " ORDER BY LENGTH(name) DESC LIMIT 1");
        ASSERT_FALSE(names.empty()) << "a preset of instrument " << id;
        presets[id] = names.front();
    }
    mHost->CloseEditor();
    // The instance writes its preferences as it goes.
    mHost.reset();
    juce::File preferences;
    for (const auto& entry : juce::RangedDirectoryIterator(DataRoot(), true, "*", juce::File::findFiles))
        if (entry.getFileSize() < 100000 && entry.getFile().loadFileAsString().contains("\"GUI Size\""))
            preferences = entry.getFile();
    ASSERT_TRUE(preferences.existsAsFile());
    const juce::String text = preferences.loadFileAsString();

    // Each page at both sizes, each built at that size, compared cell by cell.
    std::map<int, std::map<int, Cells>> pages;
    for (const Scale& scale : kScales) {
        Reopen(preferences, text, scale);
        if (HasFatalFailure())
            return;
        for (const int id : kScreens) {
            ASSERT_TRUE(LoadFromSearch(presets[id], id, scale)) << presets[id];
            ClickScaled(kSlot1PageX, kPageY, scale);
            pages[scale.mPercent][id] = CellsOf(SettledSlotView(scale), scale);
            const auto corner = Scaled(0, kSlotViewY, scale);
            const auto size = Scaled(kSlotViewW, kSlotViewH, scale);
            SaveSnapshot(juce::String("instrument_scale_") + juce::String(id) + "_" + juce::String(scale.mPercent) +
                             ".png",
                         corner.x, corner.y, size.x, size.y);
        }
    }
    for (const int id : kScreens) {
        const Cells& large = pages[kScales[0].mPercent][id];
        const Cells& small = pages[kScales[1].mPercent][id];
        ASSERT_EQ(large.size(), small.size()) << id;
        ASSERT_FALSE(large.empty()) << id;
        // Cells whose mean colour differs by more than a fifth of the range:
        // a part of the page missing, or the page drawn at another size.
        int differing = 0;
        for (size_t cell = 0; cell + 2 < large.size(); cell += 3) {
            double difference = 0.0;
            for (size_t channel = 0; channel < 3; ++channel)
                difference += std::abs(large[cell + channel] - small[cell + channel]);
            differing += difference / 3.0 > 0.2 * 255.0;
        }
        const int cells = static_cast<int>(large.size() / 3);
        EXPECT_LT(differing, cells / 50) << "instrument " << id << " (" << presets[id] << "): " << differing << " of "
                                         << cells << " cells differ between 150 % and 70 %";
    }
}
