/*
 * Fills a presets folder with made-up presets drawn from a seeded random generator, for every
 * instrument whose content file is present. Run loads the content, writes the single presets
 * instrument by instrument, combines some of them into host presets and ends with the featured
 * list. Write records each preset in the library that is returned, and the featured list is made
 * from that record, so it has to come last. Values, names and texts all draw from one random
 * sequence, so adding, removing or moving a draw changes everything generated after it.
 */
#include "PresetLibraryGenerator.h"

#include "PresetContentValues.h"

#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace Norvane::WrapperLib;
namespace fs = std::filesystem;

namespace {

// Names are pairs from this list, 24 x 24 = 576 in all; UniqueName adds numbers once a pair
// repeats. Changing the size or order of these lists changes what a given seed produces.
const std::vector<std::string> kWords = {"Amber", "Drift", "Copper", "Glass", "Night", "Orbit", "Velvet", "Tide",
                                         "Ember", "Frost", "Hollow", "Lumen", "Signal", "Moss", "Rust", "Silver",
                                         "Quartz", "Meadow", "Static", "Harbor", "Pulse", "Canyon", "Willow", "Neon"};
const std::vector<std::string> kPackNames = {"Coastline", "Night Signals", "Copper Fields", "Glass Works",
                                             "Low Orbit",  "Paper Moons",   "Slow Rivers",   "Iron Garden"};
const std::vector<std::string> kDesigners = {"Mira Solberg", "Tomas Ekwall", "Ines Varga", "Jon Haldane",
                                             "Lea Moravec",  "Otto Brandt",  "Sana Iwata", "Pia Lund"};
// The empty entry gives some presets no comment.
const std::vector<std::string> kComments = {"Play softly for the bright layer to open.",
                                            "The mod wheel brings in the second voice.",
                                            "Long release; leave room between chords.",
                                            "Velocity opens the filter.", ""};

// Without a requested count, each instrument gets 3 packs of 8, so 24 presets on average.
constexpr int32_t kPresetsPerPack = 8;
constexpr int32_t kPacksPerInstrument = 3;
// Applies only when a count is requested: about one pack for each 500 presets of an instrument,
// with kPacksPerInstrument as the minimum.
constexpr int32_t kPresetsPerGeneratedPack = 500;
constexpr size_t kFeaturedCount = 8;
// The most values VaryValues sets when mAllValues is off.
constexpr size_t kCompactValueCount = 32;

// Meant for one run: Run moves the collected library out, and names and random state carry on from
// where they were.
class Generator {
  public:
    explicit Generator(const SPresetLibraryOptions& options) : mOptions(options), mRandom(options.mSeed) {}

    SGeneratedLibrary Run()
    {
        LoadPresetContent(0, mOptions.mResourcesFolder + "/polyvault2_vst3.xml");
        // Products without a label or without a content file are skipped, so a resources folder
        // with only some instruments still works. At least one is needed, which also keeps the
        // divisions below from being by zero.
        for (int32_t product = 1; product < kProductCount; ++product) {
            if (product == GetHostProductId() || GetProductLabel(product).empty())
                continue;
            const std::string path = mOptions.mResourcesFolder + "/" + GetProductLabel(product) + ".xml";
            if (!fs::exists(path))
                continue;
            LoadPresetContent(product, path);
            mLibrary.mInstruments.push_back(product);
        }
        if (mLibrary.mInstruments.empty())
            throw std::runtime_error(mOptions.mResourcesFolder + ": no instrument content");

        const int32_t instruments = static_cast<int32_t>(mLibrary.mInstruments.size());
        const int32_t total =
            mOptions.mPresetCount > 0 ? mOptions.mPresetCount : instruments * kPacksPerInstrument * kPresetsPerPack;
        std::vector<PresetData> singles;
        for (size_t i = 0; i < mLibrary.mInstruments.size(); ++i) {
            const int32_t product = mLibrary.mInstruments[i];
            // The remainder goes to the first instruments, one each, so the counts add up to the
            // total: 100 presets over 7 instruments give 15 to the first two and 14 to the other
            // five.
            const int32_t count = total / instruments + (static_cast<int32_t>(i) < total % instruments ? 1 : 0);
            // With a requested count, 5000 presets of one instrument make 10 packs, while 900
            // would make 1 and are raised to 3.
            const int32_t packs = mOptions.mPresetCount > 0
                                      ? std::max(kPacksPerInstrument, count / kPresetsPerGeneratedPack)
                                      : kPacksPerInstrument;
            for (int32_t n = 0; n < count; ++n) {
                // Presets are dealt to the packs in turn, so pack sizes differ by one at most.
                PresetData preset = MakeSingle(product, PackName(n % packs));
                Write(preset);
                // Keeps up to two presets for each host preset to come, taken from pack 0 only,
                // which is the factory pack.
                if (singles.size() < static_cast<size_t>(2 * mOptions.mMultiPresetCount) && n % packs == 0)
                    singles.push_back(preset);
            }
            // Creates the user bank's folder; this generator writes no preset for that bank.
            fs::create_directories(GetBankFolder(mOptions.mPresetsFolder, product, false, std::string(kUserText)));
        }
        // Takes the singles in pairs and starts over when they run out: with 5 of them, the third
        // host preset combines numbers 4 and 0. At least two are needed, so fewer give no host
        // presets at all.
        for (int32_t m = 0; m < mOptions.mMultiPresetCount && singles.size() >= 2; ++m) {
            PresetData multi = MakeMulti(singles[size_t(m * 2) % singles.size()],
                                         singles[size_t(m * 2 + 1) % singles.size()]);
            Write(multi);
        }
        WriteFeaturedList();
        // A member is not moved by a plain return, so the move is explicit; it leaves mLibrary
        // emptied.
        return std::move(mLibrary);
    }

  private:
    // Returns 0 to bound - 1, and 0 for a bound of 0 instead of dividing by it. The modulo on the
    // raw output is used in place of a standard distribution, whose results may differ between
    // standard libraries for the same seed.
    uint32_t Next(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(mRandom() % bound); }
    // Uses the upper 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1 without rounding up to it.
    float NextUnit() { return static_cast<float>(mRandom() >> 8) / static_cast<float>(1u << 24); }
    // The list must not be empty, as element 0 would be read; callers check the vocabulary lists
    // first.
    template <typename T> const T& Pick(const std::vector<T>& list) { return list[Next(uint32_t(list.size()))]; }

    // Index 0 is the factory pack, 1 to 8 are the names in the list, and after that they repeat
    // with a number: index 9 gives "Coastline 2".
    static std::string PackName(int32_t index)
    {
        if (index == 0)
            return std::string(kFactoryText);
        const size_t i = static_cast<size_t>(index - 1);
        const std::string& base = kPackNames[i % kPackNames.size()];
        return i < kPackNames.size() ? base : base + " " + std::to_string(i / kPackNames.size() + 1);
    }

    std::string UniqueName(int32_t product, const std::string& pack)
    {
        std::string name = Pick(kWords) + " " + Pick(kWords);
        std::string candidate = name;
        // The insert both tests and reserves the name. If "Amber Drift" is taken in this product
        // and pack, "Amber Drift 2" is tried, then 3 and so on; the same name may still occur in
        // another pack.
        for (int suffix = 2; !mNames.insert({product, pack, candidate}).second; ++suffix)
            candidate = name + " " + std::to_string(suffix);
        return candidate;
    }

    // Floats within their range (discrete ones on one of their steps).
    void VaryValues(const InstrumentParamDesc& table, PresetData& preset)
    {
        size_t varied = 0;
        for (const ParamDescriptor& descriptor : table.GetVstDescriptors()) {
            // Counts only parameters that were given a value, not those skipped below.
            if (!mOptions.mAllValues && varied == kCompactValueCount)
                break;
            // Macro mappings and slot choices are left out because their values refer to
            // parameters or products, where a random value would make no sense.
            if (descriptor.mName.empty() || !descriptor.HasFlag(kFlagSavedInPreset) || !descriptor.mData.IsFloat() ||
                descriptor.mIsMappingParam || descriptor.mName.rfind("SlotChoice", 0) == 0)
                continue;
            const size_t steps = descriptor.mValueNames.size();
            float value;
            // A parameter with 5 value names gets 0, 0.25, 0.5, 0.75 or 1. A discrete one without
            // at least two names keeps its default, as there are no steps to choose from.
            if (descriptor.mDiscrete || steps > 1)
                value = steps > 1 ? static_cast<float>(Next(uint32_t(steps))) / static_cast<float>(steps - 1)
                                  : descriptor.mData.GetFloat();
            else
                value = std::clamp(descriptor.mData.GetFloat() + (NextUnit() - 0.5f) * 0.5f, 0.0f, 1.0f);
            preset.mFloatValues[descriptor.mName] = value;
            ++varied;
        }
    }

    // The pack is chosen by the caller, and the name is reserved for it here. Content for the
    // product must be loaded already, or GetContentTable throws.
    PresetData MakeSingle(int32_t product, const std::string& pack)
    {
        const InstrumentParamDesc& table = GetContentTable(product);
        const int32_t category = GetProductCategory(product);
        PresetData preset;
        PresetDataId& id = preset.mId;
        id.mPack = pack;
        id.mName = UniqueName(product, pack);
        const auto& types = GetDefaultTypes(category);
        id.mType = types.empty() ? std::string() : Pick(types);
        id.mSoundDesigner = Pick(kDesigners);
        id.mComment = Pick(kComments);
        id.mInstrumentId = product;
        id.mIsFactory = true;
        id.mProductVersion = table.GetVersionText();
        // Drawn from the seed and not read from the clock, so that a repeated run gives the same
        // times.
        id.mLastSaveTime = 1700000000u + Next(30000000u);
        const auto& characteristics = GetDefaultCharacteristics(category);
        // Two or three characteristics, or fewer if the list is shorter. The cap is needed for the
        // loop below to end, since it draws again on a duplicate and could never find more
        // distinct entries than there are.
        const size_t wanted = std::min<size_t>(characteristics.size(), 2 + Next(2));
        while (id.mCharacteristics.size() < wanted) {
            const std::string& c = Pick(characteristics);
            if (std::find(id.mCharacteristics.begin(), id.mCharacteristics.end(), c) == id.mCharacteristics.end())
                id.mCharacteristics.push_back(c);
        }
        // Must come before VaryValues, because it assigns every saved value and would undo the
        // variation. Without mAllValues the preset holds only the varied values and the variation
        // parameter.
        if (mOptions.mAllValues)
            AddContentDefaults(table, "", preset);
        VaryValues(table, preset);
        // Replaces whatever VaryValues may have set for this parameter with one of its variations:
        // three names give 0, 0.5 or 1. Requiring more than one name avoids a division by zero.
        if (const VariationEntry* variations = FindVariationEntry(product);
            variations && variations->mNames.size() > 1 && !variations->mParameterName.empty())
            preset.mFloatValues[variations->mParameterName] =
                static_cast<float>(Next(uint32_t(variations->mNames.size()))) /
                static_cast<float>(variations->mNames.size() - 1);
        preset.UpdateInstrumentVariation();
        return preset;
    }

    // A host preset holding a on slot 1 and b on slot 2.
    PresetData MakeMulti(PresetData a, PresetData b)
    {
        // Both presets were passed by value because the slot conversion changes them in place, and
        // the caller may use the same single again for a later pair.
        const int32_t host = GetHostProductId();
        const InstrumentParamDesc& hostTable = GetContentTable(host);
        PresetData preset;
        PresetDataId& id = preset.mId;
        id.mPack = std::string(kFactoryText);
        id.mName = UniqueName(host, id.mPack);
        const auto& types = GetDefaultTypes(GetProductCategory(host));
        id.mType = types.empty() ? a.mId.mType : Pick(types);
        id.mSoundDesigner = Pick(kDesigners);
        id.mComment = a.mId.mName + " over " + b.mId.mName;
        id.mInstrumentId = host;
        id.mIsFactory = true;
        id.mMode = 1;
        id.mProductVersion = kProductVersionText;
        id.mLastSaveTime = 1700000000u + Next(30000000u);
        preset.mChildrenIds.assign(2, PresetDataId());
        preset.mGrandChildrenIds.assign(2, {});
        if (mOptions.mAllValues)
            AddContentDefaults(hostTable, "", preset);
        int slot = 1;
        for (PresetData* single : {&a, &b}) {
            // Read before the conversion, which works on the preset that holds it.
            const int32_t part = single->mId.mInstrumentId;
            if (!single->ConvertPresetToPolyvaultSlot(slot, 1))
                throw std::runtime_error("the preset model refused " + single->mId.mName + " on a slot");
            preset.mChildrenIds[size_t(slot - 1)] = single->mChildrenIds[size_t(slot - 1)];
            preset.mGrandChildrenIds[size_t(slot - 1)] = single->mGrandChildrenIds[size_t(slot - 1)];
            // Entries already present are kept, so host defaults and the values of slot 1 take
            // precedence over a later one with the same key.
            preset.mFloatValues.insert(single->mFloatValues.begin(), single->mFloatValues.end());
            preset.mStringValues.insert(single->mStringValues.begin(), single->mStringValues.end());
            SelectSlotChoice(hostTable, slot, part, preset);
            ++slot;
        }
        return preset;
    }

    // Saves the preset first and records it only when that succeeded, so the returned library
    // lists no file that was refused.
    void Write(const PresetData& preset)
    {
        const std::string folder = GetProductPresetsFolder(mOptions.mPresetsFolder, preset.mId.mInstrumentId);
        const std::string path = preset.mId.BuildFilePath(folder);
        if (!PresetData::WritePresetFile(path, preset))
            throw std::runtime_error(path + ": the preset writer refused it");
        mLibrary.mPresets.push_back({path, preset.mId});
        // The pack counter has to be raised before the test below, which recognises a pack's first
        // preset by a count of 1. With three packs for each instrument, the limit of 8 is used up
        // by the third instrument.
        const int32_t product = preset.mId.mInstrumentId;
        ++mLibrary.mPerInstrument[product];
        ++mLibrary.mPerPack[{product, preset.mId.mPack}];
        ++mLibrary.mPerType[{product, preset.mId.mType}];
        // The first preset of each pack is featured, up to a few.
        if (mLibrary.mFeatured.size() < kFeaturedCount && mLibrary.mPerPack[{product, preset.mId.mPack}] == 1)
            mLibrary.mFeatured.push_back("/" + GetProductLabel(product) + "/" + std::string(kFactoryText) + "/" +
                                         preset.mId.mPack + "/" + preset.mId.mName);
    }

    void WriteFeaturedList()
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1\">\n";
        for (const std::string& item : mLibrary.mFeatured)
            text += "  <item path=\"" + item + "\"/>\n";
        text += "</rootnode>\n";
        // The list goes to the presets folder itself and to the host product's folder, which may
        // not exist yet when no host preset was written.
        const fs::path host = fs::path(mOptions.mPresetsFolder) / GetProductLabel(GetHostProductId());
        fs::create_directories(host);
        for (const fs::path& folder : {fs::path(mOptions.mPresetsFolder), host}) {
            std::ofstream out(folder / std::string(kFeaturedPresetsFileName), std::ios::binary | std::ios::trunc);
            out << text;
            // The stream does not throw by itself, so its state is tested after writing; this also
            // catches a file that could not be opened.
            if (!out)
                throw std::runtime_error((folder / std::string(kFeaturedPresetsFileName)).string() +
                                         ": cannot be written");
        }
    }

    SPresetLibraryOptions mOptions;
    std::mt19937 mRandom;
    // Names in use as product, pack and name, which is the scope in which UniqueName keeps them
    // apart.
    std::set<std::tuple<int32_t, std::string, std::string>> mNames;
    SGeneratedLibrary mLibrary;
};

} // namespace

// Each call uses a new Generator, so names, counts and random state start afresh; the loaded
// content tables are shared by the whole process and stay.
SGeneratedLibrary GeneratePresetLibrary(const SPresetLibraryOptions& options)
{
    return Generator(options).Run();
}

} // namespace Norvane::JuceNorvaneLib
