#pragma once
// The convolution reverb's own impulse response: a synthesised mono hall of
// 4 s at 44.1 kHz. Its largest sample is -0.99997 at index 13 (the direct
// sound); the level of its diffuse tail falls by about 20 dB within the first
// second, 40 dB by 3.2 s and 60 dB by 3.9 s, and its colour darkens as it
// decays.
#include <cstddef>

namespace Norvane::dsp::BuiltInResponse {

constexpr size_t kLength = 176400;
constexpr double kSampleRate = 44100.0;
constexpr size_t kPeakIndex = 13;
constexpr float kPeakValue = -0.99997f;

// kLength samples, built once on first use (thread-safe); call it off the
// audio thread the first time.
const float* Samples();

} // namespace Norvane::dsp::BuiltInResponse
