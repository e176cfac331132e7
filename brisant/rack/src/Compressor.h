#pragma once
// Module type 64: a feed-forward compressor with a peak detector on the sum
// of both channels' magnitudes, a hard knee and input and output gains.
// Parameter words: 4 threshold (dB), 5 attack and 6 release (one-pole
// coefficients), 7 ratio, 8 input gain and 9 output gain (linear).

#include "RackModule.h"

namespace Norvane::Reed {

struct Compressor : RackModule {
    static constexpr uint32_t kType = 64;
    float envelope = 0.0f;
    float ratio = 0.0f;
    float threshold = 0.0f;
    float gainIn = 0.0f;
    float gainOut = 0.0f;

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const { return 2 * kRackFrames; }
};

} // namespace Norvane::Reed
