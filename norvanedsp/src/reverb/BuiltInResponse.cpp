#include "reverb/BuiltInResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Norvane::dsp::BuiltInResponse {

namespace {

// Level of the diffuse tail in dB against its start, by time in seconds.
double TailLevelDb(double t)
{
    if (t <= 1.0)
        return -20.0 * t;
    if (t <= 3.2)
        return -20.0 - 20.0 * (t - 1.0) / 2.2;
    return -40.0 - 20.0 * (t - 3.2) / 0.7;
}

double RaisedCosine(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(M_PI * x);
}

struct Xorshift {
    uint32_t s = 0x9E3779B9u;
    double Uniform() // -1 to 1
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<double>(s) / 2147483648.0 - 1.0;
    }
    double Gaussian() // unit variance, from the sum of four uniforms
    {
        return (Uniform() + Uniform() + Uniform() + Uniform()) * std::sqrt(0.75);
    }
};

std::vector<float> Build()
{
    const size_t n = kLength;
    const double fs = kSampleRate;

    // Noise through a one-pole low-pass whose cutoff falls from 9 kHz to
    // 1.5 kHz: the tail loses its highs faster than its lows.
    std::vector<double> tail(n);
    Xorshift rng;
    double lp = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double fc = 9000.0 * std::pow(1500.0 / 9000.0, t / 4.0);
        const double a = std::exp(-2.0 * M_PI * fc / fs);
        lp = (1.0 - a) * rng.Gaussian() + a * lp;
        tail[i] = lp + 0.05 * rng.Gaussian();
    }

    // Take the filter's level out (short-time power, smoothed both ways so
    // that the envelope does not lag), then apply the decay envelope.
    std::vector<double> power(n);
    const double k = std::exp(-1.0 / (0.01 * fs));
    double p = tail[0] * tail[0];
    for (size_t i = 0; i < n; ++i)
        power[i] = p = k * p + (1.0 - k) * tail[i] * tail[i];
    for (size_t i = n; i-- > 0;)
        power[i] = p = k * p + (1.0 - k) * power[i];

    constexpr double kTailAmplitude = 0.03;
    const double onsetStart = 0.002, onsetEnd = 0.025, fade = 0.02;
    const double end = static_cast<double>(n - 1) / fs;
    std::vector<float> h(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double gain = kTailAmplitude * std::pow(10.0, TailLevelDb(t) / 20.0) *
                            RaisedCosine((t - onsetStart) / (onsetEnd - onsetStart)) * RaisedCosine((end - t) / fade);
        h[i] = static_cast<float>(gain * tail[i] / std::sqrt(std::max(power[i], 1e-30)));
    }

    // Early reflections, each a short smoothed pulse.
    struct Reflection {
        double ms, gain;
    };
    const Reflection reflections[] = {{7.1, 0.42}, {11.3, -0.35}, {17.9, 0.30}, {23.4, -0.26}, {28.7, 0.21}};
    const double pulse[] = {0.15, 0.5, 1.0, 0.5, 0.15};
    for (const Reflection& r : reflections) {
        const size_t at = static_cast<size_t>(r.ms * 0.001 * fs);
        for (size_t j = 0; j < 5; ++j)
            h[at + j - 2] += static_cast<float>(r.gain * pulse[j]);
    }
    for (float& v : h)
        v = std::clamp(v, -0.9f, 0.9f);

    // The direct sound, slightly smeared.
    h[kPeakIndex - 1] += -0.12f;
    h[kPeakIndex] = kPeakValue;
    h[kPeakIndex + 1] += -0.21f;
    h[kPeakIndex + 2] += 0.05f;
    return h;
}

} // namespace

const float* Samples()
{
    static const std::vector<float> samples = Build();
    return samples.data();
}

} // namespace Norvane::dsp::BuiltInResponse
