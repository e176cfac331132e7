/*
 * Keeps the preset database current while the browser shows it. The constructor checks the file,
 * tries to take an update lock shared with other instances and, if it gets it, updates on a worker
 * thread with its own connection. The watch timer collects that task or, while another instance
 * holds the lock, polls the status table. The worker raises mDatabaseChanged; the message thread
 * refilters, clears the flag and wakes a worker waiting in WaitUntilChangesShown. GetDatabase
 * picks the connection by thread, so the same methods serve both sides. The destructor stops and
 * collects the tasks before it releases the lock and saves the playlists.
 */
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/BrowseCache.h"

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/StatusTable.h"

#include "Preset/ProductTableAccess.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "database";

// The update task's connection, seen only by the task's own thread.
thread_local const PresetBrowserController* tTaskOwner = nullptr;
// Stored together with the owner so that a thread working for one controller never lends its
// connection to another controller in the same process.
thread_local Database* tTaskDatabase = nullptr;

// Makes GetDatabase return the task's connection while the scope lives. The connection is not
// owned, so it must be declared before the scope and outlive it. The end resets to null, not to an
// earlier value, so scopes must not be nested on one thread.
class TaskConnectionScope {
  public:
    TaskConnectionScope(const PresetBrowserController* owner, Database* database)
    {
        tTaskOwner = owner;
        tTaskDatabase = database;
    }
    ~TaskConnectionScope()
    {
        tTaskOwner = nullptr;
        tTaskDatabase = nullptr;
    }
    TaskConnectionScope(const TaskConnectionScope&) = delete;
    TaskConnectionScope& operator=(const TaskConnectionScope&) = delete;
};

// Both ends of the range count: 29 and 33 match, 28 and 34 do not.
bool IsProductGroupId(int32_t productId)
{
    return productId == 24 || (productId >= 29 && productId <= 33);
}

} // namespace

// Re-stamps the update lock while the update runs, on its own thread and
// connection, so that a long update never looks stale to other instances.
// When the stamp finds the lock taken over, the update is asked to stop.
class PresetBrowserController::LockKeeper {
  public:
    explicit LockKeeper(PresetBrowserController& owner) : mOwner(owner), mThread([this] { Run(); }) {}
    ~LockKeeper()
    {
        {
            // Set under the mutex, so Run cannot test the flag, miss the change and then sleep
            // through the notification. The join afterwards waits for a stamp in progress.
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    LockKeeper(const LockKeeper&) = delete;
    LockKeeper& operator=(const LockKeeper&) = delete;

  private:
    void Run()
    {
        std::unique_ptr<Database> connection;
        std::unique_lock<std::mutex> lock(mMutex);
        const auto interval = std::chrono::milliseconds(mOwner.mOptions.mLockRestampMs);
        // The wait returns false when the interval runs out, which leads to a stamp, and true once
        // mStop is set, which ends the loop. The first stamp therefore comes one full interval
        // after the start, and a shorter update never opens the keeper's connection.
        while (!mWake.wait_for(lock, interval, [this] { return mStop; })) {
            // The mutex is free during the database work; otherwise the destructor could not set
            // mStop until a slow stamp had finished.
            lock.unlock();
            Restamp(connection);
            lock.lock();
        }
    }

    void Restamp(std::unique_ptr<Database>& connection)
    {
        try {
            // Opened on the first stamp and kept for the later ones. When opening fails the
            // pointer stays null, so the next interval tries again.
            if (!connection)
                connection = std::make_unique<Database>(mOwner.mModel.mDatabasePath, mOwner.mModel.mDatabase);
        } catch (const DatabaseError& error) {
            NV_LOG(kCategory, kLogError, "Update lock keeper cannot open the database : ", error.what());
            return;
        }
        bool stillOwned = false;
        // Only a stamp that succeeded and found another owner counts as a loss. A failed statement
        // proves nothing about the owner, so the update goes on and the next interval stamps
        // again.
        if (UpdateLock::Restamp(*connection, mOwner.mLockOwner, stillOwned) == 0 && !stillOwned) {
            NV_LOG(kCategory, kLogWarning, "The database update lock was taken over; this update stops");
            mOwner.mHoldsUpdateLock = false;
            mOwner.mStopRequest.exchange(true);
        }
    }

    PresetBrowserController& mOwner;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    // Declared last because the thread starts in the initialiser list and Run uses the mutex, the
    // condition and mStop at once; they must be constructed before it.
    std::thread mThread;
};

// Runs the refresh that the update task asks for on the message thread.
class PresetBrowserController::RefreshRequest : public juce::AsyncUpdater {
  public:
    explicit RefreshRequest(PresetBrowserController& owner) : mOwner(owner) {}
    // A refresh still queued would otherwise run on a destroyed object.
    ~RefreshRequest() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override
    {
        // The watch timer may have refreshed the views between the request and this call; the flag
        // is then clear and a second query is saved.
        if (mOwner.mDatabaseChanged)
            mOwner.RefreshViews();
    }

  private:
    PresetBrowserController& mOwner;
};

PresetBrowserController::SBrowserModel::SBrowserModel(const std::string& databasePath,
                                                      const std::vector<std::string>& instrumentNames,
                                                      const IProductCatalog* catalog)
    : mDatabase(databasePath, false), mDatabasePath(databasePath), mInstrumentNames(instrumentNames)
{
    // The result rows are reserved for the count a query finds when it runs,
    // not for a full library up front in every instance.
    mStart = CheckDatabaseAtStart(mDatabase);
    // The schema is applied by writing, so a read-only file is left as it is and
    // mConfiguredInstrumentKeys is not filled here.
    if (mStart != EDatabaseStart::kReadOnly)
        ApplySchema(mDatabase, instrumentNames, catalog, &mConfiguredInstrumentKeys);
}

// The options are moved into mOptions, so everything after that reads mOptions and not the
// parameter. Members are initialised in the order of their declaration, and mModel's initialiser
// reads mOptions.mProducts: mOptions must stay declared before mModel.
PresetBrowserController::PresetBrowserController(const std::string& databasePath, IBrowserPresetManager* presetManager,
                                                 const std::vector<std::string>& instrumentNames,
                                                 SPresetBrowserControllerOptions options)
    : mPresetManager(presetManager), mOptions(std::move(options)),
      mModel(databasePath, instrumentNames, mOptions.mProducts), mPathForm(GetParentFolder(databasePath)),
      mLockOwner(UpdateLock::MakeOwnerToken())
{
    mHostProductId =
        mOptions.mProducts ? mOptions.mProducts->GetHostProductId() : ProductTableAccess::GetHostProductId();
    mProductGroup = IsProductGroupId(mHostProductId);
    // Before the first look-up by path: rows written with whole paths below
    // this root are found by their stored form from the start.
    StoreRowsBelowRootRelative(mModel.mDatabase);
    // Must exist before the update starts, since the task reaches it through RequestRefresh.
    mRefreshRequest = std::make_unique<RefreshRequest>(*this);
    StartUpdateUnderLock();
}

PresetBrowserController::~PresetBrowserController()
{
    stopTimer(kUpdateWatchTimer);
    stopTimer(kDeferredSelectionTimer);
    if (mUpdateTask.valid() || mPrefetchTask.valid()) {
        {
            // WaitUntilChangesShown tests the flag under this mutex. Raising it here under the
            // same mutex means a waiting task either sees the flag or gets the notification, so
            // the blocking get() calls below are not held up by it.
            const std::lock_guard<std::mutex> lock(mChangesShownMutex);
            mStopRequest.exchange(true);
        }
        mChangesShown.notify_all();
    }
    if (mUpdateTask.valid()) {
        try {
            mUpdateTask.get();
        } catch (...) {
            NV_LOG(kCategory, kLogError, "The database update task ended with an exception");
        }
    }
    if (mPrefetchTask.valid()) {
        try {
            mPrefetchTask.get();
        } catch (...) {
            NV_LOG(kCategory, kLogError, "The browse cache's reading task ended with an exception");
        }
    }
    // Still set when the task could not release the lock itself, for instance because its
    // connection did not open.
    if (mHoldsUpdateLock)
        ReleaseUpdateLock();
    // This has to follow the get() above: it makes mUpdateTask invalid, which CanSavePlaylistFile
    // requires.
    if (CanSavePlaylistFile()) {
        PlaylistStore store = GetPlaylistStore();
        PlaylistFile::SaveToFile(store);
    }
}

Database& PresetBrowserController::GetDatabase()
{
    if (tTaskOwner == this && tTaskDatabase)
        return *tTaskDatabase;
    return mModel.mDatabase;
}

// ---------------------------------------------------------------------------
// Update lock and task

int PresetBrowserController::TryTakeUpdateLock(std::string& oldValue, int64_t& oldTimestamp, bool& taken)
{
    const int result = UpdateLock::TryTake(GetDatabase(), mLockOwner, oldValue, oldTimestamp, taken);
    if (taken)
        mHoldsUpdateLock = true;
    return result;
}

void PresetBrowserController::ReleaseUpdateLock()
{
    bool wasOwner = false;
    const int result = UpdateLock::Release(GetDatabase(), mLockOwner, wasOwner);
    // A result of 0 clears the flag whether or not this instance was still the owner, as a lock
    // that has passed on needs no release. After an error the flag stays set, so that
    // OnUpdateWatch or the destructor tries again.
    if (result == 0)
        mHoldsUpdateLock = false;
    else
        NV_LOG(kCategory, kLogError, "The database update lock could not be released (", result, ")");
    mUpdatePending = false;
}

int PresetBrowserController::ReadStatus(const std::string& name, std::string& value, uint64_t& timestamp)
{
    return Norvane::JuceNorvaneLib::ReadStatus(GetDatabase(), name, value, timestamp);
}

int PresetBrowserController::WriteStatus(const std::string& name, const std::string& value)
{
    return Norvane::JuceNorvaneLib::WriteStatus(GetDatabase(), name, value);
}

// Each way out leaves the watch timer running. It later collects the task, watches the other
// instance's lock or checks the file again.
void PresetBrowserController::StartUpdateUnderLock()
{
    if (mModel.mStart != EDatabaseStart::kChecked) {
        // Nothing is written to a file that could not be checked; the idle
        // timer checks it again.
        mDatabaseCheckInterval = std::chrono::milliseconds(mOptions.mIdleWatchMs);
        mNextDatabaseCheck = std::chrono::steady_clock::now() + mDatabaseCheckInterval;
        startTimer(kUpdateWatchTimer, mOptions.mIdleWatchMs);
        return;
    }
    // Raised before the attempt: if the lock is not gained, this flag is what makes RunIdleChecks
    // look at the lock on its later ticks.
    mUpdatePending = true;
    std::string oldValue;
    int64_t oldTimestamp = 0;
    bool taken = false;
    const int result = TryTakeUpdateLock(oldValue, oldTimestamp, taken);
    if (result == 0 && taken) {
        StartUpdateTask();
        return;
    }
    if (result == 0)
        NV_LOG(kCategory, kLogNotice, "Another instance updates the database; waiting for it");
    startTimer(kUpdateWatchTimer, mOptions.mIdleWatchMs);
}

void PresetBrowserController::StartUpdateTask()
{
    try {
        // The launch policy forces a real thread; a deferred task would run inside get() on the
        // message thread. The stored future also serves as state: while it is valid, the update
        // counts as not yet collected.
        mUpdateTask = std::async(std::launch::async, [this] { RunUpdateTask(); });
    } catch (const std::exception& error) {
        NV_LOG(kCategory, kLogError, "The database update task cannot start : ", error.what());
        // The lock is already held here. Without the release, other instances would wait for an
        // update that never runs.
        ReleaseUpdateLock();
        startTimer(kUpdateWatchTimer, mOptions.mIdleWatchMs);
        return;
    }
    startTimer(kUpdateWatchTimer, mOptions.mUpdateWatchMs);
}

void PresetBrowserController::RunUpdateTask()
{
    std::unique_ptr<Database> connection;
    try {
        connection = std::make_unique<Database>(mModel.mDatabasePath, mModel.mDatabase);
    } catch (const DatabaseError& error) {
        NV_LOG(kCategory, kLogError, "The database update cannot open the database : ", error.what());
    }
    if (connection && connection->IsUsable()) {
        const TaskConnectionScope scope(this, connection.get());
        {
            const LockKeeper keeper(*this);
            RemoveOldTemporaryFiles();
            // A statement that stayed busy (another instance writing at the
            // same start) left its preset out: the folders are read again,
            // which writes only what is still missing.
            for (int pass = 0; pass < 3; ++pass) {
                // The count of busy failures is compared before and after a pass. If it goes from
                // 0 to 3, the folders are read again; if it then stays at 3, the loop ends. Three
                // passes are the limit, so a constantly busy database cannot hold the task for
                // ever.
                const uint64_t busy = connection->GetBusyFailureCount();
                populateDatabase(false);
                if (mStopRequest || connection->GetBusyFailureCount() == busy)
                    break;
                NV_LOG(kCategory, kLogWarning, "The database was busy during its update: the folders are read again");
            }
            if (!mStopRequest)
                RestoreKeptUserData();
        }
        // Placed after the keeper's block, whose end joins the keeper thread: a stamp after the
        // release would find the lock not owned and report a takeover. It is still inside the
        // connection scope, so the release goes through the task's connection.
        ReleaseUpdateLock();
    }
    // A lock the task could not release is released by the message thread when it collects the task.
    mUpdatePending = false;
}

void PresetBrowserController::ReadBrowseCacheAhead()
{
    // A future that is still valid, even of a finished task, prevents a second reader. Assigning
    // over a running std::async future would also block the caller until that task ended.
    if ((mBrowseCache && mBrowseCache->mValid) || mPrefetchTask.valid())
        return;
    try {
        mPrefetchTask = std::async(std::launch::async, [this] { RunPrefetchTask(); });
    } catch (const std::exception& error) {
        NV_LOG(kCategory, kLogError, "The browse cache's reading task cannot start : ", error.what());
    }
}

void PresetBrowserController::RunPrefetchTask()
{
    try {
        Database connection(mModel.mDatabasePath, mModel.mDatabase);
        if (!connection.IsUsable() || mStopRequest)
            return;
        const TaskConnectionScope scope(this, &connection);
        PrefetchBrowseCache();
    } catch (const DatabaseError& error) {
        NV_LOG(kCategory, kLogError, "The browse cache cannot be read ahead : ", error.what());
    }
}

void PresetBrowserController::RemoveOldTemporaryFiles()
{
    // Files of writers killed before they could rename or remove them. A day
    // is far longer than any write, so no file of a running writer goes.
    constexpr int64_t kOneDaySeconds = 24 * 60 * 60;
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string dataRoot = resources.GetProgramDataFolder();
    std::vector<std::string> folders;
    if (!dataRoot.empty())
        folders.push_back(dataRoot + "/Norvane");
    // The presets root usually lies inside the data folder: walked once.
    if (!resources.IsInUserDataFolder(GetPresetsRootFolder()))
        folders.push_back(GetPresetsRootFolder());
    // The user's samples folder holds the user's own files, never one the
    // product writes: a file there that looks like a temporary one is the user's.
    const std::vector<std::string> leftOut = {resources.GetUserDataPath(Norvane::UserData::kSamplesFolder)};
    // The lambda captures nothing; the controller reaches it through the pointer passed beside it.
    // This lets a long folder walk end early on a stop request.
    auto stop = [](void* self) { return static_cast<PresetBrowserController*>(self)->mStopRequest.load(); };
    int removed = 0;
    for (const std::string& folder : folders)
        removed += RemoveStaleTemporaryFiles(folder, kOneDaySeconds, stop, this, leftOut);
    if (removed > 0)
        NV_LOG(kCategory, kLogNotice, "Removed ", removed, " temporary files left by interrupted writes");
}

// Exceptions end here, so RunUpdateTask always goes on to release the lock. When mUpdateSteps is
// set, it replaces the complete update.
void PresetBrowserController::populateDatabase(bool)
{
    if (mStopRequest)
        return;
    try {
        if (mOptions.mUpdateSteps)
            mOptions.mUpdateSteps(*this);
        else
            RunCompleteUpdate();
    } catch (const std::exception& error) {
        NV_LOG(kCategory, kLogError, "Error during populateDatabase : ", error.what());
    } catch (...) {
        NV_LOG(kCategory, kLogError, "Error during populateDatabase");
    }
}

// True on any thread inside a TaskConnectionScope of this controller, which includes the task that
// reads the browse cache ahead.
bool PresetBrowserController::OnUpdateTask() const
{
    return tTaskOwner == this;
}

// The result tells only whether the file was parsed. Whether the database took all of it is told
// by content.mInterrupted, which callers must check as well.
bool PresetBrowserController::SyncPlaylistsWithFile(SPlaylistFileContent& content)
{
    const std::lock_guard<std::mutex> lock(mPlaylistSync);
    const bool parsed = PlaylistFile::ParseFromFile(content);
    PlaylistStore store = GetPlaylistStore();
    // Once playlists have been edited here, the database holds changes the file lacks, so the
    // cleaning against the file is skipped. Loading still takes place if the file was parsed.
    if (!mPlaylistsEdited.load() && !PlaylistFile::CleaningPlaylistDB(store, content, &mStopRequest))
        content.mInterrupted = true;
    if (parsed && !content.mInterrupted && !PlaylistFile::LoadFromFileIntoDB(store, content, &mStopRequest))
        content.mInterrupted = true;
    return parsed;
}

void PresetBrowserController::ReloadPlaylistsFromFile()
{
    SPlaylistFileContent content;
    SyncPlaylistsWithFile(content);
    NotePlaylistFileRead(content);
    // Tested after NotePlaylistFileRead, which raises the flag itself when an unreadable file was
    // kept as a copy and the database's playlists have to be written out.
    if (mPlaylistsEdited.load())
        OnPlaylistsChanged();
}

void PresetBrowserController::NotePlaylistFileRead(const SPlaylistFileContent& content)
{
    mPlaylistFileRead = content.mStatus == SPlaylistFileContent::Status::kRead && !content.mInterrupted;
    // The database holds only part of the file: rewriting the file from it would drop the rest.
    if (content.mInterrupted)
        return;
    switch (content.mStatus) {
    case SPlaylistFileContent::Status::kRead:
    // A missing file holds nothing that could be lost, so it counts as synced and a later save may
    // create it.
    case SPlaylistFileContent::Status::kMissing:
        mPlaylistsSynced = true;
        break;
    case SPlaylistFileContent::Status::kUnreadable:
        if (content.mKeptCopy.empty()) {
            // Its bytes could not be kept elsewhere: rewriting it would lose them.
            NV_LOG(kCategory, kLogError, "The playlist file ", PlaylistFile::GetPlaylistConfFile(),
                   " cannot be read: it is kept as it is and playlist changes stay in the database");
            break;
        }
        // Its bytes are safe in the copy; the database's playlists, with the
        // edits made since, go to a new file, so a rebuilt database gets them back.
        NV_LOG(kCategory, kLogError, "The playlist file ", PlaylistFile::GetPlaylistConfFile(),
               " cannot be read: it is kept as ", content.mKeptCopy,
               " and the database's playlists are written to a new file");
        mPlaylistsSynced = true;
        mPlaylistsEdited = true;
        break;
    case SPlaylistFileContent::Status::kNotConfigured:
        break;
    }
}

// Before the first sync the file may hold playlists the database lacks, and while an update is
// uncollected the database may be only partly filled. Saving in either state could overwrite the
// file with less than it holds.
bool PresetBrowserController::CanSavePlaylistFile() const
{
    return mModel.mDatabase.IsUsable() && mPlaylistsSynced.load() && !mUpdateTask.valid();
}

// ---------------------------------------------------------------------------
// Timers

void PresetBrowserController::timerCallback(int timerId)
{
    if (timerId == kUpdateWatchTimer)
        OnUpdateWatch();
    else if (timerId == kDeferredSelectionTimer)
        OnDeferredSelection();
}

void PresetBrowserController::OnUpdateWatch()
{
    if (mUpdateTask.valid()) {
        // A wait of 1 ms merely polls the task; the message thread must not block until a long
        // update ends.
        if (mUpdateTask.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            if (mDatabaseChanged)
                RefreshViews();
            return;
        }
        try {
            // Besides passing on an exception, get() makes the future invalid. That sends the next
            // tick to the idle checks and lets CanSavePlaylistFile succeed, so it must come before
            // OnPlaylistsChanged.
            mUpdateTask.get();
        } catch (...) {
            NV_LOG(kCategory, kLogError, "The database update task ended with an exception");
        }
        if (mHoldsUpdateLock)
            ReleaseUpdateLock();
        mUpdatePending = false;
        if (mPlaylistsEdited.load())
            OnPlaylistsChanged();
        RefreshViews();
        startTimer(kUpdateWatchTimer, mOptions.mIdleWatchMs);
        return;
    }
    if (mDatabaseChanged) {
        RefreshViews();
        return;
    }
    RunIdleChecks();
}

void PresetBrowserController::RunIdleChecks()
{
    if (mModel.mStart != EDatabaseStart::kChecked) {
        const auto now = std::chrono::steady_clock::now();
        if (now < mNextDatabaseCheck)
            return;
        if (!RecheckDatabase()) {
            // Each failed check doubles the wait up to five minutes: 200 seconds would become 400
            // and is cut to 300.
            mDatabaseCheckInterval =
                std::min<std::chrono::milliseconds>(mDatabaseCheckInterval * 2, std::chrono::minutes(5));
            mNextDatabaseCheck = now + mDatabaseCheckInterval;
            return;
        }
        NV_LOG(kCategory, kLogNotice, "The preset database ", mModel.mDatabasePath,
               " could be checked now: it is updated from the preset folders");
        Refilter(false);
        if (mBrowserView)
            mBrowserView->UpdateResults(true, true);
        StartUpdateUnderLock();
        return;
    }
    bool changed = false;
    bool released = false;

    std::string counter;
    uint64_t counterTimestamp = 0;
    // If the counter cannot be read, it neither signals a change nor replaces the last seen value,
    // so the next tick compares again.
    const bool counterRead = ReadStatus(kStatusUpdateCounter, counter, counterTimestamp) == 0;
    if (counterRead && counter.empty())
        counter = "0"; // no row yet: nothing counted
    if (counterRead && counter != mLastSeenUpdateCounter)
        changed = true;

    if (mUpdatePending) {
        std::string value;
        uint64_t timestamp = 0;
        if (ReadStatus(kStatusUpdateLock, value, timestamp) == 0) {
            if (UpdateLock::IsFreeValue(value)) {
                released = true;
            } else if (UpdateLock::IsOwnerGone(value) ||
                       UpdateLock::IsStale(static_cast<int64_t>(timestamp), Database::CurrentUnixTime())) {
                // The instance that held the lock is gone: this one updates instead.
                std::string oldValue;
                int64_t oldTimestamp = 0;
                bool taken = false;
                // Several waiting instances may see the same stale lock, but the attempt decides.
                // One that does not get it falls through and keeps waiting, since mUpdatePending
                // stays set.
                if (TryTakeUpdateLock(oldValue, oldTimestamp, taken) == 0 && taken) {
                    NV_LOG(kCategory, kLogWarning, "Taking over the stale database update lock ", oldValue);
                    StartUpdateTask();
                    return;
                }
            }
        }
    }

    std::vector<std::string> invalidInstruments;
    if (mModel.mDatabase.Execute("SELECT DISTINCT name FROM Instruments WHERE category_id IS NULL",
                                 &Database::AppendAllValues, &invalidInstruments) == 0 &&
        !invalidInstruments.empty()) {
        NV_LOG(kCategory, kLogWarning, "Categories invalid, refresh instrument id on database.");
        // The keys are not remembered, because this list holds only the repaired instruments and
        // would replace the configured ones.
        AddInstruments(invalidInstruments, false);
        changed = true;
    }

    // Presets whose variation is unknown ("Undefined", or one of the names
    // "Dual", "Split", "Multi" that no instrument variation has) or names no
    // row at all, which the browser's joins would hide, read theirs again.
    std::vector<std::string> invalidVariations;
    mModel.mDatabase.Execute(
        "SELECT DISTINCT pi.file_path FROM Preset_Id pi INNER JOIN Instruments i ON i.key_id = pi.instrument_key "
        "LEFT OUTER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id WHERE v.key_id IS NULL OR v.name "
        "== 'Undefined' OR v.name == 'Dual' OR v.name == 'Split' OR v.name == 'Multi'",
        &Database::AppendAllValues, &invalidVariations);
    for (const std::string& path : invalidVariations) {
        NV_LOG(kCategory, kLogWarning, PresetFilePath(path), " with variations invalid : update on database.");
        updatePresetVariation(path);
    }

    if (!changed && !released && invalidVariations.empty())
        return;
    // The value read at the start is stored, not a fresh one: a change counted during this pass
    // still differs on the next tick.
    if (counterRead)
        mLastSeenUpdateCounter = counter;
    // The update of another instance (or none, when this one could not take
    // the lock) is over: the database takes the playlist file's playlists
    // before the file may be rewritten from it.
    if (released)
        ReloadPlaylistsFromFile();
    updateAllVariations();
    Refilter(false);
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
    if (released)
        mUpdatePending = false;
}

void PresetBrowserController::RefreshViews()
{
    Refilter(false);
    {
        // Cleared under the mutex that WaitUntilChangesShown holds while testing the flag, so that
        // the notification below cannot fall between its test and its sleep.
        const std::lock_guard<std::mutex> lock(mChangesShownMutex);
        mDatabaseChanged.exchange(false);
    }
    mChangesShown.notify_all();
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
    TellProgramsWatcher();
}

void PresetBrowserController::RequestRefresh()
{
    // The flag goes up first because handleAsyncUpdate does nothing without it. Outside a task no
    // callback is triggered and the watch timer finds the flag on a later tick.
    mDatabaseChanged.exchange(true);
    if (OnUpdateTask() && mRefreshRequest)
        mRefreshRequest->triggerAsyncUpdate();
}

void PresetBrowserController::WaitUntilChangesShown()
{
    // On the message thread this would wait for a refresh that only that same thread can run.
    if (!OnUpdateTask())
        return;
    std::unique_lock<std::mutex> lock(mChangesShownMutex);
    // The timer of the message thread also clears the flag; the time-out
    // only bounds each wait.
    while (mDatabaseChanged && !mStopRequest)
        mChangesShown.wait_for(lock, std::chrono::milliseconds(50));
}

void PresetBrowserController::OnDeferredSelection()
{
    int32_t result = mModel.mCurrentRowIndex;
    const int32_t pending = mModel.mPendingRowIndex;
    if (pending != -1) {
        // A pending value of -1 means that the current row is simply selected again. With 10 rows,
        // a pending 9 becomes the current preset, while 10 lies outside and nothing is selected.
        // The timer is stopped at the end, so each start gives one selection.
        if (pending >= 0 && static_cast<size_t>(pending) < mModel.mResultRows.size()) {
            const SPresetResultRow& row = mModel.mResultRows[static_cast<size_t>(pending)];
            SetCurrentPreset(row.mId, row.mFilePath, pending);
            result = pending;
        } else {
            result = -1;
        }
    }
    mModel.mPendingRowIndex = -1;
    if (mBrowserView && result != -1) {
        mBrowserView->SelectPresetRow(result);
        mBrowserView->ScrollResultListTo(-1);
    }
    stopTimer(kDeferredSelectionTimer);
}

// ---------------------------------------------------------------------------
// Instruments, folders

void PresetBrowserController::AddInstruments(const std::vector<std::string>& instrumentNames, bool rememberKeys)
{
    if (rememberKeys)
        mModel.mConfiguredInstrumentKeys.clear();
    Norvane::JuceNorvaneLib::AddInstruments(mModel.mDatabase, instrumentNames, mOptions.mProducts,
                                            rememberKeys ? &mModel.mConfiguredInstrumentKeys : nullptr);
}

void PresetBrowserController::AttachFilterView(EFilterPane pane, IFilterPaneView* view)
{
    // The view is not owned. Attaching null detaches the pane, and for playlists the cast of null
    // clears mPlaylistPane too.
    mFilterViews[size_t(pane)] = view;
    if (pane == EFilterPane::kPlaylists)
        mPlaylistPane = dynamic_cast<IPlaylistPaneView*>(view);
}

std::string PresetBrowserController::GetVisibilityCondition(bool) const
{
    // The query that takes this text must give the table with hide_in_browser the alias pi.
    return "(pi.hide_in_browser = 0)";
}

std::string PresetBrowserController::GetPresetsRootFolder() const
{
    return GetParentFolder(mModel.mDatabasePath);
}

// ---------------------------------------------------------------------------
// View state

void PresetBrowserController::SelectCategoryTab(uint32_t tab)
{
    if (tab > 4)
        return;
    // Selections are cleared before the refilter, so that choices made under the previous tab do
    // not narrow the new one.
    for (EFilterPane pane :
         {EFilterPane::kVariations, EFilterPane::kTypes, EFilterPane::kCharacteristics, EFilterPane::kVariationsBottom})
        if (IFilterPaneView* view = mFilterViews[size_t(pane)])
            view->ClearSelection();
    mCategoryTab = tab;
    Refilter(false);
    // SetPlaylistMode(true) comes through here to go back to tab 0, with mResetting set. Without
    // this test the call would switch off the mode being entered.
    if (!mResetting)
        SetPlaylistMode(false);
}

void PresetBrowserController::SetPlaylistMode(bool on)
{
    mPlaylistMode = on;
    if (on) {
        mResetting = true;
        if (mCategoryTab != 0) {
            if (mBrowserView)
                mBrowserView->SelectCategoryTabControl(0);
            else
                SelectCategoryTab(0);
        }
        if (mEditedPart != 0) {
            if (mBrowserView)
                mBrowserView->SelectPartControl(0);
            else
                SetMultiEditMode(0);
        }
        mResetting = false;
    }
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
    else
        RepeatFilter();
    // Set again because the view calls above can lead back into the controller and change it; the
    // mode must end as requested.
    mPlaylistMode = on;
}

void PresetBrowserController::SetMultiEditMode(uint32_t part)
{
    if (mPresetManager)
        mPresetManager->OnEditedPartChanged(part);
    if (part == mEditedPart)
        return;
    mEditedPart = part;
    bool restoreSelection = false;
    auto selectTab = [this](uint32_t tab) {
        if (mBrowserView)
            mBrowserView->SelectCategoryTabControl(tab);
        else
            SelectCategoryTab(tab);
    };
    // Editing a part leaves tab 4, and returning to part 0 restores it. From tab 4, part 2 selects
    // tab 0 and sets mLeftTab4; going on to part 3 changes no tab; part 0 then selects tab 4 again
    // and asks for the selection to be restored.
    if (part != 0 && mCategoryTab == 4) {
        selectTab(0);
        mLeftTab4 = true;
    } else if (part == 0 && mLeftTab4) {
        selectTab(4);
        mLeftTab4 = false;
        restoreSelection = true;
    }
    // While mResetting is set, SetPlaylistMode updates the results itself once both resets are
    // done, so an update here would be repeated work.
    if (mBrowserView && !mResetting)
        mBrowserView->UpdateResults(true, restoreSelection);
}

void PresetBrowserController::SetShowLegacyProducts(bool show)
{
    if (show == mShowLegacyProducts)
        return;
    mShowLegacyProducts = show;
    Refilter(false);
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
}

} // namespace Norvane::JuceNorvaneLib
