#pragma once
// The overload stage of the mixer channels and the voice amplifier: twice
// oversampled, an arctangent between two fourth-order equiripple low-passes.
#include <cstdint>

namespace Norvane::Tessaly {

// atan(u) by a quadratic on 0..1, pi/2 - atan(1/u) above, odd symmetry.
float FastAtan(float u);

struct OverloadSaturator {
    float s[4] = {}; // up-sampling filter
    float t[4] = {}; // down-sampling filter

    void Clear()
    {
        for (int32_t i = 0; i < 4; ++i)
            s[i] = t[i] = 0.0f;
    }
    float Process(float x);
    void ProcessBlock(float* x, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            x[i] = Process(x[i]);
    }
};

} // namespace Norvane::Tessaly
