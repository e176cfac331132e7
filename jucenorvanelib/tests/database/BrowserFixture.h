/*
 * Supplies the database tests with a real controller that talks only to recording doubles. SetUp
 * creates the folders and sets the playlist paths before it builds the controller, whose update
 * may read the playlist file. A test saves presets, puts selections straight into the pane
 * doubles, runs a filter and then reads the controller's rows and what the doubles recorded. The
 * update ends through the message loop, so waits run that loop instead of sleeping. The controller
 * holds raw pointers to the manager, catalog and panes, so TearDown destroys it while they still
 * exist.
 */
#pragma once
// A browser controller on a fresh presets folder, with presets written through
// the preset model's files and recorded by the controller's own writers, and
// test doubles of the screens and of the preset manager.
#include "DatabaseTestSupport.h"

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/ProductCatalog.h"

#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/ProductTableAccess.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <set>

namespace DbTest {

// Product ids of the product table used by the fixtures.
inline constexpr int32_t kHost = 1;     // "Polyvault 3", category Multi
inline constexpr int32_t kSynth = 2;    // category Synths
inline constexpr int32_t kPiano = 9;    // category Pianos
inline constexpr int32_t kOrgan = 11;   // category Organs
inline constexpr int32_t kLegacy = 16;  // replaced by 28
inline constexpr int32_t kStage = 17;   // a piano with the variations "Stage" and "Suitcase"
inline constexpr int32_t kSampler = 26; // only its multi presets are listed

// Tests the condition before running the loop, so one that already holds returns true at once. It
// gives false after the timeout and leaves it to the caller to fail the test.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // Checked only after done() has failed, so a condition met in the last slice still counts
        // as success.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Norvane::Test::RunDispatchLoopFor(5);
    }
    return true;
}

// Works in whole slices, so the loop may run slightly longer than asked; a duration of zero runs
// no slice.
inline void RunLoopFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        Norvane::Test::RunDispatchLoopFor(5);
}

// Tests set mSelected directly to stand for the user's choice. Nothing tells the controller about
// it, so a filter must be run afterwards.
class FakePane : public IFilterPaneView {
  public:
    // The counter tells a clear from a selection that was empty anyway.
    void ClearSelection() override
    {
        ++mCleared;
        mSelected.clear();
    }
    std::vector<std::string> GetSelectedItems() const override { return mSelected; }
    void SetSelectedItems(const std::vector<std::string>& names) override { mSelected = names; }
    // Leaves the selection alone, so a selected name may be missing from the offered ones.
    void SetAvailableItems(const std::vector<std::string>& names) override
    {
        mAvailable = names;
        ++mFills;
    }
    void SetContainerVisible(bool visible) override { mContainerVisible = visible; }
    void OpenFilter() override { ++mOpened; }

    std::vector<std::string> mSelected;
    std::vector<std::string> mAvailable;
    int mCleared = 0;
    int mFills = 0;
    int mOpened = 0;
    bool mContainerVisible = true;
};

// An index of -1 means that no playlist or entry is selected.
class FakePlaylistPane : public IPlaylistPaneView {
  public:
    // Resets the playlist only; mSelectedEntry keeps its last position.
    void ClearSelection() override { mSelectedPlaylist = -1; }
    void SetAvailableItems(const std::vector<std::string>& names) override { mAvailable = names; }
    int SetSelectedPlaylist(int32_t index) override
    {
        mSelectedPlaylist = index;
        return 0;
    }
    void SetSelectedEntry(int32_t position) override { mSelectedEntry = position; }
    void UpdatePlaylistCounts() override { ++mCountUpdates; }
    void RestrictEditableItems(size_t maxLength, const std::string& allowed) override
    {
        mMaxLength = maxLength;
        mAllowed = allowed;
    }

    std::vector<std::string> mAvailable;
    int32_t mSelectedPlaylist = -1;
    int32_t mSelectedEntry = -1;
    int mCountUpdates = 0;
    size_t mMaxLength = 0;
    std::string mAllowed;
};

// Attaches itself for its own lifetime and keeps a reference to the controller, so it has to be
// destroyed before that controller. A local in a test body is, because the fixture keeps its
// controller until TearDown.
class FakeView : public IPresetBrowserView {
  public:
    explicit FakeView(PresetBrowserController& controller) : mController(controller)
    {
        mController.AttachBrowserView(this);
    }
    ~FakeView() override { mController.AttachBrowserView(nullptr); }

    void UpdateResults(bool, bool) override { ++mUpdates; }
    // Records every requested row, but makes a preset current only for a row in the list. With 9
    // rows, -1 and 9 are recorded and change nothing else.
    void SelectPresetRow(int32_t row) override
    {
        mSelectedRows.push_back(row);
        const auto& rows = mController.GetResultRows();
        if (row >= 0 && static_cast<size_t>(row) < rows.size())
            mController.SetCurrentPreset(rows[size_t(row)].mId, rows[size_t(row)].mFilePath, row);
    }
    void ScrollResultListTo(int32_t row) override { mHighlight = row; }
    // Passes the tab straight back to the controller, so a controller that selects a tab through
    // its view is called again before that call returns.
    void SelectCategoryTabControl(uint32_t tab) override
    {
        mTabSignals.push_back(tab);
        mController.SelectCategoryTab(tab);
    }
    void SelectPartControl(uint32_t part) override
    {
        mPartSignals.push_back(part);
        mController.SetMultiEditMode(part);
    }
    void SelectResultRow(int32_t row) override { mListSelection = row; }
    void ResetSorting() override { ++mSortResets; }
    std::string GetSearchText() const override { return mSearchText; }
    void ClearSearchBar() override { mSearchText.clear(); }
    void SetCategoryButtonEnabled(uint32_t button, bool enabled) override { mButtons[button] = enabled; }

    PresetBrowserController& mController;
    int mUpdates = 0;
    std::vector<int32_t> mSelectedRows;
    // Starts at -2 so that a call with -1 can be told from no call at all.
    int32_t mHighlight = -2;
    std::vector<uint32_t> mTabSignals;
    std::vector<uint32_t> mPartSignals;
    int32_t mListSelection = -2;
    int mSortResets = 0;
    std::string mSearchText;
    // Holds buttons 0 to 4; SetCategoryButtonEnabled indexes it directly, so higher numbers must
    // not be passed.
    bool mButtons[5] = {};
};

class FakeLoader : public IPresetLoader {
  public:
    // Records the request even when mRefuse makes it fail; 0 means accepted and 1 refused.
    int InitPresetToLoad(int32_t slot, const std::string& path, uint32_t part, int32_t host, int32_t flag) override
    {
        mRequests.push_back(path);
        mLastSlot = slot;
        mLastPart = part;
        mLastHost = host;
        mLastFlag = flag;
        return mRefuse ? 1 : 0;
    }
    void Step() override { ++mSteps; }
    // Depends on mRefuse alone: a preset counts as pending before any request and after any number
    // of steps. Code that steps until nothing is pending would not finish with this double.
    bool HasPendingPreset() const override { return !mRefuse; }

    std::vector<std::string> mRequests;
    int32_t mLastSlot = -1;
    uint32_t mLastPart = 99;
    int32_t mLastHost = -1;
    int32_t mLastFlag = -1;
    int mSteps = 0;
    bool mRefuse = false;
};

class FakeManager : public IBrowserPresetManager {
  public:
    bool IsMultiMode() const override { return mMulti; }
    PresetDataId GetCurrentPresetId() const override { return mCurrent; }
    std::vector<PresetDataId> GetSlotPresetIds() const override { return mSlots; }
    // An unknown display name gives an empty key, which the sound-design filter reports as a
    // failed name conversion.
    std::string GetParameterKey(const std::string& displayName) const override
    {
        const auto found = mParameters.find(displayName);
        return found == mParameters.end() ? std::string() : found->second;
    }
    void SetCurrentPresetId(const PresetDataId& id, int32_t) override { mCurrent = id; }
    bool ConvertSingleOnSlot1ToMulti() override
    {
        ++mConversions;
        mMulti = true;
        // The slots take their copy of mCurrent before it is renamed below, so the first slot
        // keeps the single's identity while the current preset becomes the new multi. The second
        // slot is empty.
        mSlots = {mCurrent, PresetDataId()};
        mCurrent.mName = "New Multi";
        mCurrent.mInstrumentId = 1;
        return true;
    }
    // The loader stays owned by this double, so callers must not delete it.
    IPresetLoader* GetPresetLoader() override { return &mLoader; }

    bool mMulti = false;
    PresetDataId mCurrent;
    std::vector<PresetDataId> mSlots;
    std::map<std::string, std::string> mParameters;
    FakeLoader mLoader;
    int mConversions = 0;
};

// One preset to write and record.
struct SPresetSpec {
    // A spec names only what matters to its test. For example, a spec with just the name "axb" and
    // the type "Pad" gives a synth preset in pack "Bank" by "Ann", neither factory nor favourite,
    // in mode 0.
    std::string mName;
    int32_t mInstrument = kSynth;
    std::string mPack = "Bank";
    bool mFactory = false;
    std::string mType = "Lead";
    std::string mDesigner = "Ann";
    std::vector<std::string> mCharacteristics{};
    bool mFavorite = false;
    int32_t mMode = 0;
    // Parameter values by key. They can decide the variation recorded for the preset, as "Keyboard
    // Model" does for kStage.
    std::map<std::string, float> mValues{};
    std::map<std::string, std::string> mMetadata{};
    std::string mComment{};
};

class BrowserFixture : public ::testing::Test {
  protected:
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    // Built from mFolder, as is mPlaylistFile, and itself the base of mDatabasePath, so the
    // declaration order of these members matters.
    fs::path mRoot = mFolder / "presets";
    fs::path mPlaylistFile = mFolder / "User" / PlaylistFile::kFileName;
    std::string mDatabasePath = (mRoot / "db.db3").string();
    ProductTableCatalog mCatalog;
    FakeManager mManager;
    std::unique_ptr<PresetBrowserController> mController;
    FakePane mPanes[size_t(EFilterPane::kCount)];
    FakePlaylistPane mPlaylists;

    void SetUp() override
    {
        // The folders have to exist before the controller opens its database below mRoot.
        fs::create_directories(mRoot);
        fs::create_directories(mPlaylistFile.parent_path());
        PlaylistFile::SetPlaylistPaths(mPlaylistFile.string(), mRoot.string());
        mController = MakeController();
    }
    void TearDown() override
    {
        // The panes are declared after the controller and would be destroyed before it, so it is
        // released here by hand.
        mController.reset();
        PlaylistFile::SetPlaylistPaths("", "");
    }

    // Product 28 is included because it replaces kLegacy.
    static std::vector<std::string> InstrumentNames()
    {
        std::vector<std::string> names;
        for (int32_t id : {kHost, kSynth, kPiano, kOrgan, kLegacy, kStage, kSampler, 28})
            names.push_back(ProductTableAccess::GetProductLabel(id));
        return names;
    }

    // Replaces the fixture's controller by a fresh one that owner (the preset
    // side under test) keeps; gives it.
    template <typename Owner>
    PresetBrowserController* HandControllerTo(Owner& owner, bool readPlaylists,
                                              IBrowserPresetManager* manager = nullptr)
    {
        // Releases the old controller first, so that two never share the database file. From here
        // on Controller(), Db() and the helpers built on them have nothing to work on; the test
        // must use the returned pointer.
        mController.reset();
        auto controller = MakeController(600000, readPlaylists, manager);
        EXPECT_FALSE(controller->IsUpdateTaskRunning());
        // Taken before the move, which leaves the local pointer empty. The owner decides how long
        // it stays valid.
        PresetBrowserController* given = controller.get();
        owner.SetPresetBrowserController(std::move(controller));
        return given;
    }
    // The idle checks of timer 0 wait for idleWatchMs. The update reads the
    // playlist file unless readPlaylists is false; the fixture's manager
    // unless another is given.
    std::unique_ptr<PresetBrowserController> MakeController(int idleWatchMs = 600000, bool readPlaylists = true,
                                                            IBrowserPresetManager* manager = nullptr)
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        // The default of 600000 ms is ten minutes, so no idle check falls due in an ordinary test.
        options.mIdleWatchMs = idleWatchMs;
        // Captures the flag by value, because the controller runs these steps later and the
        // parameter may be gone by then.
        options.mUpdateSteps = [readPlaylists](PresetBrowserController& controller) {
            controller.updateAllVariations();
            if (readPlaylists)
                controller.ReloadPlaylistsFromFile();
        };
        auto controller = std::make_unique<PresetBrowserController>(mDatabasePath, manager ? manager : &mManager,
                                                                    InstrumentNames(), options);
        // The controller is handed out only once its update has ended, so that the update does not
        // mix with what the test does. EXPECT is needed because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(RunLoopUntil([&] { return !controller->IsUpdateTaskRunning(); }));
        return controller;
    }

    PresetBrowserController& Controller() { return *mController; }
    Database& Db() { return mController->GetDatabase(); }

    // Filter conditions such as the hiding of legacy products apply only once the panes are
    // attached; without this call a filter lists every preset.
    void AttachPanes()
    {
        // The playlists pane has an interface of its own, so its element of mPanes stays
        // unattached.
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (EFilterPane(i) != EFilterPane::kPlaylists)
                Controller().AttachFilterView(EFilterPane(i), &mPanes[i]);
        Controller().AttachPlaylistsFilter(&mPlaylists);
    }
    FakePane& Pane(EFilterPane pane) { return mPanes[size_t(pane)]; }

    static PresetData MakePreset(const SPresetSpec& spec)
    {
        PresetData preset;
        PresetDataId& id = preset.mId;
        id.mName = spec.mName;
        id.mPack = spec.mPack;
        id.mInstrumentId = spec.mInstrument;
        id.mIsFactory = spec.mFactory;
        id.mType = spec.mType;
        id.mSoundDesigner = spec.mDesigner;
        id.mCharacteristics = spec.mCharacteristics;
        id.mIsFavorite = spec.mFavorite;
        id.mMode = spec.mMode;
        id.mMetadata = spec.mMetadata;
        id.mComment = spec.mComment;
        // Has to come before UpdateInstrumentVariation, which can take the variation from these
        // values.
        preset.mFloatValues = spec.mValues;
        preset.UpdateInstrumentVariation();
        // Set a second time so that the mode of the spec holds whatever UpdateInstrumentVariation
        // leaves there.
        id.mMode = spec.mMode;
        return preset;
    }

    // Writes the preset file below the presets folder and records it in browser
    // as the preset manager does after a save; gives the written path.
    std::string WriteAndRecord(PresetBrowserController& browser, const SPresetSpec& spec)
    {
        const PresetData preset = MakePreset(spec);
        const std::string path = preset.mId.BuildFilePath(GetProductPresetsFolder(mRoot.string(), spec.mInstrument));
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        // A result above 0 means that the preset was recorded. A failure is reported, but the path
        // is still returned.
        EXPECT_GT(browser.AddOrUpdatePreset(preset.mId, path, 0, true), 0) << spec.mName;
        return path;
    }
    // Gives the normalized path, the form in which result rows carry it, so tests can compare the
    // two directly.
    std::string Save(const SPresetSpec& spec) { return NormalizePresetPath(WriteAndRecord(Controller(), spec)); }

    // The form in which the database stores a preset path (relative to the presets root).
    std::string StoredForm(const std::string& path) { return Controller().StoredPresetPath(path); }

    // The key of the row of a preset path (a file path or a stored one); 0 without a row.
    int64_t KeyOf(const std::string& path)
    {
        const std::string key = Value(Db(), "SELECT key_id FROM Preset_Id WHERE file_path = ?", {StoredForm(path)});
        // An empty value means no row, and std::stoll would throw on it.
        return key.empty() ? 0 : std::stoll(key);
    }

    // Keeps the list's order, so a comparison with expected names checks the sorting too.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const SPresetResultRow& row : mController->GetResultRows())
            names.push_back(row.mId.mName);
        return names;
    }

    // The default query: no search, both singles and multis, by name.
    void Filter(const std::string& text = "", int32_t firstKey = 1, bool firstDescending = false, int32_t secondKey = 0,
                bool favoritesFirst = false, int32_t selector = 2)
    {
        // The controller takes these arguments in another order than Filter does. Sort keys are 1
        // name, 2 type, 3 sound designer, 4 instrument, 5 pack and 6 featured, with 0 for none;
        // the second key is always ascending here.
        Controller().filterPresetList(text, favoritesFirst, selector, firstKey, firstDescending, secondKey, false);
    }
};

} // namespace DbTest
