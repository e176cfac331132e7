/*
 * Holds the constant word lists and product tables, and the few lookups built on them. Each list
 * or table is a function-local static, built on the first call and handed out by const reference,
 * so callers may keep references and pointers into it while the program runs. Categories select
 * among the lists, while product ids are the keys of the variation, replacement and generation
 * tables.
 */
#include "Preset/PresetVocabulary.h"

#include "PathTools.h"
#include "Preset/ProductTableAccess.h"

#include <set>

namespace Norvane::JuceNorvaneLib {

const std::string& GetPlaylistEntryName()
{
    static const std::string name = "PLAYLIST";
    return name;
}

const std::vector<std::string>& GetPresetTypes()
{
    static const std::vector<std::string> types = {"Bass",       "Brass",    "Keys", "Lead",    "Organ",   "Pad",
                                                   "Percussion", "Sequence", "SFX",  "Strings", "Template"};
    return types;
}

// Not in alphabetical order. The first entry has the same text as kVintageFactoryCharacteristic,
// so the two must be changed together.
const std::vector<std::string>& GetSynthCharacteristics()
{
    static const std::vector<std::string> list = {
        "Vintage Factory", "Acid",     "Aggressive", "Ambient", "Bizarre", "Bright",     "Complex",    "Dark",
        "Digital",         "Ensemble", "Evolving",   "FM",      "Funky",   "Hard",       "Initial",    "Long",
        "Noise",           "Quiet",    "Short",      "Simple",  "Soft",    "Soundtrack", "Multi/Split"};
    return list;
}

// Categories 1 and 4 share the full type list, 2 and 3 the short one. The fallback is a static
// empty list because a reference is returned.
const std::vector<std::string>& GetDefaultTypes(int32_t category)
{
    static const std::vector<std::string> none;
    static const std::vector<std::string> keyboards = {"Standard", "Processed", "Experimental"};
    switch (category) {
    case 1:
    case 4:
        return GetPresetTypes();
    case 2:
    case 3:
        return keyboards;
    default:
        return none;
    }
}

// Unlike the types, categories 2 and 3 have separate lists here.
const std::vector<std::string>& GetDefaultCharacteristics(int32_t category)
{
    static const std::vector<std::string> none;
    static const std::vector<std::string> pianos = {"Ambient", "Amp",       "Bizarre", "Bright", "Clean",   "Dark",
                                                    "Mellow",  "Overdrive", "Phase",   "Thin",   "Vibrato", "Wah"};
    static const std::vector<std::string> organs = {"Additive",     "Amp",       "Bright", "Dark",     "Leslie",
                                                    "Long Release", "Overdrive", "Phase",  "Pop/Rock", "Reverb",
                                                    "Sequence",     "Thin",      "Vibrato"};
    switch (category) {
    case 1:
    case 4:
        return GetSynthCharacteristics();
    case 2:
        return pianos;
    case 3:
        return organs;
    default:
        return none;
    }
}

// Both new names occur in GetPresetTypes and neither is itself an old name, so one lookup is
// enough.
const std::map<std::string, std::string>& GetTypeRenames()
{
    static const std::map<std::string, std::string> renames = {{"Percussive", "Percussion"}, {"Guitar", "Keys"}};
    return renames;
}

// A variation is identified by its position, not its name: product 6 has "Orrery Nova" at both
// index 1 and index 2. Removing a repeated name would shift the indexes and change what
// CountVariations returns.
const std::map<int32_t, VariationEntry>& GetVariationTable()
{
    static const std::map<int32_t, VariationEntry> table = {
        {0, {"", {"Undefined"}, false}},
        {6, {"SYNTH_MODE", {"Orrery Five", "Orrery Nova", "Orrery Nova"}, true}},
        {16, {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true}},
        {17, {"Keyboard Model", {"Stage", "Suitcase"}, true}},
        {26, {"Voice1_Palmyre_Voice_EditMode", {"Halvex", "Halvex", "Halvex"}, false}},
        {28, {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true}},
        {29, {"Variations", {"Stereo", "Mono"}, false}},
        {30, {"Variations", {"Stereo", "Mono"}, false}},
        {33, {"Variations", {"Stereo", "Mono"}, false}},
    };
    return table;
}

// Returns a pointer into the static table, so it stays valid and must not be deleted.
const VariationEntry* FindVariationEntry(int32_t productId)
{
    const auto& table = GetVariationTable();
    const auto it = table.find(productId);
    return it == table.end() ? nullptr : &it->second;
}

// For "6", "6", "17" and "5" the set holds 0, 5, 6 and 17, which count 1, 1, 3 and 2, so the
// result is 7. An empty list gives 1, for product 0.
int CountVariations(const std::vector<std::string>& productIds)
{
    std::set<int32_t> ids{0};
    for (const std::string& text : productIds)
        ids.insert(std::stoi(text));
    int count = 0;
    for (const int32_t id : ids) {
        const VariationEntry* entry = FindVariationEntry(id);
        // An entry whose flag is false counts once however many names it has, as product 26 does
        // with three.
        count += entry && entry->mHasVariations ? static_cast<int>(entry->mNames.size()) : 1;
    }
    return count;
}

// Products 16 and 28 have equal entries in GetVariationTable, so a variation index means the same
// for both.
const std::map<int32_t, int32_t>& GetReplacedProducts()
{
    static const std::map<int32_t, int32_t> replaced = {{16, 28}};
    return replaced;
}

const std::map<int32_t, GenerationUpgrade>& GetGenerationUpgrades()
{
    static const std::map<int32_t, GenerationUpgrade> upgrades = {{1, {2, 3}}};
    return upgrades;
}

// Works on a copy, and each upgrade is applied to the result of the one before. For product 1 the
// display name followed by " 2" becomes the same name followed by " 3".
std::string UpgradeProductGenerations(const std::string& path)
{
    std::string result = path;
    for (const auto& [productId, upgrade] : GetGenerationUpgrades()) {
        const std::string name = ProductTableAccess::GetProductName(productId);
        result = ReplaceAll(result, name + " " + std::to_string(upgrade.mOldGeneration),
                            name + " " + std::to_string(upgrade.mCurrentGeneration));
    }
    return result;
}

} // namespace Norvane::JuceNorvaneLib
