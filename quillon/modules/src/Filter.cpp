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
    // The ripple's cosine term for the sample rate it was taken at, and its
    // sine's last two values before the block.
    float rippleRate, rippleCosine;
    float rippleSine1, rippleSine2;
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

// The operations of the recursion on four filters' values at once, one per
// lane (SSE registers where there are, else four floats through the same
// operations), or on one filter's: each the same IEEE operation whatever the
// width, so a filter sounds the same whichever filters share its pass.
#if QUILLON_FILTER_SSE
struct Quad {
    using V = __m128;
    static constexpr int kWidth = 4;
    static V Set(float x) { return _mm_set1_ps(x); }
    static V Load(const float* p) { return _mm_load_ps(p); }
    static void Store(float* p, V x) { _mm_store_ps(p, x); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Div(V a, V b) { return _mm_div_ps(a, b); }
    // Whether a lane's magnitude is above (below) the limit; NaN is neither.
    static bool AnyAbove(V x, float limit)
    {
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(limit))) != 0;
    }
    static bool AnyBelow(V x, float limit)
    {
        return _mm_movemask_ps(_mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(limit))) != 0;
    }
    // x held to -1..1 as FastTanh holds it (NaN passes).
    static V Clamp(V x) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), x)); }
};
#else
struct Quad {
    struct V {
        float v[4];
    };
    static constexpr int kWidth = 4;
    template <class Op>
    static V Each(V a, V b, Op op)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op(a.v[i], b.v[i]);
        return r;
    }
    static V Set(float x) { return {{x, x, x, x}}; }
    static V Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static void Store(float* p, V x) { std::memcpy(p, x.v, sizeof(x.v)); }
    static V Add(V a, V b) { return Each(a, b, [](float x, float y) { return x + y; }); }
    static V Sub(V a, V b) { return Each(a, b, [](float x, float y) { return x - y; }); }
    static V Mul(V a, V b) { return Each(a, b, [](float x, float y) { return x * y; }); }
    static V Div(V a, V b) { return Each(a, b, [](float x, float y) { return x / y; }); }
    static bool AnyAbove(V x, float limit)
    {
        return std::fabs(x.v[0]) > limit || std::fabs(x.v[1]) > limit || std::fabs(x.v[2]) > limit ||
               std::fabs(x.v[3]) > limit;
    }
    static bool AnyBelow(V x, float limit)
    {
        return std::fabs(x.v[0]) < limit || std::fabs(x.v[1]) < limit || std::fabs(x.v[2]) < limit ||
               std::fabs(x.v[3]) < limit;
    }
    static V Clamp(V x)
    {
        for (float& v : x.v)
            v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
        return x;
    }
};
#endif

// One filter alone: no lanes to gather and scatter.
struct Single {
    using V = float;
    static constexpr int kWidth = 1;
    static V Set(float x) { return x; }
    static V Load(const float* p) { return *p; }
    static void Store(float* p, V x) { *p = x; }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Mul(V a, V b) { return a * b; }
    static V Div(V a, V b) { return a / b; }
    static bool AnyAbove(V x, float limit) { return std::fabs(x) > limit; }
    static bool AnyBelow(V x, float limit) { return std::fabs(x) < limit; }
    static V Clamp(V x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }
};

// Flush on every lane: the tiny value goes in and out only when a lane is
// small enough for it to matter, so the recursion's loop takes a predicted
// branch instead of two additions (the clamp of the tanh below likewise).
template <class O>
inline typename O::V FlushLanes(typename O::V x)
{
    if (O::AnyBelow(x, 1e-15f)) [[unlikely]]
        x = O::Sub(O::Add(x, O::Set(1e-25f)), O::Set(1e-25f));
    return x;
}

// The recursion of up to kWidth * G filters side by side, one filter per
// lane, and after it the 50 Hz ripple stage, whose sine runs in the same loop
// (it does not depend on the audio, so it fills the recursion's waits). Every
// lane computes exactly what one filter computes alone, in the same order of
// operations. Writes each filter's 32 outputs and its new states.
template <class O, int G>
void RunRecursion(FilterState* const* lanes, int count)
{
    using V = typename O::V;
    constexpr int W = O::kWidth;
    constexpr int L = W * G;
    constexpr int kParameters = 13;
    alignas(16) float in[32][L];
    alignas(16) float p[kParameters][L];
    alignas(16) float st[4][L];
    // Lanes without a filter of their own repeat the first one (not zeros:
    // zero states would take the flush below at every step, and a repeat is
    // small only when the first filter is).
    for (int l = 0; l < L; ++l) {
        const FilterState* f = lanes[l < count ? l : 0];
        for (int n = 0; n < 32; ++n)
            in[n][l] = f->x[n];
        const float values[kParameters] = {f->v, f->dv,          f->w,        f->dw,        f->boost,
                                           f->t, f->o,           f->E,        f->H,         f->rippleCosine,
                                           f->rippleSine1, f->rippleSine2, f->previousOutput};
        for (int k = 0; k < kParameters; ++k)
            p[k][l] = values[k];
        st[0][l] = f->band;
        st[1][l] = f->low;
        st[2][l] = f->previousInput;
    }
    V v[G], dv[G], w[G], dw[G], boost[G], t[G], o[G], E[G], H[G], s1[G], s2[G], prev[G];
    V cosine[G], sine1[G], sine2[G], previous[G];
    for (int g = 0; g < G; ++g) {
        v[g] = O::Load(p[0] + W * g);
        dv[g] = O::Load(p[1] + W * g);
        w[g] = O::Load(p[2] + W * g);
        dw[g] = O::Load(p[3] + W * g);
        boost[g] = O::Load(p[4] + W * g);
        t[g] = O::Load(p[5] + W * g);
        o[g] = O::Load(p[6] + W * g);
        E[g] = O::Load(p[7] + W * g);
        H[g] = O::Load(p[8] + W * g);
        cosine[g] = O::Load(p[9] + W * g);
        sine1[g] = O::Load(p[10] + W * g);
        sine2[g] = O::Load(p[11] + W * g);
        previous[g] = O::Load(p[12] + W * g);
        s1[g] = O::Load(st[0] + W * g);
        s2[g] = O::Load(st[1] + W * g);
        prev[g] = O::Load(st[2] + W * g);
    }
    const V one = O::Set(1.0f), two = O::Set(2.0f);
    const V c135135 = O::Set(135135.0f), c17325 = O::Set(17325.0f), c378 = O::Set(378.0f);
    const V c62370 = O::Set(62370.0f), c3150 = O::Set(3150.0f), c28 = O::Set(28.0f);
    alignas(16) float out[32][L];
    for (int n = 0; n < 32; ++n) {
        for (int g = 0; g < G; ++g) {
            const V x = O::Load(in[n] + W * g);
            V lowSum = O::Set(0.0f), bandSum = O::Set(0.0f), highSum = O::Set(0.0f);
            for (int sub = 0; sub < 2; ++sub) {
                const V fi = O::Set(static_cast<float>(2 * n + sub));
                const V vi = O::Add(v[g], O::Mul(fi, dv[g]));
                const V wi = O::Add(w[g], O::Mul(fi, dw[g]));
                const V K = O::Add(boost[g], vi);
                const V Lc = O::Div(vi, O::Add(O::Mul(O::Add(wi, vi), vi), one));
                const V M = O::Div(K, O::Add(O::Mul(O::Add(K, wi), K), one));
                // FastTanh
                const V u = O::Sub(O::Add(x, prev[g]), O::Mul(two, s2[g]));
                const V u2 = O::Mul(u, u);
                const V num = O::Mul(u, O::Add(c135135, O::Mul(u2, O::Add(c17325, O::Mul(u2, O::Add(c378, u2))))));
                const V den = O::Add(c135135, O::Mul(u2, O::Add(c62370, O::Mul(u2, O::Add(c3150, O::Mul(c28, u2))))));
                V N = O::Div(num, den);
                if (O::AnyAbove(N, 1.0f)) [[unlikely]]
                    N = O::Clamp(N);
                prev[g] = x;
                const V s1old = s1[g];
                const V a = O::Add(O::Add(O::Mul(O::Mul(M, K), N), O::Mul(O::Mul(two, M), s1old)), s2[g]);
                s2[g] = FlushLanes<O>(a);
                const V b = O::Add(O::Sub(O::Mul(N, Lc), O::Mul(O::Mul(O::Mul(two, O::Add(wi, vi)), Lc), s1old)),
                                   s1old);
                s1[g] = FlushLanes<O>(b);
                lowSum = O::Add(lowSum, s2[g]);
                bandSum = O::Add(bandSum, s1[g]);
                highSum = O::Add(highSum, O::Sub(O::Sub(x, s2[g]), O::Mul(s1[g], wi)));
            }
            const V lowHigh = O::Add(O::Mul(O::Sub(one, t[g]), lowSum), O::Mul(t[g], highSum));
            const V r = O::Mul(O::Set(1.25f), O::Add(O::Mul(O::Sub(one, E[g]), lowHigh), O::Mul(E[g], bandSum)));
            t[g] = O::Add(t[g], o[g]);
            E[g] = O::Add(E[g], H[g]);
            // Ripple: a 50 Hz sine moves a one-zero smoothing stage.
            const V S = O::Sub(O::Mul(cosine[g], sine1[g]), sine2[g]);
            sine2[g] = sine1[g];
            sine1[g] = S;
            const V R = O::Sub(O::Set(-0.025f), O::Mul(O::Set(0.025f), S));
            O::Store(out[n] + W * g, O::Add(r, O::Mul(R, O::Sub(r, previous[g]))));
            previous[g] = r;
        }
    }
    for (int g = 0; g < G; ++g) {
        O::Store(st[0] + W * g, s1[g]);
        O::Store(st[1] + W * g, s2[g]);
        O::Store(st[2] + W * g, prev[g]);
        O::Store(st[3] + W * g, previous[g]);
    }
    for (int l = 0; l < count && l < L; ++l) {
        FilterState& f = *lanes[l];
        f.band = st[0][l];
        f.low = st[1][l];
        f.previousInput = st[2][l];
        f.previousOutput = st[3][l];
        if (f.out)
            for (int n = 0; n < 32; ++n)
                f.out->data[n] = out[n][l];
    }
}

void FinishFilters(QuillonModule* const* modules, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        FilterState* lanes[8];
        const int n = static_cast<int>(std::min<uint32_t>(count - done, 8u));
        for (int l = 0; l < n; ++l)
            lanes[l] = &StateOf<FilterState>(*modules[done + static_cast<uint32_t>(l)]);
        if (n > 4)
            RunRecursion<Quad, 2>(lanes, n);
        else if (n > 1)
            RunRecursion<Quad, 1>(lanes, n);
        else
            RunRecursion<Single, 1>(lanes, n);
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
    // The ripple's sine where this block starts, and its phase and the noise
    // (moved on by the block's 64 substeps) where the next one starts: none
    // of them depends on the recursion, which may run later.
    const float J = 314.15927f / fs;
    if (s.rippleRate != fs) {
        s.rippleCosine = 2.0f * std::cos(J);
        s.rippleRate = fs;
    }
    s.rippleSine2 = std::sin(s.ripplePhase - 2.0f * J);
    s.rippleSine1 = std::sin(s.ripplePhase - J);
    s.ripplePhase += 32.0f * J;
    s.ripplePhase -= std::trunc(s.ripplePhase / 6.2831853f) * 6.2831853f;
    kNoise64.Apply(s.noise);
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
