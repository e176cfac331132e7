// The database records of single presets: the Preset_Id row and the rows it
// points to, its characteristic links and metadata, and the deletion of
// presets and packs. Every name, path and key is a bound value.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/ProductCatalog.h"

#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"

#include "CLog.h"
#include "PathTools.h"

#include <boost/filesystem/operations.hpp>

#include <filesystem>

namespace Norvane::JuceNorvaneLib {

using ControllerSql::OwnTransaction;
using ControllerSql::ParseKey;

namespace {

constexpr const char* kCategory = "database";
// Rows of one multi-row insert; keeps every statement well below SQLite's variable limit.
constexpr size_t kRowsPerInsert = 200;

// Gives the time to store with a preset. A nonzero saveTime is taken as it is; 0 stands for
// unknown and is replaced by the last write time of the file at path.
uint64_t ResolveSaveTime(uint64_t saveTime, const std::string& path)
{
    if (saveTime != 0)
        return saveTime;
    boost::system::error_code error;
    const std::time_t written = boost::filesystem::last_write_time(boost::filesystem::path(path), error);
    // The error_code overload does not throw, so a file that is missing or can't be read ends here
    // and gets the current time. A negative write time does too, since the cast to uint64_t would
    // turn -1 into a huge number.
    if (error || written < 0)
        return static_cast<uint64_t>(Database::CurrentUnixTime());
    return static_cast<uint64_t>(written);
}

// One "INSERT OR IGNORE" per group of rows; each row is "(?)" or "(?, ?)".
template <typename Range, typename BindRow>
void InsertInGroups(Database& database, const std::string& head, const Range& rows, BindRow bindRow)
{
    // The statement grows row by row, text and bound values together, and is sent once it holds
    // kRowsPerInsert rows or the range ends. 450 rows give three statements of 200, 200 and 50
    // rows. The widest caller here, insertInstruments, binds four values per row, so a full
    // statement carries 800 variables; a caller with more columns has to be weighed against the
    // limit again.
    SqlFragment statement;
    size_t inGroup = 0;
    auto flush = [&] {
        // Covers an empty range and a range whose length is a multiple of kRowsPerInsert: after
        // exactly 200 rows the loop has already flushed, and the last call must not execute a
        // fragment without rows.
        if (inGroup == 0)
            return;
        statement.Execute(database);
        statement = {};
        inGroup = 0;
    };
    for (const auto& row : rows) {
        // The first row of a group starts again from the head, the later ones only add a
        // separator. head therefore has to end right before the first parenthesis, as in "...
        // VALUES ".
        if (inGroup == 0)
            statement = SqlFragment(head);
        else
            statement += ", ";
        statement += "(";
        // bindRow writes what stands between the parentheses, so it has to add the commas between
        // its own columns, in the order of the columns named in head.
        bindRow(statement, row);
        statement += ")";
        if (++inGroup == kRowsPerInsert)
            flush();
    }
    flush();
}

// Used for a new row, where the mode column needs some number: text that ParseKey refuses becomes
// 0. An update treats such text differently and leaves the column as it was, see setKey in
// updatePresetFields.
int64_t ModeNumber(const std::string& modeText)
{
    return ParseKey(modeText).value_or(0);
}

} // namespace

// ---------------------------------------------------------------------------
// Look-ups and name tables

int64_t PresetBrowserController::selectKeyId(const SqlFragment& query)
{
    // Stays empty when the query yields no row. Callers read a result of 0 as "no such row", which
    // is why 0 must not be in use as a key in these tables.
    std::string text;
    query.Execute(GetDatabase(), &Database::StoreSingleValue, &text);
    return ControllerSql::LeadingInteger(text.c_str());
}

// Returns the key of the pack, adding its row first if needed. A pack is identified by name and
// factory flag together, so a user pack and a factory pack of the same name are two rows with two
// keys. An empty name adds nothing and gives 0, which the preset row then holds as its pack.
int32_t PresetBrowserController::getOrInsertPack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    Database& database = GetDatabase();
    database.ExecuteBound("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)",
                          {name, int64_t(factory ? 1 : 0)});
    // The key is read back in a second query because an ignored insert creates no row whose key
    // could be asked for; this way a new and an old pack take the same path.
    return static_cast<int32_t>(
        selectKeyId(SqlFragment("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {name, int64_t(factory)})));
}

int32_t PresetBrowserController::getOrInsertSoundDesigner(const std::string& name)
{
    if (name.empty())
        return 0;
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Sound_Designers (name) VALUES (?)", {name});
    return static_cast<int32_t>(selectKeyId(SqlFragment("SELECT key_id FROM Sound_Designers WHERE name = ?", {name})));
}

int32_t PresetBrowserController::getOrInsertType(const std::string& name)
{
    if (name.empty())
        return 0;
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Types (name) VALUES (?)", {name});
    return static_cast<int32_t>(selectKeyId(SqlFragment("SELECT key_id FROM Types WHERE name = ?", {name})));
}

// Writes the row of one product under its own id, so presets can refer to it by product id without
// a look-up. REPLACE renews name, version and category of a row that is already there, whereas
// insertInstruments leaves existing rows as they are. Product 0 is skipped.
void PresetBrowserController::insertInstrument(uint32_t productId)
{
    if (productId == 0)
        return;
    const int32_t id = static_cast<int32_t>(productId);
    GetDatabase().ExecuteBound(
        "INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (?, ?, ?, ?)",
        {int64_t(productId), ProductInfo::Name(id), std::to_string(ProductInfo::Generation(id)),
         int64_t(ProductInfo::Category(id))});
}

void PresetBrowserController::insertInstruments(const std::set<int32_t>& productIds)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Instruments (key_id, name, version, category_id) VALUES ",
                   productIds, [](SqlFragment& row, int32_t id) {
                       row.Bind(int64_t(id));
                       row += ",";
                       row.Bind(ProductInfo::Name(id));
                       row += ",";
                       row.Bind(std::to_string(ProductInfo::Generation(id)));
                       row += ",";
                       row.Bind(int64_t(ProductInfo::Category(id)));
                   });
}

void PresetBrowserController::insertTypes(const std::set<std::string>& names)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Types (name) VALUES ", names,
                   [](SqlFragment& row, const std::string& name) { row.Bind(name); });
}

void PresetBrowserController::insertSoundDesigners(const std::set<std::string>& names)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Sound_Designers (name) VALUES ", names,
                   [](SqlFragment& row, const std::string& name) { row.Bind(name); });
}

// The map is keyed by the name alone, so one call can carry a given name either as a factory or as
// a user pack; adding both kinds takes two calls.
void PresetBrowserController::insertPacks(const std::map<std::string, bool>& packs)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Packs (name,factory) VALUES ", packs,
                   [](SqlFragment& row, const std::pair<const std::string, bool>& pack) {
                       row.Bind(pack.first);
                       row += ",";
                       row.Bind(int64_t(pack.second ? 1 : 0));
                   });
}

// The bulk inserts leave names that are already present to OR IGNORE and return no keys. Whoever
// needs a key afterwards selects it by name, as addPresetFromFile and linkPresetToCharacteristics
// do.
void PresetBrowserController::insertCharacteristics(const std::set<std::string>& names)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Characteristics (name) VALUES ", names,
                   [](SqlFragment& row, const std::string& name) { row.Bind(name); });
}

void PresetBrowserController::insertCharacteristics(const std::vector<std::string>& names)
{
    InsertInGroups(GetDatabase(), "INSERT OR IGNORE INTO Characteristics (name) VALUES ", names,
                   [](SqlFragment& row, const std::string& name) { row.Bind(name); });
}

namespace {
// Receives the one row that getVariationKey looks for. mKey keeps its 0 when no row comes back,
// and that 0 is what tells a missing variation from a stored one.
struct SVariationRow {
    int64_t mKey = 0;
    std::string mName;
};
int ReadVariationRow(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 2) {
        auto* row = static_cast<SVariationRow*>(context);
        row->mKey = ControllerSql::LeadingInteger(values[0]);
        row->mName = ControllerSql::Text(values[1]);
    }
    return 0;
}
} // namespace

// Returns the key of a product's variation as it was found, and with ensureRow also brings the row
// up to date. The key is read before the insert, so the call that creates a row still returns 0; a
// caller that needs the new key asks a second time, as AddOrUpdatePreset does.
int32_t PresetBrowserController::getVariationKey(int32_t variationIndex, uint32_t productId, bool ensureRow)
{
    const int32_t product = static_cast<int32_t>(productId);
    std::string expected = ProductInfo::Name(product);
    int32_t index = variationIndex;
    if (const VariationEntry* entry = FindVariationEntry(product)) {
        // For a product with three variation names the indexes 0 to 2 are valid; 3 or -1 returns
        // key 1 at once, with no query and no row written, even when ensureRow is set.
        if (index < 0 || static_cast<size_t>(index) >= entry->mNames.size())
            return 1;
        expected = entry->mNames[static_cast<size_t>(index)];
    } else {
        // A product without an entry has a single variation, which bears the product's own name.
        // Whatever index the preset carries is folded to 0, so that all its presets share that one
        // row.
        index = 0;
    }
    Database& database = GetDatabase();
    SVariationRow found;
    database.ExecuteBound("SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?",
                          {int64_t(index), int64_t(productId)}, &ReadVariationRow, &found);
    if (ensureRow) {
        // A changed name is corrected in place: the row keeps its key, and presets that refer to
        // it through instrument_variation_key_id stay linked. A row with the right name is not
        // written at all.
        if (found.mKey != 0 && found.mName != expected)
            database.ExecuteBound("UPDATE Variations SET name = ? WHERE key_id = ?", {expected, found.mKey});
        else if (found.mKey == 0)
            database.ExecuteBound(
                "INSERT OR IGNORE INTO Variations (name, variation_idx, instrument_id) VALUES (?, ?, ?)",
                {expected, int64_t(index), int64_t(productId)});
    }
    return static_cast<int32_t>(found.mKey);
}

// Makes sure that the products with ids 0 to 33 have their variation rows, under the current
// names. A product with an entry gets one row per name, another one a single row at index 0. The
// returned keys are of no interest here, so the 0 of a new row does no harm. An id from 34 on
// would need the bound raised.
void PresetBrowserController::updateAllVariations()
{
    for (int32_t id = 0; id < 34; ++id) {
        const VariationEntry* entry = FindVariationEntry(id);
        if (!entry) {
            getVariationKey(0, static_cast<uint32_t>(id), true);
            continue;
        }
        for (size_t i = 0; i < entry->mNames.size(); ++i)
            getVariationKey(static_cast<int32_t>(i), static_cast<uint32_t>(id), true);
    }
}

// ---------------------------------------------------------------------------
// Rows of one preset

int32_t PresetBrowserController::insertPreset(const PresetDataId& id, int64_t typeKey, int64_t instrumentKey,
                                              int64_t soundDesignerKey, int64_t packKey, int64_t variationKey,
                                              const std::string& path, const std::string& comment, uint64_t saveTime,
                                              const std::string& modeText, bool favorite, bool hideInBrowser)
{
    const std::string stored = StoredPresetPath(path);
    const SqlFragment byPath("SELECT key_id FROM Preset_Id WHERE file_path = ?", {stored});
    // A row of the same file is updated in place: its key and links stay.
    if (const int64_t existing = selectKeyId(byPath); existing != 0) {
        const std::string keyText = std::to_string(existing);
        // The path is passed empty, meaning "leave it", because the row was found by that very
        // path. An empty id.mName likewise leaves the old name. The comment and the metadata are
        // replaced in full.
        updatePresetFields(keyText, std::to_string(soundDesignerKey), favorite, comment, saveTime, modeText,
                           std::to_string(typeKey), std::to_string(packKey), std::to_string(variationKey), id.mName, "",
                           true, hideInBrowser, id.mMetadata, true);
        // updatePresetFields has no parameter for the instrument, so its column takes a statement
        // of its own.
        GetDatabase().ExecuteBound("UPDATE Preset_Id SET instrument_key = ? WHERE key_id = ?",
                                   {instrumentKey, existing});
        return static_cast<int32_t>(existing);
    }
    GetDatabase().ExecuteBound(
        "INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, instrument_variation_key_id, "
        "file_path, time_last_save, comment, mode, favorite, hide_in_browser) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        {id.mName, typeKey, instrumentKey, soundDesignerKey, packKey, variationKey, stored, std::to_string(saveTime),
         comment, ModeNumber(modeText), int64_t(favorite ? 1 : 0), int64_t(hideInBrowser ? 1 : 0)});
    // Read back by path, which identifies the row just written. If the insert failed this gives 0,
    // and no metadata is written for a preset that does not exist.
    const int64_t key = selectKeyId(byPath);
    if (key != 0)
        writePresetMetadata(std::to_string(key), id.mMetadata);
    return static_cast<int32_t>(key);
}

// Updates one preset row with a statement put together from the parts that are to change. Save
// time, favorite and hide_in_browser are written each time. An empty name or path, or a key text
// that ParseKey refuses, leaves its column untouched; comment and metadata have flags instead,
// since an empty comment or an empty map is a valid new value.
void PresetBrowserController::updatePresetFields(const std::string& keyText, const std::string& soundDesignerText,
                                                 bool favorite, const std::string& comment, uint64_t saveTime,
                                                 const std::string& modeText, const std::string& typeText,
                                                 const std::string& packText, const std::string& variationText,
                                                 const std::string& name, const std::string& path, bool updateComment,
                                                 bool hideInBrowser, const std::map<std::string, std::string>& metadata,
                                                 bool updateMetadata)
{
    const auto key = ParseKey(keyText);
    if (!key)
        return;
    Database& database = GetDatabase();
    // The statement opens with a column that is set in each case, so every optional part after it
    // can simply begin with a comma.
    SqlFragment statement("UPDATE Preset_Id SET time_last_save = ");
    statement.Bind(std::to_string(saveTime));
    auto setKey = [&](const char* column, const std::string& text) {
        // The column name goes into the statement as text and must therefore be one of the
        // literals below; only the number is bound.
        if (const auto number = ParseKey(text)) {
            statement += std::string(", ") + column + " = ";
            statement.Bind(*number);
        }
    };
    setKey("sound_designer", soundDesignerText);
    statement += ", favorite = ";
    statement.Bind(int64_t(favorite ? 1 : 0));
    if (updateComment) {
        statement += ", comment = ";
        statement.Bind(comment);
    }
    setKey("type", typeText);
    setKey("pack", packText);
    setKey("instrument_variation_key_id", variationText);
    if (!name.empty()) {
        statement += ", name = ";
        statement.Bind(name);
    }
    if (!path.empty()) {
        const std::string stored = StoredPresetPath(path);
        // Two rows must not name the same file. The path is taken over if no row has it or if this
        // row already does. If another row holds it, only the path is left out: the remaining
        // columns and the metadata are still written.
        const int64_t holder = selectKeyId(SqlFragment("SELECT key_id FROM Preset_Id WHERE file_path = ?", {stored}));
        if (holder == 0 || holder == *key) {
            statement += ", file_path = ";
            statement.Bind(stored);
        } else {
            NV_LOG_LOC(kCategory, kLogError, "Another preset (key ", holder, ") is stored at ", stored,
                       "; the path of preset ", *key, " is kept");
        }
    }
    setKey("mode", modeText);
    statement += ", hide_in_browser = ";
    statement.Bind(int64_t(hideInBrowser ? 1 : 0));
    statement += " WHERE key_id = ";
    statement.Bind(*key);
    statement.Execute(database);
    if (updateMetadata)
        writePresetMetadata(keyText, metadata);
}

void PresetBrowserController::writePresetMetadata(const std::string& keyText,
                                                  const std::map<std::string, std::string>& metadata)
{
    const auto key = ParseKey(keyText);
    if (!key)
        return;
    Database& database = GetDatabase();
    // The map replaces the stored set as a whole. Removing the old entries first drops names that
    // the new map lacks, and an empty map leaves the preset without metadata.
    database.ExecuteBound("DELETE FROM Preset_Metadata WHERE preset_key = ?", {*key});
    InsertInGroups(database, "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES ", metadata,
                   [&](SqlFragment& row, const std::pair<const std::string, std::string>& entry) {
                       row.Bind(*key);
                       row += ", ";
                       row.Bind(entry.first);
                       row += ", ";
                       row.Bind(entry.second);
                   });
}

// Makes the preset's links match names exactly; an empty list removes them all. The names must
// already be rows of Characteristics and must not repeat. useTransaction is false when the caller
// has a transaction open.
void PresetBrowserController::linkPresetToCharacteristics(const std::vector<std::string>& names,
                                                          const std::string& keyText, bool useTransaction)
{
    const auto key = ParseKey(keyText);
    if (!key)
        return;
    Database& database = GetDatabase();
    OwnTransaction transaction(database, useTransaction);
    if (names.empty()) {
        database.ExecuteBound("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*key});
        transaction.Commit();
        return;
    }
    std::vector<std::string> keyTexts;
    (SqlFragment("SELECT key_id FROM Characteristics WHERE name IN (") + ControllerSql::BoundList(names) + ")")
        .Execute(database, &Database::AppendAllValues, &keyTexts);
    // The IN list returns one row per known characteristic, so a smaller count means that a name
    // is unknown or was given twice. The method then leaves before the first change: the old links
    // stay, and Commit is not reached.
    if (keyTexts.size() != names.size()) {
        NV_LOG("database", kLogError, "assert fail  => Some characteristics are missing in the database\n",
               "at Norvane::JuceNorvaneLib::PresetBrowserController::linkPresetToCharacteristics");
        return;
    }
    // Only the difference is written. With links to 3 and 5 and a new list of 5 and 8, the DELETE
    // removes 3, the insert ignores 5 and adds 8. Deleting after the count check matters, as a
    // partial key list would drop links that should stay.
    const std::vector<int64_t> characteristicKeys = ControllerSql::ParseKeys(keyTexts);
    (SqlFragment("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*key}) +
     " AND characteristic_key NOT IN (" + ControllerSql::BoundList(characteristicKeys) + ")")
        .Execute(database);
    InsertInGroups(database, "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES ",
                   characteristicKeys, [&](SqlFragment& row, int64_t characteristic) {
                       row.Bind(*key);
                       row += ",";
                       row.Bind(characteristic);
                   });
    transaction.Commit();
}

void PresetBrowserController::linkPresetToCharacteristics(const PresetDataId& id, int32_t key)
{
    linkPresetToCharacteristics(id.mCharacteristics, std::to_string(key), false);
}

// Stores a preset together with all rows it refers to and returns its key. The name tables are
// filled first because the preset row holds their keys. With useTransaction false the caller's
// transaction covers the work. Exceptions go through to the caller, unlike in addPresetFromFile.
int32_t PresetBrowserController::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t saveTime,
                                                   bool useTransaction, const std::string& previousPath)
{
    OwnTransaction transaction(GetDatabase(), useTransaction);
    saveTime = ResolveSaveTime(saveTime, path);
    insertInstrument(static_cast<uint32_t>(id.mInstrumentId));
    const int32_t pack = getOrInsertPack(id.mPack, id.mIsFactory);
    const int32_t designer = getOrInsertSoundDesigner(id.mSoundDesigner);
    const int32_t type = getOrInsertType(id.mType);
    int32_t variation = getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
    if (variation == 0) {
        // A variation without its row would hide the preset from the browser.
        getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), true);
        // The call before has added the row but returned the key from before the insert, 0. This
        // one reads the real key.
        variation = getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
    }

    const std::string stored = StoredPresetPath(path);
    auto rowOf = [this](const std::string& candidate) {
        return candidate.empty()
                   ? 0
                   : selectKeyId(SqlFragment("SELECT key_id FROM Preset_Id WHERE file_path = ?", {candidate}));
    };
    // The row is searched under three names in turn: the stored form of the path, the path as it
    // was given, for a row that still holds it in that form, and the place where the preset was
    // before. Finding the old row keeps its key, and with it the playlist entries that name the
    // key.
    int64_t key = rowOf(stored);
    if (key == 0 && stored != path)
        key = rowOf(path);
    if (key == 0 && !previousPath.empty())
        key = rowOf(StoredPresetPath(previousPath));

    const std::string modeText = std::to_string(id.mMode);
    if (key != 0) {
        // Passing stored moves a row found under one of the other two names to the new path. No
        // other row can hold that path then, since the first look-up gave 0. The path goes through
        // StoredPresetPath a second time inside, as it does in insertPreset, so that function has
        // to leave an already stored path unchanged.
        updatePresetFields(std::to_string(key), std::to_string(designer), id.mIsFavorite, id.mComment, saveTime,
                           modeText, std::to_string(type), std::to_string(pack), std::to_string(variation), id.mName,
                           stored, true, false, id.mMetadata, true);
        GetDatabase().ExecuteBound("UPDATE Preset_Id SET instrument_key = ? WHERE key_id = ?",
                                   {int64_t(id.mInstrumentId), key});
    } else {
        key = insertPreset(id, type, id.mInstrumentId, designer, pack, variation, stored, id.mComment, saveTime,
                           modeText, id.mIsFavorite, false);
    }
    // Has to come before the linking, which gives up when a single name has no row in
    // Characteristics.
    insertCharacteristics(id.mCharacteristics);
    linkPresetToCharacteristics(id, static_cast<int32_t>(key));
    transaction.Commit();
    return static_cast<int32_t>(key);
}

// The variant for scanning files: it looks up pack, designer, type, variation and characteristics
// but creates none of them. They have to be inserted beforehand, for instance with the bulk
// methods above; a missing one leaves 0 in the preset row. Returns the key, or -1 after an
// exception, which is logged and goes no further, so that one bad file does not end a scan.
int32_t PresetBrowserController::addPresetFromFile(const PresetDataId& id, const std::string& path, uint64_t saveTime,
                                                   bool useTransaction, bool hideInBrowser)
{
    try {
        OwnTransaction transaction(GetDatabase(), useTransaction);
        saveTime = ResolveSaveTime(saveTime, path);
        const int64_t pack = selectKeyId(SqlFragment("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                                                     {id.mPack, int64_t(id.mIsFactory ? 1 : 0)}));
        const int64_t designer =
            selectKeyId(SqlFragment("SELECT key_id FROM Sound_Designers WHERE name = ?", {id.mSoundDesigner}));
        const int64_t type = selectKeyId(SqlFragment("SELECT key_id FROM Types WHERE name = ?", {id.mType}));
        const int32_t variation = getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
        // Takes path as given, since insertPreset converts it and updates the row in place if the
        // file is already known.
        const int32_t key = insertPreset(id, type, id.mInstrumentId, designer, pack, variation, path, id.mComment,
                                         saveTime, std::to_string(id.mMode), id.mIsFavorite, hideInBrowser);
        linkPresetToCharacteristics(id, key);
        transaction.Commit();
        return key;
    } catch (...) {
        NV_LOG(kCategory, kLogError, "Error on addPresetFromFile ", id.ToString());
        return -1;
    }
}

// Refreshes a known row from its file. Like addPresetFromFile it only looks up the names, and it
// swallows exceptions after logging them. It opens no transaction, so a caller that wants the row
// and its links to change together has to hold one.
void PresetBrowserController::updatePresetFromFile(const PresetDataId& id, const std::string& keyText,
                                                   uint64_t saveTime, bool hideInBrowser)
{
    try {
        const int64_t pack = selectKeyId(SqlFragment("SELECT key_id FROM Packs WHERE name = ? AND factory = ?",
                                                     {id.mPack, int64_t(id.mIsFactory ? 1 : 0)}));
        const int64_t designer =
            selectKeyId(SqlFragment("SELECT key_id FROM Sound_Designers WHERE name = ?", {id.mSoundDesigner}));
        const int64_t type = selectKeyId(SqlFragment("SELECT key_id FROM Types WHERE name = ?", {id.mType}));
        const int32_t variation = getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
        // The two empty texts keep the stored name and path. saveTime is written as it comes; 0 is
        // not replaced here.
        updatePresetFields(keyText, std::to_string(designer), id.mIsFavorite, id.mComment, saveTime,
                           std::to_string(id.mMode), std::to_string(type), std::to_string(pack),
                           std::to_string(variation), "", "", true, hideInBrowser, id.mMetadata, true);
        linkPresetToCharacteristics(id.mCharacteristics, keyText, false);
    } catch (...) {
        NV_LOG(kCategory, kLogError, "Error on updatePresetFromFile ", id.ToString());
    }
}

// ---------------------------------------------------------------------------
// Deletion

void PresetBrowserController::DeletePreset(const std::string& keyText, const std::string& path)
{
    const auto key = ParseKey(keyText);
    if (!key)
        return;
    Database& database = GetDatabase();
    try {
        // Each preset gets a transaction of its own. When a whole pack is deleted, a failure at
        // one preset is logged below and the loop goes on with the next, while those already
        // deleted stay deleted.
        OwnTransaction transaction(database, true);
        // The playlist positions stay, empty.
        database.ExecuteBound("UPDATE Preset_Playlists SET preset_key = -1 WHERE preset_key = ?", {*key});
        database.ExecuteBound("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*key});
        database.ExecuteBound("DELETE FROM Preset_Metadata WHERE preset_key = ?", {*key});
        database.ExecuteBound("DELETE FROM Preset_Id WHERE key_id = ?", {*key});
        // The file goes before the commit: if it can't be removed, the exception skips Commit and
        // is logged. An empty path deletes the rows only.
        if (!path.empty())
            std::filesystem::remove(std::filesystem::path(path)); // a missing file is no error
        transaction.Commit();
    } catch (const std::exception& error) {
        NV_LOG_LOC("preset", kLogError, "Failed to remove preset ", keyText, " with error : ", error.what());
    }
}

void PresetBrowserController::DeletePresetWithPath(const std::string& path)
{
    const std::string stored = StoredPresetPath(path);
    std::vector<std::string> row;
    // Both forms are tried because a row may still hold the whole path. The values arrive flat,
    // key and path in turn, so fewer than two mean that nothing matched; the first match is the
    // one deleted.
    GetDatabase().ExecuteBound("SELECT key_id, file_path FROM Preset_Id WHERE file_path = ? OR file_path = ?",
                               {stored, path}, &Database::AppendAllValues, &row);
    if (row.size() < 2) {
        NV_LOG("preset", kLogWarning, "No preset stored at ", path, "; nothing deleted");
        return;
    }
    DeletePreset(row[0], PresetFilePath(row[1]));
}

void PresetBrowserController::DeletePresetsByKey(const std::vector<std::string>& keyTexts)
{
    for (const std::string& keyText : keyTexts) {
        const std::string path = GetFilePathByKeyId(keyText);
        // A key without a file path is passed over and its row stays, as DeletePreset would take
        // an empty path to mean "rows only".
        if (path.empty())
            continue;
        DeletePreset(keyText, path);
    }
}

// Deletes the presets of one pack, rows and files, then the pack's side file if nothing else needs
// it. packName becomes part of a file name there, so a name that IsSafePresetPathComponent refuses
// ends the method with the side file untouched.
void PresetBrowserController::deletePackPresets(const std::string& packName, int32_t productId, bool factory)
{
    SqlFragment query("SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
                      "WHERE p.name = ? AND p.factory = ?",
                      {packName, int64_t(factory ? 1 : 0)});
    // Product 1 takes the presets of every instrument in the pack; other products are limited to
    // their own.
    if (productId != 1) {
        query += " AND pi.instrument_key = ";
        query.Bind(int64_t(productId));
    }
    query += " ORDER BY LOWER(pi.name) ASC";
    std::vector<std::string> rows;
    // The list is read completely before the first deletion, so the rows are not changed while a
    // query still walks over them. It holds key and path alternately, hence the step of 2 below.
    query.Execute(GetDatabase(), &Database::AppendAllValues, &rows);
    for (size_t i = 0; i + 1 < rows.size(); i += 2)
        DeletePreset(rows[i], PresetFilePath(rows[i + 1]));

    // The side file is named after the pack alone: it stays while the pack of
    // the other kind still exists.
    if (!IsSafePresetPathComponent(packName))
        return;
    const int64_t other = selectKeyId(
        SqlFragment("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {packName, int64_t(factory ? 0 : 1)}));
    if (other != 0)
        return;
    const std::filesystem::path sideFile = std::filesystem::path(GetPresetsRootFolder()) / (packName + ".json");
    std::error_code error;
    // With the error code the test does not throw; a path that can't be examined counts as absent.
    if (std::filesystem::exists(sideFile, error))
        std::filesystem::remove(sideFile);
}

// Deletes a pack's presets for the running product. The pack named kFactoryText is refused, and an
// unknown pack ends the call before anything is refreshed. No Packs row is deleted here directly:
// RemoveUnusedEntries runs once the presets are gone, and only then are the filter and the view
// renewed, so that they show the final state.
void PresetBrowserController::DeletePack(const std::string& packName, bool factory)
{
    if (packName == kFactoryText)
        return;
    const int64_t pack = selectKeyId(
        SqlFragment("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {packName, int64_t(factory ? 1 : 0)}));
    if (pack == 0)
        return;
    deletePackPresets(packName, mHostProductId, factory);
    RemoveUnusedEntries(true);
    Refilter(true);
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
}

// Row callback for queries with one column; context must point to a vector of strings. For another
// column count it returns 1 and stores nothing, so a wrong query can't mix columns into the list.
int PresetBrowserController::CollectSingleColumn(void* context, int columnCount, char** values, char**)
{
    if (columnCount != 1)
        return 1;
    static_cast<std::vector<std::string>*>(context)->push_back(ControllerSql::Text(values[0]));
    return 0;
}

} // namespace Norvane::JuceNorvaneLib
