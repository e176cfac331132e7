#pragma once
// Band-limited sample-rate conversion of a whole buffer, behind one call so
// the converter library can be exchanged.
#include <cstddef>

namespace Norvane::PalmyreEngine::Resampler {

enum class Quality { kHigh, kHighest };

// Converts n samples at rate `from` into exactly m samples at rate `to`: the
// converter's delay is compensated and a short result is padded with zeros.
// False when the converter fails; out is then zeroed.
bool Convert(const float* in, size_t n, double from, double to, float* out, size_t m, Quality quality);

} // namespace Norvane::PalmyreEngine::Resampler
