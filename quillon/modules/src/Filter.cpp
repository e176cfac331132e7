// Multimode filter (kind 11): a resonant state-variable filter run at twice
// the sample rate with tanh in its feedback, sweeping low-pass, notch and
// high-pass or blending to band-pass, followed by a slow 50 Hz ripple stage.

#include "ModuleCommon.h"
#include "SemitonesToRatio.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

struct FilterState {
    float cutoff;
    float tuning;
    float damping;
    float mode;
    float bandBlend;
    float band;
    float low;
    float previousInput;
    float ripplePhase;
    uint32_t noise;
    float previousOutput;
};

constexpr float kMinDamping = 0.036358833f;

void StartFilter(QuillonModule& m, bool)
{
    FilterState& s = StateOf<FilterState>(m);
    s.cutoff = WordF(m, 4);
    if (!m.initialised) {
        s.damping = 2.0f;
        s.tuning = s.mode = s.bandBlend = s.band = s.low = s.previousInput = s.ripplePhase = s.previousOutput = 0.0f;
        s.noise = TimeSeed(m);
    }
}

int32_t ProcessFilter(QuillonModule& m, const ModuleInputs& in)
{
    FilterState& s = StateOf<FilterState>(m);
    // A filter without input writes silence rather than repeat its last block.
    const SignalItem* source = FirstSource(in, 0);
    SignalItem* out = Out(m, 0);
    if (!in.counts || Connections(in, 0) == 0 || !source) {
        if (out)
            std::memset(out->data, 0, sizeof(out->data));
        return 0;
    }
    float sums[4 * 5];
    Sum(m, in, 5, sums);
    const float m1 = sums[4], m2 = sums[8], m3 = sums[12], m4 = sums[16];
    const float fs = SampleRate(m);
    const float d = NoiseValue(s.noise);

    s.cutoff = Flush(s.cutoff + (WordF(m, 4) - s.cutoff) * 441.0f / fs);
    const float f = std::clamp(dsp::SemitonesToRatio(m1 * 80.0f + m3 * 254.0f + d * 0.1f) * s.cutoff, 20.0f, 20000.0f);

    const bool first = FirstBlock(m);
    const float g = std::clamp(WordF(m, 6) + m4, 0.0f, 1.0f);
    const float vTarget = std::tan(f / fs * 1.5707963f);
    const float wTarget = std::clamp((1.0f - (WordF(m, 5) + m2 + d * 0.01f)) * 1.9636412f + kMinDamping, kMinDamping, 2.0f);
    const float eTarget = WordI(m, 7) == 0 ? 1.0f : 0.0f;

    float t, o, v, dv, w, dw, E, H;
    if (first) {
        s.mode = t = g;
        s.tuning = v = vTarget;
        s.damping = w = wTarget;
        s.bandBlend = E = eTarget;
        o = dv = dw = H = 0.0f;
    } else {
        t = s.mode;
        s.mode = s.mode + (g - s.mode) * 0.4f;
        o = (s.mode - t) * 0.03125f;
        v = s.tuning;
        s.tuning = s.tuning + (vTarget - s.tuning) * 0.4f;
        dv = (s.tuning - v) * 0.015625f;
        w = s.damping;
        s.damping = s.damping + (wTarget - s.damping) * 0.1f;
        dw = (s.damping - w) * 0.015625f;
        E = s.bandBlend;
        s.bandBlend = s.bandBlend + (eTarget - s.bandBlend) * 0.5f;
        H = (s.bandBlend - E) * 0.03125f;
    }
    const float boost = f > 5000.0f ? (f - 5000.0f) * 0.0002f * 0.2f : 0.0f;

    // The coefficients of the 64 substeps follow the ramps alone, so they are
    // computed ahead of the recursion.
    alignas(16) float cK[64], cL[64], cM[64], cW[64];
    for (int i = 0; i < 64; ++i) {
        const float vi = v + static_cast<float>(i) * dv;
        const float wi = w + static_cast<float>(i) * dw;
        const float K = boost + vi;
        cK[i] = K;
        cW[i] = wi;
        cL[i] = vi / ((wi + vi) * vi + 1.0f);
        cM[i] = K / ((K + wi) * K + 1.0f);
    }
    alignas(16) float cV[64];
    for (int i = 0; i < 64; ++i)
        cV[i] = v + static_cast<float>(i) * dv;

    float y[32];
    float s1 = s.band, s2 = s.low, prev = s.previousInput;
    for (int n = 0; n < 32; ++n) {
        const float x = source->data[n];
        float lowSum = 0.0f, bandSum = 0.0f, highSum = 0.0f;
        for (int sub = 0; sub < 2; ++sub) {
            const int i = 2 * n + sub;
            const float K = cK[i], L = cL[i], M = cM[i], wi = cW[i];
            const float N = FastTanh(x + prev - 2.0f * s2);
            prev = x;
            const float s1old = s1;
            s2 = Flush(M * K * N + 2.0f * M * s1old + s2);
            s1 = Flush(N * L - 2.0f * (wi + cV[i]) * L * s1old + s1old);
            lowSum += s2;
            bandSum += s1;
            highSum += x - s2 - s1 * wi;
        }
        y[n] = 1.25f * ((1.0f - E) * ((1.0f - t) * lowSum + t * highSum) + E * bandSum);
        t += o;
        E += H;
    }
    s.band = s1;
    s.low = s2;
    s.previousInput = prev;
    for (int n = 0; n < 32; ++n) {
        NoiseStep(s.noise);
        NoiseStep(s.noise);
    }

    // Ripple: a 50 Hz sine moves a one-zero smoothing stage.
    const float J = 314.15927f / fs;
    const float c = 2.0f * std::cos(J);
    float s_2 = std::sin(s.ripplePhase - 2.0f * J);
    float s_1 = std::sin(s.ripplePhase - J);
    for (int n = 0; n < 32; ++n) {
        const float S = c * s_1 - s_2;
        s_2 = s_1;
        s_1 = S;
        const float R = -0.025f - 0.025f * S;
        const float value = y[n] + R * (y[n] - s.previousOutput);
        s.previousOutput = y[n];
        y[n] = value;
    }
    s.ripplePhase += 32.0f * J;
    s.ripplePhase -= std::trunc(s.ripplePhase / 6.2831853f) * 6.2831853f;
    if (out)
        std::memcpy(out->data, y, sizeof(y));
    return 0;
}

} // namespace

void InstallFilter(ModuleRoutines& r)
{
    r.start[Kind::Filter] = &StartFilter;
    r.process[Kind::Filter] = &ProcessFilter;
}

} // namespace Norvane::Quillon::Modules
