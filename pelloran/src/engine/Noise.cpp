// The two noise generators (white from the logistic map, pink through a
// six-pole filter bank) and the pair of one-pole filters.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Norvane::Pelloran {

namespace {

VoiceSignal& Out(NoiseModule* m, int32_t output, int32_t v)
{
    return m->signals[output * kVoices + v];
}

float* Begin(NoiseModule* m, int32_t output, int32_t v)
{
    VoiceSignal& s = Out(m, output, v);
    std::memmove(s.samples - s.historyLength, s.samples + s.blockSize - s.historyLength,
                 sizeof(float) * static_cast<size_t>(s.historyLength));
    return s.samples;
}

// Each generator and filter is one serial recursion per voice; the passes
// below run up to four such chains side by side, lane by lane the same
// operations in the same order as one chain alone, so that their latencies
// overlap. Voices are independent: a pass over all voices gives what one
// voice after another gives.

struct WhiteChain {
    double* state;
    double rate;
    float* out;
};

struct PinkChain {
    double* poles; // the first of seven poles, kVoices apart
    const float* white;
    float* out;
};

struct FilterChain {
    int32_t voice;
    const float* in;
    float* out;
};

// Runs `pass` over `count` chains in groups of 4, then 2, then 1.
template <class Chain, class Pass>
[[gnu::always_inline]] inline void InGroups(const Chain* chains, int32_t count, Pass&& pass)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        pass(std::integral_constant<int32_t, 4>{}, chains + i);
    if (i + 2 <= count) {
        pass(std::integral_constant<int32_t, 2>{}, chains + i);
        i += 2;
    }
    if (i < count)
        pass(std::integral_constant<int32_t, 1>{}, chains + i);
}

// W chains in the lanes of one vector (two lanes for a single chain, the
// second unused): element by element the same IEEE operations as scalar code.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
template <int32_t W> struct LaneVector {
    using Type = std::conditional_t<(W > 2), Lanes4, Lanes2>;
};

template <int32_t W> [[gnu::always_inline]] inline void WhiteLanes(const WhiteChain* c, int32_t n, double density)
{
    using V = typename LaneVector<W>::Type;
    V s{}, r{};
    for (int32_t k = 0; k < W; ++k) {
        s[k] = *c[k].state;
        r[k] = 4.0 * c[k].rate;
    }
    for (int32_t i = 0; i < n; ++i) {
        s = r * s * (1.0 - s);
        const V out = (2.0 * s - 1.0) * density;
        for (int32_t k = 0; k < W; ++k)
            c[k].out[i] = static_cast<float>(out[k]);
    }
    for (int32_t k = 0; k < W; ++k)
        *c[k].state = s[k];
}

template <int32_t W>
[[gnu::always_inline]] inline void PinkLanes(const NoiseModule* m, const PinkChain* c, int32_t n)
{
    const double* a = m->pinkPole;
    const double* b = m->pinkGain;
    using V = typename LaneVector<W>::Type;
    V p[7];
    for (int32_t j = 0; j < 7; ++j) {
        V pole{};
        for (int32_t k = 0; k < W; ++k)
            pole[k] = c[k].poles[j * kVoices];
        p[j] = pole;
    }
    for (int32_t i = 0; i < n; ++i) {
        V x{};
        for (int32_t k = 0; k < W; ++k)
            x[k] = c[k].white[i];
        p[1] = a[1] * p[1] + b[1] * x;
        p[0] = a[0] * p[0] + b[0] * x;
        p[2] = a[2] * p[2] + b[2] * x;
        p[3] = a[3] * p[3] + b[3] * x;
        p[4] = a[4] * p[4] + b[4] * x;
        p[5] = -0.7616 * p[5] - 0.016898 * x;
        const V out = 0.25 * (p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + 0.5362 * x);
        for (int32_t k = 0; k < W; ++k)
            c[k].out[i] = static_cast<float>(out[k]);
        p[6] = 0.115926 * x;
    }
    for (int32_t k = 0; k < W; ++k)
        for (int32_t j = 0; j < 7; ++j)
            c[k].poles[j * kVoices] = p[j][k];
}

template <int32_t W> [[gnu::always_inline]] inline void LowPassLanes(NoiseModule* m, const FilterChain* c, int32_t n)
{
    using V = typename LaneVector<W>::Type;
    const double a = m->lowPassCurrent;
    V y{};
    for (int32_t k = 0; k < W; ++k)
        y[k] = m->lowPassState[c[k].voice];
    for (int32_t i = 0; i < n; ++i) {
        V x{};
        for (int32_t k = 0; k < W; ++k)
            x[k] = c[k].in[i];
        y = x - (x - y) * a;
        for (int32_t k = 0; k < W; ++k)
            c[k].out[i] = static_cast<float>(y[k]);
    }
    for (int32_t k = 0; k < W; ++k)
        m->lowPassState[c[k].voice] = y[k];
}

template <int32_t W> [[gnu::always_inline]] inline void HighPassLanes(NoiseModule* m, const FilterChain* c, int32_t n)
{
    using V = typename LaneVector<W>::Type;
    const double a = m->highPassCurrent;
    V y{}, last{};
    for (int32_t k = 0; k < W; ++k) {
        y[k] = m->highPassState[c[k].voice];
        last[k] = m->highPassLastInput[c[k].voice];
    }
    for (int32_t i = 0; i < n; ++i) {
        V x{};
        for (int32_t k = 0; k < W; ++k)
            x[k] = c[k].in[i];
        y = (x - last + y) * a;
        last = x;
        for (int32_t k = 0; k < W; ++k)
            c[k].out[i] = static_cast<float>(y[k]);
    }
    for (int32_t k = 0; k < W; ++k) {
        m->highPassState[c[k].voice] = y[k];
        m->highPassLastInput[c[k].voice] = last[k];
    }
}

const VoiceSignal* Source(const VoiceSignal* const* slots, int32_t v)
{
    if (!slots || !slots[v])
        return nullptr;
    return slots[0] && slots[0]->shared ? slots[0] : slots[v];
}

// The passes over the chains; where the processor has wider vector
// registers a second copy of them uses those (the same operations lane by
// lane, so both give the same samples).
// ThreadSanitizer instruments the copy chooser as well, and the loader runs
// that when it binds a program linking this engine, before the sanitizer's
// runtime has started (a crash at start-up): its builds keep one copy.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PV_NOISE_ONE_COPY 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PV_NOISE_ONE_COPY 1
#endif
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(PV_NOISE_ONE_COPY)
__attribute__((target_clones("avx", "default")))
#endif
void RunChains(NoiseModule* m, int32_t n, WhiteChain* white, int32_t whites, PinkChain* pink, int32_t pinks,
               FilterChain* lowPass, int32_t lowPasses, FilterChain* highPass, int32_t highPasses)
{
    InGroups(white, whites,
             [m, n](auto w, const WhiteChain* c) { WhiteLanes<decltype(w)::value>(c, n, m->density); });
    InGroups(pink, pinks, [m, n](auto w, const PinkChain* c) { PinkLanes<decltype(w)::value>(m, c, n); });
    // A filter's output history moves on only now, after the generators
    // (its input may be its own output or the other filter's).
    for (int32_t k = 0; k < lowPasses; ++k)
        lowPass[k].out = Begin(m, kNoiseLowPass, lowPass[k].voice);
    InGroups(lowPass, lowPasses, [m, n](auto w, const FilterChain* c) { LowPassLanes<decltype(w)::value>(m, c, n); });
    for (int32_t k = 0; k < highPasses; ++k)
        highPass[k].out = Begin(m, kNoiseHighPass, highPass[k].voice);
    InGroups(highPass, highPasses,
             [m, n](auto w, const FilterChain* c) { HighPassLanes<decltype(w)::value>(m, c, n); });
}

} // namespace

void NoiseConstruct(NoiseModule* m)
{
    *m = NoiseModule{};
    for (int32_t o = 0; o < 6; ++o)
        m->outputKinds[m->outputCount++] = kSignalSamples;
}

void NoiseSetSampleRate(NoiseModule* m, float rate)
{
    m->sampleTime = 1.0f / rate;
    // Filtered, white noise would lose 3 dB at each doubling of the rate:
    // it keeps the power per Hz of 48 kHz, and the pink sections their
    // corners and their levels at DC.
    const double ratio = 48000.0 / rate;
    m->density = std::sqrt(1.0 / ratio);
    constexpr double kPole[5] = {0.99886, 0.99332, 0.969, 0.8665, 0.55};
    constexpr double kGain[5] = {0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522};
    for (int32_t i = 0; i < 5; ++i) {
        m->pinkPole[i] = std::pow(kPole[i], ratio);
        m->pinkGain[i] = kGain[i] * (1.0 - m->pinkPole[i]) / (1.0 - kPole[i]);
    }
    m->smoothing = 1.0f - std::exp(-200.0f * static_cast<float>(m->blockSize > 0 ? m->blockSize : kBlock) / rate);
}

int32_t NoiseAllocate(NoiseModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    NoiseSetSampleRate(m, 44100.0f);
    for (int32_t v = 0; v < kVoices; ++v) {
        m->voiceState[v] = 18;
        m->white1State[v] = 0.1 + 0.01 * v;
        m->white2State[v] = 0.6 + 0.01 * v;
        m->white1Rate[v] = 0.9999999 + 1e-10 * v;
        m->white2Rate[v] = 0.9999998 + 1e-10 * v;
    }
    m->lowPassCurrent = m->lowPassTarget = m->highPassCurrent = m->highPassTarget = 1.0f;
    m->lastLowPassCutoff = m->lastHighPassCutoff = 0.0f;
    return 0;
}

void NoiseSetParameter(NoiseModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (subCode != 39 || !parameters)
        return;
    const auto* p = static_cast<const NoiseParameters*>(parameters);
    if (p->lowPassCutoff != m->lastLowPassCutoff) {
        m->lastLowPassCutoff = p->lowPassCutoff;
        const float b = 2.0f * p->lowPassCutoff * m->sampleTime - 1.0f;
        m->lowPassTarget = b * b;
    }
    if (p->highPassCutoff != m->lastHighPassCutoff) {
        m->lastHighPassCutoff = p->highPassCutoff;
        const float b = 2.0f * p->highPassCutoff * m->sampleTime - 1.0f;
        m->highPassTarget = b * b;
    }
}

void NoiseRender(NoiseModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    const int32_t n = m->blockSize;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            const size_t length = static_cast<size_t>(m->historyLength + n);
            for (int32_t o = 0; o < 6; ++o)
                for (int32_t v = 0; v < kVoices; ++v)
                    std::memset(Out(m, o, v).samples - m->historyLength, 0, sizeof(float) * length);
        }
        return;
    }
    m->lowPassCurrent = m->lowPassCurrent - (m->lowPassCurrent - m->lowPassTarget) * m->smoothing;
    m->highPassCurrent = m->highPassCurrent - (m->highPassCurrent - m->highPassTarget) * m->smoothing;
    const int32_t* need = m->outputUse;
    const bool first = need[kNoiseWhite1] > 0 || need[kNoisePink1] > 0;
    const bool second = need[kNoiseWhite2] > 0 || need[kNoisePink2] > 0;
    WhiteChain white[2 * kVoices];
    PinkChain pink[2 * kVoices];
    FilterChain lowPass[kVoices], highPass[kVoices];
    int32_t whites = 0, pinks = 0, lowPasses = 0, highPasses = 0;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] != 16)
            continue;
        float* white1 = nullptr;
        float* white2 = nullptr;
        if (first)
            white[whites++] = {&m->white1State[v], m->white1Rate[v], white1 = Begin(m, kNoiseWhite1, v)};
        if (second)
            white[whites++] = {&m->white2State[v], m->white2Rate[v], white2 = Begin(m, kNoiseWhite2, v)};
        if (need[kNoisePink1] > 0)
            pink[pinks++] = {&m->pink1State[0][v], white1, Begin(m, kNoisePink1, v)};
        if (need[kNoisePink2] > 0)
            pink[pinks++] = {&m->pink2State[0][v], white2, Begin(m, kNoisePink2, v)};
        if (const VoiceSignal* in = Source(m->lowPassInput, v); in && need[kNoiseLowPass] > 0)
            lowPass[lowPasses++] = {v, in->samples, nullptr};
        if (const VoiceSignal* in = Source(m->highPassInput, v); in && need[kNoiseHighPass] > 0)
            highPass[highPasses++] = {v, in->samples, nullptr};
    }
    RunChains(m, n, white, whites, pink, pinks, lowPass, lowPasses, highPass, highPasses);
}

void NoiseRelease(NoiseModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
