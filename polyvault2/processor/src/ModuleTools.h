#pragma once
// Numeric pieces shared by the send-effect modules: the slew limiter, the taper
// polynomials, the soft saturator, the denormal guard and bilinear sections.
#include <cmath>
#include <cstdint>

namespace Norvane::Polyvault {

// Moves current toward target by at most step.
inline float SlewLimit(float target, float current, float step)
{
    const float d = target - current;
    if (d > step)
        return current + step;
    if (d >= -step)
        return target;
    return current - step;
}

// 0 -> 0, 0.5 -> 0.1, 1 -> 1.
inline float AudioTaper(float x)
{
    return x * (0.054930616f + x * (-0.1339677f + x * (1.5810138f + x * (-2.4292266f + 1.92725f * x))));
}

// 1 - AudioTaper(1 - x) within float precision.
inline float ReverseAudioTaper(float x)
{
    return x * (4.44938f + x * (-9.306213f + x * (11.136607f + x * (-7.207023f + 1.92725f * x))));
}

// Odd function close to tanh.
inline float SoftSaturate(float x)
{
    const float a = std::fabs(x);
    float y;
    if (a <= 1.0f)
        y = a - a * a * (0.135191873f + 0.103213973f * a);
    else if (a <= 2.0f)
        y = ((0.085758321f * a - 0.560574174f) * a + 1.28384781f) * a - 0.0474377386f;
    else
        y = (a - 1.50915778f) / (a - 1.49084222f);
    return x < 0.0f ? -y : y;
}

// Flushes very small magnitudes to 0. Strict IEEE arithmetic (no fast-math)
// keeps the compiler from folding the two operations away.
inline float Guard(float v)
{
    return (v + 1e-25f) - 1e-25f;
}

// v limited to [0, 1]; a NaN becomes the fallback.
inline float ClampUnit(float v, float fallback)
{
    if (v >= 0.0f)
        return v <= 1.0f ? v : 1.0f;
    return v < 0.0f ? 0.0f : fallback;
}

// Same bit pattern (so -0.0 differs from 0.0, and a NaN equals itself).
inline bool SameBits(float a, float b)
{
    uint32_t x, y;
    __builtin_memcpy(&x, &a, sizeof x);
    __builtin_memcpy(&y, &b, sizeof y);
    return x == y;
}

// Second-order section, transposed direct form II.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float Process(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void Clear() { s1 = s2 = 0.0f; }

    // Digital section of H(s) = (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0) through
    // s = fs (1 - z^-1) / (1 + z^-1), without pre-warping.
    void SetBilinear(double n2, double n1, double n0, double d2, double d1, double d0, double fs)
    {
        const double k2 = fs * fs;
        const double a0 = d2 * k2 + d1 * fs + d0;
        b0 = static_cast<float>((n2 * k2 + n1 * fs + n0) / a0);
        b1 = static_cast<float>((2.0 * n0 - 2.0 * n2 * k2) / a0);
        b2 = static_cast<float>((n2 * k2 - n1 * fs + n0) / a0);
        a1 = static_cast<float>((2.0 * d0 - 2.0 * d2 * k2) / a0);
        a2 = static_cast<float>((d2 * k2 - d1 * fs + d0) / a0);
    }
};

// First-order section.
struct FirstOrder {
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float s1 = 0.0f;

    float Process(float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        return y;
    }
    void Clear() { s1 = 0.0f; }

    // H(s) = (n1 s + n0) / (d1 s + d0), as Biquad::SetBilinear.
    void SetBilinear(double n1, double n0, double d1, double d0, double fs)
    {
        const double a0 = d1 * fs + d0;
        b0 = static_cast<float>((n1 * fs + n0) / a0);
        b1 = static_cast<float>((n0 - n1 * fs) / a0);
        a1 = static_cast<float>((d0 - d1 * fs) / a0);
    }
};

} // namespace Norvane::Polyvault
