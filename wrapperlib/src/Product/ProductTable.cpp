#include "Product/ProductTable.h"

namespace Norvane::WrapperLib {

namespace {

const ProductRow kProducts[kProductCount] = {
    {"", 0, "", 0, ""},
    {"Polyvault", 3, "polyvault2", 4, " "},
    {"Pelloran", 3, "pelloran", 1, " Zorv"},
    {"Tessaly", 3, "tessaly", 1, " Zorv"},
    {"Yarrow", 3, "yarrow", 1, " Zorv"},
    {"Zephon", 3, "zephon", 1, " Zorv"},
    {"Orrery", 3, "orrery", 1, " Zorv"},
    {"Wendel", 3, "wendel", 1, " Zorv"},
    {"Quillon", 2, "quillon", 1, " Zorv"},
    {"Brisant", 2, "brisant", 2, " Zorv"},
    {"Flintel", 0, "flintel", 0, " Zorv"},
    {"Lumbard", 2, "lumbard", 3, " Zorv"},
    {"Arvell", 2, "arvell", 1, " Zorv"},
    {"Ravelle", 2, "ravelle", 1, " Zorv"},
    {"Carmody", 1, "carmody", 3, " Zorv"},
    {"Tyndal", 1, "tyndal", 1, " Zorv"},
    {"Vestrin", 1, "vestrin", 2, " Zorv"},
    {"Corvell", 1, "corvell", 2, " Zorv"},
    {"Hollin", 1, "hollin", 3, " Zorv"},
    {"Dummy Vst3", 1, "dummyvst3", 1, ""},
    {"Dummy FX", 1, "dummyfx", 0, " Zorv"},
    {"Velmora Processor", 1, "velmoraprocessor", 2, ""},
    {"Ostrel", 1, "ostrel", 1, ""},
    {"Strumek", 1, "strumek", 2, " Zorv"},
    {"Tessaly-Filter", 1, "tessalyfilter", 0, ""},
    {"Operon", 1, "operon", 1, " Zorv"},
    {"Halvex", 1, "halvex", 1, " Zorv"},
    {"Ormond Dovetail", 1, "dovetail", 1, " Zorv"},
    {"Vestrin", 2, "vestrin", 2, " Zorv"},
    {"Brennock", 1, "brennock", 0, ""},
    {"Alder", 1, "Alder", 0, ""},
    {"Quillon-Filter", 1, "quillonfilter", 0, ""},
    {"Ravelle-Filter", 1, "ravellefilter", 0, ""},
    {"Oswin", 1, "oswin", 0, ""},
};

const char* const kCategories[kCategoryCount] = {"All", "Synths", "Pianos", "Organs", "Multi"};

} // namespace

const ProductRow* GetProductRow(int32_t productId)
{
    if (productId < 0 || productId >= kProductCount)
        return nullptr;
    return &kProducts[productId];
}

std::string GetProductName(int32_t productId)
{
    const ProductRow* row = GetProductRow(productId);
    return row ? row->mName : "";
}

std::string GetProductLabelSuffix(int32_t productId)
{
    const ProductRow* row = GetProductRow(productId);
    return row ? row->mSuffix : "";
}

std::string GetProductShortId(int32_t productId)
{
    const ProductRow* row = GetProductRow(productId);
    return row ? row->mShortId : "";
}

int32_t GetProductGeneration(int32_t productId)
{
    const ProductRow* row = GetProductRow(productId);
    return row ? row->mGeneration : 0;
}

int32_t GetProductCategory(int32_t productId)
{
    const ProductRow* row = GetProductRow(productId);
    return row ? row->mCategory : 0;
}

std::string GetProductCategoryName(int32_t categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= kCategoryCount)
        return {};
    return kCategories[categoryIndex];
}

std::string GetProductLabel(int32_t productId)
{
    if (productId <= 0 || productId >= kProductCount)
        return {};
    const ProductRow& row = kProducts[productId];
    std::string label = std::string(row.mName) + row.mSuffix;
    if (row.mGeneration >= 2)
        label += IntToString(row.mGeneration);
    return label;
}

std::string GetProductFolderName(int32_t productId)
{
    return GetProductLabel(productId);
}

int32_t GetProductIdFromName(const std::string& name)
{
    if (name.empty())
        return 0;
    for (int32_t id = 0; id < kProductCount; ++id)
        if (name == kProducts[id].mName)
            return id;
    return 0;
}

int32_t GetProductIdFromLabel(const std::string& label)
{
    if (label.empty())
        return 0;
    for (int32_t id = 1; id < kProductCount; ++id)
        if (label == GetProductLabel(id))
            return id;
    return 0;
}

int32_t GetHostProductId()
{
    static const int32_t id = GetProductIdFromLabel("Polyvault 3");
    return id;
}

std::string IntToString(int32_t value)
{
    return std::to_string(value);
}

void GetMultiPartNames(int32_t partIndex, int32_t productId, std::string& outPrefix, std::string& outLabel)
{
    const std::string index = IntToString(partIndex);
    outPrefix.clear();
    outLabel.clear();
    switch (productId) {
    case 1:
        if (partIndex != 0) {
            outPrefix = "_Slot" + index + "_";
            outLabel = "Part " + index;
        }
        break;
    case 4:
        outPrefix = "Patch" + index + "_";
        outLabel = "Patch " + IntToString(partIndex + 1);
        break;
    case 7:
        outPrefix = "PROG" + index + "_";
        outLabel = partIndex == 0 ? "Upper" : "Lower";
        break;
    case 13:
    case 26:
        outPrefix = "Voice" + index + "_";
        outLabel = "Voice " + IntToString(partIndex + 1);
        break;
    default:
        break;
    }
}

} // namespace Norvane::WrapperLib
