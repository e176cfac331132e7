#pragma once
// The few product-table lookups that the preset model needs: display names,
// labels and the name prefixes of multi-part instruments. Kept behind these
// functions so the preset model does not depend on where the table lives.
#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib::ProductTableAccess {

inline constexpr int32_t kProductCount = 34;

// Display name of a product id; empty for ids outside 0..33.
std::string GetProductName(int32_t productId);
// Display name + suffix, then the generation when it is 2 or more ("Polyvault 3").
std::string GetProductLabel(int32_t productId);
// Major version of a product id; 0 for ids outside 0..33.
int32_t GetProductGeneration(int32_t productId);
// Id of the host product (the one labelled "Polyvault 3").
int32_t GetHostProductId();
// Parameter-name prefix of part partIndex of a multi-part product; empty for
// products without parts.
std::string GetMultiPartPrefix(int32_t partIndex, int32_t productId);
// The label shown for that part ("Part 1", "Voice 3"); empty likewise.
std::string GetMultiPartLabel(int32_t partIndex, int32_t productId);
// Number of parts a preset of the product holds in multi mode; 0 for
// products whose presets are never split into parts.
int32_t GetMultiPartCount(int32_t productId);

} // namespace Norvane::JuceNorvaneLib::ProductTableAccess
