// Moving through presets without the mouse: next and previous, the hardware
// encoder's deferred load, MIDI Bank Select and Program Change, the part
// buttons and category shortcuts, the display texts; and the favourites, the
// counts and the refill of the filter panes.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "ScopeTiming.h"

#include "Preset/PresetVocabulary.h"
#include "dialogs/NameRules.h"

#include "CLog.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using ControllerSql::AppendCondition;

namespace {

// Joined to Preset_Id as pi by the fill queries in Refilter. As inner joins they drop a preset
// whose type, instrument, pack, variation or designer key has no row. The aliases t and p are also
// passed to the query builders by name, so both places have to change together.
constexpr const char* kPaneJoins =
    "INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN "
    "Packs p ON p.key_id = pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id INNER JOIN "
    "Sound_Designers sd ON sd.key_id = pi.sound_designer ";

constexpr const char* kPlaylistNameCharacters = NameAlphabet;
constexpr size_t kPlaylistNameMaxLength = 21;

} // namespace

// ---------------------------------------------------------------------------
// Through the screen when it is attached, else directly

void PresetBrowserController::SelectTabThroughView(uint32_t tab)
{
    // Goes through the screen's control when there is one, so that the control shows the tab too;
    // SelectPartThroughView does the same for parts.
    if (mBrowserView)
        mBrowserView->SelectCategoryTabControl(tab);
    else
        SelectCategoryTab(tab);
}

void PresetBrowserController::SelectPartThroughView(uint32_t part)
{
    if (mBrowserView)
        mBrowserView->SelectPartControl(part);
    else
        SetMultiEditMode(part);
}

// ---------------------------------------------------------------------------
// Row stepping

int32_t PresetBrowserController::FindCurrentRow() const
{
    const auto& rows = mModel.mResultRows;
    const PresetDataId& current = mModel.mCurrentPresetId;
    // Pack and name identify the preset here; key and file path are not compared.
    auto matches = [&](const SPresetResultRow& row) {
        return row.mId.mPack == current.mPack && row.mId.mName == current.mName;
    };
    const int32_t index = mModel.mCurrentRowIndex;
    // The remembered row is tried before the search, so when a preset stands in the list twice,
    // the position the user is on wins over the first match.
    if (index >= 0 && static_cast<size_t>(index) < rows.size() && matches(rows[static_cast<size_t>(index)]))
        return index;
    for (size_t i = 0; i < rows.size(); ++i)
        if (matches(rows[i]))
            return static_cast<int32_t>(i);
    return -1;
}

// Walks from start in the direction of step to the first row that has a file and makes it current.
// If no such row is left, nothing changes. There is no result, so callers read mCurrentRowIndex
// afterwards.
void PresetBrowserController::ScanForCurrent(int32_t start, int32_t step)
{
    const auto& rows = mModel.mResultRows;
    for (int32_t i = start; i >= 0 && static_cast<size_t>(i) < rows.size(); i += step) {
        const SPresetResultRow& row = rows[static_cast<size_t>(i)];
        if (row.mFilePath.empty())
            continue;
        // A row without an instrument id ends the walk but does not replace the current preset.
        if (row.mId.mInstrumentId != 0)
            SetCurrentPreset(row.mId, row.mFilePath, i);
        if (mPlaylistPane && mPlaylistMode)
            mPlaylistPane->SetSelectedEntry(i);
        return;
    }
}

// Steps down the list without wrapping: on the last of 5 rows it returns -1, and from row 1, with
// no file in row 2, the scan goes on to row 3. If no preset is current, or the current one is not
// listed, the scan starts at row 0.
int32_t PresetBrowserController::SelectNextPreset()
{
    const auto count = static_cast<int32_t>(mModel.mResultRows.size());
    if (!mModel.mCurrentPresetId.mName.empty() || count == 0) {
        const int32_t current = FindCurrentRow();
        if (current >= 0) {
            if (current == count - 1)
                return -1;
            ScanForCurrent(current + 1, 1);
            return mModel.mCurrentRowIndex;
        }
        if (count == 0)
            return -1;
    }
    ScanForCurrent(0, 1);
    return 0;
}

int32_t PresetBrowserController::SelectPreviousPreset()
{
    const auto count = static_cast<int32_t>(mModel.mResultRows.size());
    if (!mModel.mCurrentPresetId.mName.empty() || count == 0) {
        const int32_t current = FindCurrentRow();
        if (current > 0) {
            ScanForCurrent(current - 1, -1);
            return mModel.mCurrentRowIndex;
        }
        if (current == 0 || count == 0)
            return -1;
    }
    // Starting at 0 with step -1, the scan can look at row 0 and no other.
    ScanForCurrent(0, -1);
    return 0;
}

// Answers whether a step in this direction would find a preset, without selecting anything. In a
// list with rows but without the current preset the answer is true, as stepping then begins at row
// 0.
bool PresetBrowserController::HasPresetToStepTo(bool next) const
{
    const auto& rows = mModel.mResultRows;
    const auto count = static_cast<int32_t>(rows.size());
    if (count == 0)
        return false;
    const int32_t current = mModel.mCurrentPresetId.mName.empty() ? -1 : FindCurrentRow();
    if (current < 0)
        return true;
    const int32_t step = next ? 1 : -1;
    for (int32_t i = current + step; i >= 0 && i < count; i += step)
        if (!rows[static_cast<size_t>(i)].mFilePath.empty())
            return true;
    return false;
}

PresetRowTexts PresetBrowserController::FindNextPreset(int32_t step)
{
    const auto n = static_cast<int32_t>(mModel.mResultRows.size());
    if (n == 0)
        return {};
    // A row still waiting to be loaded is the starting point, so quick turns of the encoder add up
    // instead of each starting from the loaded preset.
    int32_t base = mModel.mPendingRowIndex;
    if (base < 0)
        base = std::max(FindCurrentRow(), 0);
    // The pending index can come from a longer list than the present one.
    base %= n;
    PresetRowTexts texts;
    int32_t row = base;
    for (int32_t i = 1; i <= n; ++i) {
        // Wraps at both ends. With n 10, base 8 and step 3 it is 21 % 10 = 1; with base 0 and step
        // -25 the inner remainder is -5, which the second + n turns into 5. The 64-bit product
        // keeps a large step from overflowing.
        row = static_cast<int32_t>(((static_cast<int64_t>(step) * i + n + base) % n + n) % n);
        texts = SelectRow(row);
        // A row without a name is passed over by another whole step, at most n times, so a list
        // without names still ends the loop.
        if (!texts.mName.empty())
            break;
    }
    if (mBrowserView)
        mBrowserView->ScrollResultListTo(row);
    return texts;
}

void PresetBrowserController::LoadNextPreset(int32_t step)
{
    FindNextPreset(step);
    // Each step starts the timer anew, so the load waits for a pause after the last one and the
    // presets passed on the way are not loaded.
    startTimer(kDeferredSelectionTimer, kStepLoadDelayMs);
}

PresetRowTexts PresetBrowserController::ReselectCurrentPreset()
{
    mBrowseFocusStarted = false;
    // Step 0 selects the pending or current row again and scrolls to it.
    return FindNextPreset(0);
}

bool PresetBrowserController::SelectAndLoadRow(int32_t row)
{
    // A row outside the list leaves the current preset as it is, and the loader below then gets
    // that preset's path again.
    if (row >= 0 && static_cast<size_t>(row) < mModel.mResultRows.size()) {
        const SPresetResultRow& selected = mModel.mResultRows[static_cast<size_t>(row)];
        SetCurrentPreset(selected.mId, selected.mFilePath, row);
        if (mPlaylistPane && mPlaylistMode)
            mPlaylistPane->SetSelectedEntry(row);
    }
    if (mBrowserView)
        mBrowserView->SelectResultRow(row);
    IPresetLoader* loader = mPresetManager ? mPresetManager->GetPresetLoader() : nullptr;
    // 0 from InitPresetToLoad is the success case; Step is called only if a preset is then
    // waiting.
    if (loader && loader->InitPresetToLoad(0, mModel.mCurrentPresetPath, mEditedPart, mHostProductId, 1) == 0 &&
        loader->HasPendingPreset())
        loader->Step();
    return true;
}

// ---------------------------------------------------------------------------
// MIDI and hardware selection

bool PresetBrowserController::SelectPlaylistViaCC(int32_t value)
{
    const auto playlists = GetPlaylists();
    // An unknown playlist is refused before tab, part or mode are touched.
    if (std::none_of(playlists.begin(), playlists.end(), [&](const PlaylistItem& item) { return item.mIdx == value; }))
        return false;
    // Tab and part go back to 0 before the playlist is chosen; each is left alone if it is there
    // already, which spares a needless change.
    if (mCategoryTab != 0)
        SelectTabThroughView(0);
    if (mEditedPart != 0)
        SelectPartThroughView(0);
    if (!mPlaylistMode)
        SetPlaylistMode(true);
    // Choosing the playlist that is already shown does not read its rows again.
    if (value != mCurrentPlaylistIndex)
        FilterPlaylistPresets(value);
    if (mPlaylistPane)
        mPlaylistPane->SetSelectedPlaylist(mCurrentPlaylistIndex);
    return true;
}

namespace {

// Before any bank select (or once its playlist is gone) a program change
// takes its position in the first playlist, as a fresh MIDI device's bank 0
// would: a host's program list then works from the start.
int32_t ProgramPlaylistOf(const std::vector<PlaylistItem>& playlists, int32_t current)
{
    if (playlists.empty())
        return -1;
    if (std::any_of(playlists.begin(), playlists.end(), [&](const PlaylistItem& item) { return item.mIdx == current; }))
        return current;
    // Takes the lowest index, not the first element: for the indices 5, 2, 9 and a current 7 that
    // is gone, the answer is 2.
    return std::min_element(playlists.begin(), playlists.end(), [](const PlaylistItem& a, const PlaylistItem& b) {
               return a.mIdx < b.mIdx;
           })->mIdx;
}

} // namespace

int32_t PresetBrowserController::GetProgramPlaylistIndex()
{
    return ProgramPlaylistOf(GetPlaylists(), mCurrentPlaylistIndex);
}

std::vector<std::string> PresetBrowserController::GetProgramPresetNames()
{
    // One name for each program position; a position without a preset keeps its empty string, so
    // the vector's index is the program number.
    std::vector<std::string> names(static_cast<size_t>(PlaylistStore::kPositionCount));
    const int32_t playlist = GetProgramPlaylistIndex();
    if (playlist < 0)
        return names;
    for (const PlaylistEntry& entry : GetPlaylistStore().GetPlaylistPresetNames(playlist))
        if (entry.mIdx >= 0 && static_cast<size_t>(entry.mIdx) < names.size())
            names[static_cast<size_t>(entry.mIdx)] = entry.mText;
    return names;
}

bool PresetBrowserController::SelectPresetViaCC(int32_t value)
{
    // Without a playlist a program change has nothing to refer to and is refused before the view
    // changes.
    const auto playlists = GetPlaylists();
    if (playlists.empty())
        return false;
    if (mCategoryTab != 0)
        SelectTabThroughView(0);
    if (mEditedPart != 0)
        SelectPartThroughView(0);
    const int32_t playlist = ProgramPlaylistOf(playlists, mCurrentPlaylistIndex);
    // On entering playlist mode the rows are always filtered, even for an unchanged index, because
    // the list may still hold the results of an ordinary filter. Within the mode a changed
    // playlist is reason enough.
    if (!mPlaylistMode) {
        SetPlaylistMode(true);
        FilterPlaylistPresets(playlist);
    } else if (playlist != mCurrentPlaylistIndex) {
        FilterPlaylistPresets(playlist);
    }
    if (mPlaylistPane)
        mPlaylistPane->SetSelectedPlaylist(mCurrentPlaylistIndex);
    // A position without a preset may be one whose preset the database has
    // not indexed yet: the rows are read again, and while the database is
    // still being brought up to date the change waits for it (the caller
    // holds it) instead of loading the current preset again.
    const auto unresolved = [this](int32_t row) {
        // True only for a row that exists but has no instrument id; a position beyond the list
        // does not count as unresolved.
        return row >= 0 && static_cast<size_t>(row) < mModel.mResultRows.size() &&
               mModel.mResultRows[static_cast<size_t>(row)].mId.mInstrumentId == 0;
    };
    if (unresolved(value)) {
        FilterPlaylistPresets(mCurrentPlaylistIndex);
        // Tested again after the rows were read anew. Once no update is pending or running,
        // waiting would bring nothing more, so the selection goes on.
        if (unresolved(value) && (IsUpdatePending() || IsUpdateTaskRunning()))
            return false;
    }
    SelectAndLoadRow(value);
    return true;
}

// In a multi, any part can be chosen, with negative numbers taken as 0. In a single, part 1 is the
// single itself and is shown as slot 0, part 2 first turns the single into a multi, and other
// parts are refused. On refusal the text is left untouched.
bool PresetBrowserController::SelectPartViaCC(int32_t part, std::string& text)
{
    if (!mPresetManager)
        return false;
    const bool multi = mPresetManager->IsMultiMode();
    int32_t shown = part;
    if (multi) {
        SelectPartThroughView(static_cast<uint32_t>(std::max(part, 0)));
    } else if (part == 1) {
        shown = 0;
    } else if (part == 2) {
        // The conversion comes first, as part 2 is selected in the multi it makes.
        mPresetManager->ConvertSingleOnSlot1ToMulti();
        SelectPartThroughView(2);
    } else {
        return false;
    }
    text = GetSlotDisplayName(shown);
    return true;
}

bool PresetBrowserController::SelectCategoryViaController(int32_t category)
{
    // The pack selection is emptied so that it does not narrow the result of the shortcut.
    if (IFilterPaneView* packs = mFilterViews[size_t(EFilterPane::kPacks)])
        packs->SetSelectedItems({});
    if (mBrowserView)
        mBrowserView->ResetSorting();

    struct SShortcut {
        uint32_t mTab;
        EFilterPane mPane;
        std::vector<std::string> mSelection;
    };
    // The instruments pane lists each instrument under its one display name.
    const auto instruments = [](std::initializer_list<int32_t> ids) {
        std::vector<std::string> names;
        for (const int32_t id : ids)
            names.push_back(ProductInfo::Name(id));
        return names;
    };
    // Built at the first call and kept, so the instrument names are looked up once. The position
    // in the table is the category number, and kCount marks a shortcut that chooses a tab but no
    // pane entry.
    static const SShortcut kShortcuts[] = {
        {0, EFilterPane::kCount, {}},
        {2, EFilterPane::kVariations, instruments({28})},
        {2, EFilterPane::kVariations, instruments({23, 17, 9})},
        {3, EFilterPane::kCount, {}},
        {1, EFilterPane::kTypes, {"Pad", "Strings"}},
        {1, EFilterPane::kTypes, {"Bass"}},
        {1, EFilterPane::kTypes, {"Lead"}},
        {1, EFilterPane::kTypes, {"Sequence"}},
        {1, EFilterPane::kTypes, {"Keys"}},
        {4, EFilterPane::kCount, {}},
    };
    // Category 5, for example, opens tab 1 and selects "Bass" in the types pane. A number outside
    // the table leaves the tab alone, but the pack selection and playlist mode are still reset.
    if (category >= 0 && category < static_cast<int32_t>(std::size(kShortcuts))) {
        const SShortcut& shortcut = kShortcuts[category];
        // The tab comes before the pane, because the tab decides which panes are shown.
        SelectTabThroughView(shortcut.mTab);
        if (shortcut.mPane != EFilterPane::kCount)
            if (IFilterPaneView* pane = mFilterViews[size_t(shortcut.mPane)]) {
                pane->OpenFilter();
                pane->SetSelectedItems(shortcut.mSelection);
            }
    }
    SetPlaylistMode(false);
    // On tab 0 the list changes but no preset is loaded; on the others the first row is loaded at
    // once.
    if (mCategoryTab != 0)
        SelectAndLoadRow(0);
    return true;
}

// ---------------------------------------------------------------------------
// Display texts

std::string PresetBrowserController::GetDisplayHeader(const std::string& text) const
{
    std::string header = text.empty() ? std::string("Preset") : text;
    if (mEditedPart != 0)
        header = "Part" + std::to_string(mEditedPart) + " " + header;
    // The part prefix uses up some of the 15 characters: for part 2, "Stage Piano" becomes "Part2
    // Stage Pia".
    return header.substr(0, 15);
}

std::string PresetBrowserController::GetSlotDisplayName(int32_t slot) const
{
    std::string header;
    std::string name;
    if (mPresetManager) {
        const PresetDataId current = mPresetManager->GetCurrentPresetId();
        const std::vector<PresetDataId> slots = mPresetManager->GetSlotPresetIds();
        // Slots count from 1, so slot 2 reads element 1; 0 and below mean the current preset as a
        // whole. A slot that does not exist leaves both texts empty, which gives "Preset" and
        // "Browse to load".
        if (slot >= 1) {
            if (slots.size() >= static_cast<size_t>(slot)) {
                header = ProductInfo::Name(slots[static_cast<size_t>(slot) - 1].mInstrumentId);
                name = slots[static_cast<size_t>(slot) - 1].mName;
            }
        } else {
            header = ProductInfo::Name(current.mInstrumentId);
            // With this host product a single takes its header from the first slot's instrument
            // instead of the current preset's.
            if (mHostProductId == 1 && !mPresetManager->IsMultiMode() && !slots.empty())
                header = ProductInfo::Name(slots.front().mInstrumentId);
            name = current.mName;
        }
    }
    // The two fixed texts are tested before the marker is added, so neither of them carries it.
    if (name.empty())
        name = "Browse to load";
    else if (name == kNewMultiName)
        name = "Multi in progress";
    else
        name = std::string(kModifiedMarker) + name;
    return GetDisplayHeader(header) + ":\n" + name;
}

// Gives the preset of the edited part, or the current preset if no part is edited or the part has
// no slot. The result is null or points to the caller's storage, so it lives no longer than that.
const PresetDataId* PresetBrowserController::EditedPresetId(PresetDataId& storage) const
{
    if (!mPresetManager)
        return nullptr;
    if (mEditedPart != 0) {
        const std::vector<PresetDataId> slots = mPresetManager->GetSlotPresetIds();
        if (slots.size() >= mEditedPart) {
            storage = slots[mEditedPart - 1];
            return &storage;
        }
    }
    storage = mPresetManager->GetCurrentPresetId();
    return &storage;
}

std::string PresetBrowserController::GetRowDisplayText(const PresetRowTexts& row, const std::string& header) const
{
    std::string text = GetDisplayHeader(header) + ":\n";
    PresetDataId storage;
    // Compares the name alone, so a row with the same name in another pack gets the marker too.
    if (const PresetDataId* edited = EditedPresetId(storage); edited && edited->mName == row.mName)
        text += kModifiedMarker;
    return text + row.mName;
}

// ---------------------------------------------------------------------------
// Favourites and counts

void PresetBrowserController::UpdatePresetColumn(const std::vector<std::string>& keyIds, const std::string& column,
                                                 const std::string& value)
{
    // Only the columns that the browser sets for selected presets.
    if (column != "favorite" && column != "hide_in_browser") {
        // A column name cannot be bound as a value and is joined into the statement as text, so
        // this check has to stay in front of it.
        NV_LOG_LOC("database", kLogError, "No preset column ", column, " to update");
        return;
    }
    const std::vector<int64_t> keys = ControllerSql::ParseKeys(keyIds);
    const auto number = ControllerSql::ParseKey(value);
    // Without a usable key or with a value that is no number, no statement is run.
    if (keys.empty() || !number)
        return;
    (SqlFragment("UPDATE Preset_Id SET " + column + " = ?", {*number}) + " WHERE key_id IN (" +
     ControllerSql::BoundList(keys) + ")")
        .Execute(GetDatabase());
}

namespace {
// Writes the favourite flag into the preset's file (a factory preset: its side file).
bool WriteFavoriteFile(const std::string& path, PresetData& preset, bool favorite)
{
    // Changes the caller's preset as well as the file, so SetFavorite has to note the old flag
    // before calling.
    preset.mId.mIsFavorite = favorite;
    try {
        // For a factory preset only the modified info is written; a user preset is written back
        // whole, which is why SetFavorite reads it first.
        if (preset.mId.mIsFactory) {
            preset.mId.WriteFactoryModifiedInfo(path);
            return true;
        }
        return PresetData::WritePresetFile(path, preset);
    } catch (const std::exception& error) {
        NV_LOG("preset", kLogError, "[PresetBrowserController::SetFavorite] ", error.what());
        return false;
    }
}
} // namespace

// Handles the presets one by one, file first and database row second. A key that is no number is
// skipped, while a failed read or write ends the whole call; presets already done keep their new
// flag.
void PresetBrowserController::SetFavorite(const std::vector<std::string>& keyIds, bool favorite)
{
    Database& database = GetDatabase();
    for (const std::string& keyText : keyIds) {
        const auto key = ControllerSql::ParseKey(keyText);
        if (!key)
            continue;
        const std::string path = GetFilePathByKeyId(keyText);
        PresetData preset;
        if (path.empty() || !PresetData::ReadPresetFile(path, preset, false, false)) {
            NV_LOG("preset", kLogError, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
            return;
        }
        // Kept for the way back: if the row cannot be updated, the file is written again with this
        // value, so file and row do not disagree.
        const bool previous = preset.mId.mIsFavorite;
        if (!WriteFavoriteFile(path, preset, favorite)) {
            NV_LOG("preset", kLogError, "[PresetBrowserController::SetFavorite] Cannot write preset ", path);
            return;
        }
        // The row follows the file; a row that cannot follow takes the file back.
        if (database.ExecuteBound("UPDATE Preset_Id SET favorite = ? WHERE key_id = ?",
                                  {int64_t(favorite ? 1 : 0), *key}) != 0) {
            WriteFavoriteFile(path, preset, previous);
            return;
        }
    }
}

uint64_t PresetBrowserController::CountAllPresets()
{
    // Counts the whole table without the instrument condition and asks the database each time,
    // unlike CountVisiblePresets.
    uint64_t count = 0;
    GetDatabase().Execute("SELECT COUNT(key_id) FROM Preset_Id", &Database::StoreUnsignedValue, &count);
    return count;
}

uint64_t PresetBrowserController::CountVisiblePresets()
{
    // Without configured instruments nothing can be visible, so no query is built.
    if (mModel.mConfiguredInstrumentKeys.empty())
        return 0;
    const SqlFragment query =
        SqlFragment("SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE ") +
        BuildInstrumentClause(mModel.mConfiguredInstrumentKeys, false, false);
    // Each refresh of the browser asks (a full scan of the presets); the
    // answer stands while nothing was written, by this connection or another.
    Database& database = GetDatabase();
    // Both marks are read before the count. A write that arrives in between then makes the stored
    // answer look outdated and it is counted again; read afterwards, they would vouch for an old
    // number.
    const int64_t dataVersion = database.DataVersion();
    const uint64_t generation = database.GetWriteGeneration();
    SVisibleCount& known = mVisibleCount;
    // Text and values are compared too, since other configured instruments give another query
    // while the database stays the same.
    if (known.mValid && known.mGeneration == generation && known.mDataVersion == dataVersion &&
        known.mText == query.mText && known.mValues == query.mValues)
        return known.mCount;
    uint64_t count = 0;
    const bool counted = query.Execute(database, &Database::StoreUnsignedValue, &count) == 0;
    // A failed count is stored as not valid, so the next call asks again instead of repeating it.
    known = {counted, generation, dataVersion, query.mText, query.mValues, count};
    return count;
}

// ---------------------------------------------------------------------------
// Filter panes

void PresetBrowserController::AttachPlaylistsFilter(IPlaylistPaneView* pane)
{
    if (!pane)
        throw std::runtime_error("Failed to load mandatory playlists filter");
    // The pane is kept twice: in mFilterViews to be filled like the others, and as mPlaylistPane
    // for the calls that only a playlist pane has.
    mFilterViews[size_t(EFilterPane::kPlaylists)] = pane;
    mPlaylistPane = pane;
    pane->RestrictEditableItems(kPlaylistNameMaxLength, kPlaylistNameCharacters);
}

void PresetBrowserController::FillFilterPane(IFilterPaneView* pane, const SqlFragment& query)
{
    if (!pane)
        return;
    std::vector<std::string> names;
    // All values of the result go into one list, so the query must select a single column, the
    // names.
    query.Execute(GetDatabase(), &Database::AppendAllValues, &names);
    pane->UpdateHeightToFit();
    pane->SetAvailableItems(names);
}

void PresetBrowserController::Refilter(bool refilterResults)
{
    // Does nothing until every pane is attached, so the calls below need not cope with a
    // half-built browser.
    for (IFilterPaneView* pane : mFilterViews)
        if (!pane)
            return;
    const ScopeTiming timing(refilterResults ? "UpdateSmartFilledComponents + Refilter"
                                             : "UpdateSmartFilledComponents");
    const SFilterConditions conditions = BuildFilterConditions("", 2, true);
    const SqlFragment joins(kPaneJoins);
    // The base condition plus the instruments limits types, characteristics and both variation
    // panes; the packs start again from the base below.
    SqlFragment tabWhere = conditions.mBase;
    AppendCondition(tabWhere, conditions.mInstruments);

    FillFilterPane(mFilterViews[size_t(EFilterPane::kTypes)],
                   FilterQueries::BuildFillQuery(PaneSql(EFilterPane::kTypes), joins, tabWhere, "t"));
    FillFilterPane(mFilterViews[size_t(EFilterPane::kCharacteristics)],
                   FilterQueries::BuildCharacteristicsFillQuery(joins, tabWhere, "c"));
    FillFilterPane(mFilterViews[size_t(EFilterPane::kVariations)],
                   FilterQueries::BuildFillQuery(PaneSql(EFilterPane::kVariations), joins, tabWhere,
                                                 FilterQueries::AliasOf(PaneSql(EFilterPane::kVariations))));
    FillFilterPane(mFilterViews[size_t(EFilterPane::kVariationsBottom)],
                   FilterQueries::BuildFillQuery(PaneSql(EFilterPane::kVariationsBottom), joins, tabWhere,
                                                 FilterQueries::AliasOf(PaneSql(EFilterPane::kVariationsBottom))));

    SqlFragment packsWhere = conditions.mBase;
    // For this host product the packs follow all configured instruments, with the legacy switch
    // taken into account, instead of the instrument condition used for the other panes.
    if (mHostProductId == 1)
        AppendCondition(packsWhere,
                        BuildInstrumentClause(mModel.mConfiguredInstrumentKeys, false, mShowLegacyProducts));
    else
        AppendCondition(packsWhere, conditions.mInstruments);
    FillFilterPane(mFilterViews[size_t(EFilterPane::kPacks)],
                   FilterQueries::BuildFillQueryFactoryFirst(PaneSql(EFilterPane::kPacks), joins, packsWhere, "p"));
    FillFilterPane(mFilterViews[size_t(EFilterPane::kPlaylists)],
                   FilterQueries::BuildPlaylistsFillQuery(mHostProductId));

    UpdateFilterVisibility();
    // The result rows come last, after the panes have their new items. In playlist mode the
    // current playlist is read again, as repeating the filter would replace its rows with search
    // results.
    if (refilterResults) {
        if (mPlaylistMode)
            FilterPlaylistPresets(mCurrentPlaylistIndex);
        else
            RepeatFilter();
    }
}

// Sets which panes show; packs and playlists are not touched here.
void PresetBrowserController::UpdateFilterVisibility()
{
    auto show = [this](EFilterPane pane, bool visible) {
        if (IFilterPaneView* view = mFilterViews[size_t(pane)])
            view->SetContainerVisible(visible);
    };
    // For this product the tab decides: tab 0 hides types, characteristics and both variation
    // panes, tab 1 shows the bottom variations, tabs 2 and 3 the upper ones, and tab 4 types and
    // characteristics without variations.
    if (mHostProductId == 1) {
        show(EFilterPane::kTypes, mCategoryTab != 0);
        show(EFilterPane::kCharacteristics, mCategoryTab != 0);
        show(EFilterPane::kVariations, mCategoryTab == 2 || mCategoryTab == 3);
        show(EFilterPane::kVariationsBottom, mCategoryTab == 1);
        return;
    }
    // For other products the tab plays no part: the upper variations show if the product has a
    // variation entry, and the bottom pane stays hidden.
    const bool hasVariations = FindVariationEntry(mHostProductId) != nullptr;
    if (IFilterPaneView* variations = mFilterViews[size_t(EFilterPane::kVariations)])
        if (!variations->IsDisabled())
            variations->SetContainerVisible(hasVariations);
    show(EFilterPane::kVariationsBottom, false);
    if (mBrowserView)
        mBrowserView->SetCategoryGroupVisible(false, hasVariations);
}

} // namespace Norvane::JuceNorvaneLib
