// The two noise generators (white from the logistic map, pink through a
// six-pole filter bank) and the pair of one-pole filters.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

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

void White(float* out, double& state, double rate, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        state = 4.0 * rate * state * (1.0 - state);
        out[i] = static_cast<float>(2.0 * state - 1.0);
    }
}

void Pink(float* out, const float* white, double* p, int32_t v, int32_t n)
{
    double p0 = p[0 * kVoices + v], p1 = p[1 * kVoices + v], p2 = p[2 * kVoices + v], p3 = p[3 * kVoices + v],
           p4 = p[4 * kVoices + v], p5 = p[5 * kVoices + v], p6 = p[6 * kVoices + v];
    for (int32_t i = 0; i < n; ++i) {
        const double w = white[i];
        p1 = 0.99332 * p1 + 0.0750759 * w;
        p0 = 0.99886 * p0 + 0.0555179 * w;
        p2 = 0.969 * p2 + 0.153852 * w;
        p3 = 0.8665 * p3 + 0.3104856 * w;
        p4 = 0.55 * p4 + 0.5329522 * w;
        p5 = -0.7616 * p5 - 0.016898 * w;
        out[i] = static_cast<float>(0.25 * (p0 + p1 + p2 + p3 + p4 + p5 + p6 + 0.5362 * w));
        p6 = 0.115926 * w;
    }
    p[0 * kVoices + v] = p0, p[1 * kVoices + v] = p1, p[2 * kVoices + v] = p2, p[3 * kVoices + v] = p3;
    p[4 * kVoices + v] = p4, p[5 * kVoices + v] = p5, p[6 * kVoices + v] = p6;
}

// Both pink filters in one pass, so that their recursions overlap.
void PinkPair(float* out1, float* out2, const float* white1, const float* white2, double* p, double* q, int32_t v,
              int32_t n)
{
    double a[7], b[7];
    for (int32_t k = 0; k < 7; ++k) {
        a[k] = p[k * kVoices + v];
        b[k] = q[k * kVoices + v];
    }
    for (int32_t i = 0; i < n; ++i) {
        const double w = white1[i], x = white2[i];
        a[1] = 0.99332 * a[1] + 0.0750759 * w;
        b[1] = 0.99332 * b[1] + 0.0750759 * x;
        a[0] = 0.99886 * a[0] + 0.0555179 * w;
        b[0] = 0.99886 * b[0] + 0.0555179 * x;
        a[2] = 0.969 * a[2] + 0.153852 * w;
        b[2] = 0.969 * b[2] + 0.153852 * x;
        a[3] = 0.8665 * a[3] + 0.3104856 * w;
        b[3] = 0.8665 * b[3] + 0.3104856 * x;
        a[4] = 0.55 * a[4] + 0.5329522 * w;
        b[4] = 0.55 * b[4] + 0.5329522 * x;
        a[5] = -0.7616 * a[5] - 0.016898 * w;
        b[5] = -0.7616 * b[5] - 0.016898 * x;
        out1[i] = static_cast<float>(0.25 * (a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + 0.5362 * w));
        out2[i] = static_cast<float>(0.25 * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * x));
        a[6] = 0.115926 * w;
        b[6] = 0.115926 * x;
    }
    for (int32_t k = 0; k < 7; ++k) {
        p[k * kVoices + v] = a[k];
        q[k * kVoices + v] = b[k];
    }
}

const VoiceSignal* Source(const VoiceSignal* const* slots, int32_t v)
{
    if (!slots || !slots[v])
        return nullptr;
    return slots[0] && slots[0]->shared ? slots[0] : slots[v];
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
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] != 16)
            continue;
        float* white1 = nullptr;
        float* white2 = nullptr;
        const bool first = need[kNoiseWhite1] > 0 || need[kNoisePink1] > 0;
        const bool second = need[kNoiseWhite2] > 0 || need[kNoisePink2] > 0;
        if (first && second) {
            // The two maps side by side: each is one serial chain.
            white1 = Begin(m, kNoiseWhite1, v);
            white2 = Begin(m, kNoiseWhite2, v);
            double a = m->white1State[v], b = m->white2State[v];
            const double ra = 4.0 * m->white1Rate[v], rb = 4.0 * m->white2Rate[v];
            for (int32_t i = 0; i < n; ++i) {
                a = ra * a * (1.0 - a);
                b = rb * b * (1.0 - b);
                white1[i] = static_cast<float>(2.0 * a - 1.0);
                white2[i] = static_cast<float>(2.0 * b - 1.0);
            }
            m->white1State[v] = a;
            m->white2State[v] = b;
        } else if (first) {
            White(white1 = Begin(m, kNoiseWhite1, v), m->white1State[v], m->white1Rate[v], n);
        } else if (second) {
            White(white2 = Begin(m, kNoiseWhite2, v), m->white2State[v], m->white2Rate[v], n);
        }
        if (need[kNoisePink1] > 0 && need[kNoisePink2] > 0) {
            PinkPair(Begin(m, kNoisePink1, v), Begin(m, kNoisePink2, v), white1, white2, &m->pink1State[0][0],
                     &m->pink2State[0][0], v, n);
        } else if (need[kNoisePink1] > 0) {
            Pink(Begin(m, kNoisePink1, v), white1, &m->pink1State[0][0], v, n);
        } else if (need[kNoisePink2] > 0) {
            Pink(Begin(m, kNoisePink2, v), white2, &m->pink2State[0][0], v, n);
        }
        if (const VoiceSignal* in = Source(m->lowPassInput, v); in && need[kNoiseLowPass] > 0) {
            float* out = Begin(m, kNoiseLowPass, v);
            double y = m->lowPassState[v];
            for (int32_t i = 0; i < n; ++i) {
                const double x = in->samples[i];
                y = x - (x - y) * m->lowPassCurrent;
                out[i] = static_cast<float>(y);
            }
            m->lowPassState[v] = y;
        }
        if (const VoiceSignal* in = Source(m->highPassInput, v); in && need[kNoiseHighPass] > 0) {
            float* out = Begin(m, kNoiseHighPass, v);
            double y = m->highPassState[v], last = m->highPassLastInput[v];
            for (int32_t i = 0; i < n; ++i) {
                const double x = in->samples[i];
                y = (x - last + y) * m->highPassCurrent;
                last = x;
                out[i] = static_cast<float>(y);
            }
            m->highPassState[v] = y;
            m->highPassLastInput[v] = last;
        }
    }
}

void NoiseRelease(NoiseModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
