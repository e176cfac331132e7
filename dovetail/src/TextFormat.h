#pragma once
// Number texts made on the audio thread, without the C library's formatting.
#include <cstddef>

namespace Norvane::DovetailEngine {

// Writes v with three decimals, as "%.3f" does ("0.250", "-12.000"), into
// text (NUL-terminated, truncated to size). Needs no allocation or lock.
void FormatFixed3(float v, char* text, size_t size);

} // namespace Norvane::DovetailEngine
