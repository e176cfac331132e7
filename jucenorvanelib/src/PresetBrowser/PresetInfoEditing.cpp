// The information panel of the selected presets: one edit record merged from
// their rows, characteristic edits, and the rewrite of each preset's file and
// row. A rename or move never replaces another file, and the old file goes
// only once the new one has been written and verified.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"

#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/ProductTableAccess.h"

#include "CLog.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <filesystem>

namespace Norvane::JuceNorvaneLib {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPresetCategory = "preset";

std::vector<int64_t> KeysOf(const std::vector<std::string>& texts)
{
    return ControllerSql::ParseKeys(texts);
}

// Receives one row of the query in LoadSelectedPresets. The column numbers below follow the order
// of its SELECT list, so a change there must be repeated here. Keys are appended in the order the
// database returns the rows, which need not be the order of the selection.
int MergeSelectedRow(void* context, int columnCount, char** values, char**)
{
    // A row of any other width adds neither key nor field, so the fixed indexes below stay inside
    // the array.
    if (columnCount != 11)
        return 0;
    auto* info = static_cast<SPresetEditInfo*>(context);
    auto text = [&](int column) { return ControllerSql::Text(values[column]); };
    info->mKeys.push_back(text(0));
    info->Merge(SPresetEditInfo::kComment, text(1));
    info->Merge(SPresetEditInfo::kName, text(2));
    info->Merge(SPresetEditInfo::kPackKey, text(3));
    info->Merge(SPresetEditInfo::kInstrument, text(4));
    info->Merge(SPresetEditInfo::kSoundDesigner, text(5));
    info->Merge(SPresetEditInfo::kTypeKey, text(6));
    info->Merge(SPresetEditInfo::kTypeName, text(7));
    info->Merge(SPresetEditInfo::kPackName, text(8));
    info->Merge(SPresetEditInfo::kFavorite, text(9));
    info->Merge(SPresetEditInfo::kFilePath, text(10));
    return 0;
}

} // namespace

// Folds one preset's value into the shared record. "Pad" followed by "Pad" leaves "Pad"; a
// following "Bass" empties the field and sets bit 1 << field, which tells a mixed value from one
// that is really blank.
void SPresetEditInfo::Merge(EField field, const std::string& value)
{
    // Once the bit is set the field stays empty for the rest of the merge, so a further "Pad"
    // cannot refill it.
    if (Differs(field) || value == mFields[field])
        return;
    if (!mFields[field].empty()) {
        mFields[field].clear();
        mDiffers |= 1u << field;
        return;
    }
    mFields[field] = value;
}

void PresetBrowserController::LoadSelectedPresets(const std::vector<int32_t>& rowIndexes)
{
    const std::vector<SPresetResultRow>& rows = mModel.mResultRows;
    // With nothing to load the previous record survives. A selection that yields no valid key, by
    // contrast, leaves the record cleared.
    if (rowIndexes.empty() || rows.empty())
        return;
    mEditInfo.Clear();
    std::vector<int64_t> keys;
    // Indexes outside the result rows and rows with key 0 are dropped, so a stale selection entry
    // does not reach the query.
    for (int32_t index : rowIndexes)
        if (index >= 0 && size_t(index) < rows.size() && rows[size_t(index)].mKeyId != 0)
            keys.push_back(rows[size_t(index)].mKeyId);
    if (keys.empty())
        return;
    Database& database = GetDatabase();
    (SqlFragment("SELECT pi.key_id AS pID, pi.comment, pi.name AS pName,  pack AS pack_id, i.name AS iName, sd.name "
                 "AS sdName, pi.type AS type_id, t.name AS tName, p.name AS pkName, pi.favorite AS pFav, pi.file_path "
                 "AS pPath FROM Preset_Id pi INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON "
                 "i.key_id = pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer INNER "
                 "JOIN Packs p ON p.key_id = pi.pack WHERE pi.key_id IN (") +
     ControllerSql::BoundList(keys) + ")")
        .Execute(database, &MergeSelectedRow, &mEditInfo);
    // The inner joins drop a preset whose type, instrument, designer or pack row is missing, so
    // valid keys can still end in an empty record.
    if (mEditInfo.mKeys.empty())
        return;
    std::string& path = mEditInfo.mFields[SPresetEditInfo::kFilePath];
    path = PresetFilePath(path);
    std::vector<std::string> factory;
    (SqlFragment("SELECT factory FROM Packs WHERE key_id IN ( SELECT DISTINCT pack FROM Preset_Id WHERE key_id IN (") +
     ControllerSql::BoundList(KeysOf(mEditInfo.mKeys)) + "))")
        .Execute(database, &Database::AppendAllValues, &factory);
    // One factory pack among the selected presets is enough: the values "0" and "1" give true.
    mEditInfo.mIncludesFactoryPack = std::find(factory.begin(), factory.end(), "1") != factory.end();
}

// An index outside the record's keys, such as -1, stands for all of them; the result is then the
// union of their names, sorted and without duplicates.
std::vector<std::string> PresetBrowserController::GetSelectedCharacteristics(int32_t index)
{
    std::vector<std::string> keyTexts;
    if (index >= 0 && size_t(index) < mEditInfo.mKeys.size())
        keyTexts.push_back(mEditInfo.mKeys[size_t(index)]);
    else
        keyTexts = mEditInfo.mKeys;
    const std::vector<int64_t> keys = KeysOf(keyTexts);
    std::vector<std::string> names;
    if (keys.empty())
        return names;
    (SqlFragment("SELECT DISTINCT c.name FROM Characteristics c INNER JOIN Preset_Characteristics pc ON "
                 "pc.characteristic_key = c.key_id WHERE pc.preset_key IN (") +
     ControllerSql::BoundList(keys) + ") ORDER BY c.name ASC")
        .Execute(GetDatabase(), &Database::AppendAllValues, &names);
    return names;
}

// With one key, the names are passed on as its complete set. With several, the edits are replayed
// on each preset's own set: one that has Bright and Warm, given Dark on and Warm off, ends with
// Bright and Dark. Names without an edit stay as they were on each preset.
void PresetBrowserController::ApplyCharacteristicsEdit(const std::vector<std::string>& names,
                                                       const std::vector<SCharacteristicEdit>& edits)
{
    insertCharacteristics(names);
    if (mEditInfo.mKeys.size() == 1) {
        linkPresetToCharacteristics(names, mEditInfo.mKeys.front(), true);
        return;
    }
    for (size_t i = 0; i < mEditInfo.mKeys.size(); ++i) {
        std::vector<std::string> current = GetSelectedCharacteristics(static_cast<int32_t>(i));
        std::set<std::string> wanted(current.begin(), current.end());
        // Edits run in the order given, so the last one for a name decides.
        for (const SCharacteristicEdit& edit : edits) {
            if (edit.mOn)
                wanted.insert(edit.mName);
            else
                wanted.erase(edit.mName);
        }
        const std::vector<std::string> sorted(wanted.begin(), wanted.end());
        insertCharacteristics(sorted);
        linkPresetToCharacteristics(sorted, mEditInfo.mKeys[i], true);
    }
}

// True means that the row exists afterwards, whether it was added now or was there before. An
// empty name or a table other than these two gives false.
bool PresetBrowserController::InsertNamedRowIfMissing(const std::string& name, const std::string& table)
{
    if (name.empty())
        return false;
    if (table == "Packs") {
        // The existence test is part of the insert, so a known pack gets no second row and keeps
        // its factory flag; the design mode matters for a new row alone.
        GetDatabase().ExecuteBound(
            "INSERT INTO Packs (name, factory) SELECT ?, ? WHERE NOT EXISTS(SELECT name from Packs WHERE name = ?)",
            {name, int64_t(mSoundDesignMode ? 1 : 0), name});
        return !SelectPackKeyId(name).empty();
    }
    if (table == "Types")
        return getOrInsertType(name) != 0;
    return false;
}

// An unknown name gives an empty text, since without a result row the key is never filled in.
std::string PresetBrowserController::SelectPackKeyId(const std::string& name)
{
    if (name.empty())
        return {};
    std::string key;
    GetDatabase().ExecuteBound("SELECT key_id FROM Packs WHERE name = ?", {name}, &Database::StoreSingleValue, &key);
    return key;
}

std::string PresetBrowserController::SelectTypeKeyId(const std::string& name)
{
    if (name.empty())
        return {};
    std::string key;
    GetDatabase().ExecuteBound("SELECT key_id FROM Types WHERE name = ?", {name}, &Database::StoreSingleValue, &key);
    return key;
}

void PresetBrowserController::ApplyPresetEdit(bool characteristicsFromDatabase)
{
    // Works on a copy, so that the loop and every preset in it see the same values whatever
    // happens to the member meanwhile.
    const SPresetEditInfo edit = mEditInfo;
    // For a single preset an empty comment is a real edit and erases the old one. For several it
    // may just mean that their comments differed, so it is left out.
    const bool applyComment = edit.mKeys.size() == 1 || !edit.mFields[SPresetEditInfo::kComment].empty();
    // The result is ignored on purpose of the loop: a preset that is refused does not stop the
    // ones after it.
    for (const std::string& key : edit.mKeys)
        updatePreset(edit, key, applyComment, characteristicsFromDatabase);
    RemoveUnusedEntries(false);
    Refilter(true);
    if (CanSavePlaylistFile()) {
        PlaylistStore store = GetPlaylistStore();
        PlaylistFile::SaveToFile(store);
        if (mPlaylistPane)
            mPlaylistPane->UpdatePlaylistCounts();
    }
}

bool PresetBrowserController::updatePreset(const SPresetEditInfo& edit, const std::string& keyText, bool applyComment,
                                           bool characteristicsFromDatabase)
{
    // A key that does not parse leaves the row empty and so ends in the same size check as a key
    // that is not in the table.
    const auto key = ControllerSql::ParseKey(keyText);
    std::vector<std::string> row;
    if (key)
        GetDatabase().ExecuteBound("SELECT file_path, sound_designer FROM Preset_Id WHERE key_id = ?", {*key},
                                   &Database::AppendAllValues, &row);
    if (row.size() != 2) {
        NV_LOG_LOC(kPresetCategory, kLogError, "Preset not found in DB. key_id=", keyText);
        return false;
    }
    std::error_code error;
    row[0] = PresetFilePath(row[0]);
    if (!fs::is_regular_file(fs::path(row[0]), error)) {
        NV_LOG_LOC(kPresetCategory, kLogError, "Preset path not exiting. key_id=", keyText);
        return false;
    }
    // Both sides of the later path comparisons are normalized; otherwise another spelling of the
    // same path would look like a move.
    const std::string path = NormalizePresetPath(row[0]);
    const std::string& newName = edit.mFields[SPresetEditInfo::kName];
    const std::string& newPack = edit.mFields[SPresetEditInfo::kPackName];
    // Names become path components: one that would leave its folder is refused.
    if ((!newName.empty() && !IsSafePresetPathComponent(newName)) ||
        (!newPack.empty() && !IsSafePresetPathComponent(newPack))) {
        NV_LOG_LOC(kPresetCategory, kLogError, "Invalid preset or pack name for key_id=", keyText);
        return false;
    }

    std::vector<std::string> characteristics;
    GetCharacteristicsOfPresets(std::to_string(*key), characteristics);

    PresetData preset;
    if (!PresetData::ReadPresetFile(path, preset, true, true))
        return false;
    PresetDataId& id = preset.mId;
    // Set before the target folder and the pack row are worked out, because both depend on this
    // flag.
    if (mSoundDesignMode)
        id.mIsFactory = true;
    const bool isCurrent = !mModel.mCurrentPresetPath.empty() &&
                           NormalizePresetPath(mModel.mCurrentPresetPath) == path;

    if (!newName.empty())
        id.mName = newName;
    const std::string& designer = edit.mFields[SPresetEditInfo::kSoundDesigner];
    if (!designer.empty())
        id.mSoundDesigner = designer;
    const std::string& typeName = edit.mFields[SPresetEditInfo::kTypeName];
    if (!typeName.empty())
        id.mType = typeName;
    // Has to be worked out before the next assignment overwrites the pack read from the file.
    const bool packChanged = !newPack.empty() && newPack != id.mPack;
    if (!newPack.empty())
        id.mPack = newPack;
    if (characteristicsFromDatabase)
        id.mCharacteristics = characteristics;
    id.mLastSaveTime = static_cast<uint64_t>(Database::CurrentUnixTime());
    if (applyComment)
        id.mComment = edit.mFields[SPresetEditInfo::kComment];
    // Presets selected together whose marks differ keep their own.
    if (!edit.Differs(SPresetEditInfo::kFavorite))
        id.mIsFavorite = edit.mFields[SPresetEditInfo::kFavorite] == "1";

    // Without a pack change the file stays in its folder: ".../User/Lead" renamed to "Bass"
    // becomes ".../User/Bass". A new pack leads to that pack's bank folder instead.
    std::string target;
    if (packChanged)
        target = GetBankFolder(GetPresetsRootFolder(), id.mInstrumentId, id.mIsFactory, id.mPack) + "/" + id.mName;
    else
        target = fs::path(path).parent_path().string() + "/" + id.mName;
    target = NormalizePresetPath(target);

    const bool moved = target != path;
    // The link itself is examined, not what it points to, so a dangling link also counts as taken.
    // A status that cannot be read is not "not_found" either and blocks the move too.
    if (moved && fs::symlink_status(fs::path(target), error).type() != fs::file_type::not_found) {
        NV_LOG_LOC(kPresetCategory, kLogError, "A file already exists at ", target, "; preset ", keyText,
                   " is not renamed");
        return false;
    }
    if (!PresetData::WritePresetFile(target, preset))
        return false; // the old file and the row stay as they were
    if (moved) {
        // If the old file cannot be removed, the failure is logged and the row still moves on to
        // the new file.
        fs::remove(fs::path(path), error);
        if (error)
            NV_LOG_LOC(kPresetCategory, kLogError, error.message(), " : ", path);
    }

    // The loaded preset follows its file to the new name and path. Both row indexes are dropped
    // because the result rows are filtered anew after the edit.
    if (isCurrent && id.mInstrumentId != 0) {
        mModel.mCurrentPresetId = id;
        mModel.mCurrentPresetPath = target;
        mModel.mCurrentRowIndex = -1;
        mModel.mPendingRowIndex = -1;
        if (mBrowserView && mPresetManager)
            mPresetManager->SetCurrentPresetId(id, mHostProductId);
    }

    // The row takes the time found on disk; the save time set above is the fallback when that
    // cannot be read.
    uint64_t fileTime = id.mLastSaveTime;
    boost::system::error_code timeError;
    const std::time_t written = boost::filesystem::last_write_time(boost::filesystem::path(target), timeError);
    if (!timeError && written >= 0)
        fileTime = static_cast<uint64_t>(written);

    // An empty designer means no change, so the key read from the row at the start is written
    // back.
    const std::string designerKey = designer.empty() ? row[1] : std::to_string(getOrInsertSoundDesigner(designer));
    // The keys follow the names written into the file, so that row and file agree.
    std::string packKey = edit.mFields[SPresetEditInfo::kPackKey];
    if (packChanged)
        packKey = std::to_string(getOrInsertPack(id.mPack, id.mIsFactory));
    std::string typeKey = edit.mFields[SPresetEditInfo::kTypeKey];
    if (!typeName.empty())
        typeKey = std::to_string(getOrInsertType(typeName));
    updatePresetFields(keyText, designerKey, id.mIsFavorite, edit.mFields[SPresetEditInfo::kComment], fileTime,
                       std::to_string(id.mMode), typeKey, packKey, edit.mVariationKey, newName, target, applyComment,
                       false, {}, false);
    return true;
}

} // namespace Norvane::JuceNorvaneLib
