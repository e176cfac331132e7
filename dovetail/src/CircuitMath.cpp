/*
 * Inverts the vactrol law for three load-time thresholds, and computes the correction that smooths
 * a pulse wave's edges at the phase wrap and at half cycle.
 */
#include "CircuitMath.h"

namespace Norvane::DovetailEngine {

float VactrolThreshold(float lawK, float lawC, float darkResistance)
{
    // 0.30103 turns log2 into log10: 400 MOhm gives 8.602, so the gate threshold is 2^(26.98 /
    // 8.602 - 17.81), about 0.000038.
    return FastExp2(lawK / (FastLog2(darkResistance) * 0.30103f) - lawC);
}

const float kGateLightThreshold = VactrolThreshold(26.9821091f, 17.8113213f, 400000000.0f);
const float kModulatorOneThreshold = VactrolThreshold(49.285347f, 20.649849f, 400000000.0f);
const float kMixResistorThreshold = VactrolThreshold(49.285347f, 20.649849f, 10000000.0f);

} // namespace Norvane::DovetailEngine

namespace Norvane::DovetailEngine {

float ResidualPulse(float ph, float n, float c, float d)
{
    // ResidualP6 reaches 1 at x = 2, so each correction fades to zero exactly two increments from
    // its edge.
    const float e = 2.0f * n;
    float r = ResidualP6((1.0f - ph) / n) * 3.434f - 3.434f;
    const float g = ResidualP6(ph / n) - 1.0f;
    float shifted;
    if (ph >= 0.5f) {
        if (1.0f - ph >= e)
            r = 0.0f;
        if (ph < e)
            r -= g * d;
        shifted = ph - 0.5f;
    } else {
        if (1.0f - ph >= e)
            r = 0.0f;
        if (ph < e)
            r -= g * (c + 3.434f);
        shifted = ph + 0.5f;
    }
    // With n = 0.01, phase 0.51 gives shifted 0.01, just past the half-cycle edge; 0.49 gives
    // 0.99, just before it.
    if (e > shifted)
        r += (ResidualP6(shifted / n) - 1.0f) * d;
    if (e > 1.0f - shifted)
        r -= (ResidualP6((1.0f - shifted) / n) - 1.0f) * d;
    return r;
}

} // namespace Norvane::DovetailEngine
