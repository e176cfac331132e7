#pragma once
// The log records the legacy instruments share, in category "dsp".
#include <cstdint>

namespace Norvane::Legacy {

inline constexpr float kFallbackSampleRate = 44100.0f;

// The rate an instrument runs at for the rate its Setup was given: a rate of 0
// (or not a number, or no rate at all) is logged as a warning and becomes
// 44100 Hz; any other rate passes unchanged.
float SampleRateForSetup(const float* rate);

// The error record of a data parameter handed the wrong number of bytes.
void LogParameterSizeFailed(uint32_t id, uint64_t byteSize);

} // namespace Norvane::Legacy
