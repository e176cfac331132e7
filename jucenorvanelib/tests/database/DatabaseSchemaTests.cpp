// The tables, the version rules of the file and the Instruments rows.
#include "DatabaseTestSupport.h"

using namespace DbTest;

namespace {

// Each test runs on its own object, so each starts with an emptied folder and a path at which no
// file exists yet; the file comes when a test opens a Database on mPath. mPath is built from
// mFolder, so mFolder must stay declared before it.
class SchemaTest : public ::testing::Test {
  protected:
    // The library search is a static setting of Database. The guard resets it before and after
    // each test, so the test that changes the library name cannot affect the next one.
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    std::string mPath = (mFolder / "db.db3").string();
    TestCatalog mCatalog;
    // The first three names lead to rows. Spring Reverb is in the catalog, but with 0 in its last
    // two fields, and the last two names are not in it, so those three give neither a row nor a
    // key.
    const std::vector<std::string> mNames = {"Polyvault 3", "Mono Synth", "Bob's Organ", "Spring Reverb", "Nobody", ""};

    // Names just some of the columns, so the others take the table's defaults. A failed ASSERT_EQ
    // leaves this helper alone: the test is marked as failed but goes on.
    void InsertPreset(Database& database, const std::string& path)
    {
        ASSERT_EQ(database.ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, "
                                        "file_path, time_last_save) VALUES ('p', 1, 5, 1, 1, ?, '0')",
                                        {path}),
                  0);
    }
};

} // namespace

TEST_F(SchemaTest, AFreshFileGetsTheVersionTheTablesAndTheKnownInstruments)
{
    Database database(mPath);
    std::vector<std::string> keys;
    ApplySchema(database, mNames, &mCatalog, &keys);

    EXPECT_EQ(database.GetUserVersion(), 20);
    EXPECT_EQ(Value(database, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(TableNames(database), SchemaTableNames());
    // The expected names come from GetSchemaTables itself, so a table lost from that list would
    // still compare equal above. The fixed count catches it: 12 schema tables and Preset_Changes.
    EXPECT_EQ(TableNames(database).size(), 13u);
    // Column puts the values of all rows into one flat list, here four per row. The catalog's {9,
    // 2, 3} for Bob's Organ thus reads back as "9", the name, "2", "3".
    EXPECT_EQ(Column(database, "SELECT key_id, name, version, category_id FROM Instruments ORDER BY key_id"),
              (std::vector<std::string>{"1", "Polyvault 3", "3", "4", "5", "Mono Synth", "1", "1", "9", "Bob's Organ",
                                        "2", "3"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "5", "9"}));

    InsertPreset(database, "/p");
    // InsertPreset gave none of these columns, so the values read are the defaults of the table.
    EXPECT_EQ(Column(database, "SELECT featured_idx, instrument_variation_key_id, favorite, mode, hide_in_browser, "
                               "sample_duration, comment, rating FROM Preset_Id"),
              (std::vector<std::string>{"10000", "1", "0", "0", "0", "0", "", "0.0"}));
}

TEST_F(SchemaTest, VersionRules)
{
    struct Case {
        const char* name;
        int version;
        bool withSchema; // the file holds the product's tables (else one table of its own)
        int expectedVersion;
        bool rowsKept;
        std::vector<std::string> expectedTables;
    };
    std::vector<std::string> schemaAndOwn = SchemaTableNames();
    // A newer file is not touched at all, so it does not gain Preset_Changes either; that is why
    // version 25 expects the names without the change log. At version 0 the tables found decide:
    // the schema's own are kept and stamped 20, a foreign one is dropped.
    const Case cases[] = {
        {"old version is rebuilt", 12, true, 20, false, SchemaTableNames()},
        {"newer version is kept", 25, true, 25, true, SchemaTableNames(false)},
        {"unversioned file with only a table of its own is rebuilt", 0, false, 20, false, SchemaTableNames()},
        {"unversioned file with the tables keeps them", 0, true, 20, true, SchemaTableNames()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is shared by all cases, so the file of the case before must go first.
        fs::remove(mPath);
        {
            // This connection lives in a block of its own, so it is closed before the file is
            // opened again as a later start would find it.
            Database database(mPath);
            if (c.withSchema) {
                // CreateTables makes neither the change log nor a version mark for this case; the
                // version is set by hand below.
                CreateTables(database);
                InsertPreset(database, "/old");
            } else {
                database.Execute("CREATE TABLE own (a)");
                database.Execute("INSERT INTO own VALUES (1)");
            }
            database.SetUserVersion(c.version);
        }
        Database database(mPath);
        ApplySchema(database, mNames, &mCatalog, nullptr);
        EXPECT_EQ(database.GetUserVersion(), c.expectedVersion);
        EXPECT_EQ(TableNames(database), c.expectedTables);
        // Value gives an empty string when the query fails, so "0" also proves that the Preset_Id
        // table exists after a rebuild.
        EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM Preset_Id"), c.rowsKept ? "1" : "0");
    }
}

TEST_F(SchemaTest, ApplyingTwiceChangesNothing)
{
    Database database(mPath);
    ApplySchema(database, mNames, &mCatalog, nullptr);
    InsertPreset(database, "/p");
    // Taking all columns makes the comparison catch a row that was rewritten with other values,
    // not just one added or lost.
    const auto before = Column(database, "SELECT * FROM Instruments ORDER BY key_id");
    ApplySchema(database, mNames, &mCatalog, nullptr);
    EXPECT_EQ(Column(database, "SELECT * FROM Instruments ORDER BY key_id"), before);
    EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM Preset_Id"), "1");
    EXPECT_EQ(TableNames(database), SchemaTableNames());
}

// The change log names the presets whose listed columns or characteristics
// change (not their save time, not the newest preset, which readers read
// again anyway), and a start drops its oldest rows once it has grown past
// twice what it keeps, its identity row kept.
TEST_F(SchemaTest, TheChangeLogNamesChangedPresetsAndIsPrunedAtStart)
{
    Database database(mPath);
    ApplySchema(database, mNames, &mCatalog, nullptr);
    InsertPreset(database, "/a");
    InsertPreset(database, "/b");
    // The row with seq 0 holds the identity of the log and not a changed preset, so the queries
    // for changes below ask for seq > 0.
    const std::string identity = Value(database, "SELECT preset_key FROM Preset_Changes WHERE seq = 0");
    ASSERT_NE(identity, "");
    // Reads the logged keys and then deletes them, so each case sees what its own statement
    // logged. The identity row stays.
    const auto logged = [&] {
        const auto keys = Column(database, "SELECT preset_key FROM Preset_Changes WHERE seq > 0 ORDER BY seq");
        database.Execute("DELETE FROM Preset_Changes WHERE seq > 0");
        return keys;
    };
    // The cases build on each other and must keep their order. Preset /a has key 1 and /b, the
    // newest, key 2. The delete from Preset_Characteristics removes one row of each preset, yet
    // logs just key 1.
    const struct {
        const char* statement;
        std::vector<std::string> keys;
    } cases[] = {
        {"UPDATE Preset_Id SET favorite = 1 WHERE file_path = '/a'", {"1"}},
        {"UPDATE Preset_Id SET time_last_save = '5' WHERE file_path = '/a'", {}},
        {"UPDATE Preset_Id SET name = 'Newest' WHERE file_path = '/b'", {}},
        {"INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (1, 3)", {"1"}},
        {"INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (2, 3)", {}},
        {"DELETE FROM Preset_Characteristics", {"1"}},
        {"DELETE FROM Preset_Id WHERE file_path = '/a'", {"1"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(database.Execute(c.statement), 0) << c.statement;
        EXPECT_EQ(logged(), c.keys) << c.statement;
    }

    // The recursive query counts from 1 to the limit, which lies 10 rows past twice the kept
    // number. With 1000 rows to keep, 2010 would go in and 1000 would be left.
    database.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(2 * kChangeLogKeptRows + 10) +
                     ") INSERT INTO Preset_Changes (preset_key) SELECT i FROM n");
    // The highest seq has to survive the pruning; together with the exact count this shows that
    // rows went from the old end.
    const std::string newest = Value(database, "SELECT MAX(seq) FROM Preset_Changes");
    ApplySchema(database, mNames, &mCatalog, nullptr);
    EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM Preset_Changes WHERE seq > 0"), std::to_string(kChangeLogKeptRows));
    EXPECT_EQ(Value(database, "SELECT MAX(seq) FROM Preset_Changes"), newest);
    EXPECT_EQ(Value(database, "SELECT preset_key FROM Preset_Changes WHERE seq = 0"), identity);
}

TEST_F(SchemaTest, WithoutSQLiteNothingHappens)
{
    Database::SetSystemLibraryName("");
    Database database(mPath);
    // The old content shows that ApplySchema replaces the list: appending would leave four keys.
    std::vector<std::string> keys{"stale"};
    ApplySchema(database, mNames, &mCatalog, &keys);
    EXPECT_FALSE(fs::exists(mPath));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "5", "9"})) << "the configured keys do not need the file";
}

// A file of this version that lacks tables, columns or indexes is rebuilt
// with every table and index; a later product's file is left as it is.
TEST_F(SchemaTest, AFileThatLacksPartsOfTheSchemaIsRebuilt)
{
    // The damage is done to a complete file, missing is the exact list FindMissingSchemaParts has
    // to return, order included, and rebuilt tells whether the preset row is lost.
    struct Case {
        const char* name;
        int version;
        std::vector<std::string> damage;
        std::vector<std::string> missing;
        bool rebuilt;
    };
    // A lost table is reported by its name, a lost column as table.column. A lost index is not
    // reported: it is put back without a rebuild, so the preset row survives.
    const Case cases[] = {
        {"two tables dropped", 20, {"DROP TABLE Status", "DROP TABLE Playlists"}, {"Status", "Playlists"}, true},
        {"a column missing",
         20,
         {"DROP TABLE Preset_Metadata", "CREATE TABLE Preset_Metadata (key_id INTEGER, preset_key INTEGER, name TEXT)"},
         {"Preset_Metadata.value"},
         true},
        {"an index dropped", 20, {"DROP INDEX Preset_Id_browse"}, {}, false},
        // CREATE TABLE IF NOT EXISTS passes over a view of the table's name.
        {"a view in a table's place",
         20,
         {"DROP TABLE Status", "CREATE VIEW Status AS SELECT 1 AS name"},
         {"Status.value", "Status.timestamp"},
         true},
        {"a later product's file", 25, {"DROP TABLE Status"}, {"Status"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(mPath);
        {
            Database database(mPath);
            ApplySchema(database, mNames, &mCatalog, nullptr);
            InsertPreset(database, "/kept");
            for (const std::string& statement : c.damage)
                ASSERT_EQ(database.Execute(statement), 0) << statement;
            database.SetUserVersion(c.version);
        }
        Database database(mPath);
        // This must come before ApplySchema, which repairs what is looked for here.
        EXPECT_EQ(FindMissingSchemaParts(database), c.missing);
        LogRecorder log;
        ApplySchema(database, mNames, &mCatalog, nullptr);
        EXPECT_EQ(log.Count("it is rebuilt from the preset folders"), c.rebuilt ? 1u : 0u);
        EXPECT_EQ(database.GetUserVersion(), c.version);
        // The later product's file still lacks Status, so the checks for a complete schema below
        // would fail on it.
        if (c.version == 25)
            continue;
        EXPECT_TRUE(FindMissingSchemaParts(database).empty());
        EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM Preset_Id"), c.rebuilt ? "0" : "1");
        EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                  "'Preset_Id_browse'"),
                  "1");
        // The statement succeeds on an empty table, but fails if the column is not there, as with
        // the view that had just a name.
        EXPECT_EQ(database.Execute("SELECT value FROM Status"), 0);
    }
}

// A file holding nothing but a view of a table's name is no empty file: the
// view goes and the tables come.
TEST_F(SchemaTest, AFileOfViewsOnlyGetsTheTables)
{
    {
        Database database(mPath);
        ASSERT_EQ(database.Execute("CREATE VIEW Status AS SELECT 1 AS name"), 0);
    }
    Database database(mPath);
    ApplySchema(database, mNames, &mCatalog, nullptr);
    EXPECT_TRUE(FindMissingSchemaParts(database).empty());
    // The view offered a name column alone, so reading these two columns works once a real table
    // has taken its place.
    EXPECT_EQ(database.Execute("SELECT value, timestamp FROM Status"), 0);
}
