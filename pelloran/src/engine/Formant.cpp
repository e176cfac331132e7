// The vowel filter: four bells in series per voice.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"
#include "engine/EngineTables.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Norvane::Pelloran {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Columns: vowels 0..4. Rows: band frequencies, gains and qualities.
constexpr float kVowelFrequency[FormantModule::kBands][FormantModule::kVowels] = {{980, 410, 2430, 400, 150},
                                                                                  {100, 580, 500, 1500, 460},
                                                                                  {1500, 1200, 3700, 840, 1600},
                                                                                  {2500, 2180, 5000, 2600, 2050}};
constexpr float kVowelGain[FormantModule::kBands][FormantModule::kVowels] = {
    {18, 18, 15, 18, 18}, {-12, -6, -12, -9, -12}, {12, 11, 11, 11, 18}, {6, 5, 8, 8, 10}};
constexpr float kVowelQuality[FormantModule::kBands][FormantModule::kVowels] = {
    {6, 9.4f, 12, 9.4f, 9}, {0.5f, 1.4f, 1.4f, 1.4f, 1.4f}, {40, 20, 20, 20, 20}, {16, 20, 20, 20, 16}};

float Lookup(const LookupTable& t, float x)
{
    const int32_t last = t.count - 1;
    if (x >= t.upper)
        return t.values[last];
    if (x <= t.lower)
        return t.values[0];
    const float p = (x - t.lower) * static_cast<float>(t.count) / (t.upper - t.lower);
    int32_t i = static_cast<int32_t>(p);
    i = i > last ? last : i;
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * t.values[i] + f * t.values[i + 1 > last ? last : i + 1];
}

// First sample of a modulation input, voice 0's when it is shared.
const VoiceSignal* Source(const VoiceSignal* const* slot, int32_t v)
{
    if (!slot || !slot[0])
        return slot ? slot[v] : nullptr;
    return slot[0]->shared ? slot[0] : slot[v];
}

void Bilinear(double c2, double c1, double c0, double halfT, double out[3])
{
    out[0] = c2 + c1 * halfT + c0 * halfT * halfT;
    out[1] = 2.0 * (c0 * halfT * halfT - c2);
    out[2] = c2 - c1 * halfT + c0 * halfT * halfT;
}

// a1, a2, b0, b1, b2 of a bell; the identity at 0 dB.
void ComputeBand(const FormantModule& m, float f, float g, float q, double c[5])
{
    if (g == 0.0f) {
        c[0] = c[1] = c[3] = c[4] = 0.0;
        c[2] = 1.0;
        return;
    }
    const double w = Lookup(m.tangentTable, static_cast<float>(kPi * f * m.sampleTime));
    const double omega = 2.0 * kPi * (w * m.sampleRate / kPi);
    const double a = std::pow(10.0, g / 20.0);
    const double k = a >= 1.0 ? a : 1.0 / a;
    double num[3], den[3];
    Bilinear(1.0, k * omega / q, omega * omega, m.sampleTime * 0.5, num);
    Bilinear(1.0, omega / q, omega * omega, m.sampleTime * 0.5, den);
    if (a < 1.0)
        for (int32_t i = 0; i < 3; ++i)
            std::swap(num[i], den[i]);
    c[0] = den[1] / den[0];
    c[1] = den[2] / den[0];
    c[2] = num[0] / den[0];
    c[3] = num[1] / den[0];
    c[4] = num[2] / den[0];
}

void ZeroVoice(FormantModule& m, int32_t v)
{
    VoiceSignal& s = m.signals[v];
    std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
}

void FilterBand(FormantModule& m, int32_t b, int32_t v, float* x, int32_t n)
{
    double* cur = m.current[b][v];
    const double* tgt = m.target[b][v];
    double* st = m.state[b][v];
    const double k = m.coefficientSmoothing;
    double x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t c = 0; c < 5; ++c)
            cur[c] -= (cur[c] - tgt[c]) * k;
        const double in = x[i];
        const double y = cur[2] * in + cur[3] * x1 + cur[4] * x2 - cur[0] * y1 - cur[1] * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = std::fabs(y) < 1e-38 ? 0.0 : y;
        x[i] = static_cast<float>(y);
    }
    st[0] = x1, st[1] = x2, st[2] = y1, st[3] = y2;
}

void RenderVoice(FormantModule& m, int32_t v)
{
    VoiceSignal& out = m.signals[v];
    const int32_t n = out.blockSize;
    const int32_t h = out.historyLength;
    m.running[v] = 1;
    std::memmove(out.samples - h, out.samples + n - h, sizeof(float) * static_cast<size_t>(h));
    const VoiceSignal* audio = m.audioInput ? m.audioInput[v] : nullptr;
    if (!audio) {
        ZeroVoice(m, v);
        m.running[v] = 0;
        return;
    }
    if (const VoiceSignal* vm = Source(m.vowelInput, v)) {
        const float vowel = std::fmin(std::fmax(m.vowelAmount * vm->samples[0] * 0.5f + m.vowelSetting, 0.0f), 1.0f);
        if (vowel != m.lastVowel[v]) {
            m.vowel = vowel;
            FormantLoadVowel(&m);
            m.lastVowel[v] = vowel;
        }
    }
    std::memcpy(out.samples, audio->samples, sizeof(float) * static_cast<size_t>(n));
    for (int32_t b = 0; b < FormantModule::kBands; ++b) {
        if (!m.bandDue[b][v])
            continue;
        float f = m.bandFrequency[b];
        if (const VoiceSignal* s = Source(m.frequencyInput[b], v))
            f = std::fmin(std::fmax(Lookup(m.frequencyTable, m.frequencyAmount[b] * s->samples[0]) * f, 30.0f),
                          20000.0f);
        float g = m.bandGain[b];
        if (const VoiceSignal* s = Source(m.gainInput[b], v))
            g = std::fmin(m.gainAmount[b] * s->samples[0] * 12.0f + g, 30.0f);
        float q = m.bandQuality[b];
        if (const VoiceSignal* s = Source(m.qualityInput[b], v))
            q = std::fmin(std::fmax(m.qualityAmount[b] * s->samples[0] * 40.0f + q, 0.01f), 40.0f);
        if (m.bandReady[b][v] == 16) {
            if (g != m.lastGain[b][v] || f != m.lastFrequency[b][v] || q != m.lastQuality[b][v])
                ComputeBand(m, f, g, q, m.target[b][v]);
        } else {
            ComputeBand(m, f, g, q, m.target[b][v]);
            std::memcpy(m.current[b][v], m.target[b][v], sizeof(m.current[b][v]));
            std::memset(m.state[b][v], 0, sizeof(m.state[b][v]));
            m.bandReady[b][v] = m.voiceState[v];
        }
        m.lastFrequency[b][v] = f;
        m.lastGain[b][v] = g;
        m.lastQuality[b][v] = q;
        FilterBand(m, b, v, out.samples, n);
        m.bandDue[b][v] = m.lastGain[b][v] != 0.0f ? 1 : 0;
    }
}

} // namespace

void FormantConstruct(FormantModule* m)
{
    *m = FormantModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
}

void FormantSetSampleRate(FormantModule* m, float rate)
{
    m->sampleRate = rate;
    m->sampleTime = 1.0f / rate;
    m->coefficientSmoothing = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * rate)));
}

int32_t FormantAllocate(FormantModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    FormantSetSampleRate(m, 44100.0f);
    const SharedTables& shared = GetSharedTables();
    m->frequencyTable = a.exp512 && a.exp512->values ? *a.exp512 : shared.exp512;
    m->tangentTable = a.tan && a.tan->values ? *a.tan : shared.tan;
    for (int32_t b = 0; b < FormantModule::kBands; ++b) {
        for (int32_t v = 0; v < kVoices; ++v) {
            m->lastFrequency[b][v] = 100.0f;
            m->lastGain[b][v] = 0.0f;
            m->lastQuality[b][v] = 1.0f;
            m->bandDue[b][v] = 0;
            m->bandReady[b][v] = 18;
        }
        m->bandFrequency[b] = 100.0f;
        m->bandGain[b] = 0.0f;
        m->bandQuality[b] = 1.0f;
        m->frequencyAmount[b] = m->gainAmount[b] = m->qualityAmount[b] = 0.0f;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        m->voiceState[v] = 18;
        m->running[v] = 1;
        m->lastVowel[v] = -1.0f;
    }
    m->vowelSetting = 0.0f;
    return 0;
}

void FormantLoadVowel(FormantModule* m)
{
    // A vowel from a damaged chunk may lie outside 0..1: the index stays in the table.
    const float scaled = std::fmin(5.0f * m->vowel, 4.0f);
    const int32_t k = scaled > 0.0f ? static_cast<int32_t>(scaled) : 0;
    m->vowelIndex = k;
    for (int32_t b = 0; b < FormantModule::kBands; ++b) {
        m->bandFrequency[b] = kVowelFrequency[b][k];
        m->bandGain[b] = kVowelGain[b][k];
        m->bandQuality[b] = kVowelQuality[b][k];
        for (int32_t v = 0; v < kVoices; ++v)
            m->bandDue[b][v] = 1;
    }
}

void FormantSetParameter(FormantModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    const FormantParameters& p = *static_cast<const FormantParameters*>(parameters);
    const int32_t b = p.band < 0 ? 0 : (p.band > 3 ? 3 : p.band);
    switch (subCode) {
    case 135:
        m->bandFrequency[b] = p.frequency;
        m->bandGain[b] = p.gain;
        m->bandQuality[b] = std::fmax(p.resonance, 0.01f);
        if (p.gain != 0.0f)
            for (int32_t v = 0; v < kVoices; ++v)
                m->bandDue[b][v] = 1;
        break;
    case 136:
        m->frequencyAmount[b] = p.fmAmount;
        m->gainAmount[b] = p.gainModulation;
        m->qualityAmount[b] = p.qualityModulation;
        break;
    case 137:
        m->vowelAmount = p.vowelAmount;
        if (p.vowel != m->vowelSetting) {
            m->vowelSetting = m->vowel = p.vowel;
            FormantLoadVowel(m);
        }
        break;
    default:
        break;
    }
}

void FormantRender(FormantModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v)
                ZeroVoice(*m, v);
        }
        return;
    }
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] == 16) {
            RenderVoice(*m, v);
        } else if (m->running[v]) {
            ZeroVoice(*m, v);
            m->running[v] = 0;
        }
    }
}

void FormantRelease(FormantModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
