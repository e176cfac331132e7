#include "Preset/ProductTableAccess.h"

#include <array>
#include <string_view>

namespace Norvane::JuceNorvaneLib::ProductTableAccess {

namespace {
struct Row {
    std::string_view mName;
    int32_t mGeneration;
    std::string_view mSuffix;
};

constexpr std::array<Row, kProductCount> kRows = {{
    {"", 0, ""},
    {"Polyvault", 3, " "},
    {"Pelloran", 3, " Zorv"},
    {"Tessaly", 3, " Zorv"},
    {"Yarrow", 3, " Zorv"},
    {"Zephon", 3, " Zorv"},
    {"Orrery", 3, " Zorv"},
    {"Wendel", 3, " Zorv"},
    {"Quillon", 2, " Zorv"},
    {"Brisant", 2, " Zorv"},
    {"Flintel", 0, " Zorv"},
    {"Lumbard", 2, " Zorv"},
    {"Arvell", 2, " Zorv"},
    {"Ravelle", 2, " Zorv"},
    {"Carmody", 1, " Zorv"},
    {"Tyndal", 1, " Zorv"},
    {"Vestrin", 1, " Zorv"},
    {"Corvell", 1, " Zorv"},
    {"Hollin", 1, " Zorv"},
    {"Dummy Vst3", 1, ""},
    {"Dummy FX", 1, " Zorv"},
    {"Velmora Processor", 1, ""},
    {"Ostrel", 1, ""},
    {"Strumek", 1, " Zorv"},
    {"Tessaly-Filter", 1, ""},
    {"Operon", 1, " Zorv"},
    {"Halvex", 1, " Zorv"},
    {"Ormond Dovetail", 1, " Zorv"},
    {"Vestrin", 2, " Zorv"},
    {"Brennock", 1, ""},
    {"Alder", 1, ""},
    {"Quillon-Filter", 1, ""},
    {"Ravelle-Filter", 1, ""},
    {"Oswin", 1, ""},
}};

bool IsKnown(int32_t productId)
{
    return productId >= 0 && productId < kProductCount;
}
} // namespace

std::string GetProductName(int32_t productId)
{
    return IsKnown(productId) ? std::string(kRows[productId].mName) : std::string();
}

std::string GetProductLabel(int32_t productId)
{
    if (productId <= 0 || productId >= kProductCount)
        return {};
    const Row& row = kRows[productId];
    std::string label = std::string(row.mName) + std::string(row.mSuffix);
    if (row.mGeneration >= 2)
        label += std::to_string(row.mGeneration);
    return label;
}

int32_t GetHostProductId()
{
    for (int32_t id = 0; id < kProductCount; ++id)
        if (GetProductLabel(id) == "Polyvault 3")
            return id;
    return 0;
}

std::string GetMultiPartPrefix(int32_t partIndex, int32_t productId)
{
    const std::string part = std::to_string(partIndex);
    switch (productId) {
    case 1:
        return partIndex == 0 ? std::string() : "_Slot" + part + "_";
    case 4:
        return "Patch" + part + "_";
    case 7:
        return "PROG" + part + "_";
    case 13:
    case 26:
        return "Voice" + part + "_";
    default:
        return {};
    }
}

} // namespace Norvane::JuceNorvaneLib::ProductTableAccess
