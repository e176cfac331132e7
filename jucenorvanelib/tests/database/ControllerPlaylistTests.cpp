// The controller's playlists: next index and position, the playlist file
// rewritten after each change, and the bundle export and import.
#include "BrowserFixture.h"

#include <atomic>
#include <thread>

using namespace DbTest;

namespace {

class ControllerPlaylistTest : public BrowserFixture {
  protected:
    void StartWithAHeldUpdate(std::atomic<bool>& release, bool readFileFirst);
};

std::vector<SPlaylistInfo> ReadPlaylistFile()
{
    SPlaylistFileContent content;
    PlaylistFile::ParseFromFile(content);
    return content.mPlaylists;
}

} // namespace

TEST_F(ControllerPlaylistTest, NextIndexAndNextPosition)
{
    const std::string lead = Save({.mName = "Lead"});
    EXPECT_EQ(Controller().GetNextPlaylistIndex(), 0);
    EXPECT_EQ(Controller().GetNextPlaylistPosition(0), -1) << "no such playlist";
    for (int32_t index : {0, 1, 5})
        Controller().CreateOrRenamePlaylist("P" + std::to_string(index), index);
    EXPECT_EQ(Controller().GetNextPlaylistIndex(), 6);

    EXPECT_EQ(Controller().GetPlaylistEntries(1).size(), 128u);
    EXPECT_EQ(Controller().CountPlaylistPresets(1), 0);
    EXPECT_EQ(Controller().GetNextPlaylistPosition(1), 0);
    Controller().SetPlaylistEntry(lead, 1, 0);
    Controller().SetPlaylistEntry(lead, 1, 5);
    EXPECT_EQ(Controller().CountPlaylistPresets(1), 2);
    EXPECT_EQ(Controller().GetNextPlaylistPosition(1), 6) << "position 1 is not reused";
    Controller().SetPlaylistEntry(lead, 1, 127);
    EXPECT_EQ(Controller().GetNextPlaylistPosition(1), -1) << "full";
    Controller().SetPlaylistEntry("", 1, 127);
    Controller().SetPlaylistEntry("/not/known", 1, 5);
    EXPECT_EQ(Controller().GetNextPlaylistPosition(1), 1);

    Controller().CreateOrRenamePlaylist("Last", 127);
    EXPECT_EQ(Controller().GetNextPlaylistIndex(), -1);
    Controller().CreateOrRenamePlaylist("", 9);
    Controller().CreateOrRenamePlaylist("Negative", -1);
    EXPECT_EQ(Controller().GetPlaylists().size(), 4u);

    // Renaming keeps the positions; a move to a used index leaves two there.
    Controller().CreateOrRenamePlaylist("Renamed", 1);
    EXPECT_EQ(Controller().GetPlaylists()[1].mName, "Renamed");
    EXPECT_EQ(Controller().CountPlaylistPresets(1), 1);
    Controller().MovePlaylist("Renamed", 1, 0);
    const auto playlists = Controller().GetPlaylists();
    EXPECT_EQ(std::count_if(playlists.begin(), playlists.end(), [](const PlaylistItem& p) { return p.mIdx == 0; }), 2);
}

TEST_F(ControllerPlaylistTest, ThePlaylistFileFollowsEveryChange)
{
    const std::string lead = Save({.mName = "Lead"});
    const std::string pad = Save({.mName = "Pad's 100%"});
    AttachPanes();
    PresetBrowserController& c = Controller();

    c.CreateOrRenamePlaylist("Live", 0);
    ASSERT_EQ(ReadPlaylistFile().size(), 1u);
    c.SetPlaylistEntry(lead, 0, 2);
    c.SetPlaylistEntry(pad, 0, 3);
    auto file = ReadPlaylistFile();
    ASSERT_EQ(file.at(0).mPresets.size(), 2u);
    EXPECT_EQ(file[0].mPresets[1].mPath, pad.substr(NormalizePresetPath(mRoot.string()).size()));
    c.RemovePresetFromPlaylist(lead, 0);
    EXPECT_EQ(ReadPlaylistFile().at(0).mPresets.size(), 1u);
    c.CreateOrRenamePlaylist("Other", 1);
    c.MovePlaylist("Other", 1, 4);
    EXPECT_EQ(ReadPlaylistFile().at(1).mIdx, 4);
    c.DeletePlaylist(0);
    EXPECT_EQ(ReadPlaylistFile().size(), 1u);
    c.DeleteAllPlaylists();
    EXPECT_TRUE(ReadPlaylistFile().empty());
    EXPECT_EQ(mPlaylists.mCountUpdates, 8);

    // Playlists of another product are not this product's, but a preset lists them all.
    PlaylistStore other(Db(), 5, c.GetPathForm());
    other.AddOrRenamePlaylist("Elsewhere", 0);
    other.SetPlaylistEntry(pad, 0, 1);
    c.CreateOrRenamePlaylist("Mine", 2);
    c.SetPlaylistEntry(pad, 2, 0);
    EXPECT_EQ(c.GetPlaylists().size(), 1u);
    const auto ofPreset = c.GetPlaylistsOfPreset(pad);
    ASSERT_EQ(ofPreset.size(), 2u);
    EXPECT_EQ(ofPreset[0].mText, "Elsewhere");
    EXPECT_EQ(ofPreset[1].mIdx, 2);
    EXPECT_TRUE(c.GetPlaylistsOfPreset("").empty());
}

// A new controller over a playlist file holding "Kept", whose database update
// reads the playlist file before or after it waits for `release`.
void ControllerPlaylistTest::StartWithAHeldUpdate(std::atomic<bool>& release, bool readFileFirst)
{
    mController.reset();
    WriteFile(mPlaylistFile, "<rootnode><playlist idx=\"0\" name=\"Kept\"/></rootnode>");
    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    options.mUpdateWatchMs = 5;
    options.mIdleWatchMs = 600000;
    options.mUpdateSteps = [&release, readFileFirst](PresetBrowserController& controller) {
        if (readFileFirst)
            controller.ReloadPlaylistsFromFile();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!readFileFirst)
            controller.ReloadPlaylistsFromFile();
    };
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
    RunLoopFor(std::chrono::milliseconds(50));
}

TEST_F(ControllerPlaylistTest, WhileTheUpdateRunsOnlyTheDatabaseChanges)
{
    std::atomic<bool> release{false};
    StartWithAHeldUpdate(release, true);
    Controller().CreateOrRenamePlaylist("New", 1);
    EXPECT_EQ(Controller().GetPlaylists().size(), 2u);
    EXPECT_EQ(ReadPlaylistFile().size(), 1u);
    release = true;
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    Controller().CreateOrRenamePlaylist("Newer", 1);
    ASSERT_EQ(ReadPlaylistFile().size(), 2u);
    EXPECT_EQ(ReadPlaylistFile()[1].mName, "Newer");
}

// A playlist made while the update runs, before it reads the playlist file:
// the update's sync with the file keeps it, and its end writes it to the file.
TEST_F(ControllerPlaylistTest, APlaylistMadeBeforeTheUpdateReadsTheFileIsKept)
{
    std::atomic<bool> release{false};
    StartWithAHeldUpdate(release, false);
    Controller().CreateOrRenamePlaylist("New", 1);
    release = true;
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    const auto playlists = Controller().GetPlaylists();
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_EQ(playlists[0].mName, "Kept");
    EXPECT_EQ(playlists[1].mName, "New");
    const auto file = ReadPlaylistFile();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1].mName, "New");
}

TEST_F(ControllerPlaylistTest, ImportFindsFreeIndexesAndRenamesPresetsThatExist)
{
    Save({.mName = "Taken", .mPack = "Playlist"});
    Save({.mName = "Taken_1", .mPack = "Playlist"});
    for (int32_t index = 0; index < 128; ++index)
        if (index != 7 && index != 9)
            Controller().CreateOrRenamePlaylist("P", index);

    auto incoming = [] {
        PresetData taken;
        taken.mId.mName = "Taken";
        taken.mId.mPack = "Playlist";
        taken.mId.mInstrumentId = kSynth;
        PresetData fresh = taken;
        fresh.mId.mName = "Fresh";
        return std::vector<PresetData>{taken, fresh};
    };
    const std::string takenPath = incoming()[0].mId.BuildFilePath(ProductTableAccess::GetProductLabel(kSynth));

    std::vector<PresetData> presets = incoming();
    std::vector<SPlaylistInfo> three = {{0, "A", {}}, {1, "B", {}}, {2, "C", {}}};
    LogRecorder log;
    EXPECT_FALSE(Controller().ImportPlaylist(presets, three));
    EXPECT_TRUE(presets.empty());
    EXPECT_TRUE(three.empty());
    EXPECT_EQ(log.Count("[Import Playlist] Not enough space to import playlist"), 1u);

    presets = incoming();
    std::vector<SPlaylistInfo> two = {{0, "A", {{0, takenPath}, {1, "Pelloran Zorv3/User/Playlist/Fresh"}}},
                                      {1, "B", {{5, takenPath}}}};
    ASSERT_TRUE(Controller().ImportPlaylist(presets, two));
    EXPECT_EQ(two[0].mIdx, 7);
    EXPECT_EQ(two[1].mIdx, 9);
    EXPECT_EQ(presets[0].mId.mName, "Taken_2");
    EXPECT_EQ(presets[1].mId.mName, "Fresh");
    const std::string renamed = presets[0].mId.BuildFilePath(ProductTableAccess::GetProductLabel(kSynth));
    EXPECT_EQ(two[0].mPresets[0].mPath, renamed);
    EXPECT_EQ(two[0].mPresets[1].mPath, "Pelloran Zorv3/User/Playlist/Fresh");
    EXPECT_EQ(two[1].mPresets[0].mPath, renamed);
    EXPECT_EQ(Controller().GetPlaylists().size(), 126u) << "the import writes nothing itself";

    std::vector<PresetData> none;
    std::vector<SPlaylistInfo> empty;
    EXPECT_TRUE(Controller().ImportPlaylist(none, empty));
}

TEST_F(ControllerPlaylistTest, ExportTurnsEveryPositionIntoAUserPresetOfThePackPlaylist)
{
    const std::string lead = Save({.mName = "Lead", .mPack = "Factory Bank", .mFactory = true});
    Controller().CreateOrRenamePlaylist("Live", 0);
    Controller().CreateOrRenamePlaylist("Empty", 1);
    Controller().SetPlaylistEntry(lead, 0, 3);
    Controller().SetPlaylistEntry(lead, 0, 8);
    std::vector<PresetData> presets;
    std::vector<SPlaylistInfo> playlists;
    Controller().ExportPlaylists(presets, playlists);
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_TRUE(playlists[1].mPresets.empty());
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_EQ(presets[0].mId.mPack, "Playlist");
    ASSERT_EQ(playlists[0].mPresets.size(), 2u);
    EXPECT_EQ(playlists[0].mPresets[1].mIdx, 8);
    EXPECT_EQ(playlists[0].mPresets[0].mPath, "Pelloran Zorv3/User/Playlist/Lead");
}
