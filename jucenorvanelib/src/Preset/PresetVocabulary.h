#pragma once
// The fixed words and tables that the preset model, the preset database and
// the browser share. All of it is constant data; nothing is read from files.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::JuceNorvaneLib {

inline constexpr std::string_view kFactoryText = "Factory";
inline constexpr std::string_view kUserText = "User";
inline constexpr std::string_view kFactoryEditText = "FactoryEdit";
inline constexpr std::string_view kNewMultiName = "New Multi";
inline constexpr std::string_view kSampleDurationKey = "SampleDuration";
inline constexpr std::string_view kUnknownType = "Unknown";
inline constexpr std::string_view kMultiText = "Multi";
inline constexpr std::string_view kSingleText = "Single";
inline constexpr std::string_view kModifiedMarker = "*";
inline constexpr std::string_view kAllPacksLabel = "ALL PACKS";
inline constexpr std::string_view kAllTypesLabel = "ALL TYPES";
inline constexpr std::string_view kFilterLabel = "FILTER";
inline constexpr std::string_view kVintageFactoryCharacteristic = "Vintage Factory";
inline constexpr std::string_view kFeaturedPresetsFileName = "presets.featured.xml";

// Name of the playlists entry of a preset bundle ("PLAYLIST").
const std::string& GetPlaylistEntryName();

// Category indexes of the product table: 0 All, 1 Synths, 2 Pianos, 3 Organs, 4 Multi.
inline constexpr int32_t kCategoryCount = 5;

const std::vector<std::string>& GetPresetTypes();
const std::vector<std::string>& GetSynthCharacteristics();
// Types and characteristics offered for a category; empty for category 0 and
// for unknown categories.
const std::vector<std::string>& GetDefaultTypes(int32_t category);
const std::vector<std::string>& GetDefaultCharacteristics(int32_t category);

// Old type name -> current type name.
const std::map<std::string, std::string>& GetTypeRenames();

struct VariationEntry {
    std::string mParameterName;      // float parameter that selects the variation
    std::vector<std::string> mNames; // variation names, in index order
    bool mHasVariations = false;     // offered as variations where products are listed
};
// The entry of a product id, or nullptr when it has none.
const VariationEntry* FindVariationEntry(int32_t productId);
const std::map<int32_t, VariationEntry>& GetVariationTable();
// Entries the browser offers over the product 0 and the listed product ids
// (decimal texts, each counted once): the number of variations of a product
// offered as having variations, 1 for any other. A text that is no number
// throws as std::stoi does.
int CountVariations(const std::vector<std::string>& productIds);

// Product id -> the id of the product that replaces it.
const std::map<int32_t, int32_t>& GetReplacedProducts();

struct GenerationUpgrade {
    int32_t mOldGeneration;
    int32_t mCurrentGeneration;
};
const std::map<int32_t, GenerationUpgrade>& GetGenerationUpgrades();
// Replaces every "<display name> <old generation>" in a stored preset path by
// "<display name> <current generation>" (used when reading playlist files).
std::string UpgradeProductGenerations(const std::string& path);

} // namespace Norvane::JuceNorvaneLib
