/*
 * Forwards product lookups to WrapperLib, so that callers need only this namespace. The number of
 * parts is the exception: it is decided here by a switch.
 */
#include "Preset/ProductTableAccess.h"

#include "Product/ProductTable.h"

namespace Norvane::JuceNorvaneLib::ProductTableAccess {

// Stops the build when the count in the header and the one in the product table differ.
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

// The table call fills prefix and label together; this function keeps the prefix,
// GetMultiPartLabel the label.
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

// A product that gains parts needs a case here, or it is treated as having none.
int32_t GetMultiPartCount(int32_t productId)
{
    switch (productId) {
    case 1:
    case 7:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

} // namespace Norvane::JuceNorvaneLib::ProductTableAccess
