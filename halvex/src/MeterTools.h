#pragma once
// Peak meter step shared by the voice mixers and the master meters: a rise
// is taken at once, a fall decays with the meter's time constant and ends at
// an exact 0 instead of running on through denormal numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Norvane::PalmyreEngine {

inline constexpr float kMeterTimeConstant = 0.7383006f; // seconds
inline constexpr float kMeterFloor = 1.0e-9f;           // -180 dB

// a: the new absolute sample; k: 1 / (time constant x rate); decay: e^(-k).
inline float MeterStep(float meter, float a, float k, float decay)
{
    float m = a > meter ? a : a * k + meter * decay;
    if (m < kMeterFloor)
        m = 0.0f;
    return m > 1.0f ? 1.0f : m;
}

// Silent frames for several decaying values at once: each frame a value
// becomes value x decay, and an exact 0 once it is below its floor. A lane
// with a floor must not grow (a value at or above 0, a decay at most 1): it
// then falls below its floor in some frame exactly when its last product
// does, so the floor is looked at once, after the frames, with the result
// of the frame-by-frame steps. Four lanes share a vector and each vector
// runs its frames in registers, so the frames cost one multiply each. The
// arrays hold `lanes` rounded up to whole vectors; a vector of zeros stays
// zeros and is passed without its frames.
inline void DecayLanes(float* values, const float* decays, const float* floors, size_t lanes, uint32_t frames)
{
    using Float4 = float __attribute__((vector_size(16)));
    for (size_t k = 0; k < lanes; k += 4) {
        Float4 x, d, f;
        std::memcpy(&x, values + k, sizeof(x));
        if (x[0] == 0.0f && x[1] == 0.0f && x[2] == 0.0f && x[3] == 0.0f)
            continue;
        std::memcpy(&d, decays + k, sizeof(d));
        std::memcpy(&f, floors + k, sizeof(f));
        for (uint32_t i = 0; i < frames; ++i)
            x *= d;
        x = x < f ? Float4{} : x;
        std::memcpy(values + k, &x, sizeof(x));
    }
}

template <size_t L>
void DecayLanes(float (&values)[L], const float (&decays)[L], const float (&floors)[L], uint32_t frames)
{
    static_assert(L % 4 == 0, "whole vectors of lanes");
    DecayLanes(values, decays, floors, L, frames);
}

} // namespace Norvane::PalmyreEngine
