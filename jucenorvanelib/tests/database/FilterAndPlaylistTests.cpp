// The SQL of the filter panes and the playlist file over the playlist store.
#include "DatabaseTestSupport.h"

#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/PresetPaths.h"

#include "Resources.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace DbTest;

namespace {

// Gives each test an own presets folder with a database in it, plus helpers that fill tables
// directly. Both suite names are aliases of this class; TestFolder uses the suite and test name,
// so their folders stay apart.
class LibraryFixture : public ::testing::Test {
  protected:
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    fs::path mRoot = mFolder / "presets";
    std::unique_ptr<Database> mDatabase;

    // The folder has to exist before the database is opened, as SQLite creates files but no
    // folders. This is why mDatabase is a pointer filled here and not a plain member.
    void SetUp() override
    {
        fs::create_directories(mRoot);
        mDatabase = std::make_unique<Database>((mRoot / "db.db3").string());
        ApplySchema(*mDatabase, {}, nullptr, nullptr);
    }
    // The paths are static and would otherwise reach into the next test in the same process.
    void TearDown() override { PlaylistFile::SetPlaylistPaths("", ""); }

    // A table name cannot be bound in SQL, so it is joined into the text, while the name is bound
    // and may hold quotes. If the insert failed, Value returns an empty string and std::stoll
    // throws, which fails the test.
    int64_t AddName(const std::string& table, const std::string& name)
    {
        mDatabase->ExecuteBound("INSERT INTO " + table + " (name) VALUES (?)", {name});
        return std::stoll(Value(*mDatabase, "SELECT key_id FROM " + table + " WHERE name = ?", {name}));
    }
    // A preset row and, with a file, the preset file itself.
    std::string AddPreset(const std::string& name, int64_t type, int64_t pack, bool withFile = true)
    {
        const fs::path file = mRoot / "Polyvault 3" / "User" / "Bank" / name;
        if (withFile)
            WriteFile(file, "preset");
        // The row holds the normalized path, and the caller gets the same text back. Lookups by
        // path compare that form, so tests should pass on the returned string rather than build
        // the path again.
        const std::string stored = NormalizePresetPath(file.string());
        mDatabase->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                                "time_last_save) VALUES (?, ?, 1, 1, ?, ?, '0')",
                                {name, type, pack, stored});
        return stored;
    }
    // Expects exactly one preset of that name; with none, std::stoll throws on the empty string.
    int64_t PresetKey(const std::string& name)
    {
        return std::stoll(Value(*mDatabase, "SELECT key_id FROM Preset_Id WHERE name = ?", {name}));
    }
};

using FilterQueryTest = LibraryFixture;
using PlaylistFileTest = LibraryFixture;

} // namespace

TEST_F(FilterQueryTest, SelectedNamesBecomeKeyConditions)
{
    // Takes a key before Lead and Pad's do, so that neither has key 1, the type given to preset
    // Three, which the query must leave out.
    AddName("Types", "Bass");
    const int64_t lead = AddName("Types", "Lead");
    const int64_t pad = AddName("Types", "Pad's");
    AddPreset("One", lead, 1);
    AddPreset("Two", pad, 1);
    AddPreset("Three", 1, 1);
    const SFilterPaneSql types{"Types", "pi.type", "", ""};

    EXPECT_TRUE(FilterQueries::GetConditionOr(*mDatabase, types, {}).IsEmpty());
    // The name is compared as a value and matches no row, so it adds nothing to the condition,
    // just as an empty selection does.
    EXPECT_TRUE(FilterQueries::GetConditionOr(*mDatabase, types, {"x') OR 1=1 --"}).IsEmpty());

    // Three names are selected but Unknown has no row, so two placeholders and two keys come out.
    const SqlFragment condition = FilterQueries::GetConditionOr(*mDatabase, types, {"Lead", "Pad's", "Unknown"});
    EXPECT_EQ(condition.mText, "(pi.type=? OR pi.type=?)");
    EXPECT_EQ(condition.mValues, (SqlValues{lead, pad}));

    // Joining fragments carries the bound values along with the text, so the two keys reach the
    // two placeholders when the query runs.
    const SqlFragment query = SqlFragment("SELECT pi.name FROM Preset_Id pi WHERE ") + condition + " ORDER BY pi.name";
    std::vector<std::string> names;
    ASSERT_EQ(query.Execute(*mDatabase, &Database::AppendAllValues, &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
}

TEST_F(FilterQueryTest, CharacteristicsConditionAndFillQueries)
{
    const int64_t dark = AddName("Characteristics", "Dark");
    const int64_t odd = AddName("Characteristics", "It's odd");
    AddName("Characteristics", "Bright");
    AddPreset("One", 1, 1);
    AddPreset("Two", 1, 1);
    // One preset for each characteristic, so a filter on one of them has to separate the two.
    mDatabase->ExecuteBound("INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?), (?, ?)",
                            {PresetKey("One"), dark, PresetKey("Two"), odd});

    SqlFragment condition;
    SqlFragment joins(" JOIN Packs p ON p.key_id = pi.pack");
    // With nothing selected the result is 0 and the joins stay as they were, so the caller needs
    // no condition.
    EXPECT_EQ(FilterQueries::GetCharacteristicsCondition({}, condition, joins), 0u);
    EXPECT_EQ(joins.mText, " JOIN Packs p ON p.key_id = pi.pack");

    // Unlike GetConditionOr, this compares names and not keys: "Nothing" has no row but still
    // counts and gets its placeholder, which makes the result 2.
    EXPECT_EQ(FilterQueries::GetCharacteristicsCondition({"It's odd", "Nothing"}, condition, joins), 2u);
    EXPECT_EQ(joins.mText, std::string(" JOIN Packs p ON p.key_id = pi.pack") + FilterQueries::kCharacteristicsJoins);
    EXPECT_EQ(condition.mText, "c0.name IN (?, ?)");

    // Both presets refer to pack 1, but its row did not exist yet. Without it the inner join on
    // Packs would drop them and the query would find nothing.
    mDatabase->Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'User Pack', 0)");
    const SqlFragment where = SqlFragment(" WHERE ") + condition;
    std::vector<std::string> names;
    const SqlFragment presets = SqlFragment("SELECT pi.name FROM Preset_Id pi ") + joins + where;
    ASSERT_EQ(presets.Execute(*mDatabase, &Database::AppendAllValues, &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Two"}));

    // AppendAllValues adds to the list, so results of the query before would stay in it.
    names.clear();
    // Uses the alias c for the names it lists, while the filter's own join uses c0; the two have
    // to differ within one statement.
    const SqlFragment fill = FilterQueries::BuildCharacteristicsFillQuery(joins, where, "c");
    ASSERT_EQ(fill.Execute(*mDatabase, &Database::AppendAllValues, &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"It's odd"}));
}

TEST_F(FilterQueryTest, PacksListWithFactoryFirst)
{
    // The mixed case matters: plain byte order would put Factory and Zeta before alpha and beta,
    // and the ordinary list could not be told from the one with factory packs first.
    mDatabase->Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'alpha', 0), (2, 'Factory', 1), "
                       "(3, 'Zeta', 1), (4, 'beta', 0)");
    // The list is filled from the packs that presets use, so each pack gets one. No query here
    // reads the preset files, so none are written.
    for (int64_t pack = 1; pack <= 4; ++pack)
        AddPreset("P" + std::to_string(pack), 1, pack, false);
    const SFilterPaneSql packs{"Packs", "pi.pack", "", ""};
    const SqlFragment joins(" INNER JOIN Packs p ON p.key_id = pi.pack");

    std::vector<std::string> names;
    FilterQueries::BuildFillQuery(packs, joins, {}, "p").Execute(*mDatabase, &Database::AppendAllValues, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "Factory", "Zeta"}));
    names.clear();
    FilterQueries::BuildFillQueryFactoryFirst(packs, joins, {}, "p")
        .Execute(*mDatabase, &Database::AppendAllValues, &names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Factory");
    EXPECT_EQ(names[1], "Zeta");

    // The last two fields narrow the pane to rows whose factory column is 0.
    const SFilterPaneSql userPacks{"Packs", "pi.pack", "factory", "0"};
    names.clear();
    FilterQueries::BuildFillQuery(userPacks, joins, {}, "p").Execute(*mDatabase, &Database::AppendAllValues, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"}));
    // The narrowing applies to selected names too: Factory exists but is a factory pack, so just
    // the key of beta, 4, is left.
    const SqlFragment condition = FilterQueries::GetConditionOr(*mDatabase, userPacks, {"Factory", "beta"});
    EXPECT_EQ(condition.mValues, (SqlValues{int64_t(4)}));

    // B is inserted first but has the higher idx, so the expected A, B is not the order of
    // insertion. X belongs to instrument 5 and must not appear.
    mDatabase->Execute("INSERT INTO Playlists (name, idx, instrument_id) VALUES ('B', 1, 1), ('A', 0, 1), ('X', 0, 5)");
    names.clear();
    FilterQueries::BuildPlaylistsFillQuery(1).Execute(*mDatabase, &Database::AppendAllValues, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(PlaylistFileTest, SaveAndLoadGiveBackTheStoredPaths)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    const std::string pad = AddPreset("Pad", 1, 1);
    const fs::path outside = mFolder / "elsewhere" / "Solo";
    WriteFile(outside, "preset");
    // AddPreset puts files below the presets folder, so the row for a preset outside it is
    // inserted by hand with its whole path.
    mDatabase->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                            "time_last_save) VALUES ('Solo', 1, 1, 1, 1, ?, '0')",
                            {outside.string()});

    PlaylistStore store(*mDatabase, 1);
    // These characters have a meaning in XML, so the name comes back unchanged only if it is
    // escaped on writing and unescaped on reading.
    const std::string name = "Bob's <\"Live\"> & set";
    store.AddOrRenamePlaylist(name, 0);
    // The indexes arrive as 0, 5, 1 and come back from the file sorted. The playlist with an empty
    // name and the one at index -1 are not taken, which leaves three.
    store.AddOrRenamePlaylist("Empty", 5);
    store.AddOrRenamePlaylist("Other", 1);
    store.AddOrRenamePlaylist("", 2);
    store.AddOrRenamePlaylist("Negative", -1);
    store.SetPlaylistEntry(lead, 0, 0);
    store.SetPlaylistEntry(pad, 0, 2);
    store.SetPlaylistEntry(outside.string(), 0, 7);
    store.SetPlaylistEntry(pad, 1, 4);
    // Stands at index 0 like the first playlist, but under product 5, so removing all playlists of
    // product 1 has to leave it.
    PlaylistStore(*mDatabase, 5).AddOrRenamePlaylist("Another product", 0);

    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    ASSERT_TRUE(PlaylistFile::SaveToFile(store));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    ASSERT_EQ(content.mPlaylists.size(), 3u);
    EXPECT_EQ(content.mPlaylists[0].mName, name);
    EXPECT_EQ(content.mPlaylists[1].mIdx, 1);
    EXPECT_EQ(content.mPlaylists[2].mIdx, 5);
    EXPECT_TRUE(content.mPlaylists[2].mPresets.empty());
    const auto& items = content.mPlaylists[0].mPresets;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].mIdx, 0);
    // A path below the presets folder is written without that folder but with the leading slash.
    // The positions 0, 2 and 7 are kept, so gaps are not closed.
    EXPECT_EQ(items[0].mPath, "/Polyvault 3/User/Bank/Lead");
    EXPECT_EQ(items[1].mIdx, 2);
    EXPECT_EQ(items[2].mPath, outside.string()) << "a preset elsewhere keeps its whole path";

    // Into an emptied database: every entry below the presets folder comes back by its exact path.
    store.RemoveAllPlaylists();
    EXPECT_TRUE(store.GetPlaylists().empty());
    EXPECT_EQ(PlaylistStore(*mDatabase, 5).GetPlaylists().size(), 1u);
    EXPECT_TRUE(PlaylistFile::LoadFromFileIntoDB(store, content));
    const auto entries = store.GetPlaylistEntries(0);
    // The store returns 128 positions, with an empty text where nothing is set, so an entry can be
    // read by its position.
    ASSERT_EQ(entries.size(), 128u);
    EXPECT_EQ(entries[0].mText, lead);
    EXPECT_EQ(entries[2].mText, pad);
    EXPECT_EQ(entries[7].mText, outside.string()) << "found again by its whole path";
    EXPECT_EQ(store.GetPlaylists()[0].mName, name);
}

TEST_F(PlaylistFileTest, ParsingReadsNumbersLikeTheFileAndFollowsTheProductGeneration)
{
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    // Numbers are read up to the first character that does not fit: "12abc" gives 12, " 7" gives 7
    // and "x" gives 0. The folder Polyvault 2 in a path becomes Polyvault 3.
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<playlist idx=\"12abc\" name=\"A\">\n"
                    "\t\t<item idx=\" 7\" path=\"/Polyvault 2/User/B/P\"/>\n\t\t<item idx=\"x\" path=\"/q\"/>\n"
                    "\t</playlist>\n</rootnode>\n");
    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    ASSERT_EQ(content.mPlaylists.size(), 1u);
    EXPECT_EQ(content.mPlaylists[0].mIdx, 12);
    ASSERT_EQ(content.mPlaylists[0].mPresets.size(), 2u);
    EXPECT_EQ(content.mPlaylists[0].mPresets[0].mIdx, 7);
    EXPECT_EQ(content.mPlaylists[0].mPresets[0].mPath, "/Polyvault 3/User/B/P");
    EXPECT_EQ(content.mPlaylists[0].mPresets[1].mIdx, 0);
}

TEST_F(PlaylistFileTest, CleaningFollowsAReadableFileAndKeepsEverythingForAnUnreadableOne)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    const std::string pad = AddPreset("Pad", 1, 1);
    // The row exists but no file does, which is what the cleaning has to notice at position 2.
    const std::string gone = AddPreset("Gone", 1, 1, false);
    PlaylistStore store(*mDatabase, 1);
    store.AddOrRenamePlaylist("Kept", 0);
    store.AddOrRenamePlaylist("Dropped", 1);
    store.SetPlaylistEntry(lead, 0, 0);
    store.SetPlaylistEntry(pad, 0, 1);
    store.SetPlaylistEntry(gone, 0, 2);
    // Has the same index as Dropped, so a cleaning that looked at the index without the product
    // would remove it.
    PlaylistStore(*mDatabase, 5).AddOrRenamePlaylist("Another product", 1);

    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    struct Case {
        const char* name;
        std::string text;
        SPlaylistFileContent::Status status;
        size_t kept; // playlists read before the failure
    };
    // The second text fails at its second playlist, after the first was read, so one playlist
    // stays in the content. A caller must therefore go by the status and not by whether the list
    // is empty.
    const Case unreadable[] = {
        {"not XML", "<rootnode><playlist", SPlaylistFileContent::Status::kUnreadable, 0},
        {"a playlist without name", "<rootnode><playlist idx=\"0\" name=\"Kept\"/><playlist idx=\"1\"/></rootnode>",
         SPlaylistFileContent::Status::kUnreadable, 1},
        {"wrong root", "<other/>", SPlaylistFileContent::Status::kUnreadable, 0},
        {"empty", "", SPlaylistFileContent::Status::kUnreadable, 0},
    };
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        // Removes the copy of the case before, so the check below reads one that this parse made.
        fs::remove(file.string() + ".bad");
        SPlaylistFileContent content;
        EXPECT_FALSE(PlaylistFile::ParseFromFile(content));
        EXPECT_EQ(content.mStatus, c.status);
        ASSERT_EQ(content.mPlaylists.size(), c.kept);
        if (c.kept == 1)
            EXPECT_EQ(content.mPlaylists[0].mName, "Kept");
        // The text that could not be read is kept beside the playlist file, byte for byte.
        EXPECT_EQ(ReadFile(file.string() + ".bad"), c.text);
        // The content lacks at least one stored playlist in every case, yet nothing may be
        // removed, because an unreadable file says nothing about what the user deleted.
        PlaylistFile::CleaningPlaylistDB(store, content);
        EXPECT_EQ(store.GetPlaylists().size(), 2u);
    }

    // A readable file: playlist 1 is not in it, position 1 is not in its
    // playlist 0, and the preset at position 2 is gone from the disk.
    WriteFile(file, "<rootnode><playlist idx=\"0\" name=\"Kept\"><item idx=\"0\" path=\"x\"/><item idx=\"2\" "
                    "path=\"y\"/></playlist></rootnode>");
    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    PlaylistFile::CleaningPlaylistDB(store, content);
    const auto playlists = store.GetPlaylists();
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].mName, "Kept");
    const auto entries = store.GetPlaylistEntries(0);
    // The file names another path, "x", for this position and the entry still stays: the cleaning
    // compares positions, not paths.
    EXPECT_EQ(entries[0].mText, lead);
    EXPECT_EQ(entries[1].mText, "");
    // Position 2 is in the file, so this entry went because its preset is no longer on the disk.
    EXPECT_EQ(entries[2].mText, "");
    EXPECT_EQ(PlaylistStore(*mDatabase, 5).GetPlaylists().size(), 1u) << "other products keep their playlists";

    // No file: the host product's playlists go, as the file is the durable copy.
    fs::remove(file);
    LogRecorder log;
    ASSERT_FALSE(PlaylistFile::ParseFromFile(content));
    // An info record: below the default threshold of "gui", so nothing reaches the log.
    EXPECT_EQ(log.Count("File not found"), 0u) << log.All();
    EXPECT_EQ(content.mStatus, SPlaylistFileContent::Status::kMissing);
    // Here the status is kMissing and not kUnreadable, so the same call that kept everything above
    // now removes the playlists.
    PlaylistFile::CleaningPlaylistDB(store, content);
    EXPECT_TRUE(store.GetPlaylists().empty());
}

TEST_F(PlaylistFileTest, EntriesNeverLeaveThePresetsFolder)
{
    const fs::path outside = mFolder / "secret";
    WriteFile(outside, "x");
    // The row holds the path with ".." in it and the file exists, so joining the folder and the
    // item's path would find a match. What keeps the entry out is the check of the folder.
    mDatabase->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                            "time_last_save) VALUES ('s', 1, 1, 1, 1, ?, '0')",
                            {(mRoot / ".." / "secret").string()});
    PlaylistFile::SetPlaylistPaths((mFolder / "User" / PlaylistFile::kFileName).string(), mRoot.string());
    SPlaylistFileContent content;
    // The content is filled in by hand as if a file had been read, so the test reaches the loading
    // without parsing.
    content.mStatus = SPlaylistFileContent::Status::kRead;
    content.mPlaylists = {{0, "P", {{0, "/../secret"}}}};
    PlaylistStore store(*mDatabase, 1);
    LogRecorder log;
    PlaylistFile::LoadFromFileIntoDB(store, content);
    EXPECT_EQ(log.Count("leaves the presets folder"), 1u);
    EXPECT_EQ(store.GetPlaylistEntries(0)[0].mText, "");
}

TEST_F(PlaylistFileTest, PlaylistEntriesAndRenames)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    PlaylistStore store(*mDatabase, 1);
    store.AddOrRenamePlaylist("First", 3);
    store.SetPlaylistEntry(lead, 3, 10);
    // The same index again renames the playlist and leaves its entries in place.
    store.AddOrRenamePlaylist("Renamed", 3);
    EXPECT_EQ(store.GetPlaylists().size(), 1u);
    EXPECT_EQ(store.GetPlaylists()[0].mName, "Renamed");
    EXPECT_EQ(store.GetPlaylistEntries(3)[10].mText, lead);

    // A path without a preset row clears the position instead of leaving the old entry there.
    store.SetPlaylistEntry("/unknown", 3, 10);
    EXPECT_EQ(store.GetPlaylistEntries(3)[10].mText, "");
    store.SetPlaylistEntry(lead, 3, 200); // beyond the 128 positions: a row of its own
    // The 128 fixed positions and the one row at position 200.
    EXPECT_EQ(store.GetPlaylistEntries(3).size(), 129u);
    store.SetPlaylistEntry(lead, 3, 5);
    // The preset stands at positions 5 and 200 by now; one call removes both.
    store.RemovePresetFromPlaylist(lead, 3);
    for (const PlaylistEntry& entry : store.GetPlaylistEntries(3))
        EXPECT_EQ(entry.mText, "");
    store.SetPlaylistEntry(lead, 4, 0); // no such playlist
    store.RemovePlaylist(3);
    EXPECT_TRUE(store.GetPlaylists().empty());
    // Shows two things: removing the playlist left no entry rows behind, and the entry for
    // playlist 4, which does not exist, was never stored.
    EXPECT_EQ(Value(*mDatabase, "SELECT COUNT(*) FROM Preset_Playlists"), "0");
}

TEST_F(PlaylistFileTest, TwoPlaylistsAreWrittenAsEightLines)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    const std::string pad = AddPreset("Pad", 1, 1);
    PlaylistStore store(*mDatabase, 1);
    store.AddOrRenamePlaylist("Live set", 0);
    store.AddOrRenamePlaylist("Ideas", 3);
    store.SetPlaylistEntry(lead, 0, 0);
    store.SetPlaylistEntry(pad, 0, 1);
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    ASSERT_TRUE(PlaylistFile::SaveToFile(store));
    // Compares the exact bytes: tabs, line ends and a self-closed tag for a playlist without
    // entries. Any change to the writer's layout has to be made here too.
    EXPECT_EQ(ReadFile(file.string()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<rootnode>\n"
                                       "\t<playlist idx=\"0\" name=\"Live set\">\n"
                                       "\t\t<item idx=\"0\" path=\"/Polyvault 3/User/Bank/Lead\"/>\n"
                                       "\t\t<item idx=\"1\" path=\"/Polyvault 3/User/Bank/Pad\"/>\n"
                                       "\t</playlist>\n"
                                       "\t<playlist idx=\"3\" name=\"Ideas\"/>\n"
                                       "</rootnode>\n");
}

TEST_F(PlaylistFileTest, AnEntryStoredWithItsWholePathIsFoundAgain)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    const fs::path outside = mFolder / "elsewhere" / "Solo";
    WriteFile(outside, "preset");
    mDatabase->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                            "time_last_save) VALUES ('Solo', 1, 1, 1, 1, ?, '0')",
                            {outside.string()});
    PlaylistStore store(*mDatabase, 1);
    store.AddOrRenamePlaylist("Mixed", 0);
    store.SetPlaylistEntry(lead, 0, 0);
    store.SetPlaylistEntry(outside.string(), 0, 1);
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    ASSERT_TRUE(PlaylistFile::SaveToFile(store));
    // Kept for the comparison at the end: saving, loading and saving again must give the same
    // bytes.
    const std::string written = ReadFile(file.string());

    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    store.RemoveAllPlaylists();
    LogRecorder log;
    ASSERT_TRUE(PlaylistFile::LoadFromFileIntoDB(store, content));
    const auto entries = store.GetPlaylistEntries(0);
    EXPECT_EQ(entries[0].mText, lead);
    EXPECT_EQ(entries[1].mText, outside.string());
    // The whole path of Solo must not be taken as one below the presets folder, where no such file
    // exists.
    EXPECT_EQ(log.Count("not found on filesystem"), 0u) << log.All();
    ASSERT_TRUE(PlaylistFile::SaveToFile(store));
    EXPECT_EQ(ReadFile(file.string()), written) << "the format does not change";
}

TEST_F(PlaylistFileTest, AnUnwritableUserFolderDisablesSavingWithAnErrorRecord)
{
    // No folder can be created below a regular file. Unlike withdrawn write permission, this also
    // holds when the tests run as root.
    const fs::path blocker = mFolder / "blocker";
    WriteFile(blocker, "a file where the data folder should be");
    const char* previous = std::getenv("POLYVAULT_PROGRAMDATA");
    // Copied because setenv may invalidate the text that getenv returned.
    const std::string kept = previous ? previous : "";
    // Must be set before the Resources object is built, so that its folders lie below the blocker.
    setenv("POLYVAULT_PROGRAMDATA", (blocker / "root").c_str(), 1);
    LogRecorder log;
    {
        Norvane::Resources resources;
        EXPECT_NO_THROW(PlaylistFile::InitPlaylistPaths(resources, mRoot.string()));
    }
    if (previous)
        setenv("POLYVAULT_PROGRAMDATA", kept.c_str(), 1);
    else
        unsetenv("POLYVAULT_PROGRAMDATA");
    EXPECT_TRUE(PlaylistFile::IsSavingDisabled());
    const auto lines = log.Lines();
    // Exactly one record has to carry both the error level and the message; the spaces in the
    // search text follow the log's column layout.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("| error  | ") != std::string::npos &&
                                       line.find("playlist saving is disabled") != std::string::npos;
                            }),
              1)
        << log.All();

    PlaylistStore store(*mDatabase, 1);
    store.AddOrRenamePlaylist("Kept in the database", 0);
    // Saving fails without creating a file, while the playlist stays in the database.
    EXPECT_FALSE(PlaylistFile::SaveToFile(store));
    EXPECT_FALSE(fs::exists(PlaylistFile::GetPlaylistConfFile()));
    EXPECT_EQ(store.GetPlaylists().size(), 1u);

    // Paths set again (a writable folder) save once more.
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    // Setting the paths lifts the block, which is static state and would otherwise outlast this
    // test.
    EXPECT_FALSE(PlaylistFile::IsSavingDisabled());
    EXPECT_TRUE(PlaylistFile::SaveToFile(store));
}

namespace {

// A playlist database of one huge playlist held in memory, counting what the
// file functions ask of it; a stop request is raised after a number of changes.
class BigPlaylistDatabase : public IPlaylistDatabase {
  public:
    // All entries share one path and differ by position. The stop flag is held by reference, so it
    // must outlive this object.
    BigPlaylistDatabase(int32_t entries, const std::string& path, std::atomic<bool>& stop, int stopAfter)
        : mStop(stop), mStopAfter(stopAfter)
    {
        mEntries.reserve(static_cast<size_t>(entries));
        for (int32_t i = 0; i < entries; ++i)
            mEntries.push_back({i, path});
    }
    std::vector<PlaylistItem> GetPlaylists() override { return {{"Big", 0}}; }
    std::vector<PlaylistEntry> GetPlaylistEntries(int32_t index) override
    {
        return index == 0 ? mEntries : std::vector<PlaylistEntry>{};
    }
    // Not counted, so mChanges holds just changes of entries and removals.
    void AddOrRenamePlaylist(const std::string&, int32_t) override {}
    void SetPlaylistEntry(const std::string&, int32_t, int32_t) override { Changed(); }
    void RemovePlaylist(int32_t) override { Changed(); }
    void RemovePresetFromPlaylist(const std::string&, int32_t) override { Changed(); }

    int mChanges = 0;

  private:
    void Changed()
    {
        // Equality raises the flag at one exact change. The count starts at 0 and grows, so a
        // mStopAfter of -1 is never met and the run goes to its end.
        if (++mChanges == mStopAfter)
            mStop = true;
    }
    std::vector<PlaylistEntry> mEntries;
    std::atomic<bool>& mStop;
    int mStopAfter;
};

} // namespace

// 100 000 entries against a file of 100 000 items at other positions: every
// entry is looked up once (a comparison of each entry with each item would
// not end in reasonable time), and a stop request ends the cleaning before
// the next entry.
TEST_F(PlaylistFileTest, CleaningLooksEachEntryUpOnceAndStopsWhenAsked)
{
    constexpr int32_t kEntries = 100000;
    const std::string preset = AddPreset("Lead", 1, 1);
    SPlaylistFileContent content;
    content.mStatus = SPlaylistFileContent::Status::kRead;
    content.mPlaylists.push_back({0, "Big", {}});
    // The file's positions run from 100000 to 199999, the database's from 0 to 99999. None is
    // shared, so each entry has to be removed and counted.
    for (int32_t i = 0; i < kEntries; ++i)
        content.mPlaylists[0].mPresets.push_back({kEntries + i, "/x"});

    std::atomic<bool> never{false};
    BigPlaylistDatabase all(kEntries, preset, never, -1);
    EXPECT_TRUE(PlaylistFile::CleaningPlaylistDB(all, content, &never));
    EXPECT_EQ(all.mChanges, kEntries) << "no entry's position is in the file";

    std::atomic<bool> stop{false};
    // The tenth removal raises the flag. As it is checked before the next entry, the count stays
    // at 10 and the call reports false.
    BigPlaylistDatabase stopped(kEntries, preset, stop, 10);
    EXPECT_FALSE(PlaylistFile::CleaningPlaylistDB(stopped, content, &stop));
    EXPECT_EQ(stopped.mChanges, 10) << "nothing is visited after the stop request";

    // Loading the file stops the same way.
    std::atomic<bool> loadStop{false};
    // Holds no entries, so no item counts as already present and each one leads to a change until
    // the fifth raises the flag.
    BigPlaylistDatabase loading(0, preset, loadStop, 5);
    // Cuts the presets folder off the stored path, which leaves the form the file uses,
    // "/Polyvault 3/User/Bank/Lead". The "/x" from above names no preset and would not be set.
    for (SPresetInfo& item : content.mPlaylists[0].mPresets)
        item.mPath = preset.substr(NormalizePresetPath(mRoot.string()).size());
    PlaylistFile::SetPlaylistPaths((mFolder / "User" / PlaylistFile::kFileName).string(), mRoot.string());
    EXPECT_FALSE(PlaylistFile::LoadFromFileIntoDB(loading, content, &loadStop));
    EXPECT_EQ(loading.mChanges, 5);
}

// A start over a database that agrees with the file writes nothing.
TEST_F(PlaylistFileTest, LoadingLeavesTheEntriesTheDatabaseHoldsAlready)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    const std::string pad = AddPreset("Pad", 1, 1);
    PlaylistStore store(*mDatabase, 1);
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    store.AddOrRenamePlaylist("Stage", 0);
    store.SetPlaylistEntry(lead, 0, 0);
    store.SetPlaylistEntry(pad, 0, 9);
    ASSERT_TRUE(PlaylistFile::SaveToFile(store));
    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));

    // SQLite counts here the rows changed through this connection since it was opened. The store
    // writes through the same one, so even writing an equal value again would raise the number.
    const std::string changes = Value(*mDatabase, "SELECT total_changes()");
    EXPECT_TRUE(PlaylistFile::LoadFromFileIntoDB(store, content));
    EXPECT_EQ(Value(*mDatabase, "SELECT total_changes()"), changes);

    // A renamed playlist and a moved entry are still brought over.
    content.mPlaylists[0].mName = "Stage 2";
    // Moves Pad from position 9 to 10, so the content now differs from the database in one name
    // and one position.
    content.mPlaylists[0].mPresets[1].mIdx = 10;
    EXPECT_TRUE(PlaylistFile::LoadFromFileIntoDB(store, content));
    EXPECT_EQ(store.GetPlaylists()[0].mName, "Stage 2");
    EXPECT_EQ(store.GetPlaylistEntries(0)[10].mText, pad);
}

// Instances saving at the same time each write a temporary file of their own:
// every save succeeds and the file is always a complete one.
TEST_F(PlaylistFileTest, ConcurrentSavesNeverShareATemporaryFile)
{
    const std::string lead = AddPreset("Lead", 1, 1);
    {
        PlaylistStore store(*mDatabase, 1);
        store.AddOrRenamePlaylist("Stage", 0);
        store.SetPlaylistEntry(lead, 0, 0);
    }
    const fs::path file = mFolder / "User" / PlaylistFile::kFileName;
    fs::create_directories(file.parent_path());
    PlaylistFile::SetPlaylistPaths(file.string(), mRoot.string());
    constexpr int kSavers = 8;
    // Each saver gets a connection of its own, as separate instances would have. All are made here
    // before the threads start, so the threads just read this vector.
    std::vector<std::unique_ptr<Database>> connections;
    for (int i = 0; i < kSavers; ++i)
        connections.push_back(std::make_unique<Database>((mRoot / "db.db3").string(), *mDatabase));
    // The threads count failures here and the check is made after they are joined.
    std::atomic<int> failed{0};
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i)
        savers.emplace_back([&, i] {
            // The index is captured by value, since the loop goes on changing its own while the
            // threads run. Eight savers with 20 rounds make 160 saves of the same file.
            PlaylistStore store(*connections[i], 1);
            for (int round = 0; round < 20; ++round)
                if (!PlaylistFile::SaveToFile(store))
                    ++failed;
        });
    // The threads hold references to the locals of this test, so all must end before the results
    // are read and the connections go.
    for (std::thread& saver : savers)
        saver.join();
    EXPECT_EQ(failed, 0);
    SPlaylistFileContent content;
    // Parsing succeeds only on a complete file, so this shows that the savers did not mix their
    // output.
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    ASSERT_EQ(content.mPlaylists.size(), 1u);
    // The playlist file must be the sole entry of the folder; a temporary file under any name
    // would fail here.
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path(), file) << "no temporary file is left";
}
