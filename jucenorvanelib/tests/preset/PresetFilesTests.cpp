/*
 * Checks where preset files are put on disk, what saving and reading do to them, and which names
 * and files are refused. The fixture points the process-wide resources instance at a fresh folder
 * and clears the presets folder before a test runs. Expected bytes come from the same stream
 * writer that serialises a preset, so whole files can be compared, and folder entry counts show
 * that no extra file is left. Failure reasons are read from the captured log.
 */
#include "CException.h"
#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "PresetTestSupport.h"
#include "Resources.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace Norvane::JuceNorvaneLib;
using PresetTest::LogCapture;
using PresetTest::ReadBytes;
using PresetTest::WriteBytes;
namespace fs = boost::filesystem;

namespace {

// Every test gets its own product layout, <root>/product/resources/ as the
// resources folder, and an empty presets folder in the data folder.
class PresetFiles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mRoot = PresetTest::FreshTestFolder();
        Norvane::Resources::GetInstance().SetResourcesFolder(mRoot + "/product/resources/");
        // The presets folder lies in the user data folder, not under mRoot, so a fresh root alone
        // would leave presets saved by an earlier test and upset the entry counts.
        fs::remove_all(PresetsRoot());
    }
    // The resources instance outlives the test, so the path into this test's folder is taken out
    // again for whatever runs next.
    void TearDown() override { Norvane::Resources::GetInstance().SetResourcesFolder(""); }

    static std::string PresetsRoot()
    {
        return Norvane::Resources::GetInstance().GetUserDataPath(Norvane::UserData::kPresetsFolder);
    }

    static PresetData UserPreset()
    {
        PresetData preset;
        preset.mId = PresetDataId("My Bank", "Soft Pad", "Pad", "Ann");
        // Instrument 5 is the product whose presets the save tests put under
        // GetProductPresetsFolder(..., 5).
        preset.mId.mInstrumentId = 5;
        preset.mFloatValues = {{"Cutoff", 0.5f}, {"Gain", 0.7f}};
        preset.mStringValues = {{"Wave", "Saw"}};
        return preset;
    }

    static std::string SavedText(const PresetData& preset)
    {
        std::ostringstream out;
        SavePresetDataToStream(out, preset);
        return out.str();
    }

    // Counts direct entries, files and folders alike, without going down. Opening with an error
    // code makes a missing folder count as 0 instead of throwing.
    static size_t EntryCount(const std::string& folder)
    {
        size_t n = 0;
        boost::system::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; ++it)
            ++n;
        return n;
    }

    std::string mRoot;
};

} // namespace

// Whatever the resources folder (the bundle, which is read-only), the presets
// folder is the one in the data folder, created at first use.
TEST_F(PresetFiles, PresetsFolderIsAlwaysTheOneInTheDataFolder)
{
    const std::string programData = Norvane::Resources::GetInstance().GetProgramDataFolder();
    ASSERT_FALSE(programData.empty());
    // If the presets folder were derived from the resources folder, these three settings would
    // give three different results.
    for (const std::string resources : {mRoot + "/product/resources/", std::string(), std::string("/resources/")}) {
        Norvane::Resources::GetInstance().SetResourcesFolder(resources);
        const std::string folder = GetPresetsFolder();
        EXPECT_EQ(folder, programData + "/Norvane/Presets") << resources;
        EXPECT_TRUE(fs::is_directory(folder));
    }
    // The first pass had its resources in product/resources, so a folder made beside them would
    // show up here.
    EXPECT_FALSE(fs::exists(mRoot + "/product/preset"));
    const std::string folder = GetPresetsFolder();
    EXPECT_EQ(GetProductPresetsFolder(folder, 5), folder + "/Zephon Zorv3");
    EXPECT_EQ(GetBankFolder(folder, 1, true, "Bank"), folder + "/Polyvault 3/Factory/Bank");
    // The slash in the bank name is replaced, so "../x" becomes the single folder ".._x" and the
    // bank stays below User.
    EXPECT_EQ(GetBankFolder(folder, 8, false, "../x"), folder + "/Quillon Zorv2/User/.._x");
}

TEST_F(PresetFiles, SaveWritesTheArchiveUnderProductUserBankAndName)
{
    const std::string product = GetProductPresetsFolder(GetPresetsFolder(), 5);
    const PresetData preset = UserPreset();
    ASSERT_TRUE(preset.SaveToFile(product));
    const std::string path = product + "/User/My Bank/Soft Pad";
    EXPECT_EQ(ReadBytes(path), SavedText(preset));
    EXPECT_EQ(EntryCount(product + "/User/My Bank"), 1u) << "no temporary file stays behind";

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, true));
    EXPECT_EQ(read.mId.mName, "Soft Pad");
    EXPECT_EQ(read.mId.mVariationIndex, 0) << "variation worked out after reading";
    EXPECT_EQ(read.mFloatValues.size(), 2u);

    // Saving again replaces the file.
    PresetData changed = preset;
    changed.mFloatValues["Cutoff"] = 0.25f;
    ASSERT_TRUE(changed.SaveToFile(product));
    EXPECT_EQ(ReadBytes(path), SavedText(changed));
    EXPECT_EQ(EntryCount(product + "/User/My Bank"), 1u);

    // Large values lose their last digit in the 8-digit text form: still saved.
    PresetData large = preset;
    // With 8 digits 1000.00006 is written as 1000.0001. Floats near 1000 lie about 0.000061 apart,
    // so that text reads back as the neighbour 1000.00012. A check after writing that demanded
    // equal values would refuse this save.
    large.mFloatValues["Cutoff"] = 1000.00006f;
    large.mFloatValues["Delay"] = 1000.00037f;
    EXPECT_TRUE(large.SaveToFile(product));
}

TEST_F(PresetFiles, FailedSaveKeepsTheOldFile)
{
    LogCapture log;
    const std::string product = GetProductPresetsFolder(GetPresetsFolder(), 5);
    const std::string path = product + "/User/My Bank/Soft Pad";
    ASSERT_TRUE(UserPreset().SaveToFile(product));
    const std::string before = ReadBytes(path);

    // A value that cannot be read back fails the check after writing.
    PresetData unreadable = UserPreset();
    // A NaN is written as text that the input stream does not accept as a number, so the archive
    // is produced but its reading back fails.
    unreadable.mFloatValues["Cutoff"] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(unreadable.SaveToFile(product));
    EXPECT_TRUE(log.Contains("Failed to check for errors in file \"" + path + "\" with error : input stream error"));
    // The old bytes and the single entry together show that the check runs before the replacement,
    // and that the rejected new file is removed.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(EntryCount(product + "/User/My Bank"), 1u);

    // A folder in the way of the file: nothing is replaced.
    const std::string blocked = product + "/User/My Bank/Blocked";
    // The folder is given content, so the test can also see that what is inside it survives the
    // failed save.
    fs::create_directories(blocked + "/inside");
    PresetData other = UserPreset();
    other.mId.mName = "Blocked";
    EXPECT_FALSE(other.SaveToFile(product));
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));
    // The two entries are the Soft Pad saved at the start and the blocking folder; a third would
    // be a leftover temporary file.
    EXPECT_EQ(EntryCount(product + "/User/My Bank"), 2u);
}

TEST_F(PresetFiles, UnsafeNamesAreRefused)
{
    LogCapture log;
    // The product folder lies under mRoot here, so that a path climbing out of it would still land
    // where the test looks. "../../../escaped" in User/My Bank would end at
    // <root>/presets/escaped, and the pack "../.." with the name "x" at <root>/presets/x.
    const std::string product = mRoot + "/presets/Zephon Zorv3";
    // The cases cover empty parts, dot names, both kinds of slash and an embedded zero. The last
    // name is given its length of 3 to keep the zero: as a string it differs from "..", but a C
    // path function would stop at the zero and see "..".
    const struct {
        std::string pack, name;
    } cases[] = {
        {"", "Soft Pad"},
        {"My Bank", ""},
        {"..", "x"},
        {"My Bank", ".."},
        {".", "x"},
        {"My Bank", "a/b"},
        {"My Bank", "..\\x"},
        {"../..", "x"},
        {"My Bank", "../../../escaped"},
        {"My Bank", std::string("..\0", 3)},
    };
    for (const auto& c : cases) {
        PresetData preset = UserPreset();
        preset.mId.mPack = c.pack;
        preset.mId.mName = c.name;
        EXPECT_FALSE(preset.SaveToFile(product)) << c.pack << " / " << c.name;
    }
    EXPECT_TRUE(log.Contains("can not save a preset that has no pack nor preset name : p : "));
    // The refusal must come before folders are created, so not even the presets folder may exist.
    EXPECT_FALSE(fs::exists(mRoot + "/presets"));
    EXPECT_EQ(EntryCount(mRoot), 0u);
}

TEST_F(PresetFiles, ReadingTakesNameAndPackFromThePathWithoutRewriting)
{
    const std::string path = mRoot + "/presets/Zephon Zorv3/User/New Bank/New Name";
    PresetData stored = UserPreset();
    // The stored name and bank differ from the path on purpose, which shows which of the two a
    // reader used.
    stored.mId.mName = "Old Name";
    stored.mId.mPack = "Old Bank";
    WriteBytes(path, SavedText(stored));
    const std::string bytes = ReadBytes(path);
    const auto time = fs::last_write_time(path);

    PresetData checked;
    // With the third argument true the last path component becomes the name and the folder above
    // it the pack. With false, as in the second read, the stored name stays.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, checked, true, false));
    EXPECT_EQ(checked.mId.mName, "New Name");
    EXPECT_EQ(checked.mId.mPack, "New Bank");

    PresetData unchecked;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, unchecked, false, false));
    EXPECT_EQ(unchecked.mId.mName, "Old Name");

    PresetDataId id;
    ASSERT_TRUE(id.LoadFromPresetFile(path));
    EXPECT_EQ(id.mName, "New Name");
    EXPECT_EQ(id.mPack, "New Bank");

    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), time);
    EXPECT_EQ(EntryCount(mRoot + "/presets/Zephon Zorv3/User/New Bank"), 1u);
}

TEST_F(PresetFiles, ReadFailures)
{
    LogCapture log;
    PresetData preset;
    const std::string missing = mRoot + "/presets/X/User/Bank/Missing";
    EXPECT_FALSE(PresetData::ReadPresetFile(missing, preset, true, true));
    EXPECT_TRUE(log.Contains("Could not read preset. File not found: " + missing));
    PresetDataId id;
    EXPECT_FALSE(id.LoadFromPresetFile(missing));

    // What is no file in a preset's place is refused at once, never waited on or read without end.
    const std::string fifo = mRoot + "/presets/X/User/Bank/Fifo";
    const std::string zero = mRoot + "/presets/X/User/Bank/Zero";
    fs::create_directories(mRoot + "/presets/X/User/Bank");
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero has no end, so the
    // kind of file must be known before it is read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    for (const std::string& path : {fifo, zero}) {
        EXPECT_FALSE(PresetData::ReadPresetFile(path, preset, true, true)) << path;
        EXPECT_TRUE(log.Contains("Could not read preset: cannot read " + path)) << path;
        EXPECT_FALSE(id.LoadFromPresetFile(path)) << path;
    }
    fs::remove(fifo);
    fs::remove(zero);

    // "Text" has no archive header. "Newer" carries version 8 where the header of a current file
    // has 7. "Huge" announces a string of 9999999999 characters with one behind it, so the length
    // has to be compared with the bytes left before it is used.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"Text", "hello, this is not a preset", "input stream error"},
        {"Newer", "22 serialization::archive 10 0 8 0 7\n", "PresetData version 8 is too high. Can't read preset."},
        {"Huge", "22 serialization::archive 10 0 7 0 7 9999999999 x\n", "bytes left in the stream"},
    };
    for (const auto& c : cases) {
        const std::string path = mRoot + "/presets/X/User/Bank/" + c.name;
        WriteBytes(path, c.bytes);
        PresetData read;
        EXPECT_FALSE(PresetData::ReadPresetFile(path, read, true, true)) << c.name;
        EXPECT_TRUE(log.Contains(std::string("Invalid preset : could not read data Bank ") + c.name)) << c.name;
        EXPECT_TRUE(log.Contains(c.reason)) << log.All();
        EXPECT_FALSE(id.LoadFromPresetFile(path));
        // A file that cannot be read is left as it was, neither repaired nor removed.
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST_F(PresetFiles, FavouriteOfAFactoryPresetLivesInItsSideFile)
{
    const std::string presets = mRoot + "/presets";
    const std::string path = presets + "/X/Factory/P/N";
    PresetData factory = UserPreset();
    factory.mId.mIsFactory = true;
    factory.mId.mName = "N";
    factory.mId.mPack = "P";
    WriteBytes(path, SavedText(factory));

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, true, true));
    EXPECT_FALSE(read.mId.mIsFavorite) << "no side file: the preset file's value";

    // The side path puts FactoryEdit between the presets root and the product, keeps the rest and
    // adds ".info".
    const std::string side = presets + "/FactoryEdit/X/Factory/P/N.info";
    EXPECT_EQ(GetFactoryModifiedInfoPath(path), side);
    PresetDataId favourite = read.mId;
    favourite.mIsFavorite = true;
    favourite.WriteFactoryModifiedInfo(path);
    // The side file holds the version, 7, and then the favourite mark, 1, and nothing else of the
    // preset.
    EXPECT_EQ(ReadBytes(side), "22 serialization::archive 10 0 7 1\n");
    EXPECT_EQ(EntryCount(presets + "/FactoryEdit/X/Factory/P"), 1u);

    PresetData again;
    // The preset file itself was not written again, so the mark can only come from the side file.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, again, true, true));
    EXPECT_TRUE(again.mId.mIsFavorite);
    PresetDataId id;
    ASSERT_TRUE(id.LoadFromPresetFile(path));
    EXPECT_TRUE(id.mIsFavorite);

    // User presets keep their own mark.
    const std::string user = presets + "/X/User/P/N";
    WriteBytes(user, SavedText(UserPreset()));
    // A side file is planted where the mapping would look for this user preset; reading must still
    // return the preset's own unset mark.
    WriteBytes(presets + "/FactoryEdit/X/User/P/N.info", ReadBytes(side));
    PresetData userRead;
    ASSERT_TRUE(PresetData::ReadPresetFile(user, userRead, false, false));
    EXPECT_FALSE(userRead.mId.mIsFavorite);

    // "P/N" has no product and Factory folders above it, so there is no side path, and writing
    // throws rather than going on with an empty path.
    EXPECT_EQ(GetFactoryModifiedInfoPath("P/N"), "");
    EXPECT_THROW(favourite.WriteFactoryModifiedInfo("P/N"), Norvane::CException);
}
