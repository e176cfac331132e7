// The user's playlist file on a start without a preset database: the complete
// update brings its playlists into the new database, and the file is never
// rewritten with fewer playlists than it held.
#include "BrowserFixture.h"

#include <atomic>
#include <thread>

using namespace DbTest;

namespace {

class PlaylistFirstStartTest : public BrowserFixture {
  protected:
    // A preset file of the host product below the presets folder; gives its
    // path as the playlist file names it (relative to the presets folder).
    std::string WritePreset(const std::string& name)
    {
        const PresetData preset = MakePreset({.mName = name, .mInstrument = kHost});
        const std::string path = preset.mId.BuildFilePath(GetProductPresetsFolder(mRoot.string(), kHost));
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        return NormalizePresetPath(path).substr(NormalizePresetPath(mRoot.string()).size());
    }

    // Drops the fixture's controller and its database: the next controller
    // starts as the first instance after an install does.
    void RemoveDatabase()
    {
        mController.reset();
        fs::remove(mDatabasePath);
        ASSERT_FALSE(fs::exists(mDatabasePath));
    }

    // A controller running the product's own complete update.
    void StartWithTheCompleteUpdate()
    {
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
        ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    }

    // idx|name|path,path... of every playlist of the file.
    static std::vector<std::string> FilePlaylists()
    {
        SPlaylistFileContent content;
        PlaylistFile::ParseFromFile(content);
        std::vector<std::string> lists;
        for (const SPlaylistInfo& playlist : content.mPlaylists) {
            std::string text = std::to_string(playlist.mIdx) + "|" + playlist.mName + "|";
            for (const SPresetInfo& item : playlist.mPresets)
                text += std::to_string(item.mIdx) + "=" + item.mPath + ",";
            lists.push_back(text);
        }
        return lists;
    }
};

} // namespace

TEST_F(PlaylistFirstStartTest, APlaylistFileBeforeTheFirstStartIsListedAndKeptAfterClosing)
{
    const std::string lead = WritePreset("Lead");
    const std::string pad = WritePreset("Pad");
    RemoveDatabase();
    WriteFile(mPlaylistFile, "<rootnode>\n"
                             "  <playlist idx=\"0\" name=\"Stage\">\n"
                             "    <item idx=\"0\" path=\"" +
                                 lead +
                                 "\"/>\n"
                                 "    <item idx=\"3\" path=\"" +
                                 pad +
                                 "\"/>\n"
                                 "  </playlist>\n"
                                 "  <playlist idx=\"2\" name=\"Empty\"/>\n"
                                 "</rootnode>\n");
    const std::vector<std::string> before = FilePlaylists();
    ASSERT_EQ(before.size(), 2u);

    StartWithTheCompleteUpdate();
    const std::vector<PlaylistItem> playlists = Controller().GetPlaylists();
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_EQ(playlists[0].mName, "Stage");
    EXPECT_EQ(playlists[1].mIdx, 2);
    const std::vector<PlaylistEntry> entries = Controller().GetPlaylistEntries(0);
    ASSERT_EQ(entries.size(), 128u);
    EXPECT_EQ(entries[0].mText, NormalizePresetPath(mRoot.string()) + lead);
    EXPECT_EQ(entries[3].mText, NormalizePresetPath(mRoot.string()) + pad);
    EXPECT_EQ(Controller().CountPlaylistPresets(0), 2);

    mController.reset();
    EXPECT_EQ(FilePlaylists(), before);
}

// A damaged playlist file is kept as a copy and the database's playlists, with
// the edits made since, go to a new file: a playlist added after the damage
// comes back after the database is rebuilt.
TEST_F(PlaylistFirstStartTest, AnUnreadablePlaylistFileIsKeptAsACopyAndNothingIsLost)
{
    const std::string lead = WritePreset("Lead");
    RemoveDatabase();
    StartWithTheCompleteUpdate();
    Controller().CreateOrRenamePlaylist("Stage", 0);
    Controller().SetPlaylistEntry(NormalizePresetPath(mRoot.string()) + lead, 0, 0);
    mController.reset();
    const std::vector<std::string> stage = {"0|Stage|0=" + lead + ","};
    ASSERT_EQ(FilePlaylists(), stage);

    const std::string broken =
        "<rootnode>\n  <playlist idx=\"0\" name=\"Stage\">\n    <item idx=\"0\" path=\"" + lead + "\"/>\n  <playlist\n";
    WriteFile(mPlaylistFile, broken);
    LogRecorder log;
    StartWithTheCompleteUpdate();
    EXPECT_TRUE(log.Contains("Error on parse playlist file"));
    EXPECT_EQ(ReadFile(mPlaylistFile.string() + ".bad"), broken);
    EXPECT_EQ(FilePlaylists(), stage) << "the database's playlists are written to a new file";
    Controller().CreateOrRenamePlaylist("Added later", 5);
    mController.reset();
    const std::vector<std::string> both = {"0|Stage|0=" + lead + ",", "5|Added later|"};
    EXPECT_EQ(FilePlaylists(), both);
    EXPECT_EQ(ReadFile(mPlaylistFile.string() + ".bad"), broken);

    RemoveDatabase();
    StartWithTheCompleteUpdate();
    const std::vector<PlaylistItem> playlists = Controller().GetPlaylists();
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_EQ(playlists[1].mName, "Added later");
    EXPECT_EQ(Controller().CountPlaylistPresets(0), 1);

    // A second damage keeps its own copy beside the first.
    mController.reset();
    WriteFile(mPlaylistFile, "<rootnode><playlist");
    StartWithTheCompleteUpdate();
    EXPECT_EQ(ReadFile(mPlaylistFile.string() + ".bad"), broken);
    EXPECT_EQ(ReadFile(mPlaylistFile.string() + ".bad-1"), "<rootnode><playlist");
    EXPECT_EQ(FilePlaylists(), both);
}

// Closing an instance right after it opened: the update stops inside the
// playlist sync and the file, which the database then holds only partly, is
// not rewritten.
TEST_F(PlaylistFirstStartTest, ClosingDuringThePlaylistSyncKeepsTheFile)
{
    const std::string lead = WritePreset("Lead");
    std::string text = "<rootnode>\n";
    for (int playlist = 0; playlist < 100; ++playlist) {
        text += "  <playlist idx=\"" + std::to_string(playlist) + "\" name=\"P" + std::to_string(playlist) + "\">\n";
        for (int position = 0; position < 100; ++position)
            text += "    <item idx=\"" + std::to_string(position) + "\" path=\"" + lead + "\"/>\n";
        text += "  </playlist>\n";
    }
    text += "</rootnode>\n";
    RemoveDatabase();
    WriteFile(mPlaylistFile, text);
    const std::vector<std::string> before = FilePlaylists();

    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    options.mUpdateWatchMs = 5;
    options.mIdleWatchMs = 600000;
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().GetPlaylists().empty() || !Controller().IsUpdateTaskRunning(); }));
    mController.reset();
    EXPECT_EQ(FilePlaylists(), before);
}

// A second instance waits for the first one's update; that update ends
// without reading the playlist file (stopped, or the instance closed early).
// Once the lock is free, the waiting instance reads the file itself before
// it may rewrite it.
TEST_F(PlaylistFirstStartTest, AnInstanceWaitingForAnotherUpdateReadsTheFileItself)
{
    // A database that records the preset but never took the file's playlists.
    mController = MakeController(600000, false);
    const std::string lead =
        Save({.mName = "Lead", .mInstrument = kHost}).substr(NormalizePresetPath(mRoot.string()).size());
    mController.reset();
    WriteFile(mPlaylistFile, "<rootnode><playlist idx=\"1\" name=\"Stage\"><item idx=\"0\" path=\"" + lead +
                                 "\"/></playlist></rootnode>");
    const std::vector<std::string> before = FilePlaylists();

    std::atomic<bool> release{false};
    SPresetBrowserControllerOptions first;
    first.mProducts = &mCatalog;
    first.mUpdateWatchMs = 5;
    first.mIdleWatchMs = 600000;
    first.mUpdateSteps = [&release](PresetBrowserController&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto updating = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), first);
    SPresetBrowserControllerOptions second = first;
    second.mIdleWatchMs = 5;
    second.mUpdateSteps = nullptr;
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), second);
    ASSERT_FALSE(Controller().IsUpdateTaskRunning());
    ASSERT_TRUE(Controller().IsUpdatePending());

    release = true;
    ASSERT_TRUE(RunLoopUntil([&] { return !updating->IsUpdateTaskRunning() && !Controller().IsUpdatePending(); }));
    updating.reset();
    ASSERT_EQ(Controller().GetPlaylists().size(), 1u);
    EXPECT_EQ(Controller().CountPlaylistPresets(1), 1);
    mController.reset();
    EXPECT_EQ(FilePlaylists(), before);
}
