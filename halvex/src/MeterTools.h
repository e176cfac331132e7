#pragma once
// Peak meter step shared by the voice mixers and the master meters: a rise
// is taken at once, a fall decays with the meter's time constant and ends at
// an exact 0 instead of running on through denormal numbers.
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

} // namespace Norvane::PalmyreEngine
