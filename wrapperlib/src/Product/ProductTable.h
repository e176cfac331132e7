#pragma once
// The fixed table of the products one plug-in library hosts: the product itself
// (id 1) and the instruments and effects its slots can hold (ids 2 to 33).
#include <cstdint>
#include <string>

namespace Norvane::WrapperLib {

constexpr int32_t kProductCount = 34; // ids 0 to 33; row 0 is no product
constexpr int32_t kCategoryCount = 5;

struct ProductRow {
    const char* mName;
    int32_t mGeneration;
    const char* mShortId;
    int32_t mCategory;
    const char* mSuffix;
};

// The row of a product id; null beyond the table.
const ProductRow* GetProductRow(int32_t productId);

std::string GetProductName(int32_t productId);
std::string GetProductLabelSuffix(int32_t productId);
std::string GetProductShortId(int32_t productId);
int32_t GetProductGeneration(int32_t productId);
int32_t GetProductCategory(int32_t productId);
std::string GetProductCategoryName(int32_t categoryIndex);
// Display name + suffix, then the generation when it is 2 or more; empty for 0 and ids above 33.
std::string GetProductLabel(int32_t productId);
// The folder name of a product's own data (sample folders): the same text as its label.
std::string GetProductFolderName(int32_t productId);
int32_t GetProductIdFromName(const std::string& name);
int32_t GetProductIdFromLabel(const std::string& label);
// The id of the row labelled "Polyvault 3".
int32_t GetHostProductId();
std::string IntToString(int32_t value);

// Parameter-name prefix and label of part partIndex of a multi-part product.
void GetMultiPartNames(int32_t partIndex, int32_t productId, std::string& outPrefix, std::string& outLabel);

} // namespace Norvane::WrapperLib
