// Pink-and-white noise floor, one generator per output channel.
#pragma once

#include "TyndalEnvelope.h"

#include <cstdint>

namespace Tyndal {

constexpr int kNoiseRingSize = 4096;
// 12 rows for the low counter and 12 for the high one, plus the row that the
// very first sample selects (12 + the trailing zeros of a zero high counter).
constexpr int kNoiseRowCount = 25;

class TyndalNoise {
public:
    TyndalNoise() = default;
    explicit TyndalNoise(int32_t seed) : state(seed) {}

    void SetSampleRate(float sampleRate);
    // One sample of pink plus white noise; `rowOut` receives the row updated.
    float Sample(int* rowOut = nullptr);
    // Adds `frames` samples scaled by the gain into `ring` from `readPosition`,
    // wrapping at 4096. A steady gain of 0 adds nothing.
    void AddTo(float* ring, int readPosition, int frames);

    TyndalSmoother gain;
    int32_t lowCounter = 0;
    int32_t highCounter = 0;
    int32_t rows[kNoiseRowCount] = {};
    int32_t sum = 0;
    float filter = 0.0f;
    float coefficient = 0.0f;
    int32_t state = 0;
};

} // namespace Tyndal
