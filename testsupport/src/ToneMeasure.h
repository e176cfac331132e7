#pragma once
// Pitch and level measurement of rendered notes for the tests: the magnitude
// of one frequency in a Hann-windowed stretch, and the search for the
// frequency where a score (a magnitude, a sum over harmonics) peaks. Plain
// C++, no framework: the engine tests and the hosted tests both use it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Norvane::Test {

// Magnitude of frequency f in the Hann-windowed samples x[0, n) at `rate`:
// one bin of a DFT, its complex exponential advanced by rotation (no
// trigonometry per sample).
inline double HannMagnitude(const float* x, size_t n, double rate, double f)
{
    if (n < 2)
        return 0.0;
    const double pi = 3.14159265358979323846;
    const double c = std::cos(2.0 * pi * f / rate), s = std::sin(2.0 * pi * f / rate);
    const double wc = std::cos(2.0 * pi / double(n - 1)), ws = std::sin(2.0 * pi / double(n - 1));
    double re = 0.0, im = 0.0, pr = 1.0, pim = 0.0, hr = 1.0, hi = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = (0.5 - 0.5 * hr) * x[i];
        re += v * pr;
        im -= v * pim;
        const double next = pr * c - pim * s;
        pim = pr * s + pim * c;
        pr = next;
        const double window = hr * wc - hi * ws;
        hi = hr * ws + hi * wc;
        hr = window;
    }
    return std::sqrt(re * re + im * im);
}

// Where score(f) peaks in [low, high]: `steps` ternary steps.
template <typename Score> double TernaryPeak(const Score& score, double low, double high, int steps)
{
    for (int i = 0; i < steps; ++i) {
        const double a = low + (high - low) / 3.0, b = high - (high - low) / 3.0;
        if (score(a) > score(b))
            high = b;
        else
            low = a;
    }
    return 0.5 * (low + high);
}

// Where score(f) peaks within `cents` of `around`: a scan in steps of the
// ratio `step`, then `steps` ternary steps around the best of the scan.
template <typename Score>
double StrongestFrequency(const Score& score, double around, double cents, double step, int steps)
{
    double best = around, bestScore = -1.0;
    const double top = around * std::pow(2.0, cents / 1200.0);
    for (double f = around * std::pow(2.0, -cents / 1200.0); f <= top; f *= step) {
        const double value = score(f);
        if (value > bestScore) {
            bestScore = value;
            best = f;
        }
    }
    return TernaryPeak(score, best / step, best * step, steps);
}

// Root mean square of x between the times `from` and `to` (seconds at 48 kHz).
inline double WindowRms(const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;
    const size_t a = size_t(from * 48000.0), b = std::min(x.size(), size_t(to * 48000.0));
    for (size_t i = a; i < b; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<size_t>(1, b - a)));
}

// Magnitude of the h-th harmonic of MIDI key `key` in 160 ms of a 48 kHz
// render from 40 ms on (past the attack).
inline double KeyHarmonic(const std::vector<float>& x, int key, int h)
{
    const double f = 440.0 * std::exp2((key - 69) / 12.0) * h;
    return HannMagnitude(x.data() + 1920, 7680, 48000.0, f);
}

// Energy of the first difference of x between `from` and `to` (seconds at
// 48 kHz): noise and a bright knock fill it, a low tone hardly does.
inline double EdgeEnergy(const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;
    for (size_t i = size_t(from * 48000.0) + 1; i < std::min(x.size(), size_t(to * 48000.0)); ++i)
        sum += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return sum;
}

// Root mean square of x between `from` and `to` (seconds at 48 kHz) above
// `cutoff` Hz: through a fourth-order Butterworth high-pass (two sections)
// run from the start of x.
inline double HighPassedRms(const std::vector<float>& x, double from, double to, double cutoff)
{
    const double k = std::tan(3.14159265358979 * cutoff / 48000.0);
    double sum = 0.0;
    std::vector<double> y(x.begin(), x.end());
    for (const double q : {0.54119610, 1.30656296}) {
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : y) {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out;
            v = out;
        }
    }
    const size_t a = size_t(from * 48000.0), e = std::min(y.size(), size_t(to * 48000.0));
    for (size_t i = a; i < e; ++i)
        sum += y[i] * y[i];
    return std::sqrt(sum / double(std::max<size_t>(1, e - a)));
}

} // namespace Norvane::Test
