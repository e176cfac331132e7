#pragma once
// The model behind the preset browser and the single owner of the preset
// database connection. The preset manager creates one per plug-in instance
// and destroys it with itself; the browser screens reach the database only
// through it.
//
// Threads: construction, destruction, the timers and every view operation run
// on the message thread. The complete database update runs on one background
// task with a connection of its own, so that its transactions and those of the
// message thread never mix. While it runs, a keeper thread re-stamps the update
// lock that lets only one instance sharing the file update at a time.
#include "PresetBrowser/BrowserRows.h"
#include "PresetBrowser/BrowserViews.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/KeptUserData.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/PresetPaths.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class PresetBrowserController;
struct SPlaylistFileContent;

enum class EFilterPane { kPacks, kTypes, kCharacteristics, kPlaylists, kVariations, kVariationsBottom, kCount };

// Special argument values of the browser queries.
inline constexpr int32_t kAllInstruments = 34;
inline constexpr int32_t kAllModes = 2;
inline constexpr int32_t kFactoryPacksOnly = 0;
inline constexpr int32_t kUserPacksOnly = 1;
inline constexpr int32_t kAllPacks = 2;
inline constexpr int32_t kNotFeatured = 10000;

// The arguments of the last filterPresetList call.
struct SFilterArguments {
    std::string mSearchText;
    bool mFavoritesFirst = false;
    int32_t mSinglesOrMultis = 2; // 0 other products, 1 host product only, other: both
    int32_t mFirstSortKey = 1;
    bool mFirstDescending = false;
    int32_t mSecondSortKey = 0;
    bool mSecondDescending = false;
};

// The conditions of the browser's filter query; every value is bound.
struct SFilterConditions {
    SqlFragment mBase; // singles/multis, visibility, legacy exclusion
    SqlFragment mPacks;
    SqlFragment mTypes;
    SqlFragment mCharacteristics;
    SqlFragment mInstruments;
    SqlFragment mVariations;
    SqlFragment mSearch;
    SqlFragment mJoins; // the characteristics joins
    size_t mCharacteristicCount = 0;
};

// Stored file path -> {save time text, key text} of every Preset_Id row, read
// once per complete update; the folder scans remove the entries they meet.
using KnownPresetFiles = std::map<std::string, std::pair<std::string, std::string>>;
// One product folder's scan in progress (PresetPopulation.cpp).
struct SFolderScan;
// The browser's rows read once per change of the database (BrowseCache.h).
struct SBrowseCache;
struct SBrowseCacheMark;

// What the last complete update did (for the views' log and for tools).
struct SPopulationStats {
    uint64_t mFilesSeen = 0;   // preset file candidates met by the folder scans
    uint64_t mFilesRead = 0;   // files opened to read an identifier
    uint64_t mPresetsRead = 0; // of them, the preset files (the others are tried again next time)
    uint64_t mRowsAdded = 0;
    uint64_t mRowsUpdated = 0;
    uint64_t mRowsRemoved = 0; // rows of files that vanished
};

// The information panel's record of the selected presets.
struct SPresetEditInfo {
    enum EField { kName, kTypeKey, kTypeName, kPackKey, kPackName, kSoundDesigner, kInstrument, kFavorite, kFilePath,
                  kComment, kFieldCount };

    std::vector<std::string> mKeys;
    std::string mFields[kFieldCount];
    std::string mVariationKey;
    std::vector<std::string> mCharacteristics;
    uint32_t mDiffers = 0; // one bit per field: the selected presets differ there
    bool mIncludesFactoryPack = false;

    bool Differs(EField field) const { return (mDiffers >> field) & 1u; }
    void Clear() { *this = SPresetEditInfo(); }
    // Takes a value of one selected preset into a field.
    void Merge(EField field, const std::string& value);
};

// A characteristic switched on or off for every selected preset.
struct SCharacteristicEdit {
    std::string mName;
    bool mOn = false;
};

// A button of the browser screen that the hardware focus can stand on.
struct CategoryEntry {
    int32_t mButton = 0; // IPresetBrowserView's entry number
    std::string mLabel;
    std::string mText;
    bool mHighlighted = false;
};

// One place of the hardware focus: a category entry, or an item of a pane.
struct NavigationItem {
    CategoryEntry* mEntry = nullptr;
    IFilterPaneView* mPane = nullptr;
    int32_t mIndex = -1; // the item index inside the pane; -1 for entries
};

struct SPresetBrowserControllerOptions {
    // The product table's instruments; without it no Instruments row is written.
    const IProductCatalog* mProducts = nullptr;
    // Runs in place of the complete update's steps (tools and tests); the lock
    // is taken and released around it as around the steps.
    std::function<void(PresetBrowserController&)> mUpdateSteps;
    int mUpdateWatchMs = 100;   // timer 0 while this instance updates
    int mIdleWatchMs = 5000;    // timer 0 otherwise
    int mLockRestampMs = 30000; // well below the 121 s after which a lock counts as stale
};

class PresetBrowserController : public juce::MultiTimer {
  public:
    static constexpr int kUpdateWatchTimer = 0;
    static constexpr int kDeferredSelectionTimer = 1;
    static constexpr int kStepLoadDelayMs = 1000;

    // databasePath: "db.db3" in the presets folder. A DatabaseError of the
    // connection escapes.
    PresetBrowserController(const std::string& databasePath, IBrowserPresetManager* presetManager,
                            const std::vector<std::string>& instrumentNames,
                            SPresetBrowserControllerOptions options = {});
    ~PresetBrowserController() override;

    void timerCallback(int timerId) override;

    // The connection of the calling thread: the update task's own on the task,
    // the controller's one everywhere else.
    Database& GetDatabase();
    PlaylistStore GetPlaylistStore() { return PlaylistStore(GetDatabase(), mHostProductId, mPathForm); }
    bool IsDatabaseUsable() const { return mModel.mDatabase.IsUsable(); }

    // Update lock and status rows (on the calling thread's connection).
    int TryTakeUpdateLock(std::string& oldValue, int64_t& oldTimestamp, bool& taken);
    void ReleaseUpdateLock();
    int ReadStatus(const std::string& name, std::string& value, uint64_t& timestamp);
    int WriteStatus(const std::string& name, const std::string& value);
    const std::string& GetUpdateLockOwner() const { return mLockOwner; }

    bool IsUpdatePending() const { return mUpdatePending.load(); }
    // The editor begins to open: the browse cache is read on a task of its
    // own meanwhile, so that the browser's first query finds its rows (and
    // waits for what is left of that read, never reads them twice). Only
    // instances whose editor opens hold the rows.
    void ReadBrowseCacheAhead();
    bool IsReadingBrowseCacheAhead() const { return mPrefetchTask.valid(); }
    bool IsBrowseCacheReadAhead()
    {
        const std::lock_guard<std::mutex> lock(mPrefetchMutex);
        return mPrefetchedCache != nullptr;
    }
    bool IsUpdateTaskRunning() const { return mUpdateTask.valid(); }
    bool HoldsUpdateLock() const { return mHoldsUpdateLock.load(); }
    bool IsStopRequested() const { return mStopRequest.load(); }
    // The update's hand-over to the message thread after rows changed.
    void SetDatabaseChanged() { mDatabaseChanged.exchange(true); }
    bool IsDatabaseChanged() const { return mDatabaseChanged.load(); }

    // Reads the playlist file into the database (part of the complete update).
    void ReloadPlaylistsFromFile();
    // Makes the database's playlists agree with the playlist file: drops what
    // the file no longer holds (unless the database holds edits not yet
    // written to it), then adds what the file holds. True when the file was
    // read.
    bool SyncPlaylistsWithFile(SPlaylistFileContent& content);
    // The playlist file may be rewritten from the database: the database is
    // usable, its playlists have been made to agree with the file, and no
    // update task is running.
    bool CanSavePlaylistFile() const;
    // Allows the playlist file to be rewritten once the database took what it
    // read; a file that could not be read is never rewritten.
    void NotePlaylistFileRead(const SPlaylistFileContent& content);
    // How the start found the database file; kChecked once a later check
    // found it readable (while it is not, no update runs and the check is
    // made again from the idle timer, at longer and longer intervals).
    EDatabaseStart GetDatabaseStart() const { return mModel.mStart; }
    // The favourites, ratings and playlists kept aside before a rebuild, put
    // back into the database once the update has filled it (the update task,
    // on its connection); the side file goes once they are in.
    void RestoreKeptUserData();

    std::string GetPresetsRootFolder() const;
    // How this database names preset files: relative to its presets root.
    const PresetPathForm& GetPathForm() const { return mPathForm; }
    // The stored form of a preset file path, and the file a stored text names.
    std::string StoredPresetPath(const std::string& path) const { return mPathForm.Stored(path); }
    std::string PresetFilePath(const std::string& stored) const { return mPathForm.File(stored); }
    const std::string& GetDatabasePath() const { return mModel.mDatabasePath; }
    const std::vector<std::string>& GetConfiguredInstrumentKeys() const { return mModel.mConfiguredInstrumentKeys; }
    void SetConfiguredInstrumentKeys(std::vector<std::string> keys)
    {
        mModel.mConfiguredInstrumentKeys = std::move(keys);
    }
    int32_t GetHostProductId() const { return mHostProductId; }
    bool IsProductGroup() const { return mProductGroup; }
    IBrowserPresetManager* GetPresetManager() const { return mPresetManager; }

    void AddInstruments(const std::vector<std::string>& instrumentNames, bool rememberKeys);

    // ---------------------------------------------------------------- view state
    // Rebuilds the category entries of the hardware focus.
    void AttachBrowserView(IPresetBrowserView* view)
    {
        mBrowserView = view;
        RebuildCategoryEntries();
    }
    IPresetBrowserView* GetBrowserView() const { return mBrowserView; }
    void AttachFilterView(EFilterPane pane, IFilterPaneView* view);
    // Throws std::runtime_error "Failed to load mandatory playlists filter" without a pane.
    void AttachPlaylistsFilter(IPlaylistPaneView* pane);
    IFilterPaneView* GetFilterView(EFilterPane pane) const { return mFilterViews[size_t(pane)]; }
    void SetViewAttached(bool attached) { mViewAttached = attached; }
    bool IsViewAttached() const { return mViewAttached; }
    void SelectCategoryTab(uint32_t tab);
    virtual void SetPlaylistMode(bool on);
    void SetMultiEditMode(uint32_t part);
    void SetShowLegacyProducts(bool show);
    uint32_t GetCategoryTab() const { return mCategoryTab; }
    bool IsPlaylistMode() const { return mPlaylistMode; }
    uint32_t GetEditedPart() const { return mEditedPart; }
    bool GetShowLegacyProducts() const { return mShowLegacyProducts; }
    void SetSoundDesignMode(bool on) { mSoundDesignMode = on; }
    bool IsSoundDesignMode() const { return mSoundDesignMode; }
    virtual std::string GetVisibilityCondition(bool conditionsOnly = false) const;

    // ---------------------------------------------------------------- result rows
    std::vector<SPresetResultRow>& GetResultRows() { return mModel.mResultRows; }
    const std::vector<SPresetResultRow>& GetResultRows() const { return mModel.mResultRows; }
    int32_t GetCurrentRowIndex() const { return mModel.mCurrentRowIndex; }
    const std::string& GetCurrentPresetPath() const { return mModel.mCurrentPresetPath; }
    const PresetDataId& GetCurrentPresetId() const { return mModel.mCurrentPresetId; }
    void SetPendingRow(int32_t row) { mModel.mPendingRowIndex = row; }
    int32_t GetPendingRow() const { return mModel.mPendingRowIndex; }
    void StartDeferredSelection(int milliseconds) { startTimer(kDeferredSelectionTimer, milliseconds); }
    int32_t GetCurrentPlaylistIndex() const { return mCurrentPlaylistIndex; }
    const SFilterArguments& GetFilterArguments() const { return mFilterArguments; }

    void ClearRows();
    void AppendRow(const SPresetResultRow& row);
    SPresetResultRow& NewRow();
    // Makes the row pending; its preset name and product name, or empty texts
    // for an index outside the rows.
    PresetRowTexts SelectRow(int32_t row);
    // Ignored for an identifier without product or an empty path.
    void SetCurrentPreset(const PresetDataId& id, const std::string& path, int32_t row);
    // Room for the visible presets and a few more.
    void ReserveResultRows();
    // The result-row handler of the browser queries (context: the controller).
    static int AppendResultRow(void* context, int columnCount, char** values, char** names);

    // ---------------------------------------------------------------- browser queries
    void filterPresetList(const std::string& searchText, bool favoritesFirst, int32_t singlesOrMultis,
                          int32_t firstSortKey, bool firstDescending, int32_t secondSortKey, bool secondDescending);
    void RepeatFilter();
    void SearchAllPresets(const std::string& searchText, int32_t firstSortKey, bool firstDescending,
                          int32_t secondSortKey, bool secondDescending);
    void ResetSearch();
    int FilterPlaylistPresets(int32_t playlistIndex);
    // The conditions of the filter query from the attached panes (none read
    // with conditionsOnly).
    SFilterConditions BuildFilterConditions(const std::string& searchText, int32_t singlesOrMultis,
                                            bool conditionsOnly);
    // The statements that record the presets whose name matches the conditions'
    // search text in a table of this connection, so that the filter query and
    // the narrowing queries test the name once, not once each; empty without
    // a search text.
    std::vector<SqlFragment> BuildSearchHitsStatements(const SFilterConditions& conditions) const;
    // The search condition once those statements have run: a preset among the recorded ones.
    static SqlFragment SearchHitsCondition();
    // Runs the statements and, when they all succeed, puts the recorded presets
    // in place of the name test of the conditions; otherwise keeps that test.
    void UseSearchHits(SFilterConditions& conditions);
    // The main statement of filterPresetList for these conditions and sort keys.
    SqlFragment BuildFilterStatement(const SFilterConditions& conditions, const SFilterArguments& arguments) const;
    // The list queries that narrow the panes after a filter query, each with its
    // pane; the last one (kCount) lists the instruments behind the category buttons.
    std::vector<std::pair<EFilterPane, SqlFragment>> BuildNarrowingQueries(const SFilterConditions& conditions) const;
    SqlFragment BuildInstrumentClause(const std::vector<std::string>& productKeys, bool multiOnlyException,
                                      bool showLegacy) const;
    SqlFragment BuildLegacyExclusion(bool showLegacy) const;
    void ApplySoundDesignFilter();

    // ---------------------------------------------------------------- preset records
    // After a preset file was saved. previousPath: where the preset was stored
    // before (a rename or move); its row is updated in place.
    virtual int32_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t saveTime,
                                      bool useTransaction, const std::string& previousPath = {});
    // A preset file that has no row yet (the folder scan): looks keys up only.
    // The new key, 0 when the statement failed, -1 on an exception.
    virtual int32_t addPresetFromFile(const PresetDataId& id, const std::string& path, uint64_t saveTime,
                                      bool useTransaction, bool hideInBrowser);
    void updatePresetFromFile(const PresetDataId& id, const std::string& keyText, uint64_t saveTime,
                              bool hideInBrowser);
    int32_t insertPreset(const PresetDataId& id, int64_t typeKey, int64_t instrumentKey, int64_t soundDesignerKey,
                         int64_t packKey, int64_t variationKey, const std::string& path, const std::string& comment,
                         uint64_t saveTime, const std::string& modeText, bool favorite, bool hideInBrowser);
    // Empty texts leave their columns as they are; key texts are decimal numbers.
    void updatePresetFields(const std::string& keyText, const std::string& soundDesignerText, bool favorite,
                            const std::string& comment, uint64_t saveTime, const std::string& modeText,
                            const std::string& typeText, const std::string& packText, const std::string& variationText,
                            const std::string& name, const std::string& path, bool updateComment, bool hideInBrowser,
                            const std::map<std::string, std::string>& metadata, bool updateMetadata);
    void linkPresetToCharacteristics(const std::vector<std::string>& names, const std::string& keyText,
                                     bool useTransaction);
    void linkPresetToCharacteristics(const PresetDataId& id, int32_t key);
    void writePresetMetadata(const std::string& keyText, const std::map<std::string, std::string>& metadata);
    void insertInstruments(const std::set<int32_t>& productIds);
    void insertTypes(const std::set<std::string>& names);
    void insertSoundDesigners(const std::set<std::string>& names);
    void insertPacks(const std::map<std::string, bool>& packs);
    void insertCharacteristics(const std::set<std::string>& names);
    void insertCharacteristics(const std::vector<std::string>& names);
    int32_t getOrInsertPack(const std::string& name, bool factory);
    int32_t getOrInsertSoundDesigner(const std::string& name);
    int32_t getOrInsertType(const std::string& name);
    void insertInstrument(uint32_t productId);
    int32_t getVariationKey(int32_t variationIndex, uint32_t productId, bool ensureRow);
    void updateAllVariations();
    // The first column of the last row as a decimal integer; 0 for no row.
    int64_t selectKeyId(const SqlFragment& query);
    void DeletePreset(const std::string& keyText, const std::string& path);
    void DeletePresetsByKey(const std::vector<std::string>& keyTexts);
    // Deletes the row of that stored path and its file; nothing without a row.
    void DeletePresetWithPath(const std::string& path);
    void deletePackPresets(const std::string& packName, int32_t productId, bool factory = false);
    // Deletes the user pack (or, with factory, the factory pack) of that name.
    void DeletePack(const std::string& packName, bool factory = false);
    // Row handler: the one column of every row; another width stops the query.
    static int CollectSingleColumn(void* context, int columnCount, char** values, char** names);

    // ---------------------------------------------------------------- playlists
    virtual void CreateOrRenamePlaylist(const std::string& name, int32_t index);
    virtual void SetPlaylistEntry(const std::string& path, int32_t index, int32_t position);
    virtual void DeletePlaylist(int32_t index);
    virtual void DeleteAllPlaylists();
    virtual void RemovePresetFromPlaylist(const std::string& path, int32_t index);
    virtual std::vector<PlaylistItem> GetPlaylists();
    virtual std::vector<PlaylistEntry> GetPlaylistsOfPreset(const std::string& path);
    virtual std::vector<PlaylistEntry> GetPlaylistEntries(int32_t index);
    virtual void MovePlaylist(const std::string& name, int32_t oldIndex, int32_t newIndex);
    void OnPlaylistsChanged();
    // Runs an edit of the playlists in the database, then writes the file.
    void EditPlaylists(const std::function<void()>& edit);
    int32_t CountPlaylistPresets(int32_t index);
    int32_t GetNextPlaylistPosition(int32_t index);
    int32_t GetNextPlaylistIndex();
    void ExportPlaylists(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists);
    bool ImportPlaylist(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists);

    // ---------------------------------------------------------------- navigation
    int32_t SelectNextPreset();
    int32_t SelectPreviousPreset();
    // Whether a step that way would reach a preset of the results: a row
    // with a file after (before) the current preset's, or any row while the
    // current preset is not among them.
    bool HasPresetToStepTo(bool next) const;
    PresetRowTexts FindNextPreset(int32_t step);
    void LoadNextPreset(int32_t step);
    PresetRowTexts ReselectCurrentPreset();

    // ---------------------------------------------------------------- hardware browse mode
    // The focus walks over the category entries, then over the navigable items
    // of the visible filter panes; the results are what the hardware display shows.
    ItemDescription MoveHardwareFocus(int32_t step);
    ItemDescription ActivateHardwareFocus(bool pressed);
    void ClearHardwareFocus();
    ItemDescription FocusNextGroup();
    virtual std::vector<IFilterPaneView*> GetVisibleFilterPanes() const;
    virtual std::vector<NavigationItem> GetCategoryItems();
    virtual void OnNavigationItemActivated(const NavigationItem& item);
    void RebuildCategoryEntries();
    // focus: the highlighted place (0 when none).
    void BuildNavigationItems(std::vector<NavigationItem>& items, int32_t& focus);
    const std::vector<CategoryEntry>& GetCategoryEntries() const { return mCategoryEntries; }
    // The hardware controller's switches, as its handler stores them.
    static constexpr size_t kPreviousSwitch = 0;
    static constexpr size_t kNextSwitch = 1;
    static constexpr size_t kFirstTabSwitch = 2; // tabs 1..3
    static constexpr size_t kSwitchCount = 5;
    void SetHardwareSwitch(size_t which, bool down)
    {
        if (which < kSwitchCount)
            mHardwareSwitches[which] = down ? 1 : 0;
    }
    bool GetHardwareSwitch(size_t which) const { return which < kSwitchCount && mHardwareSwitches[which] != 0; }
    bool IsBrowseFocusStarted() const { return mBrowseFocusStarted; }
    bool SelectAndLoadRow(int32_t row);
    bool SelectPlaylistViaCC(int32_t value);
    bool SelectPresetViaCC(int32_t value);
    // The playlist a program change selects from: the current one, else
    // (before any bank select, or once it is gone) the first; -1 when there is none.
    int32_t GetProgramPlaylistIndex();
    // The preset name at each of that playlist's positions (empty: no preset), by position.
    std::vector<std::string> GetProgramPresetNames();
    // Told (message thread) whenever the playlists or the current playlist
    // may have changed: an edit, a selection, a change of the database.
    void SetProgramsWatcher(std::function<void()> watcher) { mProgramsWatcher = std::move(watcher); }
    bool SelectPartViaCC(int32_t part, std::string& text);
    bool SelectCategoryViaController(int32_t category);
    std::string GetDisplayHeader(const std::string& text) const;
    std::string GetSlotDisplayName(int32_t slot) const;
    std::string GetRowDisplayText(const PresetRowTexts& row, const std::string& header) const;
    // Database and favourite files agree for every preset: a preset whose file
    // cannot be written keeps its old flag in both.
    void SetFavorite(const std::vector<std::string>& keyIds, bool favorite);
    // column and value are the program's own texts.
    void UpdatePresetColumn(const std::vector<std::string>& keyIds, const std::string& column,
                            const std::string& value);
    virtual uint64_t CountAllPresets();
    virtual uint64_t CountVisiblePresets();
    // Refills the filter panes; with refilterResults also the result rows.
    void Refilter(bool refilterResults);
    void UpdateFilterVisibility();
    void FillFilterPane(IFilterPaneView* pane, const SqlFragment& query);
    int32_t FindCurrentRow() const;

    // ---------------------------------------------------------------- lists and look-ups
    std::vector<PresetDataId> SelectPresets(int32_t mode, const std::string& packName, int32_t factoryChoice,
                                            const std::string& typeName, int32_t instrumentKey);
    std::vector<PresetDataId> SelectPresets(int32_t mode, int32_t instrumentKey);
    std::vector<std::string> GetTypes(int32_t mode, const std::string& packName, int32_t factoryChoice,
                                      int32_t instrumentKey);
    std::vector<std::string> GetPackNames(int32_t factoryChoice);
    virtual std::vector<std::string> GetPackNamesOfInstrument(int32_t factoryChoice, int32_t mode,
                                                              int32_t instrumentKey);
    void GetTypesOfCategory(std::vector<std::string>& list, int32_t category);
    void GetCharacteristicsOfCategory(std::vector<std::string>& list, int32_t category);
    virtual std::string GetPresetFilePath(const PresetDataId& id);
    virtual bool PresetNameExists(const std::string& name);
    virtual bool PackExists(const std::string& name);
    virtual PresetDataId GetPresetByKeyId(int64_t keyId);
    PresetDataId GetPresetByFilePath(const std::string& path);
    std::string GetFilePathByKeyId(const std::string& keyId);
    void RemoveUnusedEntries(bool useTransaction);
    // keys: decimal preset keys joined by ","; names are appended to out.
    void GetCharacteristicsOfPresets(const std::string& keys, std::vector<std::string>& out);
    void readPresetMetadata(const std::string& keyText, std::map<std::string, std::string>& metadata);

    // ---------------------------------------------------------------- population
    // The steps of the complete update, on the calling thread's connection;
    // populateDatabase runs them under the update lock on the task.
    void RunCompleteUpdate();
    // Rows that name their file by its whole path (written before paths were
    // stored relative to the root) are made relative, once: a path below this
    // root loses the root's text; a path below another root whose file lies
    // at the same place below this one (the root was moved or copied with its
    // database) names this root's file. Each preset keeps one row, its key and
    // its playlist places. The number of rows converted.
    int MovePresetRowsToRoot();
    // The first step of that, by the text alone and in one statement: rows
    // whose whole path lies below this root lose the root's text. Writes
    // nothing once no such row is left. The number of rows changed.
    int StoreRowsBelowRootRelative(Database& database);
    void removeMissingPresets();
    // folder: a product folder in its normal form (NormalizePresetPath).
    void processPresetsFiles(const std::string& folder, KnownPresetFiles& knownFiles, bool useTransactions);
    void IncrementUpdateCounter();
    void populateFeatured();
    void populateVariations();
    // storedPath: a file_path as the database holds it.
    bool updatePresetVariation(const std::string& storedPath);
    const SPopulationStats& GetPopulationStats() const { return mPopulationStats; }

    // ---------------------------------------------------------------- information editing
    SPresetEditInfo& GetEditInfo() { return mEditInfo; }
    void LoadSelectedPresets(const std::vector<int32_t>& rowIndexes);
    // Of selected preset i, or of all of them for an index outside the keys.
    std::vector<std::string> GetSelectedCharacteristics(int32_t index);
    void ApplyCharacteristicsEdit(const std::vector<std::string>& names, const std::vector<SCharacteristicEdit>& edits);
    // table: "Packs" or "Types". True when the name is (now) a row.
    bool InsertNamedRowIfMissing(const std::string& name, const std::string& table);
    std::string SelectPackKeyId(const std::string& name);
    std::string SelectTypeKeyId(const std::string& name);
    void ApplyPresetEdit(bool characteristicsFromDatabase);
    // Rewrites the preset file (moved on a new name or pack) and its row.
    // False when nothing was changed.
    bool updatePreset(const SPresetEditInfo& edit, const std::string& keyText, bool applyComment,
                      bool characteristicsFromDatabase);

  private:
    struct SBrowserModel {
        SBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                      const IProductCatalog* catalog);

        int32_t mCurrentRowIndex = -1;
        int32_t mPendingRowIndex = -1;
        std::vector<SPresetResultRow> mResultRows;
        std::vector<std::string> mConfiguredInstrumentKeys;
        PresetDataId mCurrentPresetId;
        std::string mCurrentPresetPath;
        Database mDatabase;
        std::string mDatabasePath;
        std::vector<std::string> mInstrumentNames;
        EDatabaseStart mStart = EDatabaseStart::kChecked;
    };

    class LockKeeper;

    void StartUpdateUnderLock();
    void StartUpdateTask();
    void RunUpdateTask();
    void populateDatabase(bool refresh);
    // Removes the product's temporary files older than a day from the data
    // folder and the presets root (update task).
    void RemoveOldTemporaryFiles();
    bool OnUpdateTask() const;
    void LogScanTime(const std::string& folder, std::chrono::high_resolution_clock::time_point start);
    // A product folder's scan in two steps, so that the next folder's files
    // are read while this one's rows are written: the walk lists the
    // folder's preset files with their known rows and starts reading them
    // (null when the folder is missing); the write takes what was read.
    std::unique_ptr<SFolderScan> BeginFolderScan(const std::string& folder, const KnownPresetFiles& knownFiles);
    void WriteFolderScan(SFolderScan& scan, KnownPresetFiles& knownFiles, bool useTransactions);
    void OnUpdateWatch();
    void RunIdleChecks();
    // The check of a database the start left unchecked, made again: true when
    // the file could be checked (and, damaged, was rebuilt) and the
    // connection reads and writes it again.
    bool RecheckDatabase();
    void RefreshViews();
    // The update task, after a folder with changes: sets the changed flag and
    // asks the message thread to show the changes at once, not at its next
    // timer tick. The task's next folder waits until they are shown.
    void RequestRefresh();
    void WaitUntilChangesShown();
    void OnDeferredSelection();

    // Query helpers.
    std::vector<std::string> CategoryProductKeys() const;
    SFilterPaneSql PaneSql(EFilterPane pane) const;
    void NarrowFilterPanes(const SFilterConditions& conditions);
    // The where part (joins of the conditions excluded) of each narrowing
    // query, with its pane; the last one (kCount) is the category buttons'.
    std::vector<std::pair<EFilterPane, SqlFragment>> NarrowingWheres(const SFilterConditions& conditions) const;
    // filterPresetList through the browse cache: the rows and the panes'
    // names the SQL path gives, from one key query per distinct condition.
    // False, with nothing changed, where the cache cannot answer (inside a
    // transaction of this connection, a condition that needs the row joins,
    // a failed read); the caller then runs the SQL path.
    bool FilterFromBrowseCache(const SFilterConditions& conditions, bool narrowPanes);
    // The cache, brought up to date when the database changed; null when it cannot be read.
    const SBrowseCache* UpToDateBrowseCache();
    // Reads the browse cache whole, with the orders of the browser's first
    // sorts, on the calling task's connection, for the first filter to take
    // and bring up to date (it reads only what changed since).
    void PrefetchBrowseCache();
    void RunPrefetchTask();
    // Reads again only the rows the change log names since the cache's mark
    // and those from its newest key on; false, with the cache unchanged, when
    // the log cannot tell (the rows are then read whole).
    bool FollowBrowseCacheChanges(SBrowseCache& cache, const SBrowseCacheMark& mark);
    // The cache rows of the presets that "SELECT pi.key_id FROM Preset_Id pi"
    // with the conditions' joins and where selects, in key order, each once
    // (kept in the cache until its rows change).
    bool MatchingCacheRows(SBrowseCache& cache, const SqlFragment& joins, const SqlFragment& where,
                           std::vector<size_t>& rows);
    // The LIKE pattern of the conditions' text search when the cache rows can
    // be tested with it instead of the statements: the search as
    // BuildFilterConditions words it, and a pattern SQLite's LIKE takes.
    std::optional<std::string> CacheSearchPattern(SBrowseCache& cache, const SFilterConditions& conditions);
    PresetDataId SelectPresetId(const SqlFragment& condition);
    void ScanForCurrent(int32_t start, int32_t step);
    void SelectTabThroughView(uint32_t tab);
    void SelectPartThroughView(uint32_t part);
    const PresetDataId* EditedPresetId(PresetDataId& storage) const;
    IPlaylistPaneView* PlaylistPane() const { return mPlaylistPane; }
    void UnhighlightItem(const NavigationItem& item);
    void HighlightItem(const NavigationItem& item);
    void ActivateItem(const NavigationItem& item);
    ItemDescription DescribeItem(const NavigationItem& item) const;
    ItemDescription FocusItemAt(const std::vector<NavigationItem>& items, size_t index);

    IBrowserPresetManager* mPresetManager;
    const SPresetBrowserControllerOptions mOptions;
    SBrowserModel mModel;
    const PresetPathForm mPathForm;
    bool mViewAttached = false;
    uint32_t mCategoryTab = 0;
    bool mPlaylistMode = false;
    bool mResetting = false;
    bool mShowLegacyProducts = false;
    IPresetBrowserView* mBrowserView = nullptr;
    IFilterPaneView* mFilterViews[size_t(EFilterPane::kCount)] = {};
    IPlaylistPaneView* mPlaylistPane = nullptr;
    bool mSoundDesignMode = false;
    SFilterArguments mFilterArguments;
    std::unique_ptr<SBrowseCache> mBrowseCache;
    // CountVisiblePresets' last answer, its statement and what the database
    // stood at (as the browse cache keeps it).
    struct SVisibleCount {
        bool mValid = false;
        uint64_t mGeneration = 0;
        int64_t mDataVersion = 0;
        std::string mText;
        SqlValues mValues;
        uint64_t mCount = 0;
    } mVisibleCount;
    int32_t mCurrentPlaylistIndex = -1;
    std::function<void()> mProgramsWatcher;
    void TellProgramsWatcher()
    {
        if (mProgramsWatcher)
            mProgramsWatcher();
    }
    std::future<void> mUpdateTask;
    // The browse cache that a task read, until the first filter takes it.
    std::mutex mPrefetchMutex;
    std::unique_ptr<SBrowseCache> mPrefetchedCache;
    // The task that reads it (ReadBrowseCacheAhead).
    std::future<void> mPrefetchTask;
    std::atomic<bool> mDatabaseChanged{false};
    std::atomic<bool> mStopRequest{false};
    // Wakes the update task when the changed flag clears or a stop is requested.
    std::mutex mChangesShownMutex;
    std::condition_variable mChangesShown;
    class RefreshRequest;
    std::unique_ptr<RefreshRequest> mRefreshRequest;
    std::string mLastSeenUpdateCounter = "0";
    std::atomic<bool> mUpdatePending{false};
    std::atomic<bool> mHoldsUpdateLock{false};
    std::atomic<bool> mPlaylistsSynced{false};
    // Playlist edits and the update task's sync with the playlist file
    // exclude each other. An edit made while the task runs is kept by its
    // sync and written to the file once the task has ended.
    std::mutex mPlaylistSync;
    std::atomic<bool> mPlaylistsEdited{false};
    // The last sync read the playlist file whole: it holds the host's playlists.
    std::atomic<bool> mPlaylistFileRead{false};
    std::chrono::steady_clock::time_point mNextDatabaseCheck{};
    std::chrono::milliseconds mDatabaseCheckInterval{0};
    std::string mLockOwner;
    int32_t mHostProductId = 1;
    uint32_t mEditedPart = 0;
    bool mLeftTab4 = false;
    bool mProductGroup = false;
    SPopulationStats mPopulationStats;
    SPresetEditInfo mEditInfo;
    std::vector<CategoryEntry> mCategoryEntries;
    bool mBrowseFocusStarted = false;
    uint8_t mHardwareSwitches[kSwitchCount] = {};
};

} // namespace Norvane::JuceNorvaneLib
