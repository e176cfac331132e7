#pragma once
// Exponential modulation table: 8192 values of 4^m for m from -1 to 1, filled
// once per process. FillExpTable must run (outside the audio thread) before the
// first lookup; the chorus does it in its reset.
#include <cstdint>

namespace Norvane::dsp {

constexpr int32_t kExpTableSize = 8192;

void FillExpTable();
const float* GetExpTable();

// 4^m for a modulation value m in -1..1 (clamped), interpolated.
inline float ExpTableLookup(const float* table, float m)
{
    float e = (m + 1.0f) * 4095.5f;
    if (!(e > 0.0f))
        e = 0.0f;
    else if (e > 8191.0f)
        e = 8191.0f;
    const int32_t lo = static_cast<int32_t>(e);
    const int32_t hi = lo < kExpTableSize - 1 && static_cast<float>(lo) != e ? lo + 1 : lo;
    const float f = e - static_cast<float>(lo);
    return f * table[hi] + (1.0f - f) * table[lo];
}

} // namespace Norvane::dsp
