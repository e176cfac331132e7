// Plain reads of the preset database: presets of a pack, type, mode and
// instrument; type, pack and characteristic names; single-preset look-ups;
// and the clean-up of names that no preset uses.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/ProductCatalog.h"

#include "Preset/PresetVocabulary.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using ControllerSql::AppendCondition;
using ControllerSql::LeadingInteger;
using ControllerSql::Text;

namespace {

// Shared by the counting and the reading statement in SelectPresets, so both see the same rows.
// These are inner joins: a preset whose instrument, type, sound designer or pack row is missing
// drops out of every result built on them. The conditions added later depend on the aliases pi, i,
// t, sd and p.
constexpr const char* kPresetJoins =
    " INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types t ON t.key_id = pi.type INNER JOIN "
    "Sound_Designers sd ON sd.key_id = pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack ";

// The column order is a contract with FillPresetIdFromRow, which reads by position: key_id is
// column 0 and instrument_variation_key_id is column 12. Adding or moving a column means changing
// that function and kPresetSelectColumns too. The text ends after the joins, so a WHERE or ORDER
// BY can follow directly.
const std::string& PresetSelect()
{
    static const std::string text =
        std::string("SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name "
                    "AS sdName, t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, "
                    "pi.comment, pi.mode, pi.time_last_save, pi.instrument_variation_key_id  FROM Preset_Id pi ") +
        kPresetJoins;
    return text;
}

// Stops before any WHERE so that a category filter can be added. A characteristic appears only if
// at least one preset carries it, and DISTINCT folds the repeats that the join makes for several
// presets.
constexpr const char* kCharacteristicsSelect =
    "SELECT DISTINCT c.name FROM Characteristics c INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = "
    "c.key_id INNER JOIN Preset_Id pi ON pi.key_id = pc.preset_key INNER JOIN Instruments i ON i.key_id = "
    "pi.instrument_key ";

// Must equal the number of columns in PresetSelect. Both row callbacks skip a row of another width
// without an error, so a mismatch shows up as empty results.
constexpr size_t kPresetSelectColumns = 13;

// Leaves out column 0, the preset's own key, which StorePresetId keeps separately. Column 12 is
// the key of a Variations row rather than an index; SelectPresetId exchanges it afterwards, while
// the lists from SelectPresets keep the key.
void FillPresetIdFromRow(PresetDataId& id, char** values)
{
    id.mName = Text(values[1]);
    id.mInstrumentId = static_cast<int32_t>(LeadingInteger(values[2]));
    id.mProductVersion = Text(values[3]);
    id.mSoundDesigner = Text(values[4]);
    id.mType = Text(values[5]);
    id.mPack = Text(values[6]);
    // The null test has to come first, because a string_view must not be built from a null
    // pointer. A NULL column, or any text other than exactly "1", reads as false.
    id.mIsFavorite = values[7] && std::string_view(values[7]) == "1";
    id.mIsFactory = values[8] && std::string_view(values[8]) == "1";
    id.mComment = Text(values[9]);
    id.mMode = static_cast<int32_t>(LeadingInteger(values[10]));
    id.mLastSaveTime = static_cast<uint32_t>(LeadingInteger(values[11]));
    id.mVariationIndex = static_cast<int32_t>(LeadingInteger(values[12]));
}

int AppendPresetId(void* context, int columnCount, char** values, char**)
{
    if (columnCount != static_cast<int>(kPresetSelectColumns))
        return 0;
    auto& list = *static_cast<std::vector<PresetDataId>*>(context);
    FillPresetIdFromRow(list.emplace_back(), values);
    return 0;
}

// Carries the row's key next to the id being filled, since SelectPresetId needs that key for the
// characteristics and the metadata.
struct SPresetIdRow {
    PresetDataId* mId = nullptr;
    std::string mKey;
};

// Each row starts from a fresh PresetDataId, so if a condition matches several presets the last
// row read wins and nothing of the earlier ones remains.
int StorePresetId(void* context, int columnCount, char** values, char**)
{
    if (columnCount != static_cast<int>(kPresetSelectColumns))
        return 0;
    auto& row = *static_cast<SPresetIdRow*>(context);
    *row.mId = PresetDataId();
    FillPresetIdFromRow(*row.mId, values);
    row.mKey = Text(values[0]);
    return 0;
}

// Restricts a statement to six fixed instrument keys. It names pi.instrument_key, so the statement
// that takes it must already have joined Preset_Id as pi.
SqlFragment EffectProductCondition()
{
    SqlFragment condition("pi.instrument_key IN (");
    bool first = true;
    for (int64_t id : {24, 29, 30, 31, 32, 33}) {
        // The comma goes before every value but the first, giving the form IN (?,?,?) with no
        // trailing comma.
        if (!first)
            condition += ",";
        condition.Bind(id);
        first = false;
    }
    condition += ")";
    return condition;
}

// Names are compared exactly, including case. Additions go to the end in their own order, so the
// sorted part of the list stays in front: {"Bass", "Pad"} with {"Pad", "Arp"} becomes {"Bass",
// "Pad", "Arp"}.
void AppendMissing(std::vector<std::string>& list, const std::vector<std::string>& fixed)
{
    for (const std::string& name : fixed)
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
}

} // namespace

// Each filter is added only when its argument asks for it, and the values are bound instead of
// being pasted into the text. With a pack name and a mode given, for example, only the p.name and
// pi.mode conditions are added, in that order.
std::vector<PresetDataId> PresetBrowserController::SelectPresets(int32_t mode, const std::string& packName,
                                                                 int32_t factoryChoice, const std::string& typeName,
                                                                 int32_t instrumentKey)
{
    SqlFragment where;
    if (!packName.empty())
        AppendCondition(where, SqlFragment(" p.name = ?", {packName}));
    // Only these two choices narrow the result; any other value lets factory and user packs
    // through together.
    if (factoryChoice == kFactoryPacksOnly || factoryChoice == kUserPacksOnly)
        AppendCondition(where, factoryChoice == kFactoryPacksOnly ? " p.factory = 1" : " p.factory = 0");
    if (!typeName.empty())
        AppendCondition(where, SqlFragment("t.name = ? ", {typeName}));
    if (mode != kAllModes)
        AppendCondition(where, SqlFragment("  pi.mode = ?", {int64_t(mode)}));
    if (instrumentKey != kAllInstruments)
        AppendCondition(where, SqlFragment(" pi.instrument_key = ?", {int64_t(instrumentKey)}));

    Database& database = GetDatabase();
    // The count serves only to reserve the vector once. The list is still built from the rows
    // actually read, so a differing count would cost a reallocation or spare memory, not a wrong
    // result.
    uint64_t count = 0;
    (SqlFragment(std::string("SELECT COUNT(pi.key_id)  FROM Preset_Id pi ") + kPresetJoins) + where)
        .Execute(database, &Database::StoreUnsignedValue, &count);
    std::vector<PresetDataId> presets;
    presets.reserve(static_cast<size_t>(count));
    (SqlFragment(PresetSelect()) + where + " ORDER BY LOWER(pi.name) ASC").Execute(database, &AppendPresetId, &presets);
    return presets;
}

// Delegates to the longer overload, so counting, reserving and sorting by lower-cased name are the
// same for both.
std::vector<PresetDataId> PresetBrowserController::SelectPresets(int32_t mode, int32_t instrumentKey)
{
    return SelectPresets(mode, "", kAllPacks, "", instrumentKey);
}

// Starts from the presets through inner joins, so a type that no preset uses is not returned.
// DISTINCT is needed because a type otherwise comes back once per preset.
std::vector<std::string> PresetBrowserController::GetTypes(int32_t mode, const std::string& packName,
                                                           int32_t factoryChoice, int32_t instrumentKey)
{
    SqlFragment where;
    if (!packName.empty())
        AppendCondition(where, SqlFragment(" p.name = ?", {packName}));
    if (factoryChoice == kFactoryPacksOnly || factoryChoice == kUserPacksOnly)
        AppendCondition(where, factoryChoice == kUserPacksOnly ? " p.factory = 0" : " p.factory = 1");
    if (mode != kAllModes)
        AppendCondition(where, SqlFragment("  pi.mode = ?", {int64_t(mode)}));
    if (instrumentKey != kAllInstruments)
        AppendCondition(where, SqlFragment(" pi.instrument_key = ?", {int64_t(instrumentKey)}));
    SqlFragment statement("SELECT DISTINCT(t.name) FROM Types t INNER JOIN Preset_Id pi ON pi.type = t.key_id INNER "
                          "JOIN Packs p ON pi.pack = p.key_id ");
    // The instrument condition itself reads pi.instrument_key; this join additionally requires
    // that the instrument has a row in Instruments.
    if (instrumentKey != kAllInstruments)
        statement += " INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
    statement += where;
    statement += " ORDER BY LOWER(t.name) ASC";
    std::vector<std::string> names;
    statement.Execute(GetDatabase(), &Database::AppendAllValues, &names);
    return names;
}

// Without a product group the Packs table is read alone, so packs holding no preset are listed as
// well. With one, only packs with a preset for one of the EffectProductCondition instruments
// remain. There is no ORDER BY, so callers must not rely on the order.
std::vector<std::string> PresetBrowserController::GetPackNames(int32_t factoryChoice)
{
    SqlFragment statement("SELECT DISTINCT(p.name) FROM Packs p ");
    SqlFragment where;
    // This join and the condition added below under the same test belong together:
    // EffectProductCondition refers to pi, which exists only through this join.
    if (mProductGroup)
        statement += " INNER JOIN Preset_Id pi ON pi.pack = p.key_id ";
    if (factoryChoice == kFactoryPacksOnly)
        AppendCondition(where, "factory = 1");
    else if (factoryChoice == kUserPacksOnly)
        AppendCondition(where, "factory = 0");
    if (mProductGroup)
        AppendCondition(where, EffectProductCondition());
    statement += where;
    std::vector<std::string> names;
    statement.Execute(GetDatabase(), &Database::AppendAllValues, &names);
    return names;
}

// Here the alias t stands for Packs, not for Types as in the other statements, so a condition
// copied from them would need its prefix changed. Only packs with at least one matching preset are
// returned, sorted without regard to case.
std::vector<std::string> PresetBrowserController::GetPackNamesOfInstrument(int32_t factoryChoice, int32_t mode,
                                                                           int32_t instrumentKey)
{
    SqlFragment where;
    if (mode != kAllModes)
        AppendCondition(where, SqlFragment(" pi.mode = ?", {int64_t(mode)}));
    if (instrumentKey != kAllInstruments)
        AppendCondition(where, SqlFragment(" pi.instrument_key = ?", {int64_t(instrumentKey)}));
    if (factoryChoice == kFactoryPacksOnly || factoryChoice == kUserPacksOnly)
        AppendCondition(where, factoryChoice == kFactoryPacksOnly ? "t.factory = 1" : "t.factory = 0");
    SqlFragment statement("SELECT DISTINCT(t.name) FROM Packs t  INNER JOIN Preset_Id pi ON pi.pack = t.key_id ");
    if (instrumentKey != kAllInstruments)
        statement += " INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
    statement += where;
    statement += " ORDER BY LOWER(t.name) ASC";
    std::vector<std::string> names;
    statement.Execute(GetDatabase(), &Database::AppendAllValues, &names);
    return names;
}

// Adds to the list without clearing it: first the types in use, sorted, then the default types
// still missing. Categories 0 and 5 both read across all instrument categories, but only 0 goes on
// to the defaults.
void PresetBrowserController::GetTypesOfCategory(std::vector<std::string>& list, int32_t category)
{
    SqlFragment statement("SELECT DISTINCT(t.name) FROM Types t  INNER JOIN Preset_Id pi ON pi.type = t.key_id  INNER "
                          "JOIN Instruments i ON i.key_id = pi.instrument_key ");
    SqlFragment where;
    if (category != 0 && category != 5)
        AppendCondition(where, SqlFragment(" i.category_id = ?", {int64_t(category)}));
    if (mProductGroup)
        AppendCondition(where, EffectProductCondition());
    statement += where;
    statement += " ORDER BY LOWER(t.name) ASC";
    statement.Execute(GetDatabase(), &Database::AppendAllValues, &list);
    if (category == 5)
        return;
    // Keeps GetDefaultTypes from being asked for a category outside 0 to 4. The query has already
    // run by now, so with category 7 the list may have gained names before the exception leaves.
    if (category < 0 || category > 5)
        throw std::out_of_range("no category " + std::to_string(category));
    AppendMissing(list, GetDefaultTypes(category));
}

// Follows the same steps as GetTypesOfCategory: names in use first, then missing defaults, with
// category 5 stopping before the defaults and values outside 0 to 5 throwing after the query.
void PresetBrowserController::GetCharacteristicsOfCategory(std::vector<std::string>& list, int32_t category)
{
    SqlFragment statement(kCharacteristicsSelect);
    if (category != 0 && category != 5)
        statement += SqlFragment(" WHERE i.category_id = ?", {int64_t(category)});
    // The comparison gives 1 for the vintage factory characteristic and 0 for the rest, so DESC
    // puts that name first and the others follow alphabetically. The name is bound after the
    // category, matching the order of the placeholders in the text.
    statement += " ORDER BY c.name == ";
    statement.Bind(std::string(kVintageFactoryCharacteristic));
    statement += " DESC, LOWER(c.name) ASC";
    statement.Execute(GetDatabase(), &Database::AppendAllValues, &list);
    if (category == 5)
        return;
    if (category < 0 || category > 5)
        throw std::out_of_range("no category " + std::to_string(category));
    AppendMissing(list, GetDefaultCharacteristics(category));
}

// Name, instrument and pack are matched together, because the same preset name may occur under
// another instrument or pack. Without a match an empty path goes to PresetFilePath.
std::string PresetBrowserController::GetPresetFilePath(const PresetDataId& id)
{
    std::string path;
    GetDatabase().ExecuteBound("SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                               "pi.name = ? AND pi.instrument_key = ? AND p.name = ?",
                               {id.mName, int64_t(id.mInstrumentId), id.mPack}, &Database::StoreSingleValue, &path);
    return PresetFilePath(path);
}

// Looks across all packs and instruments. What is tested is the stored file_path, so a row counts
// only if its path is not empty.
bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    std::string path;
    GetDatabase().ExecuteBound("SELECT file_path FROM Preset_Id WHERE name = ?", {name}, &Database::StoreSingleValue,
                               &path);
    return !path.empty();
}

bool PresetBrowserController::PackExists(const std::string& name)
{
    std::string found;
    GetDatabase().ExecuteBound("SELECT name FROM Packs WHERE name = ?", {name}, &Database::StoreSingleValue, &found);
    return !found.empty();
}

// Text that ParseKey does not accept returns an empty string without touching the database. A
// stored path goes through PresetFilePath before it is handed out.
std::string PresetBrowserController::GetFilePathByKeyId(const std::string& keyId)
{
    const auto key = ControllerSql::ParseKey(keyId);
    if (!key)
        return {};
    std::string path;
    GetDatabase().ExecuteBound("SELECT file_path FROM Preset_Id WHERE key_id = ?", {*key}, &Database::StoreSingleValue,
                               &path);
    return PresetFilePath(path);
}

// Works in dependent steps: the main row supplies the preset key and the variation key, and the
// look-ups that follow use them. An empty condition adds no WHERE, so every preset is read and the
// last one is kept. Without a match the id keeps its default name, type and pack.
PresetDataId PresetBrowserController::SelectPresetId(const SqlFragment& condition)
{
    PresetDataId id;
    SPresetIdRow row{&id, {}};
    SqlFragment statement(PresetSelect());
    if (!condition.IsEmpty())
        statement += SqlFragment(" WHERE ") + condition;
    Database& database = GetDatabase();
    statement.Execute(database, &StorePresetId, &row);
    std::string index;
    // Until here mVariationIndex holds a Variations key. If that key is 7 and its row has
    // variation_idx 2, the field ends up as 2, so this must run exactly once per id.
    database.ExecuteBound("SELECT variation_idx FROM Variations WHERE key_id = ?", {int64_t(id.mVariationIndex)},
                          &Database::StoreSingleValue, &index);
    id.mVariationIndex = static_cast<int32_t>(LeadingInteger(index.c_str()));
    if (!row.mKey.empty())
        GetCharacteristicsOfPresets(row.mKey, id.mCharacteristics);
    readPresetMetadata(row.mKey, id.mMetadata);
    return id;
}

PresetDataId PresetBrowserController::GetPresetByKeyId(int64_t keyId)
{
    return SelectPresetId(SqlFragment("pi.key_id = ?", {keyId}));
}

// The path is converted to its stored form first, since the comparison is made against file_path
// as the database holds it.
PresetDataId PresetBrowserController::GetPresetByFilePath(const std::string& path)
{
    return SelectPresetId(SqlFragment("pi.file_path = ?", {StoredPresetPath(path)}));
}

// The four deletions form one unit when useTransaction is set, and Commit is reached only if none
// of them throws. Run it after presets have been removed or changed, as it judges by the
// references that remain.
void PresetBrowserController::RemoveUnusedEntries(bool useTransaction)
{
    Database& database = GetDatabase();
    ControllerSql::OwnTransaction transaction(database, useTransaction);
    // The pack named User is kept even when it holds no preset.
    database.Execute("DELETE FROM Packs WHERE key_id NOT IN (SELECT DISTINCT pack FROM Preset_Id) AND name != 'User'");
    database.Execute("DELETE FROM Types WHERE key_id NOT IN (SELECT DISTINCT type FROM Preset_Id)");
    database.Execute("DELETE FROM Sound_designers WHERE key_id NOT IN (SELECT DISTINCT sound_designer FROM Preset_Id)");
    // Usage is judged by the link table, not by Preset_Id, so links left behind by a deleted
    // preset would keep their characteristics alive.
    database.Execute("DELETE FROM Characteristics WHERE key_id NOT IN (SELECT DISTINCT characteristic_key FROM "
                     "Preset_Characteristics)");
    transaction.Commit();
}

// Takes one key or a comma-separated list; pieces that ParseKey rejects are skipped. A
// characteristic shared by several of the presets is added once, because the outer query reads
// Characteristics and uses the links only as a filter.
void PresetBrowserController::GetCharacteristicsOfPresets(const std::string& keys, std::vector<std::string>& out)
{
    std::vector<int64_t> list;
    size_t start = 0;
    // For "12, 7" the pieces are "12" and " 7"; start then becomes 6, past the size of 5, and the
    // loop ends. After a trailing comma start equals the size, where substr still validly returns
    // an empty piece.
    while (start <= keys.size()) {
        size_t end = keys.find(',', start);
        if (end == std::string::npos)
            end = keys.size();
        std::string part = keys.substr(start, end - start);
        // A piece of blanks only is emptied here, since find_first_not_of gives npos. The next
        // line then computes npos + 1, which wraps to 0, and erases nothing more.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        if (const auto key = ControllerSql::ParseKey(part))
            list.push_back(*key);
        start = end + 1;
    }
    // Avoids running a statement with an empty key list; out is left as it was.
    if (list.empty())
        return;
    (SqlFragment("SELECT name FROM Characteristics WHERE key_id IN (SELECT Characteristic_key FROM "
                 "Preset_Characteristics WHERE preset_key IN (") +
     ControllerSql::BoundList(list) + ") )")
        .Execute(GetDatabase(), &Database::AppendAllValues, &out);
}

namespace {
// emplace does not overwrite, so if a preset has the same metadata name twice, the first row read
// is kept.
int ReadMetadataRow(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 2)
        static_cast<std::map<std::string, std::string>*>(context)->emplace(Text(values[0]), Text(values[1]));
    return 0;
}
} // namespace

// The map is cleared before the key is checked, so an unusable key leaves it empty instead of
// holding another preset's values. That is why SelectPresetId can call this even when no row was
// found.
void PresetBrowserController::readPresetMetadata(const std::string& keyText,
                                                 std::map<std::string, std::string>& metadata)
{
    metadata.clear();
    const auto key = ControllerSql::ParseKey(keyText);
    if (!key)
        return;
    GetDatabase().ExecuteBound("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", {*key}, &ReadMetadataRow,
                               &metadata);
}

} // namespace Norvane::JuceNorvaneLib
