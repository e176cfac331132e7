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
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PlaylistStore.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class IPresetManager;

// What the controller calls on the browser screen.
class IPresetBrowserView {
  public:
    virtual ~IPresetBrowserView() = default;
    virtual void UpdateResults(bool refresh, bool restoreSelection) = 0;
    virtual void SelectPresetRow(int32_t row) = 0;
    virtual void ScrollResultListTo(int32_t row) = 0;
    // Through the screen's controls, which call SelectCategoryTab / SetMultiEditMode back.
    virtual void SelectCategoryTabControl(uint32_t tab) = 0;
    virtual void SelectPartControl(uint32_t part) = 0;
};

// What the controller calls on a filter pane.
class IFilterPaneView {
  public:
    virtual ~IFilterPaneView() = default;
    virtual void ClearSelection() = 0;
};

enum class EFilterPane { kPacks, kTypes, kCharacteristics, kPlaylists, kVariations, kVariationsBottom, kCount };

// One row of the result list.
struct SPresetResultRow {
    int64_t mKeyId = 0;    // Preset_Id key; 0 for an empty playlist position
    std::string mFilePath; // stored form of the path
    bool mFeatured = false;
};

class PresetBrowserController;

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

    // databasePath: "db.db3" in the presets folder. A DatabaseError of the
    // connection escapes.
    PresetBrowserController(const std::string& databasePath, IPresetManager* presetManager,
                            const std::vector<std::string>& instrumentNames,
                            SPresetBrowserControllerOptions options = {});
    ~PresetBrowserController() override;

    void timerCallback(int timerId) override;

    // The connection of the calling thread: the update task's own on the task,
    // the controller's one everywhere else.
    Database& GetDatabase();
    PlaylistStore GetPlaylistStore() { return PlaylistStore(GetDatabase(), mHostProductId); }
    bool IsDatabaseUsable() const { return mModel.mDatabase.IsUsable(); }

    // Update lock and status rows (on the calling thread's connection).
    int TryTakeUpdateLock(std::string& oldValue, int64_t& oldTimestamp, bool& taken);
    void ReleaseUpdateLock();
    int ReadStatus(const std::string& name, std::string& value, uint64_t& timestamp);
    int WriteStatus(const std::string& name, const std::string& value);
    const std::string& GetUpdateLockOwner() const { return mLockOwner; }

    bool IsUpdatePending() const { return mUpdatePending.load(); }
    bool IsUpdateTaskRunning() const { return mUpdateTask.valid(); }
    bool HoldsUpdateLock() const { return mHoldsUpdateLock.load(); }
    bool IsStopRequested() const { return mStopRequest.load(); }
    // The update's hand-over to the message thread after rows changed.
    void SetDatabaseChanged() { mDatabaseChanged.exchange(true); }
    bool IsDatabaseChanged() const { return mDatabaseChanged.load(); }

    // Reads the playlist file into the database (part of the complete update).
    void ReloadPlaylistsFromFile();
    // The playlist file may be rewritten from the database: the database is
    // usable, its playlists have been made to agree with the file, and no
    // update task is running.
    bool CanSavePlaylistFile() const;

    std::string GetPresetsRootFolder() const;
    const std::string& GetDatabasePath() const { return mModel.mDatabasePath; }
    const std::vector<std::string>& GetConfiguredInstrumentKeys() const { return mModel.mConfiguredInstrumentKeys; }
    int32_t GetHostProductId() const { return mHostProductId; }
    bool IsProductGroup() const { return mProductGroup; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }

    void AddInstruments(const std::vector<std::string>& instrumentNames, bool rememberKeys);

    // View state.
    void AttachBrowserView(IPresetBrowserView* view) { mBrowserView = view; }
    void AttachFilterView(EFilterPane pane, IFilterPaneView* view) { mFilterViews[size_t(pane)] = view; }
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
    virtual std::string GetVisibilityCondition() const { return "(pi.hide_in_browser = 0)"; }

    // Result rows and the deferred selection of timer 1.
    std::vector<SPresetResultRow>& GetResultRows() { return mModel.mResultRows; }
    int32_t GetCurrentRowIndex() const { return mModel.mCurrentRowIndex; }
    const std::string& GetCurrentPresetPath() const { return mModel.mCurrentPresetPath; }
    void SetPendingRow(int32_t row) { mModel.mPendingRowIndex = row; }
    int32_t GetPendingRow() const { return mModel.mPendingRowIndex; }
    void StartDeferredSelection(int milliseconds) { startTimer(kDeferredSelectionTimer, milliseconds); }

    // Refills the result rows from the database (the browser queries).
    void Refilter(bool refilter);

  private:
    struct SBrowserModel {
        SBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                      const IProductCatalog* catalog);

        int32_t mCurrentRowIndex = -1;
        int32_t mPendingRowIndex = -1;
        std::vector<SPresetResultRow> mResultRows;
        std::vector<std::string> mConfiguredInstrumentKeys;
        std::string mCurrentPresetPath;
        Database mDatabase;
        std::string mDatabasePath;
    };

    class LockKeeper;

    void StartUpdateUnderLock();
    void StartUpdateTask();
    void RunUpdateTask();
    void populateDatabase(bool refresh);
    void OnUpdateWatch();
    void RunIdleChecks();
    void RefreshViews();
    void OnDeferredSelection();

    IPresetManager* mPresetManager;
    const SPresetBrowserControllerOptions mOptions;
    SBrowserModel mModel;
    bool mViewAttached = false;
    uint32_t mCategoryTab = 0;
    bool mPlaylistMode = false;
    bool mResetting = false;
    bool mShowLegacyProducts = false;
    IPresetBrowserView* mBrowserView = nullptr;
    IFilterPaneView* mFilterViews[size_t(EFilterPane::kCount)] = {};
    bool mSoundDesignMode = false;
    std::future<void> mUpdateTask;
    std::atomic<bool> mDatabaseChanged{false};
    std::atomic<bool> mStopRequest{false};
    std::string mLastSeenUpdateCounter = "0";
    std::atomic<bool> mUpdatePending{false};
    std::atomic<bool> mHoldsUpdateLock{false};
    std::atomic<bool> mPlaylistsSynced{false};
    std::string mLockOwner;
    int32_t mHostProductId = 1;
    uint32_t mEditedPart = 0;
    bool mLeftTab4 = false;
    bool mProductGroup = false;
};

} // namespace Norvane::JuceNorvaneLib
