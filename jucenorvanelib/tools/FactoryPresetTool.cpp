// Builds the factory preset library from the patch descriptions in the repo.
//   pv_factory_presets <resources folder> <descriptions folder> <presets folder>
//   pv_factory_presets --controls <resources folder> <product>
// Reads the product's and the instruments' content files with the product's
// content reader, turns every description into a complete preset (every value
// a preset holds, the content's default where the description says nothing)
// and writes it with the product's preset writer under
//   <presets folder>/<product label>/Factory/<pack>/<name>
// Host-product descriptions take their two parts from the single presets they
// name. The featured list "presets.featured.xml" of the descriptions folder is
// checked against the written presets and laid out at the presets folder's
// root and in the host product's folder. Any fault stops the tool with the
// description's file and line.
// With --controls the tool lists the product's controls instead: every number
// a preset holds that goes to the engine, one "<name> <default>" a line, in
// the content's order (the level sweep's tests draw their presets from it).
#include "PresetContentValues.h"

#include "Params/InstrumentParamDesc.h"
#include "Params/XmlDocument.h"
#include "Preset/PatchDescription.h"
#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/stat.h>

using namespace Norvane;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::WrapperLib;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const PatchDescription& d, int line, const std::string& message)
{
    throw std::runtime_error(d.mSource + ":" + std::to_string(line) + ": " + message);
}

// SlotPrefix(2) gives "_Slot2_". BuildHost uses it to recognise a value meant for a part, to cut
// the prefix off before the table lookup and to put it back on the stored key.
std::string SlotPrefix(int slot)
{
    return "_Slot" + std::to_string(slot) + "_";
}

// The destinations mapping.pref.xml offers the macros, by product display name.
std::map<std::string, std::set<std::string>> ReadMappingPages(const std::string& path)
{
    XMLReader reader(path);
    if (!reader.mOk || !reader.mRoot)
        throw std::runtime_error(path + ": cannot be read");
    std::map<std::string, std::set<std::string>> pages;
    for (auto* param = reader.mRoot->first_node("param"); param; param = param->next_sibling("param")) {
        // Params of another name, or without a name, are skipped. An instrument that appears more
        // than once has its destinations merged into one set.
        const auto* name = param->first_attribute("name");
        if (!name || std::string(name->value()) != kMappedPrefix)
            continue;
        for (auto* instrument = param->first_node("instrument"); instrument;
             instrument = instrument->next_sibling("instrument"))
            for (auto* dest = instrument->first_node("dest"); dest; dest = dest->next_sibling("dest"))
                pages[XmlTools::GetRequiredAttribute(instrument, "name")].insert(
                    XmlTools::GetRequiredAttribute(dest, "name"));
    }
    return pages;
}

// Holds the state of one run. All descriptions are read before the first preset is built, because
// a base or a slot may name a description that comes later in the folder. A fault throws out of
// Run, and presets written up to then stay on disk.
class Builder {
  public:
    Builder(const std::string& resources, const std::string& descriptions, const std::string& presets)
        : mResources(resources), mDescriptionsFolder(descriptions), mPresets(presets)
    {
        // The host content is loaded here under product 0, which is where GetContentTable looks
        // for the host product. ProductOf can therefore leave the host out when it loads content
        // on demand.
        mMappingPages = ReadMappingPages(resources + "/mapping.pref.xml");
        LoadContent(0, resources + "/polyvault2_vst3.xml");
    }

    void Run()
    {
        for (const std::string& path : ListPatchDescriptions(mDescriptionsFolder)) {
            PatchDescription description = ReadPatchDescription(path);
            // The reference is taken before the description is moved into the map, since it is
            // needed as the key and for the duplicate message.
            const std::string reference = PatchReference(description);
            if (mDescriptions.count(reference))
                throw std::runtime_error(path + ": " + reference + " is described twice");
            mDescriptions.emplace(reference, std::move(description));
        }
        // ProductOf also loads each product's content, so an unknown product or refused content
        // stops the run here, before any folder is removed. Only products with at least one
        // description have their factory folder cleared; the folders of the others are left as
        // they are.
        std::set<int32_t> products;
        for (const auto& [reference, description] : mDescriptions)
            products.insert(ProductOf(description));
        // A stale preset of an earlier build must not survive in the factory folders.
        for (const int32_t product : products)
            fs::remove_all(fs::path(GetProductPresetsFolder(mPresets, product)) / std::string(kFactoryText));

        // The map is sorted by reference, so presets are built in that order and not in the order
        // the files were listed.
        for (const auto& [reference, description] : mDescriptions) {
            const PresetData preset = Build(description);
            if (!preset.SaveToFile(GetProductPresetsFolder(mPresets, preset.mId.mInstrumentId)))
                throw std::runtime_error(description.mSource + ": the preset writer refused " + reference);
            // The path is stored in normalised form because LayOutFeaturedList compares it as
            // text: "out/./a" and "out/a" name one file but would not match. Both places must
            // normalise the same way.
            mWritten.insert(
                fs::path(preset.mId.BuildFilePath(GetProductPresetsFolder(mPresets, preset.mId.mInstrumentId)))
                    .lexically_normal()
                    .string());
        }
        LayOutFeaturedList();
        std::cout << "pv_factory_presets: " << mDescriptions.size() << " presets in " << mPresets << "\n";
    }

  private:
    static void LoadContent(int32_t product, const std::string& path) { LoadPresetContent(product, path); }

    // Resolves the product and loads its content on first use; mLoaded keeps later calls from
    // loading it again. It has to run for a product before TableOf is asked for that product's
    // table. The result is above 0, which lets BuildHost use 0 for an empty slot.
    int32_t ProductOf(const PatchDescription& d)
    {
        const int32_t product = GetProductIdFromName(d.mProduct);
        if (product <= 0)
            Fail(d, 0, "unknown product \"" + d.mProduct + "\"");
        if (product != GetHostProductId() && !mLoaded.count(product)) {
            LoadContent(product, mResources + "/" + GetProductLabel(product) + ".xml");
            mLoaded.insert(product);
        }
        return product;
    }

    // Throws when the product's content is not loaded yet, so call ProductOf first.
    static const InstrumentParamDesc& TableOf(int32_t product) { return GetContentTable(product); }

    // The comparison is exact, so case and spacing must match the vocabulary. Only Build calls
    // this: a part named by a host preset is not checked while it is being built into the slot,
    // but Run builds that description on its own as well and checks it there.
    void CheckVocabulary(const PatchDescription& d, int32_t product)
    {
        const int32_t category = GetProductCategory(product);
        const auto& types = GetDefaultTypes(category);
        if (std::find(types.begin(), types.end(), d.mType) == types.end())
            Fail(d, 0, "\"" + d.mType + "\" is no preset type of " + d.mProduct);
        const auto& characteristics = GetDefaultCharacteristics(category);
        for (const std::string& c : d.mCharacteristics)
            if (std::find(characteristics.begin(), characteristics.end(), c) == characteristics.end())
                Fail(d, 0, "\"" + c + "\" is no characteristic of " + d.mProduct);
    }

    static void AddDefaults(const InstrumentParamDesc& table, const std::string& prefix, PresetData& preset)
    {
        AddContentDefaults(table, prefix, preset);
    }

    // Sets one described value on the table's parameter of that name.
    void Apply(const PatchDescription& d, const PatchValue& value, const InstrumentParamDesc& table, int32_t product,
               const std::string& name, const std::string& prefix, PresetData& preset)
    {
        // The name can differ from value.mName. For a value like "_Slot1_X" the caller passes "X",
        // which is looked up in the part's table, and "_Slot1_" as the prefix, which comes back
        // only in the key.
        int32_t local = -1;
        if (!table.FindParamId(name, local))
            Fail(d, value.mLine, "\"" + name + "\" is no parameter of " + GetProductName(product));
        const ParamDescriptor& descriptor = table.GetDescriptor(static_cast<uint32_t>(local));
        // A value for such a parameter is refused, not dropped, so a description cannot name a
        // setting that the preset would silently lose.
        if (!descriptor.HasFlag(kFlagSavedInPreset))
            Fail(d, value.mLine, "\"" + name + "\" is not kept in presets");
        const std::string key = prefix + name;
        if (descriptor.mData.IsFloat()) {
            if (value.mKind != PatchValue::Kind::kNumber)
                Fail(d, value.mLine, "\"" + name + "\" takes a number");
            preset.mFloatValues[key] = value.mNumber;
            return;
        }
        // From here on the parameter is a block of bytes with a fixed size, and the described
        // value has to be brought to that layout.
        const size_t size = static_cast<size_t>(descriptor.mData.GetDataSize());
        std::string bytes;
        switch (value.mKind) {
        case PatchValue::Kind::kNumber:
            Fail(d, value.mLine, "\"" + name + "\" is a data block of " + std::to_string(size) + " bytes");
        case PatchValue::Kind::kText:
            // The limit leaves room for at least one zero byte at the end: a block of 16 bytes
            // takes a text of 15 at most. The resize below fills the rest with zeros.
            if (value.mText.size() >= size)
                Fail(d, value.mLine, "the text does not fit into " + std::to_string(size) + " bytes");
            bytes = value.mText;
            bytes.resize(size, '\0');
            break;
        case PatchValue::Kind::kFloats: {
            // Without a fill value the list must have exactly this many floats; with one it may be
            // shorter but not longer. A 64-byte block holds 16 floats, so 3 values and a fill end
            // up as the 3 values followed by 13 copies of the fill.
            const size_t count = size / sizeof(float);
            if (value.mFloats.size() > count || (!value.mHasFill && value.mFloats.size() != count))
                Fail(d, value.mLine, "\"" + name + "\" holds " + std::to_string(count) + " floats");
            std::vector<float> floats = value.mFloats;
            floats.resize(count, value.mFill);
            bytes.assign(reinterpret_cast<const char*>(floats.data()), count * sizeof(float));
            break;
        }
        case PatchValue::Kind::kTarget: {
            // The rfind call with position 0 tests whether the name begins with the prefix. Both
            // conditions must hold: the table marks the parameter as a mapping and its name is one
            // of the macro mappings.
            if (!descriptor.mIsMappingParam || name.rfind(kMappedPrefix, 0) != 0)
                Fail(d, value.mLine, "only the macro mappings (" + std::string(kMappedPrefix) + "n) take a target");
            // A target has to pass two lookups: the mapping file must offer it on this product's
            // page, which is keyed by display name, and the product's table must know it as a
            // parameter.
            const auto page = mMappingPages.find(GetProductName(product));
            if (page == mMappingPages.end() || !page->second.count(value.mText))
                Fail(d, value.mLine,
                     "mapping.pref.xml offers no macro destination \"" + value.mText + "\" on " +
                         GetProductName(product));
            int32_t target = -1;
            if (!table.FindParamId(value.mText, target) || target < 0)
                Fail(d, value.mLine, "\"" + value.mText + "\" is no host parameter of " + GetProductName(product));
            // The block starts with the target's index in the table as a raw 32-bit integer in the
            // machine's byte order; the bytes after it are zero. As the index depends on the
            // content, a preset has to be built against the content it is used with.
            bytes.assign(reinterpret_cast<const char*>(&target), sizeof(target));
            bytes.resize(size, '\0');
            break;
        }
        }
        // Plain assignment, so the value replaces the content default, or what a base description
        // set, under the same key.
        preset.mStringValues[key] = bytes;
    }

    // The save time is the modification time of the description file, not the current time, so
    // building again from untouched files gives the same time. When stat fails, the field keeps
    // its initial value. The host version comes from a constant, an instrument's from its content
    // table.
    PresetDataId MakeId(const PatchDescription& d, int32_t product)
    {
        PresetDataId id(d.mPack, d.mName, d.mType, d.mDesigner);
        id.mInstrumentId = product;
        id.mCharacteristics = d.mCharacteristics;
        id.mComment = d.mComment;
        id.mIsFactory = true;
        id.mProductVersion = product == GetHostProductId() ? kProductVersionText : TableOf(product).GetVersionText();
        struct stat info {};
        if (::stat(d.mSource.c_str(), &info) == 0 && info.st_mtime > 0)
            id.mLastSaveTime = static_cast<uint64_t>(info.st_mtime);
        return id;
    }

    // The values of a description and of the bases it builds on, the base's first.
    void ApplyValues(const PatchDescription& d, int32_t product, const InstrumentParamDesc& table, PresetData& preset,
                     std::set<std::string>& visited)
    {
        // The base is applied before the description's own values, so the more specific one wins.
        // With A built on B and B on C, the values go in as C, B, A.
        if (!d.mBase.empty()) {
            const auto base = mDescriptions.find(d.mBase);
            if (base == mDescriptions.end())
                Fail(d, 0, "no description of " + d.mBase);
            if (ProductOf(base->second) != product)
                Fail(d, 0, d.mBase + " is a preset of another product");
            // The set starts out with the preset's own reference, put there by BuildSingle. For A
            // on B on A, B is inserted, then A is found to be present and the recursion stops
            // instead of running without end.
            if (!visited.insert(d.mBase).second)
                Fail(d, 0, d.mBase + " builds on itself");
            ApplyValues(base->second, product, table, preset, visited);
        }
        for (const PatchValue& value : d.mValues)
            Apply(d, value, table, product, value.mName, "", preset);
    }

    // The order matters: defaults first so that every saved value exists, then the described
    // values over them, then UpdateInstrumentVariation once the values are final. BuildHost calls
    // this too, and turns the result into a slot part.
    PresetData BuildSingle(const PatchDescription& d, int32_t product)
    {
        if (d.mSlots[0].size() + d.mSlots[1].size() > 0)
            Fail(d, 0, "only host-product presets name slots");
        PresetData preset;
        preset.mId = MakeId(d, product);
        const InstrumentParamDesc& table = TableOf(product);
        AddDefaults(table, "", preset);
        std::set<std::string> visited{PatchReference(d)};
        ApplyValues(d, product, table, preset, visited);
        preset.UpdateInstrumentVariation();
        if (d.mParts > 0) {
            // As the single-to-multi conversion leaves it: each part a copy of the identifier.
            preset.mChildrenIds.assign(size_t(d.mParts), preset.mId);
            preset.mId.mMode = 1;
        }
        return preset;
    }

    // Works in two passes: the parts are merged into the preset first, then the description's own
    // values are applied, so they can override a value of a part. The parts are named by reference
    // and built from their descriptions, not read from written files, so it does not matter which
    // preset is written first.
    PresetData BuildHost(const PatchDescription& d, int32_t product)
    {
        if (d.mSlots[0].empty())
            Fail(d, 0, "a host-product preset names at least its slot1 preset");
        if (!d.mBase.empty())
            Fail(d, 0, "a host-product preset takes its parts from slot1 and slot2, not from a base");
        PresetData preset;
        preset.mId = MakeId(d, product);
        // Mode 0 stands for a preset with slot 1 only and 1 for one with both slots; the same mode
        // goes to the slot conversion below.
        preset.mId.mMode = d.mSlots[1].empty() ? 0 : 1;
        // Both lists always get two entries. With only slot 1 in use, the second entry stays a
        // default one.
        preset.mChildrenIds.assign(2, PresetDataId());
        preset.mGrandChildrenIds.assign(2, {});
        const InstrumentParamDesc& hostTable = TableOf(product);
        AddDefaults(hostTable, "", preset);

        // The product held by each slot, with 0 for an empty slot. Slots count from 1 in names and
        // messages, but the arrays are indexed from 0.
        std::array<int32_t, 2> slotProducts{0, 0};
        for (int slot = 1; slot <= 2; ++slot) {
            const std::string& reference = d.mSlots[size_t(slot - 1)];
            if (reference.empty())
                continue;
            const auto found = mDescriptions.find(reference);
            if (found == mDescriptions.end())
                Fail(d, 0, "no description of " + reference);
            const int32_t part = ProductOf(found->second);
            if (part == GetHostProductId())
                Fail(d, 0, reference + " is itself a host-product preset");
            // The conversion changes the preset in place, so each slot gets its own freshly built
            // one, even when both slots name the same reference.
            PresetData single = BuildSingle(found->second, part);
            if (!single.ConvertPresetToPolyvaultSlot(slot, preset.mId.mMode))
                Fail(d, 0, "the preset model refused " + reference + " on slot " + std::to_string(slot));
            preset.mChildrenIds[size_t(slot - 1)] = single.mChildrenIds[size_t(slot - 1)];
            preset.mGrandChildrenIds[size_t(slot - 1)] = single.mGrandChildrenIds[size_t(slot - 1)];
            // Unlike assignment, insert leaves a key that is already there alone, so it never
            // replaces a host default or a value merged from slot 1.
            preset.mFloatValues.insert(single.mFloatValues.begin(), single.mFloatValues.end());
            preset.mStringValues.insert(single.mStringValues.begin(), single.mStringValues.end());
            slotProducts[size_t(slot - 1)] = part;
            // This assigns the choice, and so replaces the default that AddDefaults stored for it.
            SelectSlotChoice(d, hostTable, slot, part, preset);
        }

        for (const PatchValue& value : d.mValues) {
            // Slot 0 means a parameter of the host itself. A name beginning with "_Slot2_" selects
            // slot 2 and is then checked against the table of the part in that slot; if slot 2 is
            // empty, the description is refused.
            int slot = 0;
            for (int s = 1; s <= 2; ++s)
                if (value.mName.rfind(SlotPrefix(s), 0) == 0)
                    slot = s;
            if (slot == 0) {
                Apply(d, value, hostTable, product, value.mName, "", preset);
                continue;
            }
            const int32_t part = slotProducts[size_t(slot - 1)];
            if (part == 0)
                Fail(d, value.mLine, "slot " + std::to_string(slot) + " holds no preset");
            Apply(d, value, TableOf(part), part, value.mName.substr(SlotPrefix(slot).size()), SlotPrefix(slot), preset);
        }
        return preset;
    }

    // The "SlotChoice" of a part shows the instrument it holds.
    static void SelectSlotChoice(const PatchDescription& d, const InstrumentParamDesc& hostTable, int slot,
                                 int32_t part, PresetData& preset)
    {
        // Wraps the shared function of the same name to turn its false result into a failure that
        // names the description. The qualified call is needed, since the unqualified name would
        // find this member instead.
        if (!JuceNorvaneLib::SelectSlotChoice(hostTable, slot, part, preset))
            Fail(d, 0, "SlotChoice" + std::to_string(slot) + " does not offer " + GetProductName(part));
    }

    // ProductOf comes first because it loads the table that both builders read.
    PresetData Build(const PatchDescription& d)
    {
        const int32_t product = ProductOf(d);
        CheckVocabulary(d, product);
        return product == GetHostProductId() ? BuildHost(d, product) : BuildSingle(d, product);
    }

    // The list's items name presets below the presets folder as "/<label>/Factory/<pack>/<name>".
    void LayOutFeaturedList()
    {
        const std::string source = mDescriptionsFolder + "/" + std::string(kFeaturedPresetsFileName);
        XMLReader reader(source);
        if (!reader.mOk || !reader.mRoot)
            throw std::runtime_error(source + ": cannot be read");
        XmlTools::GetRequiredAttribute(reader.mRoot, "version");
        int count = 0;
        for (auto* item = reader.mRoot->first_node("item"); item; item = item->next_sibling("item"), ++count) {
            const std::string path = XmlTools::GetRequiredAttribute(item, "path");
            // The strings are joined as text on purpose: the item's path begins with "/", and the
            // path class's own "/" operator would take it as absolute and drop the presets folder.
            // Normalising resolves parts such as ".." before the lookup, so an item passes only if
            // it lands on a file this run wrote.
            const std::string file = fs::path(mPresets + path).lexically_normal().string();
            if (path.empty() || path.front() != '/' || !mWritten.count(file))
                throw std::runtime_error(source + ": item " + std::to_string(count + 1) + " \"" + path +
                                         "\" names no factory preset");
        }
        if (count == 0)
            throw std::runtime_error(source + ": no item");
        // Reached only when every item has been checked, so a faulty list is not copied. The
        // folder is created because there may be no host preset whose writing would have made it.
        const fs::path host = fs::path(mPresets) / GetProductLabel(GetHostProductId());
        fs::create_directories(host);
        for (const fs::path& target : {fs::path(mPresets), host})
            fs::copy_file(source, target / std::string(kFeaturedPresetsFileName), fs::copy_options::overwrite_existing);
    }

    std::string mResources;
    std::string mDescriptionsFolder;
    std::string mPresets;
    // Keyed by product display name, each entry holding the destination names a macro may take
    // there.
    std::map<std::string, std::set<std::string>> mMappingPages;
    // Keyed by PatchReference, the same text that mBase and mSlots use to name another
    // description.
    std::map<std::string, PatchDescription> mDescriptions;
    // Instruments whose content is loaded; the host product is never entered here.
    std::set<int32_t> mLoaded;
    // Normalised paths of the presets written in this run, against which the featured list is
    // checked.
    std::set<std::string> mWritten;
};

// Goes to standard output with nothing but the list, while errors go to standard error, so another
// program can read the output directly. The host product is refused along with unknown names.
void ListControls(const std::string& resources, const std::string& productName)
{
    const int32_t product = GetProductIdFromName(productName);
    if (product <= 0 || product == GetHostProductId())
        throw std::runtime_error("unknown instrument \"" + productName + "\"");
    LoadPresetContent(0, resources + "/polyvault2_vst3.xml");
    LoadPresetContent(product, resources + "/" + GetProductLabel(product) + ".xml");
    const InstrumentParamDesc& table = GetContentTable(product);
    // The VST parameters are listed before the internal ones. A parameter has to meet all
    // conditions: it has a name, holds a float, is saved in presets, is sent to the processor and
    // is not ignored on load.
    for (const auto* list : {&table.GetVstDescriptors(), &table.GetInternalDescriptors()})
        for (const ParamDescriptor& descriptor : *list)
            if (!descriptor.mName.empty() && descriptor.mData.IsFloat() && descriptor.HasFlag(kFlagSavedInPreset) &&
                descriptor.HasFlag(kFlagTransmittedToProcessor) && !descriptor.HasFlag(kFlagIgnoreOnLoad))
                std::cout << descriptor.mName << " " << descriptor.mData.GetFloat() << "\n";
}

} // namespace

// Returns 0 on success, 1 when the work fails with an exception and 2 when the number of arguments
// is wrong.
int main(int argc, char** argv)
{
    // Both forms take three arguments, so the count cannot tell them apart and the first argument
    // decides.
    const bool controls = argc == 4 && std::strcmp(argv[1], "--controls") == 0;
    if (argc != 4) {
        std::cerr << "usage: pv_factory_presets <resources folder> <descriptions folder> <presets folder>\n"
                     "       pv_factory_presets --controls <resources folder> <product>\n";
        return 2;
    }
    try {
        if (controls)
            ListControls(argv[2], argv[3]);
        else
            Builder(argv[1], argv[2], argv[3]).Run();
    } catch (const std::exception& e) {
        std::cerr << "pv_factory_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
