#pragma once
// An impulse response of 44.1 kHz at one sample rate: resampled (length
// round(rate/44100 · length), every sample scaled by 44100/rate, so that the
// energy per unit of time is kept) and partitioned for the convolver. Built
// once per process, response and rate, and shared by every user at that rate
// for as long as one holds it.
#include "reverb/PartitionedConvolver.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Norvane::dsp {

struct SharedResponse {
    double rate = 0.0;
    std::vector<float> samples;
    std::shared_ptr<const PartitionedConvolver::PartitionedResponse> partitions;

    // The response `source` (`length` samples at 44.1 kHz, a table that lives
    // as long as the process) at `rate`. Empty (no samples, empty partitions)
    // above the highest rate; throws std::bad_alloc when it cannot be built.
    // Allocates and locks: never call it from the audio thread.
    static std::shared_ptr<const SharedResponse> At(const float* source, size_t length, double rate);

    // Target length of a response of `length` samples at 44.1 kHz for a rate;
    // 0 above 1536000 Hz.
    static size_t TargetLength(double rate, size_t length);
};

} // namespace Norvane::dsp
