/*
 * Converts a mono float buffer with one soxr call, after settling the cases that need no
 * conversion.
 */
#include "Resampler.h"

#include <soxr.h>

#include <algorithm>

namespace Norvane::PalmyreEngine::Resampler {

bool Convert(const float* in, size_t n, double from, double to, float* out, size_t m, Quality quality)
{
    // Zeroing first serves the early returns and pads the tail when soxr delivers fewer than m
    // samples.
    std::fill(out, out + m, 0.0f);
    if (n == 0 || m == 0)
        return true;
    if (!(from > 0.0) || !(to > 0.0))
        return false;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t spec = soxr_quality_spec(quality == Quality::kHighest ? SOXR_32_BITQ : SOXR_24_BITQ, 0);
    size_t done = 0;
    const soxr_error_t error = soxr_oneshot(from, to, 1, in, n, nullptr, out, m, &done, &io, &spec, nullptr);
    if (error) {
        std::fill(out, out + m, 0.0f);
        return false;
    }
    return true;
}

} // namespace Norvane::PalmyreEngine::Resampler
