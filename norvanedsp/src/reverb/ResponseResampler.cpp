/*
 * Converts a mono response to another sample rate in one blocking libsoxr call, behind an
 * interface that keeps soxr types away from callers. The object holds no state, so each call
 * stands alone.
 */
#include "reverb/ResponseResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::dsp {

namespace {

class SoxrResponseResampler final : public IResponseResampler {
  public:
    bool Resample(const float* src, size_t srcLength, double sourceRate, double targetRate, float* dst,
                  size_t dstLength) override
    {
        // Tested before the arguments, so an empty destination succeeds even with null pointers or
        // unusable rates.
        if (dstLength == 0)
            return true;
        if (!dst || (srcLength && !src) || !std::isfinite(sourceRate) || !std::isfinite(targetRate) ||
            sourceRate <= 0.0 || targetRate <= 0.0)
            return false;
        // Cleared before any samples are written: 100 source samples copied into 150 leave the
        // last 50 silent, and a short soxr output ends in silence too.
        std::memset(dst, 0, sizeof(float) * dstLength);
        if (srcLength == 0)
            return true;
        if (sourceRate == targetRate) {
            std::memcpy(dst, src, sizeof(float) * std::min(srcLength, dstLength));
            return true;
        }
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        size_t consumed = 0, produced = 0;
        // The one-shot call compensates the filter delay and flushes the end.
        const soxr_error_t error = soxr_oneshot(sourceRate, targetRate, 1, src, srcLength, &consumed, dst, dstLength,
                                                &produced, &io, &quality, nullptr);
        return error == nullptr;
    }
};

} // namespace

std::unique_ptr<IResponseResampler> CreateResponseResampler()
{
    return std::make_unique<SoxrResponseResampler>();
}

} // namespace Norvane::dsp
