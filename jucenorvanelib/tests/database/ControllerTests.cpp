// The browser controller: its construction on a file, the background update
// under the inter-instance lock, the timers, the destruction and the view state.
#include "DatabaseTestSupport.h"

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/StatusTable.h"
#include "MessageLoop.h"
#include "platform/Platform.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

using namespace DbTest;
using namespace std::chrono_literals;

namespace {

// The message loop that the timers need, for the whole test program.
class JuceEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { mJuce.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};
[[maybe_unused]] ::testing::Environment* const kJuceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Norvane::Test::RunDispatchLoopFor(5);
    }
    return true;
}

void RunLoopFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        Norvane::Test::RunDispatchLoopFor(5);
}

class Gate {
  public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen = true;
        }
        mWake.notify_all();
    }
    bool Wait(std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mWake.wait_for(lock, timeout, [this] { return mOpen; });
    }

  private:
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mOpen = false;
};

template <typename Condition> bool WaitFor(Condition condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class TestView : public IPresetBrowserView {
  public:
    explicit TestView(PresetBrowserController& controller) : mController(controller)
    {
        mController.AttachBrowserView(this);
    }
    ~TestView() override { mController.AttachBrowserView(nullptr); }

    void UpdateResults(bool, bool restoreSelection) override
    {
        ++mUpdates;
        mLastRestore = restoreSelection;
    }
    void SelectPresetRow(int32_t row) override { mSelected.push_back(row); }
    void ScrollResultListTo(int32_t row) override { mScrolled.push_back(row); }
    void SelectCategoryTabControl(uint32_t tab) override { mController.SelectCategoryTab(tab); }
    void SelectPartControl(uint32_t part) override { mController.SetMultiEditMode(part); }

    PresetBrowserController& mController;
    int mUpdates = 0;
    bool mLastRestore = false;
    std::vector<int32_t> mSelected;
    std::vector<int32_t> mScrolled;
};

class TestPane : public IFilterPaneView {
  public:
    void ClearSelection() override { ++mCleared; }
    int mCleared = 0;
};

class ControllerTest : public ::testing::Test {
  protected:
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    fs::path mRoot = mFolder / "presets";
    std::string mPath = (mRoot / "db.db3").string();
    TestCatalog mCatalog;
    std::vector<std::string> mNames = {"Polyvault 3", "Mono Synth", "Tine Piano"};
    std::atomic<int> mRuns{0};

    void SetUp() override { fs::create_directories(mRoot); }
    void TearDown() override { PlaylistFile::SetPlaylistPaths("", ""); }

    SPresetBrowserControllerOptions Options(std::function<void(PresetBrowserController&)> steps = {})
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 10;
        options.mIdleWatchMs = 20;
        options.mLockRestampMs = 50;
        options.mUpdateSteps = [this, steps](PresetBrowserController& controller) {
            ++mRuns;
            if (steps)
                steps(controller);
        };
        return options;
    }

    // A schema in the file before any controller opens it.
    std::unique_ptr<Database> Prepare()
    {
        auto database = std::make_unique<Database>(mPath);
        ApplySchema(*database, mNames, &mCatalog, nullptr);
        return database;
    }
    void SetLock(Database& database, const std::string& value, int64_t age)
    {
        ASSERT_EQ(database.ExecuteBound("INSERT OR REPLACE INTO Status VALUES ('DBUpdate', ?, ?)",
                                        {value, std::to_string(Database::CurrentUnixTime() - age)}),
                  0);
    }
    std::string Status(const std::string& name)
    {
        Database database(mPath, false);
        return Value(database, "SELECT value FROM Status WHERE name = ?", {name});
    }
    static bool UpdateEnded(PresetBrowserController& controller) { return !controller.IsUpdateTaskRunning(); }
};

} // namespace

TEST_F(ControllerTest, AFreshFolderGetsTheDatabaseAndOneUpdate)
{
    bool heldDuringUpdate = false;
    {
        PresetBrowserController controller(mPath, nullptr, mNames, Options([&](PresetBrowserController& c) {
                                               heldDuringUpdate = c.HoldsUpdateLock() && c.IsUpdatePending();
                                           }));
        EXPECT_TRUE(controller.IsDatabaseUsable());
        EXPECT_EQ(controller.GetPresetsRootFolder(), mRoot.string());
        EXPECT_EQ(controller.GetConfiguredInstrumentKeys(), (std::vector<std::string>{"1", "5", "7"}));
        EXPECT_EQ(controller.GetHostProductId(), 1);
        EXPECT_FALSE(controller.IsProductGroup());
        ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
        EXPECT_FALSE(controller.IsUpdatePending());
        EXPECT_FALSE(controller.HoldsUpdateLock());
    }
    EXPECT_EQ(mRuns, 1);
    EXPECT_TRUE(heldDuringUpdate);

    Database database(mPath);
    EXPECT_EQ(database.GetUserVersion(), 20);
    EXPECT_EQ(Value(database, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(TableNames(database), SchemaTableNames());
    EXPECT_EQ(Status(kStatusUpdateLock), "0");
    EXPECT_EQ(Status(kStatusUpdateCounter), "0");
}

TEST_F(ControllerTest, TwoControllersOnOneFileRunExactlyOneUpdate)
{
    Gate finish;
    Gate started;
    auto firstOptions = Options([&](PresetBrowserController&) {
        started.Open();
        finish.Wait();
    });
    PresetBrowserController first(mPath, nullptr, mNames, firstOptions);
    ASSERT_TRUE(started.Wait());

    PresetBrowserController second(mPath, nullptr, mNames, Options());
    TestView secondView(second);
    EXPECT_TRUE(second.IsUpdatePending());
    EXPECT_FALSE(second.IsUpdateTaskRunning());
    RunLoopFor(100ms);
    EXPECT_EQ(secondView.mUpdates, 0);

    finish.Open();
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(first) && !second.IsUpdatePending(); }));
    RunLoopFor(100ms);
    EXPECT_EQ(mRuns, 1);
    EXPECT_EQ(secondView.mUpdates, 1) << "the waiting instance refreshes once when the other one is done";
    EXPECT_EQ(Status(kStatusUpdateLock), "0");
}

TEST_F(ControllerTest, AStaleLockIsTakenOverAndAFreshOneWaitedOn)
{
    auto database = Prepare();
    SetLock(*database, "1", 200);
    {
        PresetBrowserController controller(mPath, nullptr, mNames, Options());
        ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
        EXPECT_EQ(mRuns, 1);
    }
    EXPECT_EQ(Status(kStatusUpdateLock), "0");

    // Held by an instance that stamped it 10 s ago: wait; once that instance is
    // gone and its stamp stale, the waiting controller updates itself.
    SetLock(*database, "1:gone", 10);
    PresetBrowserController controller(mPath, nullptr, mNames, Options());
    RunLoopFor(100ms);
    EXPECT_EQ(mRuns, 1);
    EXPECT_TRUE(controller.IsUpdatePending());
    EXPECT_EQ(Status(kStatusUpdateLock), "1:gone");
    SetLock(*database, "1:gone", 200);
    ASSERT_TRUE(RunLoopUntil([&] { return mRuns == 2 && UpdateEnded(controller); }));
    EXPECT_FALSE(controller.IsUpdatePending());
    EXPECT_EQ(Status(kStatusUpdateLock), "0");
}

// An instance killed during its update leaves the lock stamped: the waiting
// instance takes it as soon as the owner is gone, and so does a later start,
// without waiting for the stamp to grow stale.
TEST_F(ControllerTest, TheLockOfAKilledProcessIsTakenOverAtOnce)
{
    namespace P = Norvane::Platform;
    auto database = Prepare();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    const std::string owner = "1:" + std::to_string(child) + "-1-00ff;start=" +
                              std::to_string(P::ProcessStartTime(child)) + ";boot=" + P::BootId() +
                              ";ns=" + P::ProcessNamespaceId();
    SetLock(*database, owner, 0);
    {
        PresetBrowserController waiting(mPath, nullptr, mNames, Options());
        RunLoopFor(100ms);
        EXPECT_EQ(mRuns, 0) << "its owner still runs";
        EXPECT_TRUE(waiting.IsUpdatePending());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ASSERT_TRUE(RunLoopUntil([&] { return mRuns == 1 && UpdateEnded(waiting); }));
    }
    EXPECT_EQ(Status(kStatusUpdateLock), "0");

    SetLock(*database, owner, 0);
    PresetBrowserController controller(mPath, nullptr, mNames, Options());
    EXPECT_TRUE(controller.HoldsUpdateLock() || mRuns == 2) << "taken by the construction itself";
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    EXPECT_EQ(mRuns, 2);
    EXPECT_EQ(Status(kStatusUpdateLock), "0");
}

TEST_F(ControllerTest, ALongUpdateKeepsItsLockFresh)
{
    std::atomic<bool> restamped{false};
    PresetBrowserController controller(mPath, nullptr, mNames, Options([&](PresetBrowserController& c) {
                                           Database& database = c.GetDatabase();
                                           database.Execute(
                                               "UPDATE Status SET timestamp = '1' WHERE name = 'DBUpdate'");
                                           restamped = WaitFor([&] {
                                               std::string value;
                                               uint64_t timestamp = 0;
                                               c.ReadStatus(kStatusUpdateLock, value, timestamp);
                                               return timestamp > 1;
                                           });
                                       }));
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    EXPECT_TRUE(restamped);
}

TEST_F(ControllerTest, ALockTakenOverStopsTheUpdateAndIsNotReleasedByIt)
{
    std::atomic<bool> stopped{false};
    PresetBrowserController controller(mPath, nullptr, mNames, Options([&](PresetBrowserController& c) {
                                           WriteStatus(c.GetDatabase(), kStatusUpdateLock, "1:other");
                                           stopped = WaitFor([&] { return c.IsStopRequested(); });
                                       }));
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(controller.HoldsUpdateLock());
    EXPECT_EQ(Status(kStatusUpdateLock), "1:other");
}

TEST_F(ControllerTest, TheLockIsReleasedOnEveryExitPath)
{
    {
        LogRecorder log;
        PresetBrowserController controller(
            mPath, nullptr, mNames, Options([](PresetBrowserController&) { throw std::runtime_error("disk gone"); }));
        ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
        EXPECT_EQ(log.Count("Error during populateDatabase : disk gone"), 1u);
        EXPECT_EQ(Status(kStatusUpdateLock), "0");
    }
    {
        // Destroyed while its update runs: the update is asked to stop and waited for.
        std::atomic<bool> sawStop{false};
        Gate started;
        {
            PresetBrowserController controller(mPath, nullptr, mNames, Options([&](PresetBrowserController& c) {
                                                   started.Open();
                                                   sawStop = WaitFor([&] { return c.IsStopRequested(); });
                                               }));
            ASSERT_TRUE(started.Wait());
        }
        EXPECT_TRUE(sawStop);
        EXPECT_EQ(Status(kStatusUpdateLock), "0");
    }
}

TEST_F(ControllerTest, WithoutSQLiteTheControllerStartsAndDoesNothing)
{
    const fs::path playlistFile = mFolder / "User" / PlaylistFile::kFileName;
    WriteFile(playlistFile, "<rootnode><playlist idx=\"0\" name=\"Keep\"/></rootnode>");
    PlaylistFile::SetPlaylistPaths(playlistFile.string(), mRoot.string());

    Database::SetSystemLibraryName("");
    {
        PresetBrowserController controller(mPath, nullptr, mNames, Options());
        TestView view(controller);
        EXPECT_FALSE(controller.IsDatabaseUsable());
        EXPECT_TRUE(controller.IsUpdatePending());
        EXPECT_FALSE(controller.IsUpdateTaskRunning());
        RunLoopFor(100ms);
        EXPECT_EQ(view.mUpdates, 0);
        EXPECT_TRUE(controller.GetPlaylistStore().GetPlaylists().empty());
    }
    EXPECT_EQ(mRuns, 0);
    EXPECT_FALSE(fs::exists(mPath));
    EXPECT_EQ(ReadFile(playlistFile), "<rootnode><playlist idx=\"0\" name=\"Keep\"/></rootnode>");
}

TEST_F(ControllerTest, TheUpdateHasAConnectionOfItsOwn)
{
    Gate begun;
    Gate saved;
    std::atomic<Database*> taskConnection{nullptr};
    PresetBrowserController controller(mPath, nullptr, mNames, Options([&](PresetBrowserController& c) {
                                           Database& database = c.GetDatabase();
                                           taskConnection = &database;
                                           Transaction transaction(database);
                                           begun.Open();
                                           saved.Wait();
                                           database.ExecuteBound("INSERT INTO Types (name) VALUES (?)",
                                                                 {std::string("task row")});
                                           // Left without commit: rolled back.
                                       }));
    ASSERT_TRUE(begun.Wait());
    EXPECT_NE(&controller.GetDatabase(), taskConnection.load());
    EXPECT_FALSE(controller.GetDatabase().IsInTransaction());
    EXPECT_EQ(controller.GetDatabase().ExecuteBound("INSERT INTO Types (name) VALUES (?)", {std::string("user row")}),
              0);
    saved.Open();
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    EXPECT_EQ(Column(controller.GetDatabase(), "SELECT name FROM Types"), (std::vector<std::string>{"user row"}));
}

TEST_F(ControllerTest, ThePlaylistFileIsRewrittenOnlyFromADatabaseThatAgreesWithIt)
{
    const fs::path preset = mRoot / "Polyvault 3" / "User" / "Bank" / "Lead";
    WriteFile(preset, "preset");
    {
        auto database = Prepare();
        database->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                               "time_last_save) VALUES ('Lead', 1, 1, 1, 1, ?, '0')",
                               {NormalizePresetPath(preset.string())});
    }
    const fs::path playlistFile = mFolder / "User" / PlaylistFile::kFileName;
    const std::string original = "<rootnode><playlist idx=\"2\" name=\"Live set\"><item idx=\"3\" "
                                 "path=\"/Polyvault 3/User/Bank/Lead\"/></playlist></rootnode>";
    WriteFile(playlistFile, original);
    PlaylistFile::SetPlaylistPaths(playlistFile.string(), mRoot.string());

    // While another instance updates, this one leaves the file alone.
    {
        auto database = Prepare();
        SetLock(*database, "1:other", 0);
    }
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        PresetBrowserController waiting(mPath, nullptr, mNames, options);
        EXPECT_FALSE(waiting.CanSavePlaylistFile());
    }
    EXPECT_EQ(ReadFile(playlistFile), original);

    {
        auto database = Prepare();
        SetLock(*database, "0", 0);
    }
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 10;
        PresetBrowserController controller(mPath, nullptr, mNames, options);
        ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
        const auto entries = controller.GetPlaylistStore().GetPlaylistEntries(2);
        ASSERT_EQ(entries.size(), 128u);
        EXPECT_EQ(entries[3].mText, NormalizePresetPath(preset.string()));
        EXPECT_TRUE(controller.CanSavePlaylistFile());
        fs::remove(playlistFile);
    }
    SPlaylistFileContent content;
    ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
    ASSERT_EQ(content.mPlaylists.size(), 1u);
    EXPECT_EQ(content.mPlaylists[0].mName, "Live set");
    ASSERT_EQ(content.mPlaylists[0].mPresets.size(), 1u);
    EXPECT_EQ(content.mPlaylists[0].mPresets[0].mIdx, 3);
    EXPECT_EQ(content.mPlaylists[0].mPresets[0].mPath, "/Polyvault 3/User/Bank/Lead");
}

TEST_F(ControllerTest, ViewState)
{
    PresetBrowserController controller(mPath, nullptr, mNames, Options());
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    TestView view(controller);
    TestPane panes[size_t(EFilterPane::kCount)];
    for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
        controller.AttachFilterView(EFilterPane(i), &panes[i]);

    controller.SelectCategoryTab(5);
    EXPECT_EQ(controller.GetCategoryTab(), 0u);
    EXPECT_EQ(view.mUpdates, 0);

    controller.SetPlaylistMode(true);
    view.mUpdates = 0;
    controller.SelectCategoryTab(2);
    EXPECT_EQ(controller.GetCategoryTab(), 2u);
    EXPECT_FALSE(controller.IsPlaylistMode());
    EXPECT_EQ(view.mUpdates, 1);
    const int expectedCleared[] = {0, 1, 1, 0, 1, 1}; // packs and playlists keep their selection
    for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
        EXPECT_EQ(panes[i].mCleared, expectedCleared[i]) << "pane " << i;

    controller.SelectCategoryTab(3);
    controller.SetMultiEditMode(1);
    view.mUpdates = 0;
    controller.SetPlaylistMode(true);
    EXPECT_EQ(controller.GetCategoryTab(), 0u);
    EXPECT_EQ(controller.GetEditedPart(), 0u);
    EXPECT_TRUE(controller.IsPlaylistMode());
    EXPECT_EQ(view.mUpdates, 1);

    // Entering a part from tab 4 shows tab 0; leaving it returns to tab 4.
    controller.SelectCategoryTab(4);
    controller.SetMultiEditMode(2);
    EXPECT_EQ(controller.GetCategoryTab(), 0u);
    controller.SetMultiEditMode(0);
    EXPECT_EQ(controller.GetCategoryTab(), 4u);
    EXPECT_TRUE(view.mLastRestore);

    view.mUpdates = 0;
    controller.SetShowLegacyProducts(false);
    EXPECT_EQ(view.mUpdates, 0);
    controller.SetShowLegacyProducts(true);
    EXPECT_EQ(view.mUpdates, 1);
}

TEST_F(ControllerTest, TheDeferredSelectionFiresOnce)
{
    PresetBrowserController controller(mPath, nullptr, mNames, Options());
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    TestView view(controller);
    PresetDataId a;
    a.mName = "A";
    a.mInstrumentId = 1;
    PresetDataId b = a;
    b.mName = "B";
    controller.GetResultRows() = {{a, 1, "/a", false}, {b, 2, "/b", true}};

    controller.SetPendingRow(2); // one past the rows
    controller.StartDeferredSelection(10);
    RunLoopFor(80ms);
    EXPECT_TRUE(view.mSelected.empty());
    EXPECT_EQ(controller.GetPendingRow(), -1);

    controller.SetPendingRow(1);
    controller.StartDeferredSelection(10);
    RunLoopFor(80ms);
    EXPECT_EQ(view.mSelected, (std::vector<int32_t>{1}));
    EXPECT_EQ(view.mScrolled, (std::vector<int32_t>{-1}));
    EXPECT_EQ(controller.GetCurrentRowIndex(), 1);
    EXPECT_EQ(controller.GetCurrentPresetPath(), "/b");
}

TEST_F(ControllerTest, InstrumentsWithoutCategoryAreRepaired)
{
    PresetBrowserController controller(mPath, nullptr, mNames, Options());
    ASSERT_TRUE(RunLoopUntil([&] { return UpdateEnded(controller); }));
    TestView view(controller);
    LogRecorder log;
    controller.GetDatabase().Execute("UPDATE Instruments SET category_id = NULL WHERE key_id = 5");
    ASSERT_TRUE(RunLoopUntil([&] { return view.mUpdates > 0; }));
    EXPECT_EQ(log.Count("Categories invalid, refresh instrument id on database."), 1u);
    EXPECT_EQ(Value(controller.GetDatabase(), "SELECT category_id FROM Instruments WHERE key_id = 5"), "1");
}

TEST(PresetPathTest, StoredForm)
{
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(NormalizePresetPath("/abs/Polyvault 3/User/Bank/P"), "/abs/Polyvault 3/User/Bank/P");
    EXPECT_EQ(NormalizePresetPath("rel/P"), cwd + "/rel/P");
    EXPECT_EQ(NormalizePresetPath(""), cwd);
}
