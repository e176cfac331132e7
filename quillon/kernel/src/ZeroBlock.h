#pragma once
// Zeroing one block of 32 floats, which the kernel's idle effects and the DSP
// modules do every block.

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Norvane::Quillon {

// Plain vector stores: a zero-filled local array or a memset of this size
// becomes a string instruction whose start-up costs more than the stores.
inline void ZeroBlock(float* p)
{
#if defined(__SSE__)
    // Written out: as a loop the compiler turns it back into a memset.
    const __m128 z = _mm_setzero_ps();
    _mm_storeu_ps(p, z);
    _mm_storeu_ps(p + 4, z);
    _mm_storeu_ps(p + 8, z);
    _mm_storeu_ps(p + 12, z);
    _mm_storeu_ps(p + 16, z);
    _mm_storeu_ps(p + 20, z);
    _mm_storeu_ps(p + 24, z);
    _mm_storeu_ps(p + 28, z);
#else
    std::memset(p, 0, 32 * sizeof(float));
#endif
}

// Every sample of one block of 32 floats +0.0, bit for bit (-0.0 counts as
// sound).
inline bool BlockIsZero(const float* x)
{
    uint32_t bits = 0;
    for (int n = 0; n < 32; ++n) {
        uint32_t b;
        std::memcpy(&b, x + n, sizeof(b));
        bits |= b;
    }
    return bits == 0;
}

} // namespace Norvane::Quillon
