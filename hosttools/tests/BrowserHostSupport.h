// What the tests driving the browser of the main window through the X server
// share: a data root of their own holding a copy of the factory library, the
// window opened on the library, row clicks awaiting the load, the X keyboard.
#pragma once

#include "EditorTestSupport.h"
// After the toolkit: it brings Xlib, whose macros take some of the toolkit's names.
#include "BrowserLayout.h"
#include "PresetBrowser/Database.h"
#include "Product/ProductTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pvtest::browserhost {

constexpr int kOrmondDovetail = 27;
// The bottom bar's page buttons and the slot view with the west-coast screen's
// background and its sections' panels, which fill most of every page.
constexpr int kBrowserPageX = 10 + 45, kSlot1PageX = 106 + 45, kPageY = 644 + 20;
constexpr int kSlotViewX = 0, kSlotViewY = 44 + 34, kSlotViewW = 1000, kSlotViewH = 532;
constexpr unsigned long kWestCoastScreen = 0x1b2733, kWestCoastSection = 0x223140;

inline bool IsWestCoastScreenPixel(unsigned long pixel)
{
    return pixel == kWestCoastScreen || pixel == kWestCoastSection;
}

inline juce::File DataRoot()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {})).getChildFile("browser-host-data-root");
}

// A fresh data root holding a copy of the bundle's factory library and no
// database, to be made before an instance is loaded; false when it could not be made.
inline bool FillDataRoot()
{
    if (DataRoot().getParentDirectory().getFullPathName().isEmpty())
        return false;
    DataRoot().deleteRecursively();
    const std::filesystem::path presets = DataRoot().getChildFile("Norvane/Presets").getFullPathName().toStdString();
    std::error_code failed;
    std::filesystem::create_directories(presets, failed);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PV_BUNDLE_PATH) + "/Contents/preset", failed))
        if (entry.path().filename() != "db.db3")
            std::filesystem::copy(entry.path(), presets / entry.path().filename(),
                                  std::filesystem::copy_options::recursive, failed);
    return !failed && setenv("POLYVAULT_PROGRAMDATA", DataRoot().getFullPathName().toRawUTF8(), 1) == 0;
}

// The fresh data root, once per process before the first instance.
inline bool PrepareDataRoot()
{
    static const bool prepared = FillDataRoot();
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
    // A preset on another instrument shows that instrument in the state first:
    // its engine loads before the preset's values and name are applied, so the
    // load is complete once the name has changed. A preset of the same name is
    // read when the wait is up. `step` runs before each look (the blocks that
    // carry a program change).
    Loaded AwaitChange(const Loaded& before, int milliseconds = kLoadWaitMs, int everyMilliseconds = 50,
                       const std::function<void()>& step = {})
    {
        Loaded now = before;
        pvtest::PumpUntil(
            [&] {
                if (step)
                    step();
                now = Current();
                return now.mName != before.mName;
            },
            milliseconds, everyMilliseconds);
        // The toolbar repaints its name after the load.
        pvtest::PumpFor(300);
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
        PumpFor(1500);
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
    // Clicks into the search field and puts the keyboard's focus on the window
    // under it, so the keys typed next reach the field: the click alone gives
    // the window the focus only once the plug-in has handled it, and keys sent
    // before that went to the window that had it (on a busy machine the
    // typed query was lost).
    void ClickIntoSearch(const pvtest::XKeys& keys)
    {
        ClickAt(kSearchX, kSearchY);
        pvtest::PumpFor(300);
        const auto at = OnScreen(kSearchX, kSearchY);
        keys.FocusAt(at.x, at.y);
    }
    std::vector<unsigned long> NameField() const
    {
        const auto at = OnScreen(kNameX, kNameY);
        return mProbe.Grab(at.x, at.y, kNameW, kNameH);
    }
    // The message popup as the screen shows it: the top of its title and of
    // its first button, which moves down as the message takes more lines (the
    // popup grows about its centre).
    struct PopupShape {
        int mTop = 0, mButtonTop = 0;
        int Lines() const { return 1 + (mButtonTop - mTop - kOneLineSpan + kLineH / 2) / kLineH; }
    };
    std::optional<PopupShape> Popup() const
    {
        const auto firstRow = [&](int x, unsigned long rgb, int run) -> std::optional<int> {
            const auto at = OnScreen(x, kPopupScanY);
            const std::vector<unsigned long> column = mProbe.Grab(at.x, at.y, 1, kPopupScanH);
            for (int y = 0; y + run <= static_cast<int>(column.size()); ++y)
                if (std::all_of(column.begin() + y, column.begin() + y + run, [&](unsigned long p) { return p == rgb; }))
                    return kPopupScanY + y;
            return std::nullopt;
        };
        const auto button = firstRow(kPopupButtonColumn, kPopupButtonFace, 20);
        const auto top = firstRow(kPopupTitleColumn, kPopupTitleFace, 20);
        if (!button || !top || *button <= *top)
            return std::nullopt;
        return PopupShape{*top, *button};
    }
    bool PopupShown() const { return Popup().has_value(); }
};


// The X keyboard (X11Probe.h), focused at points of the toolkit's screen.
class XKeyboard : public pvtest::XKeys {
  public:
    using XKeys::FocusAt;
    void FocusAt(juce::Point<int> at) const { FocusAt(at.x, at.y); }
};


// Rows of an SQL query on the data root's database, the columns of each
// joined by "|"; empty when it cannot be read.
inline std::vector<std::string> Recorded(const std::string& sql)
{
    std::vector<std::string> rows;
    const juce::File file = DataRoot().getChildFile("Norvane/Presets/db.db3");
    if (!file.existsAsFile())
        return rows;
    try {
        Norvane::JuceNorvaneLib::Database database(file.getFullPathName().toStdString(), false);
        database.Execute(
            sql,
            [](void* context, int columns, char** values, char**) {
                std::string row;
                for (int i = 0; i < columns; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                static_cast<std::vector<std::string>*>(context)->push_back(row);
                return 0;
            },
            &rows);
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

inline std::vector<juce::File> FilesNamed(const juce::String& name)
{
    std::vector<juce::File> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(DataRoot().getChildFile("Norvane/Presets"), true, "*", juce::File::findFiles))
        if (entry.getFile().getFileNameWithoutExtension() == name)
            files.push_back(entry.getFile());
    return files;
}

// A press, a drag in steps and a release sent through the X server on a
// connection of the test's own, spaced as a hand moves. Each call returns
// once the server has sent its events on: the test's clicks go through
// another connection, and one sent while the drag still held the button
// would come in the middle of it.
class XMouse : private pvtest::XConnection {
  public:
    void Drag(juce::Point<int> from, juce::Point<int> to, int steps = 12) const
    {
        XTestFakeMotionEvent(mDisplay, -1, from.x, from.y, 30);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        for (int step = 1; step <= steps; ++step) {
            const juce::Point<int> at = from + (to - from) * step / steps;
            XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 20);
        }
        XTestFakeButtonEvent(mDisplay, 1, False, 50);
        XSync(mDisplay, False);
    }
    // Turns of the wheel at the point, towards the user (down) or away.
    void Wheel(juce::Point<int> at, int notches) const
    {
        XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 30);
        const unsigned int button = notches > 0 ? 5 : 4;
        for (int i = 0; i < std::abs(notches); ++i) {
            XTestFakeButtonEvent(mDisplay, button, True, 20);
            XTestFakeButtonEvent(mDisplay, button, False, 20);
        }
        XSync(mDisplay, False);
    }
};

// The slot view's first soft knob (the complex oscillator's pitch on the
// west-coast screen's first page) and its parameter as the processor's state
// names it on slot 1.
constexpr int kPitchKnobX = kSlotViewX + 8 + 12 + 28, kPitchKnobY = kSlotViewY + 40 + 4 + 36 + 28;
constexpr const char* kPitchParameter = "_Slot1_ComplexOscPartOne_PitchAmount";


// The filter column's viewport and the column of pixels scanned down it (the
// left edge of every filter list's first item), in editor coordinates.
constexpr int kColumnTop = 44 + 130, kColumnH = 410, kScanX = 12, kScanW = 3;
constexpr unsigned long kColumnFace = 0x171e26;
constexpr int kColumnScrollBarX = 260 - 4;
// The result list, its rows and the part of a row that holds the name.
constexpr int kListX = 262, kListTop = 44 + 62, kListRows = 470 / kRowH;
constexpr int kNameColumnX = kListX + 28, kNameColumnW = 140, kDetailColumnX = kListX + 250, kDetailColumnW = 150;
// The category buttons, the clear button, the result header's buttons and
// the information panel's favourite heart.
constexpr int kCategoryY = 44 + 44 + 11, kAllX = 10 + 22, kSynthsX = 59 + 22;
constexpr int kClearX = 10 + 120, kClearY = 44 + 72 + 11;
constexpr int kSortButtonX = kListX + 200 + 9, kHeaderButtonY = 44 + 10 + 31 + 9;
constexpr int kChoiceButton1X = kListX + 12 + 80, kChoiceButton2X = kListX + 243 + 80;
constexpr int kFavouritesFirstX = kListX + 438 + 11, kFavouritesFirstY = 44 + 10 + 5 + 10;
constexpr int kHeartX = 748 + 218 + 12, kHeartY = 44 + 10 + 11;
// The panes of the filter column, in the order it shows them with a category chosen.
enum Pane { kBanksPane = 0, kPlaylistsPane = 1, kTypesPane = 2, kCharacteristicsPane = 3, kInstrumentsPane = 4 };

struct ItemRun {
    int mTop, mBottom;
    int Centre() const { return (mTop + mBottom) / 2; }
};

inline unsigned long Brightest(unsigned long rgb)
{
    return std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF});
}

// The browser's condition on the instruments of a category: every instrument
// whose presets the database holds (the library installs those the skin
// configures), for the synths those the product table files under "Synths";
// the two-part synth's own presets are listed only as its multis.
inline std::string CategoryInstruments(bool synths)
{
    std::string clause;
    for (const std::string& key : Recorded("SELECT DISTINCT instrument_key FROM Preset_Id ORDER BY instrument_key")) {
        const int32_t id = std::atoi(key.c_str());
        if (synths && Norvane::WrapperLib::GetProductCategory(id) != 1)
            continue;
        clause += clause.empty() ? "(" : " OR ";
        clause += id == 26 ? "(pi.instrument_key=26 AND pi.mode=1)" : "pi.instrument_key=" + key;
    }
    return clause.empty() ? "0" : clause + ")";
}

// The presets a query of the database lists for the conditions, in the
// list's default order; `where` is added to the browser's own conditions of
// the category.
inline std::vector<std::string> Expected(const std::string& where, bool synths,
                                  const std::string& order = "pi.featured_idx, LOWER(pi.name) ASC , LOWER(t.name) ASC")
{
    const std::string instruments = CategoryInstruments(synths);
    return Recorded("SELECT pi.name FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type JOIN Instruments i ON "
                    "i.key_id = pi.instrument_key JOIN Packs p ON p.key_id = pi.pack JOIN Variations v ON v.key_id = "
                    "pi.instrument_variation_key_id JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer WHERE "
                    "pi.hide_in_browser = 0 AND " +
                    instruments + (where.empty() ? "" : " AND " + where) + " ORDER BY " + order);
}

// The browser read off the screen: the filter items are the faces down the
// filter column, the result rows the rows of the list that hold text, their
// presets those a click loads.
class BrowserHostScreen : public BrowserHost {
  protected:
    // Each test starts on a data root of its own and leaves a fresh one to
    // the tests after it: what it chose (filters, sorting, favourites,
    // playlists) stays with it.
    void SetUp() override
    {
        ASSERT_TRUE(PrepareDataRoot());
        ASSERT_TRUE(FillDataRoot());
        BrowserHost::SetUp();
    }
    void TearDown() override
    {
        BrowserHost::TearDown();
        FillDataRoot();
    }
    // The rows of filter items down the column: runs at least 12 px high
    // across the scanned pixels of anything but the column's own face (the
    // strokes of a title's letters are shorter).
    std::vector<ItemRun> ItemRows() const
    {
        const auto at = OnScreen(kScanX, kColumnTop);
        const std::vector<unsigned long> pixels = mProbe.Grab(at.x, at.y, kScanW, kColumnH);
        std::vector<ItemRun> runs;
        int start = -1;
        for (int y = 0; y <= kColumnH; ++y) {
            bool face = y < kColumnH && pixels.size() == static_cast<size_t>(kScanW * kColumnH);
            for (int x = 0; face && x < kScanW; ++x) {
                const unsigned long pixel = pixels[static_cast<size_t>(y * kScanW + x)];
                face = pixel != kColumnFace;
            }
            if (face && start < 0)
                start = y;
            if (!face && start >= 0) {
                if (y - start >= 12)
                    runs.push_back({kColumnTop + start, kColumnTop + y - 1});
                start = -1;
            }
        }
        return runs;
    }
    // The panes shown, each with its rows of items: rows less than 8 px apart
    // belong to one pane.
    std::vector<std::vector<ItemRun>> Panes() const
    {
        std::vector<std::vector<ItemRun>> panes;
        for (const ItemRun& run : ItemRows()) {
            if (panes.empty() || run.mTop - panes.back().back().mBottom > 8)
                panes.emplace_back();
            panes.back().push_back(run);
        }
        return panes;
    }
    // Clicks the first item of a pane; false when the pane is not shown.
    // The last pane is clicked with the column scrolled to its end.
    bool ClickFirstItem(size_t pane, bool last = false)
    {
        if (last) {
            const auto before = ItemRows();
            // The column's scroll bar dragged from its top to its bottom.
            XMouse().Drag(OnScreen(kColumnScrollBarX, kColumnTop + 6), OnScreen(kColumnScrollBarX, kColumnTop + kColumnH + 40));
            // The column has scrolled once its rows stop moving.
            pvtest::PumpUntil([&] { return ItemRows().front().mTop != before.front().mTop; }, 5000, 100);
            std::vector<ItemRun> now;
            pvtest::PumpUntil(
                [&] {
                    pvtest::PumpFor(400);
                    const auto rows = ItemRows();
                    const bool still = !rows.empty() && !now.empty() && rows.front().mTop == now.front().mTop;
                    now = rows;
                    return still;
                },
                5000);
        }
        const auto panes = Panes();
        if (!last && pane >= panes.size())
            return false;
        if (panes.empty())
            return false;
        ClickAt(kScanX + 8, (last ? panes.back() : panes[pane]).front().Centre());
        Settle();
        return true;
    }
    // The number of result rows that hold text, from the top.
    int ShownRows() const
    {
        int rows = 0;
        for (; rows < kListRows; ++rows) {
            const auto at = OnScreen(kNameColumnX, kFirstRowY + rows * kRowH - 7);
            int ink = 0;
            for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kNameColumnW, 14))
                ink += Brightest(pixel) > 0x90;
            if (ink < 6)
                break;
        }
        return rows;
    }
    std::vector<unsigned long> DetailColumn() const
    {
        const auto at = OnScreen(kDetailColumnX, kFirstRowY - 7);
        return mProbe.Grab(at.x, at.y, kDetailColumnW, 6 * kRowH);
    }
    // The list has redrawn after a click: its picture stays the same for half a second.
    void Settle()
    {
        std::vector<unsigned long> before;
        const auto at = OnScreen(kListX, kListTop);
        pvtest::PumpUntil(
            [&] {
                pvtest::PumpFor(500);
                std::vector<unsigned long> now = mProbe.Grab(at.x, at.y, 470, 470);
                const bool same = now == before;
                before = std::move(now);
                return same;
            },
            10000);
    }
    // The name of the preset a click on the row loads.
    std::string NameAtRow(int row)
    {
        const Loaded before = Current();
        ClickAt(kRowX, kFirstRowY + row * kRowH);
        const Loaded loaded = AwaitChange(before);
        return loaded.mName;
    }
    // The list shows the expected rows: as many (as far as the list shows
    // them), the first and the last shown the expected presets.
    void ExpectRows(const std::vector<std::string>& expected, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_FALSE(expected.empty()) << "the database lists presets for " << what;
        // The list keeps the loaded preset in view: it is scrolled back to its top.
        XMouse().Wheel(OnScreen(kRowX, kFirstRowY + 4 * kRowH), -3 * kListRows);
        Settle();
        const int shown = std::min<int>(static_cast<int>(expected.size()), kListRows);
        EXPECT_EQ(ShownRows(), shown);
        // A click on the row of the preset already loaded loads nothing: that row goes last.
        // The last row checked lies clear of the list's bottom edge, which scrolls on a click.
        std::vector<int> rows = {0};
        if (shown > 1)
            rows.push_back(std::min(shown, kListRows - 5) - 1);
        if (Current().mName == expected.front())
            std::reverse(rows.begin(), rows.end());
        for (const int row : rows)
            EXPECT_EQ(NameAtRow(row), expected[static_cast<size_t>(row)]) << "row " << row;
    }
};

} // namespace pvtest::browserhost
