// The plug-in in the strict host (StrictHost.h): the browser's flows with the
// editor open, program changes and restored states, each many times in a row
// while the audio thread processes at the sample rate's pace and queries the
// controller under the host's process lock. Every call the plug-in makes into
// the host must come on the host's UI thread, outside the plug-in's guard; a
// call that hangs ends the program through the host's watchdog.
// GoogleTest before Xlib, whose macros take some of its names.
#include <gtest/gtest.h>

#include "BrowserLayout.h"
#include "FactoryLibraryCopy.h"
#include "NoteCompare.h"
#include "StateArchiveTexts.h"
#include "StrictHost.h"
#include "WaitScale.h"
#include "X11Probe.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace pvtest::browserhost;
using pvtest::kEditorX;
using pvtest::kEditorY;

// Rounds of each flow; PV_STRICT_ROUNDS sets fewer for a quick look.
int Rounds()
{
    const char* text = std::getenv("PV_STRICT_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 50;
}

// The user's playlist the host's program changes select from: position N
// holds kPlaylist[N], presets of one and of two instruments, with the
// instrument each puts on slot 1.
struct PlaylistEntry {
    const char* mPath;
    int mSlotOne;
};
constexpr int kHalvex = 26;
constexpr int kOrmondDovetail = 27;
const PlaylistEntry kPlaylist[] = {
    {"/Polyvault 3/Factory/Factory/Tide and Tines", kHalvex},
    {"/Ormond Dovetail Zorv/Factory/Factory/Round Bass", kOrmondDovetail},
    {"/Polyvault 3/Factory/Factory/Bass and Keys", kOrmondDovetail},
    {"/Halvex Zorv/Factory/Factory/Felt Piano", kHalvex},
    {"/Polyvault 3/Factory/Factory/Bell Garden", kOrmondDovetail},
    {"/Ormond Dovetail Zorv/Factory/Factory/Gate Pluck", kOrmondDovetail},
    {"/Polyvault 3/Factory/Factory/Pluck Duo", kOrmondDovetail},
    {"/Halvex Zorv/Factory/Factory/Warm Pad", kHalvex},
    {"/Ormond Dovetail Zorv/Factory/Factory/Soft Strings", kOrmondDovetail},
};
constexpr int kPlaylistSize = static_cast<int>(std::size(kPlaylist));
// A second playlist (bank select 1), with the clavichord and an empty place.
constexpr int kStrumek = 23;
const PlaylistEntry kKeysPlaylist[] = {
    {"/Ormond Dovetail Zorv/Factory/Factory/Round Bass", kOrmondDovetail},
    {"/Strumek Zorv/Factory/Factory/Bright Bite", kStrumek},
    {nullptr, 0},
    {"/Halvex Zorv/Factory/Factory/Felt Piano", kHalvex},
};

std::string PlaylistName(int position)
{
    const std::string path = kPlaylist[position].mPath;
    return path.substr(path.rfind('/') + 1);
}

// A fresh data root holding a copy of the bundle's factory library and the
// playlist above, made once per process before the first instance.
bool PrepareDataRoot()
{
    static const bool prepared = [] {
        const char* home = std::getenv("HOME");
        if (!home)
            return false;
        const fs::path root = fs::path(home) / "strict-host-data-root";
        std::error_code failed;
        fs::remove_all(root, failed);
        const fs::path presets = root / "Norvane" / "Presets";
        const bool copied = PvStrict::CopyFactoryLibrary(PV_BUNDLE_PATH, presets);
        std::ofstream playlist(presets / "User" / "plugin.playlist.xml");
        playlist << "<rootnode><playlist idx=\"0\" name=\"Set\">";
        for (int i = 0; i < kPlaylistSize; ++i)
            playlist << "<item idx=\"" << i << "\" path=\"" << kPlaylist[i].mPath << "\"/>";
        playlist << "</playlist><playlist idx=\"1\" name=\"Keys\">";
        for (size_t i = 0; i < std::size(kKeysPlaylist); ++i)
            if (kKeysPlaylist[i].mPath)
                playlist << "<item idx=\"" << i << "\" path=\"" << kKeysPlaylist[i].mPath << "\"/>";
        playlist << "</playlist></rootnode>";
        playlist.close();
        // The toolkit asks for the system's file chooser, an outside program
        // (zenity or kdialog) where one is installed: the folders holding one
        // leave the search path, so the tests drive the toolkit's own dialog.
        std::string kept;
        std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
        for (std::string folder; std::getline(folders, folder, ':');)
            if (!fs::exists(fs::path(folder) / "zenity", failed) && !fs::exists(fs::path(folder) / "kdialog", failed))
                kept += (kept.empty() ? "" : ":") + folder;
        return copied && !failed && playlist && setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1) == 0 &&
               setenv("PATH", kept.c_str(), 1) == 0;
    }();
    return prepared;
}

// The first text of the identifier at the head of the controller's state
// archive (the header and two class infos, then each text as its byte count,
// a blank and its bytes): the current preset's name.
std::string PresetNameIn(const std::string& controllerState)
{
    const std::vector<std::string> texts = PvHost::IdentifierTexts(controllerState, 1);
    return texts.empty() ? std::string() : texts[0];
}

// The instruments of slots 1 and 2 in the processor's state archive; -1 when it does not say.
int SlotOneInstrument(const std::string& component)
{
    static const std::regex slots(R"( 2 7 0  0  (\d+) .*? 0  0  (\d+) )");
    std::smatch match;
    return std::regex_search(component, match, slots) ? std::stoi(match[1]) : -1;
}

// The processor's state with another instrument on slot 1: the first slot
// identifier (after its class version) holds the instrument as its third field.
std::string WithSlotOneInstrument(const std::string& component, int instrument)
{
    static const std::regex first(R"( 2 (\d+) 0  0  (\d+) 0  \d+ )");
    std::smatch match;
    if (!std::regex_search(component, match, first))
        return {};
    const auto at = static_cast<size_t>(match.position(2));
    return component.substr(0, at) + std::to_string(instrument) +
           component.substr(at + static_cast<size_t>(match.length(2)));
}

// A sanitizer's instrumentation makes loads several times slower.
const int kSlowdown = Norvane::Test::WaitScale();
const int kPresetWaitMs = kLoadWaitMs * kSlowdown;
const int kFirstLoadWaitMs = 60000 * kSlowdown;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class StrictHostTest : public ::testing::Test {
  protected:
    void Start(PvStrict::Options options)
    {
        ASSERT_TRUE(PrepareDataRoot());
        mHost = std::make_unique<PvStrict::StrictHost>(options);
        std::string error;
        ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, error)) << error;
        mHost->Pump(200);
    }
    void TearDown() override
    {
        if (mHost) {
            mHost->Unload();
            EXPECT_TRUE(mHost->Violations().empty()) << Joined(mHost->Violations());
        }
        mHost.reset();
    }

    std::string PresetName()
    {
        std::string component, controller;
        return mHost->GetState(component, controller) ? PresetNameIn(controller) : std::string();
    }
    // Pumps until the current preset is no longer `before`; the one then.
    std::string AwaitChange(const std::string& before, int milliseconds = kPresetWaitMs)
    {
        std::string now = before;
        mHost->PumpUntil(
            [&] {
                now = PresetName();
                return now != before;
            },
            milliseconds);
        return now;
    }
    // The current preset as its name and slot 1's instrument: presets of two
    // instruments may share a name (each instrument has its "Init"), and the
    // browser lists them side by side.
    std::string PresetIdentity()
    {
        std::string component, controller;
        if (!mHost->GetState(component, controller))
            return {};
        return PresetNameIn(controller) + " / " + std::to_string(SlotOneInstrument(component));
    }
    // The identity once it holds still for a tenth of a second (an
    // instrument switch may follow the name).
    std::string SettledIdentity()
    {
        std::string now = PresetIdentity();
        for (int i = 0; i < 20; ++i) {
            mHost->Pump(100);
            const std::string again = PresetIdentity();
            if (again == now)
                break;
            now = again;
        }
        return now;
    }
    // Pumps until the identity is no longer `before`; the settled one then.
    std::string AwaitIdentityChange(const std::string& before)
    {
        mHost->PumpUntil([&] { return PresetIdentity() != before; }, kPresetWaitMs);
        return SettledIdentity();
    }
    // A preset file of that name in the data root's user bank.
    static bool UserCopyExists(const std::string& name)
    {
        std::error_code failed;
        const fs::path presets = fs::path(std::getenv("POLYVAULT_PROGRAMDATA")) / "Norvane" / "Presets";
        for (auto it = fs::recursive_directory_iterator(presets, failed); !failed && it != fs::end(it);
             it.increment(failed))
            if (it->path().stem() == name && it->path().parent_path().filename() == "User")
                return true;
        return false;
    }
    // The user presets' files below the data root: <product>/User/<bank>/<name>.
    static int UserPresetFileCount()
    {
        int count = 0;
        std::error_code failed;
        const fs::path presets = fs::path(std::getenv("POLYVAULT_PROGRAMDATA")) / "Norvane" / "Presets";
        for (auto it = fs::recursive_directory_iterator(presets, failed); !failed && it != fs::end(it);
             it.increment(failed))
            if (it->is_regular_file() && it.depth() == 3 &&
                it->path().parent_path().parent_path().filename() == "User")
                ++count;
        return count;
    }
    // The top of the message popup's first button in editor coordinates, if it shows.
    std::optional<int> PopupButtonTop() const
    {
        const std::vector<unsigned long> column =
            mProbe.Grab(kEditorX + kPopupButtonColumn, kEditorY + kPopupScanY, 1, kPopupScanH);
        for (size_t y = 0; y + 20 <= column.size(); ++y)
            if (std::all_of(column.begin() + static_cast<std::ptrdiff_t>(y),
                            column.begin() + static_cast<std::ptrdiff_t>(y) + 20,
                            [](unsigned long p) { return p == kPopupButtonFace; }))
                return kPopupScanY + static_cast<int>(y);
        return std::nullopt;
    }
    // A copy of a factory preset's file imported through the settings menu's
    // "Import..." and the toolkit's file dialog, whose path is typed into its
    // file-name field; empty once the import has added a user preset's file
    // and shown its message, else what did not happen. The message popup it
    // ends in is closed.
    std::string ImportThroughTheMenu(const std::string& factoryPath)
    {
        const fs::path documents = fs::path(std::getenv("HOME")) / "Documents";
        std::error_code failed;
        fs::create_directories(documents, failed);
        const fs::path source = fs::path(PV_BUNDLE_PATH) / "Contents" / "preset" / factoryPath.substr(1);
        const fs::path file = documents / source.filename();
        fs::copy_file(source, file, fs::copy_options::overwrite_existing, failed);
        if (failed)
            return "no copy of " + source.string() + " in the documents folder";
        const int before = UserPresetFileCount();
        ClickEditor(kSettingsX, kSettingsY);
        mHost->Pump(600);
        ClickEditor(kMenuX, kImportY);
        std::optional<pvtest::ScreenArea> chooser;
        if (!mHost->PumpUntil([&] { return (chooser = pvtest::FindWindowTitled("Import Presets")).has_value(); },
                              10000 * kSlowdown))
            return "the menu's \"Import...\" opened no file dialog";
        mHost->Pump(500);
        const int fieldX = chooser->x + kChooserFileX, fieldY = chooser->y + chooser->h - kChooserFileFromBottom;
        mProbe.Click(fieldX, fieldY);
        mHost->Pump(300);
        mKeys.FocusAt(fieldX, fieldY);
        mKeys.Press(XK_a, true);
        mKeys.TypeText(file.string());
        mKeys.Press(XK_Return);
        mHost->Pump(500);
        mKeys.Press(XK_Return);
        const bool added = mHost->PumpUntil([&] { return UserPresetFileCount() > before; }, kPresetWaitMs);
        std::optional<int> button;
        mHost->PumpUntil([&] { return (button = PopupButtonTop()).has_value(); }, 3000 * kSlowdown);
        if (button) {
            ClickEditor(kPopupButtonColumn + 40, *button + 14);
            mHost->PumpUntil([&] { return !PopupButtonTop(); }, 3000 * kSlowdown);
        }
        mHost->Pump(300);
        if (!added)
            return "no user preset's file was added";
        return button ? std::string() : "no message popup showed";
    }
    void ClickEditor(int x, int y) const { mProbe.Click(kEditorX + x, kEditorY + y); }
    int LightPixels(int x, int y, int w, int h) const
    {
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(kEditorX + x, kEditorY + y, w, h))
            if (((pixel >> 16) & 0xFF) > 0xB0 && ((pixel >> 8) & 0xFF) > 0xB0 && (pixel & 0xFF) > 0xB0)
                ++count;
        return count;
    }
    // The editor open on the browser listing the library (the first start records it in the background).
    void OpenOnTheLibrary()
    {
        ASSERT_TRUE(mHost->OpenEditor(kEditorX, kEditorY));
        ASSERT_TRUE(mHost->PumpUntil([&] { return pvtest::ShowsSkinAt(mProbe, kEditorX, kEditorY); }, 10000));
        ASSERT_TRUE(mHost->PumpUntil(
            [&] { return LightPixels(kRowX - 138, kFirstRowY + kRowH - 11, 300, kRowH) > 20; }, 60000));
        mHost->Pump(1000);
    }
    // A note long enough to be heard; true when the block peak shows it.
    // The note is held a quarter of a second; in a sanitizer build, where the
    // plug-in takes a restored or changed preset over several times slower,
    // it is held on while silent up to the scaled bound.
    bool PlayNote(int pitch)
    {
        mHost->TakePeak();
        mHost->QueueNote(pitch, 0.8f, true);
        const auto start = std::chrono::steady_clock::now();
        mHost->Pump(250);
        float peak = mHost->TakePeak();
        while (peak <= 1e-4f &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(Norvane::Test::ScaledWaitMs(250))) {
            mHost->Pump(50);
            peak = std::max(peak, mHost->TakePeak());
        }
        mHost->QueueNote(pitch, 0.0f, false);
        mHost->Pump(50);
        return std::max(peak, mHost->TakePeak()) > 1e-4f;
    }
    // Pumps until the plug-in has made no host call for a while: what a load
    // sends to the processor has gone through the host's connection.
    void Settle()
    {
        size_t calls = mHost->CallCount();
        auto quietSince = std::chrono::steady_clock::now();
        mHost->PumpUntil(
            [&] {
                const size_t now = mHost->CallCount();
                if (now != calls) {
                    calls = now;
                    quietSince = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(150);
            },
            kPresetWaitMs);
    }
    void ExpectKeptTheRules(int round)
    {
        ASSERT_TRUE(mHost->Violations().empty()) << "round " << round << ":\n" << Joined(mHost->Violations());
    }
    // The parameter the host sends a MIDI controller of channel 1 to, as the plug-in's MIDI mapping says.
    uint32_t MidiController(int number)
    {
        Steinberg::Vst::IMidiMapping* mapping = nullptr;
        mHost->Controller()->queryInterface(Steinberg::Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping));
        Steinberg::Vst::ParamID id = 0;
        const bool assigned =
            mapping && mapping->getMidiControllerAssignment(0, 0, static_cast<Steinberg::Vst::CtrlNumber>(number),
                                                            id) == Steinberg::kResultOk;
        if (mapping)
            mapping->release();
        EXPECT_TRUE(assigned) << "controller " << number;
        return id;
    }
    // Bank select.
    uint32_t BankSelect() { return MidiController(Steinberg::Vst::kCtrlBankSelectMSB); }
    uint32_t ProgramChange()
    {
        const int64_t id = mHost->FindParameter("VST_ProgramChange");
        EXPECT_GE(id, 0);
        return static_cast<uint32_t>(id);
    }

    pvtest::XProbe mProbe;
    pvtest::XKeys mKeys;
    std::unique_ptr<PvStrict::StrictHost> mHost;
};

// Row clicks, the toolbar's arrows, program changes, restored states,
// instrument switches, Save As, an import and an editor closed while its load
// runs, with the editor open: each round loads,
// the audio thread keeps processing and no host call breaks the rules.
TEST_F(StrictHostTest, BrowserFlowsWithTheEditorOpenKeepTheHostsThreadingRules)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    ASSERT_TRUE(mProbe.IsOpen());
    Start({});
    OpenOnTheLibrary();
    const uint32_t program = ProgramChange();
    int sounded = 0;
    int rowLoads = 0;
    for (int round = 0; round < Rounds(); ++round) {
        const int64_t blocks = mHost->BlockCount();
        std::string component, controller;
        ASSERT_TRUE(mHost->GetState(component, controller));
        const std::string saved = PresetNameIn(controller);

        const std::string current = PresetName();
        ClickEditor(kRowX, kFirstRowY + (1 + round % 6) * kRowH);
        const std::string before = AwaitChange(current);
        // The arrows step from a preset of the list.
        if (before != current) {
            ++rowLoads;
            const std::string from = SettledIdentity();
            ClickEditor(kNextX, kNextY);
            const std::string next = AwaitIdentityChange(from);
            EXPECT_NE(next, from) << "round " << round << ": the next arrow loaded nothing";
            ClickEditor(kPreviousX, kNextY);
            EXPECT_EQ(AwaitIdentityChange(next), from) << "round " << round << ": the previous arrow did not go back";
        }

        // The host's program change selects a preset of the playlist; the
        // value may name the one that plays already.
        ASSERT_TRUE(mHost->SetParameter(program, static_cast<double>(round % 6) / 127.0));
        AwaitChange(PresetName(), 1500);

        // An instrument switch the way a DAW's project restore brings one.
        if (round % 5 == 4) {
            const std::string switched = WithSlotOneInstrument(component, kOrmondDovetail);
            ASSERT_FALSE(switched.empty());
            ASSERT_TRUE(mHost->SetState(switched, controller));
            EXPECT_TRUE(mHost->PumpUntil(
                [&] {
                    std::string now, ignored;
                    return mHost->GetState(now, ignored) && SlotOneInstrument(now) == kOrmondDovetail;
                },
                kPresetWaitMs))
                << "round " << round << ": the instrument switch did not happen";
        }

        ASSERT_TRUE(mHost->SetState(component, controller));
        mHost->PumpUntil([&] { return PresetName() == saved; }, kPresetWaitMs);
        EXPECT_EQ(PresetName(), saved) << "round " << round << ": the restored state did not come back";

        // Save As keeping the factory name writes a user copy of the preset.
        if (round % 20 == 4) {
            const std::string name = PresetName();
            ClickEditor(kSettingsX, kSettingsY);
            mHost->Pump(600);
            ClickEditor(kSaveAsEntryX, kSaveAsEntryY);
            mHost->Pump(800);
            ClickEditor(kSaveOkX, kSaveOkY);
            EXPECT_TRUE(mHost->PumpUntil([&] { return UserCopyExists(name); }, kPresetWaitMs))
                << "round " << round << ": no user copy of " << name;
            mHost->Pump(300);
        }

        // A preset file imported through the menu and the file dialog becomes a user preset.
        if (round % 20 == 14) {
            EXPECT_EQ(ImportThroughTheMenu(kPlaylist[3].mPath), "") << "round " << round << ": the import";
        }

        if (round % 10 == 9) {
            ClickEditor(kRowX, kFirstRowY + 2 * kRowH);
            mHost->Pump(450);
            mHost->CloseEditor();
            mHost->Pump(1500);
            ASSERT_TRUE(mHost->OpenEditor(kEditorX, kEditorY));
            ASSERT_TRUE(mHost->PumpUntil([&] { return pvtest::ShowsSkinAt(mProbe, kEditorX, kEditorY); }, 10000));
            mHost->Pump(500);
        }
        if (PlayNote(60))
            ++sounded;
        EXPECT_GT(mHost->BlockCount(), blocks) << "round " << round << ": the audio thread stopped";
        ExpectKeptTheRules(round);
    }
    EXPECT_GT(sounded, 0) << "no round's note was heard";
    EXPECT_GT(rowLoads, Rounds() * 3 / 4) << "row clicks that loaded";
    EXPECT_GT(mHost->CountCalls("restartComponent"), 0);
}

// MIDI learn from the editor: learn mode on, a click on the master volume
// slider, a controller through the host; the controller then drives the
// volume, and learn mode goes off again. The learnt assignment reaches the
// processor and the host through the plug-in's messages and restarts, all on
// the host's UI thread outside the plug-in's guard.
TEST_F(StrictHostTest, MidiLearnFromTheEditorKeepsTheHostsThreadingRules)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    ASSERT_TRUE(mProbe.IsOpen());
    ASSERT_TRUE(PrepareDataRoot());
    std::error_code ignored;
    const fs::path userConfig =
        fs::path(std::getenv("POLYVAULT_PROGRAMDATA")) / "Norvane" / "polyvault2_vst3" / "tmp" / "plugin.prefmidi.xml";
    fs::remove(userConfig, ignored);
    Start({});
    ASSERT_TRUE(mHost->OpenEditor(kEditorX, kEditorY));
    ASSERT_TRUE(mHost->PumpUntil([&] { return pvtest::ShowsSkinAt(mProbe, kEditorX, kEditorY); }, 10000));
    mHost->Pump(1000);
    const int64_t volume = mHost->FindParameter("Master Volume");
    ASSERT_GE(volume, 0);
    const uint32_t controller20 = MidiController(20);
    // The learn button in the top bar (its face off and on) and the volume slider.
    constexpr int kLearnX = 688, kLearnY = 33;
    constexpr unsigned long kLearnOff = 0x253240, kLearnOn = 0xf39c12;
    constexpr int kSliderX = 832 + 77, kSliderY = 18 + 10;
    const auto learnFace = [&] { return mProbe.Pixel(kEditorX + kLearnX, kEditorY + kLearnY); };
    // One click, then the face must follow.
    const auto setLearn = [&](bool on) {
        const unsigned long face = on ? kLearnOn : kLearnOff;
        if (learnFace() != face) {
            ClickEditor(kLearnX, kLearnY);
            mHost->PumpUntil([&] { return learnFace() == face; }, 10000);
        }
        return learnFace() == face;
    };
    // Nothing follows controller 20 before it is learnt (7 drives the volume already).
    const double before = mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume));
    ASSERT_TRUE(mHost->SetParameter(controller20, before > 0.5 ? 0.0 : 1.0));
    mHost->Pump(500);
    ASSERT_DOUBLE_EQ(mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume)), before);
    const int rounds = std::max(1, Rounds() / 10);
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(setLearn(true)) << "round " << round << std::hex << ": learn button " << learnFace();
        mHost->Pump(500);
        ClickEditor(kSliderX, kSliderY);
        mHost->Pump(800);
        ASSERT_TRUE(mHost->SetParameter(controller20, 100.0 / 127.0));
        mHost->Pump(800);
        // The learnt controller moves the volume over its whole range.
        for (const double value : {0.0, 1.0}) {
            ASSERT_TRUE(mHost->SetParameter(controller20, value));
            EXPECT_TRUE(mHost->PumpUntil(
                [&] { return std::abs(mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume)) - value) < 1e-3; },
                kPresetWaitMs))
                << "round " << round << ": controller 20 at " << value << " left the volume at "
                << mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume));
        }
        ASSERT_TRUE(setLearn(false)) << "round " << round;
        EXPECT_TRUE(PlayNote(60)) << "round " << round;
        ExpectKeptTheRules(round);
    }
    mHost->CloseEditor();
    mHost->Pump(300);
    fs::remove(userConfig, ignored);
}

// Program changes with the editor closed, the host offering its run loop or
// not: each loads the playlist's preset at its position, the notes after it
// play that preset, and no host call leaves the UI thread (a message refused
// off it would leave a load waiting and the output silent).
class StrictHostProgramChange : public StrictHostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StrictHostProgramChange, KeepsTheRulesAndTheSoundWithTheEditorClosed)
{
    PvStrict::Options options;
    options.mRunLoop = GetParam();
    Start(options);
    const uint32_t program = ProgramChange();
    // The bank select picks the playlist the program changes select from.
    ASSERT_TRUE(mHost->SetParameter(BankSelect(), 0.0));
    for (int round = 0; round < Rounds(); ++round) {
        // Every position in turn, never the one that plays already.
        const int position = 1 + round % (kPlaylistSize - 1);
        const std::string expected = PlaylistName(position);
        ASSERT_TRUE(mHost->SetParameter(program, static_cast<double>(position) / 127.0));
        // The first start records the library in the background first.
        mHost->PumpUntil([&] { return PresetName() == expected; }, round == 0 ? kFirstLoadWaitMs : kPresetWaitMs);
        ASSERT_EQ(PresetName(), expected) << "round " << round << ": program " << position << " did not load";
        EXPECT_NEAR(mHost->Controller()->getParamNormalized(program), position / 127.0, 1e-6) << "round " << round;
        // The processor plays the preset the controller shows: the notes after
        // the change sound (a load left waiting keeps the output silent).
        Settle();
        std::string component, controller;
        ASSERT_TRUE(mHost->GetState(component, controller));
        EXPECT_EQ(SlotOneInstrument(component), kPlaylist[position].mSlotOne)
            << "round " << round << ": the processor does not run " << expected << "'s instrument";
        EXPECT_TRUE(PlayNote(48 + round % 24)) << "round " << round << ": " << expected << " is silent";
        ExpectKeptTheRules(round);
    }
    EXPECT_GT(mHost->CountCalls("notify C->P"), 0);
}

INSTANTIATE_TEST_SUITE_P(RunLoop, StrictHostProgramChange, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Offered") : std::string("NotOffered");
                         });

// A restored state with the editor closed and no run loop: the state's preset
// comes back and plays, every time.
TEST_F(StrictHostTest, RestoredStatesComeBackWithoutARunLoop)
{
    PvStrict::Options options;
    options.mRunLoop = false;
    Start(options);
    const uint32_t program = ProgramChange();
    ASSERT_TRUE(mHost->SetParameter(BankSelect(), 0.0));
    ASSERT_TRUE(mHost->SetParameter(program, 3.0 / 127.0));
    mHost->PumpUntil([&] { return PresetName() == PlaylistName(3); }, kFirstLoadWaitMs);
    ASSERT_EQ(PresetName(), PlaylistName(3));
    Settle();
    std::string component, controller;
    ASSERT_TRUE(mHost->GetState(component, controller));
    const std::string saved = PresetNameIn(controller);
    for (int round = 0; round < Rounds(); ++round) {
        // Another preset of the playlist plays when the state comes back.
        const int position = 5 + round % 3;
        ASSERT_TRUE(mHost->SetParameter(program, static_cast<double>(position) / 127.0));
        mHost->PumpUntil([&] { return PresetName() == PlaylistName(position); }, kPresetWaitMs);
        EXPECT_EQ(PresetName(), PlaylistName(position)) << "round " << round;
        Settle();
        // Nothing the restore brings reads as an edit of the user's (a host
        // marks its project modified on one).
        const auto edits = [&] {
            return mHost->CountCalls("performEdit") + mHost->CountCalls("beginEdit") +
                   mHost->CountCalls("endEdit") + mHost->CountCalls("setDirty");
        };
        const int editsBefore = edits();
        ASSERT_TRUE(mHost->SetState(component, controller));
        mHost->PumpUntil([&] { return PresetName() == saved; }, kPresetWaitMs);
        EXPECT_EQ(PresetName(), saved) << "round " << round;
        // The name is the controller's; the notes wait, as after a program
        // change, until what the restore sends the processor has gone through.
        Settle();
        EXPECT_EQ(edits(), editsBefore) << "round " << round << ": edits reported after the restore";
        EXPECT_TRUE(PlayNote(60)) << "round " << round << ": the restored preset is silent";
        ExpectKeptTheRules(round);
    }
}

} // namespace

namespace {

using Norvane::Test::Describe;
using Norvane::Test::MeasureNote;
using Norvane::Test::NoteDistanceDb;
using Norvane::Test::NoteSound;

enum class LoadRoute { kProgramParameter, kMidiProgram, kRestoredState };

struct QuietLoadCase {
    LoadRoute mRoute;
    bool mOffline;
};

} // namespace

// A load the host starts and then leaves to the plug-in, calling nothing on
// its UI side any more and offering no run loop, with the editor closed (a
// DAW's preset menu with the plug-in's window shut, a project it reopens):
// the program change by parameter, a bank select and a program change that
// reach the processor as MIDI, a restored state. The notes three seconds
// later, real time or offline, sound as the new preset sounds once the host
// has looked at it.
class StrictHostQuietLoad : public StrictHostTest, public ::testing::WithParamInterface<QuietLoadCase> {
  protected:
    static constexpr int kPitch = 48;

    bool Offline() const { return GetParam().mOffline; }
    // Offline the render stops where it stands; in real time it goes on.
    void Hold()
    {
        if (!Offline())
            return;
        mHost->SetRenderLimit(0);
        for (int64_t before = -1; before != mHost->BlockCount();) {
            before = mHost->BlockCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void RunFree()
    {
        if (Offline())
            mHost->SetRenderLimit(INT64_MAX);
    }
    // So much audio more, and no call into the plug-in meanwhile.
    void Render(double seconds)
    {
        const int64_t target = mHost->BlockCount() + static_cast<int64_t>(seconds * kRate / kBlock);
        if (Offline())
            mHost->SetRenderLimit(target);
        while (mHost->BlockCount() < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One note held for 0.4 s, recorded from its block to 0.2 s after its end.
    NoteSound Note()
    {
        Hold();
        mHost->StartRecording();
        mHost->QueueNote(kPitch, 0.8f, true);
        Render(0.4);
        mHost->QueueNote(kPitch, 0.0f, false);
        Render(0.2);
        const NoteSound sound = MeasureNote(mHost->TakeRecording(), kRate, kPitch);
        RunFree();
        return sound;
    }
    void LoadPosition(int position, bool first)
    {
        ASSERT_TRUE(mHost->SetParameter(ProgramChange(), static_cast<double>(position) / 127.0));
        mHost->PumpUntil([&] { return PresetName() == PlaylistName(position); },
                         first ? kFirstLoadWaitMs : kPresetWaitMs);
        ASSERT_EQ(PresetName(), PlaylistName(position));
        Settle();
    }

    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;
};

TEST_P(StrictHostQuietLoad, TheNextNotesPlayTheNewPreset)
{
    const LoadRoute route = GetParam().mRoute;
    PvStrict::Options options;
    options.mRunLoop = false;
    options.mOffline = Offline();
    options.mSampleRate = kRate;
    options.mBlockSize = kBlock;
    Start(options);
    const uint32_t bank = BankSelect();
    ASSERT_TRUE(mHost->SetParameter(bank, 0.0));
    // From the sampling workstation's piano to the west-coast bass, or back.
    const int before = route == LoadRoute::kRestoredState ? 1 : 3;
    const int target = route == LoadRoute::kRestoredState ? 3 : 1;

    LoadPosition(target, true);
    const NoteSound expected = Note();
    std::string component, controller;
    ASSERT_TRUE(mHost->GetState(component, controller));
    LoadPosition(before, false);
    const NoteSound old = Note();
    ASSERT_GT(NoteDistanceDb(old, expected), 12.0)
        << "the two presets sound alike: " << Describe(old) << " / " << Describe(expected);

    Hold();
    Render(0.5);
    switch (route) {
    case LoadRoute::kProgramParameter:
        ASSERT_TRUE(mHost->SetParameter(ProgramChange(), static_cast<double>(target) / 127.0));
        break;
    case LoadRoute::kMidiProgram:
        mHost->QueueProcessorParameter(bank, 0.0);
        mHost->QueueProgramChange(target);
        break;
    case LoadRoute::kRestoredState:
        ASSERT_TRUE(mHost->SetState(component, controller));
        break;
    }
    Render(3.0);
    // The west-coast bass varies from note to note by a few dB: a note is the
    // new preset's when it is near it, and nearer to it than to the old one.
    const NoteSound now = Note();
    EXPECT_LT(NoteDistanceDb(now, expected), std::min(6.0, NoteDistanceDb(now, old)))
        << "after the change: " << Describe(now) << "; " << PlaylistName(target) << ": " << Describe(expected) << "; "
        << PlaylistName(before) << ": " << Describe(old);
    std::cout << PlaylistName(before) << ": " << Describe(old) << "\n"
              << PlaylistName(target) << ": " << Describe(expected) << "\n3 s after the change: " << Describe(now)
              << std::endl;

    // Only now does the host look at the plug-in again.
    EXPECT_EQ(PresetName(), PlaylistName(target));
    ASSERT_TRUE(mHost->GetState(component, controller));
    EXPECT_EQ(SlotOneInstrument(component), kPlaylist[target].mSlotOne);
}

INSTANTIATE_TEST_SUITE_P(NoUiCalls, StrictHostQuietLoad,
                         ::testing::Values(QuietLoadCase{LoadRoute::kProgramParameter, false},
                                           QuietLoadCase{LoadRoute::kMidiProgram, false},
                                           QuietLoadCase{LoadRoute::kRestoredState, false},
                                           QuietLoadCase{LoadRoute::kProgramParameter, true},
                                           QuietLoadCase{LoadRoute::kMidiProgram, true},
                                           QuietLoadCase{LoadRoute::kRestoredState, true}),
                         [](const ::testing::TestParamInfo<QuietLoadCase>& info) {
                             const char* route = info.param.mRoute == LoadRoute::kProgramParameter ? "ProgramParameter"
                                                 : info.param.mRoute == LoadRoute::kMidiProgram    ? "MidiProgram"
                                                                                                   : "RestoredState";
                             return std::string(route) + (info.param.mOffline ? "Offline" : "RealTime");
                         });

namespace {

// A host less kind than the SDK's hosting classes: it feeds MIDI only to an
// event bus that declares channels, keeps the processor's state alone and
// hands its one stream, not rewound, to the controller's setComponentState,
// and shows the program list's names.
PvStrict::Options SparingHost()
{
    PvStrict::Options options;
    options.mMidiOnlyToBusesWithChannels = true;
    options.mProcessorStateOnly = true;
    options.mReadProgramNames = true;
    return options;
}

class StrictHostSparing : public StrictHostTest {
  protected:
    // The preset the controller shows, read from its own state whatever the host keeps.
    std::string ShownPreset()
    {
        std::string controller;
        return mHost->GetControllerState(controller) ? PresetNameIn(controller) : std::string();
    }
    bool AwaitShown(const std::string& name, int milliseconds = kPresetWaitMs)
    {
        return mHost->PumpUntil([&] { return ShownPreset() == name; }, milliseconds);
    }
    // The loudest sample of a note held for 0.4 s (and of its release).
    float NotePeak(int pitch)
    {
        mHost->TakePeak();
        mHost->QueueNote(pitch, 0.8f, true);
        mHost->Pump(400);
        mHost->QueueNote(pitch, 0.0f, false);
        mHost->Pump(100);
        return mHost->TakePeak();
    }
    // The program names as the host last read them, once position `at` reads `name`.
    std::vector<std::string> AwaitProgramName(size_t at, const std::string& name, int milliseconds)
    {
        mHost->PumpUntil(
            [&] {
                const std::vector<std::string> names = mHost->ProgramNames();
                return names.size() > at && names[at] == name;
            },
            milliseconds);
        return mHost->ProgramNames();
    }
    static std::string Program(int position, const char* path)
    {
        char number[8];
        std::snprintf(number, sizeof(number), "%03d", position);
        if (!path)
            return number;
        const std::string preset = path;
        return std::string(number) + " " + preset.substr(preset.rfind('/') + 1);
    }
    static constexpr float kMinus40Db = 0.01f;
};

} // namespace

// The instrument plays there; its program list names the presets of the
// playlist that program changes select from, and follows a bank select; a
// project saved on an edited clavichord preset reopens with the controller
// showing that preset and its values, and nothing the restore brings reads
// as an edit of the user's.
TEST_F(StrictHostSparing, ShowsWhatPlaysAndNamesItsPrograms)
{
    Start(SparingHost());
    Steinberg::Vst::BusInfo midi{};
    ASSERT_EQ(mHost->Component()->getBusInfo(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, midi),
              Steinberg::kResultOk);
    EXPECT_EQ(midi.channelCount, 16);
    ASSERT_EQ(mHost->MidiBus(), 0) << "the host found no event bus with channels to feed";
    EXPECT_GT(NotePeak(60), kMinus40Db);

    // Before any bank select the programs are the first playlist's.
    std::vector<std::string> names = AwaitProgramName(1, Program(1, kPlaylist[1].mPath), kFirstLoadWaitMs);
    ASSERT_EQ(names.size(), 128u);
    for (int i = 0; i < kPlaylistSize; ++i)
        EXPECT_EQ(names[static_cast<size_t>(i)], Program(i, kPlaylist[i].mPath));
    EXPECT_EQ(names[static_cast<size_t>(kPlaylistSize)], Program(kPlaylistSize, nullptr));
    EXPECT_EQ(names[127], "127");
    // Text order is play order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // Bank select 1: the host is told on its UI thread and reads the other playlist's names.
    const int reads = mHost->ProgramNameReads();
    ASSERT_TRUE(mHost->SetParameter(BankSelect(), 1.0 / 127.0));
    names = AwaitProgramName(1, Program(1, kKeysPlaylist[1].mPath), kPresetWaitMs);
    ASSERT_EQ(names.size(), 128u);
    for (size_t i = 0; i < std::size(kKeysPlaylist); ++i)
        EXPECT_EQ(names[i], Program(static_cast<int>(i), kKeysPlaylist[i].mPath));
    EXPECT_GT(mHost->ProgramNameReads(), reads);
    EXPECT_GT(mHost->CountCalls("notifyProgramListChange"), 0);

    // The clavichord, with an edit, saved as the host saves: the processor's part alone.
    ASSERT_TRUE(mHost->SetParameter(ProgramChange(), 1.0 / 127.0));
    ASSERT_TRUE(AwaitShown("Bright Bite")) << ShownPreset();
    Settle();
    const int64_t volume = mHost->FindParameter("Slot 1 Volume");
    ASSERT_GE(volume, 0);
    ASSERT_TRUE(mHost->SetParameter(static_cast<uint32_t>(volume), 0.6));
    Settle();
    std::string component, controller;
    ASSERT_TRUE(mHost->GetState(component, controller));
    EXPECT_TRUE(controller.empty());
    ASSERT_EQ(SlotOneInstrument(component), kStrumek);
    const double saved = mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume));
    EXPECT_NEAR(saved, 0.6, 1e-6);

    // Reopened in a new instance, which shows its initial preset.
    mHost->Unload();
    ASSERT_TRUE(mHost->Violations().empty()) << Joined(mHost->Violations());
    Start(SparingHost());
    ASSERT_TRUE(AwaitShown(PlaylistName(0), kFirstLoadWaitMs)) << ShownPreset();
    Settle();
    mHost->ClearCalls();
    ASSERT_TRUE(mHost->SetState(component, controller));
    EXPECT_TRUE(AwaitShown("Bright Bite")) << ShownPreset();
    Settle();
    mHost->Pump(1000);
    EXPECT_NEAR(mHost->Controller()->getParamNormalized(static_cast<uint32_t>(volume)), saved, 1e-6);
    for (const char* edit : {"performEdit", "beginEdit", "endEdit", "setDirty"})
        EXPECT_EQ(mHost->CountCalls(edit), 0) << edit << " during or after the restore";
    EXPECT_GT(mHost->CountCalls("restartComponent"), 0) << "the host is told the values changed";
    ASSERT_TRUE(mHost->GetState(component, controller));
    EXPECT_EQ(SlotOneInstrument(component), kStrumek);
    EXPECT_GT(NotePeak(60), kMinus40Db);
}

namespace {

// Standard output and error of the whole process, file descriptors and all,
// into files of their own while it lives; Take gives back what came.
class ConsoleCapture {
  public:
    ConsoleCapture()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            mFiles[i] = std::tmpfile();
            mSaved[i] = ::dup(i + 1);
            if (mFiles[i])
                ::dup2(::fileno(mFiles[i]), i + 1);
        }
    }
    ~ConsoleCapture() { Take(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    // What the process wrote to standard output and to standard error.
    std::string Take()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            if (mSaved[i] >= 0) {
                ::dup2(mSaved[i], i + 1);
                ::close(mSaved[i]);
                mSaved[i] = -1;
            }
            if (!mFiles[i])
                continue;
            std::rewind(mFiles[i]);
            for (int c; (c = std::fgetc(mFiles[i])) != EOF;)
                mText[i].push_back(static_cast<char>(c));
            std::fclose(mFiles[i]);
            mFiles[i] = nullptr;
        }
        return mText[0] + mText[1];
    }

  private:
    std::FILE* mFiles[2] = {nullptr, nullptr};
    int mSaved[2] = {-1, -1};
    std::string mText[2];
};

} // namespace

// A host's console is the host's: loading the plug-in, playing it, saving
// and restoring its state and ending it print nothing on standard output or
// error (the log has its own file, when one is configured; the look for
// hardware controllers says nothing on a machine without a MIDI system).
TEST_F(StrictHostTest, LoadingAndPlayingPrintNothingOnTheHostsConsole)
{
    ASSERT_TRUE(PrepareDataRoot());
    std::string error;
    bool loaded = false, restored = false;
    float peak = 0.0f;
    std::string printed;
    {
        ConsoleCapture console;
        mHost = std::make_unique<PvStrict::StrictHost>(PvStrict::Options{});
        loaded = mHost->Load(PV_BUNDLE_PATH, error);
        if (loaded) {
            mHost->Pump(1500);
            peak = [&] {
                mHost->TakePeak();
                mHost->QueueNote(60, 0.8f, true);
                mHost->Pump(400);
                mHost->QueueNote(60, 0.0f, false);
                mHost->Pump(100);
                return mHost->TakePeak();
            }();
            std::string component, controller;
            restored = mHost->GetState(component, controller) && mHost->SetState(component, controller);
            mHost->Pump(1500);
            mHost->Unload();
        }
        printed = console.Take();
    }
    ASSERT_TRUE(loaded) << error;
    EXPECT_TRUE(restored);
    EXPECT_GT(peak, 1e-4f);
    EXPECT_EQ(printed, "");
}
