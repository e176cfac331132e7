#pragma once
// Sample-rate conversion of an impulse response, done once when a module is
// prepared (never on the audio thread).
#include <cstddef>
#include <memory>

namespace Norvane::dsp {

class IResponseResampler {
  public:
    virtual ~IResponseResampler() = default;
    // Fills dst with exactly dstLength samples of src (srcLength samples at
    // sourceRate) resampled to targetRate, time-aligned (sample 0 stays at time
    // 0) and with the amplitude of the samples unchanged; what the source does
    // not cover is silence. False when the conversion cannot be made.
    virtual bool Resample(const float* src, size_t srcLength, double sourceRate, double targetRate, float* dst,
                          size_t dstLength) = 0;
};

// The resampler of this library, on libsoxr at its very-high-quality setting.
std::unique_ptr<IResponseResampler> CreateResponseResampler();

} // namespace Norvane::dsp
