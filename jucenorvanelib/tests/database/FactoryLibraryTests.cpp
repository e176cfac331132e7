// The factory library the build lays out in the bundle: every preset reads
// back through the preset reader (version check included) as its
// description says, and a complete update of the preset database lists each
// with its pack, type and characteristics, the featured ones in the list's order.
#include "BrowserFixture.h"

#include "Preset/PatchDescription.h"
#include "Preset/PresetLoader.h"
#include "Product/ProductHeader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace DbTest {
namespace {

const fs::path kFactoryFolder = fs::path(PV_BUNDLE_PATH) / "Contents" / "preset";

// The preset file of a description: its product's folder is the one whose
// label starts with the product's display name.
fs::path FileOf(const PatchDescription& d, const fs::path& root)
{
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory() && entry.path().filename().string().rfind(d.mProduct + " ", 0) == 0)
            return entry.path() / "Factory" / d.mPack / d.mName;
    return {};
}

std::vector<PatchDescription> Descriptions()
{
    std::vector<PatchDescription> all;
    for (const std::string& path : ListPatchDescriptions(PV_PATCH_DESCRIPTIONS))
        all.push_back(ReadPatchDescription(path));
    return all;
}

class FactoryLibraryTest : public BrowserFixture {};

} // namespace

TEST_F(FactoryLibraryTest, EveryPresetReadsBackAsItsDescriptionSays)
{
    const std::vector<PatchDescription> descriptions = Descriptions();
    ASSERT_GE(descriptions.size(), 30u);
    for (const PatchDescription& d : descriptions) {
        const fs::path file = FileOf(d, kFactoryFolder);
        ASSERT_FALSE(file.empty()) << d.mSource;
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(file.string(), preset, true, true)) << file;
        EXPECT_EQ(preset.mId.mName, d.mName);
        EXPECT_EQ(preset.mId.mPack, d.mPack);
        EXPECT_EQ(preset.mId.mType, d.mType);
        EXPECT_EQ(preset.mId.mCharacteristics, d.mCharacteristics);
        EXPECT_EQ(preset.mId.mSoundDesigner, d.mDesigner);
        EXPECT_TRUE(preset.mId.mIsFactory);
        EXPECT_FALSE(preset.mId.mProductVersion.empty()) << file;
        // The browser's loader refuses a preset of a later product generation.
        EXPECT_FALSE(PresetLoader::IsNewerThanProduct(preset.mId)) << file << " " << preset.mId.mProductVersion;
        for (const PresetDataId& child : preset.mChildrenIds)
            EXPECT_FALSE(PresetLoader::IsNewerThanProduct(child)) << file << " part " << child.mProductVersion;
        EXPECT_GT(preset.mFloatValues.size(), 100u) << "a complete preset: " << file;
        if (d.mProduct == "Polyvault") {
            EXPECT_EQ(preset.mId.mInstrumentId, 1);
            EXPECT_EQ(preset.mId.mProductVersion, Norvane::WrapperLib::kProductVersionText);
            ASSERT_EQ(preset.mChildrenIds.size(), 2u);
            EXPECT_GT(preset.mChildrenIds[0].mInstrumentId, 1);
        }
        if (d.mParts > 0) {
            EXPECT_EQ(preset.mId.mMode, 1) << file;
            EXPECT_EQ(preset.mChildrenIds.size(), size_t(d.mParts)) << file;
        }
    }
}

// A workstation preset holds each partial's first frame twice: as its
// harmonic rows and as the frame's record (16 frame values, then the carrier
// and modulator levels and phases, 24 each), which the plug-in loads after
// the rows. An empty record stands for the default frame, a sine; a record
// that disagrees with the rows would undo what they set.
TEST_F(FactoryLibraryTest, WorkstationFrameRecordsCarryTheHarmonicsTheirRowsSet)
{
    const char* const families[4] = {"PartialCCoeff_", "PartialCPhase_", "PartialMCoeff_", "PartialMPhase_"};
    int checked = 0;
    for (const PatchDescription& d : Descriptions()) {
        if (d.mProduct != "Tyndal")
            continue;
        const fs::path file = FileOf(d, kFactoryFolder);
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(file.string(), preset, true, true)) << file;
        for (int p = 1; p <= 12; ++p) {
            const auto record = preset.mStringValues.find("Partial " + std::to_string(p) + " Frame 0");
            ASSERT_NE(record, preset.mStringValues.end()) << file;
            ASSERT_EQ(record->second.size(), 448u) << file;
            float floats[112];
            std::memcpy(floats, record->second.data(), sizeof(floats));
            const bool empty = std::all_of(std::begin(floats), std::end(floats), [](float f) { return f == 0.0f; });
            for (int family = 0; family < 4; ++family) {
                for (int k = 1; k <= 24; ++k) {
                    const std::string row = families[family] + std::to_string(k) + " " + std::to_string(p);
                    const auto set = preset.mFloatValues.find(row);
                    ASSERT_NE(set, preset.mFloatValues.end()) << file << ": " << row;
                    const float inRecord = empty ? (k == 1 && family % 2 == 0 ? 1.0f : 0.0f)
                                                 : floats[16 + family * 24 + (k - 1)];
                    EXPECT_NEAR(inRecord, set->second, 1e-6) << d.mName << ": " << row;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "no workstation preset in the library";
}

TEST_F(FactoryLibraryTest, CompleteUpdateListsEveryPresetWithItsPackTypeAndCharacteristics)
{
    // The library as an install puts it under the presets folder, with a database of its own.
    mController.reset();
    fs::remove_all(mRoot);
    fs::copy(kFactoryFolder, mRoot, fs::copy_options::recursive);
    fs::remove(mRoot / "db.db3");
    SPresetBrowserControllerOptions options;
    options.mProducts = &mCatalog;
    options.mUpdateWatchMs = 5;
    options.mIdleWatchMs = 600000;
    options.mUpdateSteps = [](PresetBrowserController&) {};
    mController = std::make_unique<PresetBrowserController>(
        mDatabasePath, &mManager,
        std::vector<std::string>{"Polyvault 3", "Ormond Dovetail Zorv", "Halvex Zorv", "Strumek Zorv", "Corvell Zorv",
                                 "Brisant Zorv2", "Pelloran Zorv3", "Orrery Zorv3", "Tessaly Zorv3", "Quillon Zorv2",
                                 "Tyndal Zorv", "Zephon Zorv3"},
        options);
    ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
    Controller().RunCompleteUpdate();

    const std::vector<PatchDescription> descriptions = Descriptions();
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), std::to_string(descriptions.size()));
    for (const PatchDescription& d : descriptions) {
        const std::string path = StoredForm(FileOf(d, mRoot).string());
        const std::vector<std::string> row =
            Column(Db(),
                   "SELECT pi.name, p.name, t.name, p.factory, pi.hide_in_browser FROM Preset_Id pi "
                   "JOIN Packs p ON p.key_id = pi.pack JOIN Types t ON t.key_id = pi.type WHERE pi.file_path = ?",
                   {path});
        ASSERT_EQ(row.size(), 5u) << path;
        EXPECT_EQ(row[0], d.mName);
        EXPECT_EQ(row[1], d.mPack);
        EXPECT_EQ(row[2], d.mType);
        EXPECT_EQ(row[3], "1") << "a factory pack";
        EXPECT_EQ(row[4], "0") << "listed";
        std::vector<std::string> characteristics =
            Column(Db(),
                   "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = "
                   "c.key_id JOIN Preset_Id pi ON pi.key_id = pc.preset_key WHERE pi.file_path = ? ORDER BY c.name",
                   {path});
        std::vector<std::string> expected = d.mCharacteristics;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(characteristics, expected) << d.mName;
    }

    // The featured list numbers its presets in order; the first is the initial preset.
    const auto featured = juce::XmlDocument::parse(juce::File(juce::String((mRoot / "presets.featured.xml").string())));
    ASSERT_NE(featured, nullptr);
    int position = 0;
    for (const juce::XmlElement* item : featured->getChildWithTagNameIterator("item")) {
        const std::string path = NormalizePresetPath(mRoot.string()) + item->getStringAttribute("path").toStdString();
        EXPECT_EQ(Value(Db(), "SELECT featured_idx FROM Preset_Id WHERE file_path = ?", {StoredForm(path)}),
                  std::to_string(++position))
            << path;
    }
    EXPECT_GE(position, 4);
}

// A split's statement: the keys below the split sound that far off, the
// others as the preset's own transposition says; a split key outside the
// keyboard is refused.
TEST(PatchDescriptionCheck, ASplitTransposesTheKeysBelowIt)
{
    const std::string head = "product: Quillon\nname: Split\npack: Factory\ntype: Bass\n";
    const PatchDescription d =
        ParsePatchDescription(head + "check: pitched, transpose 12, transpose -12 below 60\nvalues:\n", "split");
    EXPECT_EQ(d.mCheck.TransposeAt(59), -12);
    EXPECT_EQ(d.mCheck.TransposeAt(60), 12);
    EXPECT_EQ(ParsePatchDescription(head + "check: pitched\nvalues:\n", "plain").mCheck.TransposeAt(20), 0);
    EXPECT_ANY_THROW(ParsePatchDescription(head + "check: transpose -12 below 200\nvalues:\n", "bad"));
}

} // namespace DbTest
