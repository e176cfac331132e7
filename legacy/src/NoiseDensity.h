#pragma once
// Noise that sounds the same at every sample rate. White noise of a given
// sample spread holds its power over half the rate: through a filter that
// keeps a band of fixed Hz, it sounds 3 dB softer at each doubling of the
// rate. Scaled by the square root of the rate against the one the engines
// were tuned at, its power per Hz, and so every filtered noise, is what it is
// there. A coloured-noise section's pole, tuned at one rate, keeps its corner
// in Hz at another.
#include <cmath>

namespace Norvane::Legacy {

inline constexpr float kNoiseTunedRate = 48000.0f;

inline float NoiseDensityGain(float sampleRate)
{
    return sampleRate > 0.0f ? std::sqrt(sampleRate / kNoiseTunedRate) : 1.0f;
}

// A one-pole section y = pole y + gain x: the pole that keeps its corner at
// `sampleRate`, and the gain that keeps its level at DC.
struct OnePole {
    float pole;
    float gain;
};
inline OnePole OnePoleAtRate(OnePole tuned, float tunedRate, float sampleRate)
{
    if (!(tuned.pole > 0.0f && tuned.pole < 1.0f) || !(sampleRate > 0.0f))
        return tuned;
    const float pole = std::pow(tuned.pole, tunedRate / sampleRate);
    return {pole, tuned.gain * (1.0f - pole) / (1.0f - tuned.pole)};
}

// Every section of a coloured-noise filter tuned at 48 kHz, at `sampleRate`.
template <int N> inline void SectionsAtRate(const OnePole (&tuned)[N], float sampleRate, float* poles, float* gains)
{
    for (int i = 0; i < N; ++i) {
        const OnePole section = OnePoleAtRate(tuned[i], kNoiseTunedRate, sampleRate);
        poles[i] = section.pole;
        gains[i] = section.gain;
    }
}

} // namespace Norvane::Legacy
