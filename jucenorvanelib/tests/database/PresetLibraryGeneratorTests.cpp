// The preset library generator: its presets read back through the preset
// reader with the content's version, a complete update of the database lists
// them with the expected counts per instrument, pack and type, the same seed
// writes the same library, and a count writes a 10 000-preset fixture.
#include "BrowserFixture.h"

#include "PresetContentValues.h"
#include "PresetLibraryGenerator.h"

#include "Preset/PresetVocabulary.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "VST3/PresetParamWrapper.h"

namespace DbTest {
namespace {

// Adds three helpers that the tests call in order: Generate writes preset files and returns the
// expected tallies, Populate builds a fresh database from those files, and Counts reads grouped
// totals back in a form that compares directly with the tallies.
class PresetLibraryGeneratorTest : public BrowserFixture {
  protected:
    // A count of 0 asks for the fixed-size library with every value written. A positive count sets
    // the number of instrument presets, and the tests expect four more on top, so 40 gives 44
    // files.
    SGeneratedLibrary Generate(const fs::path& folder, uint32_t seed, int32_t count = 0)
    {
        SPresetLibraryOptions options;
        options.mResourcesFolder = PV_RESOURCES_DIR;
        options.mPresetsFolder = folder.string();
        options.mSeed = seed;
        options.mPresetCount = count;
        options.mAllValues = count == 0;
        return GeneratePresetLibrary(options);
    }

    // A controller over the generated folder that knows the generated instruments.
    void Populate(const SGeneratedLibrary& library)
    {
        // The old controller goes before its database file is deleted, so the new one starts from
        // an empty path instead of sharing a file that is still in use. A missing file is no error
        // for fs::remove.
        mController.reset();
        fs::remove(mDatabasePath);
        // The host's label is added by hand because the library also holds host presets, and the
        // counts later include them.
        std::vector<std::string> names{Norvane::WrapperLib::GetProductLabel(kHost)};
        for (int32_t product : library.mInstruments)
            names.push_back(Norvane::WrapperLib::GetProductLabel(product));
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        options.mUpdateSteps = [](PresetBrowserController&) {};
        mController = std::make_unique<PresetBrowserController>(mDatabasePath, &mManager, names, options);
        // Waits for the update task to end, so the complete update below does not start beside it.
        // ASSERT_TRUE needs a function returning void, which is why Populate returns nothing.
        ASSERT_TRUE(RunLoopUntil([&] { return !Controller().IsUpdateTaskRunning(); }));
        Controller().RunCompleteUpdate();
    }

    // "key|name" -> count, from a grouped query.
    std::map<std::string, int32_t> Counts(const std::string& sql)
    {
        // The SQL must yield one text column ending in a bar and the count, with unique keys,
        // since a repeated key would overwrite the earlier count.
        std::map<std::string, int32_t> counts;
        for (const std::string& row : Column(Db(), sql)) {
            // Splitting at the last bar keeps compound keys whole: "3|Lead|12" becomes the key
            // "3|Lead" with the count 12.
            const size_t bar = row.rfind('|');
            counts[row.substr(0, bar)] = std::stoi(row.substr(bar + 1));
        }
        return counts;
    }
};

} // namespace

TEST_F(PresetLibraryGeneratorTest, ReadsBackAndPopulatesTheExpectedCounts)
{
    const SGeneratedLibrary library = Generate(mRoot, 3);
    const std::vector<std::string> expectedLabels{"Brisant Zorv2", "Corvell Zorv", "Halvex Zorv", "Ormond Dovetail Zorv",
                                                  "Orrery Zorv3", "Pelloran Zorv3", "Quillon Zorv2", "Strumek Zorv", "Tessaly Zorv3",
                                                  "Tyndal Zorv", "Zephon Zorv3"};
    std::vector<std::string> labels;
    for (int32_t product : library.mInstruments)
        labels.push_back(Norvane::WrapperLib::GetProductLabel(product));
    // The order of mInstruments is not under test, so the labels are sorted; expectedLabels must
    // therefore stay in sorted order when one is added.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, expectedLabels) << "every instrument whose content is shipped";
    // 3 x 11 x 8 + 4 = 268 presets. The 11 is the number of labels above, so a new instrument
    // changes this figure too.
    ASSERT_EQ(library.mPresets.size(), 3u * 11u * 8u + 4u);

    for (const SGeneratedPreset& written : library.mPresets) {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(written.mPath, preset, true, true)) << written.mPath;
        EXPECT_EQ(preset.mId.mName, written.mId.mName);
        EXPECT_EQ(preset.mId.mPack, written.mId.mPack);
        EXPECT_EQ(preset.mId.mType, written.mId.mType);
        EXPECT_TRUE(preset.mId.mIsFactory);
        const int32_t product = preset.mId.mInstrumentId;
        // Host presets carry the wrapper's own version, while instrument presets carry the version
        // of their content table.
        const std::string content = product == kHost ? std::string(Norvane::WrapperLib::kProductVersionText)
                                                     : GetContentTable(product).GetVersionText();
        EXPECT_EQ(preset.mId.mProductVersion, content) << written.mPath;
        EXPECT_FALSE(Norvane::WrapperLib::PresetParamWrapper::IsVersionLess(content, preset.mId.mProductVersion));
        if (product == kHost) {
            EXPECT_EQ(preset.mId.mMode, 1);
            // Asserted, not just expected, because the next lines index both children.
            ASSERT_EQ(preset.mChildrenIds.size(), 2u);
            EXPECT_GT(preset.mChildrenIds[0].mInstrumentId, kHost);
            EXPECT_GT(preset.mChildrenIds[1].mInstrumentId, kHost);
            // Host presets skip the rest, as those checks apply to single instruments, whose types
            // come from their category.
            continue;
        }
        const int32_t category = Norvane::WrapperLib::GetProductCategory(product);
        const auto& types = GetDefaultTypes(category);
        EXPECT_NE(std::find(types.begin(), types.end(), preset.mId.mType), types.end()) << preset.mId.mType;
        EXPECT_GE(preset.mId.mCharacteristics.size(), 2u);
        EXPECT_LE(preset.mId.mCharacteristics.size(), 3u);
        EXPECT_FALSE(preset.mId.mSoundDesigner.empty());
        EXPECT_GT(preset.mFloatValues.size(), 100u) << "a complete preset";
    }
    for (int32_t product : library.mInstruments)
        EXPECT_TRUE(fs::is_directory(GetBankFolder(mRoot.string(), product, false, "User"))) << "an empty User bank";
    EXPECT_FALSE(library.mFeatured.empty());
    EXPECT_TRUE(fs::exists(mRoot / std::string(kFeaturedPresetsFileName)));

    Populate(library);
    // The library's tallies are rewritten with the same text keys that the queries build, so whole
    // maps can be compared and an extra group fails as well as a missing one.
    std::map<std::string, int32_t> perInstrument, perPack, perType;
    for (const auto& [product, count] : library.mPerInstrument)
        perInstrument[std::to_string(product)] = count;
    for (const auto& [key, count] : library.mPerPack)
        perPack[std::to_string(key.first) + "|" + key.second] = count;
    for (const auto& [key, count] : library.mPerType)
        perType[std::to_string(key.first) + "|" + key.second] = count;
    EXPECT_EQ(Counts("SELECT instrument_key || '|' || COUNT(*) FROM Preset_Id GROUP BY instrument_key"),
              perInstrument);
    // The inner join drops presets whose pack has no row in Packs, so a broken reference shows up
    // as a count that is too low.
    EXPECT_EQ(Counts("SELECT pi.instrument_key || '|' || p.name || '|' || COUNT(*) FROM Preset_Id pi JOIN Packs p "
                     "ON p.key_id = pi.pack GROUP BY pi.instrument_key, p.name"),
              perPack);
    EXPECT_EQ(Counts("SELECT pi.instrument_key || '|' || t.name || '|' || COUNT(*) FROM Preset_Id pi JOIN Types t "
                     "ON t.key_id = pi.type GROUP BY pi.instrument_key, t.name"),
              perType);
    // The featured list numbers its presets in order.
    Controller().populateFeatured();
    // featured_idx starts at 1 while the vector starts at 0, hence i + 1. Entries in mFeatured are
    // relative to the root, so the root is put in front before the lookup.
    for (size_t i = 0; i < library.mFeatured.size(); ++i)
        EXPECT_EQ(Value(Db(), "SELECT featured_idx FROM Preset_Id WHERE file_path = ?",
                        {StoredForm(NormalizePresetPath(mRoot.string()) + library.mFeatured[i])}),
                  std::to_string(i + 1));
}

TEST_F(PresetLibraryGeneratorTest, TheSeedDecides)
{
    // Turns each preset into one line of text, in generation order. EXPECT_TRUE is used since an
    // ASSERT cannot return from a lambda that yields a value.
    const auto describe = [](const SGeneratedLibrary& library) {
        std::vector<std::string> lines;
        for (const SGeneratedPreset& p : library.mPresets) {
            PresetData preset;
            EXPECT_TRUE(PresetData::ReadPresetFile(p.mPath, preset, false, false));
            // Only the file name is used, because the full paths differ between the folders a, b
            // and c even when the seed is the same.
            std::string line = fs::path(p.mPath).filename().string() + "|" + preset.mId.mType + "|" +
                               preset.mId.mSoundDesigner;
            for (const auto& [name, value] : preset.mFloatValues)
                line += "|" + std::to_string(value);
            lines.push_back(line);
        }
        return lines;
    };
    const auto first = describe(Generate(mFolder / "a", 11, 40));
    const auto again = describe(Generate(mFolder / "b", 11, 40));
    const auto other = describe(Generate(mFolder / "c", 12, 40));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(first.size(), 44u);
}

TEST_F(PresetLibraryGeneratorTest, TenThousandPresetFixture)
{
    const SGeneratedLibrary library = Generate(mRoot, 1, 10000);
    // The requested count covers instrument presets only, so host presets are left out of this
    // sum.
    int32_t singles = 0;
    for (const auto& [product, count] : library.mPerInstrument)
        if (product != kHost)
            singles += count;
    EXPECT_EQ(singles, 10000);
    // With at most 600 presets per instrument and pack, 10000 presets need at least 17 such
    // groups.
    for (const auto& [key, count] : library.mPerPack)
        EXPECT_LE(count, 600) << key.second;
    Populate(library);
    // Here the host presets count too, so the total is compared with all written presets and not
    // with 10000.
    EXPECT_EQ(Value(Db(), "SELECT COUNT(*) FROM Preset_Id"), std::to_string(library.mPresets.size()));
    // The fixture lives for the test only.
    mController.reset();
    fs::remove_all(mRoot);
}

} // namespace DbTest
