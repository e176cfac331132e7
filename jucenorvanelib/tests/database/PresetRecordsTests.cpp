// The records of single presets: rows, names, characteristic links and
// metadata written by the controller's writers, updates in place, key
// uniqueness, and the deletion of presets and packs.
#include "BrowserFixture.h"

using namespace DbTest;

namespace {

using PresetRecordsTest = BrowserFixture;

// Preset_Id as files were first written, with keys SQLite may hand out again; no index.
void RecreateFirstPresetTable(Database& database)
{
    // IF EXISTS lets this run on a file in which some of the indexes are already gone.
    for (const SSchemaTable& index : GetSchemaIndexes())
        database.Execute(std::string("DROP INDEX IF EXISTS ") + index.mName);
    // The rows go with the table, so callers insert the presets they need after this call.
    database.Execute("DROP TABLE Preset_Id");
    // An INTEGER primary key without AUTOINCREMENT makes SQLite choose the highest key in the
    // table plus one. After the top row is deleted, the next insert gets that row's key again, and
    // with it whatever other tables still store under this key.
    database.Execute("CREATE TABLE `Preset_Id` ( `key_id` INTEGER, `name` TEXT NOT NULL, `type` INTEGER NOT "
                     "NULL, `instrument_key` INTEGER NOT NULL, `sound_designer` INTEGER NOT NULL, `rating` REAL "
                     "NOT NULL DEFAULT 0.0, `pack` INTEGER NOT NULL, `comment` TEXT NOT NULL DEFAULT '', "
                     "`file_path` TEXT UNIQUE NOT NULL, `time_last_save` TEXT NOT NULL, `favorite` INTEGER "
                     "DEFAULT 0, `instrument_variation_key_id` INTEGER DEFAULT 1, `featured_idx` INTEGER DEFAULT "
                     "10000, `mode` INTEGER DEFAULT 0, `hide_in_browser` INTEGER DEFAULT 0, `sample_duration` "
                     "INTEGER DEFAULT 0, PRIMARY KEY(key_id))");
}

// Reads the link table directly instead of through the controller, so the tests see what was
// really written. The names come back sorted, so expected lists have to be alphabetical. A link
// whose characteristic has no row drops out of the join.
std::vector<std::string> Characteristics(Database& database, int64_t key)
{
    return Column(database,
                  "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = "
                  "c.key_id WHERE pc.preset_key = ? ORDER BY c.name",
                  {key});
}

} // namespace

// Saves one preset, reads it back by key and by path, then saves it again with other values. The
// second half matters most: the row must keep its key while everything that hangs on it is
// replaced, not added to.
TEST_F(PresetRecordsTest, ASavedPresetIsStoredWithItsNamesLinksAndMetadata)
{
    const std::string path = Save({.mName = "Warm Lead",
                                   .mPack = "Bank",
                                   .mType = "Lead",
                                   .mDesigner = "Ann",
                                   .mCharacteristics = {"Dark", "Bright"},
                                   .mFavorite = true,
                                   .mMetadata = {{"SampleDuration", "12"}, {"Origin", "test"}},
                                   .mComment = "first"});
    const int64_t key = KeyOf(path);
    // KeyOf gives 0 for a path without a row, so a positive key proves that the preset was
    // recorded.
    ASSERT_GT(key, 0);
    // Normalizing changes nothing, so the path from Save can be compared directly with paths read
    // from the database.
    EXPECT_EQ(path, NormalizePresetPath(path));

    const PresetDataId id = Controller().GetPresetByKeyId(key);
    EXPECT_EQ(id.mName, "Warm Lead");
    EXPECT_EQ(id.mPack, "Bank");
    EXPECT_EQ(id.mInstrumentId, kSynth);
    EXPECT_EQ(id.mType, "Lead");
    EXPECT_EQ(id.mSoundDesigner, "Ann");
    EXPECT_TRUE(id.mIsFavorite);
    EXPECT_FALSE(id.mIsFactory);
    EXPECT_EQ(id.mComment, "first");
    EXPECT_EQ(id.mVariationIndex, 0);
    // A multiset ignores the order of the characteristics but still shows a name that was linked
    // twice.
    EXPECT_EQ(std::multiset<std::string>(id.mCharacteristics.begin(), id.mCharacteristics.end()),
              (std::multiset<std::string>{"Bright", "Dark"}));
    EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{"Origin", "test"}, {"SampleDuration", "12"}}));
    // The row in Instruments has the instrument id itself as its key.
    EXPECT_EQ(Value(Db(), "SELECT name FROM Instruments WHERE key_id = ?", {int64_t(kSynth)}), "Pelloran");
    EXPECT_EQ(Controller().GetPresetByFilePath(path).mName, "Warm Lead");
    EXPECT_EQ(Controller().GetFilePathByKeyId(std::to_string(key)), path);

    // Saved again with other values: the same row, its links rewritten exactly.
    Save({.mName = "Warm Lead",
          .mType = "Pad",
          .mDesigner = "Bob",
          .mCharacteristics = {"Dark", "Soft"},
          .mMetadata = {{"Origin", "again"}}});
    EXPECT_EQ(KeyOf(path), key);
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), "1");
    const PresetDataId again = Controller().GetPresetByKeyId(key);
    EXPECT_EQ(again.mType, "Pad");
    EXPECT_EQ(again.mSoundDesigner, "Bob");
    // The second save did not ask for a favorite, so the flag is cleared. An update takes over the
    // new values as a whole instead of merging them with the old row.
    EXPECT_FALSE(again.mIsFavorite);
    EXPECT_EQ(Characteristics(Db(), key), (std::vector<std::string>{"Dark", "Soft"}));
    // "SampleDuration" from the first save must be gone too, which shows that old metadata rows
    // are removed and not only overwritten by name.
    EXPECT_EQ(again.mMetadata, (std::map<std::string, std::string>{{"Origin", "again"}}));

    // A characteristic without its row leaves the links as they were.
    LogRecorder log;
    // Linking is all or nothing: "Dark" has a row and "Nowhere" has none, so neither the known
    // name alone is linked nor the existing link to "Soft" removed.
    Controller().linkPresetToCharacteristics({"Dark", "Nowhere"}, std::to_string(key), true);
    EXPECT_EQ(Characteristics(Db(), key), (std::vector<std::string>{"Dark", "Soft"}));
    EXPECT_EQ(log.Count("Some characteristics are missing in the database"), 1u);
    // An empty list is a valid request and differs from a missing name: it removes all links of
    // the preset.
    Controller().linkPresetToCharacteristics({}, std::to_string(key), true);
    EXPECT_TRUE(Characteristics(Db(), key).empty());
}

// Puts each text into every text field of a preset, so each writer and each look-up has to treat
// it as a plain value. Quotes and semicolons would end a statement put together from strings, and
// "%" and "_" would act as wildcards in a LIKE pattern.
TEST_F(PresetRecordsTest, HostileNamesAreStoredAndFoundExactly)
{
    const std::vector<std::string> hostile = {
        "O'Neil; DROP TABLE Preset_Id; --", "100%_pure", "x' OR '1'='1", "a_b", "%", "Robert'); DELETE FROM Packs;--",
    };
    std::vector<std::string> paths;
    for (const std::string& name : hostile)
        paths.push_back(Save({.mName = name,
                              .mPack = name,
                              .mType = name,
                              .mDesigner = name,
                              .mCharacteristics = {name},
                              .mMetadata = {{name, name}},
                              .mComment = name}));
    // Compares the whole set of tables, so a DROP TABLE carried out from one of the names would
    // show here.
    EXPECT_EQ(TableNames(Db()), SchemaTableNames());
    // Checked only after all presets are saved, so that a name matching too much has other rows to
    // hit.
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i]);
        const PresetDataId id = Controller().GetPresetByFilePath(paths[i]);
        EXPECT_EQ(id.mName, hostile[i]);
        EXPECT_EQ(id.mPack, hostile[i]);
        EXPECT_EQ(id.mType, hostile[i]);
        EXPECT_EQ(id.mSoundDesigner, hostile[i]);
        EXPECT_EQ(id.mComment, hostile[i]);
        EXPECT_EQ(id.mCharacteristics, (std::vector<std::string>{hostile[i]}));
        EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{hostile[i], hostile[i]}}));
        EXPECT_TRUE(Controller().PresetNameExists(hostile[i]));
        EXPECT_TRUE(Controller().PackExists(hostile[i]));
        // The way back: from the fields of the preset to the one path it was saved under.
        EXPECT_EQ(Controller().GetPresetFilePath(id), paths[i]);
        // Exactly one match for each name. Taken as a pattern, "%" would match all six packs and
        // types.
        EXPECT_EQ(Controller().SelectPresets(kAllModes, hostile[i], kAllPacks, hostile[i], kAllInstruments).size(), 1u);
    }
    // "O'Neil" is only the beginning of a stored name, so the look-up must compare whole names.
    EXPECT_FALSE(Controller().PresetNameExists("O'Neil"));
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), std::to_string(hostile.size()));
    // Each name made one pack row of its own; none was merged with another or removed by the
    // DELETE in the last name.
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Packs"), std::to_string(hostile.size()));
}

// Characteristics, metadata and playlist positions refer to a preset by its key. A move to another
// pack changes the path, so the row has to be found through the old path and updated in place, or
// all of these links would be lost.
TEST_F(PresetRecordsTest, AMovedPresetKeepsItsKeyAndEveryLink)
{
    const std::string oldPath =
        Save({.mName = "Keeper", .mPack = "Old", .mCharacteristics = {"Dark"}, .mMetadata = {{"SampleDuration", "3"}}});
    const int64_t key = KeyOf(oldPath);
    Controller().CreateOrRenamePlaylist("Set", 0);
    // Position 4 of playlist 0 now holds the key of the preset; it is looked at again after the
    // move.
    Controller().SetPlaylistEntry(oldPath, 0, 4);

    // The preset manager saved it under another pack and tells where it was.
    SPresetSpec moved{
        .mName = "Keeper", .mPack = "New", .mCharacteristics = {"Dark"}, .mMetadata = {{"SampleDuration", "3"}}};
    const PresetData preset = MakePreset(moved);
    const std::string newPath = preset.mId.BuildFilePath(GetProductPresetsFolder(mRoot.string(), kSynth));
    // So far only the file exists at the new place. The row still names the old path until the
    // call below.
    ASSERT_TRUE(PresetData::WritePresetFile(newPath, preset));
    // The last argument is the path the preset had before. It ties the new file to the existing
    // row, and the returned key shows that this row was used.
    EXPECT_EQ(Controller().AddOrUpdatePreset(preset.mId, newPath, 0, true, oldPath), key);

    EXPECT_EQ(KeyOf(NormalizePresetPath(newPath)), key);
    // The old path must not find the row any more, and the count below shows that no second row
    // was made.
    EXPECT_EQ(KeyOf(oldPath), 0);
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), "1");
    EXPECT_EQ(Characteristics(Db(), key), (std::vector<std::string>{"Dark"}));
    EXPECT_EQ(Controller().GetPresetByKeyId(key).mMetadata.at("SampleDuration"), "3");
    EXPECT_EQ(Controller().GetPresetByKeyId(key).mPack, "New");
    // The position itself was not touched. It stores the key, so its text follows the row to the
    // new path.
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[4].mText, NormalizePresetPath(newPath));

    // The same file given in another spelling is the same row, never a replacement under a new key.
    const std::string spelled = (fs::path(newPath).parent_path() / ".." / "New" / "Keeper").string();
    // The spelled path ends in "New/../New/Keeper" and has to be normalized before it is compared.
    // file_path is unique, and replacing a row in SQLite deletes it and inserts another, which
    // would give a new key and leave the links and the playlist position behind.
    EXPECT_EQ(Controller().insertPreset(preset.mId, 0, kSynth, 0, 0, 1, spelled, "", 1, "0", false, false), key);
    EXPECT_EQ(Characteristics(Db(), key), (std::vector<std::string>{"Dark"}));
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[4].mText, NormalizePresetPath(newPath));
}

// The preset with the highest key is the critical one, since its key is the one SQLite would hand
// out next without AUTOINCREMENT. It gets a link, metadata and a playlist position, so anything
// left behind would turn up at the next preset.
TEST_F(PresetRecordsTest, KeysOfDeletedPresetsAreNeverReused)
{
    Save({.mName = "First"});
    const std::string last = Save({.mName = "Last", .mCharacteristics = {"Dark"}, .mMetadata = {{"k", "v"}}});
    const int64_t lastKey = KeyOf(last);
    Controller().CreateOrRenamePlaylist("Set", 0);
    Controller().SetPlaylistEntry(last, 0, 0);

    Controller().DeletePresetWithPath(last);
    EXPECT_EQ(KeyOf(last), 0);
    EXPECT_FALSE(fs::exists(last));
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[0].mText, "");
    // The row of the position stays and gets -1 in place of the key, so the position is empty and
    // the others keep their index.
    EXPECT_EQ(Value(Db(), "SELECT preset_key FROM Preset_Playlists WHERE idx = 0"), "-1");

    const std::string next = Save({.mName = "Next"});
    // Greater, not just different: the new key lies above every key handed out so far, including
    // the deleted one.
    EXPECT_GT(KeyOf(next), lastKey);
    EXPECT_EQ(Controller().CountPlaylistPresets(0), 0) << "a new preset inherits no position";
    EXPECT_TRUE(Controller().GetPresetByFilePath(next).mMetadata.empty());
}

// Opening a file with the first form of the table has to rebuild the table, keep the rows and
// their keys, and continue above every key that is still named somewhere.
TEST_F(PresetRecordsTest, AnOlderFileGetsKeysThatAreNeverReused)
{
    // Closes the file, so that the changes below are made without a controller and the next one
    // finds them when it opens the file.
    mController.reset();
    {
        // The table as files of this version were first written, with a deleted
        // top preset whose playlist position still names its key.
        Database database(mDatabasePath);
        RecreateFirstPresetTable(database);
        database.Execute("INSERT INTO Preset_Id (key_id, name, type, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES (3, 'Kept', 1, 2, 1, 1, '/p/Kept', '1')");
        // Key 7 has no row in Preset_Id; only this position still mentions it.
        database.Execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (7, 1, 0)");
    }
    mController = MakeController();
    // SQLite keeps the CREATE statement of each table in sqlite_master, so the rebuilt table can
    // be recognized by its text.
    EXPECT_NE(Value(Db(), "SELECT sql FROM sqlite_master WHERE name = 'Preset_Id'").find("AUTOINCREMENT"),
              std::string::npos);
    EXPECT_EQ(Value(Db(), "SELECT name FROM Preset_Id WHERE key_id = 3"), "Kept");
    // The helper dropped the indexes, so each one found here was created again on opening.
    for (const SSchemaTable& index : GetSchemaIndexes())
        EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                        {std::string(index.mName)}),
                  "1")
            << index.mName;
    const std::string path = Save({.mName = "New"});
    // The next key is 7 + 1 = 8, taken from the playlist position. Counting on from the highest
    // row would give 3 + 1 = 4, and a few presets later one would get key 7 and appear in the
    // playlist by itself.
    EXPECT_EQ(KeyOf(path), 8);
}

// The counterpart of the test above: the same first table, but in a file marked with a higher
// version. It must be usable for updating, searching and saving, yet neither its tables and
// indexes nor its version number may change.
TEST_F(PresetRecordsTest, AFileOfALaterVersionIsUsedWithItsSchemaUnchanged)
{
    const std::string kept = Save({.mName = "Kept", .mCharacteristics = {"Dark"}});
    mController.reset();
    // Covers every table and index with its text. SQLite stores NULL as the text of the indexes it
    // makes itself, and NULL would swallow the whole joined string, hence the COALESCE.
    const std::string schemaQuery = "SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER "
                                    "BY type, name";
    std::vector<std::string> schema;
    {
        Database database(mDatabasePath);
        RecreateFirstPresetTable(database);
        // The row points to the file saved above, which is still on disk, so the complete update
        // finds it in the folders. Its key 3 is given by hand to make the keys at the end
        // predictable.
        database.ExecuteBound("INSERT INTO Preset_Id (key_id, name, type, instrument_key, sound_designer, pack, "
                              "file_path, time_last_save) VALUES (3, 'Kept', 1, ?, 1, 1, ?, '0')",
                              {int64_t(kSynth), kept});
        database.SetUserVersion(25);
        // Taken after the table was replaced, so it describes the file exactly as the controller
        // will find it.
        schema = Column(database, schemaQuery);
    }

    // Opened, updated from the folders, searched, saved into, closed.
    mController = MakeController();
    Controller().RunCompleteUpdate();
    Filter("Kept");
    EXPECT_EQ(RowNames(), std::vector<std::string>{"Kept"});
    const std::string added = Save({.mName = "Added"});
    // Closed before the comparison, so that changes made while closing would be noticed as well.
    mController.reset();

    Database database(mDatabasePath);
    EXPECT_EQ(database.GetUserVersion(), 25);
    EXPECT_EQ(Column(database, schemaQuery), schema);
    // Without AUTOINCREMENT the table is still the one made above and was not rebuilt on opening.
    EXPECT_EQ(Value(database, "SELECT sql FROM sqlite_master WHERE name = 'Preset_Id'").find("AUTOINCREMENT"),
              std::string::npos);
    // "Kept" still has key 3 after the complete update, and "Added" got 3 + 1 = 4, the way the
    // unchanged table assigns keys.
    EXPECT_EQ(Column(database, "SELECT key_id || ' ' || name FROM Preset_Id ORDER BY key_id"),
              (std::vector<std::string>{"3 Kept", "4 Added"}));
}

// Both presets have the same characteristic, metadata and playlist, so a deletion that goes by
// anything but the key would also hit the one that has to stay.
TEST_F(PresetRecordsTest, DeletingRemovesExactlyThePresetsRows)
{
    const std::string gone = Save({.mName = "Gone", .mCharacteristics = {"Dark"}, .mMetadata = {{"k", "v"}}});
    const std::string kept = Save({.mName = "Kept", .mCharacteristics = {"Dark"}, .mMetadata = {{"k", "v"}}});
    const int64_t goneKey = KeyOf(gone);
    const int64_t keptKey = KeyOf(kept);
    Controller().CreateOrRenamePlaylist("Set", 0);
    Controller().SetPlaylistEntry(gone, 0, 0);
    Controller().SetPlaylistEntry(kept, 0, 1);

    // Only the first entry names a preset. The other two, one no number and one without a row, are
    // passed over without stopping the deletion.
    Controller().DeletePresetsByKey({std::to_string(goneKey), "not a key", "999"});
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(kept));
    for (const char* table : {"Preset_Characteristics", "Preset_Metadata", "Preset_Playlists"}) {
        SCOPED_TRACE(table);
        // For Preset_Playlists, 0 means that no position names the deleted key any more; the
        // position itself remains.
        EXPECT_EQ(Value(Db(), std::string("SELECT COUNT(*) FROM ") + table + " WHERE preset_key = ?", {goneKey}), "0");
        EXPECT_EQ(Value(Db(), std::string("SELECT COUNT(*) FROM ") + table + " WHERE preset_key = ?", {keptKey}), "1");
    }
    // A playlist keeps its 128 positions, and the second preset stays at index 1 instead of moving
    // up.
    EXPECT_EQ(Controller().GetPlaylistEntries(0).size(), 128u);
    EXPECT_EQ(Controller().GetPlaylistEntries(0)[1].mText, kept);

    // A path without a row removes nothing, also not a file that lies there.
    const fs::path stray = fs::path(kept).parent_path() / "Stray";
    WriteFile(stray, "not recorded");
    Controller().DeletePresetWithPath(stray.string());
    EXPECT_TRUE(fs::exists(stray));

    // A file that cannot be removed (here a folder that holds something) keeps its rows.
    fs::remove(kept);
    // std::filesystem::remove fails on a folder that is not empty, which makes the removal fail
    // without depending on file permissions.
    WriteFile(fs::path(kept) / "inside", "x");
    LogRecorder log;
    Controller().DeletePresetWithPath(kept);
    // Were the rows deleted despite the failure, the file would stay on disk without any record of
    // it.
    EXPECT_EQ(KeyOf(kept), keptKey);
    EXPECT_EQ(log.Count("Failed to remove preset"), 1u);
    EXPECT_EQ(Characteristics(Db(), keptKey), (std::vector<std::string>{"Dark"}));
}

// A pack is identified by its name together with its factory flag. The two "Same" presets differ
// only in that flag, so a deletion by name alone would remove both.
TEST_F(PresetRecordsTest, DeletingAUserPackLeavesTheFactoryPackOfTheSameName)
{
    const std::string user = Save({.mName = "Same", .mPack = "Shared", .mFactory = false});
    const std::string factory = Save({.mName = "Same", .mPack = "Shared", .mFactory = true});
    const std::string other = Save({.mName = "Other", .mPack = "Else", .mType = "Bass"});
    // One file in the root folder named after the pack, shared by the user pack and the factory
    // pack.
    WriteFile(mRoot / "Shared.json", "{}");
    EXPECT_NE(KeyOf(user), KeyOf(factory));

    // Neither name is a pack here, so all three rows stay. "Factory" is taken as a name and does
    // not select the factory presets.
    Controller().DeletePack("Factory");
    Controller().DeletePack("No such pack");
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), "3");

    // Without the second argument the user pack is meant.
    Controller().DeletePack("Shared");
    EXPECT_FALSE(fs::exists(user));
    EXPECT_TRUE(fs::exists(factory));
    EXPECT_EQ(KeyOf(user), 0);
    EXPECT_NE(KeyOf(factory), 0);
    EXPECT_TRUE(fs::exists(mRoot / "Shared.json")) << "still the factory pack's";
    // One row is left for the name, the one with the factory flag.
    EXPECT_EQ(Column(Db(), "SELECT factory FROM Packs WHERE name = 'Shared'"), (std::vector<std::string>{"1"}));
    EXPECT_NE(KeyOf(other), 0);

    // With the factory pack the last pack of this name goes, so now the shared file is removed
    // too.
    Controller().DeletePack("Shared", true);
    EXPECT_FALSE(fs::exists(factory));
    EXPECT_FALSE(fs::exists(mRoot / "Shared.json"));
    EXPECT_EQ(Controller().GetPackNames(kAllPacks), (std::vector<std::string>{"Else"}));
}

TEST_F(PresetRecordsTest, VariationKeysAndUnusedNames)
{
    struct Case {
        const char* name;
        int32_t index;
        uint32_t product;
        std::string expectedName; // empty: key 1 without a row of its own
    };
    // The stage piano's list ends at index 1, so index 2 falls back to key 1, just as -1 does. A
    // product without a list has no end to exceed: even index 5 leads to a row, which carries the
    // instrument's name.
    const Case cases[] = {
        {"index of a listed variation", 1, kStage, "Suitcase"},
        {"index beyond the list", 2, kStage, ""},
        {"no variation", -1, kStage, ""},
        {"product without a list", 5, kSynth, "Pelloran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t key = Controller().getVariationKey(c.index, c.product, false);
        if (c.expectedName.empty())
            EXPECT_EQ(key, 1);
        else
            EXPECT_EQ(Value(Db(), "SELECT name FROM Variations WHERE key_id = ?", {int64_t(key)}), c.expectedName);
    }
    // A name changed in the file does not last: updateAllVariations writes the built-in one back.
    Db().Execute("UPDATE Variations SET name = 'Renamed' WHERE instrument_id = 17 AND variation_idx = 0");
    Controller().updateAllVariations();
    EXPECT_EQ(Value(Db(), "SELECT name FROM Variations WHERE instrument_id = 17 AND variation_idx = 0"), "Stage");

    // An empty name gets key 0 and no row.
    EXPECT_EQ(Controller().getOrInsertPack("", true), 0);
    EXPECT_EQ(Controller().getOrInsertType(""), 0);
    EXPECT_NE(Controller().getOrInsertPack("User", false), 0);
    // From here on, four rows that no preset refers to, one in each of the tables that are cleaned
    // up below.
    Controller().getOrInsertPack("Empty", false);
    Controller().getOrInsertType("Unused");
    Controller().getOrInsertSoundDesigner("Nobody");
    Controller().insertCharacteristics(std::vector<std::string>{"Lonely"});
    Save({.mName = "Used", .mPack = "Bank", .mType = "Lead", .mDesigner = "Ann", .mCharacteristics = {"Dark"}});
    Controller().RemoveUnusedEntries(true);
    // "User" remains although no preset is in it, while "Empty" is removed like the other rows
    // without a preset.
    EXPECT_EQ(Column(Db(), "SELECT name FROM Packs ORDER BY name"), (std::vector<std::string>{"Bank", "User"}));
    EXPECT_EQ(Column(Db(), "SELECT name FROM Types"), (std::vector<std::string>{"Lead"}));
    EXPECT_EQ(Column(Db(), "SELECT name FROM Sound_Designers"), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(Column(Db(), "SELECT name FROM Characteristics"), (std::vector<std::string>{"Dark"}));
}
