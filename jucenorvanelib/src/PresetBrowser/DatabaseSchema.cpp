#include "PresetBrowser/DatabaseSchema.h"

#include "PresetBrowser/Database.h"
#include "PresetBrowser/KeptUserData.h"

#include "CLog.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace Norvane::JuceNorvaneLib {

const std::vector<SSchemaTable>& GetSchemaTables()
{
    static const std::vector<SSchemaTable> tables = {
        {"Status", "CREATE TABLE IF NOT EXISTS `Status` (`name` TEXT NOT NULL, `value` TEXT NOT NULL, `timestamp` "
                   "TEXT NOT NULL, PRIMARY KEY(name)); "},
        {"Characteristics", "CREATE TABLE IF NOT EXISTS `Characteristics` (`key_id` INTEGER, `name` TEXT UNIQUE NOT "
                            "NULL, PRIMARY KEY(key_id));"},
        {"Instruments", "CREATE TABLE IF NOT EXISTS `Instruments` (`key_id` INTEGER, `name` TEXT NOT NULL, `version` "
                        "TEXT NOT NULL, `category_id` INTEGER, PRIMARY KEY(key_id));"},
        {"Packs", "CREATE TABLE IF NOT EXISTS `Packs` ( `key_id` INTEGER, `name` TEXT NOT NULL, `factory` INTEGER "
                  "DEFAULT 0, PRIMARY KEY(key_id),CONSTRAINT uc_Pack UNIQUE (name,factory));"},
        {"Preset_Characteristics",
         "CREATE TABLE IF NOT EXISTS `Preset_Characteristics` ( `key_id` INTEGER NOT NULL, `preset_key` INTEGER, "
         "`characteristic_key` INTEGER, PRIMARY KEY(key_id), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), FOREIGN KEY(`characteristic_key`) REFERENCES Characteristics(key_id), CONSTRAINT "
         "uc_Preset_Char UNIQUE (preset_key,characteristic_key)); "},
        {"Preset_Id",
         "CREATE TABLE IF NOT EXISTS `Preset_Id` ( `key_id` INTEGER, `name`\tTEXT NOT NULL, `type`\tINTEGER NOT "
         "NULL, `instrument_key` INTEGER NOT NULL, `sound_designer` INTEGER NOT NULL, `rating` REAL NOT NULL DEFAULT "
         "0.0, `pack`\tINTEGER NOT NULL, `comment` TEXT NOT NULL DEFAULT '', `file_path` TEXT UNIQUE NOT NULL, "
         "`time_last_save` TEXT NOT NULL, `favorite`\tINTEGER DEFAULT 0, `instrument_variation_key_id`\tINTEGER "
         "DEFAULT 1, `featured_idx` INTEGER DEFAULT 10000, `mode`\tINTEGER DEFAULT 0, `hide_in_browser` INTEGER "
         "DEFAULT 0, `sample_duration` INTEGER DEFAULT 0, PRIMARY KEY(key_id AUTOINCREMENT), FOREIGN "
         "KEY(`instrument_key`) "
         "REFERENCES Instruments ( key_id ) ); "},
        {"Sound_Designers", "CREATE TABLE IF NOT EXISTS `Sound_Designers` ( `key_id` INTEGER, `name` TEXT UNIQUE NOT "
                            "NULL, PRIMARY KEY(key_id)); "},
        {"Types", "CREATE TABLE IF NOT EXISTS `Types` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY "
                  "KEY(key_id)); "},
        {"Variations", "CREATE TABLE IF NOT EXISTS `Variations` (`key_id` INTEGER, `name` TEXT NOT NULL, "
                       "`variation_idx` INTEGER DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, PRIMARY KEY(key_id), "
                       "CONSTRAINT uc_Variation UNIQUE (variation_idx,name,instrument_id)); "},
        {"Preset_Playlists",
         "CREATE TABLE IF NOT EXISTS `Preset_Playlists` ( `key_id` INTEGER NOT NULL, `preset_key` INTEGER DEFAULT "
         "-1, `playlist_key` INTEGER, `idx` INTEGER DEFAULT 0, PRIMARY KEY(key_id), FOREIGN KEY(`preset_key`) "
         "REFERENCES Preset_Id(key_id), FOREIGN KEY(`playlist_key`) REFERENCES Playlists(key_id) ); "},
        {"Playlists", "CREATE TABLE IF NOT EXISTS `Playlists` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', "
                      "`idx` INTEGER DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, `factory` INTEGER DEFAULT 0,  "
                      "PRIMARY KEY(key_id));"},
        {"Preset_Metadata",
         "CREATE TABLE IF NOT EXISTS `Preset_Metadata`(`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
         "`name`  TEXT NOT NULL,`value`  TEXT NOT NULL,PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), CONSTRAINT uc_Metadata UNIQUE (preset_key,name)); "},
    };
    return tables;
}

std::vector<std::string> FindMissingSchemaParts(Database& database)
{
    std::vector<std::string> missing;
    if (!database.IsUsable())
        return missing;
    // The reference: the current tables, created in a database of their own.
    std::unique_ptr<Database> reference;
    try {
        reference = std::make_unique<Database>(":memory:", database);
    } catch (const DatabaseError&) {
        return missing;
    }
    if (!reference->IsUsable() || CreateTables(*reference) != 0)
        return missing;
    for (const SSchemaTable& table : GetSchemaTables()) {
        std::vector<std::string> wanted;
        std::vector<std::string> found;
        const std::string columns = "SELECT name FROM pragma_table_info(?)";
        reference->ExecuteBound(columns, {std::string(table.mName)}, &Database::AppendAllValues, &wanted);
        if (database.ExecuteBound(columns, {std::string(table.mName)}, &Database::AppendAllValues, &found) != 0)
            return {}; // the file cannot be read: its integrity check decides
        if (found.empty()) {
            missing.emplace_back(table.mName);
            continue;
        }
        for (const std::string& column : wanted)
            if (std::find(found.begin(), found.end(), column) == found.end())
                missing.push_back(std::string(table.mName) + "." + column);
    }
    return missing;
}

namespace {

// RebuildTables' result when the statements ran but the tables are still not
// the current ones (SQLite's SQLITE_SCHEMA).
constexpr int kSchemaNotRebuilt = 17;

int AppendName(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 1 && values[0])
        static_cast<std::vector<std::string>*>(context)->emplace_back(values[0]);
    return 0;
}

// Empties the file in place and creates the current tables, in one immediate
// transaction: an instance that opened the file at the same time either sees
// the old tables or the new ones, and one that checked the file meanwhile
// finds it complete and leaves it. Not 0 when the file could not be changed.
int RebuildTables(Database& database)
{
    Transaction transaction(database, Transaction::Mode::kImmediate);
    if (!transaction.IsActive())
        return transaction.GetBeginResult();
    if (FindMissingSchemaParts(database).empty())
        return transaction.Commit(); // rebuilt by another instance meanwhile
    // Views go too: one under a table's name would keep that table from being
    // created (CREATE TABLE IF NOT EXISTS passes over it).
    std::vector<std::string> views;
    std::vector<std::string> tables;
    int result = database.Execute("SELECT name FROM sqlite_master WHERE type = 'view'", &AppendName, &views);
    if (result == 0)
        result = database.Execute("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                                  &AppendName, &tables);
    const auto drop = [&](const char* kind, const std::string& name) {
        std::string quoted = "\"";
        for (char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        if (result == 0)
            result = database.Execute(std::string("DROP ") + kind + " " + quoted + "\"");
    };
    for (const std::string& view : views)
        drop("VIEW", view);
    for (const std::string& table : tables)
        drop("TABLE", table);
    std::string sequence;
    database.Execute("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'", &Database::StoreSingleValue,
                     &sequence);
    if (result == 0 && !sequence.empty())
        result = database.Execute("DELETE FROM sqlite_sequence");
    for (const SSchemaTable& table : GetSchemaTables())
        if (result == 0)
            result = database.Execute(table.mStatement);
    if (result == 0)
        result = database.Execute("PRAGMA user_version = " + std::to_string(kDatabaseSchemaVersion));
    // Whatever else in the file still stands in the tables' way makes the
    // caller start an empty file instead.
    if (result == 0 && !FindMissingSchemaParts(database).empty())
        result = kSchemaNotRebuilt;
    if (result != 0)
        return result; // rolled back
    return transaction.Commit();
}

} // namespace

namespace {

// The version rules and the tables of ApplySchema.
void ApplyTables(Database& database)
{
    // A file that cannot be read now (a full disk, an I/O error, a busy
    // file) is left as it is: nothing here may judge it old or incomplete.
    std::string versionText;
    if (const int result = database.Execute("PRAGMA user_version", &Database::StoreSingleValue, &versionText);
        result != 0) {
        if (database.IsUsable())
            NV_LOG("database", kLogError, "The preset database ", database.GetPath(), " cannot be read (", result,
                   "): its tables are left as they are");
        return;
    }
    const int version = database.GetUserVersion();
    if (version < kDatabaseSchemaVersion) {
        if (version != 0) {
            // What the user set goes to the side file first; while it cannot,
            // the old file stays.
            if (!KeepUserDataBeforeRebuild(database))
                return;
            database.ReCreateDatabase();
            database.SetBusyTimeout(Database::kDefaultBusyTimeoutMs);
        }
        database.SetUserVersion();
    }

    // Views count: a file of views only is no empty file.
    uint64_t tableCount = 0;
    database.Execute("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view')",
                     &Database::StoreUnsignedValue, &tableCount);
    // A file of this version (or without one) that lacks tables or columns is
    // rebuilt like a damaged one: the complete update fills it again from the
    // preset folders and the playlist file.
    if (tableCount != 0 && version <= kDatabaseSchemaVersion) {
        const std::vector<std::string> missing = FindMissingSchemaParts(database);
        if (!missing.empty()) {
            std::string list;
            for (const std::string& part : missing)
                list += (list.empty() ? "" : ", ") + part;
            NV_LOG("database", kLogError, "The preset database ", database.GetPath(), " lacks ", list,
                   ": it is rebuilt from the preset folders");
            if (!KeepUserDataBeforeRebuild(database))
                return;
            if (RebuildTables(database) != 0) {
                database.ReCreateDatabase();
                database.SetBusyTimeout(Database::kDefaultBusyTimeoutMs);
                database.SetUserVersion();
                tableCount = 0;
            }
        }
    }
    if (tableCount == 0)
        CreateTables(database);
    // A file of a later version belongs to a later product: its schema is
    // used as it is, so that product still finds its file unchanged.
    if (version <= kDatabaseSchemaVersion) {
        if (tableCount != 0)
            KeepPresetKeysUnique(database);
        CreateIndexes(database);
        CreateChangeLog(database);
    }
}

} // namespace

void ApplySchema(Database& database, const std::vector<std::string>& instrumentNames, const IProductCatalog* catalog,
                 std::vector<std::string>* configuredKeys)
{
    ApplyTables(database);
    if (configuredKeys)
        configuredKeys->clear();
    AddInstruments(database, instrumentNames, catalog, configuredKeys);
}

const std::vector<SSchemaTable>& GetSchemaIndexes()
{
    // The browser's queries scan the presets by the columns they test and join
    // on, and find the presets of a characteristic from the characteristic.
    static const std::vector<SSchemaTable> indexes = {
        {"Preset_Id_browse",
         "CREATE INDEX IF NOT EXISTS Preset_Id_browse ON Preset_Id (name, hide_in_browser, instrument_key, mode, type, "
         "pack, instrument_variation_key_id, sound_designer)"},
        {"Preset_Characteristics_by_characteristic",
         "CREATE INDEX IF NOT EXISTS Preset_Characteristics_by_characteristic ON Preset_Characteristics "
         "(characteristic_key, preset_key)"},
        {"Preset_Playlists_by_playlist",
         "CREATE INDEX IF NOT EXISTS Preset_Playlists_by_playlist ON Preset_Playlists (playlist_key, idx)"},
    };
    return indexes;
}

int CreateIndexes(Database& database)
{
    int result = 0;
    for (const SSchemaTable& index : GetSchemaIndexes())
        if (const int r = database.Execute(index.mStatement); r != 0)
            result = r;
    return result;
}

namespace {

// The key of the newest preset: a change of it (or of a preset above it) is
// not logged, as every reader reads those presets again.
#define PV_NEWEST_PRESET_KEY "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'Preset_Id'), 9223372036854775807)"
#define PV_LOG_KEY(key)                                                                                                \
    "INSERT INTO Preset_Changes (preset_key) SELECT " key " WHERE " key " < " PV_NEWEST_PRESET_KEY "; "

} // namespace

const std::vector<SSchemaTable>& GetSchemaChangeLog()
{
    // Only the columns the browser's rows hold: saving a preset again without
    // other changes (its time) is no change to them.
    static const std::vector<SSchemaTable> parts = {
        {"Preset_Changes", "CREATE TABLE IF NOT EXISTS Preset_Changes (seq INTEGER PRIMARY KEY, preset_key INTEGER)"},
        {"Preset_Changes_identity", "INSERT INTO Preset_Changes (seq, preset_key) SELECT 0, random() WHERE NOT "
                                    "EXISTS (SELECT 1 FROM Preset_Changes WHERE seq = 0)"},
        {"Preset_Id_changed",
         "CREATE TRIGGER IF NOT EXISTS Preset_Id_changed AFTER UPDATE OF key_id, name, type, instrument_key, "
         "sound_designer, pack, file_path, favorite, instrument_variation_key_id, featured_idx, mode ON Preset_Id "
         "BEGIN " PV_LOG_KEY("OLD.key_id") "INSERT INTO Preset_Changes (preset_key) SELECT NEW.key_id WHERE "
                                           "NEW.key_id != OLD.key_id; END"},
        {"Preset_Id_deleted",
         "CREATE TRIGGER IF NOT EXISTS Preset_Id_deleted AFTER DELETE ON Preset_Id BEGIN " PV_LOG_KEY(
             "OLD.key_id") "END"},
        {"Preset_Characteristics_added",
         "CREATE TRIGGER IF NOT EXISTS Preset_Characteristics_added AFTER INSERT ON Preset_Characteristics "
         "BEGIN " PV_LOG_KEY("NEW.preset_key") "END"},
        {"Preset_Characteristics_removed",
         "CREATE TRIGGER IF NOT EXISTS Preset_Characteristics_removed AFTER DELETE ON Preset_Characteristics "
         "BEGIN " PV_LOG_KEY("OLD.preset_key") "END"},
        {"Preset_Characteristics_changed",
         "CREATE TRIGGER IF NOT EXISTS Preset_Characteristics_changed AFTER UPDATE ON Preset_Characteristics "
         "BEGIN " PV_LOG_KEY("OLD.preset_key") PV_LOG_KEY("NEW.preset_key") "END"},
    };
    return parts;
}

#undef PV_LOG_KEY
#undef PV_NEWEST_PRESET_KEY

int CreateChangeLog(Database& database)
{
    // The triggers read the key sequence of Preset_Id: without it (a table
    // whose keys may be reused) every write to the presets would fail.
    std::string definition;
    database.Execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Preset_Id'",
                     &Database::StoreSingleValue, &definition);
    if (definition.find("AUTOINCREMENT") == std::string::npos)
        return 0;
    Transaction transaction(database);
    int result = 0;
    for (const SSchemaTable& part : GetSchemaChangeLog())
        if (result == 0)
            result = database.Execute(part.mStatement);
    uint64_t logged = 0;
    if (result == 0)
        result = database.Execute("SELECT COUNT(*) FROM Preset_Changes", &Database::StoreUnsignedValue, &logged);
    if (result == 0 && logged > uint64_t(2 * kChangeLogKeptRows))
        result = database.Execute("DELETE FROM Preset_Changes WHERE seq > 0 AND seq <= (SELECT MAX(seq) FROM "
                                  "Preset_Changes) - " +
                                  std::to_string(kChangeLogKeptRows));
    if (result != 0) {
        NV_LOG("database", kLogError, "The change log of ", database.GetPath(), " could not be made: ", result);
        return result; // rolled back
    }
    return transaction.Commit();
}

int KeepPresetKeysUnique(Database& database)
{
    std::string definition;
    database.Execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Preset_Id'",
                     &Database::StoreSingleValue, &definition);
    if (definition.empty() || definition.find("AUTOINCREMENT") != std::string::npos)
        return 0;

    std::string create;
    for (const SSchemaTable& table : GetSchemaTables())
        if (std::string(table.mName) == "Preset_Id")
            create = table.mStatement;
    const std::string name = "`Preset_Id`";
    create.replace(create.find(name), name.size(), "`Preset_Id_rebuilt`");

    Transaction transaction(database, Transaction::Mode::kImmediate);
    int result = database.Execute("DROP TABLE IF EXISTS Preset_Id_rebuilt");
    if (result == 0)
        result = database.Execute(create);
    if (result == 0)
        result = database.Execute("INSERT INTO Preset_Id_rebuilt SELECT * FROM Preset_Id");
    if (result == 0)
        result = database.Execute("DROP TABLE Preset_Id");
    if (result == 0)
        result = database.Execute("ALTER TABLE Preset_Id_rebuilt RENAME TO Preset_Id");
    // The highest key any row still names counts as used, so no new preset takes over its links.
    if (result == 0)
        result = database.Execute("DELETE FROM sqlite_sequence WHERE name = 'Preset_Id'");
    if (result == 0)
        result = database.Execute(
            "INSERT INTO sqlite_sequence (name, seq) SELECT 'Preset_Id', MAX((SELECT COALESCE(MAX(key_id), 0) FROM "
            "Preset_Id), (SELECT COALESCE(MAX(preset_key), 0) FROM Preset_Playlists), (SELECT "
            "COALESCE(MAX(preset_key), 0) FROM Preset_Characteristics), (SELECT COALESCE(MAX(preset_key), 0) FROM "
            "Preset_Metadata))");
    if (result != 0)
        return result; // rolled back: the old table stays as it was
    return transaction.Commit();
}

int CreateTables(Database& database)
{
    Transaction transaction(database);
    for (const SSchemaTable& table : GetSchemaTables())
        database.Execute(table.mStatement);
    return transaction.Commit();
}

void AddInstruments(Database& database, const std::vector<std::string>& instrumentNames, const IProductCatalog* catalog,
                    std::vector<std::string>* keys)
{
    if (!catalog)
        return;
    // One commit for all the rows: each commit of its own would wait for the disk.
    std::optional<Transaction> transaction;
    if (!database.IsInTransaction())
        transaction.emplace(database);
    for (const std::string& name : instrumentNames) {
        if (name.empty())
            continue;
        const SInstrumentProduct product = catalog->FindInstrument(name);
        if (product.mGeneration == 0)
            continue;
        database.ExecuteBound(
            "INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (?, ?, ?, ?)",
            {int64_t(product.mProductId), name, std::to_string(product.mGeneration), int64_t(product.mCategory)});
        if (keys)
            keys->push_back(std::to_string(product.mProductId));
    }
    if (transaction)
        transaction->Commit();
}

} // namespace Norvane::JuceNorvaneLib
