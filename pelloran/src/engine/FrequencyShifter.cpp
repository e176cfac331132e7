// The frequency shifter: single-sideband modulation of each voice by a
// quadrature pair, after a low-pass that removes what would fold over.
#include "engine/EngineMemory.h"
#include "engine/EngineModules.h"
#include "engine/EngineTables.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

constexpr double kB[9] = {0.12585454542618, 0.96438553867531, 3.27376253816944, 6.42909361229117, 7.98772505773017,
                          6.42909361229206, 3.27376253817034, 0.96438553867572, 0.12585454542625};
constexpr double kA[8] = {3.73624766712143, 6.95177686799015, 7.87430358996077, 5.90571152388477,
                          2.94899084252242, 0.96072046450491, 0.18299484906156, 0.01657674088905};
constexpr double kChainI[5] = {0.99817381160891, 0.98333711008047, 0.91392681893966, 0.61566869469273,
                               -0.15356607944091};
constexpr double kChainQ[5] = {-0.67135003610339, 0.28765342430573, 0.81266412430605, 0.96167174674846,
                               0.99320251668884};

double Flush(double v)
{
    return std::fabs(v) < 1e-38 ? 0.0 : v;
}

float Shift(const FrequencyShifterModule& m, float modulation)
{
    const float base = m.baseSmoothed;
    if (modulation == 0.0f)
        return base;
    float f;
    switch (m.range) {
    case 1:
        f = base * static_cast<float>(std::pow(1024.0, modulation));
        break;
    case 2:
        f = base + 5.0f * modulation;
        break;
    case 3:
        f = base + 50.0f * modulation;
        break;
    case 4:
        f = base + 500.0f * modulation;
        break;
    default:
        f = base + 5000.0f * modulation;
        break;
    }
    if (!(f == f))
        return 0.0f;
    return std::fmin(std::fmax(f, -FrequencyShifterModule::kShiftLimit), FrequencyShifterModule::kShiftLimit);
}

float Advance(const FrequencyShifterModule& m, float& phase)
{
    const float size = static_cast<float>(m.tableSize);
    phase += m.increment;
    while (phase > size - 1.0f)
        phase -= size;
    while (phase < 0.0f)
        phase += size;
    const int32_t i = static_cast<int32_t>(phase);
    const float t = phase - static_cast<float>(i);
    return (1.0f - t) * m.sineTable[i] + t * m.sineTable[i + 1];
}

VoiceSignal& Out(FrequencyShifterModule& m, int32_t o, int32_t v)
{
    return m.signals[o * kVoices + v];
}

void ClearVoice(FrequencyShifterModule& m, int32_t v)
{
    for (int32_t o = 0; o < 3; ++o) {
        VoiceSignal& s = Out(m, o, v);
        std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
    }
    m.rendered[v] = 0;
}

void ShiftSample(FrequencyShifterModule& m, int32_t v, float x, bool perSample, float& up, float& down)
{
    double* xi = m.lowpassIn[v];
    double* yo = m.lowpassOut[v];
    double y = kB[0] * x;
    for (int32_t k = 0; k < 8; ++k)
        y += kB[k + 1] * xi[k] - kA[k] * yo[k];
    y = Flush(y);
    for (int32_t k = 7; k > 0; --k) {
        xi[k] = xi[k - 1];
        yo[k] = yo[k - 1];
    }
    xi[0] = x;
    yo[0] = y;

    const double in = static_cast<float>(y);
    double i = in, q = in;
    double* ax = m.allpassIn[v];
    double* ay = m.allpassOut[v];
    for (int32_t s = 0; s < 5; ++s) {
        const double out = kChainI[s] * (i + ay[s]) - ax[s];
        ax[s] = i;
        ay[s] = out;
        i = out;
    }
    for (int32_t s = 0; s < 5; ++s) {
        const double out = kChainQ[s] * (q + ay[5 + s]) - ax[5 + s];
        ax[5 + s] = q;
        ay[5 + s] = out;
        q = out;
    }
    ay[4] = i = Flush(i);
    ay[9] = q = Flush(q);

    float fi = static_cast<float>(i), fq = static_cast<float>(q);
    if (m.shift != 0.0f) {
        fi *= Advance(m, m.cosinePhase[v]);
        fq *= Advance(m, m.sinePhase[v]);
    } else {
        fq = 0.0f;
    }
    fi = static_cast<float>(Flush(fi));
    if (perSample)
        fq = static_cast<float>(Flush(fq));
    up = fi + fq;
    down = fi - fq;
}

void ProcessVoice(FrequencyShifterModule& m, int32_t v)
{
    const int32_t n = m.blockSize;
    // Modulation: one value a block unless some input runs at audio rate.
    const VoiceSignal* in[3] = {};
    bool blockConstant = true;
    for (int32_t k = 0; k < 3; ++k) {
        const VoiceSignal* const* slot = m.modulationInput[k];
        if (!slot || !slot[0])
            continue;
        in[k] = slot[0]->shared ? slot[0] : (slot[v] ? slot[v] : slot[0]);
        blockConstant = blockConstant && in[k]->blockConstant;
    }
    float* mod = m.modulation;
    const int32_t count = blockConstant ? 1 : n;
    for (int32_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < 3; ++k)
            if (in[k])
                sum += m.fmAmount[k] * in[k]->samples[blockConstant ? 0 : i];
        mod[i] = sum;
    }

    m.baseSmoothed -= (m.baseSmoothed - m.frequency) * FrequencyShifterModule::kSmoothing;

    const VoiceSignal* audio = m.audioInput ? m.audioInput[v] : nullptr;
    const bool read = m.outputUse[0] > 0 || m.outputUse[1] > 0 || m.outputUse[2] > 0 || m.connectionCount > 0;
    if (!audio || !read) {
        if (m.rendered[v])
            ClearVoice(m, v);
        return;
    }
    m.rendered[v] = 1;
    float* out[3];
    for (int32_t o = 0; o < 3; ++o) {
        VoiceSignal& s = Out(m, o, v);
        const int32_t h = s.historyLength;
        std::memmove(s.samples - h, s.samples + n - h, sizeof(float) * static_cast<size_t>(h));
        out[o] = s.samples;
    }
    const float scale = static_cast<float>(m.tableSize) * m.samplePeriod;
    const float k = FrequencyShifterModule::kSmoothing;
    if (blockConstant) {
        m.currentShift = Shift(m, mod[0]);
        m.shift -= (m.shift - m.currentShift) * k;
        m.increment = scale * m.shift;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!blockConstant) {
            m.currentShift = Shift(m, mod[i]);
            m.shift -= (m.shift - m.currentShift) * k;
            m.increment = scale * m.shift;
        }
        float up, down;
        ShiftSample(m, v, audio->samples[i], !blockConstant, up, down);
        out[0][i] = up;
        out[1][i] = down;
        out[2][i] = (1.0f - m.depth) * up + m.depth * down;
    }
}

} // namespace

void FrequencyShifterConstruct(FrequencyShifterModule* m)
{
    *m = FrequencyShifterModule{};
    for (int32_t o = 0; o < 3; ++o)
        m->outputKinds[m->outputCount++] = kSignalSamples;
}

void FrequencyShifterSetSampleRate(FrequencyShifterModule* m, float rate)
{
    m->sampleRate = rate;
    m->samplesPerMs = rate * 0.001f;
    m->samplePeriod = 1.0f / rate;
}

int32_t FrequencyShifterAllocate(FrequencyShifterModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    if (!m->modulation)
        m->modulation = AllocateFloats(static_cast<size_t>(a.historyLength + a.blockSize));
    if (!m->modulation) {
        FrequencyShifterRelease(m);
        return 1;
    }
    FrequencyShifterSetSampleRate(m, 44100.0f);
    if (a.sine && a.sine->values && a.sine->count > 1) {
        m->sineTable = a.sine->values;
        m->tableSize = a.sine->count;
    } else {
        m->sineTable = RingModulatorSineTable();
        m->tableSize = kTableSize;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        m->voiceState[v] = 18;
        m->rendered[v] = 1;
        m->cosinePhase[v] = static_cast<float>(m->tableSize) * 0.25f;
        m->sinePhase[v] = 0.0f;
    }
    for (float& amount : m->fmAmount)
        amount = 1.0f;
    m->range = 1;
    m->depth = 0.5f;
    m->baseSmoothed = 100.0f;
    m->shift = 0.0f;
    return 0;
}

void FrequencyShifterSetParameter(FrequencyShifterModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
}

void FrequencyShifterRender(FrequencyShifterModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->modulation)
        return;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v)
                ClearVoice(*m, v);
        }
        return;
    }
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] == 16)
            ProcessVoice(*m, v);
        else if (m->rendered[v])
            ClearVoice(*m, v);
    }
}

void FrequencyShifterRelease(FrequencyShifterModule* m)
{
    ReleaseModuleOutputs(m);
    FreeBuffer(m->modulation);
}

} // namespace Norvane::Pelloran
