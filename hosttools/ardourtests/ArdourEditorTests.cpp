// The plug-in's window inside Ardour 7's own program (ArdourDesktop.h): a
// musician's flows with the editor open, by mouse and keyboard through the X
// server, and what Ardour then reads from the plug-in through its Lua API.
// Each step leaves a picture of the screen under the test's data folder.
#include "ArdourDesktop.h"
#include "ArdourSession.h"
#include "NoteCompare.h"
#include "PresetBrowser/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Norvane::Test::Describe;
using Norvane::Test::MeasureNote;
using Norvane::Test::NoteDistanceDb;
using Norvane::Test::NoteSound;
using PvArdour::Desktop;
using PvArdour::Rect;
using PvArdour::WaitFor;

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kRate = 48000;
constexpr int kKey = 48;
// The editor's size at 100 % and at 85 %.
constexpr int kViewW = 1000, kViewH = 684;
constexpr int kView85W = 850, kView85H = 581;
constexpr int kView70W = 700, kView70H = 479;
constexpr int kView125W = 1250, kView125H = 855;
constexpr int kView150W = 1500, kView150H = 1026;

// Where the browser page puts what the test clicks, in editor coordinates at
// 100 %: the toolbar's next-preset and settings buttons, and the filter
// column scanned down its left edge for its panes' items (anything but the
// column's face, 12 px high at least; items less than 8 px apart form a pane,
// the second pane holds the playlists and "+ New playlist").
constexpr int kNextX = 136 + 286 + 14, kToolbarY = 8 + 14;
constexpr int kSettingsX = 136 + 456 + 16;
constexpr int kColumnTop = 44 + 130, kColumnH = 410, kScanX = 12, kScanW = 3;
constexpr uint32_t kColumnFace = 0x171e26, kToolbarFace = 0x1a222b;
// The settings menu opens below its button: its "Resize Window" entry, and
// the entry's submenu of sizes (70 % level with the entry, a size each 22 px
// below) to the right of it.
constexpr int kMenuX = 640, kResizeY = 142, kSubmenuX = 795, kSizeStep = 22;
// The result list's rows and the part of a row that holds the name; the
// toolbar's preset-name field; the search box; the pages' tabs.
constexpr int kRowX = 400, kFirstRowY = 44 + 62 + 11, kRowH = 22, kRowsToTry = 14;
constexpr int kNameColumnX = 262 + 28, kNameColumnW = 140;
constexpr int kNameX = 136 + 32 + 2, kNameY = 8 + 2, kNameW = 246, kNameH = 24;
constexpr int kSearchX = 10 + 100, kSearchY = 44 + 10 + 13;
constexpr int kBrowserPageX = 10 + 45, kSlot1PageX = 106 + 45, kPageY = 644 + 20;
// A playlist item's rename and delete buttons, shown while the pointer is
// over the item; the result header's first column button and the entry of
// its menu that it already shows.
constexpr int kItemEditX = 10 + 240 - 30, kItemDeleteX = 10 + 240 - 11;
constexpr int kColumnButtonX = 262 + 12 + 80, kHeaderButtonY = 44 + 10 + 31 + 9, kColumnEntryY = kHeaderButtonY + 30;
// An empty part of the information panel, where a click does nothing.
constexpr int kEmptyX = 860, kEmptyY = 590;
// The message popup's first button ("Ok"), found down a column through it.
constexpr int kPopupScanY = 200, kPopupScanH = 300, kPopupButtonColumn = 353;
constexpr uint32_t kPopupButtonFace = 0x3fc1c9;

// Ardour's mixer draws a plug-in's entry in a track's processor box red.
bool ProcessorRed(uint32_t p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return r > 0x50 && g < 0x48 && b < 0x48 && r - g > 0x28 && r - b > 0x28;
}

struct ItemRun {
    int mTop, mBottom;
    int Centre() const { return (mTop + mBottom) / 2; }
};

// What a bridge reply says for a key: the rest of its line "key ...".
std::string Field(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The macros' own titles, and the titles of a list that start as theirs do.
const std::vector<std::string> kMacroTitles = {"Macro 1", "Macro 2", "Macro 3", "Macro 4",
                                               "Macro 5", "Macro 6", "Macro 7", "Macro 8"};
std::vector<std::string> Macros(const std::vector<std::string>& titles)
{
    std::vector<std::string> macros;
    for (const std::string& title : titles)
        if (title.rfind("Macro ", 0) == 0)
            macros.push_back(title);
    return macros;
}

// The Lua that finds the track's processors in Ardour's interface.
const char* const kFind = R"(
local track = Session:route_by_name ("Synth")
local insert, notes, capture
for i = 0, 8 do
  local p = track:nth_plugin (i)
  if not p:isnil () then
    local name = p:display_name ()
    if name:find ("Polyvault 3") then insert = p:to_insert () end
    if name == "Polyvault Test Notes" then notes = p end
    if name == "Polyvault Test Capture" then capture = p end
  end
end
)";

class ArdourEditor : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string why;
        mBundle = PvArdour::HostedBundle(PV_BUNDLE_PATH, true, why);
        if (mBundle.empty())
            GTEST_SKIP() << why;
        if (!PvArdour::ArdourSession::Available() || !fs::exists(PvArdour::kArdour))
            GTEST_SKIP() << "Ardour 7 is not installed (" << PvArdour::kArdour << ", " << PvArdour::kLuaTool
                         << "): run scripts/install-deps.sh or apt-get install ardour";
        std::string missing;
        ASSERT_TRUE(Desktop::Available(missing)) << "missing " << missing << ": run scripts/install-deps.sh";
        const char* data = std::getenv("POLYVAULT_PROGRAMDATA");
        ASSERT_NE(data, nullptr);
        mData = data;
        mRoot = mData.parent_path();
        mShots = mRoot / "screens";
        std::error_code failed;
        fs::remove_all(mData, failed);
        fs::remove_all(mRoot / "sessions", failed);
        fs::remove_all(mShots, failed);
        fs::remove(mRoot / "known-faults.txt", failed);
        fs::create_directories(mShots, failed);
        // The factory library as the installer lays it out; the plug-in builds its database.
        const fs::path presets = mData / "Norvane" / "Presets";
        fs::create_directories(presets, failed);
        for (const auto& entry : fs::directory_iterator(fs::path(mBundle) / "Contents" / "preset", failed))
            if (entry.path().filename() != "db.db3")
                fs::copy(entry.path(), presets / entry.path().filename(), fs::copy_options::recursive, failed);
        // The preset a new instance starts on, when the test names one.
        if (!InitialPreset().empty())
            std::ofstream(presets / "presets.featured.xml")
                << "<rootnode version=\"1000000\"><item path=\"" << InitialPreset() << "\"/></rootnode>";
        std::string error;
        ASSERT_TRUE(mSession.Prepare(mRoot, mBundle, PV_ARDOUR_SCRIPTS, error)) << error;
        mSessionDir = mRoot / "sessions" / "editor";
        const PvArdour::RunResult made = mSession.Run("new", mSessionDir, {"save"});
        ASSERT_TRUE(made.mDone) << made.mOutput;

        ASSERT_TRUE(mDesktop.Start(mRoot, kScreenW, kScreenH, error)) << error;
        StartArdour();
    }
    // The featured list's path of the preset the session's instance starts
    // on; empty for the factory library's own initial preset.
    virtual std::string InitialPreset() const { return {}; }
    // Ardour on the session, its home prepared afresh, the bridge answering.
    void StartArdour()
    {
        std::string error;
        mBridge = mRoot / "bridge";
        ASSERT_TRUE(
            PvArdour::ArdourGui::PrepareHome(std::getenv("HOME"), PV_ARDOUR_SCRIPTS, mBridge, mDesktop.Screen(), error))
            << error;
        ASSERT_TRUE(mArdour.Start(mSessionDir / "check.ardour", mBridge, mRoot / "ardour.log"));
        const bool up = WaitFor([&] { return mDesktop.FindWindow("check - Ardour").has_value(); }, 90000, 200);
        ASSERT_TRUE(up) << "Ardour's window did not appear:\n" << Log();
        const auto ready = mArdour.Request("reply ('ready')", 30000);
        ASSERT_TRUE(ready && !ready->empty() && ready->front() == "ready") << "the bridge did not answer:\n" << Log();
    }
    void TearDown() override
    {
        mArdour.Stop();
        mDesktop.Stop();
    }

    std::string Log() const
    {
        const std::string log = PvArdour::ReadText(mRoot / "ardour.log");
        return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
    void Shot(const std::string& name) const
    {
        const fs::path file = mShots / (name + ".png");
        if (mDesktop.Shot(file))
            std::cout << "screen: " << file.string() << std::endl;
    }
    // A request that must answer; its reply lines (an "error" line fails the test).
    std::vector<std::string> Ask(const std::string& lua, int limitMs = 10000)
    {
        const auto reply = mArdour.Request(std::string(kFind) + lua, limitMs);
        if (!reply) {
            ADD_FAILURE() << "Ardour's interface did not run the request:\n" << lua;
            return {};
        }
        for (const std::string& line : *reply)
            if (line.rfind("error ", 0) == 0)
                ADD_FAILURE() << "the request failed: " << line << "\n" << lua;
        return *reply;
    }

    // The Polyvault window's plug-in view: Ardour's window of that name and
    // the view of `w` x `h` inside it.
    bool FindView(int w, int h, int limitMs)
    {
        return WaitFor(
            [&] {
                const auto top = mDesktop.FindWindow("Synth: Polyvault 3");
                if (!top)
                    return false;
                mPluginWindow = *top;
                const auto view = mDesktop.FindChildOfSize(*top, w, h);
                if (view)
                    mView = mDesktop.Geometry(*view);
                return view.has_value();
            },
            limitMs, 200);
    }
    // The mixer, and a double click on the plug-in's entry in the track's
    // strip: the second of the strip's red plug-in entries (the session has
    // the test notes before the plug-in and the test capture after it). The
    // plug-in's view then shows at `w` x `h`.
    void OpenEditor(int w, int h, const std::string& shot)
    {
        Ask("Editor:access_action ('Common', 'show-mixer') reply ('mixer')");
        Rect entry;
        const bool shown = WaitFor(
            [&] {
                const Rect screen = mDesktop.Screen();
                const auto pixels = mDesktop.Grab(screen);
                const auto red = [&](int x, int y) {
                    return ProcessorRed(pixels[static_cast<size_t>(y) * screen.mW + x]);
                };
                for (int y = 0; y < screen.mH && !pixels.empty(); ++y) {
                    int run = 0;
                    for (int x = 0; x < screen.mW; ++x) {
                        run = red(x, y) ? run + 1 : 0;
                        if (run < 40)
                            continue;
                        // The entries down that column of the strip.
                        const int column = x - 20;
                        std::vector<ItemRun> entries;
                        for (int down = y, start = -1; down < screen.mH; ++down) {
                            if (red(column, down) && start < 0)
                                start = down;
                            if (!red(column, down) && start >= 0) {
                                entries.push_back({start, down - 1});
                                start = -1;
                            }
                        }
                        if (entries.size() < 3)
                            return false;
                        entry = {column, entries[1].Centre(), 0, 0};
                        return true;
                    }
                }
                return false;
            },
            20000, 250);
        Shot(shot + "_mixer");
        ASSERT_TRUE(shown) << "no plug-in entries in the mixer";
        Desktop::Click(entry.mX, entry.mY, 2);
        const bool opened = FindView(w, h, 30000);
        // The view has drawn once its toolbar shows the toolbar's face.
        const bool drawn = opened && WaitFor(
                                         [&] {
                                             const auto pixels = mDesktop.Grab({mView.mX, mView.mY, mView.mW, 40});
                                             const auto face = std::count(pixels.begin(), pixels.end(), kToolbarFace);
                                             return face > static_cast<long>(pixels.size() / 3);
                                         },
                                         20000, 100);
        Shot(shot);
        ASSERT_TRUE(opened) << "the plug-in's window did not open at " << w << " x " << h << ": "
                            << (mPluginWindow ? mDesktop.Tree(mPluginWindow) : std::string("no window"));
        ASSERT_TRUE(drawn) << "the plug-in's view drew nothing";
    }
    void ClickView(int x, int y, int count = 1) const { Desktop::Click(mView.mX + x, mView.mY + y, count); }

    // The filter column's panes, each a list of its items' rows, in editor coordinates.
    std::vector<std::vector<ItemRun>> Panes() const
    {
        const auto pixels = mDesktop.Grab({mView.mX + kScanX, mView.mY + kColumnTop, kScanW, kColumnH});
        std::vector<std::vector<ItemRun>> panes;
        if (pixels.size() != static_cast<size_t>(kScanW * kColumnH))
            return panes;
        int start = -1;
        for (int y = 0; y <= kColumnH; ++y) {
            bool item = y < kColumnH;
            for (int x = 0; item && x < kScanW; ++x)
                item = pixels[static_cast<size_t>(y * kScanW + x)] != kColumnFace;
            if (item && start < 0)
                start = y;
            if (!item && start >= 0) {
                if (y - start >= 12) {
                    const ItemRun run{kColumnTop + start, kColumnTop + y - 1};
                    if (panes.empty() || run.mTop - panes.back().back().mBottom > 8)
                        panes.emplace_back();
                    panes.back().push_back(run);
                }
                start = -1;
            }
        }
        return panes;
    }

    // The pointer moved onto the point and left to rest there (an item shows
    // its buttons, a menu entry lights up), then a click.
    void Rest(int x, int y) const
    {
        Desktop::Move(mView.mX + x, mView.mY + y);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    void ClickResting(int x, int y) const
    {
        Rest(x, y);
        Desktop::ClickHere();
    }
    // Clicks into the search box and waits until it shows the keyboard
    // focus (its caret appears), as someone about to type would: keys typed
    // before the click has been handled go to the host's window instead.
    // The pointer rests over the box first, so that a look the box takes
    // under the pointer is not taken for the focus.
    bool ClickSearch() const
    {
        const Rect field{mView.mX + kSearchX - 96, mView.mY + kSearchY - 8, 150, 16};
        Rest(kSearchX, kSearchY);
        const auto before = mDesktop.Grab(field);
        Desktop::ClickHere();
        return WaitFor([&] { return mDesktop.Grab(field) != before; }, 5000, 50);
    }
    // The popup menus on the screen reach `count`.
    bool AwaitMenus(int count) const
    {
        return WaitFor([&] { return mDesktop.Popups() == count; }, 3000, 50);
    }
    std::vector<uint32_t> NameField() const
    {
        return mDesktop.Grab({mView.mX + kNameX, mView.mY + kNameY, kNameW, kNameH});
    }
    // The result rows from the top that show a name.
    int ShownRows() const
    {
        int rows = 0;
        for (; rows < kRowsToTry; ++rows) {
            const auto pixels =
                mDesktop.Grab({mView.mX + kNameColumnX, mView.mY + kFirstRowY + rows * kRowH - 6, kNameColumnW, 12});
            if (pixels.empty() || std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels[0]; }))
                break;
        }
        return rows;
    }
    // The rows shown settle on `count` (the list resolves a click after 400 ms).
    bool AwaitRows(int count) const
    {
        return WaitFor([&] { return ShownRows() == count; }, 5000, 100);
    }
    // The message popup's "Ok" button: the top of its face down the scanned column.
    std::optional<int> PopupButtonY() const
    {
        const auto pixels = mDesktop.Grab({mView.mX + kPopupButtonColumn, mView.mY + kPopupScanY, 1, kPopupScanH});
        for (size_t y = 0; y < pixels.size(); ++y)
            if (pixels[y] == kPopupButtonFace)
                return kPopupScanY + static_cast<int>(y);
        return std::nullopt;
    }
    // The settings menu's "Resize Window" submenu and its entry `entry` (0
    // for 70 %) chosen, the editor drawn at `scale` while it is chosen.
    void ChooseSize(double scale, int entry, const std::string& shot)
    {
        const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
        const int menus = mDesktop.Popups();
        ClickView(at(kSettingsX), at(kToolbarY));
        const bool menu = AwaitMenus(menus + 1);
        if (!menu)
            Shot(shot + "_no_menu");
        ASSERT_TRUE(menu) << "no settings menu";
        Rest(at(kMenuX + 20), at(kResizeY));
        const bool submenu = AwaitMenus(menus + 2);
        if (!submenu)
            Shot(shot + "_no_submenu");
        ASSERT_TRUE(submenu) << "no sizes submenu";
        Rest(at(kSubmenuX), at(kResizeY + entry * kSizeStep));
        Shot(shot + "_menu");
        Desktop::ClickHere();
        EXPECT_TRUE(AwaitMenus(menus)) << "the menus stayed open";
    }

    // The playlists of the user's playlist file, and of the database (a line
    // each: name|its presets).
    std::string PlaylistFile() const
    {
        return PvArdour::ReadText(mData / "Norvane" / "Presets" / "User" / "plugin.playlist.xml");
    }
    std::string DatabasePlaylists() const
    {
        const fs::path file = mData / "Norvane" / "Presets" / "db.db3";
        std::string names;
        if (!fs::exists(file))
            return names;
        try {
            Norvane::JuceNorvaneLib::Database database(file.string(), false);
            database.Execute(
                "SELECT l.name || '|' || IFNULL((SELECT GROUP_CONCAT(name, ',') FROM (SELECT i.name FROM "
                "Preset_Playlists e JOIN Preset_Id i ON e.preset_key = i.key_id WHERE e.playlist_key = l.key_id "
                "ORDER BY e.idx)), '') FROM Playlists l ORDER BY l.idx",
                [](void* context, int columns, char** values, char**) {
                    if (columns > 0 && values[0])
                        *static_cast<std::string*>(context) += std::string(values[0]) + "\n";
                    return 0;
                },
                &names);
        } catch (const std::exception& failure) {
            names += std::string("(") + failure.what() + ")";
        }
        return names;
    }

    // Where the transport stands, in samples.
    long Position()
    {
        const auto lines = Ask("reply ('at', Session:transport_sample ())");
        const std::string at = Field(lines, "at");
        return at.empty() ? -1 : std::atol(at.c_str());
    }
    bool WaitForPosition(long sample, int limitMs = 20000)
    {
        return WaitFor([&] { return Position() >= sample; }, limitMs, 50);
    }

    // Stops the capture and the transport; what the capture kept since it
    // was cleared (the track's first channel, from the session's start),
    // passed through a file in the session's folder.
    std::vector<float> StopAndTakeCapture(const std::string& name)
    {
        const fs::path raw = mSessionDir / (name + ".raw");
        Ask(R"(
ARDOUR.LuaAPI.set_processor_param (capture, 0, 0)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local shmem = capture:to_insert ():plugin (0):to_luaproc ():shmem ()
local count = shmem:to_int (0):array ()[1]
local samples = shmem:to_float (1):array ()
local file = io.open (")" +
                raw.string() + R"(", "wb")
local chunk = {}
for n = 1, count do
  chunk[#chunk + 1] = string.pack ("<f", samples[n])
  if #chunk == 4096 then file:write (table.concat (chunk)) chunk = {} end
end
file:write (table.concat (chunk))
file:close ()
reply ('kept', count))",
            30000);
        const std::string bytes = PvArdour::ReadText(raw);
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }

    // The parameters' titles as Ardour lists them (its automation menu), by index.
    std::vector<std::string> Titles()
    {
        const auto lines = Ask(R"(
local plug = insert:plugin (0)
for i = 0, plug:parameter_count () - 1 do
  reply ("title " .. plug:parameter_label (i))
end)");
        std::vector<std::string> titles;
        for (const std::string& line : lines)
            if (line.rfind("title ", 0) == 0)
                titles.push_back(line.substr(6));
        return titles;
    }

    Desktop mDesktop;
    PvArdour::ArdourSession mSession;
    PvArdour::ArdourGui mArdour;
    fs::path mData, mRoot, mShots, mSessionDir, mBridge;
    std::string mBundle; // the bundle Ardour hosts
    unsigned long mPluginWindow = 0;
    Rect mView;
};

// The editor opened from Ardour's mixer; a playlist made by typing its name,
// filled by a drag, chosen, renamed and deleted; the next preset by its button
// with a note 0.1 s after the press; the parameter titles Ardour reads; the
// click after a menu was used or dismissed; "Tine Piano" unmarked after its
// slot's page opened; the window at 85 % from the settings menu, kept when
// the session is reopened, then at 70 %, 100 %, 125 %, 150 % and 100 %.
TEST_F(ArdourEditor, TheEditorsFlowsWorkInsideArdour)
{
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kViewW, kViewH, "1_editor_open"));

    // The library is listed once the browser shows the playlists' pane.
    std::vector<std::vector<ItemRun>> panes;
    ASSERT_TRUE(WaitFor(
        [&] {
            panes = Panes();
            return panes.size() >= 2;
        },
        90000, 500))
        << "the browser's filter column shows " << panes.size() << " panes";
    Shot("2_browser");

    {
        SCOPED_TRACE("a playlist typed into \"+ New playlist\"");
        const int entryY = panes[1].front().Centre();
        ClickView(kScanX + 40, entryY);
        // The field opens over the entry: its pixels change.
        const Rect field{mView.mX + kScanX, mView.mY + entryY - 6, 200, 12};
        const auto before = mDesktop.Grab(field);
        WaitFor([&] { return mDesktop.Grab(field) != before; }, 3000, 50);
        Desktop::Xdotool("type --delay 60 'Live Set'");
        Shot("3_playlist_typed");
        Desktop::Xdotool("key Return");
        const bool inFile =
            WaitFor([&] { return PlaylistFile().find("name=\"Live Set\"") != std::string::npos; }, 10000);
        const bool inDatabase =
            WaitFor([&] { return DatabasePlaylists().find("Live Set") != std::string::npos; }, 5000);
        Shot("4_playlist_made");
        EXPECT_TRUE(inFile) << "plugin.playlist.xml: " << PlaylistFile();
        EXPECT_TRUE(inDatabase) << "the database's playlists: " << DatabasePlaylists();
    }

    {
        SCOPED_TRACE("the playlist filled by a drag, chosen, renamed by typing and deleted");
        panes = Panes();
        ASSERT_GE(panes.size(), 2u);
        ASSERT_EQ(panes[1].size(), 2u) << "the playlist's item and \"+ New playlist\"";
        const int itemY = panes[1].front().Centre();
        // The third result ("Bell Garden") dragged onto the playlist's item.
        const int fromX = mView.mX + kRowX, fromY = mView.mY + kFirstRowY + 2 * kRowH;
        std::string drag =
            "mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.4 mousedown 1";
        for (int step = 1; step <= 12; ++step)
            drag += " sleep 0.03 mousemove " + std::to_string(fromX + (mView.mX + kScanX + 60 - fromX) * step / 12) +
                    " " + std::to_string(fromY + (mView.mY + itemY - fromY) * step / 12);
        Desktop::Xdotool(drag + " sleep 0.3 mouseup 1");
        EXPECT_TRUE(WaitFor([&] { return DatabasePlaylists() == "Live Set|Bell Garden\n"; }, 5000))
            << "the database's playlists: " << DatabasePlaylists();
        // Chosen: the list shows its one preset.
        ClickView(kScanX + 60, itemY);
        EXPECT_TRUE(AwaitRows(1)) << "the chosen playlist's list shows " << ShownRows() << " rows";
        Shot("4_playlist_chosen");
        // Renamed: the item's edit button opens its name (without its number) for typing.
        ClickResting(kItemEditX, itemY);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Shot("4_playlist_rename_open");
        std::string erase = "key --delay 40 End";
        for (int i = 0; i < 8; ++i)
            erase += " BackSpace";
        Desktop::Xdotool(erase);
        Desktop::Xdotool("type --delay 60 'Encore'");
        Shot("4_playlist_rename_typed");
        Desktop::Xdotool("key Return");
        EXPECT_TRUE(WaitFor([&] { return DatabasePlaylists() == "Encore|Bell Garden\n"; }, 5000))
            << "the database's playlists: " << DatabasePlaylists();
        EXPECT_TRUE(WaitFor([&] { return PlaylistFile().find("name=\"Encore\"") != std::string::npos; }, 5000))
            << "plugin.playlist.xml: " << PlaylistFile();
        EXPECT_EQ(ShownRows(), 1) << "the renamed playlist stays chosen";
        // Deleted once the message popup's "Ok" confirms.
        ClickResting(kItemDeleteX, itemY);
        std::optional<int> ok;
        ASSERT_TRUE(WaitFor([&] { return (ok = PopupButtonY()).has_value(); }, 3000, 100)) << "the deletion asks first";
        Shot("4_playlist_delete_asked");
        EXPECT_NE(DatabasePlaylists(), "") << "nothing deleted before the answer";
        ClickResting(kPopupButtonColumn + 40, *ok + 14);
        EXPECT_TRUE(WaitFor([&] { return DatabasePlaylists().empty(); }, 5000))
            << "the database's playlists: " << DatabasePlaylists();
        EXPECT_TRUE(WaitFor([&] { return PlaylistFile().find("<playlist") == std::string::npos; }, 5000))
            << "plugin.playlist.xml: " << PlaylistFile();
        EXPECT_TRUE(AwaitRows(kRowsToTry)) << "every preset listed again: " << ShownRows() << " rows";
        Shot("4_playlist_deleted");
    }

    const std::vector<std::string> titlesBefore = Titles();
    {
        SCOPED_TRACE("the next preset by its button, a note 0.1 s after the press");
        // The test notes play only their cues; the capture keeps the track's
        // output from the session's start.
        Ask(R"(
ARDOUR.LuaAPI.set_processor_param (notes, 3, 15999999)
capture:to_insert ():plugin (0):to_luaproc ():shmem ():clear ()
ARDOUR.LuaAPI.set_processor_param (capture, 0, 1)
Session:goto_start (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
reply ('rolling'))");
        ASSERT_TRUE(WaitForPosition(kRate / 2)) << "the transport did not roll";
        // A note on the preset before the step.
        const auto cue = [&](const std::string& when) {
            return std::atol(Field(Ask("local at = Session:transport_sample () + " + when +
                                       "\nARDOUR.LuaAPI.set_processor_param (notes, 3, at)\nreply ('cue', at)"),
                                   "cue")
                                 .c_str());
        };
        const long before = cue("4800");
        ASSERT_TRUE(WaitForPosition(before + kRate));
        // The press and the note's cue in one turn of Ardour's interface
        // thread: the press reaches the plug-in as soon as the turn ends, the
        // note 0.1 s later (within a block of the playhead Ardour reports).
        const long stepped =
            std::atol(Field(Ask("os.execute (\"/usr/bin/xdotool mousemove --sync " + std::to_string(mView.mX + kNextX) +
                                " " + std::to_string(mView.mY + kToolbarY) +
                                " click 1\")\nlocal at = Session:transport_sample () + 4800\n"
                                "ARDOUR.LuaAPI.set_processor_param (notes, 3, at)\nreply ('cue', at)"),
                            "cue")
                          .c_str());
        ASSERT_TRUE(WaitForPosition(stepped + 2 * kRate));
        Shot("5_next_preset");
        const long settled = cue("4800");
        ASSERT_TRUE(WaitForPosition(settled + kRate));
        const std::vector<float> samples = StopAndTakeCapture("step");
        ASSERT_GE(static_cast<long>(samples.size()), settled + kRate) << "kept " << samples.size();
        // A note that comes while the new preset loads waits for it, so its
        // sound is looked for over a second after its cue.
        const auto note = [&](long at) { return MeasureNote(samples.data() + at, kRate, kRate, kKey); };
        // The note's sound in its last tenth of a second before release: a note
        // cut short by the load has none.
        const auto tail = [&](long at) {
            double energy = 0.0;
            for (long i = at + 4 * kRate / 10; i < at + kRate / 2; ++i)
                energy += static_cast<double>(samples[static_cast<size_t>(i)]) * samples[static_cast<size_t>(i)];
            return 10.0 * std::log10(std::max(energy / (kRate / 10), 1e-24));
        };
        const NoteSound old = note(before), first = note(stepped), next = note(settled);
        std::cout << "before the step: " << Describe(old) << "\n0.1 s after the press: " << Describe(first) << ", tail "
                  << tail(stepped) << " dB\nlater on the new preset: " << Describe(next) << ", tail " << tail(settled)
                  << " dB" << std::endl;
        EXPECT_GT(NoteDistanceDb(old, next), 6.0) << "the step loaded no other sound";
        // A note played while the new preset loads waits for it and sounds
        // on it whole, as a later note does.
        std::ostringstream heard;
        heard << "0.1 s after the press: " << Describe(first) << ", its last tenth " << tail(stepped)
              << " dB; on the new preset: " << Describe(next) << ", its last tenth " << tail(settled) << " dB";
        EXPECT_TRUE(NoteDistanceDb(first, next) < 3.0 && tail(stepped) > tail(settled) - 6.0)
            << "a note 0.1 s after the next-preset press is cut or does not play the new preset: " << heard.str();
    }

    {
        SCOPED_TRACE("the parameter titles Ardour reads");
        const std::vector<std::string> titles = Titles();
        ASSERT_FALSE(titles.empty());
        const auto has = [&](const std::string& title) {
            return std::find(titles.begin(), titles.end(), title) != titles.end();
        };
        std::string listed;
        {
            std::ofstream all(mShots / "titles.txt");
            for (size_t i = 0; i < titles.size(); ++i) {
                const std::string before = i < titlesBefore.size() ? titlesBefore[i] : "";
                all << i << "\t" << titles[i] << "\t" << before << "\n";
                listed += "\n  " + titles[i] + (before != titles[i] ? " (before the step: " + before + ")" : "");
            }
        }
        for (const char* title : {"Slot 1 Volume", "Send 1 Type", "Master Volume"})
            EXPECT_TRUE(has(title)) << "no parameter titled \"" << title << "\":" << listed;
        for (const std::string& title : titles)
            EXPECT_EQ(title.find('_'), std::string::npos) << "an internal name as a title: " << title;
        // The volumes' values as Ardour reads them (the plug-in's plain
        // range): decibels, below and above unity.
        const auto ranges = Ask(R"(
local plug = insert:plugin (0)
for i = 0, plug:parameter_count () - 1 do
  local title = plug:parameter_label (i)
  if title == "Slot 1 Volume" or title == "Master Volume" then
    local _, refs = plug:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
    reply ("range " .. refs[2].lower .. " " .. refs[2].upper .. " " .. title)
  end
end)");
        int volumes = 0;
        for (const std::string& line : ranges) {
            double lower = 0.0, upper = 0.0;
            if (std::sscanf(line.c_str(), "range %lf %lf", &lower, &upper) != 2)
                continue;
            ++volumes;
            EXPECT_TRUE(lower <= -40.0 && upper > 0.0 && upper <= 24.0) << "not a range in dB: " << line;
        }
        EXPECT_EQ(volumes, 2) << Joined(ranges);
        // Ardour reads the titles once, when it makes the plug-in (before it
        // restores a saved state), and does nothing with restartComponent's
        // titles flag: there the macros keep their own titles, true whatever
        // preset is loaded, and not the names of the first preset's macros
        // ("Brightness", "Space") once "Bass and Keys" names them "Bass Bite"
        // and "Piano Tone".
        EXPECT_EQ(Macros(titlesBefore), kMacroTitles) << "the macros' titles before the step:" << listed;
        EXPECT_EQ(Macros(titles), kMacroTitles) << "the macros' titles after the step:" << listed;
        for (const char* name : {"Brightness", "Space", "Bass Bite", "Piano Tone"})
            EXPECT_FALSE(has(name)) << "a preset's macro name as a title: " << name;
        // A title that is one run of capitalised words is an internal name.
        std::string internal;
        for (const std::string& title : titles)
            if (title.find(' ') == std::string::npos &&
                std::count_if(title.begin(), title.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) >= 3)
                internal += " \"" + title + "\"";
        EXPECT_TRUE(internal.empty()) << "parameters titled by their internal names:" << internal;
    }

    {
        SCOPED_TRACE("the click after a menu was used or dismissed");
        // Each menu is a window of its own over the editor.
        const int menus = mDesktop.Popups();
        enum Way { kEntry, kBeside, kEscape };
        const struct {
            const char* mWhat;
            int mOpenerX, mOpenerY;
            Way mWay;
            int mNextX, mNextY;
        } cases[] = {
            {"a column's entry chosen, then the gear", kColumnButtonX, kHeaderButtonY, kEntry, kSettingsX, kToolbarY},
            {"the gear's menu dismissed by a click beside it, then a column", kSettingsX, kToolbarY, kBeside,
             kColumnButtonX, kHeaderButtonY},
            {"the gear's menu dismissed by Escape, then the gear", kSettingsX, kToolbarY, kEscape, kSettingsX,
             kToolbarY},
            {"a column's entry chosen, then the column", kColumnButtonX, kHeaderButtonY, kEntry, kColumnButtonX,
             kHeaderButtonY},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mWhat);
            const auto name = NameField();
            ClickView(c.mOpenerX, c.mOpenerY);
            const bool opener = AwaitMenus(menus + 1);
            if (!opener)
                Shot("6_dead_opener");
            ASSERT_TRUE(opener) << "the menu did not open";
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (c.mWay == kEntry)
                ClickResting(kColumnButtonX, kColumnEntryY);
            else if (c.mWay == kBeside)
                ClickView(kEmptyX, kEmptyY);
            else
                Desktop::Xdotool("key Escape");
            ASSERT_TRUE(AwaitMenus(menus)) << "the menu did not close";
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ClickView(c.mNextX, c.mNextY);
            const bool opened = AwaitMenus(menus + 1);
            if (!opened)
                Shot("6_dead_click");
            EXPECT_TRUE(opened) << "the next click did not open the menu of the control under it";
            // Closed again by a click beside it.
            ClickView(kEmptyX, kEmptyY);
            EXPECT_TRUE(AwaitMenus(menus));
            // A click meant for a menu that falls through to the list would
            // load its preset within the list's 400 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            const auto after = NameField();
            if (after != name) {
                PvArdour::WritePng(mShots / "6_name_before.png", name, kNameW, kNameH);
                PvArdour::WritePng(mShots / "6_name_after.png", after, kNameW, kNameH);
            }
            EXPECT_EQ(after, name) << "a preset loaded";
        }
    }

    {
        SCOPED_TRACE("\"Tine Piano\" stays unmarked when a slot's page opens");
        const auto before = NameField();
        const bool focused = ClickSearch();
        if (!focused)
            Shot("7_search_unfocused");
        ASSERT_TRUE(focused) << "the search box shows no focus after a click into it";
        Desktop::Xdotool("type --delay 40 'Tine Piano'");
        const bool listed = AwaitRows(1);
        if (!listed)
            Shot("7_search_typed");
        ASSERT_TRUE(listed) << "the search lists " << ShownRows() << " rows";
        ClickView(kRowX, kFirstRowY);
        ASSERT_TRUE(WaitFor([&] { return NameField() != before; }, 5000, 100)) << "no preset loaded";
        // The name field settles once the load has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto loaded = NameField();
        Shot("7_tine_piano");
        for (int visit = 1; visit <= 2; ++visit) {
            ClickView(kSlot1PageX, kPageY);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            Shot("7_tine_piano_slot1_" + std::to_string(visit));
            EXPECT_EQ(NameField(), loaded) << "the name changed (a modified mark) when Slot 1 opened, visit " << visit;
            ClickView(kBrowserPageX, kPageY);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // The search emptied for the flows that follow.
        EXPECT_TRUE(ClickSearch()) << "the search box shows no focus after a click into it";
        Desktop::Xdotool("key ctrl+a BackSpace");
    }

    {
        SCOPED_TRACE("the window resized to 85 % from the settings menu");
        ASSERT_NO_FATAL_FAILURE(ChooseSize(1.0, 1, "8_size_85"));
        const bool resized = FindView(kView85W, kView85H, 10000);
        Shot("8_resized_85");
        EXPECT_TRUE(resized) << "the plug-in's view is not 850 x 581: " << mDesktop.Tree(mPluginWindow);
        const Rect window = mDesktop.Geometry(mPluginWindow);
        std::cout << "Ardour's plug-in window: " << window.mW << " x " << window.mH << std::endl;
        EXPECT_EQ(window.mW, kView85W) << "Ardour's window did not follow the view";
    }

    {
        SCOPED_TRACE("the size kept: Ardour reopened on the saved session opens the editor at 85 %");
        Ask("Session:save_state ('', false, false, false, false, false) reply ('saved')", 30000);
        mArdour.Stop();
        const fs::path preferences = mData / "Norvane" / "polyvault2_vst3" / "tmp" / "plugin.pref.xml";
        EXPECT_TRUE(WaitFor(
            [&] {
                return PvArdour::ReadText(preferences).find("name=\"GUI Size\" value=\"0.200000\"") !=
                       std::string::npos;
            },
            5000))
            << "the preferences: " << PvArdour::ReadText(preferences);
        ASSERT_NO_FATAL_FAILURE(StartArdour());
        ASSERT_NO_FATAL_FAILURE(OpenEditor(kView85W, kView85H, "9_reopened_85"));
        EXPECT_EQ(Macros(Titles()), kMacroTitles) << "the macros' titles after the session was reopened";
    }

    // The other sizes from the settings menu, each from the one before: 70 %,
    // 100 %, then 125 % and 150 % (both fit the 1920 x 1080 screen) and back
    // to 100 %.
    struct Size {
        double mFrom;
        int mEntry, mW, mH;
        const char* mName;
    };
    const Size sizes[] = {{0.85, 0, kView70W, kView70H, "10_70"},    {0.7, 2, kViewW, kViewH, "11_100"},
                          {1.0, 3, kView125W, kView125H, "12_125"},  {1.25, 4, kView150W, kView150H, "13_150"},
                          {1.5, 2, kViewW, kViewH, "14_100"}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::string("the size chosen: ") + size.mName);
        const std::string step(size.mName, 3), percent(size.mName + 3);
        ASSERT_NO_FATAL_FAILURE(ChooseSize(size.mFrom, size.mEntry, step + "size_" + percent));
        EXPECT_TRUE(FindView(size.mW, size.mH, 10000))
            << "the plug-in's view is not " << size.mW << " x " << size.mH << ": " << mDesktop.Tree(mPluginWindow);
        Shot(step + "resized_" + percent);
    }
}

} // namespace

namespace {

// A standard MIDI file of one track: (seconds, message) at 120 beats a
// minute and 480 ticks a beat.
std::string MidiFile(const std::vector<std::pair<double, std::vector<uint8_t>>>& events)
{
    std::string track;
    const auto variable = [&](uint32_t v) {
        std::string bytes(1, static_cast<char>(v & 0x7F));
        while (v >>= 7)
            bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        track += bytes;
    };
    track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7); // 500000 us a beat
    uint32_t last = 0;
    for (const auto& [seconds, message] : events) {
        const auto tick = static_cast<uint32_t>(std::lround(seconds * 960.0));
        variable(tick - last);
        last = tick;
        track.append(message.begin(), message.end());
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    const auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" + be32(track.size()) + track;
}

// The session's instance starts on the digital workstation's lead, whose
// wheel brings in vibrato and whose pitch bend spans a whole tone.
class ArdourControllers : public ArdourEditor {
  protected:
    std::string InitialPreset() const override { return "/Tyndal Zorv/Factory/Factory/Octave Lead"; }
};

} // namespace

// A MIDI file imported onto the plug-in's track, as a new user brings in a
// part: its region holds a bend, a passage under the sustain pedal and a
// move of the modulation wheel, which Ardour plays as controllers through
// the plug-in's MIDI mapping to its processor.
TEST_F(ArdourControllers, AMidiRegionsBendPedalAndWheelPlay)
{
    constexpr uint8_t kA3 = 57;
    const fs::path file = mRoot / "controllers.mid";
    std::ofstream(file, std::ios::binary) << MidiFile({
        {0.5, {0x90, kA3, 100}},
        {1.0, {0xE0, 0x7F, 0x7F}},
        {1.5, {0xE0, 0x00, 0x40}},
        {2.0, {0x80, kA3, 0}},
        {3.0, {0xB0, 64, 127}},
        {3.2, {0x90, kA3, 100}},
        {3.7, {0x80, kA3, 0}},
        {4.7, {0xB0, 64, 0}},
        {5.7, {0x90, kA3, 100}},
        {6.2, {0xB0, 1, 127}},
        {7.2, {0xB0, 1, 0}},
        {7.7, {0x80, kA3, 0}},
    });
    // Imported as a region, which goes onto the track at the session's start.
    Ask(R"(
local files = C.StringVector ()
files:push_back (")" +
            file.string() + R"(")
local pos = Temporal.timepos_t (0)
Editor:do_import (files, Editing.ImportDistinctFiles, Editing.ImportAsRegion, ARDOUR.SrcQuality.SrcBest,
  ARDOUR.MidiTrackNameSource.SMFTrackName, ARDOUR.MidiTempoMapDisposition.SMFTempoIgnore, pos,
  ARDOUR.PluginInfo (), ARDOUR.Track (), false)
local playlist = track:to_track ():playlist ()
for _, r in ARDOUR.RegionFactory.regions ():iter () do
  if not r:to_midiregion ():isnil () then
    playlist:add_region (ARDOUR.RegionFactory.clone_region (r, false, false), pos, 1, false)
  end
end
reply ('regions', playlist:region_list ():size ()))",
        30000);
    ASSERT_EQ(Field(Ask("reply ('regions', track:to_track ():playlist ():region_list ():size ())"), "regions"), "1")
        << "the file's region is not on the track";
    Shot("controllers_region");
    // The region's MIDI goes to the plug-in: the test notes, which play their
    // own, leave the track; the capture keeps the track's output.
    Ask(R"(
track:remove_processor (notes, nil, true)
capture:to_insert ():plugin (0):to_luaproc ():shmem ():clear ()
ARDOUR.LuaAPI.set_processor_param (capture, 0, 1)
Session:goto_start (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
reply ('rolling'))");
    ASSERT_TRUE(WaitForPosition(9 * kRate, 30000)) << "the transport did not roll";
    const std::vector<float> x = StopAndTakeCapture("controllers");
    ASSERT_GE(x.size(), static_cast<size_t>(8 * kRate));

    const auto at = [](double seconds) { return static_cast<size_t>(seconds * kRate); };
    const auto level = [&](double from, double to) {
        double sum = 0.0;
        for (size_t i = at(from); i < at(to); ++i)
            sum += static_cast<double>(x[i]) * x[i];
        return 10.0 * std::log10(std::max(sum / static_cast<double>(at(to) - at(from)), 1e-24));
    };
    // The pitch over a stretch: the strongest of the first six harmonics near A3.
    const auto pitch = [&](double from, double to, double around) {
        const auto harmonics = [&](double f) {
            double sum = 0.0;
            for (int h = 1; h <= 6; ++h)
                sum += Norvane::Test::HannMagnitude(x.data() + at(from), at(to) - at(from), kRate, h * f);
            return sum;
        };
        return Norvane::Test::StrongestFrequency(harmonics, around, 100.0, std::exp2(1.0 / 1200.0), 14);
    };
    const double a3 = 220.0;
    const double plain = pitch(0.7, 0.95, a3), bent = pitch(1.2, 1.45, a3 * std::exp2(200.0 / 1200.0));
    const double bendCents = 1200.0 * std::log2(bent / plain);
    // A quarter second after each release: without the pedal, under it, once it rose.
    const double released = level(2.2, 2.3), sustained = level(3.9, 4.0), risen = level(5.3, 5.4);
    // The wheel's vibrato: how far the pitch of 50 ms stretches strays around its mean.
    const auto spread = [&](double from, double to) {
        double low = 1e9, high = 0.0;
        for (double t = from; t + 0.05 <= to; t += 0.025) {
            const double f = pitch(t, t + 0.05, a3);
            low = std::min(low, f), high = std::max(high, f);
        }
        return 1200.0 * std::log2(high / low);
    };
    const double still = spread(5.8, 6.2), wheel = spread(6.6, 7.2);
    std::cout << "bend " << bendCents << " cents; a quarter second after the release " << released
              << " dB, under the pedal " << sustained << " dB, after it rose " << risen << " dB; pitch spread " << still
              << " cents, with the wheel " << wheel << " cents" << std::endl;
    EXPECT_NEAR(bendCents, 200.0, 15.0) << "the region's bend";
    EXPECT_GE(sustained, released + 6.0) << "the region's pedal";
    EXPECT_LE(risen, sustained - 20.0) << "the note goes on after the pedal rose";
    EXPECT_GE(wheel, still + 10.0) << "the region's wheel brings in no vibrato";
}
