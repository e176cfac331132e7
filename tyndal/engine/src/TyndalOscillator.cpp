/*
 * Renders one span of a phase-modulated carrier by adding it to both ring channels.
 * RenderOscillatorSpan inspects the span once and picks a kernel: a table transition takes the
 * general one, other spans a compile-time variant without the branches they don't need. The
 * kernels step local copies of phases and ramps and store only the phases back, which joins
 * consecutive spans; the caller supplies the starting gains, index and weights of each span.
 */
#include "TyndalOscillator.h"

namespace Tyndal {

namespace {

// The mask must be a power of two less one. An interpolated read also touches t[j + 1], so a table
// needs one cell past the mask, which has to continue the wave for a smooth wrap.
template <bool Interpolate>
inline float Read(const float* t, float position, int32_t mask)
{
    if constexpr (Interpolate) {
        const int32_t i = static_cast<int32_t>(position);
        const float f = position - static_cast<float>(i);
        const int32_t j = i & mask;
        return t[j] + (t[j + 1] - t[j]) * f;
    } else {
        return t[static_cast<int32_t>(position + 0.5f) & mask];
    }
}

// Only lowers the phase: a value below 0 passes through unchanged, and length must be above 0 for
// the loop to end.
inline float Wrap(float phase, float length)
{
    while (phase >= length)
        phase -= length;
    return phase;
}

// The common variants: with or without modulation, with or without a carrier
// or modulator splice, nearest or interpolated reads. Every gain, index and
// weight is stepped by addition.
template <bool Interpolate, bool Modulated, bool CarrierSplice, bool ModulatorSplice>
void Kernel(TyndalOscillator& o, const TyndalSpan& s)
{
    float cp = o.carrierPhase;
    float mp = o.modulatorPhase;
    const float ci = o.carrierInc;
    const float mi = o.modulatorInc;
    const float cl = s.carrierLength;
    const float ml = s.modulatorLength;
    float gL = s.gL, gR = s.gR, index = s.index, wA = s.wA, wB = s.wB;
    for (int n = 0; n < s.k; ++n) {
        float deviation = 0.0f;
        if constexpr (Modulated) {
            mp = Wrap(mp + mi, ml);
            float m;
            if constexpr (ModulatorSplice)
                m = Read<Interpolate>(s.modulatorA, mp, s.modulatorMask) * wA +
                    Read<Interpolate>(s.modulatorB, mp, s.modulatorMask) * wB;
            else
                m = Read<Interpolate>(s.modulatorA, mp, s.modulatorMask);
            deviation = m * index * s.deviation;
            index += s.dIndex;
        }
        cp = Wrap(cp + ci, cl);
        // The deviation shifts only the read position and never enters the stored carrier phase,
        // so it cannot build up from sample to sample.
        const float position = cp + deviation;
        float c;
        if constexpr (CarrierSplice)
            c = Read<Interpolate>(s.carrierA, position, s.carrierMask) * wA +
                Read<Interpolate>(s.carrierB, position, s.carrierMask) * wB;
        else
            c = Read<Interpolate>(s.carrierA, position, s.carrierMask);
        s.left[n] += c * gL;
        s.right[n] += c * gR;
        gL += s.dgL;
        gR += s.dgR;
        if constexpr (CarrierSplice || ModulatorSplice) {
            wA += s.dwA;
            wB += s.dwB;
        }
    }
    if constexpr (!Modulated) {
        // The modulator is not read: its phase moves on by the whole span.
        mp += mi * static_cast<float>(s.k);
        // Drops whole cycles in one step: with length 2048, 5220 / 2048 truncates to 2 and leaves
        // 1124.
        mp -= static_cast<float>(static_cast<int64_t>(mp / ml)) * ml;
        // Rounding may leave the result just outside the cycle, and a NaN fails the test too; both
        // restart at 0.
        if (!(mp >= 0.0f && mp < ml))
            mp = 0.0f;
    }
    o.carrierPhase = cp;
    o.modulatorPhase = mp;
}

template <bool Interpolate>
void Dispatch(TyndalOscillator& o, const TyndalSpan& s, bool modulated, bool cs, bool ms)
{
    // ms has no effect here, as an unmodulated kernel never reads the modulator's tables.
    if (!modulated) {
        if (cs)
            Kernel<Interpolate, false, true, false>(o, s);
        else
            Kernel<Interpolate, false, false, false>(o, s);
    } else if (cs) {
        if (ms)
            Kernel<Interpolate, true, true, true>(o, s);
        else
            Kernel<Interpolate, true, true, false>(o, s);
    } else if (ms) {
        Kernel<Interpolate, true, false, true>(o, s);
    } else {
        Kernel<Interpolate, true, false, false>(o, s);
    }
}

// A table transition: the pending kind is blended with the current one by the
// transition ring's weight of each sample.
template <bool Interpolate>
void TransitionKernel(TyndalOscillator& o, const TyndalSpan& s)
{
    float cp = o.carrierPhase;
    float mp = o.modulatorPhase;
    float gL = s.gL, gR = s.gR, index = s.index, wA = s.wA, wB = s.wB;
    auto pair = [&](const float* a, const float* b, float pos, int32_t mask) {
        float v = Read<Interpolate>(a, pos, mask) * wA;
        if (b != nullptr)
            v += Read<Interpolate>(b, pos, mask) * wB;
        return v;
    };
    for (int n = 0; n < s.k; ++n) {
        const float tau = s.transition[n];
        mp = Wrap(mp + o.modulatorInc, s.modulatorLength);
        float m = pair(s.modulatorA, s.modulatorB, mp, s.modulatorMask);
        // The phase stays in the old table's units and is scaled for the new read: at scale 0.5,
        // position 1500 reads 750. A tau of 0 gives the old wave, 1 the new one.
        if (s.modulatorTransition)
            m = pair(s.newModulatorA, s.newModulatorB, mp * s.newModulatorScale, s.newModulatorMask) * tau +
                m * (1.0f - tau);
        cp = Wrap(cp + o.carrierInc, s.carrierLength);
        const float position = cp + m * index * s.deviation;
        float c = pair(s.carrierA, s.carrierB, position, s.carrierMask);
        if (s.carrierTransition)
            c = pair(s.newCarrierA, s.newCarrierB, position * s.newCarrierScale, s.newCarrierMask) * tau +
                c * (1.0f - tau);
        s.left[n] += c * gL;
        s.right[n] += c * gR;
        gL += s.dgL;
        gR += s.dgR;
        index += s.dIndex;
        wA += s.dwA;
        wB += s.dwB;
    }
    o.carrierPhase = cp;
    o.modulatorPhase = mp;
}

} // namespace

void RenderOscillatorSpan(TyndalOscillator& o, const TyndalSpan& s)
{
    if (s.k <= 0 || s.carrierA == nullptr || s.modulatorA == nullptr)
        return;
    if (s.carrierTransition || s.modulatorTransition) {
        if (s.interpolate)
            TransitionKernel<true>(o, s);
        else
            TransitionKernel<false>(o, s);
        return;
    }
    // The index ramp is linear, so zero at both ends means zero throughout. A ramp that starts at
    // 0 and rises still counts as modulated.
    const bool modulated = s.index != 0.0f || s.index + s.dIndex * static_cast<float>(s.k) != 0.0f;
    // An incoming frame equal to the current one is no splice: the table is read once and the
    // weights are left out.
    const bool cs = s.carrierB != nullptr && s.carrierB != s.carrierA;
    const bool ms = s.modulatorB != nullptr && s.modulatorB != s.modulatorA;
    if (s.interpolate)
        Dispatch<true>(o, s, modulated, cs, ms);
    else
        Dispatch<false>(o, s, modulated, cs, ms);
}

} // namespace Tyndal
