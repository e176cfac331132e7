// Preset bundles: export, import, the standard zip tools and the import action.
#include "CException.h"
#include "Preset/PresetBundle.h"
#include "Preset/PresetBundleImport.h"
#include "PresetTestSupport.h"
#include "ZipFile.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

using namespace Norvane::JuceNorvaneLib;
using PresetTest::LogCapture;
using PresetTest::ReadBytes;
using PresetTest::WriteBytes;
namespace fs = boost::filesystem;
using namespace std::string_literals;

namespace {

// PresetDataId takes the pack before the name. The floats 0.25 and 0.75 are exact in binary, so
// they survive the text form and can be compared with ==. The string value contains the name,
// which helps to tell presets apart.
PresetData MakePreset(const std::string& pack, const std::string& name, int32_t instrument = 5)
{
    PresetData preset;
    preset.mId = PresetDataId(pack, name, "Pad", "Ann");
    preset.mId.mInstrumentId = instrument;
    preset.mFloatValues = {{"Cutoff", 0.25f}, {"Gain", 0.75f}};
    preset.mStringValues = {{"Sample", "Samples/" + name + ".wav"}};
    return preset;
}

// Compares the identifier and all four lists, floats exactly. That suits the values used here,
// which are sums of powers of two; others might lose their last bit in the text form.
void ExpectSamePreset(const PresetData& actual, const PresetData& expected)
{
    EXPECT_EQ(actual.mId, expected.mId) << actual.IdToString();
    EXPECT_EQ(actual.mFloatValues, expected.mFloatValues);
    EXPECT_EQ(actual.mStringValues, expected.mStringValues);
    EXPECT_EQ(actual.mChildrenIds, expected.mChildrenIds);
    EXPECT_EQ(actual.mGrandChildrenIds, expected.mGrandChildrenIds);
}

// 7 and 256 share no factor, so any 256 bytes in a row contain each value once, zero and line feed
// included. Index 37, for example, gives 259 % 256 = 3. Code that stops at a zero byte or converts
// line ends would change such data.
std::string AllByteValues(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// One playlist with index 3 and a single preset. Successful imports must bring it back, and failed
// ones must leave it in place.
SPlaylists OnePlaylist()
{
    SPlaylists playlists;
    playlists.mPlaylists.push_back(SPlaylistInfo{3, "Live", {SPresetInfo{0, "Synth/User/P/A"}}});
    return playlists;
}

// Gives the bytes expected for a bundle entry without additional files, so a test can compare an
// entry with it directly.
std::string PresetArchive(const PresetData& preset)
{
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    return out.str();
}

// A preset entry followed by an additional-files archive, as a bundle holds it.
std::string PresetEntry(const PresetData& preset, const std::vector<FileToImport>& files)
{
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    // An empty list adds nothing, so the entry then equals PresetArchive(preset).
    if (!files.empty())
        SaveFilesToImportToStream(out, files);
    return out.str();
}

// Builds a bundle without Export, so it can hold damaged entries, file paths that Export leaves
// out, and entries in a chosen order. A failed ASSERT ends this function alone; the calling test
// goes on.
void WriteBundle(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    Norvane::zip::ZipFile zip;
    for (const auto& [name, bytes] : entries) {
        std::istringstream in(bytes);
        ASSERT_TRUE(zip.AddFile(name, in));
    }
    ASSERT_TRUE(Norvane::zip::WriteToFile(path, zip));
}

// Gives two views of a bundle: mDirectory lists the entries in stored order, mData finds their
// bytes by name.
Norvane::zip::ZipFile ReadBundle(const fs::path& path)
{
    Norvane::zip::ZipFile zip;
    std::ifstream in(path.string(), std::ios::binary);
    zip.Read(in);
    return zip;
}

struct CommandResult {
    // -1 covers a command that did not start or did not end by itself, so neither passes for exit
    // code 0.
    int status = -1;
    std::string output;
};

// Runs the command through the shell and collects output and errors together, so a failed
// assertion can print the reason. The callers put paths in single quotes for the shell.
CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t n = 0;
    // Reads to the end before pclose; closing earlier would cut the command off while it still
    // writes.
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    const int status = pclose(pipe);
    // pclose returns a wait status that must be unpacked to get the exit code. A command ended by
    // a signal becomes -1, and a program the shell cannot find gives 127.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// getline drops the line feeds, and the one at the end makes no extra entry: "P/A\nP/B\n" gives
// two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts regular files at any depth, but not folders. Errors go into ec, so a missing folder gives
// 0 rather than an exception. symlink_status looks at the entry itself, so a link to a file does
// not count either.
size_t CountFiles(const fs::path& folder)
{
    size_t n = 0;
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_regular_file(it->symlink_status()))
            ++n;
    return n;
}

// Gives each test a fresh folder with the install folder inside it. Since mFiles lies below mRoot,
// a file that climbs one level out of it still lands where a test can see it.
class PresetBundle : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // canonical resolves links in the path, so paths built from mRoot match resolved ones. It
        // throws if the folder does not exist, so FreshTestFolder must have created it.
        mRoot = fs::canonical(PresetTest::FreshTestFolder());
        mFiles = mRoot / "install";
        fs::create_directories(mFiles);
    }

    // Installs every file under <install>/Samples/<bundle path>.
    ImportCallback IntoSamples()
    {
        // The callback changes the paths after the files are read and before they are written:
        // Synth/a.wav becomes Samples/Synth/a.wav below mFiles. The lambda captures nothing, so it
        // does not depend on the fixture's lifetime.
        return [](PresetData&, std::vector<FileToImport>& files) {
            for (FileToImport& file : files)
                file.mPath = fs::path("Samples") / file.mPath;
        };
    }

    fs::path mRoot;
    fs::path mFiles;
};

} // namespace

// ---------------------------------------------------------------- round trip

TEST_F(PresetBundle, ExportedBundleListsAndExtractsWithUnzipAndImportsBack)
{
    const std::string sampleA = AllByteValues(20000);
    // The s suffix keeps the embedded zero byte; a plain literal would end there.
    const std::string sampleB = "RIFF\0\n\r\nbytes with a line feed\n"s;
    WriteBytes((mRoot / "source/a.wav").string(), sampleA);
    WriteBytes((mRoot / "source/b.wav").string(), sampleB);

    std::vector<PresetData> presets = {MakePreset("P", "A"), MakePreset("P", "B"), MakePreset("Keys", "Warm")};
    // Export takes the presets by reference and can change them, so the expected values are copied
    // first.
    const std::vector<PresetData> exported = presets;
    std::vector<std::string> asked;
    // Recording the names shows that Export asks once for each preset and in list order. Warm gets
    // no file, which leaves its entry as the bare archive.
    const ExportCallback collect = [&](PresetData& preset, std::vector<FileToExport>& files) {
        asked.push_back(preset.mId.mName);
        if (preset.mId.mName == "A")
            files.push_back({mRoot / "source/a.wav", "Synth/a.wav"});
        if (preset.mId.mName == "B")
            files.push_back({mRoot / "source/b.wav", "Synth/sub/b.wav"});
    };
    const fs::path bundle = mRoot / "out.pvbundle";
    ASSERT_TRUE(Export(bundle, presets, OnePlaylist(), collect));
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "Warm"}));

    // The standard tools list the entries in export order and extract them unchanged.
    const CommandResult names = RunCommand("unzip -Z1 '" + bundle.string() + "'");
    ASSERT_EQ(names.status, 0) << names.output;
    EXPECT_EQ(Lines(names.output), (std::vector<std::string>{"P/A", "P/B", "Keys/Warm", "PLAYLIST"}));
    const CommandResult listing = RunCommand("unzip -l '" + bundle.string() + "'");
    ASSERT_EQ(listing.status, 0) << listing.output;
    EXPECT_LT(listing.output.find("P/A"), listing.output.find("P/B"));
    EXPECT_LT(listing.output.find("P/B"), listing.output.find("Keys/Warm"));
    EXPECT_LT(listing.output.find("Keys/Warm"), listing.output.find("PLAYLIST"));
    const CommandResult extract =
        RunCommand("unzip -q '" + bundle.string() + "' -d '" + (mRoot / "unzipped").string() + "'");
    ASSERT_EQ(extract.status, 0) << extract.output;
    const Norvane::zip::ZipFile zip = ReadBundle(bundle);
    // Compares what unzip wrote with what ZipFile reads, so both must agree on the bytes of each
    // entry.
    for (const auto& [name, bytes] : zip.mData)
        EXPECT_EQ(ReadBytes((mRoot / "unzipped" / name).string()), bytes) << name;
    // A preset without additional files is its archive alone.
    EXPECT_EQ(zip.mData.at("Keys/Warm"), PresetArchive(exported[2]));

    // One preset is there already, to show that Import appends and does not replace.
    std::vector<PresetData> imported = {MakePreset("Existing", "One")};
    SPlaylists playlists;
    BundleImportResult result;
    ASSERT_TRUE(Import(bundle, imported, playlists, IntoSamples(), mFiles, &result));
    // Existing presets first, then the bundle's in byte-wise entry order.
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[0].mId.mName, "One");
    // Keys/Warm sorts before P/A and P/B, since K comes before P, so the preset exported third
    // comes first here.
    ExpectSamePreset(imported[1], exported[2]);
    ExpectSamePreset(imported[2], exported[0]);
    ExpectSamePreset(imported[3], exported[1]);
    ASSERT_EQ(playlists.mPlaylists.size(), 1u);
    EXPECT_EQ(playlists.mPlaylists[0].mName, "Live");
    EXPECT_EQ(playlists.mPlaylists[0].mIdx, 3);
    ASSERT_EQ(playlists.mPlaylists[0].mPresets.size(), 1u);
    EXPECT_EQ(playlists.mPlaylists[0].mPresets[0].mPath, "Synth/User/P/A");
    // Counts the presets from the bundle, not the one that was there before.
    EXPECT_EQ(result.mPresetCount, 3u);
    EXPECT_TRUE(result.mRefusedFiles.empty());
    EXPECT_EQ(result.mInstalledFiles.size(), 2u);
    EXPECT_EQ(ReadBytes((mFiles / "Samples/Synth/a.wav").string()), sampleA);
    EXPECT_EQ(ReadBytes((mFiles / "Samples/Synth/sub/b.wav").string()), sampleB);

    // Importing the same bundle again finds the same files in place: nothing refused, nothing replaced.
    std::vector<PresetData> again;
    SPlaylists againPlaylists;
    // The same result object is passed again; 2 installed files and not 4 show that its lists
    // start afresh.
    ASSERT_TRUE(Import(bundle, again, againPlaylists, IntoSamples(), mFiles, &result));
    EXPECT_EQ(again.size(), 3u);
    EXPECT_TRUE(result.mRefusedFiles.empty());
    EXPECT_EQ(result.mInstalledFiles.size(), 2u);
}

// ---------------------------------------------------------------- export

TEST_F(PresetBundle, ExportEntriesDuplicatesConversionAndMissingFiles)
{
    LogCapture log;
    PresetData host = MakePreset("Bank", "Lead");
    host.mFloatValues = {{"Cutoff", 0.5f}};
    host.mStringValues.clear();
    // Copied before the conversion: this is the preset the export must get back out of the host.
    const PresetData single = host;
    ASSERT_TRUE(host.ConvertPresetToPolyvaultSlot(1, 0));
    // Gives the host a name other than that of the preset in its slot, so the entry name shows
    // whether it was formed before or after the export turned the host back.
    host.mId = PresetDataId("Multis", "Stack", "Pad", "Ann");
    host.mId.mInstrumentId = 1;
    host.mId.mMode = 0;

    PresetData first = MakePreset("P", "A");
    PresetData second = MakePreset("P", "A");
    // Same pack and name as first, but Cutoff is 0.5 instead of 0.25, so the bytes tell which of
    // the two was kept.
    second.mFloatValues["Cutoff"] = 0.5f;
    std::vector<PresetData> presets = {first, host, second};
    // Names a file that does not exist. The export logs this and goes on, and with no file left to
    // add, the entry is the bare archive.
    const ExportCallback missing = [&](PresetData& preset, std::vector<FileToExport>& files) {
        if (preset.mId.mName == "A")
            files.push_back({mRoot / "nowhere.wav", "Synth/nowhere.wav"});
    };
    const fs::path bundle = mRoot / "out.pvbundle";
    ASSERT_TRUE(Export(bundle, presets, SPlaylists(), missing));

    const Norvane::zip::ZipFile zip = ReadBundle(bundle);
    ASSERT_EQ(zip.mDirectory.size(), 2u); // the second P/A is left out, and no playlists entry
    EXPECT_EQ(zip.mDirectory[0].mFileName, "P/A");
    // The entry keeps the name formed before the host preset became its slot's single preset.
    EXPECT_EQ(zip.mDirectory[1].mFileName, "Multis/Stack");
    EXPECT_TRUE(log.Contains("[ Norvane::JuceNorvaneLib::AddFilesToStream ] Couldn't find file to export: " +
                             (mRoot / "nowhere.wav").string()));
    EXPECT_EQ(zip.mData.at("P/A"), PresetArchive(first));
    // The caller's list has changed too: the host at index 1 is now the single preset Bank/Lead,
    // stored under the entry name Multis/Stack.
    EXPECT_EQ(presets[1].mId, single.mId);
    EXPECT_EQ(presets[1].mFloatValues, single.mFloatValues);
    EXPECT_EQ(zip.mData.at("Multis/Stack"), PresetArchive(presets[1]));
}

TEST_F(PresetBundle, ExportEntryNamesAndBundlePathsStayConfined)
{
    LogCapture log;
    WriteBytes((mRoot / "source/s.wav").string(), "sample");
    // Packs and names that would not stay below the extraction folder or are empty. ".." becomes
    // "__", separators and the drive colon become "_", and an empty name becomes "_". In the last
    // name the replaced separator is enough: ".._up" is an ordinary name, so its dots stay.
    std::vector<PresetData> presets = {MakePreset("..", "x/y"), MakePreset("C:", ""), MakePreset("P", "..\\up")};
    const ExportCallback collect = [&](PresetData&, std::vector<FileToExport>& files) {
        // One path climbs out of the target folder and the other starts at the root, so the
        // entries end up without files.
        files.push_back({mRoot / "source/s.wav", "../escape.wav"});
        files.push_back({mRoot / "source/s.wav", "/abs.wav"});
    };
    const fs::path bundle = mRoot / "out.pvbundle";
    ASSERT_TRUE(Export(bundle, presets, SPlaylists(), collect));
    const Norvane::zip::ZipFile zip = ReadBundle(bundle);
    ASSERT_EQ(zip.mDirectory.size(), 3u);
    EXPECT_EQ(zip.mDirectory[0].mFileName, "__/x_y");
    EXPECT_EQ(zip.mDirectory[1].mFileName, "C_/_");
    EXPECT_EQ(zip.mDirectory[2].mFileName, "P/.._up");
    // Files that no import would accept are left out of the bundle.
    EXPECT_EQ(zip.mData.at("P/.._up"), PresetArchive(presets[2]));
    EXPECT_TRUE(log.Contains("Couldn't export additional file: "));

    const CommandResult extract =
        RunCommand("unzip -q '" + bundle.string() + "' -d '" + (mRoot / "unzipped").string() + "'");
    ASSERT_EQ(extract.status, 0) << extract.output;
    EXPECT_EQ(CountFiles(mRoot / "unzipped"), 3u);
    EXPECT_EQ(CountFiles(mRoot), 5u); // s.wav, the bundle and the three extracted entries
}

TEST_F(PresetBundle, ExportThatCannotBeWrittenFailsAndLeavesNothing)
{
    LogCapture log;
    const std::string previous = "the previous bundle";
    WriteBytes((mRoot / "old.pvbundle").string(), previous);
    // A file cannot take the place of this folder, which must still be there after the failed
    // export.
    fs::create_directories(mRoot / "folder.pvbundle");

    std::vector<PresetData> presets = {MakePreset("P", "A")};
    struct Case {
        const char* what;
        fs::path path;
    };
    for (const Case& c : {Case{"missing folder", mRoot / "no/such/folder/out.pvbundle"},
                          Case{"a folder in the way", mRoot / "folder.pvbundle"}}) {
        // nullptr means no callback: the presets are exported without asking for additional files.
        EXPECT_FALSE(Export(c.path, presets, SPlaylists(), nullptr)) << c.what;
        EXPECT_TRUE(log.Contains("Couldn't write the preset bundle " + c.path.string())) << c.what;
    }
    EXPECT_TRUE(fs::is_directory(mRoot / "folder.pvbundle"));

    // An entry the archive refuses (a name longer than a zip entry holds) fails
    // the export before anything is written; the old bundle stays as it was.
    std::vector<PresetData> tooLong = {MakePreset("P", "A"), MakePreset(std::string(70000, 'p'), "B")};
    // A zip entry stores the length of its name in 16 bits, so 65535 is the limit and a pack of
    // 70000 letters is too long. P/A comes first and is fine, so the failure comes when one entry
    // has already been added.
    EXPECT_FALSE(Export(mRoot / "old.pvbundle", tooLong, SPlaylists(), nullptr));
    // This record is no failure by itself: further down, an export to the same existing path
    // succeeds.
    EXPECT_TRUE(log.Contains("This file is already existing, delete it before exporting: "));
    EXPECT_TRUE(log.Contains("Couldn't export preset "));
    EXPECT_EQ(ReadBytes((mRoot / "old.pvbundle").string()), previous);
    // folder.pvbundle is a folder and does not count, so the one file is the old bundle.
    EXPECT_EQ(CountFiles(mRoot), 1u); // no temporary file left behind

    // An existing bundle is replaced by a complete one.
    EXPECT_TRUE(Export(mRoot / "old.pvbundle", presets, SPlaylists(), nullptr));
    EXPECT_EQ(ReadBundle(mRoot / "old.pvbundle").mDirectory.size(), 1u);
    EXPECT_EQ(CountFiles(mRoot), 1u);
}

// ---------------------------------------------------------------- import

TEST_F(PresetBundle, ImportOrderTrimsAndDropsNamelessPresets)
{
    LogCapture log;
    // Pack and name are blank, so trimming leaves nothing and the preset is dropped. This is not
    // treated as an error, which is why no import record is expected at the end.
    PresetData spaces = MakePreset("   ", "  ");
    PresetData trailing = MakePreset("Word  ", "Name ");
    const fs::path bundle = mRoot / "in.pvbundle";
    std::ostringstream playlistText;
    SavePlaylistsToStream(playlistText, OnePlaylist());
    // The playlists come first and b/y stands before a/x, so the result cannot follow the stored
    // order: the presets come out sorted, as x and then y.
    WriteBundle(bundle, {{"PLAYLIST", playlistText.str()},
                         {"b/y", PresetArchive(MakePreset("b", "y"))},
                         {"a/x", PresetArchive(MakePreset("a", "x"))},
                         {"c/blank", PresetArchive(spaces)},
                         {"d/trail", PresetArchive(trailing)}});

    std::vector<PresetData> presets;
    SPlaylists playlists;
    // The callback may be null and the result object left out.
    ASSERT_TRUE(Import(bundle, presets, playlists, nullptr, mFiles));
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].mId.mName, "x");
    EXPECT_EQ(presets[1].mId.mName, "y");
    EXPECT_EQ(presets[2].mId.mPack, "Word");
    EXPECT_EQ(presets[2].mId.mName, "Name");
    EXPECT_EQ(playlists.mPlaylists.size(), 1u);
    EXPECT_FALSE(log.Contains("Couldn't import file: "));
}

TEST_F(PresetBundle, AdditionalFilesStayInsideTheFolder)
{
    LogCapture log;
    const fs::path outside = mRoot / "outside";
    fs::create_directories(outside);
    // The path link/linked.wav contains no ".." and still leads outside through this link, so
    // comparing path text would not be enough to refuse it.
    fs::create_directory_symlink(outside, mFiles / "link");

    struct Case {
        const char* bundlePath;   // as stored in the bundle
        std::string placedPath;   // as the callback leaves it; empty keeps the bundle path
        std::string expectRecord; // empty when the file is written
    };
    // The first group is refused for the path in the bundle, the next for the path the callback
    // sets, and the last three are accepted. An absolute path is accepted if it lies below mFiles.
    // Synth/../../escape.wav enters one folder and climbs two, which ends one level above the
    // install folder.
    const std::vector<Case> cases = {
        {"../escape.wav", "", "Couldn't import additional file: ../escape.wav"},
        {"Synth/../../escape.wav", "", "Couldn't import additional file: Synth/../../escape.wav"},
        {"/tmp/absolute.wav", "", "Couldn't import additional file: /tmp/absolute.wav"},
        // Bundle paths are stored with "/" separators.
        {"\\rooted.wav", "", "Couldn't import additional file: /rooted.wav"},
        {"C:/drive.wav", "", "Couldn't import additional file: C:/drive.wav"},
        {"c:drive.wav", "", "Couldn't import additional file: c:drive.wav"},
        {"bare.wav", "", "Additional file: bare.wav has an empty parent directory"},
        {"Synth/redirected.wav", "../../redirected.wav", "Couldn't import additional file: ../../redirected.wav"},
        {"Synth/absolute.wav", (outside / "absolute.wav").string(),
         "Couldn't import additional file: " + (outside / "absolute.wav").string()},
        {"Synth/linked.wav", "link/linked.wav", "Couldn't import additional file: link/linked.wav"},
        {"Synth/ok.wav", "", ""},
        {"Synth\\win.wav", "", ""},
        {"Synth/inside.wav", (mFiles / "Placed/inside.wav").string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundlePath);
        const fs::path bundle = mRoot / "in.pvbundle";
        fs::remove(bundle);
        WriteBundle(bundle, {{"P/A", PresetEntry(MakePreset("P", "A"), {FileToImport{c.bundlePath, "bytes"}})}});
        // Capturing c by reference works because Import runs the callback within this round of the
        // loop.
        const ImportCallback place = [&c](PresetData&, std::vector<FileToImport>& files) {
            for (FileToImport& file : files)
                if (!c.placedPath.empty())
                    file.mPath = c.placedPath;
        };
        std::vector<PresetData> presets;
        SPlaylists playlists;
        BundleImportResult result;
        ASSERT_TRUE(Import(bundle, presets, playlists, place, mFiles, &result));
        EXPECT_EQ(presets.size(), 1u); // the preset is imported either way
        if (!c.expectRecord.empty()) {
            // The log collects the records of all rounds, so each expected text contains the path
            // of its own case.
            EXPECT_TRUE(log.Contains(c.expectRecord));
            EXPECT_EQ(result.mRefusedFiles.size(), 1u);
            EXPECT_TRUE(result.mInstalledFiles.empty());
        } else {
            ASSERT_EQ(result.mInstalledFiles.size(), 1u);
            // mInstalledFiles holds full paths, so the file can be opened without adding mFiles.
            EXPECT_EQ(ReadBytes(result.mInstalledFiles[0].string()), "bytes");
        }
    }
    // Checked after all rounds: nothing may have arrived through the link or by the absolute path.
    EXPECT_EQ(CountFiles(outside), 0u);
    EXPECT_FALSE(fs::exists(mRoot / "escape.wav"));
    EXPECT_FALSE(fs::exists(mRoot / "redirected.wav"));
    EXPECT_EQ(ReadBytes((mFiles / "Synth/ok.wav").string()), "bytes");
    EXPECT_EQ(ReadBytes((mFiles / "Synth/win.wav").string()), "bytes");
    EXPECT_EQ(ReadBytes((mFiles / "Placed/inside.wav").string()), "bytes");

    // Without a folder to install into, nothing is written anywhere.
    std::vector<PresetData> presets;
    SPlaylists playlists;
    BundleImportResult result;
    // Uses the bundle of the last round, whose file was accepted when there was a folder. With an
    // empty folder path the same file counts as refused, and the import still returns true for the
    // preset.
    ASSERT_TRUE(Import(mRoot / "in.pvbundle", presets, playlists, nullptr, fs::path(), &result));
    EXPECT_EQ(result.mRefusedFiles.size(), 1u);
}

TEST_F(PresetBundle, ExistingFilesAreNotOverwritten)
{
    LogCapture log;
    WriteBytes((mFiles / "Synth/kept.wav").string(), "the user's own sample");
    WriteBytes((mFiles / "Synth/same.wav").string(), "same bytes");
    const fs::path bundle = mRoot / "in.pvbundle";
    // Three outcomes in one list: kept.wav exists with other bytes and is refused, same.wav exists
    // with equal bytes and counts as installed, and new.wav is written.
    WriteBundle(bundle, {{"P/A", PresetEntry(MakePreset("P", "A"), {FileToImport{"Synth/kept.wav", "other bytes"},
                                                                    FileToImport{"Synth/same.wav", "same bytes"},
                                                                    FileToImport{"Synth/new.wav", "new"}})}});
    std::vector<PresetData> presets;
    SPlaylists playlists;
    BundleImportResult result;
    ASSERT_TRUE(Import(bundle, presets, playlists, nullptr, mFiles, &result));
    EXPECT_EQ(ReadBytes((mFiles / "Synth/kept.wav").string()), "the user's own sample");
    EXPECT_TRUE(log.Contains("Couldn't import additional file: Synth/kept.wav (a different file exists there"));
    // Refused files are listed with their path relative to the install folder, installed ones with
    // the full path. Both keep the order of the list.
    EXPECT_EQ(result.mRefusedFiles, (std::vector<fs::path>{"Synth/kept.wav"}));
    EXPECT_EQ(result.mInstalledFiles, (std::vector<fs::path>{mFiles / "Synth/same.wav", mFiles / "Synth/new.wav"}));
    EXPECT_EQ(ReadBytes((mFiles / "Synth/new.wav").string()), "new");
}

TEST_F(PresetBundle, DamagedEntriesAndFileListsAreSkipped)
{
    LogCapture log;
    std::string damagedFiles = PresetEntry(
        MakePreset("P", "Files"), {FileToImport{"Synth/one.wav", "one"}, FileToImport{"Synth/two.wav", "two bytes"}});
    // The record of two.wav still promises 9 bytes, so reading it fails. one.wav before it is
    // intact but is not installed either, because the list is taken as a whole or not at all.
    damagedFiles.resize(damagedFiles.size() - 4); // cut inside the second file's bytes
    const fs::path bundle = mRoot / "in.pvbundle";
    WriteBundle(bundle, {{"P/Broken", "not a preset archive"},
                         {"P/Files", damagedFiles},
                         {"P/Good", PresetArchive(MakePreset("P", "Good"))}});

    std::vector<PresetData> presets;
    SPlaylists playlists;
    // The preset archive of P/Files lies before the cut, so that preset is kept without its files,
    // while P/Broken is left out. Damaged entries do not turn the result to false as long as
    // presets remain.
    ASSERT_TRUE(Import(bundle, presets, playlists, IntoSamples(), mFiles));
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].mId.mName, "Files");
    EXPECT_EQ(presets[1].mId.mName, "Good");
    EXPECT_TRUE(log.Contains("Couldn't import file: P/Broken"));
    EXPECT_TRUE(log.Contains("Failed to read additional files in imported archive. With error : "));
    EXPECT_EQ(CountFiles(mFiles), 0u); // no file of a list that was cut short
}

TEST_F(PresetBundle, ImportFailuresNeverLookLikeSuccess)
{
    LogCapture log;
    WriteBytes((mRoot / "text.pvbundle").string(), "this is not a zip archive at all");
    // A zip without entries is well formed but has nothing to import, so it leads to false and not
    // to an exception.
    const Norvane::zip::ZipFile empty;
    ASSERT_TRUE(Norvane::zip::WriteToFile(mRoot / "empty.pvbundle", empty));
    WriteBundle(mRoot / "nothing.pvbundle", {{"P/Broken", "not a preset archive"}});
    WriteBundle(mRoot / "whole.pvbundle", {{"P/A", PresetArchive(MakePreset("P", "A"))}});
    const std::string whole = ReadBytes((mRoot / "whole.pvbundle").string());
    // The end record of a zip takes at least the last 22 bytes, so a cut of 30 destroys it.
    WriteBytes((mRoot / "cut.pvbundle").string(), whole.substr(0, whole.size() - 30));
    fs::create_directories(mRoot / "folder");

    // Import works on the caller's lists, and a failure must leave them as they were. Both lists
    // are filled before each case, since an empty one would hide a loss.
    const std::vector<PresetData> before = {MakePreset("Existing", "One")};
    struct Case {
        const char* file;
        bool throws;
        const char* record;
    };
    // false means that the path is no regular file or nothing in the bundle was usable; CException
    // means that the bytes are no intact zip. A record is expected in both kinds of failure.
    for (const Case& c : {Case{"folder", false, "[ Norvane::JuceNorvaneLib::Import ] can only import regular files : "},
                          Case{"missing.pvbundle", false, "can only import regular files : "},
                          Case{"empty.pvbundle", false, "Nothing could be imported from "},
                          Case{"nothing.pvbundle", false, "Nothing could be imported from "},
                          Case{"text.pvbundle", true, "there is no data in this zip, or it is corrupted"},
                          Case{"cut.pvbundle", true, "incorrect file format"}}) {
        SCOPED_TRACE(c.file);
        std::vector<PresetData> presets = before;
        SPlaylists playlists = OnePlaylist();
        if (c.throws)
            EXPECT_THROW(Import(mRoot / c.file, presets, playlists, nullptr, mFiles), Norvane::CException);
        else
            EXPECT_FALSE(Import(mRoot / c.file, presets, playlists, nullptr, mFiles));
        EXPECT_TRUE(log.Contains(c.record));
        ASSERT_EQ(presets.size(), 1u);
        EXPECT_EQ(presets[0].mId.mName, "One");
        EXPECT_EQ(playlists.mPlaylists.size(), 1u);
    }
}

// ---------------------------------------------------------------- stream reading

namespace {

// A seekable buffer over bytes that counts the block reads and can deliver
// fewer bytes than it holds.
class CountingBuffer : public std::streambuf {
  public:
    // A deliverable size below that of bytes makes a stream that reports more than it gives, like
    // a file that shrinks while it is read.
    CountingBuffer(std::string bytes, std::streamsize deliverable) : mBytes(std::move(bytes)), mDeliverable(deliverable)
    {
    }
    // The size asked for by each block read, in order, whether or not that many bytes were
    // delivered.
    std::vector<std::streamsize> mReads;

  protected:
    // Computes the new position from the start, the end or the current place; tellg arrives here
    // too, as offset 0 from the current place. The end is the size of mBytes and not mDeliverable,
    // so a reader that measures the stream expects all the bytes. Callers must stay between 0 and
    // that size.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::end ? off_type(mBytes.size())
                                                          : mPos;
        mPos = base + off;
        return pos_type(mPos);
    }
    // Absolute seeks go through seekoff, so mPos changes in one place.
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }
    // istream::read ends up here with its whole count. With 10000 deliverable bytes the first 8192
    // arrive, and the second call gets 10000 - 8192 = 1808. max keeps the count at zero when mPos
    // is already past the limit. Just block reads work, as underflow is not overridden.
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        mReads.push_back(count);
        const std::streamsize n = std::max<std::streamsize>(0, std::min<std::streamsize>(count, mDeliverable - mPos));
        std::copy_n(mBytes.data() + mPos, n, out);
        mPos += n;
        return n;
    }

  private:
    std::string mBytes;
    std::streamsize mDeliverable;
    off_type mPos = 0;
};

} // namespace

TEST(PresetBundleStreams, ReadStreamToStringReadsInChunksAndRefusesShortReads)
{
    // Size 0 is a valid stream and must not be taken for a failed read.
    std::istringstream empty;
    EXPECT_EQ(ReadStreamToString(empty), "");

    const std::string bytes = AllByteValues(20000);
    CountingBuffer whole(bytes, 20000);
    std::istream wholeStream(&whole);
    EXPECT_EQ(ReadStreamToString(wholeStream), bytes);
    // 8192 + 8192 + 3616 = 20000: the last block asks for the rest alone, so an intact stream
    // gives no short read.
    EXPECT_EQ(whole.mReads, (std::vector<std::streamsize>{8192, 8192, 3616}));

    // The second block comes up short here. The reader must not return the 10000 bytes it has as
    // if they were the whole.
    CountingBuffer shortRead(bytes, 10000);
    std::istream shortStream(&shortRead);
    try {
        ReadStreamToString(shortStream);
        FAIL() << "a short read must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to read file.");
    }
}

// ---------------------------------------------------------------- the import action

namespace {

// Plays the part of the application: the two flags decide what it answers, and the counters and
// copies show what it was asked to do.
class FakeTarget : public IBundleImportTarget {
  public:
    explicit FakeTarget(fs::path folder) : mFolder(std::move(folder)) {}
    fs::path GetImportedFilesFolder() override { return mFolder; }
    // Places files as IntoSamples does, but through the interface the import action uses.
    void InstallImportedFiles(PresetData&, std::vector<FileToImport>& files) override
    {
        for (FileToImport& file : files)
            file.mPath = fs::path("Samples") / file.mPath;
    }
    // When the playlists do not fit, both lists are emptied before false is returned. The action
    // must then stop, as a save after this would store nothing.
    bool ImportPlaylist(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists) override
    {
        ++mPlaylistCalls;
        if (!mPlaylistsFit) {
            presets.clear();
            playlists.clear();
        }
        return mPlaylistsFit;
    }
    // Takes its copies before answering, so even a failed save shows what was offered.
    bool AddPresetsToDataBase(std::vector<PresetData>& presets, const SPlaylists& playlists) override
    {
        mSaved = presets;
        mSavedPlaylists = playlists;
        ++mDatabaseCalls;
        return mSaves;
    }

    fs::path mFolder;
    // Answers of ImportPlaylist and, below, of AddPresetsToDataBase; false makes that step fail.
    bool mPlaylistsFit = true;
    bool mSaves = true;
    int mPlaylistCalls = 0;
    int mDatabaseCalls = 0;
    std::vector<PresetData> mSaved;
    SPlaylists mSavedPlaylists;
};

// Collects the messages instead of showing them, so a test can check their text and their number.
class FakeMessages : public IUserMessages {
  public:
    void ShowMessage(const std::string& text) override { mShown.push_back(text); }
    std::vector<std::string> mShown;
};

} // namespace

// Runs the import action against the fakes. Success needs a readable bundle with at least one
// preset, playlists that fit and a save that returns true; a bundle without playlists is fine.
TEST_F(PresetBundle, ImportActionReportsSuccessOnlyWhenPresetsWereSaved)
{
    LogCapture log;
    WriteBytes((mRoot / "source/a.wav").string(), "sample");
    std::vector<PresetData> presets = {MakePreset("P", "A")};
    const ExportCallback collect = [&](PresetData&, std::vector<FileToExport>& files) {
        files.push_back({mRoot / "source/a.wav", "Synth/a.wav"});
    };
    ASSERT_TRUE(Export(mRoot / "good.pvbundle", presets, OnePlaylist(), collect));
    ASSERT_TRUE(Export(mRoot / "noplaylist.pvbundle", presets, SPlaylists(), nullptr));
    std::ostringstream playlistText;
    SavePlaylistsToStream(playlistText, OnePlaylist());
    // Playlists without any preset count as a failure and must not reach the database.
    WriteBundle(mRoot / "playlistonly.pvbundle", {{"PLAYLIST", playlistText.str()}});
    WriteBytes((mRoot / "text.pvbundle").string(), "not a zip");
    const Norvane::zip::ZipFile empty;
    ASSERT_TRUE(Norvane::zip::WriteToFile(mRoot / "empty.pvbundle", empty));

    const std::string success = "Presets imported successfully.";
    struct Case {
        const char* file;
        bool playlistsFit;
        bool saves;
        bool succeeds;
        int databaseCalls;
    };
    // The two failures with good.pvbundle differ in how far they get: playlists that do not fit
    // stop the action before the database, while a failed save means one call. For the unusable
    // bundles the count stays 0.
    for (const Case& c :
         {Case{"good.pvbundle", true, true, true, 1}, Case{"noplaylist.pvbundle", true, true, true, 1},
          Case{"good.pvbundle", false, true, false, 0}, Case{"good.pvbundle", true, false, false, 1},
          Case{"playlistonly.pvbundle", true, true, false, 0}, Case{"text.pvbundle", true, true, false, 0},
          Case{"empty.pvbundle", true, true, false, 0}, Case{"missing.pvbundle", true, true, false, 0}}) {
        SCOPED_TRACE(std::string(c.file) + (c.playlistsFit ? "" : " (playlists do not fit)") +
                     (c.saves ? "" : " (nothing saved)"));
        // Removes what the round before installed. The import has to create the folder again by
        // itself.
        fs::remove_all(mFiles);
        FakeTarget target(mFiles);
        target.mPlaylistsFit = c.playlistsFit;
        target.mSaves = c.saves;
        FakeMessages messages;
        const fs::path path = mRoot / c.file;
        // Must return and not throw. Import raises CException for bytes that are no zip, and the
        // action turns this into false, an error message and the log record checked after the
        // loop.
        EXPECT_EQ(ImportPresetBundle(path, target, messages), c.succeeds);
        // The comparison with a one-element list also proves that exactly one message was shown,
        // be it success or error.
        EXPECT_EQ(messages.mShown,
                  std::vector<std::string>{c.succeeds ? success : "An error occured while importing " + path.string()});
        EXPECT_EQ(target.mDatabaseCalls, c.databaseCalls);
        if (c.succeeds) {
            ASSERT_EQ(target.mSaved.size(), 1u);
            ExpectSamePreset(target.mSaved[0], presets[0]);
        }
    }
    EXPECT_TRUE(log.Contains("Import of " + (mRoot / "text.pvbundle").string() + " failed : "));

    FakeTarget target(mFiles);
    FakeMessages messages;
    // Clears the files of the rounds above, so a.wav can just come from this import.
    fs::remove_all(mFiles);
    ASSERT_TRUE(ImportPresetBundle(mRoot / "good.pvbundle", target, messages));
    EXPECT_EQ(target.mPlaylistCalls, 1);
    // The playlists must go into the save together with the presets, not just into ImportPlaylist.
    EXPECT_EQ(target.mSavedPlaylists.mPlaylists.size(), 1u);
    EXPECT_EQ(ReadBytes((mFiles / "Samples/Synth/a.wav").string()), "sample");
}
