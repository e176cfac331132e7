#include "Preset/ProductTableAccess.h"

#include "Product/ProductTable.h"

namespace Norvane::JuceNorvaneLib::ProductTableAccess {

static_assert(kProductCount == WrapperLib::kProductCount, "one product table");

std::string GetProductName(int32_t productId)
{
    return WrapperLib::GetProductName(productId);
}

std::string GetProductLabel(int32_t productId)
{
    return WrapperLib::GetProductLabel(productId);
}

int32_t GetProductGeneration(int32_t productId)
{
    return WrapperLib::GetProductGeneration(productId);
}

int32_t GetHostProductId()
{
    return WrapperLib::GetHostProductId();
}

std::string GetMultiPartPrefix(int32_t partIndex, int32_t productId)
{
    std::string prefix;
    std::string label;
    WrapperLib::GetMultiPartNames(partIndex, productId, prefix, label);
    return prefix;
}

std::string GetMultiPartLabel(int32_t partIndex, int32_t productId)
{
    std::string prefix;
    std::string label;
    WrapperLib::GetMultiPartNames(partIndex, productId, prefix, label);
    return label;
}

} // namespace Norvane::JuceNorvaneLib::ProductTableAccess
