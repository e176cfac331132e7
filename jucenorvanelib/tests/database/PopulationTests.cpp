// The complete update over preset folders written by the preset model's own
// writer, and the editing of preset information.
#include "BrowserFixture.h"

#include "PresetBrowser/StatusTable.h"

#include "CException.h"
#include "xml_tools.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <thread>

namespace DbTest {
namespace {

// Helpers shared by the tests of the complete update. Files are written straight below mRoot
// without telling the controller, so a row for one of them can only come from the scan; the
// results are then read back from the database as joined text and compared as whole lists.
class PopulationTest : public BrowserFixture {
  protected:
    // Writes a preset file at an exact place below the presets root.
    fs::path WriteAt(const fs::path& relative, const SPresetSpec& spec)
    {
        // The place must be a relative path: an absolute one would replace mRoot in this join and
        // the file would land outside the tree. The pack and name inside the spec need not agree
        // with the place, which WriteLibrary uses for Delta.
        const fs::path path = mRoot / relative;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed write is reported
        // with its path and the test goes on.
        EXPECT_TRUE(PresetData::WritePresetFile(path.string(), MakePreset(spec))) << path;
        return path;
    }

    // The normal form of the file at a place below the presets root.
    std::string FileAt(const fs::path& relative) const
    {
        return NormalizePresetPath((mRoot / relative).string());
    }

    // name|pack|designer|path of every row, by path.
    std::vector<std::string> Rows()
    {
        // The inner joins drop a row whose pack or designer key names no existing row, so a
        // comparison with ExpectedRows also checks that both keys resolve.
        std::vector<std::string> values =
            Column(Db(), "SELECT pi.name || '|' || p.name || '|' || sd.name || '|' || pi.file_path FROM Preset_Id pi "
                         "JOIN Packs p ON p.key_id = pi.pack JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
                         "ORDER BY pi.file_path");
        return values;
    }

    // One line per row, in key order and with the key included: a row that was deleted and added
    // again shows as a change even when its contents are equal. Ratings, comments and favourite
    // marks are not part of it, so a test that cares about those compares them separately.
    std::string Snapshot()
    {
        std::string all;
        for (const std::string& value :
             Column(Db(), "SELECT key_id || name || type || pack || file_path || time_last_save || "
                          "instrument_variation_key_id || featured_idx FROM Preset_Id ORDER BY key_id"))
            all += value + "\n";
        return all;
    }

    // Two banks of two products, with the entries the scan must skip.
    void WriteLibrary()
    {
        const std::string host = ProductTableAccess::GetProductLabel(kHost);
        const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
        WriteAt(fs::path(host) / "User" / "Bank A" / "Alpha",
                {.mName = "Alpha", .mInstrument = kHost, .mPack = "Bank A", .mCharacteristics = {"Warm"}});
        WriteAt(fs::path(host) / "User" / "Bank A" / "B", {.mName = "B", .mInstrument = kHost, .mPack = "Bank A"});
        // This file and the next hold valid preset data, so nothing but the leading dot of their
        // names can keep them out of the database.
        WriteAt(fs::path(host) / "User" / "Bank A" / ".hidden", {.mName = ".hidden", .mInstrument = kHost});
        WriteAt(fs::path(host) / "User" / "Bank A" / ".preset-saving-1-0", {.mName = "Temp", .mInstrument = kHost});
        // A plain name with unreadable contents: the scan has to open this file to find out that
        // it is no preset, so it shows up in the counts of files seen and files read.
        WriteFile(mRoot / host / "User" / "Bank A" / "notes.txt", "not a preset");
        // Presets sit at product/kind/bank/file. Deep lies one level too low and Stray, on the
        // next line, one level too high; both are valid preset files and must still get no row.
        WriteAt(fs::path(host) / "User" / "Bank A" / "Nested" / "Deep", {.mName = "Deep", .mInstrument = kHost});
        WriteAt(fs::path(host) / "User" / "Stray", {.mName = "Stray", .mInstrument = kHost});
        // The designer is left empty on purpose: the scan then puts the preset's own name there,
        // which is why ExpectedRows has Gamma in the designer column as well.
        WriteAt(fs::path(synth) / "Factory" / "Bank B" / "Gamma",
                {.mName = "Gamma", .mPack = "Bank B", .mFactory = true, .mDesigner = "", .mCharacteristics = {"Dark"}});
        // Stored under another name and pack than its place says.
        WriteAt(fs::path(synth) / "Factory" / "Bank B" / "Delta",
                {.mName = "Wrong", .mPack = "Elsewhere", .mFactory = true, .mDesigner = "Bo"});
    }

    // Nine files are written by WriteLibrary and four are expected here. Delta shows which source
    // wins: its name and pack come from its place on disk, not from the stored Wrong and
    // Elsewhere, while its designer Bo comes from the file.
    std::vector<std::string> ExpectedRows() const
    {
        const std::string host = ProductTableAccess::GetProductLabel(kHost);
        const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
        // Stored relative to the presets root.
        std::vector<std::string> rows = {
            "Alpha|Bank A|Ann|" + host + "/User/Bank A/Alpha",
            "B|Bank A|Ann|" + host + "/User/Bank A/B",
            "Gamma|Bank B|Gamma|" + synth + "/Factory/Bank B/Gamma",
            "Delta|Bank B|Bo|" + synth + "/Factory/Bank B/Delta",
        };
        // Rows() is ordered by path, and the order of the two product labels is not known here, so
        // the expected list is sorted by the part from the last bar on. A row ending in "|Bank
        // A|Ann|X/User/Bank A/B" is compared as "|X/User/Bank A/B"; the bar is the same on both
        // sides and does not affect the order.
        std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.rfind('|')) < b.substr(b.rfind('|'));
        });
        return rows;
    }
};

// Runs the update twice over an unchanged tree. The first run fills the empty database, the second
// must recognise the files by their recorded times and leave each row as it is.
TEST_F(PopulationTest, FixtureLibraryGivesExactlyItsPresetsAndASecondRunReadsNothing)
{
    WriteLibrary();
    Controller().RunCompleteUpdate();
    EXPECT_EQ(Rows(), ExpectedRows());
    EXPECT_EQ(Controller().GetPopulationStats().mRowsAdded, 4u);
    // The first population builds the browser's indexes after its rows: they are there at its end.
    for (const SSchemaTable& index : GetSchemaIndexes())
        EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                        {std::string(index.mName)}),
                  "1")
            << index.mName;
    const std::string gammaKey =
        Value(Db(), "SELECT key_id FROM Preset_Id WHERE name = 'Gamma'");
    // Gamma was written with one characteristic, so its row must have exactly one link. The key
    // was read as text and is turned into a number to be bound as an integer.
    EXPECT_EQ(Column(Db(), "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON "
                           "pc.characteristic_key = c.key_id WHERE pc.preset_key = ?",
                     {std::stoll(gammaKey)}),
              std::vector<std::string>{"Dark"});

    const std::string before = Snapshot();
    Controller().RunCompleteUpdate();
    // The counters describe the latest run and not a running total: the 4 rows added by the first
    // run are gone from them here. The five files seen leave out the two dot files, Deep and
    // Stray.
    const SPopulationStats& second = Controller().GetPopulationStats();
    EXPECT_EQ(second.mFilesSeen, 5u); // the four presets and notes.txt
    EXPECT_EQ(second.mPresetsRead, 0u);
    EXPECT_EQ(second.mFilesRead, 1u); // notes.txt, which never gets a row, is tried again
    // The counters are unsigned, so one comparison of their sum with zero covers the three of
    // them.
    EXPECT_EQ(second.mRowsAdded + second.mRowsUpdated + second.mRowsRemoved, 0u);
    EXPECT_EQ(Snapshot(), before);
}

// A link loop at any level of the tree (a product, a bank, a preset), or a
// preset replaced by one, is left out with one record: every other preset is
// read, and a row whose file cannot be looked at is kept. A link to a device
// is no preset file and is passed over.
TEST_F(PopulationTest, LinkLoopsAreLeftOutWithOneRecordEachAndTheScanGoesOn)
{
    WriteLibrary();
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    // One loop for each level the scan walks through: product, kind, bank and preset file.
    const fs::path loops[] = {mRoot / "Looping product", mRoot / host / "Looping level",
                              mRoot / synth / "Factory" / "Looping bank", mRoot / host / "User" / "Bank A" / "Looping"};
    // The link's target is its own bare name, which is resolved in the folder holding the link and
    // so leads back to itself. Following it fails with an error, unlike a link whose target is
    // missing.
    for (const fs::path& loop : loops)
        fs::create_symlink(loop.filename(), loop);
    // Reading this device never reaches an end, so the scan has to turn the entry down by its type
    // before it reads any contents.
    fs::create_symlink("/dev/zero", mRoot / host / "User" / "Bank A" / "Zero");
    {
        // The inner block ends this recorder before the second run starts its own, so the counts
        // here belong to the first run alone.
        LogRecorder log;
        Controller().RunCompleteUpdate();
        EXPECT_EQ(Rows(), ExpectedRows());
        for (const fs::path& loop : loops)
            EXPECT_EQ(log.Count("Preset entry left out of the scan: " + loop.string() + ": "), 1u) << log.All();
    }

    // B already has a row from the first run. The file has to be removed first because a link
    // cannot be created over an existing name.
    const fs::path b = mRoot / host / "User" / "Bank A" / "B";
    fs::remove(b);
    fs::create_symlink(b.filename(), b);
    LogRecorder log;
    Controller().RunCompleteUpdate();
    // A file that is gone loses its row at the next update; a file that merely cannot be examined
    // does not. Treating the two alike would drop the key of B, and its playlist places with it,
    // over what may be a passing error.
    EXPECT_EQ(Rows(), ExpectedRows()) << "the row of a file that cannot be looked at is kept";
    EXPECT_TRUE(log.Contains("Preset kept in the database, its file cannot be looked at: ")) << log.All();
}

// Entries are told apart by the type the folder listing gives; a link is
// followed: a bank and a preset that are links to a folder and a file kept
// outside the tree are read as if they stood there.
TEST_F(PopulationTest, LinkedBanksAndPresetsAreReadThroughTheirLinks)
{
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    // The folder lies beside the presets root and not below it, so the scan can reach these files
    // through the links and in no other way. What an interrupted earlier run left there is cleared
    // on the next line.
    const fs::path outside = mRoot.parent_path() / (mRoot.filename().string() + "_outside");
    fs::remove_all(outside);
    const fs::path bankFile = outside / "Bank L" / "Linked";
    EXPECT_TRUE(PresetData::WritePresetFile(bankFile.string(), MakePreset({.mName = "Linked", .mPack = "Bank L"})));
    const fs::path loneFile = outside / "Lone";
    EXPECT_TRUE(PresetData::WritePresetFile(loneFile.string(), MakePreset({.mName = "Lone", .mPack = "Bank A"})));
    // The ordinary preset comes before the links, since creating a link needs its parent folder to
    // exist: one link goes into User and the other into Bank A.
    WriteAt(fs::path(host) / "User" / "Bank A" / "Alpha", {.mName = "Alpha", .mPack = "Bank A"});
    fs::create_directory_symlink(outside / "Bank L", mRoot / host / "User" / "Bank L");
    fs::create_symlink(loneFile, mRoot / host / "User" / "Bank A" / "Lone");

    Controller().RunCompleteUpdate();
    // Linked gets the pack Bank L, the name of the link's place in the tree, and Lone joins Bank A
    // beside Alpha.
    EXPECT_EQ(Column(Db(), "SELECT pi.name || '|' || p.name FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                           "ORDER BY pi.name"),
              (std::vector<std::string>{"Alpha|Bank A", "Linked|Bank L", "Lone|Bank A"}));
    // The checks above are EXPECT and not ASSERT, so this cleanup is reached even when one of them
    // fails.
    fs::remove_all(outside);
}

// The favourite mark of a factory preset is kept beside the preset file and is merged into the row
// during the update. Plain shares the bank with Marked and Other lies in a different one, so a
// mark applied to a whole bank or to a wrong bank would show.
TEST_F(PopulationTest, FactoryFavouritesComeFromTheSideFilesOfTheirOwnBank)
{
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    const fs::path marked = WriteAt(fs::path(synth) / "Factory" / "Bank B" / "Marked",
                                    {.mName = "Marked", .mPack = "Bank B", .mFactory = true});
    WriteAt(fs::path(synth) / "Factory" / "Bank B" / "Plain", {.mName = "Plain", .mPack = "Bank B", .mFactory = true});
    WriteAt(fs::path(synth) / "Factory" / "Bank C" / "Other", {.mName = "Other", .mPack = "Bank C", .mFactory = true});
    // An otherwise empty record is enough here: it carries the mark, and the path passed to the
    // call says which preset it belongs to.
    PresetDataId favourite;
    favourite.mIsFavorite = true;
    favourite.WriteFactoryModifiedInfo(marked.string());

    Controller().RunCompleteUpdate();
    EXPECT_EQ(Column(Db(), "SELECT name || '|' || favorite FROM Preset_Id ORDER BY name"),
              (std::vector<std::string>{"Marked|1", "Other|0", "Plain|0"}));
}

// Paths are stored relative to the presets root: a copy of the root with its
// database lists each preset once, under the copy, while the original still
// exists; a row keeps its key and so its playlist places, which name the
// copy's files.
TEST_F(PopulationTest, ACopiedPresetsRootListsEachPresetOnce)
{
    WriteLibrary();
    Controller().RunCompleteUpdate();
    const fs::path alpha = fs::path(ProductTableAccess::GetProductLabel(kHost)) / "User" / "Bank A" / "Alpha";
    // The key ties the later checks together: the row in the copy and the row in the original must
    // both still have it.
    const int64_t alphaKey = KeyOf(FileAt(alpha));
    ASSERT_NE(alphaKey, 0);
    // Checks the stored form directly. The column holds the text below the root, with neither the
    // root nor a leading slash, and the whole test rests on that.
    EXPECT_EQ(Value(Db(), "SELECT file_path FROM Preset_Id WHERE key_id = ?", {alphaKey}), alpha.string());
    Controller().CreateOrRenamePlaylist("Stage", 0);
    Controller().SetPlaylistEntry(FileAt(alpha), 0, 0);
    const std::string rows = Snapshot();
    ASSERT_FALSE(rows.empty());
    // The controller is closed before the tree is copied, so the database is copied while no
    // connection has it open and the playlist file holds the playlist made above.
    mController.reset();

    const fs::path copy = mFolder / "copy";
    fs::copy(mRoot, copy, fs::copy_options::recursive);
    // A copy that keeps the files' times, as `cp -a` or a restored backup
    // does: the library's copy gives each file the time of the copy, and one
    // made in a later second than the presets were written changed the times
    // the database records for them.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mRoot))
        if (fs::is_regular_file(entry.path()))
            fs::last_write_time(copy / fs::relative(entry.path(), mRoot), fs::last_write_time(entry.path()));
    // The playlist file does not belong to the presets root, so it is copied by hand, into a
    // folder of its own.
    const fs::path copiedPlaylists = mFolder / "copy-user" / PlaylistFile::kFileName;
    fs::create_directories(copiedPlaylists.parent_path());
    fs::copy_file(mPlaylistFile, copiedPlaylists);
    // The playlist paths are static and so shared by every controller of the process. They must
    // name the copy before its controller opens, and they are set back before the original's
    // controller is made again; otherwise one instance would read and write the other's playlists.
    PlaylistFile::SetPlaylistPaths(copiedPlaylists.string(), copy.string());
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        // The background task gets an empty step, so the updates that count are the ones called by
        // hand below. The wait after the constructor keeps the two from overlapping.
        options.mUpdateSteps = [](PresetBrowserController&) {};
        PresetBrowserController copied((copy / "db.db3").string(), &mManager, InstrumentNames(), options);
        ASSERT_TRUE(RunLoopUntil([&] { return !copied.IsUpdateTaskRunning(); }));
        const std::string copiedAlpha = NormalizePresetPath((copy / alpha).string());
        // The first pass shows that the copy's files are matched to the copied rows, the second
        // that the first left nothing behind that a later start would add again.
        for (int start = 0; start < 2; ++start) {
            copied.RunCompleteUpdate();
            std::string copiedRows;
            // The same columns as in Snapshot(), which reads the fixture's own controller and
            // cannot be used for this one.
            for (const std::string& value :
                 Column(copied.GetDatabase(), "SELECT key_id || name || type || pack || file_path || time_last_save || "
                                              "instrument_variation_key_id || featured_idx FROM Preset_Id ORDER BY "
                                              "key_id"))
                copiedRows += value + "\n";
            EXPECT_EQ(copiedRows, rows) << "the same rows, each once";
            EXPECT_EQ(copied.GetPresetByFilePath(copiedAlpha).mName, "Alpha");
            // The place was filled with the original's path, yet it comes back with the copy's:
            // the entry follows the row, and the row's path is completed with the root in use.
            EXPECT_EQ(copied.GetPlaylistEntries(0)[0].mText, copiedAlpha);
            EXPECT_EQ(copied.GetPlaylistsOfPreset(copiedAlpha).size(), 1u);
        }
        copied.filterPresetList("", false, 2, 1, false, 0, false);
        // Counts in the list that the browser shows and not in the table, so a preset doubled by
        // the query would be noticed too.
        size_t listed = 0;
        for (const SPresetResultRow& row : copied.GetResultRows())
            if (row.mId.mName == "Alpha") {
                ++listed;
                EXPECT_EQ(row.mFilePath, copiedAlpha);
                EXPECT_EQ(row.mKeyId, alphaKey);
            }
        EXPECT_EQ(listed, 1u);
    }

    // The original's own database still lists its own files.
    PlaylistFile::SetPlaylistPaths(mPlaylistFile.string(), mRoot.string());
    // By now the block above has closed the copy's controller. The original must come through
    // unchanged even though another database with the same keys was updated in between.
    mController = MakeController();
    Controller().RunCompleteUpdate();
    EXPECT_EQ(KeyOf(FileAt(alpha)), alphaKey);
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[0].mText, FileAt(alpha));
    EXPECT_EQ(Snapshot(), rows);
}

// A database written while rows named their files by the whole path, some
// below this root, some below the root it was copied from, one outside any
// root, and one preset with two rows (the old one and the one a later scan
// added): the first start converts them, keys, playlist places and the
// database's own values kept, each preset once; the next start finds nothing
// to convert; nothing is lost.
TEST_F(PopulationTest, AnOldDatabaseWithWholePathsIsConvertedOnce)
{
    WriteLibrary();
    const fs::path outside = mFolder / "elsewhere" / "Loose";
    fs::create_directories(outside.parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(outside.string(), MakePreset({.mName = "Loose"})));
    Controller().RunCompleteUpdate();
    // The scan stays below the presets root and would never find this file, so its row is added by
    // hand. A result above zero means that a row was written.
    ASSERT_GT(Controller().AddOrUpdatePreset(MakePreset({.mName = "Loose"}).mId, outside.string(), 0, true), 0);
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    const std::string alpha = host + "/User/Bank A/Alpha";
    const std::string b = host + "/User/Bank A/B";
    const std::string gamma = synth + "/Factory/Bank B/Gamma";
    Controller().CreateOrRenamePlaylist("Stage", 0);
    Controller().SetPlaylistEntry(FileAt(alpha), 0, 0);
    Controller().SetPlaylistEntry(FileAt(b), 0, 1);
    Controller().SetPlaylistEntry(FileAt(gamma), 0, 2);
    Controller().SetPlaylistEntry(outside.string(), 0, 3);
    // Each row gets a value that depends on its key, for example 3.5 for key 3. A rating that was
    // lost, or moved to another row during the conversion, can then be told from the right one.
    ASSERT_EQ(Db().Execute("UPDATE Preset_Id SET rating = key_id + 0.5"), 0);
    // The wanted end state is recorded first, while the rows still have the relative form. The
    // test then ages the database by hand and expects the conversion to lead back to exactly this
    // text.
    const std::string converted = Snapshot();
    const std::string ratings = Column(Db(), "SELECT group_concat(key_id || '=' || rating) FROM Preset_Id").at(0);
    const int64_t bKey = KeyOf(FileAt(b));
    mController.reset();

    // The old form: whole paths; Gamma's below the root the file was copied from.
    auto old = std::make_unique<Database>(mDatabasePath);
    // The normal form of the root has no trailing slash, so the statements below add one between
    // the root and the relative path.
    const std::string root = NormalizePresetPath(mRoot.string());
    // The condition leaves out the row of Loose, whose path is whole already; without it the root
    // would be put in front of that path a second time.
    ASSERT_EQ(old->ExecuteBound("UPDATE Preset_Id SET file_path = ? || '/' || file_path WHERE substr(file_path, 1, 1) "
                                "!= '/'",
                                {root}),
              0);
    // The new path names a folder that does not exist on this machine. Its text alone does not
    // show that it belongs to this root; what can match it is the part from the product folder on,
    // once a file is found there.
    ASSERT_EQ(old->ExecuteBound("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?",
                                {"/old/place/presets/" + gamma, root + "/" + gamma}),
              0);
    // B twice: the old row, and a row of the relative form that holds no playlist place.
    ASSERT_EQ(old->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                                "time_last_save) SELECT name, type, instrument_key, sound_designer, pack, ?, "
                                "time_last_save FROM Preset_Id WHERE key_id = ?",
                                {b, bKey}),
              0);
    // The plain connection is closed before the controller opens the same file.
    old.reset();

    mController = MakeController();
    // The opening converts the rows below this root by their text; the
    // update the rest, which it must look at on disk.
    EXPECT_EQ(Controller().GetPresetByFilePath(FileAt(alpha)).mName, "Alpha") << "found before the update runs";
    EXPECT_EQ(Column(Controller().GetDatabase(),
                     "SELECT count(*) FROM Preset_Id WHERE substr(file_path, 1, 1) = '/'"),
              std::vector<std::string>{"3"})
        << "the old row of B (its relative text is taken), Gamma's and the outside one";
    Controller().RunCompleteUpdate();
    // Six rows have become five again. Of the two rows of B the old one must survive, because the
    // playlist place refers to its key; keeping the newer one would show here as a different key.
    EXPECT_EQ(Snapshot(), converted);
    EXPECT_EQ(Column(Db(), "SELECT group_concat(key_id || '=' || rating) FROM Preset_Id").at(0), ratings);
    EXPECT_EQ(Value(Db(), "SELECT file_path FROM Preset_Id WHERE name = 'Loose'"), NormalizePresetPath(outside.string()))
        << "a file outside the root keeps its whole path";
    const std::vector<PlaylistEntry> entries = Controller().GetPlaylistEntries(0);
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].mText, FileAt(alpha));
    EXPECT_EQ(entries[1].mText, FileAt(b));
    EXPECT_EQ(entries[2].mText, FileAt(gamma));
    EXPECT_EQ(entries[3].mText, NormalizePresetPath(outside.string()));

    // Converted once: the next start finds nothing to convert and changes nothing.
    mController.reset();
    mController = MakeController();
    EXPECT_EQ(Controller().MovePresetRowsToRoot(), 0);
    Controller().RunCompleteUpdate();
    EXPECT_EQ(Snapshot(), converted);
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[2].mText, FileAt(gamma));
}

// Covers both ways in which a known file can differ at the next update: Alpha is rewritten with
// another type, Gamma is deleted. B and Delta stay untouched and must not be read.
TEST_F(PopulationTest, ChangedFileIsReReadAndRemovedFileLosesItsRows)
{
    WriteLibrary();
    Controller().RunCompleteUpdate();
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    // The key is taken while the row exists. After the update the path leads to no row any more,
    // and the key is still needed to look for leftover links.
    const int64_t gamma = KeyOf(FileAt(fs::path(synth) / "Factory" / "Bank B" / "Gamma"));
    ASSERT_NE(gamma, 0);

    const fs::path alpha = WriteAt(fs::path(host) / "User" / "Bank A" / "Alpha",
                                   {.mName = "Alpha", .mInstrument = kHost, .mPack = "Bank A", .mType = "Pad"});
    // Times are compared in whole seconds, so a file rewritten within the second of its first
    // writing would look unchanged. Moving the time 100 seconds ahead rules that out.
    boost::filesystem::last_write_time(boost::filesystem::path(alpha.string()), std::time(nullptr) + 100);
    fs::remove(mRoot / synth / "Factory" / "Bank B" / "Gamma");
    const int64_t alphaKey = KeyOf(FileAt(fs::path(host) / "User" / "Bank A" / "Alpha"));

    Controller().RunCompleteUpdate();
    const SPopulationStats& stats = Controller().GetPopulationStats();
    EXPECT_EQ(stats.mPresetsRead, 1u);
    EXPECT_EQ(stats.mRowsUpdated, 1u);
    EXPECT_EQ(stats.mRowsRemoved, 1u);
    EXPECT_EQ(KeyOf(FileAt(fs::path(synth) / "Factory" / "Bank B" / "Gamma")), 0);
    // Gamma had one characteristic. Its link must go together with the row, or it would attach
    // itself to whichever preset was given the same key later.
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = ?", {gamma}), "0");
    // A changed preset is updated in place. A new key would break the playlist places that refer
    // to the old one.
    EXPECT_EQ(KeyOf(FileAt(fs::path(host) / "User" / "Bank A" / "Alpha")), alphaKey);
    EXPECT_EQ(Value(Db(), "SELECT t.name FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type WHERE pi.key_id = ?",
                    {alphaKey}),
              "Pad");
}

// Banks large enough that several threads read their files, in two product
// folders, the second read while the first is written: every file gets its
// own row with what it holds, its link names its own row, and a later update
// rereads only the files whose time changed.
TEST_F(PopulationTest, ALargeBankReadBySeveralThreadsGivesEachFileItsRow)
{
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    constexpr int kCount = 600;
    std::vector<fs::path> written;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "Preset " + std::to_string(i);
        // The first 300 files go to one product and the other 300 to the second.
        const bool hosted = i < kCount / 2;
        // Type and characteristic follow from the number in the name, so a query can work out what
        // each row should hold. Preset 7 is a Pad because 7 is odd, and Warm because 7 does not
        // divide by 3; Preset 6 is a Lead and Dark.
        written.push_back(WriteAt(fs::path(hosted ? host : synth) / "User" / "Big" / name,
                                  {.mName = name, .mInstrument = hosted ? kHost : kSynth, .mPack = "Big",
                                   .mType = i % 2 ? "Pad" : "Lead", .mCharacteristics = {i % 3 ? "Warm" : "Dark"}}));
    }
    Controller().RunCompleteUpdate();
    EXPECT_EQ(Controller().GetPopulationStats().mRowsAdded, size_t(kCount));
    // "Preset " is seven characters long, so the number starts at the eighth. A row counts when
    // its path ends in its own name and its type fits the number, so contents swapped between two
    // threads would bring the count below 600.
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type WHERE "
                          "pi.file_path LIKE '%/Big/' || pi.name AND t.name = (CASE WHEN CAST(SUBSTR(pi.name, 8) "
                          "AS INTEGER) % 2 = 1 THEN 'Pad' ELSE 'Lead' END)"),
              std::to_string(kCount));
    // This total and the next query belong together: 600 links exist, and 600 links fit the preset
    // they name, which leaves no room for a missing, doubled or misplaced one.
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Characteristics"), std::to_string(kCount));
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Characteristics pc JOIN Preset_Id pi ON pi.key_id = "
                          "pc.preset_key JOIN Characteristics c ON c.key_id = pc.characteristic_key WHERE c.name = "
                          "(CASE WHEN CAST(SUBSTR(pi.name, 8) AS INTEGER) % 3 = 0 THEN 'Dark' ELSE 'Warm' END)"),
              std::to_string(kCount));

    // Every tenth file from 0 to 590 is touched, 60 in all and 30 in each product folder.
    for (int i = 0; i < kCount; i += 10)
        boost::filesystem::last_write_time(boost::filesystem::path(written[size_t(i)].string()),
                                           std::time(nullptr) + 100);
    Controller().RunCompleteUpdate();
    const SPopulationStats& stats = Controller().GetPopulationStats();
    EXPECT_EQ(stats.mFilesSeen, size_t(kCount));
    EXPECT_EQ(stats.mPresetsRead, size_t(kCount / 10));
    EXPECT_EQ(stats.mRowsUpdated, size_t(kCount / 10));
    EXPECT_EQ(stats.mRowsAdded, 0u);
}

// The folder scan writes, through its statements compiled once per scan, the
// rows that the single-preset writers give the same files: every column, link
// and metadata value, for new files and for changed ones, including a pack
// named by presets of both kinds (the second kind gets no row) and a
// characteristic named twice (no links).
TEST_F(PopulationTest, ScanRowsAreThoseOfTheSinglePresetWriters)
{
    const fs::path bank = fs::path(ProductTableAccess::GetProductLabel(kSynth)) / "User" / "Bank";
    const fs::path factory = fs::path(ProductTableAccess::GetProductLabel(kSynth)) / "Factory" / "Bank";
    std::vector<std::pair<fs::path, SPresetSpec>> files = {
        {bank / "Plain", {.mName = "Plain", .mCharacteristics = {"Warm"}}},
        {factory / "Both",
         {.mName = "Both", .mFactory = true, .mFavorite = true, .mMode = 1, .mComment = "it's a 'quote'"}},
        {bank / "Meta",
         {.mName = "Meta",
          .mCharacteristics = {"Warm", "Dark"},
          .mMetadata = {{"SampleDuration", "12"}, {"Tag", "x"}}}},
        {bank / "Twice", {.mName = "Twice", .mCharacteristics = {"Warm", "Warm"}}},
        {bank / "Nameless", {.mName = "Nameless", .mDesigner = ""}},
    };
    const std::string folder = NormalizePresetPath((mRoot / ProductTableAccess::GetProductLabel(kSynth)).string());
    // The row's own key is left out because rows written a second time get new ones. The lists are
    // sorted inside the subqueries to give a fixed order. GROUP_CONCAT over no rows is NULL, and
    // one NULL would turn the whole joined text into NULL, hence the COALESCE around both.
    auto rows = [&] {
        return Column(Db(),
                      "SELECT pi.name || '|' || pi.type || '|' || pi.instrument_key || '|' || pi.sound_designer "
                      "|| '|' || pi.pack || '|' || pi.instrument_variation_key_id || '|' || pi.file_path || '|' "
                      "|| pi.time_last_save || '|' || pi.comment || '|' || pi.mode || '|' || pi.favorite || '|' "
                      "|| pi.hide_in_browser || '|' || (SELECT COALESCE(GROUP_CONCAT(c.name), '') FROM (SELECT "
                      "c.name FROM Preset_Characteristics pc JOIN Characteristics c ON c.key_id = "
                      "pc.characteristic_key WHERE pc.preset_key = pi.key_id ORDER BY c.name) c) || '|' || "
                      "(SELECT COALESCE(GROUP_CONCAT(m.name || '=' || m.value), '') FROM (SELECT name, value FROM "
                      "Preset_Metadata WHERE preset_key = pi.key_id ORDER BY name) m) FROM Preset_Id pi ORDER BY "
                      "pi.file_path");
    };
    // The single-preset writers over the same files, on the scan's name rows.
    auto writeEach = [&](bool update) {
        for (const auto& [relative, spec] : files) {
            PresetDataId id;
            // A failed assertion leaves this lambda and not the test, so the comparison after the
            // call still runs and fails as well.
            ASSERT_TRUE(id.LoadFromPresetFile((mRoot / relative).string()));
            if (!update && id.mSoundDesigner.empty())
                id.mSoundDesigner = relative.filename().string(); // as the scan names a new preset's designer
            const uint64_t time = static_cast<uint64_t>(
                boost::filesystem::last_write_time(boost::filesystem::path((mRoot / relative).string())));
            if (update)
                Controller().updatePresetFromFile(id, std::to_string(KeyOf(FileAt(relative))), time, false);
            else
                Controller().addPresetFromFile(id, FileAt(relative), time, true, false);
        }
    };

    for (const auto& [relative, spec] : files)
        WriteAt(relative, spec);
    // With no known files every preset counts as new, so this first scan goes through the code
    // that adds rows.
    KnownPresetFiles known;
    Controller().processPresetsFiles(folder, known, true);
    const std::vector<std::string> scanned = rows();
    ASSERT_EQ(scanned.size(), files.size());
    // The rows that refer to a preset go before the presets. The tables of types, packs, designers
    // and characteristics stay as they are: rows() compares raw keys, and recreated name rows
    // could get other numbers.
    for (const char* table : {"Preset_Characteristics", "Preset_Metadata", "Preset_Id"})
        Db().Execute(std::string("DELETE FROM ") + table);
    writeEach(false);
    EXPECT_EQ(rows(), scanned);

    // Changed files: the scan's updates against the single-preset updater.
    for (auto& [relative, spec] : files) {
        // Each field is changed so that a skipped step shows: the favourite marks flip, Meta loses
        // Warm and its Tag entry, and Twice, which had no links, now gets one.
        spec.mType = "Pad";
        spec.mFavorite = !spec.mFavorite;
        spec.mCharacteristics = {"Dark"};
        spec.mMetadata = {{"SampleDuration", "3"}};
        WriteAt(relative, spec);
        boost::filesystem::last_write_time(boost::filesystem::path((mRoot / relative).string()),
                                           std::time(nullptr) + 100);
    }
    // Fills the map with what the database knows: the stored path leads to the time and the key,
    // in the order of the selected columns. The lambda captures nothing because it is passed as a
    // plain function pointer, so the map travels through the context argument; returning 0 lets
    // the query go on.
    Db().Execute(
        "SELECT file_path, time_last_save, key_id FROM Preset_Id",
        [](void* context, int, char** values, char**) {
            (*static_cast<KnownPresetFiles*>(context))[values[0]] = {values[1], values[2]};
            return 0;
        },
        &known);
    Controller().processPresetsFiles(folder, known, true);
    EXPECT_EQ(Controller().GetPopulationStats().mRowsUpdated, files.size());
    const std::vector<std::string> updated = rows();
    // Guards the comparison that follows: if the scan had changed nothing, both writers could
    // agree without doing any work.
    EXPECT_NE(updated, scanned);
    // Part of the scan's result is undone, so the single-preset updater has to write times, marks,
    // types and metadata itself before the rows can match again.
    Db().Execute("UPDATE Preset_Id SET time_last_save = '0', favorite = 0, type = 0");
    Db().Execute("DELETE FROM Preset_Metadata");
    writeEach(true);
    EXPECT_EQ(rows(), updated);
}

// Two cases in which files are absent. A preset of the kLegacy product keeps its row after its
// file is gone, unlike the removed Gamma in the test above, and a folder that does not exist is
// recorded in the log and does not stop the caller.
TEST_F(PopulationTest, LegacyPresetKeepsItsRowAndAMissingFolderIsLogged)
{
    const std::string legacy = Save({.mName = "Old", .mInstrument = kLegacy});
    fs::remove(legacy);
    Controller().RunCompleteUpdate();
    EXPECT_NE(KeyOf(legacy), 0);

    LogRecorder log;
    KnownPresetFiles known;
    Controller().processPresetsFiles((mRoot / "absent").string(), known, true);
    EXPECT_TRUE(log.Contains("[DIR NOT FOUND] Cannot process presets " + (mRoot / "absent").string()));
}

// Lets the controller's own background task do the work, where most tests here call the update
// directly. No steps are given in the options, so the task runs the complete update by itself.
TEST_F(PopulationTest, BackgroundUpdateFillsTheDatabaseAndReleasesTheLock)
{
    WriteLibrary();
    // The fixture's controller goes first, so that the new one is the single instance on this
    // database and does not have to wait for another.
    mController.reset();
    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    options.mUpdateWatchMs = 5;
    options.mIdleWatchMs = 600000;
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    EXPECT_EQ(Rows(), ExpectedRows());
    // Both values are read from the table and not from the controller, since the table is what
    // another instance on the same database would see.
    EXPECT_EQ(Value(Db(), "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
    EXPECT_EQ(Value(Db(), "SELECT value FROM Status WHERE name = 'UpdateCounter'"), "0");
    EXPECT_FALSE(Controller().IsUpdatePending());
}

// The update task goes on with its next folder as soon as the message thread
// has shown the rows of the last one, without waiting for timer 0, which never
// fires during this update; each folder's rows are shown before the next.
TEST_F(PopulationTest, EachFolderIsShownBeforeTheNextWithoutWaitingForTheTimer)
{
    // Records how many rows the database holds each time the results are shown. If the task went
    // on before a folder had been shown, the first count could already include presets of the
    // second folder.
    class RowCountingView : public FakeView {
      public:
        using FakeView::FakeView;
        void UpdateResults(bool, bool) override
        {
            mCounts.push_back(Value(mController.GetDatabase(), "SELECT COUNT(*) FROM Preset_Id"));
        }
        std::vector<std::string> mCounts;
    };
    WriteLibrary();
    mController.reset();
    // The task starts inside the controller's constructor, before a view can be attached to it. It
    // waits for this flag, which is atomic because the message thread sets it while the task's
    // thread reads it.
    std::atomic<bool> viewAttached{false};
    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    // Both intervals are ten minutes while the waits below give up after five seconds, so any step
    // that depended on a timer would fail the test.
    options.mUpdateWatchMs = 600000;
    options.mIdleWatchMs = 600000;
    options.mUpdateSteps = [&](PresetBrowserController& controller) {
        while (!viewAttached)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        KnownPresetFiles known;
        for (const int32_t product : {kHost, kSynth})
            controller.processPresetsFiles(
                NormalizePresetPath((mRoot / ProductTableAccess::GetProductLabel(product)).string()), known, true);
    };
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
    RowCountingView view(Controller());
    viewAttached = true;
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdatePending(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsDatabaseChanged(); }, std::chrono::seconds(5)));
    // Two presets in the first folder and two in the second give 2 and then 4. Comparing the whole
    // list also rules out an extra refresh in between.
    EXPECT_EQ(view.mCounts, (std::vector<std::string>{"2", "4"}));
}

// The position in the featured file becomes the row's number, counted from 1. Each reading
// replaces the earlier order as a whole, so presets that are no longer listed must lose their
// numbers.
TEST_F(PopulationTest, FeaturedFileNumbersPresetsInOrder)
{
    WriteLibrary();
    Controller().RunCompleteUpdate();
    const std::string host = ProductTableAccess::GetProductLabel(kHost);
    const std::string synth = ProductTableAccess::GetProductLabel(kSynth);
    const std::string alpha = "/" + host + "/User/Bank A/Alpha";
    const std::string b = "/" + host + "/User/Bank A/B";
    const std::string delta = "/" + synth + "/Factory/Bank B/Delta";
    // Writes a featured file with these paths in this order and reads it at once. The paths start
    // with a slash and are meant from the presets root on.
    auto featured = [&](std::vector<std::string> items) {
        std::string xml = "<rootnode>";
        for (const std::string& item : items)
            xml += "<item path=\"" + item + "\"/>";
        WriteFile(mRoot / "presets.featured.xml", xml + "</rootnode>");
        Controller().populateFeatured();
    };
    auto index = [&](const std::string& relative) {
        return Value(Db(), "SELECT featured_idx FROM Preset_Id WHERE file_path = ?",
                     {StoredForm(NormalizePresetPath(mRoot.string()) + relative)});
    };
    featured({alpha, b});
    EXPECT_EQ(index(alpha), "1");
    EXPECT_EQ(index(b), "2");
    featured({alpha, delta});
    EXPECT_EQ(index(delta), "2");
    // b was second in the first list and is missing from the second, so it falls back to the
    // number that rows outside the list have.
    EXPECT_EQ(index(b), "10000");

    // The valid entry comes first and the one without a path second. The error is therefore met
    // after b could have been given number 1, and the unchanged number below shows that this work
    // was undone.
    WriteFile(mRoot / "presets.featured.xml", "<rootnode><item path=\"" + b + "\"/><item/></rootnode>");
    EXPECT_THROW(Controller().populateFeatured(), Norvane::CException);
    EXPECT_EQ(index(b), "10000"); // rolled back
}

// Both XML readers must stop at their depth limit with a message. Without a limit, a parser that
// descends by recursion would use up the stack on such a file and end the process.
TEST_F(PopulationTest, PlaylistAndFeaturedFilesNestedTooDeepAreRefusedWithTheDepthError)
{
    // What differs between the two readers: the file they read, how a refusal is recognised and
    // the greatest depth tried.
    struct Reader {
        const char* name;
        fs::path file;
        std::function<bool()> refuses;
        size_t deepest; // the featured list is refused past 4 MB before it is parsed
    };
    // The opening tag <item> takes 6 bytes, so 600000 levels make about 3.6 MB and stay below the
    // featured list's size limit. At 1000000 levels the text would be about 6 MB and would be
    // turned down for its size, leaving the depth check untried.
    const Reader readers[] = {
        {"playlists", mPlaylistFile,
         [] {
             SPlaylistFileContent content;
             return !PlaylistFile::ParseFromFile(content) &&
                    content.mStatus == SPlaylistFileContent::Status::kUnreadable;
         },
         1000000},
        {"featured list", mRoot / "presets.featured.xml",
         [this] {
             // The call reports nothing back, so the log check further down decides this case. An
             // exception thrown here would fail the test as well.
             Controller().populateFeatured();
             return true; // refused when logged
         },
         600000},
    };
    for (const Reader& reader : readers) {
        for (const size_t depth : {size_t(10000), reader.deepest}) {
            SCOPED_TRACE(std::string(reader.name) + " at " + std::to_string(depth));
            std::string text = "<rootnode>";
            // The elements are never closed, so the text is also incomplete. Looking for the depth
            // message in the log shows that the reader stopped on the way down and not at the
            // missing end tags.
            for (size_t i = 0; i < depth; ++i)
                text += "<item>";
            WriteFile(reader.file, text);
            LogRecorder log;
            EXPECT_TRUE(reader.refuses());
            EXPECT_TRUE(log.Contains(Norvane::XmlTools::TooDeepText())) << log.All();
            // The file is removed after each round, so that the next one starts with nothing but
            // its own input.
            fs::remove(reader.file);
        }
    }
}

// Breaks the variation of two presets in two different ways and waits for the idle timer to
// restore both from the preset files, while a preset with a valid variation stays as it is.
TEST_F(PopulationTest, TheIdleTimerGivesPresetsWithoutAValidVariationTheirsAgain)
{
    // The variation follows from a stored parameter value: Keyboard Model at 1.0 gives Suitcase
    // and at 0.0 gives Stage.
    const std::string suitcase =
        Save({.mName = "Suitcase", .mInstrument = kStage, .mValues = {{"Keyboard Model", 1.0f}}});
    const std::string stage = Save({.mName = "Stage", .mInstrument = kStage, .mValues = {{"Keyboard Model", 0.0f}}});
    const std::string plain = Save({.mName = "Plain"});
    // A LEFT JOIN, so that a preset whose key names no variation still yields a row, shown as
    // "(none)". An inner join would return nothing for it.
    auto variation = [&](const std::string& path) {
        return Value(Db(),
                     "SELECT COALESCE(v.name, '(none)') FROM Preset_Id pi LEFT JOIN Variations v ON v.key_id = "
                     "pi.instrument_variation_key_id WHERE pi.file_path = ?",
                     {StoredForm(path)});
    };
    ASSERT_EQ(variation(suitcase), "Suitcase");
    ASSERT_EQ(variation(stage), "Stage");
    const std::string plainVariation = variation(plain);
    // One marked with the variation of no instrument, one pointing at no variation row.
    ASSERT_EQ(Db().ExecuteBound("UPDATE Preset_Id SET instrument_variation_key_id = (SELECT key_id FROM Variations "
                                "WHERE name = 'Undefined') WHERE file_path = ?",
                                {StoredForm(suitcase)}),
              0);
    ASSERT_EQ(Db().ExecuteBound("UPDATE Preset_Id SET instrument_variation_key_id = 9999 WHERE file_path = ?",
                                {StoredForm(stage)}),
              0);
    Filter();
    // The two kinds of damage look different to the user. Suitcase still has an existing variation
    // row and stays listed, while Stage points at key 9999, finds no partner in the join and
    // disappears from the list.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Plain", "Suitcase"})) << "the join hides the preset";

    mController.reset();
    // The recorder is started before the controller, because the timer may already repair the rows
    // soon after the controller is made.
    LogRecorder log;
    mController = MakeController(20);
    FakeView view(Controller());
    // Nothing here calls the repair. The test merely keeps the message loop going until the timer
    // has done it.
    ASSERT_TRUE(RunLoopUntil([&] { return variation(suitcase) == "Suitcase" && variation(stage) == "Stage"; }));
    EXPECT_TRUE(log.Contains(suitcase + " with variations invalid : update on database.")) << log.All();
    EXPECT_TRUE(log.Contains(stage + " with variations invalid : update on database.")) << log.All();
    EXPECT_FALSE(log.Contains(plain + " with variations invalid")) << log.All();
    EXPECT_EQ(variation(plain), plainVariation);
    // Repaired rows alone are not enough: the view must be told as well, or Stage would stay out
    // of sight until the next filter.
    ASSERT_TRUE(RunLoopUntil([&] { return view.mUpdates > 0; }));
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Plain", "Stage", "Suitcase"}));
}

// ---------------------------------------------------------------- information editing

class PresetEditTest : public BrowserFixture {
  protected:
    // The base class goes first, since saving needs its controller and folders. The list order is
    // asserted because the tests name presets by their position: 0 is One, 1 is Three and 2 is
    // Two. A failure here keeps the test body from running.
    void SetUp() override
    {
        BrowserFixture::SetUp();
        mOne = Save({.mName = "One", .mCharacteristics = {"Warm"}});
        mTwo = Save({.mName = "Two", .mCharacteristics = {"Dark"}});
        mThree = Save({.mName = "Three", .mFavorite = true, .mComment = "third"});
        Filter(); // One, Three, Two
        ASSERT_EQ(RowNames(), (std::vector<std::string>{"One", "Three", "Two"}));
    }
    // The paths returned by Save, which name the files on disk and also lead to the rows through
    // KeyOf and StoredForm.
    std::string mOne, mTwo, mThree;
};

// Loading several presets gives one record for the editor. A field with the same value in each
// preset holds that value; a field that varies is emptied and marked as different, so that the
// editor can leave it alone.
TEST_F(PresetEditTest, SelectedPresetsMergeIntoOneRecord)
{
    Controller().LoadSelectedPresets({0, 2});
    const SPresetEditInfo& info = Controller().GetEditInfo();
    EXPECT_EQ(info.mKeys.size(), 2u);
    EXPECT_TRUE(info.Differs(SPresetEditInfo::kName));
    EXPECT_EQ(info.mFields[SPresetEditInfo::kName], "");
    EXPECT_FALSE(info.Differs(SPresetEditInfo::kPackName));
    EXPECT_EQ(info.mFields[SPresetEditInfo::kPackName], "Bank");
    EXPECT_EQ(info.mFields[SPresetEditInfo::kPackKey], Controller().SelectPackKeyId("Bank"));
    EXPECT_FALSE(info.mIncludesFactoryPack);
    // Index -1 gives the characteristics of the whole selection in one sorted list, while 0 gives
    // those of the first selected preset.
    EXPECT_EQ(Controller().GetSelectedCharacteristics(-1), (std::vector<std::string>{"Dark", "Warm"}));
    EXPECT_EQ(Controller().GetSelectedCharacteristics(0), std::vector<std::string>{"Warm"});
}

// Editing characteristics over a selection works as a change and not as a replacement: Bright is
// added to each preset, and One keeps the Warm it had before.
TEST_F(PresetEditTest, CharacteristicSwitchedOnForSeveralKeepsTheirOthers)
{
    Controller().LoadSelectedPresets({0, 1, 2});
    Controller().ApplyCharacteristicsEdit({"Bright"}, {{"Bright", true}});
    Controller().ApplyPresetEdit(true);
    // The preset files themselves are read back, because an edit that reached the database alone
    // would be lost when the rows are built anew from the files.
    for (const std::string& path : {mOne, mTwo, mThree}) {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(path, preset, true, false));
        const auto& names = preset.mId.mCharacteristics;
        EXPECT_NE(std::find(names.begin(), names.end(), "Bright"), names.end()) << path;
    }
    EXPECT_EQ(Controller().GetSelectedCharacteristics(0), (std::vector<std::string>{"Bright", "Warm"}));
    // The favourite marks differed: each preset keeps its own.
    EXPECT_EQ(Value(Db(), "SELECT favorite FROM Preset_Id WHERE file_path = ?", {StoredForm(mThree)}), "1");
    EXPECT_EQ(Value(Db(), "SELECT favorite FROM Preset_Id WHERE file_path = ?", {StoredForm(mOne)}), "0");
}

// The file is named after the preset, so a new name also means a new path. File, row and recorded
// time have to move together.
TEST_F(PresetEditTest, RenameMovesTheFileAndUpdatesTheRow)
{
    // The key is taken before the edit, since the old path leads to no row afterwards.
    const int64_t key = KeyOf(mOne);
    Controller().LoadSelectedPresets({0});
    // This is a reference to the controller's own record: the fields set here are the ones
    // ApplyPresetEdit then writes.
    SPresetEditInfo& info = Controller().GetEditInfo();
    info.mFields[SPresetEditInfo::kName] = "Renamed";
    info.mFields[SPresetEditInfo::kComment] = "new words";
    Controller().ApplyPresetEdit(false);

    const std::string renamed = NormalizePresetPath((fs::path(mOne).parent_path() / "Renamed").string());
    EXPECT_FALSE(fs::exists(mOne));
    PresetData preset;
    ASSERT_TRUE(PresetData::ReadPresetFile(renamed, preset, false, false));
    EXPECT_EQ(preset.mId.mName, "Renamed");
    EXPECT_EQ(preset.mId.mComment, "new words");
    // The row is kept and given a new path. A new row would lose the playlist places and other
    // values tied to the key.
    EXPECT_EQ(KeyOf(renamed), key);
    EXPECT_EQ(Value(Db(), "SELECT name || '|' || comment FROM Preset_Id WHERE key_id = ?", {key}), "Renamed|new words");
    // The row must hold the time of the file as it is after the edit. With an older time the next
    // update would take the preset for changed and read it again.
    EXPECT_EQ(Value(Db(), "SELECT time_last_save FROM Preset_Id WHERE key_id = ?", {key}),
              std::to_string(boost::filesystem::last_write_time(boost::filesystem::path(renamed))));
}

// A new name is turned down when its file exists already, and also when it would lead out of the
// bank folder, as "../Escape" does. The refusal has to come before anything is moved or written.
TEST_F(PresetEditTest, RenameOntoAnotherPresetIsRefusedAndBothFilesStay)
{
    const std::string twoBytes = ReadFile(mTwo);
    SPresetEditInfo edit;
    edit.mFields[SPresetEditInfo::kName] = "Two";
    for (const std::string& name : {std::string("Two"), std::string("../Escape")}) {
        edit.mFields[SPresetEditInfo::kName] = name;
        EXPECT_FALSE(Controller().updatePreset(edit, std::to_string(KeyOf(mOne)), true, false)) << name;
    }
    EXPECT_TRUE(fs::exists(mOne));
    // The contents are compared and not just the existence of the file: a rename that replaced Two
    // would leave a file of that name behind.
    EXPECT_EQ(ReadFile(mTwo), twoBytes);
    EXPECT_EQ(KeyOf(mOne) != 0 && KeyOf(mTwo) != 0, true);
}

// The pack decides the folder, so changing it moves the file. Just the pack name is filled in
// here; the preset keeps its name Two in the new bank.
TEST_F(PresetEditTest, PackChangeMovesTheFileIntoTheNewBank)
{
    const int64_t key = KeyOf(mTwo);
    SPresetEditInfo edit;
    edit.mFields[SPresetEditInfo::kPackName] = "Moved";
    ASSERT_TRUE(Controller().updatePreset(edit, std::to_string(key), false, false));
    const std::string target = NormalizePresetPath(
        (fs::path(GetBankFolder(mRoot.string(), kSynth, false, "Moved")) / "Two").string());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(mTwo));
    // Pack and path are checked in one row, since a row with the new pack and the old path would
    // lose its file at the next update.
    EXPECT_EQ(Value(Db(), "SELECT p.name || '|' || pi.file_path FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                          "WHERE pi.key_id = ?",
                    {key}),
              "Moved|" + StoredForm(target));
}

// The two ways in which the target of an edit can be absent, each with a message that names the
// key: no row has the key, or the row is there but its file is gone.
TEST_F(PresetEditTest, MissingRowOrFileIsReported)
{
    LogRecorder log;
    SPresetEditInfo edit;
    EXPECT_FALSE(Controller().updatePreset(edit, "9999", true, false));
    EXPECT_TRUE(log.Contains("Preset not found in DB. key_id=9999"));
    // Deleting the file behind the controller's back leaves the row in place, so KeyOf still finds
    // the key and the call gets as far as the check for the file.
    fs::remove(mThree);
    EXPECT_FALSE(Controller().updatePreset(edit, std::to_string(KeyOf(mThree)), true, false));
    EXPECT_TRUE(log.Contains("Preset path not exiting. key_id=" + std::to_string(KeyOf(mThree))));
}

// A pack name typed by the user must not create a second row when a pack of that name exists,
// whether it is a factory pack or a user pack.
TEST_F(PresetEditTest, TypedPackOfEitherKindAddsNoRow)
{
    Db().Execute("INSERT INTO Packs (name, factory) VALUES ('Factory Pack', 1)");
    const std::string count = Value(Db(), "SELECT COUNT(*) FROM Packs");
    // Finding the name counts as success too: the result is true although nothing is inserted,
    // which the unchanged count below confirms.
    EXPECT_TRUE(Controller().InsertNamedRowIfMissing("Factory Pack", "Packs"));
    EXPECT_TRUE(Controller().InsertNamedRowIfMissing("Bank", "Packs"));
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Packs"), count);
    // The opposite case, without which a function that never inserts anything would pass: an
    // unknown name has to get a row and a key.
    EXPECT_TRUE(Controller().InsertNamedRowIfMissing("Fresh", "Packs"));
    EXPECT_FALSE(Controller().SelectPackKeyId("Fresh").empty());
}

} // namespace
} // namespace DbTest
