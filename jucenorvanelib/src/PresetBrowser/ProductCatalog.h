#pragma once
// The product table as the preset database sees it.
#include "PresetBrowser/DatabaseSchema.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

// Instruments of the product table, found by label, else by display name.
class ProductTableCatalog : public IProductCatalog {
  public:
    SInstrumentProduct FindInstrument(const std::string& name) const override;
    int32_t GetHostProductId() const override;
};

namespace ProductInfo {
// Ids of 34 and above count as no product: empty name, generation 0, category 0.
std::string Name(int32_t productId);
int32_t Generation(int32_t productId);
int32_t Category(int32_t productId);
// The effect products (24 and 29 to 33).
bool IsEffectProduct(int32_t productId);
} // namespace ProductInfo

} // namespace Norvane::JuceNorvaneLib
