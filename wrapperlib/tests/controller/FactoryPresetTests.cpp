// The installation of the bundle's factory presets into the presets root, and
// the user presets of an old in-bundle presets folder brought over once.
#include "ControllerTestSupport.h"

#include "Preset/PresetData.h"
#include "VST3/FactoryPresets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;
namespace fs = boost::filesystem;

namespace {

class FactoryPresetsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Old in-bundle files are brought over once per path, ever: a path of this run's own.
        fs::remove_all(TestRoot() + "/factory");
        mFolder = TestRoot() + "/factory/" + fs::unique_path("%%%%-%%%%-%%%%").string();
        mBundle = mFolder + "/bundle/preset";
        mRoot = mFolder + "/root";
        fs::create_directories(mRoot);
    }
    void Bundle(const std::string& relative, const std::string& text) { WriteText(mBundle + "/" + relative, text); }
    void Root(const std::string& relative, const std::string& text) { WriteText(mRoot + "/" + relative, text); }
    std::string RootText(const std::string& relative) const { return ReadText(mRoot + "/" + relative); }
    bool InRoot(const std::string& relative) const { return fs::exists(mRoot + "/" + relative); }

    LogCapture mLog;
    std::string mFolder, mBundle, mRoot;
};

// The bytes of a preset file of the bank "Bank" with that name.
std::string PresetBytes(const std::string& name)
{
    Norvane::JuceNorvaneLib::PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = "Bank";
    preset.mId.mInstrumentId = 1;
    std::ostringstream text;
    Norvane::JuceNorvaneLib::SavePresetDataToStream(text, preset);
    return text.str();
}

} // namespace

TEST(FactoryPresetVersions, CompareByNumberField)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"3.2.0.1509", "3.2.0.1509", 0}, {"3.2.0.1509", "3.2.0.1600", -1}, {"3.10.0.1", "3.9.9.9", 1},
        {"3.2", "3.2.0.0", 0},           {"", "0.0.0.1", -1},              {"", "", 0},
        {"0", "3.2.0.1509", -1},
    };
    for (const auto& c : cases) {
        const int result = CompareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST_F(FactoryPresetsTest, ANewerLibraryIsInstalledOnceAndTheUsersFilesSurviveAnUpdate)
{
    Bundle("Prod/Factory/Bank/Renamed", "renamed v1");
    Bundle("Prod/Factory/Bank/Edited", "edited v1");
    Bundle("Prod/Factory/Bank/Updated", "updated v1");
    Bundle("Prod/presets.featured.xml", "<rootnode version=\"1\"/>");
    // Never installed: the user's side of an old presets folder, hidden files.
    Bundle("Prod/User/Bank/Theirs", "user");
    Bundle("FactoryEdit/Prod/Factory/Bank/Edited.info", "favourite");
    Bundle("Prod/Factory/Bank/.partial", "x");
    Root("Prod/User/Bank/Mine", "my preset");

    FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_TRUE(report.mInstalled);
    EXPECT_EQ(report.mCopied, 4);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Updated"), "updated v1");
    EXPECT_EQ(RootText("Prod/presets.featured.xml"), "<rootnode version=\"1\"/>");
    EXPECT_FALSE(InRoot("Prod/User/Bank/Theirs"));
    EXPECT_FALSE(InRoot("FactoryEdit"));
    EXPECT_FALSE(InRoot("Prod/Factory/Bank/.partial"));
    EXPECT_EQ(ReadFactoryStamp(mRoot).mVersion, "3.2.0.1509");
    EXPECT_EQ(ReadFactoryStamp(mRoot).mDigests.size(), 4u);

    // A second start copies nothing.
    const std::time_t installed = fs::last_write_time(mRoot + "/Prod/Factory/Bank/Updated") - 50;
    fs::last_write_time(mRoot + "/Prod/Factory/Bank/Updated", installed);
    report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_FALSE(report.mInstalled);
    EXPECT_EQ(report.mCopied, 0);
    EXPECT_EQ(fs::last_write_time(mRoot + "/Prod/Factory/Bank/Updated"), installed);

    // The user renames one factory file and edits another; the update brings
    // new contents for all three and a new preset.
    fs::rename(mRoot + "/Prod/Factory/Bank/Renamed", mRoot + "/Prod/Factory/Bank/Renamed by me");
    Root("Prod/Factory/Bank/Edited", "edited by me");
    Bundle("Prod/Factory/Bank/Renamed", "renamed v2");
    Bundle("Prod/Factory/Bank/Edited", "edited v2");
    Bundle("Prod/Factory/Bank/Updated", "updated v2");
    Bundle("Prod/Factory/New Bank/Added", "added v2");
    report = InstallFactoryPresets(mBundle, mRoot, "3.2.1.1600");
    EXPECT_TRUE(report.mInstalled);
    EXPECT_EQ(report.mCopied, 2);
    EXPECT_EQ(report.mKept, 2);
    EXPECT_EQ(report.mFailed, 0);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Updated"), "updated v2");
    EXPECT_EQ(RootText("Prod/Factory/New Bank/Added"), "added v2");
    EXPECT_EQ(RootText("Prod/Factory/Bank/Edited"), "edited by me");
    EXPECT_EQ(RootText("Prod/Factory/Bank/Renamed by me"), "renamed v1");
    EXPECT_FALSE(InRoot("Prod/Factory/Bank/Renamed"));
    EXPECT_EQ(RootText("Prod/User/Bank/Mine"), "my preset");
    EXPECT_EQ(ReadFactoryStamp(mRoot).mVersion, "3.2.1.1600");

    // An older bundle never replaces a newer library.
    Bundle("Prod/Factory/Bank/Updated", "updated v0");
    EXPECT_FALSE(InstallFactoryPresets(mBundle, mRoot, "3.1.0.1000").mInstalled);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Updated"), "updated v2");
    // Nothing of the installation stays behind under a temporary name.
    for (fs::recursive_directory_iterator it(mRoot), end; it != end; ++it)
        EXPECT_EQ(it->path().filename().string().find(".part-"), std::string::npos) << it->path();
}

// A bundle rebuilt with the same version: the factory files the user left as
// installed take the bundle's new copies, new ones are added, an edit stays;
// the start after that copies nothing.
TEST_F(FactoryPresetsTest, ARebuiltLibraryOfTheSameVersionBringsItsChangedFiles)
{
    Bundle("Prod/Factory/Bank/Updated", "updated v1");
    Bundle("Prod/Factory/Bank/Edited", "edited v1");
    ASSERT_EQ(InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509").mCopied, 2);

    Root("Prod/Factory/Bank/Edited", "edited by me");
    Bundle("Prod/Factory/Bank/Updated", "updated v1b");
    Bundle("Prod/Factory/Bank/Edited", "edited v1b");
    Bundle("Prod/Factory/Bank/Added", "added v1b");
    FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_TRUE(report.mInstalled);
    EXPECT_EQ(report.mCopied, 2);
    EXPECT_EQ(report.mKept, 1);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Updated"), "updated v1b");
    EXPECT_EQ(RootText("Prod/Factory/Bank/Added"), "added v1b");
    EXPECT_EQ(RootText("Prod/Factory/Bank/Edited"), "edited by me");

    report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_FALSE(report.mInstalled);
    EXPECT_EQ(report.mCopied, 0);
}

TEST_F(FactoryPresetsTest, AFailedFileIsLoggedKeepsWhatWasThereAndIsTriedAgain)
{
    Bundle("Prod/Factory/Good/A", "a");
    Bundle("Prod/Factory/Blocked/B", "b");
    // A file where the bank folder should be: B cannot be installed.
    Root("Prod/Factory/Blocked", "in the way");

    FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_EQ(report.mCopied, 1);
    EXPECT_EQ(report.mFailed, 1);
    EXPECT_EQ(RootText("Prod/Factory/Good/A"), "a");
    EXPECT_EQ(RootText("Prod/Factory/Blocked"), "in the way");
    EXPECT_TRUE(mLog.Contains("Factory presets: Prod/Factory/Blocked/B could not be installed: "));
    EXPECT_EQ(CompareVersions(ReadFactoryStamp(mRoot).mVersion, "3.2.0.1509"), -1);

    fs::remove(mRoot + "/Prod/Factory/Blocked");
    report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_EQ(report.mCopied, 1);
    EXPECT_EQ(RootText("Prod/Factory/Blocked/B"), "b");
    EXPECT_EQ(ReadFactoryStamp(mRoot).mVersion, "3.2.0.1509");
    // No bundle folder: nothing to do, nothing written.
    EXPECT_FALSE(InstallFactoryPresets(mFolder + "/none", mRoot, "9.0").mInstalled);
}

TEST_F(FactoryPresetsTest, UserPresetsOfAnOldInBundleFolderAreCopiedOnce)
{
    Bundle("Prod/User/Bank/Theirs", "user preset");
    Bundle("FactoryEdit/Prod/Factory/Bank/A.info", "favourite");
    Bundle("Prod/Factory/Bank/A", "factory");
    Bundle("db.db3", "old database");
    Root("Prod/User/Bank/Kept", "already here");
    Bundle("Prod/User/Bank/Kept", "old copy");

    EXPECT_EQ(MigrateBundleUserPresets(mBundle, mRoot), 2);
    EXPECT_EQ(RootText("Prod/User/Bank/Theirs"), "user preset");
    EXPECT_EQ(RootText("FactoryEdit/Prod/Factory/Bank/A.info"), "favourite");
    EXPECT_EQ(RootText("Prod/User/Bank/Kept"), "already here");
    EXPECT_FALSE(InRoot("Prod/Factory/Bank/A")) << "factory files come with the installation";
    EXPECT_FALSE(InRoot("db.db3"));
    EXPECT_EQ(ReadText(mBundle + "/Prod/User/Bank/Theirs"), "user preset");

    fs::remove(mRoot + "/Prod/User/Bank/Theirs");
    EXPECT_EQ(MigrateBundleUserPresets(mBundle, mRoot), 0);
    EXPECT_FALSE(InRoot("Prod/User/Bank/Theirs"));
}

// A factory preset changed here that no longer reads (a truncated copy) is
// damage, not an edit: an update replaces it and keeps its bytes beside it,
// hidden; a changed preset that still reads stays the user's.
TEST_F(FactoryPresetsTest, ADamagedFactoryPresetIsReplacedAnEditedOneIsKept)
{
    auto bytesOf = [](const std::string& name) {
        Norvane::JuceNorvaneLib::PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Bank";
        preset.mId.mInstrumentId = 1;
        preset.mFloatValues["Gain"] = 0.5f;
        std::ostringstream text;
        Norvane::JuceNorvaneLib::SavePresetDataToStream(text, preset);
        return text.str();
    };
    Bundle("Prod/Factory/Bank/Damaged", bytesOf("Damaged"));
    Bundle("Prod/Factory/Bank/Edited", bytesOf("Edited"));
    ASSERT_EQ(InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509").mCopied, 2);

    const std::string whole = RootText("Prod/Factory/Bank/Damaged");
    Root("Prod/Factory/Bank/Damaged", whole.substr(0, whole.size() / 2));
    Root("Prod/Factory/Bank/Edited", bytesOf("Edited by me"));
    Bundle("Prod/Factory/Bank/Damaged", bytesOf("Damaged v2"));
    Bundle("Prod/Factory/Bank/Edited", bytesOf("Edited v2"));
    const FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, "3.2.1.1600");
    EXPECT_EQ(report.mRepaired, 1);
    EXPECT_EQ(report.mKept, 1);
    EXPECT_EQ(report.mFailed, 0);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Damaged"), bytesOf("Damaged v2"));
    EXPECT_EQ(RootText("Prod/Factory/Bank/.Damaged.damaged"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(RootText("Prod/Factory/Bank/Edited"), bytesOf("Edited by me"));
}

// While the installed library is current, every stamped factory preset is
// looked at at start: a damaged one is repaired from the bundle (its bytes
// kept hidden beside it), an edited, a removed one or what is no file stays.
TEST_F(FactoryPresetsTest, WithTheLibraryCurrentEveryDamagedStampedPresetIsRepaired)
{
    for (const char* name : {"A", "Damaged", "Edited", "Removed", "Special"})
        Bundle(std::string("Prod/Factory/Bank/") + name, PresetBytes(name));
    ASSERT_EQ(InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509").mCopied, 5);

    const std::string whole = RootText("Prod/Factory/Bank/Damaged");
    Root("Prod/Factory/Bank/Damaged", whole.substr(0, whole.size() / 3));
    Root("Prod/Factory/Bank/Edited", PresetBytes("Edited by me"));
    fs::remove(mRoot + "/Prod/Factory/Bank/Removed");
    fs::remove(mRoot + "/Prod/Factory/Bank/Special");
    fs::create_directories(mRoot + "/Prod/Factory/Bank/Special");
    const FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509");
    EXPECT_FALSE(report.mInstalled);
    EXPECT_EQ(report.mRepaired, 1);
    EXPECT_EQ(report.mFailed, 0);
    EXPECT_EQ(RootText("Prod/Factory/Bank/Damaged"), whole);
    EXPECT_EQ(RootText("Prod/Factory/Bank/.Damaged.damaged"), whole.substr(0, whole.size() / 3));
    EXPECT_EQ(RootText("Prod/Factory/Bank/Edited"), PresetBytes("Edited by me"));
    EXPECT_FALSE(InRoot("Prod/Factory/Bank/Removed"));
    EXPECT_TRUE(fs::is_directory(mRoot + "/Prod/Factory/Bank/Special"));
    EXPECT_EQ(InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509").mRepaired, 0) << "repaired once";
}

// A stamped factory file grown past every factory file's size is damage known
// from its size alone: it is moved aside unread (never hashed), on a start of
// the current library as on an update, and the bundle's copy takes its place.
TEST_F(FactoryPresetsTest, AStampedFileLargerThanAnyFactoryFileIsRepairedWithoutBeingRead)
{
    // The bytes this process has read so far, through any call.
    const auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return uint64_t(0);
    };
    Bundle("Prod/Factory/Bank/Start", PresetBytes("Start"));
    Bundle("presets.featured.xml", "<rootnode version=\"1\"><item path=\"Prod/Factory/Bank/Start\"/></rootnode>");
    ASSERT_EQ(InstallFactoryPresets(mBundle, mRoot, "3.2.0.1509").mCopied, 2);
    for (const char* version : {"3.2.0.1509", "3.2.1.1600"}) {
        SCOPED_TRACE(version);
        for (const char* relative : {"Prod/Factory/Bank/Start", "presets.featured.xml"})
            ASSERT_EQ(::truncate((mRoot + "/" + relative).c_str(), off_t(2) << 30), 0);
        const uint64_t before = bytesRead();
        const FactoryInstallReport report = InstallFactoryPresets(mBundle, mRoot, version);
        EXPECT_LT(bytesRead() - before, uint64_t(1) << 20);
        EXPECT_EQ(report.mRepaired, 2);
        EXPECT_EQ(report.mFailed, 0);
        EXPECT_EQ(RootText("Prod/Factory/Bank/Start"), PresetBytes("Start"));
        EXPECT_EQ(RootText("presets.featured.xml"), ReadText(mBundle + "/presets.featured.xml"));
        for (const char* relative : {"Prod/Factory/Bank/.Start.damaged", ".presets.featured.xml.damaged"}) {
            EXPECT_EQ(fs::file_size(mRoot + "/" + relative), uintmax_t(2) << 30) << relative;
            fs::remove(mRoot + "/" + relative);
        }
    }
}
