/*
 * Looks instruments and products up in WrapperLib's product table for the preset database, folding
 * id, generation and category into one record.
 */
#include "PresetBrowser/ProductCatalog.h"

#include "Product/ProductTable.h"

namespace Norvane::JuceNorvaneLib {

SInstrumentProduct ProductTableCatalog::FindInstrument(const std::string& name) const
{
    int32_t id = WrapperLib::GetProductIdFromLabel(name);
    // The label wins: the display name is tried just when the label gives 0, and if both miss, the
    // caller gets an empty record.
    if (id == 0)
        id = WrapperLib::GetProductIdFromName(name);
    if (id == 0)
        return {};
    return {id, WrapperLib::GetProductGeneration(id), WrapperLib::GetProductCategory(id)};
}

int32_t ProductTableCatalog::GetHostProductId() const
{
    return WrapperLib::GetHostProductId();
}

namespace ProductInfo {

std::string Name(int32_t productId)
{
    return WrapperLib::GetProductName(productId);
}

int32_t Generation(int32_t productId)
{
    return WrapperLib::GetProductGeneration(productId);
}

int32_t Category(int32_t productId)
{
    return WrapperLib::GetProductCategory(productId);
}

// Both ends of the range count, so 29 and 33 pass while 28 and 34 do not.
bool IsEffectProduct(int32_t productId)
{
    return productId == 24 || (productId >= 29 && productId <= 33);
}

} // namespace ProductInfo

} // namespace Norvane::JuceNorvaneLib
