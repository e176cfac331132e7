// Multimode filter (kind 11): a resonant state-variable filter run at twice
// the sample rate with tanh in its feedback, sweeping low-pass, notch and
// high-pass or blending to band-pass, followed by a slow 50 Hz ripple stage.

#include "ModuleCommon.h"
#include "SemitonesToRatio.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#define QUILLON_FILTER_SSE 1
#endif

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
    // The block's recursion as ProcessFilter left it for FinishFilters: its
    // input, the tuning and damping ramps over the 64 substeps, the high-pass
    // boost, the mode and band-pass blends with their steps, and the output.
    float x[32];
    float v, dv, w, dw, boost, t, o, E, H;
    SignalItem* out;
    // The ripple's cosine term for the sample rate it was taken at.
    float rippleRate, rippleCosine;
};

constexpr float kMinDamping = 0.036358833f;

constexpr NoiseJump kNoise64(64);

void StartFilter(QuillonModule& m, bool)
{
    FilterState& s = StateOf<FilterState>(m);
    s.cutoff = WordF(m, 4);
    if (!m.initialised) {
        s.damping = 2.0f;
        s.tuning = s.mode = s.bandBlend = s.band = s.low = s.previousInput = s.ripplePhase = s.previousOutput = 0.0f;
        s.noise = TimeSeed(m);
        s.rippleRate = 0.0f;
    }
}

// Four filters' values, one per lane: SSE registers where there are, else
// four floats through the same operations (each the same IEEE operation as
// the one-filter form's).
#if QUILLON_FILTER_SSE
using Lanes = __m128;
inline Lanes Set(float x) { return _mm_set1_ps(x); }
inline Lanes Load(const float* p) { return _mm_load_ps(p); }
inline void Store(float* p, Lanes x) { _mm_store_ps(p, x); }
inline Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
inline Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
inline Lanes Div(Lanes a, Lanes b) { return _mm_div_ps(a, b); }
// Whether a lane's magnitude is above (below) the limit; NaN is neither.
inline bool AnyAbove(Lanes x, float limit)
{
    return _mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(limit))) != 0;
}
inline bool AnyBelow(Lanes x, float limit)
{
    return _mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(limit))) != 0;
}
// x held to -1..1 as FastTanh holds it (NaN passes).
inline Lanes Clamp(Lanes x) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), x)); }
#else
struct Lanes {
    float v[4];
};
template <class Op>
inline Lanes Each(Lanes a, Lanes b, Op op)
{
    Lanes r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op(a.v[i], b.v[i]);
    return r;
}
inline Lanes Set(float x) { return {{x, x, x, x}}; }
inline Lanes Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void Store(float* p, Lanes x) { std::memcpy(p, x.v, sizeof(x.v)); }
inline Lanes Add(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline Lanes Sub(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline Lanes Mul(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline Lanes Div(Lanes a, Lanes b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline bool AnyAbove(Lanes x, float limit)
{
    return std::fabs(x.v[0]) > limit || std::fabs(x.v[1]) > limit || std::fabs(x.v[2]) > limit ||
           std::fabs(x.v[3]) > limit;
}
inline bool AnyBelow(Lanes x, float limit)
{
    return std::fabs(x.v[0]) < limit || std::fabs(x.v[1]) < limit || std::fabs(x.v[2]) < limit ||
           std::fabs(x.v[3]) < limit;
}
inline Lanes Clamp(Lanes x)
{
    for (float& v : x.v)
        v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    return x;
}
#endif

// Flush on four lanes: the tiny value goes in and out only when a lane is
// small enough for it to matter, so the recursion's loop takes a predicted
// branch instead of two additions (the clamp of the tanh below likewise).
inline Lanes FlushLanes(Lanes x)
{
    if (AnyBelow(x, 1e-15f)) [[unlikely]]
        x = Sub(Add(x, Set(1e-25f)), Set(1e-25f));
    return x;
}

// The recursion of up to 4 * G filters side by side, one filter per SIMD
// lane. Every lane computes exactly what the one-filter form computed, in the
// same order of operations, so a filter sounds the same whichever filters
// share its pass. Writes each filter's 32 outputs into y and its new states.
template <int G>
void RunRecursion(FilterState* const* lanes, int count, float (*y)[32])
{
    constexpr int L = 4 * G;
    alignas(16) float in[32][L];
    alignas(16) float p[9][L];
    alignas(16) float st[3][L];
    for (int l = 0; l < L; ++l) {
        const FilterState* f = l < count ? lanes[l] : nullptr;
        for (int n = 0; n < 32; ++n)
            in[n][l] = f ? f->x[n] : 0.0f;
        const float values[9] = {f ? f->v : 0.0f,     f ? f->dv : 0.0f, f ? f->w : 0.0f,
                                 f ? f->dw : 0.0f,    f ? f->boost : 0.0f, f ? f->t : 0.0f,
                                 f ? f->o : 0.0f,     f ? f->E : 0.0f,  f ? f->H : 0.0f};
        for (int k = 0; k < 9; ++k)
            p[k][l] = values[k];
        st[0][l] = f ? f->band : 0.0f;
        st[1][l] = f ? f->low : 0.0f;
        st[2][l] = f ? f->previousInput : 0.0f;
    }
    Lanes v[G], dv[G], w[G], dw[G], boost[G], t[G], o[G], E[G], H[G], s1[G], s2[G], prev[G];
    for (int g = 0; g < G; ++g) {
        v[g] = Load(p[0] + 4 * g);
        dv[g] = Load(p[1] + 4 * g);
        w[g] = Load(p[2] + 4 * g);
        dw[g] = Load(p[3] + 4 * g);
        boost[g] = Load(p[4] + 4 * g);
        t[g] = Load(p[5] + 4 * g);
        o[g] = Load(p[6] + 4 * g);
        E[g] = Load(p[7] + 4 * g);
        H[g] = Load(p[8] + 4 * g);
        s1[g] = Load(st[0] + 4 * g);
        s2[g] = Load(st[1] + 4 * g);
        prev[g] = Load(st[2] + 4 * g);
    }
    const Lanes one = Set(1.0f), two = Set(2.0f);
    const Lanes c135135 = Set(135135.0f), c17325 = Set(17325.0f), c378 = Set(378.0f);
    const Lanes c62370 = Set(62370.0f), c3150 = Set(3150.0f), c28 = Set(28.0f);
    alignas(16) float out[32][L];
    for (int n = 0; n < 32; ++n) {
        for (int g = 0; g < G; ++g) {
            const Lanes x = Load(in[n] + 4 * g);
            Lanes lowSum = Set(0.0f), bandSum = Set(0.0f), highSum = Set(0.0f);
            for (int sub = 0; sub < 2; ++sub) {
                const Lanes fi = Set(static_cast<float>(2 * n + sub));
                const Lanes vi = Add(v[g], Mul(fi, dv[g]));
                const Lanes wi = Add(w[g], Mul(fi, dw[g]));
                const Lanes K = Add(boost[g], vi);
                const Lanes Lc = Div(vi, Add(Mul(Add(wi, vi), vi), one));
                const Lanes M = Div(K, Add(Mul(Add(K, wi), K), one));
                // FastTanh
                const Lanes u = Sub(Add(x, prev[g]), Mul(two, s2[g]));
                const Lanes u2 = Mul(u, u);
                const Lanes num = Mul(
                    u, Add(c135135, Mul(u2, Add(c17325, Mul(u2, Add(c378, u2))))));
                const Lanes den = Add(
                    c135135, Mul(u2, Add(c62370, Mul(u2, Add(c3150, Mul(c28, u2))))));
                Lanes N = Div(num, den);
                if (AnyAbove(N, 1.0f)) [[unlikely]]
                    N = Clamp(N);
                prev[g] = x;
                const Lanes s1old = s1[g];
                const Lanes a = Add(Add(Mul(Mul(M, K), N),
                                                       Mul(Mul(two, M), s1old)),
                                            s2[g]);
                s2[g] = FlushLanes(a);
                const Lanes b = Add(
                    Sub(Mul(N, Lc), Mul(Mul(Mul(two, Add(wi, vi)), Lc), s1old)),
                    s1old);
                s1[g] = FlushLanes(b);
                lowSum = Add(lowSum, s2[g]);
                bandSum = Add(bandSum, s1[g]);
                highSum = Add(highSum, Sub(Sub(x, s2[g]), Mul(s1[g], wi)));
            }
            const Lanes lowHigh = Add(Mul(Sub(one, t[g]), lowSum), Mul(t[g], highSum));
            const Lanes r = Mul(Set(1.25f), Add(Mul(Sub(one, E[g]), lowHigh),
                                                                       Mul(E[g], bandSum)));
            Store(out[n] + 4 * g, r);
            t[g] = Add(t[g], o[g]);
            E[g] = Add(E[g], H[g]);
        }
    }
    for (int g = 0; g < G; ++g) {
        Store(st[0] + 4 * g, s1[g]);
        Store(st[1] + 4 * g, s2[g]);
        Store(st[2] + 4 * g, prev[g]);
    }
    for (int l = 0; l < count && l < L; ++l) {
        lanes[l]->band = st[0][l];
        lanes[l]->low = st[1][l];
        lanes[l]->previousInput = st[2][l];
        for (int n = 0; n < 32; ++n)
            y[l][n] = out[n][l];
    }
}

// What follows the recursion: the noise draws of the block and the 50 Hz
// ripple stage, then the output.
void FinishFilter(FilterState& s, float fs, float* y)
{
    kNoise64.Apply(s.noise);

    // Ripple: a 50 Hz sine moves a one-zero smoothing stage.
    const float J = 314.15927f / fs;
    if (s.rippleRate != fs) {
        s.rippleCosine = 2.0f * std::cos(J);
        s.rippleRate = fs;
    }
    const float cosine = s.rippleCosine;
    float s_2 = std::sin(s.ripplePhase - 2.0f * J);
    float s_1 = std::sin(s.ripplePhase - J);
    // The previous output in a local over the block (y could be the state
    // for all the compiler knows).
    float previous = s.previousOutput;
    for (int n = 0; n < 32; ++n) {
        const float S = cosine * s_1 - s_2;
        s_2 = s_1;
        s_1 = S;
        const float R = -0.025f - 0.025f * S;
        const float x = y[n];
        const float value = x + R * (x - previous);
        previous = x;
        y[n] = value;
    }
    s.previousOutput = previous;
    s.ripplePhase += 32.0f * J;
    s.ripplePhase -= std::trunc(s.ripplePhase / 6.2831853f) * 6.2831853f;
    if (s.out)
        std::memcpy(s.out->data, y, 32 * sizeof(float));
}

void FinishFilters(QuillonModule* const* modules, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        FilterState* lanes[8];
        float fs[8];
        const int n = static_cast<int>(std::min<uint32_t>(count - done, 8u));
        for (int l = 0; l < n; ++l) {
            lanes[l] = &StateOf<FilterState>(*modules[done + static_cast<uint32_t>(l)]);
            fs[l] = SampleRate(*modules[done + static_cast<uint32_t>(l)]);
        }
        float y[8][32];
        if (n > 4)
            RunRecursion<2>(lanes, n, y);
        else
            RunRecursion<1>(lanes, n, y);
        for (int l = 0; l < n; ++l)
            FinishFilter(*lanes[l], fs[l], y[l]);
        done += static_cast<uint32_t>(n);
    }
}

void FinishDeferredFilters(QuillonKernelGlobals& g)
{
    FinishFilters(g.deferred, g.deferredCount);
    g.deferredCount = 0;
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
    Sum(m, in, 5, sums, false, 0x1u); // input 0 is the audio it filters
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

    if (first) {
        s.mode = s.t = g;
        s.tuning = s.v = vTarget;
        s.damping = s.w = wTarget;
        s.bandBlend = s.E = eTarget;
        s.o = s.dv = s.dw = s.H = 0.0f;
    } else {
        s.t = s.mode;
        s.mode = s.mode + (g - s.mode) * 0.4f;
        s.o = (s.mode - s.t) * 0.03125f;
        s.v = s.tuning;
        s.tuning = s.tuning + (vTarget - s.tuning) * 0.4f;
        s.dv = (s.tuning - s.v) * 0.015625f;
        s.w = s.damping;
        s.damping = s.damping + (wTarget - s.damping) * 0.1f;
        s.dw = (s.damping - s.w) * 0.015625f;
        s.E = s.bandBlend;
        s.bandBlend = s.bandBlend + (eTarget - s.bandBlend) * 0.5f;
        s.H = (s.bandBlend - s.E) * 0.03125f;
    }
    s.boost = f > 5000.0f ? (f - 5000.0f) * 0.0002f * 0.2f : 0.0f;
    std::memcpy(s.x, source->data, sizeof(s.x));
    s.out = out;
    // Inside the kernel's voice pass the recursion waits for the other
    // voices' filters; alone, it runs now.
    if (m.owner && m.owner->Defer(m))
        return 0;
    QuillonModule* self = &m;
    FinishFilters(&self, 1);
    return 0;
}

} // namespace

void InstallFilter(ModuleRoutines& r)
{
    r.start[Kind::Filter] = &StartFilter;
    r.process[Kind::Filter] = &ProcessFilter;
    r.finishDeferred = &FinishDeferredFilters;
}

} // namespace Norvane::Quillon::Modules
