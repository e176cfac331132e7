// Moving through presets: next and previous, the encoder's wrap-around and
// deferred load, MIDI and hardware selection, display texts, favourites,
// counts and the refill of the panes.
#include "BrowserFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace DbTest;

namespace {

class NavigationTest : public BrowserFixture {
  protected:
    std::vector<std::string> mPaths;

    // mPaths holds the paths of A to D by row, so mPaths[2] is C. P is left out of it and brings a
    // second instrument and type for the tests that need them.
    void SetUp() override
    {
        BrowserFixture::SetUp();
        for (const char* name : {"A", "B", "C", "D"})
            mPaths.push_back(Save({.mName = name}));
        Save({.mName = "P", .mInstrument = kPiano, .mType = "Standard"});
        Filter(); // A, B, C, D, P
    }

    // A playlist 0 holding A at 0 and C at 3, shown as the result rows.
    void ShowPlaylist()
    {
        Controller().CreateOrRenamePlaylist("Set", 0);
        Controller().SetPlaylistEntry(mPaths[0], 0, 0);
        // The gap at 1 and 2 and the empty tail from 4 to 127 are what the stepping tests have to
        // cross.
        Controller().SetPlaylistEntry(mPaths[2], 0, 3);
        Controller().SetPlaylistMode(true);
        Controller().FilterPlaylistPresets(0);
    }
};

} // namespace

TEST_F(NavigationTest, NextAndPreviousStopAtTheEnds)
{
    PresetBrowserController& c = Controller();
    // Without a current preset there is nothing to step back from, so the first row is taken. The
    // same call from row 0 then returns -1 and does not wrap.
    EXPECT_EQ(c.SelectPreviousPreset(), 0) << "no current preset: row 0";
    EXPECT_EQ(c.GetCurrentPresetId().mName, "A");
    EXPECT_EQ(c.SelectPreviousPreset(), -1);
    EXPECT_EQ(c.SelectNextPreset(), 1);
    EXPECT_EQ(c.GetCurrentPresetPath(), mPaths[1]);
    // Three steps from row 1 reach row 4, the last one. The step after that returns -1 and must
    // leave the current row where it was.
    for (int i = 0; i < 3; ++i)
        c.SelectNextPreset();
    EXPECT_EQ(c.GetCurrentRowIndex(), 4);
    EXPECT_EQ(c.SelectNextPreset(), -1);
    EXPECT_EQ(c.GetCurrentRowIndex(), 4);

    // In a playlist the empty positions are passed over and the pane follows.
    AttachPanes();
    ShowPlaylist();
    // Loading position 0 gives the steps a starting point in the new rows. The next step passes 1
    // and 2 and returns 3, the position itself and not a count of the presets passed.
    c.SelectAndLoadRow(0);
    EXPECT_EQ(c.SelectNextPreset(), 3);
    EXPECT_EQ(c.GetCurrentPresetId().mName, "C");
    EXPECT_EQ(mPlaylists.mSelectedEntry, 3);
    EXPECT_EQ(c.SelectPreviousPreset(), 0);
    // With no rows at all a step has no target and returns -1.
    c.ClearRows();
    EXPECT_EQ(c.SelectNextPreset(), -1);
}

TEST_F(NavigationTest, TheEncoderWrapsAndSkipsEmptyPositions)
{
    FakeView view(Controller());
    PresetBrowserController& c = Controller();
    // Row 4 is the last of the five, so one step forward wraps to row 0 and one step back returns
    // to row 4. Unlike SelectNextPreset, FindNextPreset moves the pending row and the highlight,
    // and the current preset stays empty.
    c.SetPendingRow(4);
    EXPECT_EQ(c.FindNextPreset(1), (PresetRowTexts{"A", "Pelloran"}));
    EXPECT_EQ(view.mHighlight, 0);
    EXPECT_EQ(c.FindNextPreset(-1).mName, "P");
    EXPECT_EQ(c.GetPendingRow(), 4);
    EXPECT_EQ(c.GetCurrentPresetId().mName, "") << "stepping loads nothing";

    ShowPlaylist();
    c.SetPendingRow(2);
    EXPECT_EQ(c.FindNextPreset(1).mName, "C");
    // From position 3 the search runs through the empty tail, wraps past 127 and stops at A on
    // position 0.
    EXPECT_EQ(c.FindNextPreset(1).mName, "A") << "positions 4 to 127 are empty";
    c.SetPendingRow(1);
    // A step of zero has no direction to search in: on the empty position 1 it gives empty texts
    // and stays there.
    EXPECT_EQ(c.FindNextPreset(0).mName, "");
    EXPECT_EQ(c.GetPendingRow(), 1);
    c.ClearRows();
    // Without rows there is nothing to wrap around, and the answer is a pair of empty texts.
    EXPECT_EQ(c.FindNextPreset(1), PresetRowTexts{});
}

TEST_F(NavigationTest, QuickEncoderStepsLoadOnlyTheLastRow)
{
    FakeView view(Controller());
    for (int i = 0; i < 3; ++i) {
        Controller().LoadNextPreset(1);
        // The pause must stay shorter than the delay of the deferred load. Otherwise a step would
        // load its own row before the next one arrives, and the check for no selected rows would
        // fail.
        RunLoopFor(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(view.mSelectedRows.empty());
    ASSERT_TRUE(RunLoopUntil([&] { return !view.mSelectedRows.empty(); }));
    // Running the loop a little longer gives a second, unwanted load the chance to show up before
    // the list is compared.
    RunLoopFor(std::chrono::milliseconds(50));
    // Three steps with nothing chosen end on row 3: counting starts as if row 0 were the current
    // one.
    EXPECT_EQ(view.mSelectedRows, (std::vector<int32_t>{3}));
    EXPECT_EQ(Controller().GetCurrentPresetId().mName, "D");
    // Once the load is done the pending row and the highlight are both back at -1, so a later step
    // does not start from an old pending row.
    EXPECT_EQ(Controller().GetPendingRow(), -1);
    EXPECT_EQ(view.mHighlight, -1);
}

TEST_F(NavigationTest, BankSelectAndProgramChange)
{
    AttachPanes();
    FakeView view(Controller());
    PresetBrowserController& c = Controller();
    EXPECT_FALSE(c.SelectPresetViaCC(0)) << "no playlist";
    Controller().CreateOrRenamePlaylist("Set", 0);
    Controller().CreateOrRenamePlaylist("Two", 2);
    // Playlists 0 and 2 exist and 1 does not, so the numbers used below are playlist indexes and
    // not places in a list. D is the only entry, at position 10.
    Controller().SetPlaylistEntry(mPaths[3], 2, 10);

    // The tab and the edited part are moved away from 0 first, so that the resets by a successful
    // bank select can be seen. Bank 5 has no playlist: the call is refused and the tab stays at 3.
    c.SelectCategoryTab(3);
    mManager.mMulti = true;
    c.SetMultiEditMode(1);
    EXPECT_FALSE(c.SelectPlaylistViaCC(5));
    EXPECT_EQ(c.GetCategoryTab(), 3u);
    EXPECT_TRUE(c.SelectPlaylistViaCC(2));
    EXPECT_EQ(c.GetCategoryTab(), 0u);
    EXPECT_EQ(c.GetEditedPart(), 0u);
    EXPECT_TRUE(c.IsPlaylistMode());
    EXPECT_EQ(c.GetCurrentPlaylistIndex(), 2);
    EXPECT_EQ(mPlaylists.mSelectedPlaylist, 2);
    // A playlist shows all its 128 positions as rows, empty ones included, so a program number can
    // serve directly as a row index.
    EXPECT_EQ(c.GetResultRows().size(), 128u);
    EXPECT_TRUE(mManager.mLoader.mRequests.empty()) << "a playlist is chosen, no preset loaded";

    EXPECT_TRUE(c.SelectPresetViaCC(10));
    ASSERT_EQ(mManager.mLoader.mRequests, (std::vector<std::string>{mPaths[3]}));
    EXPECT_EQ(mManager.mLoader.mSteps, 1);
    EXPECT_EQ(mManager.mLoader.mLastHost, 1);
    EXPECT_EQ(view.mListSelection, 10);
    EXPECT_TRUE(c.SelectPresetViaCC(11)) << "an empty position loads the current preset again";
    EXPECT_EQ(mManager.mLoader.mRequests.back(), mPaths[3]);
    // A number beyond the 128 positions is treated like an empty one. Programs 10, 11 and 500 each
    // sent one request, hence three.
    EXPECT_TRUE(c.SelectPresetViaCC(500));
    EXPECT_EQ(mManager.mLoader.mRequests.size(), 3u);
}

// A host's program list before any bank select (a fresh instance, a DAW's
// preset menu): the program is a position of the first playlist.
TEST_F(NavigationTest, AProgramChangeBeforeAnyBankSelectTakesTheFirstPlaylist)
{
    AttachPanes();
    PresetBrowserController& c = Controller();
    // No playlist sits at index 0, so the first playlist has to be the lowest one that exists,
    // here 2. Position 3 is filled in both playlists with different presets, and the loaded path
    // tells which one was used.
    Controller().CreateOrRenamePlaylist("Two", 2);
    Controller().CreateOrRenamePlaylist("Five", 5);
    Controller().SetPlaylistEntry(mPaths[1], 2, 3);
    Controller().SetPlaylistEntry(mPaths[2], 5, 3);
    ASSERT_EQ(c.GetCurrentPlaylistIndex(), -1);

    // The program change makes playlist 2 the current one by itself, besides loading B from it.
    EXPECT_TRUE(c.SelectPresetViaCC(3));
    EXPECT_EQ(c.GetCurrentPlaylistIndex(), 2);
    ASSERT_EQ(mManager.mLoader.mRequests, (std::vector<std::string>{mPaths[1]}));
    // A bank select chooses as before, and its playlist stays the current one.
    EXPECT_TRUE(c.SelectPlaylistViaCC(5));
    EXPECT_TRUE(c.SelectPresetViaCC(3));
    EXPECT_EQ(mManager.mLoader.mRequests.back(), mPaths[2]);
    // Its playlist gone, the programs come from the first one again.
    Controller().DeletePlaylist(5);
    // Playlist 5 was current when it was deleted. Its index must not be kept, and the choice falls
    // back to 2, where position 3 holds B.
    EXPECT_TRUE(c.SelectPresetViaCC(3));
    EXPECT_EQ(c.GetCurrentPlaylistIndex(), 2);
    EXPECT_EQ(mManager.mLoader.mRequests.back(), mPaths[1]);
}

// While another instance brings the database up to date, a position without
// a preset may be one that is not listed yet: the change is refused, so that
// the plug-in holds it until the update ends, instead of loading the current
// preset again. A listed position loads at once.
TEST_F(NavigationTest, AnEmptyPositionWaitsWhileTheDatabaseIsBeingUpdated)
{
    ShowPlaylist();
    // The fixture's own controller is gone before the blocked one is built on the same database
    // file.
    mController.reset();
    // The flag is atomic because the update steps may read it on another thread while the test
    // sets it.
    std::atomic<bool> release{false};
    SPresetBrowserControllerOptions blocked;
    blocked.mProducts = &mCatalog;
    blocked.mUpdateWatchMs = 5;
    blocked.mIdleWatchMs = 600000;
    blocked.mUpdateSteps = [&release](PresetBrowserController&) {
        // The update cannot end until the flag is set, which holds the database in the state of
        // being updated for as long as the checks need it.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto updating = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), blocked);
    // Whatever check fails, the blocked update ends before its controller goes.
    const struct Release {
        std::atomic<bool>& mFlag;
        // Locals are destroyed in reverse order, so this object has to be declared after updating:
        // its flag is then set before that controller is destroyed. A failed ASSERT leaves the
        // function early and relies on this too.
        ~Release() { mFlag = true; }
    } releaseOnExit{release};
    SPresetBrowserControllerOptions waiting = blocked;
    waiting.mIdleWatchMs = 5;
    // The copied options still hold the blocking steps, and they are cleared here so that the
    // second controller does not wait on the flag as well.
    waiting.mUpdateSteps = nullptr;
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), waiting);
    ASSERT_TRUE(Controller().IsUpdatePending());

    PresetBrowserController& c = Controller();
    ASSERT_TRUE(c.SelectPlaylistViaCC(0));
    // Position 1 is empty in the playlist. The false result tells the caller that nothing was
    // done, and the loader must have seen no request.
    EXPECT_FALSE(c.SelectPresetViaCC(1)) << "not listed yet: held";
    EXPECT_TRUE(mManager.mLoader.mRequests.empty());
    // Position 3 already lists C, so it need not wait although the update is still blocked.
    EXPECT_TRUE(c.SelectPresetViaCC(3));
    ASSERT_EQ(mManager.mLoader.mRequests, (std::vector<std::string>{mPaths[2]}));

    release = true;
    // Two things have to happen: the first controller's task ends, and the second one notices it.
    // Waiting for the first alone could leave IsUpdatePending true for the next check.
    ASSERT_TRUE(RunLoopUntil([&] { return !updating->IsUpdateTaskRunning() && !c.IsUpdatePending(); }));
    updating.reset();
    // The same program that was refused above is now accepted. C was loaded last, so it is C that
    // is requested again.
    EXPECT_TRUE(c.SelectPresetViaCC(1)) << "once the update is done an empty position loads the current preset";
    EXPECT_EQ(mManager.mLoader.mRequests.back(), mPaths[2]);
}

TEST_F(NavigationTest, PartButtons)
{
    PresetBrowserController& c = Controller();
    mManager.mCurrent.mName = "Lead";
    mManager.mCurrent.mInstrumentId = kSynth;
    std::string text;
    // While a single preset is loaded, part 0 is refused. Part 1 is accepted but stands for the
    // single itself: the edited part remains 0 and the text names the current preset.
    EXPECT_FALSE(c.SelectPartViaCC(0, text));
    EXPECT_TRUE(c.SelectPartViaCC(1, text));
    EXPECT_EQ(c.GetEditedPart(), 0u);
    EXPECT_EQ(text, "Pelloran:\n*Lead");
    EXPECT_TRUE(c.SelectPartViaCC(2, text));
    // Choosing part 2 needs a multi, so the single is converted once. After that part 0 is
    // accepted too and leads back to the whole multi.
    EXPECT_EQ(mManager.mConversions, 1);
    EXPECT_EQ(c.GetEditedPart(), 2u);
    EXPECT_EQ(text, "Part2 Preset:\nBrowse to load");
    EXPECT_TRUE(c.SelectPartViaCC(0, text));
    EXPECT_EQ(c.GetEditedPart(), 0u);
    EXPECT_EQ(text, "Polyvault:\nMulti in progress");
}

TEST_F(NavigationTest, CategoryShortcuts)
{
    AttachPanes();
    FakeView view(Controller());
    PresetBrowserController& c = Controller();
    // A pack is selected beforehand so that the shortcut can be seen to drop the filters left from
    // earlier.
    Pane(EFilterPane::kPacks).mSelected = {"Bank"};
    EXPECT_TRUE(c.SelectCategoryViaController(2));
    EXPECT_EQ(c.GetCategoryTab(), 2u);
    EXPECT_EQ(view.mTabSignals.back(), 2u);
    EXPECT_TRUE(Pane(EFilterPane::kPacks).mSelected.empty());
    EXPECT_EQ(view.mSortResets, 1);
    EXPECT_EQ(Pane(EFilterPane::kVariations).mOpened, 1);
    // The variations pane is opened and gets the products of the shortcut as its selection, which
    // narrows the results before the first row is loaded.
    EXPECT_EQ(Pane(EFilterPane::kVariations).mSelected, (std::vector<std::string>{"Strumek", "Corvell", "Brisant"}));
    EXPECT_FALSE(c.IsPlaylistMode());
    EXPECT_EQ(mManager.mLoader.mRequests.size(), 1u) << "the first row of the new results is loaded";

    c.SelectCategoryViaController(5);
    // The shortcut number is not the tab number: 5 opens tab 1 with the type Bass selected, and 9
    // opens tab 4.
    EXPECT_EQ(c.GetCategoryTab(), 1u);
    EXPECT_EQ(Pane(EFilterPane::kTypes).mSelected, (std::vector<std::string>{"Bass"}));
    // Counted after shortcut 5, whatever that one loaded, so the comparison covers shortcut 0
    // alone, which returns to tab 0 without a load.
    const size_t loads = mManager.mLoader.mRequests.size();
    c.SelectCategoryViaController(0);
    EXPECT_EQ(c.GetCategoryTab(), 0u);
    EXPECT_EQ(mManager.mLoader.mRequests.size(), loads);
    c.SelectCategoryViaController(9);
    EXPECT_EQ(c.GetCategoryTab(), 4u);
}

TEST_F(NavigationTest, DisplayTexts)
{
    PresetBrowserController& c = Controller();
    EXPECT_EQ(c.GetDisplayHeader(""), "Preset");
    // Headers are cut to 15 characters. A part prefix counts towards them: "Part2 " takes 6 and
    // leaves 9 for the name, giving "Part2 Twenty ch".
    EXPECT_EQ(c.GetDisplayHeader("A name of twenty ch"), "A name of twent");
    mManager.mMulti = true;
    c.SetMultiEditMode(2);
    EXPECT_EQ(c.GetDisplayHeader("Twenty characters!!!"), "Part2 Twenty ch");
    EXPECT_EQ(c.GetDisplayHeader(""), "Part2 Preset");
    c.SetMultiEditMode(0);

    PresetDataId one;
    one.mName = "Piano Part";
    one.mInstrumentId = kPiano;
    mManager.mCurrent.mName = "My Multi";
    mManager.mCurrent.mInstrumentId = kHost;
    // Index 0 of GetSlotDisplayName is the current preset and index 1 the first entry here, so the
    // second, empty entry answers to index 2.
    mManager.mSlots = {one, PresetDataId()};
    EXPECT_EQ(c.GetSlotDisplayName(0), "Polyvault:\n*My Multi");
    EXPECT_EQ(c.GetSlotDisplayName(1), "Brisant:\n*Piano Part");
    EXPECT_EQ(c.GetSlotDisplayName(2), "Preset:\nBrowse to load");
    // Index 3 lies past the two slots and gives the same text as an empty slot.
    EXPECT_EQ(c.GetSlotDisplayName(3), "Preset:\nBrowse to load");
    mManager.mMulti = false;
    mManager.mSlots = {one};
    // The name still comes from the current preset, while the product is taken from the first
    // slot, since the preset's own instrument is the host.
    EXPECT_EQ(c.GetSlotDisplayName(0), "Brisant:\n*My Multi") << "a single on the host shows its slot's product";

    // The row naming the current preset carries the star, and another row does not. An empty
    // header becomes "Preset", as in GetDisplayHeader.
    EXPECT_EQ(c.GetRowDisplayText({"My Multi", "Polyvault"}, "Polyvault"), "Polyvault:\n*My Multi");
    EXPECT_EQ(c.GetRowDisplayText({"Other", "Polyvault"}, ""), "Preset:\nOther");
}

TEST_F(NavigationTest, FavouritesKeepTheDatabaseAndTheFilesInAgreement)
{
    const std::string factory = Save({.mName = "F", .mPack = "Factory Bank", .mFactory = true});
    auto key = [&](const std::string& path) { return std::to_string(KeyOf(path)); };
    // Reads the mark as a later load would see it. For a factory preset that includes the side
    // file, which is why the mark can be true while the preset file has not changed.
    auto fileFavorite = [](const std::string& path) {
        PresetData preset;
        EXPECT_TRUE(PresetData::ReadPresetFile(path, preset, false, false)) << path;
        return preset.mId.mIsFavorite;
    };
    auto rowFavorite = [&](const std::string& path) {
        // Paths are looked up in the form the database stores, which StoredForm produces. The raw
        // path might find no row and read as not a favourite.
        return Value(Db(), "SELECT favorite FROM Preset_Id WHERE file_path = ?", {StoredForm(path)}) == "1";
    };

    // An empty selection must pass without effect.
    Controller().SetFavorite({}, true);
    fs::remove(mPaths[1]);
    LogRecorder log;
    Controller().SetFavorite({key(mPaths[0]), key(mPaths[1]), key(mPaths[2])}, true);
    EXPECT_EQ(log.Count("[PresetBrowserController::SetFavorite] Cannot read preset " + mPaths[1]), 1u);
    EXPECT_TRUE(rowFavorite(mPaths[0]));
    EXPECT_TRUE(fileFavorite(mPaths[0]));
    EXPECT_FALSE(rowFavorite(mPaths[1])) << "its file could not follow";
    // The keys are handled in order and the work ends at the first file that cannot be read. A is
    // marked in both places, B fails, and C stays unmarked although its own file is intact.
    EXPECT_FALSE(rowFavorite(mPaths[2]));
    EXPECT_FALSE(fileFavorite(mPaths[2]));

    // A factory preset keeps its mark in its side file, its preset file untouched.
    const std::string before = ReadFile(factory);
    Controller().SetFavorite({key(factory)}, true);
    EXPECT_TRUE(rowFavorite(factory));
    EXPECT_EQ(ReadFile(factory), before);
    EXPECT_TRUE(fileFavorite(factory));
    EXPECT_TRUE(fs::exists(GetFactoryModifiedInfoPath(factory)));

    // A file that cannot be written keeps its old flag in both.
    fs::remove(GetFactoryModifiedInfoPath(factory));
    // Writing a file below the side file's path puts a directory in its place, so the side file
    // can no longer be written. The entry inside keeps the directory from being removed as an
    // empty one.
    WriteFile(fs::path(GetFactoryModifiedInfoPath(factory)) / "blocker", "x");
    Controller().SetFavorite({key(factory)}, false);
    EXPECT_GE(log.Count("Cannot write preset " + factory), 1u);
    // The request was to clear the mark. Since the file could not follow, the row still holds the
    // mark set earlier.
    EXPECT_TRUE(rowFavorite(factory));
}

TEST_F(NavigationTest, CountsAndTheRefillOfThePanes)
{
    PresetBrowserController& c = Controller();
    Save({.mName = "Old", .mInstrument = kLegacy, .mType = "Standard"});
    Save({.mName = "Sampler", .mInstrument = kSampler});
    // The five presets of SetUp and these two make seven. The legacy and sampler presets are left
    // out of the visible count.
    EXPECT_EQ(c.CountAllPresets(), 7u);
    EXPECT_EQ(c.CountVisiblePresets(), 5u);
    // The count follows what another connection commits and what this one writes.
    {
        Database other(mDatabasePath);
        // Copies the row of B under a new name and path through a second connection, behind the
        // controller's back. A count remembered from the call above would still say 5.
        ASSERT_EQ(other.Execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                                "time_last_save) SELECT 'B2', type, instrument_key, sound_designer, pack, "
                                "file_path || '.2', time_last_save FROM Preset_Id WHERE name = 'B'"),
                  0);
    }
    EXPECT_EQ(c.CountVisiblePresets(), 6u);
    ASSERT_EQ(Db().Execute("DELETE FROM Preset_Id WHERE name = 'B2'"), 0);
    EXPECT_EQ(c.CountVisiblePresets(), 5u);
    c.ReserveResultRows();
    EXPECT_GE(c.GetResultRows().capacity(), 10u);

    // A null playlists pane is refused with an exception at the time of attaching.
    EXPECT_THROW(c.AttachPlaylistsFilter(nullptr), std::runtime_error);
    for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
        if (EFilterPane(i) != EFilterPane::kPlaylists)
            c.AttachFilterView(EFilterPane(i), &mPanes[i]);
    c.Refilter(true);
    EXPECT_EQ(Pane(EFilterPane::kTypes).mFills, 0) << "the playlists pane is missing";

    c.AttachPlaylistsFilter(&mPlaylists);
    EXPECT_EQ(mPlaylists.mMaxLength, 21u);
    EXPECT_EQ(mPlaylists.mAllowed, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'");
    // Created in reverse, so the order expected below cannot come from the order of creation.
    c.CreateOrRenamePlaylist("B list", 1);
    c.CreateOrRenamePlaylist("A list", 0);
    c.SelectCategoryTab(2);
    // P is the one visible preset of this tab, so its type and pack are all that the panes offer.
    // The legacy preset has the same type but adds nothing.
    EXPECT_EQ(Pane(EFilterPane::kTypes).mAvailable, (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(Pane(EFilterPane::kPacks).mAvailable, (std::vector<std::string>{"Bank"}));
    EXPECT_EQ(mPlaylists.mAvailable, (std::vector<std::string>{"A list", "B list"}));
    EXPECT_TRUE(Pane(EFilterPane::kTypes).mContainerVisible);
    EXPECT_TRUE(Pane(EFilterPane::kVariations).mContainerVisible);
    EXPECT_FALSE(Pane(EFilterPane::kVariationsBottom).mContainerVisible);
    c.SelectCategoryTab(0);
    EXPECT_FALSE(Pane(EFilterPane::kTypes).mContainerVisible);
    // Tab 0 hides the types pane but still fills it, now with the types of all visible presets:
    // Lead from A to D, Standard from P.
    EXPECT_EQ(Pane(EFilterPane::kTypes).mAvailable, (std::vector<std::string>{"Lead", "Standard"}));

    c.SetPlaylistEntry(mPaths[1], 0, 0);
    c.SetPlaylistMode(true);
    c.FilterPlaylistPresets(0);
    // The rows are emptied so that what follows can only come from Refilter. In playlist mode it
    // must bring back the 128 positions of the current playlist, with B at 0, and not the filtered
    // presets.
    c.ClearRows();
    c.Refilter(true);
    EXPECT_EQ(c.GetResultRows().size(), 128u);
    EXPECT_EQ(c.GetResultRows()[0].mId.mName, "B");
}
