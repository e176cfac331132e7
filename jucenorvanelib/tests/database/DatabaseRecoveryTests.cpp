// What the user set in the preset database (favourites, ratings, playlists)
// across a start that finds the file damaged, held by another connection or
// busy: a damaged file is rebuilt only once they are kept aside and they come
// back into the new file; a file that cannot be checked stays as it is, is
// read read-only, and is checked again later.
#include "BrowserFixture.h"

#include "PresetBrowser/KeptUserData.h"

using namespace DbTest;

namespace {

class DatabaseRecoveryTest : public BrowserFixture {
  protected:
    // A preset file of the host product; gives its path.
    std::string WritePreset(const std::string& name)
    {
        const PresetData preset = MakePreset({.mName = name, .mInstrument = kHost});
        const std::string path = preset.mId.BuildFilePath(GetProductPresetsFolder(mRoot.string(), kHost));
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
        return NormalizePresetPath(path);
    }

    // A controller running the product's own complete update.
    void Start(int idleWatchMs = 600000)
    {
        mController.reset();
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = idleWatchMs;
        mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
        ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    }

    // Three presets: "Lead" a favourite, "Pad" rated, both in the playlist
    // "Live set"; written to the playlist file as a close does.
    void SetUpTheUsersLibrary()
    {
        mLead = WritePreset("Lead");
        mPad = WritePreset("Pad");
        WritePreset("Bass");
        mController.reset();
        fs::remove(mDatabasePath);
        Start();
        ASSERT_EQ(Db().ExecuteBound("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Lead'", {}), 0);
        ASSERT_EQ(Db().ExecuteBound("UPDATE Preset_Id SET rating = 4.5 WHERE name = 'Pad'", {}), 0);
        Controller().CreateOrRenamePlaylist("Live set", 0);
        Controller().SetPlaylistEntry(mLead, 0, 0);
        Controller().SetPlaylistEntry(mPad, 0, 1);
        mController.reset();
    }

    // What the user set, as the database holds it.
    std::string UsersData()
    {
        std::string text = Value(Db(), "SELECT group_concat(name || ':' || favorite || ':' || rating, ' ') FROM "
                                       "(SELECT name, favorite, rating FROM Preset_Id WHERE favorite != 0 OR "
                                       "rating != 0 ORDER BY name)");
        for (const PlaylistItem& playlist : Controller().GetPlaylists()) {
            text += " | " + playlist.mName + ":";
            for (const PlaylistEntry& entry : Controller().GetPlaylistEntries(playlist.mIdx))
                if (!entry.mText.empty())
                    text += " " + std::to_string(entry.mIdx) + "=" + fs::path(entry.mText).filename().string();
        }
        return text;
    }

    // A damage SQLite's integrity check finds while every row still reads:
    // an index whose definition no longer matches what it holds.
    void DamageTheIndex()
    {
        Database database(mDatabasePath, false);
        ASSERT_EQ(database.Execute("PRAGMA writable_schema = ON"), 0);
        ASSERT_EQ(database.Execute("UPDATE sqlite_master SET sql = replace(sql, '(name, hide_in_browser', "
                                   "'(hide_in_browser, name') WHERE name = 'Preset_Id_browse'"),
                  0);
    }

    std::string mLead, mPad;
    const std::string kUsersData = "Lead:1:0.0 Pad:0:4.5 | Live set: 0=Lead 1=Pad";
};

} // namespace

// A damaged file is emptied and filled again from the preset folders; what the
// user set in it is read out of it first, kept beside it and put back, also
// when the playlist file is damaged too and the database held the only copy.
TEST_F(DatabaseRecoveryTest, ARebuiltDatabaseKeepsTheFavouritesRatingsAndPlaylists)
{
    for (const bool damagedPlaylistFile : {false, true}) {
        SCOPED_TRACE(damagedPlaylistFile ? "the playlist file damaged too" : "the playlist file intact");
        SetUpTheUsersLibrary();
        DamageTheIndex();
        {
            Database check(mDatabasePath, false);
            ASSERT_EQ(check.CheckIntegrity(), Database::Integrity::kDamaged);
        }
        if (damagedPlaylistFile)
            WriteFile(mPlaylistFile, "<rootnode><playlist idx=\"0\" name=\"Live");
        Start();
        EXPECT_EQ(Controller().GetDatabaseStart(), EDatabaseStart::kChecked);
        EXPECT_EQ(Db().CheckIntegrity(), Database::Integrity::kIntact) << "rebuilt";
        EXPECT_EQ(UsersData(), kUsersData);
        EXPECT_FALSE(fs::exists(KeptUserDataPath(mDatabasePath))) << "put back, the side file goes";
        mController.reset();
        SPlaylistFileContent content;
        ASSERT_TRUE(PlaylistFile::ParseFromFile(content));
        ASSERT_EQ(content.mPlaylists.size(), 1u);
        EXPECT_EQ(content.mPlaylists[0].mName, "Live set");
        EXPECT_EQ(content.mPlaylists[0].mPresets.size(), 2u);
        fs::remove(mPlaylistFile.string() + ".bad");
    }
}

// While what the user set cannot be kept aside (here a folder stands where
// the side file goes), a damaged file is not rebuilt.
TEST_F(DatabaseRecoveryTest, ADamagedFileStaysWhileWhatTheUserSetCannotBeKept)
{
    SetUpTheUsersLibrary();
    DamageTheIndex();
    fs::create_directories(KeptUserDataPath(mDatabasePath));
    LogRecorder log;
    Start();
    EXPECT_EQ(Controller().GetDatabaseStart(), EDatabaseStart::kUnchecked);
    EXPECT_TRUE(log.Contains("cannot be kept"));
    EXPECT_EQ(UsersData(), kUsersData);
    Database check(mDatabasePath, false);
    EXPECT_EQ(check.CheckIntegrity(), Database::Integrity::kDamaged) << "left as it was";
}

// A file another connection holds (here in exclusive locking mode, as a
// full disk's I/O errors would leave it unchecked too) is not judged: it is
// read read-only, nothing is written to it, and the idle timer checks it again
// once it is free, when the update runs as at a start.
TEST_F(DatabaseRecoveryTest, AFileThatCannotBeCheckedIsReadAsItIsAndCheckedAgainLater)
{
    SetUpTheUsersLibrary();
    const std::string organ = WritePreset("Organ");
    auto holder = std::make_unique<Database>(mDatabasePath, false);
    ASSERT_EQ(holder->Execute("PRAGMA locking_mode = EXCLUSIVE"), 0);
    ASSERT_EQ(holder->Execute("BEGIN EXCLUSIVE"), 0);
    ASSERT_EQ(holder->Execute("COMMIT"), 0);
    LogRecorder log;
    Start(20);
    EXPECT_EQ(Controller().GetDatabaseStart(), EDatabaseStart::kReadOnly);
    EXPECT_TRUE(log.Contains("could not be checked (5)"));
    EXPECT_EQ(UsersData(), kUsersData);
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Bass", "Lead", "Pad"})) << "listed as the file holds them";
    RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Controller().GetDatabaseStart(), EDatabaseStart::kReadOnly) << "checked again, still held";

    holder.reset();
    ASSERT_TRUE(RunLoopUntil([&] {
        return Controller().GetDatabaseStart() == EDatabaseStart::kChecked && !Controller().IsUpdateTaskRunning() &&
               !Controller().IsUpdatePending();
    }));
    EXPECT_EQ(UsersData(), kUsersData);
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Bass", "Lead", "Organ", "Pad"})) << "the update ran";
}

// A statement of the update that stayed busy (another instance writing at the
// same start) leaves its preset out of that pass: the folders are read again,
// and the preset is listed at this start, not at the next one.
TEST_F(DatabaseRecoveryTest, APresetLeftOutByABusyFileIsListedAtTheSameStart)
{
    WritePreset("Lead");
    mController.reset();
    fs::remove(mDatabasePath);
    int passes = 0;
    std::unique_ptr<Database> holder;
    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    options.mUpdateWatchMs = 5;
    options.mIdleWatchMs = 600000;
    options.mUpdateSteps = [&](PresetBrowserController& controller) {
        if (++passes == 1) {
            // The other instance writes while this pass runs, longer than it waits.
            holder = std::make_unique<Database>(mDatabasePath, false);
            holder->Execute("BEGIN IMMEDIATE");
            controller.GetDatabase().SetBusyTimeout(0);
            controller.RunCompleteUpdate();
            holder.reset();
            return;
        }
        controller.RunCompleteUpdate();
    };
    mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, InstrumentNames(), options);
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    EXPECT_EQ(passes, 2);
    Filter();
    EXPECT_EQ(RowNames(), std::vector<std::string>{"Lead"});
}

// A link at the playlist path that leads to nothing, or a link loop, is a
// file that cannot be read, not a missing one: the database's playlists stay
// and the link is never replaced.
TEST_F(DatabaseRecoveryTest, ALinkAtThePlaylistPathThatCannotBeReadKeepsThePlaylistsAndTheLink)
{
    SetUpTheUsersLibrary();
    for (const std::string kind : {"dangling", "loop"}) {
        SCOPED_TRACE(kind);
        fs::remove(mPlaylistFile);
        fs::create_symlink(kind == "loop" ? mPlaylistFile : mFolder / "nothing", mPlaylistFile);
        Start();
        EXPECT_EQ(UsersData(), kUsersData);
        mController.reset();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(mPlaylistFile)));
        EXPECT_FALSE(fs::exists(mFolder / "nothing"));
    }
}
