#pragma once
// The inner loops of the convolver, written with the compiler's vector types so
// that they run four lanes wide whatever the optimisation level.
#include <cstring>

namespace Norvane::dsp::simd {

typedef float v4 __attribute__((vector_size(16)));

inline v4 LoadUnaligned(const float* p)
{
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline v4 Load(const float* p)
{
    return *reinterpret_cast<const v4*>(__builtin_assume_aligned(p, 16));
}
inline void Store(float* p, v4 v)
{
    *reinterpret_cast<v4*>(__builtin_assume_aligned(p, 16)) = v;
}
inline float Sum(v4 v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// y += x * h over n complex bins in split form; n is a multiple of 8 and every
// array is 16-byte aligned.
inline void ComplexMultiplyAdd(float* __restrict yr, float* __restrict yi, const float* __restrict xr,
                               const float* __restrict xi, const float* __restrict hr, const float* __restrict hi,
                               int n)
{
    for (int i = 0; i < n; i += 8) {
        const v4 ar0 = Load(xr + i), ai0 = Load(xi + i), br0 = Load(hr + i), bi0 = Load(hi + i);
        const v4 ar1 = Load(xr + i + 4), ai1 = Load(xi + i + 4), br1 = Load(hr + i + 4), bi1 = Load(hi + i + 4);
        Store(yr + i, Load(yr + i) + ar0 * br0 - ai0 * bi0);
        Store(yi + i, Load(yi + i) + ar0 * bi0 + ai0 * br0);
        Store(yr + i + 4, Load(yr + i + 4) + ar1 * br1 - ai1 * bi1);
        Store(yi + i + 4, Load(yi + i + 4) + ar1 * bi1 + ai1 * br1);
    }
}

// y = x * h over n complex bins (the first partition, which starts the sum).
inline void ComplexMultiply(float* __restrict yr, float* __restrict yi, const float* __restrict xr,
                            const float* __restrict xi, const float* __restrict hr, const float* __restrict hi, int n)
{
    for (int i = 0; i < n; i += 4) {
        const v4 ar = Load(xr + i), ai = Load(xi + i), br = Load(hr + i), bi = Load(hi + i);
        Store(yr + i, ar * br - ai * bi);
        Store(yi + i, ar * bi + ai * br);
    }
}

// out[i] = sum over m < 64 of kernel[m] * x[i + m], for i < count; kernel is
// aligned, x need not be.
inline void Fir64(const float* __restrict x, const float* __restrict kernel, float* __restrict out, int count)
{
    int i = 0;
    // Two outputs per pass share the kernel loads.
    for (; i + 2 <= count; i += 2) {
        v4 a0 = {0, 0, 0, 0}, a1 = a0, b0 = a0, b1 = a0;
        const float* p = x + i;
        for (int m = 0; m < 64; m += 8) {
            const v4 k0 = Load(kernel + m), k1 = Load(kernel + m + 4);
            a0 += k0 * LoadUnaligned(p + m);
            a1 += k1 * LoadUnaligned(p + m + 4);
            b0 += k0 * LoadUnaligned(p + m + 1);
            b1 += k1 * LoadUnaligned(p + m + 5);
        }
        out[i] = Sum(a0 + a1);
        out[i + 1] = Sum(b0 + b1);
    }
    for (; i < count; ++i) {
        v4 a0 = {0, 0, 0, 0}, a1 = a0;
        const float* p = x + i;
        for (int m = 0; m < 64; m += 8) {
            a0 += Load(kernel + m) * LoadUnaligned(p + m);
            a1 += Load(kernel + m + 4) * LoadUnaligned(p + m + 4);
        }
        out[i] = Sum(a0 + a1);
    }
}

} // namespace Norvane::dsp::simd
