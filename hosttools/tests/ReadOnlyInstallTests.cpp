// The built bundle installed where nobody may write (a copy made read-only)
// and a writable copy: loaded in JUCE's VST3 hosting and through pvhost, every
// file the plug-in writes appears under the data root it is given, the bundle
// is never changed, two data roots keep their own files, the factory presets
// of the bundle are installed once, an unwritable data root still plays, and
// files an older version left inside its bundle are brought over once.
#include "PluginTestSupport.h"

#include "PresetBrowser/Database.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using pvtest::kDovetail;
using pvtest::kMaxBlock;
using pvtest::kRate;

constexpr const char* kFactoryPreset = "Polyvault 3/Factory/Fixture/Start";
constexpr const char* kFeatured = "Polyvault 3/presets.featured.xml";
constexpr const char* kProductFolder = "Norvane/polyvault2_vst3";

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below a folder with its size and modification time.
std::string Listing(const fs::path& folder)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto status = fs::symlink_status(entry.path());
        std::string line = fs::relative(entry.path(), folder).string();
        if (fs::is_regular_file(status))
            line += " " + std::to_string(fs::file_size(entry.path()));
        if (!fs::is_symlink(status))
            line += " " + std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

void SetWritable(const fs::path& folder, bool writable)
{
    if (!fs::exists(folder))
        return;
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::vector<fs::path> entries{folder};
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path());
    for (const auto& entry : entries)
        if (!fs::is_symlink(fs::symlink_status(entry)))
            fs::permissions(entry, write, options);
}

struct PvhostRun {
    int mExitCode = -1;
    std::string mOutput;
    float mPeak = 0.0f;
    // With --usage on: the bytes the process read and its peak memory.
    double mBytesRead = 0.0;
    double mPeakMemoryKb = 0.0;
};

// pvhost in a process of its own, run in the folder `work`, with the data root
// `root` and the further environment settings given.
PvhostRun RunPvhost(const fs::path& bundle, const fs::path& root, const fs::path& work, const std::string& args,
                    const std::string& environment = "")
{
    fs::create_directories(work);
    const fs::path output = work / "pvhost.out";
    // A start that waits on something is ended, and fails its test, instead of hanging it.
    const std::string command = "cd '" + work.string() + "' && POLYVAULT_PROGRAMDATA='" + root.string() + "' " +
                                environment + " timeout -k 10 300 '" + PV_PVHOST_PATH + "' '" + bundle.string() +
                                "' --seconds 0.5 " + args + " > '" + output.string() + "' 2>&1";
    PvhostRun run;
    const int status = std::system(command.c_str());
    run.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.mOutput = ReadBytes(output);
    std::smatch match;
    static const std::regex peak(R"(pvhost: peak ([0-9.eE+-]+))");
    if (std::regex_search(run.mOutput, match, peak))
        run.mPeak = std::stof(match[1]);
    static const std::regex usage(R"(pvhost: read ([0-9]+) bytes, peak memory ([0-9]+) KB)");
    if (std::regex_search(run.mOutput, match, usage)) {
        run.mBytesRead = std::stod(match[1]);
        run.mPeakMemoryKb = std::stod(match[2]);
    }
    return run;
}

// The bundle as an installer lays it out, with fixture factory presets of our
// own in its preset folder; the old in-bundle user folders of earlier builds
// are not part of an installation.
fs::path InstallBundle(const fs::path& folder, const std::string& factoryPreset)
{
    const fs::path bundle = folder / "Polyvault.vst3";
    fs::create_directories(folder);
    fs::copy(PV_BUNDLE_PATH, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const char* stale : {"preset", "tmp", "User"})
        fs::remove_all(bundle / "Contents" / stale);
    const fs::path presets = bundle / "Contents/preset";
    WriteBytes(presets / kFactoryPreset, factoryPreset);
    // The featured list at both of its places, as the build lays it out.
    for (const char* list : {kFeatured, "presets.featured.xml"})
        WriteBytes(presets / list,
                   "<rootnode version=\"1\"><item path=\"" + std::string(kFactoryPreset) + "\"/></rootnode>");
    // The preset browser, and with it the database, starts with an interface description.
    const fs::path gui = bundle / "Contents/Resources/polyvault2_vst3_gui.xml";
    if (!fs::exists(gui))
        WriteBytes(gui, "<?xml version=\"1.0\"?>\n<rootnode><database/></rootnode>\n");
    return bundle;
}

// The data root's copy of a bundle-relative or root-relative user file.
fs::path Prefs(const fs::path& root)
{
    return root / kProductFolder / "tmp/plugin.pref.xml";
}
fs::path MidiConfigs(const fs::path& root)
{
    return root / kProductFolder / "tmp/plugin.prefmidi.xml";
}
fs::path Presets(const fs::path& root)
{
    return root / "Norvane/Presets";
}

// The presets of this name that a data root's preset database records, read
// through SQLite, so that rows still in the write-ahead log count; -1 when
// there is no database or it cannot be read.
int64_t RecordedPresets(const fs::path& root, const std::string& name)
{
    const fs::path file = Presets(root) / "db.db3";
    if (!fs::is_regular_file(file))
        return -1;
    try {
        Norvane::JuceNorvaneLib::Database database(file.string(), false);
        std::string count;
        if (database.ExecuteBound("SELECT COUNT(*) FROM Preset_Id WHERE name = ?", {name},
                                  &Norvane::JuceNorvaneLib::Database::StoreSingleValue, &count) != 0 ||
            count.empty())
            return -1;
        return std::stoll(count);
    } catch (const std::exception&) {
        return -1;
    }
}

// Both copies of the bundle are made once for the suite: the read-only one
// and a writable one.
class ReadOnlyInstall : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        sFolder = fs::path(pvtest::TestFolder().getFullPathName().toStdString()) / "readonly_install";
        SetWritable(sFolder, true);
        fs::remove_all(sFolder);
        {
            // A valid preset for the fixtures: the state of a loaded instrument, named.
            PvHost::PluginHost maker;
            juce::String error;
            ASSERT_TRUE(maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
            ASSERT_TRUE(maker.ChooseInstrument(kDovetail));
            sPreset = PvHost::PluginHost::ComponentState(maker.GetState());
        }
        sReadOnly = InstallBundle(sFolder / "ro", pvtest::Named(sPreset, "Start", "Fixture"));
        sWritable = InstallBundle(sFolder / "rw", pvtest::Named(sPreset, "Start", "Fixture"));
        SetWritable(sReadOnly, false);
        sReadOnlyListing = Listing(sReadOnly);
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(Listing(sReadOnly), sReadOnlyListing) << "the read-only bundle changed";
        SetWritable(sFolder, true);
        fs::remove_all(sFolder);
    }
    static fs::path Root(const std::string& name) { return sFolder / "roots" / name; }
    static fs::path Work(const std::string& name) { return sFolder / "work" / name; }

    static fs::path sFolder, sReadOnly, sWritable;
    static std::string sReadOnlyListing;
    static juce::MemoryBlock sPreset;
};

fs::path ReadOnlyInstall::sFolder, ReadOnlyInstall::sReadOnly, ReadOnlyInstall::sWritable;
std::string ReadOnlyInstall::sReadOnlyListing;
juce::MemoryBlock ReadOnlyInstall::sPreset;

// Sets the data root for the plug-in copies loaded in this process while it lives.
class DataRootGuard {
  public:
    explicit DataRootGuard(const fs::path& root)
    {
        if (const char* old = std::getenv("POLYVAULT_PROGRAMDATA"))
            mOld = old;
        ::setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
    }
    ~DataRootGuard() { ::setenv("POLYVAULT_PROGRAMDATA", mOld.c_str(), 1); }

  private:
    std::string mOld;
};

} // namespace

TEST_F(ReadOnlyInstall, JuceHostingPlaysSavesAndRestoresWithoutWritingTheBundle)
{
    const fs::path root = Root("juce");
    const std::vector<PvHost::Note> note = {{0, static_cast<int>(kRate / 4), 60, 0.8f}};
    {
        DataRootGuard guard(root);
        juce::String error;
        juce::MemoryBlock state;
        {
            PvHost::PluginHost host;
            ASSERT_TRUE(host.Load(sReadOnly.string(), kRate, kMaxBlock, error)) << error;
            ASSERT_TRUE(host.ChooseInstrument(kDovetail));
            EXPECT_GT(PvHost::PluginHost::Peak(host.Render(note, static_cast<int>(kRate / 4), 512)), 1e-3f);
            state = host.GetState();
        }
        PvHost::PluginHost other;
        ASSERT_TRUE(other.Load(sReadOnly.string(), kRate, kMaxBlock, error)) << error;
        other.SetState(state);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(pvtest::Text(PvHost::PluginHost::ComponentState(other.GetState())),
                  pvtest::Text(PvHost::PluginHost::ComponentState(state)));
        EXPECT_GT(PvHost::PluginHost::Peak(other.Render(note, static_cast<int>(kRate / 4), 512)), 1e-3f);
    }
    EXPECT_EQ(Listing(sReadOnly), sReadOnlyListing);
    // What the controller and the processor wrote is in the data root under its names.
    EXPECT_TRUE(fs::is_regular_file(Prefs(root)));
    EXPECT_TRUE(fs::is_regular_file(MidiConfigs(root)));
    EXPECT_TRUE(fs::is_regular_file(Presets(root) / "db.db3"));
    EXPECT_EQ(ReadBytes(Presets(root) / kFactoryPreset), ReadBytes(sReadOnly / "Contents/preset" / kFactoryPreset));
}

TEST_F(ReadOnlyInstall, PvhostSavesAndRestoresAStateOnBothBundlesAndNeverChangesThem)
{
    const std::string writableListing = Listing(sWritable);
    for (const fs::path& bundle : {sReadOnly, sWritable}) {
        const std::string name = bundle.parent_path().filename().string();
        const fs::path root = Root("pvhost-" + name);
        const PvhostRun saved = RunPvhost(bundle, root, Work("pvhost-" + name), "--save-state state.bin");
        ASSERT_EQ(saved.mExitCode, 0) << saved.mOutput;
        EXPECT_GT(saved.mPeak, 1e-3f) << saved.mOutput;
        const PvhostRun restored = RunPvhost(bundle, root, Work("pvhost-" + name), "--load-state state.bin");
        ASSERT_EQ(restored.mExitCode, 0) << restored.mOutput;
        EXPECT_GT(restored.mPeak, 1e-3f) << restored.mOutput;
        for (const fs::path& file : {Prefs(root), MidiConfigs(root), Presets(root) / "db.db3",
                                     Presets(root) / "factory-presets.stamp", Presets(root) / kFactoryPreset,
                                     Presets(root) / "presets.featured.xml"})
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    EXPECT_EQ(Listing(sReadOnly), sReadOnlyListing);
    EXPECT_EQ(Listing(sWritable), writableListing);
}

TEST_F(ReadOnlyInstall, TwoDataRootsKeepTheirOwnPreferencesConfigurationsPresetsAndDatabases)
{
    const fs::path first = Root("user1"), second = Root("user2");
    const std::string preset = pvtest::Named(sPreset, "OnlyInTheFirstRoot", "Mine");
    ASSERT_FALSE(preset.empty());
    WriteBytes(Presets(first) / "Polyvault 3/User/Mine/OnlyInTheFirstRoot", preset);
    WriteBytes(Prefs(first), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                             "\t<param name=\"FirstUsersSetting\" value=\"0.250000\"/>\n</rootnode>\n");
    WriteBytes(MidiConfigs(first), "<rootnode><midiconfig name=\"FirstUsersConfig\"/>"
                                   "<defaultmidiconfig name=\"FirstUsersConfig\"/></rootnode>");
    // The database mirrors the preset files in a background update, which an
    // unload stops wherever it got to (the next start goes on). The first
    // root's instance stays loaded until its database records the user's
    // preset, as a host left open would.
    const fs::path firstWork = Work(first.filename().string());
    const fs::path release = firstWork / "release";
    fs::remove(release);
    auto held = std::async(std::launch::async, [&] {
        return RunPvhost(sReadOnly, first, firstWork, "--hold-until '" + release.string() + "'");
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (RecordedPresets(first, "OnlyInTheFirstRoot") != 1 && std::chrono::steady_clock::now() < limit &&
           held.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    }
    EXPECT_EQ(RecordedPresets(first, "OnlyInTheFirstRoot"), 1) << "while the first root's instance was loaded";
    WriteBytes(release, "");
    const PvhostRun firstRun = held.get();
    ASSERT_EQ(firstRun.mExitCode, 0) << firstRun.mOutput;
    EXPECT_GT(firstRun.mPeak, 1e-3f);
    const PvhostRun secondRun = RunPvhost(sReadOnly, second, Work(second.filename().string()), "");
    ASSERT_EQ(secondRun.mExitCode, 0) << secondRun.mOutput;
    EXPECT_GT(secondRun.mPeak, 1e-3f);
    EXPECT_EQ(RecordedPresets(first, "OnlyInTheFirstRoot"), 1) << "after the instance unloaded";
    const auto has = [](const fs::path& file, const std::string& text) {
        return ReadBytes(file).find(text) != std::string::npos;
    };
    EXPECT_TRUE(has(Prefs(first), "FirstUsersSetting"));
    EXPECT_TRUE(has(MidiConfigs(first), "FirstUsersConfig"));
    EXPECT_TRUE(fs::is_regular_file(Prefs(second)));
    EXPECT_FALSE(has(Prefs(second), "FirstUsersSetting"));
    EXPECT_FALSE(has(MidiConfigs(second), "FirstUsersConfig"));
    EXPECT_EQ(RecordedPresets(second, "OnlyInTheFirstRoot"), 0);
    EXPECT_FALSE(fs::exists(Presets(second) / "Polyvault 3/User"));
    EXPECT_EQ(Listing(sReadOnly), sReadOnlyListing);
}

TEST_F(ReadOnlyInstall, ANewerFactoryLibraryIsInstalledOnceAndTheUsersFilesSurvive)
{
    const fs::path root = Root("factory");
    const fs::path installed = Presets(root) / kFactoryPreset;
    ASSERT_EQ(RunPvhost(sWritable, root, Work("factory"), "").mExitCode, 0);
    ASSERT_TRUE(fs::is_regular_file(installed));
    const auto time = fs::last_write_time(installed) - std::chrono::hours(1);
    fs::last_write_time(installed, time);
    const std::string stamp = ReadBytes(Presets(root) / "factory-presets.stamp");

    // A second start copies nothing.
    ASSERT_EQ(RunPvhost(sWritable, root, Work("factory"), "").mExitCode, 0);
    EXPECT_EQ(fs::last_write_time(installed), time);
    EXPECT_EQ(ReadBytes(Presets(root) / "factory-presets.stamp"), stamp);

    // An update of the bundle: a changed and a new factory preset, while the
    // user renamed the installed one and has a preset of their own.
    const fs::path factory = sWritable / "Contents/preset/Polyvault 3/Factory/Fixture";
    const std::string changed = pvtest::Named(sPreset, "Start", "Fixture") + " ";
    WriteBytes(factory / "Start", changed);
    WriteBytes(factory / "Added", pvtest::Named(sPreset, "Added", "Fixture"));
    fs::rename(installed, installed.parent_path() / "Start renamed");
    const std::string mine = pvtest::Named(sPreset, "Kept", "Mine");
    WriteBytes(Presets(root) / "Polyvault 3/User/Mine/Kept", mine);
    std::string older = stamp;
    older.replace(0, older.find('\n'), "3.2.0.1000");
    WriteBytes(Presets(root) / "factory-presets.stamp", older);

    ASSERT_EQ(RunPvhost(sWritable, root, Work("factory"), "").mExitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(installed.parent_path() / "Added"));
    EXPECT_FALSE(fs::exists(installed)) << "a factory preset the user renamed stays renamed";
    EXPECT_TRUE(fs::is_regular_file(installed.parent_path() / "Start renamed"));
    EXPECT_EQ(ReadBytes(Presets(root) / "Polyvault 3/User/Mine/Kept"), mine);
    const std::string version = stamp.substr(0, stamp.find('\n') + 1);
    EXPECT_EQ(ReadBytes(Presets(root) / "factory-presets.stamp").substr(0, version.size()), version);
    fs::remove(factory / "Added");
    WriteBytes(factory / "Start", pvtest::Named(sPreset, "Start", "Fixture"));
}

TEST_F(ReadOnlyInstall, AnUnwritableDataRootIsOneClearErrorAndThePluginStillPlays)
{
    // A file where the data root's folder should be: nothing can be created in it.
    const fs::path blocker = sFolder / "not-a-folder";
    WriteBytes(blocker, "in the way");
    const fs::path work = Work("unwritable");
    const fs::path log = work / "plugin.log";
    WriteBytes(work / "plugin.conf", "OutputFile " + log.string() + "\nExtendedFilename 0\n");
    // No presets folder, so no initial preset: an instrument is put on slot 1.
    const PvhostRun run = RunPvhost(sReadOnly, blocker / "root", work, "--instrument 27",
                                    "POLYVAULT_LOG_CONF='" + (work / "plugin.conf").string() + "'");
    ASSERT_EQ(run.mExitCode, 0) << run.mOutput;
    EXPECT_GT(run.mPeak, 1e-3f);
    const std::string text = ReadBytes(log);
    size_t count = 0;
    for (size_t at = text.find("cannot be written"); at != std::string::npos; at = text.find("cannot be written", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
    EXPECT_NE(text.find("[CONF] The data folder " + (blocker / "root/Norvane").string() + " cannot be written"),
              std::string::npos)
        << text;
    // The writers that had nothing to write to stayed quiet.
    for (const char* noise : {"Failed to save", "could not be opened", "no presets folder", "Unable to create"})
        EXPECT_EQ(text.find(noise), std::string::npos) << noise << "\n" << text;
    EXPECT_EQ(Listing(sReadOnly), sReadOnlyListing);
}

// What stands at the initial preset's path in place of a file (a folder, a
// FIFO, a link to /dev/zero) is passed over at once, never waited on or read
// without end: the plug-in starts on the next featured preset, and the thing
// stays as it was.
TEST_F(ReadOnlyInstall, WhatIsNoFileAtTheInitialPresetIsPassedOverForTheNextFeaturedPreset)
{
    for (const std::string kind : {"folder", "fifo", "zero"}) {
        SCOPED_TRACE(kind);
        const fs::path root = Root("no-file-" + kind);
        fs::remove_all(root);
        const fs::path initial = Presets(root) / kFactoryPreset;
        fs::create_directories(initial.parent_path());
        if (kind == "folder")
            fs::create_directories(initial);
        else if (kind == "fifo")
            ASSERT_EQ(::mkfifo(initial.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", initial);
        const fs::file_type type = fs::symlink_status(initial).type();
        WriteBytes(Presets(root) / "Polyvault 3/User/Mine/Second", pvtest::Named(sPreset, "Second", "Mine"));
        WriteBytes(Presets(root) / "presets.featured.xml",
                   "<rootnode version=\"1\"><item path=\"/" + std::string(kFactoryPreset) +
                       "\"/><item path=\"/Polyvault 3/User/Mine/Second\"/></rootnode>");
        const PvhostRun run = RunPvhost(sWritable, root, Work("no-file-" + kind), "");
        ASSERT_EQ(run.mExitCode, 0) << run.mOutput;
        EXPECT_NE(run.mOutput.find("pvhost: played preset \"Second\""), std::string::npos) << run.mOutput;
        EXPECT_GT(run.mPeak, 1e-3f);
        EXPECT_EQ(fs::symlink_status(initial).type(), type);
    }
}

TEST_F(ReadOnlyInstall, FilesAnOlderVersionLeftInItsBundleAreBroughtOverOnce)
{
    const fs::path contents = sWritable / "Contents";
    const std::string preferences = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                    "\t<param name=\"OldInstallSetting\" value=\"0.750000\"/>\n</rootnode>\n";
    const std::string preset = pvtest::Named(sPreset, "FromTheOldBundle", "Old");
    WriteBytes(contents / "tmp/plugin.pref.xml", preferences);
    WriteBytes(contents / "preset/Polyvault 3/User/Old/FromTheOldBundle", preset);
    const auto time = fs::last_write_time(contents / "tmp/plugin.pref.xml") - std::chrono::hours(2);
    fs::last_write_time(contents / "tmp/plugin.pref.xml", time);

    const fs::path root = Root("migration");
    ASSERT_EQ(RunPvhost(sWritable, root, Work("migration"), "").mExitCode, 0);
    EXPECT_NE(ReadBytes(Prefs(root)).find("OldInstallSetting"), std::string::npos);
    EXPECT_EQ(ReadBytes(Presets(root) / "Polyvault 3/User/Old/FromTheOldBundle"), preset);
    // The old files are left exactly as they were.
    EXPECT_EQ(ReadBytes(contents / "tmp/plugin.pref.xml"), preferences);
    EXPECT_EQ(fs::last_write_time(contents / "tmp/plugin.pref.xml"), time);
    EXPECT_EQ(ReadBytes(contents / "preset/Polyvault 3/User/Old/FromTheOldBundle"), preset);

    // Picked up once: the user's own preferences are not replaced again.
    WriteBytes(Prefs(root), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n");
    ASSERT_EQ(RunPvhost(sWritable, root, Work("migration"), "").mExitCode, 0);
    EXPECT_EQ(ReadBytes(Prefs(root)).find("OldInstallSetting"), std::string::npos);
    fs::remove_all(contents / "tmp");
    fs::remove_all(contents / "preset/Polyvault 3/User");
}

// A factory preset of an instrument library, chosen as the initial preset by
// the featured list of a read-only install and a fresh data root: the preset
// manager installs the library, loads the preset, and the instrument plays it
// on slot 1 in tune, without writing the bundle. One row per instrument.
TEST_F(ReadOnlyInstall, AnInstrumentsFactoryPresetPlaysOnSlotOne)
{
    struct Case {
        const char* name;
        const char* preset;
        int instrument;
        // Where the preset is read from: the built bundle's preset folder.
        std::string source = std::string(PV_BUNDLE_PATH) + "/Contents/preset";
    };
    for (const Case& c : {Case{"reed", "Brisant Zorv2/Factory/Factory/Init", 9},
                         Case{"tine", "Corvell Zorv/Factory/Factory/Init", 17},
                         Case{"clavichord", "Strumek Zorv/Factory/Factory/Init", 23},
                         Case{"modular", "Pelloran Zorv3/Factory/Factory/Init", 2},
                         Case{"mono synth", "Tessaly Zorv3/Factory/Factory/Init", 3},
                         Case{"poly synth", "Orrery Zorv3/Factory/Factory/Init", 6},
                         Case{"expander", "Quillon Zorv2/Factory/Factory/Init", 8},
                         Case{"semi-modular synth", "Zephon Zorv3/Factory/Factory/Init", 5},
                         Case{"workstation", "Tyndal Zorv/Factory/Factory/Init", 15}}) {
        SCOPED_TRACE(c.name);
        const std::string preset = ReadBytes(fs::path(c.source) / c.preset);
        ASSERT_FALSE(preset.empty()) << "the bundle ships the instrument's library";
        const fs::path bundle = InstallBundle(sFolder / c.name, preset);
        WriteBytes(bundle / "Contents/preset" / c.preset, preset);
        for (const char* list : {kFeatured, "presets.featured.xml"})
            WriteBytes(bundle / "Contents/preset" / list,
                       "<rootnode version=\"1\"><item path=\"" + std::string(c.preset) + "\"/></rootnode>");
        SetWritable(bundle, false);
        const std::string listing = Listing(bundle);
        {
            DataRootGuard guard(Root(c.name));
            PvHost::PluginHost host;
            juce::String error;
            ASSERT_TRUE(host.Load(bundle.string(), kRate, kMaxBlock, error)) << error;
            EXPECT_EQ(host.CurrentPresetName(), "Init");
            EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(host.GetState())).first,
                      c.instrument);
            host.LeadIn(0.5, 512);
            const int frames = static_cast<int>(kRate);
            const juce::AudioBuffer<float> out = host.Render({{0, frames / 2, 69, 0.8f}}, frames, 512);
            EXPECT_GT(PvHost::PluginHost::Peak(out), 1e-2f);
            EXPECT_LT(PvHost::PluginHost::Peak(out), 0.891f);
            const float* x = out.getReadPointer(0, frames / 10);
            auto score = [&](double f) { return Norvane::Test::HannMagnitude(x, 16384, kRate, f); };
            EXPECT_NEAR(Norvane::Test::StrongestFrequency(score, 440.0, 100.0, 1.002, 40), 440.0, 1.0);
        }
        EXPECT_EQ(Listing(bundle), listing);
        SetWritable(bundle, true);
    }
}

// A file far larger than any factory file at the initial preset's path (or
// at the featured list's) is damage known from its size: the start moves it
// aside unread and plays the bundle's copy, doing about the work of a start
// on an intact root, not hashing or reading 2 GB.
TEST_F(ReadOnlyInstall, AHugeFileAtTheInitialPresetOrTheFeaturedListIsRepairedUnread)
{
    for (const std::string relative : {std::string(kFactoryPreset), std::string("presets.featured.xml")}) {
        SCOPED_TRACE(relative);
        const fs::path root = Root("huge-" + fs::path(relative).filename().string());
        fs::remove_all(root);
        const fs::path work = Work("huge");
        ASSERT_EQ(RunPvhost(sWritable, root, work, "").mExitCode, 0);
        const PvhostRun intact = RunPvhost(sWritable, root, work, "--usage on");
        ASSERT_EQ(intact.mExitCode, 0) << intact.mOutput;
        ASSERT_GT(intact.mBytesRead, 0.0) << intact.mOutput;

        const fs::path huge = Presets(root) / relative;
        fs::resize_file(huge, uintmax_t(2) << 30);
        const PvhostRun run = RunPvhost(sWritable, root, work, "--usage on");
        ASSERT_EQ(run.mExitCode, 0) << run.mOutput;
        EXPECT_NE(run.mOutput.find("pvhost: played preset \"Start\""), std::string::npos) << run.mOutput;
        EXPECT_LE(run.mBytesRead, 1.5 * intact.mBytesRead) << run.mOutput;
        ASSERT_LT(fs::file_size(huge), 1u << 20) << "not repaired";
        EXPECT_EQ(ReadBytes(huge), ReadBytes(sWritable / "Contents/preset" / relative));
        const fs::path kept = huge.parent_path() / ("." + huge.filename().string() + ".damaged");
        EXPECT_EQ(fs::file_size(kept), uintmax_t(2) << 30);
        fs::remove_all(root);
    }
}

// On the first start after an upgrade (the bundle still holds a file of an
// older version), a FIFO or a link to /dev/zero as the record of files
// brought over is neither waited on nor read: the start ends as one without
// it does, in about its memory, and copies nothing.
TEST_F(ReadOnlyInstall, AnUpgradeStartNeverWaitsOnOrReadsWithoutEndTheRecordOfCopies)
{
    const fs::path contents = sWritable / "Contents";
    WriteBytes(contents / "tmp/plugin.pref.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                                 "\t<param name=\"OldInstallSetting\" value=\"0.750000\"/>\n"
                                                 "</rootnode>\n");
    const PvhostRun plain = RunPvhost(sWritable, Root("upgrade-plain"), Work("upgrade"), "--usage on");
    ASSERT_EQ(plain.mExitCode, 0) << plain.mOutput;
    ASSERT_GT(plain.mPeakMemoryKb, 0.0) << plain.mOutput;
    for (const std::string kind : {"fifo", "zero"}) {
        SCOPED_TRACE(kind);
        const fs::path root = Root("upgrade-" + kind);
        const fs::path record = root / kProductFolder / "migrated.txt";
        fs::create_directories(record.parent_path());
        if (kind == "fifo")
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", record);
        const PvhostRun run = RunPvhost(sWritable, root, Work("upgrade"), "--usage on");
        ASSERT_EQ(run.mExitCode, 0) << run.mOutput;
        EXPECT_GT(run.mPeak, 1e-3f);
        EXPECT_LT(run.mPeakMemoryKb, plain.mPeakMemoryKb + 64 * 1024) << run.mOutput;
        EXPECT_EQ(ReadBytes(Prefs(root)).find("OldInstallSetting"), std::string::npos);
        EXPECT_EQ(fs::symlink_status(record).type(), kind == "fifo" ? fs::file_type::fifo : fs::file_type::symlink);
    }
    fs::remove_all(contents / "tmp");
}

namespace {

// A start of pvhost on a copy of `root` in a small tmpfs of its own (a mount
// namespace of the test's) filled to `freeKb` free; what the start left in
// the data root is copied to `after`. Empty when it ran; the reason otherwise.
std::string RunOnNearlyFullDisk(const fs::path& bundle, const fs::path& root, const fs::path& after,
                                const fs::path& work, int freeKb, PvhostRun& run)
{
    const fs::path mount = work / "mount";
    fs::create_directories(mount);
    fs::remove_all(after);
    fs::create_directories(after);
    const fs::path script = work / "nearly-full.sh";
    WriteBytes(script, R"(set -u
mnt="$1"; src="$2"; out="$3"; free_kb="$4"; shift 4
mount -t tmpfs -o size=64m tmpfs "$mnt" || exit 90
cp -a "$src/." "$mnt/" || exit 91
avail=$(df -k --output=avail "$mnt" | tail -1)
fallocate -l $(( (avail - free_kb) * 1024 )) "$mnt/.filler" || exit 92
echo "free before the start: $(( $(df -k --output=avail "$mnt" | tail -1) )) KB"
POLYVAULT_PROGRAMDATA="$mnt" "$@"
status=$?
echo "free after the start: $(( $(df -k --output=avail "$mnt" | tail -1) )) KB"
rm "$mnt/.filler"
cp -a "$mnt/." "$out/" || exit 93
exit $status
)");
    const fs::path output = work / "pvhost.out";
    const std::string command = "cd '" + work.string() + "' && unshare -rm sh '" + script.string() + "' '" +
                                mount.string() + "' '" + root.string() + "' '" + after.string() + "' " +
                                std::to_string(freeKb) + " timeout -k 10 300 '" + PV_PVHOST_PATH + "' '" +
                                bundle.string() + "' --seconds 0.5 > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    run.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.mOutput = ReadBytes(output);
    if (run.mExitCode >= 90 && run.mExitCode <= 93)
        return "no tmpfs of its own could be mounted and filled here (unshare -rm, mount -t tmpfs, fallocate): " +
               run.mOutput;
    return {};
}

// What the user set in a data root's database: favourites and ratings by
// name, then each playlist with its entries; "unreadable" when it cannot be read.
std::string UsersData(const fs::path& root)
{
    try {
        Norvane::JuceNorvaneLib::Database database((Presets(root) / "db.db3").string(), false);
        std::string presets, playlists;
        using Norvane::JuceNorvaneLib::Database;
        if (database.Execute("SELECT group_concat(name || ':' || favorite || ':' || rating, ' ') FROM (SELECT name, "
                             "favorite, rating FROM Preset_Id WHERE favorite != 0 OR rating != 0 ORDER BY name)",
                             &Database::StoreSingleValue, &presets) != 0 ||
            database.Execute("SELECT group_concat(entry, ' ') FROM (SELECT pl.name || ' ' || pp.idx || '=' || pi.name "
                             "AS entry FROM Playlists pl JOIN Preset_Playlists pp ON pp.playlist_key = pl.key_id JOIN "
                             "Preset_Id pi ON pi.key_id = pp.preset_key ORDER BY pl.idx, pp.idx)",
                             &Database::StoreSingleValue, &playlists) != 0)
            return "unreadable";
        return presets + " | " + playlists;
    } catch (const std::exception&) {
        return "unreadable";
    }
}

// The database's update lock was taken and given back since that time (whole seconds).
bool UpdateReleasedSince(const fs::path& root, int64_t since)
{
    try {
        Norvane::JuceNorvaneLib::Database database((Presets(root) / "db.db3").string(), false);
        std::string released;
        database.ExecuteBound("SELECT COUNT(*) FROM Status WHERE name = 'DBUpdate' AND value = '0' AND "
                              "CAST(timestamp AS INTEGER) >= ?",
                              {since}, &Norvane::JuceNorvaneLib::Database::StoreSingleValue, &released);
        return released == "1";
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// A start on a disk with a few KB free cannot check the database (SQLite's
// check fails with an I/O error): the file is no damaged one, and stays as it
// is with every favourite, rating and playlist, also when the playlist file
// is damaged and the database holds the only copy of the playlist; the next
// start with space finds them all, and writes the playlist file again.
TEST_F(ReadOnlyInstall, ANearlyFullDiskLosesNoFavouriteRatingOrPlaylist)
{
    const std::string expected = "Lead:1:0.0 Pad:0:4.5 | Live set 0=Lead Live set 1=Pad";
    const std::string playlist = "<rootnode><playlist idx=\"0\" name=\"Live set\"><item idx=\"0\" path=\"/Polyvault "
                                 "3/User/Mine/Lead\"/><item idx=\"1\" path=\"/Polyvault 3/User/Mine/Pad\"/></playlist>"
                                 "</rootnode>";
    for (const bool damagedPlaylistFile : {false, true}) {
        SCOPED_TRACE(damagedPlaylistFile ? "the playlist file damaged" : "the playlist file intact");
        const std::string name = damagedPlaylistFile ? "full-damaged-playlists" : "full";
        const fs::path root = Root(name), after = Root(name + "-after"), work = Work(name);
        fs::remove_all(root);
        const fs::path playlistFile = Presets(root) / "User/plugin.playlist.xml";
        for (const char* preset : {"Lead", "Pad"})
            WriteBytes(Presets(root) / "Polyvault 3/User/Mine" / preset, pvtest::Named(sPreset, preset, "Mine"));
        WriteBytes(playlistFile, playlist);
        // The first start records the presets and the playlist; the user then
        // marks a favourite and rates a preset.
        const fs::path release = work / "release";
        fs::remove(release);
        auto held = std::async(std::launch::async, [&] {
            return RunPvhost(sWritable, root, work, "--hold-until '" + release.string() + "'");
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (UsersData(root).find("Live set 1=Pad") == std::string::npos &&
               std::chrono::steady_clock::now() < limit &&
               held.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        }
        WriteBytes(release, "");
        ASSERT_EQ(held.get().mExitCode, 0);
        {
            Norvane::JuceNorvaneLib::Database database((Presets(root) / "db.db3").string(), false);
            ASSERT_EQ(database.Execute("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Lead'"), 0);
            ASSERT_EQ(database.Execute("UPDATE Preset_Id SET rating = 4.5 WHERE name = 'Pad'"), 0);
        }
        ASSERT_EQ(UsersData(root), expected);
        const std::string damaged = "<rootnode><playlist idx=\"0\" name=\"Live";
        if (damagedPlaylistFile)
            WriteBytes(playlistFile, damaged);
        const std::string playlistsBefore = ReadBytes(playlistFile);

        PvhostRun full;
        const std::string unavailable = RunOnNearlyFullDisk(sWritable, root, after, work, 8, full);
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        ASSERT_EQ(full.mExitCode, 0) << full.mOutput;
        EXPECT_NE(full.mOutput.find("free before the start: 8 KB"), std::string::npos) << full.mOutput;
        EXPECT_NE(full.mOutput.find("pvhost: played preset \"Start\""), std::string::npos) << full.mOutput;
        EXPECT_EQ(UsersData(after), expected) << full.mOutput;
        const fs::path afterPlaylists = Presets(after) / "User/plugin.playlist.xml";
        EXPECT_EQ(ReadBytes(afterPlaylists), playlistsBefore);

        // A start with space: the update runs and finds everything.
        fs::remove(release);
        const int64_t since = Norvane::JuceNorvaneLib::Database::CurrentUnixTime();
        auto spaced = std::async(std::launch::async, [&] {
            return RunPvhost(sWritable, after, work, "--hold-until '" + release.string() + "'");
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!UpdateReleasedSince(after, since) && std::chrono::steady_clock::now() < until &&
               spaced.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        }
        EXPECT_TRUE(UpdateReleasedSince(after, since));
        WriteBytes(release, "");
        ASSERT_EQ(spaced.get().mExitCode, 0);
        EXPECT_EQ(UsersData(after), expected);
        EXPECT_NE(ReadBytes(afterPlaylists).find("name=\"Live set\""), std::string::npos) << ReadBytes(afterPlaylists);
        if (damagedPlaylistFile)
            EXPECT_EQ(ReadBytes(afterPlaylists.string() + ".bad"), damaged);
    }
}
