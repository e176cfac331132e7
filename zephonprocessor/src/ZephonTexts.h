#pragma once
// The tooltip texts of the semi-modular synthesizer's controls: a stored
// parameter value in its unit, a tempo ratio or the name of a switch
// position. Numbers are written in the C locale whatever the process's.
#include <cstddef>
#include <cstdint>

#include "ZephonParams.h"

namespace Norvane::Zephon {

inline constexpr size_t kDisplayTextSize = 256;

// Writes the text of parameter `id` from the stored values (indexed by
// identifier, kParameterCount of them) into `text`, which is cleared first.
// Identifiers without a text leave it empty. Allocates nothing.
void FormatParameterText(const float* values, uint32_t id, char (&text)[kDisplayTextSize]);

} // namespace Norvane::Zephon
