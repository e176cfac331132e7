// Where the product writes: every user file under the per-user data folder,
// never in the bundle; a file left in the bundle by an older version brought
// over once; a data folder that cannot be written.
#include "PathTools.h"
#include "ResTestSupport.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace Norvane;
namespace fs = boost::filesystem;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(UserData, EveryKindLiesUnderTheDataFolderWithItsName)
{
    ResTest::TempDir dir;
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", (dir / "root").c_str());
    Resources resources;
    const std::string product = dir / ("root/Norvane/" + resources.GetProductName());
    const std::string maker = dir / "root/Norvane";
    const struct {
        UserData what;
        std::string path;
        bool folder;
    } cases[] = {
        {UserData::kPreferences, product + "/tmp/plugin.pref.xml", false},
        {UserData::kMidiConfigurations, product + "/tmp/plugin.prefmidi.xml", false},
        {UserData::kTemporaryFolder, product + "/tmp", true},
        {UserData::kPresetsFolder, maker + "/Presets", true},
        {UserData::kPlaylists, maker + "/Presets/User/plugin.playlist.xml", false},
        {UserData::kSamplesFolder, maker + "/Samples", true},
        {UserData::kComputedSamples, maker + "/ComputedSamples", true},
        {UserData::kSoundDesignMode, maker + "/sounddesignmode.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resources.GetUserDataPath(c.what), c.path);
    EXPECT_FALSE(fs::exists(maker)) << "nothing is made before a writer asks";
    for (const auto& c : cases) {
        // A writer gets the folder that holds its file, or its folder.
        EXPECT_EQ(resources.PrepareUserFile(c.what), c.path);
        EXPECT_TRUE(fs::is_directory(c.folder ? c.path : GetParentFolder(c.path))) << c.path;
        EXPECT_EQ(Resources::UserDataPath("", "x", c.what), "");
    }

    // The bundle is the folder above the resources folder; only read.
    EXPECT_EQ(resources.GetBundleFolder(), "");
    EXPECT_EQ(resources.GetFactoryPresetsFolder(), "");
    resources.SetResourcesFolder(dir / "Polyvault.vst3/Contents/x86_64-linux");
    EXPECT_EQ(resources.GetBundleFolder(), dir / "Polyvault.vst3/Contents");
    EXPECT_EQ(resources.GetFactoryPresetsFolder(), dir / "Polyvault.vst3/Contents/preset");
    EXPECT_FALSE(fs::exists(dir / "Polyvault.vst3"));
}

TEST(UserData, AFileLeftInTheBundleIsCopiedOnceAndLeftAsItIs)
{
    ResTest::TempDir dir;
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", (dir / "root").c_str());
    Resources resources;
    resources.SetResourcesFolder(dir / "bundle/x86_64-linux");
    const std::string oldPreferences = dir / "bundle/tmp/plugin.pref.xml";
    const std::string oldPlaylists = dir / "bundle/User/plugin.playlist.xml";
    ResTest::WriteFile(oldPreferences, "<rootnode>old</rootnode>");
    ResTest::WriteFile(oldPlaylists, "<rootnode>old lists</rootnode>");
    const std::time_t oldTime = fs::last_write_time(oldPreferences) - 100;
    fs::last_write_time(oldPreferences, oldTime);

    const std::string preferences = resources.FindUserFile(UserData::kPreferences);
    EXPECT_EQ(preferences, resources.GetUserDataPath(UserData::kPreferences));
    EXPECT_EQ(Read(preferences), "<rootnode>old</rootnode>");
    EXPECT_EQ(Read(oldPreferences), "<rootnode>old</rootnode>");
    EXPECT_EQ(fs::last_write_time(oldPreferences), oldTime);

    // Once: the user's later changes stay, and a removed copy does not come back.
    ResTest::WriteFile(preferences, "<rootnode>mine</rootnode>");
    EXPECT_EQ(Read(resources.PrepareUserFile(UserData::kPreferences)), "<rootnode>mine</rootnode>");
    fs::remove(preferences);
    resources.FindUserFile(UserData::kPreferences);
    EXPECT_FALSE(fs::exists(preferences));
    EXPECT_FALSE(resources.MigrateOnce(oldPreferences, preferences, kMaxSettingsFileBytes));

    // A file already in its new place is never replaced by the old one.
    const std::string playlists = resources.GetUserDataPath(UserData::kPlaylists);
    ResTest::WriteFile(playlists, "<rootnode>new lists</rootnode>");
    EXPECT_EQ(Read(resources.FindUserFile(UserData::kPlaylists)), "<rootnode>new lists</rootnode>");
    EXPECT_EQ(Read(oldPlaylists), "<rootnode>old lists</rootnode>");

    // Nothing but the migrated files and the record of them was written.
    size_t files = 0;
    for (fs::recursive_directory_iterator it(dir / "root"), end; it != end; ++it)
        files += fs::is_regular_file(it->path());
    EXPECT_EQ(files, 2u) << "the playlists and the record";
}

TEST(UserData, AnUnwritableDataFolderIsOneErrorAndWritersGetNoPath)
{
    ResTest::TempDir dir;
    ResTest::WriteFile(dir / "file", "a file where the data root's folder should be");
    ResTest::LogCapture log;
    {
        ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", (dir / "file/root").c_str());
        Resources resources;
        resources.SetResourcesFolder(dir / "bundle/x86_64-linux");
        ResTest::WriteFile(dir / "bundle/tmp/plugin.pref.xml", "<rootnode/>");
        for (const UserData what : {UserData::kPreferences, UserData::kMidiConfigurations, UserData::kPresetsFolder,
                                    UserData::kPlaylists, UserData::kTemporaryFolder})
            EXPECT_EQ(resources.PrepareUserFile(what), "");
        EXPECT_FALSE(resources.IsUserDataWritable());
        // Readers still learn where the files would be.
        EXPECT_EQ(resources.FindUserFile(UserData::kPreferences), dir / "file/root/Norvane/" +
                                                                     resources.GetProductName() +
                                                                     "/tmp/plugin.pref.xml");
        EXPECT_EQ(log.Count("cannot be written"), 1u) << log.All();
        EXPECT_TRUE(log.Contains("[CONF] The data folder " + dir / "file/root/Norvane" + " cannot be written"));
    }
    {
        ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", nullptr);
        ResTest::EnvGuard xdg("XDG_DATA_HOME", nullptr);
        ResTest::EnvGuard home("HOME", nullptr);
        Resources resources;
        EXPECT_EQ(resources.PrepareUserFile(UserData::kPreferences), "");
        EXPECT_EQ(resources.GetUserDataPath(UserData::kPreferences), "");
        EXPECT_TRUE(log.Contains("[CONF] The data folder (none) cannot be written"));
    }
}

// The record of the files brought over from the bundle is read like every file
// of the product's: a FIFO or a link to a device there is neither waited on nor
// read without end, and with no record to go by nothing is copied, so no
// file the user removed comes back. Something already at the new place (a
// link to nothing included) is the user's and is never replaced.
TEST(UserData, AnUnreadableMigrationRecordCopiesNothingAndIsNeverWaitedOn)
{
    ResTest::TempDir dir;
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", (dir / "root").c_str());
    Resources resources;
    resources.SetResourcesFolder(dir / "bundle/x86_64-linux");
    const std::string oldPreferences = dir / "bundle/tmp/plugin.pref.xml";
    ResTest::WriteFile(oldPreferences, "<rootnode>old</rootnode>");
    const std::string preferences = resources.GetUserDataPath(UserData::kPreferences);
    const std::string record = resources.GetProductDataFolder() + "migrated.txt";
    fs::create_directories(resources.GetProductDataFolder());
    ResTest::WriteFile(dir / "outside/migrated.txt", "");
    for (const std::string kind : {"fifo", "zero", "outside"}) {
        SCOPED_TRACE(kind);
        fs::remove(record);
        if (kind == "fifo")
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        else
            fs::create_symlink(kind == "zero" ? std::string("/dev/zero") : dir / "outside/migrated.txt", record);
        EXPECT_FALSE(resources.MigrateOnce(oldPreferences, preferences, kMaxSettingsFileBytes));
        EXPECT_FALSE(fs::exists(preferences));
        EXPECT_EQ(fs::symlink_status(record).type(), kind == "fifo" ? fs::fifo_file : fs::symlink_file);
    }
    EXPECT_EQ(Read(dir / "outside/migrated.txt"), "");

    fs::remove(record);
    fs::create_directories(GetParentFolder(preferences));
    fs::create_symlink(dir / "nothing", preferences);
    EXPECT_FALSE(resources.MigrateOnce(oldPreferences, preferences, kMaxSettingsFileBytes));
    EXPECT_TRUE(fs::is_symlink(preferences));
    fs::remove(preferences);
    EXPECT_TRUE(resources.MigrateOnce(oldPreferences, preferences, kMaxSettingsFileBytes));
    EXPECT_EQ(Read(preferences), "<rootnode>old</rootnode>");
    EXPECT_EQ(Read(record), oldPreferences + "\n");
}

// The product's own files are read through a link that stays in the data
// folder, never through one that leads out of it.
TEST(UserData, ALinkOutOfTheDataFolderIsNoFileOfTheProducts)
{
    ResTest::TempDir dir;
    ResTest::EnvGuard root("POLYVAULT_PROGRAMDATA", (dir / "root").c_str());
    Resources resources;
    const std::string folder = resources.GetProductDataFolder() + "tmp/";
    ResTest::WriteFile(folder + "mine.xml", "<rootnode/>");
    ResTest::WriteFile(dir / "elsewhere.xml", "<rootnode>secret</rootnode>");
    fs::create_symlink(folder + "mine.xml", folder + "inside");
    fs::create_symlink(dir / "elsewhere.xml", folder + "outside");
    std::string bytes, errorText;
    EXPECT_FALSE(resources.LeadsOutOfUserDataFolder(folder + "inside"));
    EXPECT_EQ(resources.ReadOwnFile(folder + "inside", 64, bytes, errorText), FileReadStatus::kRead);
    EXPECT_EQ(bytes, "<rootnode/>");
    EXPECT_TRUE(resources.LeadsOutOfUserDataFolder(folder + "outside"));
    EXPECT_EQ(resources.ReadOwnFile(folder + "outside", 64, bytes, errorText), FileReadStatus::kNotRegular);
    EXPECT_EQ(bytes, "");
    EXPECT_NE(errorText.find("a link out of the data folder"), std::string::npos) << errorText;
}
