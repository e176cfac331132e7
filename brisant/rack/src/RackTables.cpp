/*
 * Gives pitch-style factors from a table built on first use, and reads a delay line between
 * samples.
 */
#include "RackTables.h"

#include <cmath>

namespace Norvane::Reed {

namespace {

struct FactorTable {
    float values[313];
    FactorTable()
    {
        // Entry 0 is 2^-10, entry 120 is 1 and entry 312 is 65536.
        for (int i = 0; i < 313; ++i)
            values[i] = static_cast<float>(std::pow(2.0, (i - 120) / 12.0));
    }
};

const FactorTable& Factors()
{
    static const FactorTable table;
    return table;
}

} // namespace

float TableFactor(float x)
{
    if (x > 192.0f)
        return 65534.88f;
    // NaN ends here too.
    if (!(x >= -120.0f))
        return 0.000977f;
    const float p = x + 120.0f;
    int i = static_cast<int>(p);
    // Exactly 192 has no upper neighbour to blend with.
    if (i >= 312)
        return Factors().values[312];
    const float f = p - static_cast<float>(i);
    const float* v = Factors().values;
    return v[i] + f * (v[i + 1] - v[i]);
}

float ReadDelay(int mode, const float* line, int32_t newest, float delay, float* state)
{
    // A delay of 2.25 gives j 2 and r 0.25: linear mode takes 0.75 of p[0] and 0.25 of the older
    // p[-1].
    const int32_t j = static_cast<int32_t>(delay);
    const float r = delay - static_cast<float>(j);
    const float* p = line + newest - j;
    switch (mode) {
    case 1: {
        // First-order all-pass interpolation between the two neighbours.
        const float c = (1.0f - r) / (1.0f + r);
        const float y = p[-1] + c * (p[0] - (state ? *state : 0.0f));
        if (state)
            *state = y;
        return y;
    }
    // Reads two samples below p, so the line needs that room.
    case 3: return p[0] * (r * r - r) * 0.5f + p[-1] * (1.0f - r * r) + p[-2] * (r + r * r) * 0.5f;
    case 4: return p[0];
    default: return p[0] + r * (p[-1] - p[0]);
    }
}

} // namespace Norvane::Reed
