// The two output amplifiers: per voice the audio input times the voice's
// envelope (optionally scaled exponentially by an AM input), DC removed, a
// smoothed volume, and optionally the clipper on voices 0 and 1.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

const VoiceSignal* Source(const VoiceSignal* const* slots, int32_t v)
{
    if (!slots)
        return nullptr;
    const VoiceSignal* first = slots[0];
    if (first && first->shared)
        return first;
    return slots[v];
}

void ComputeGain(VcaModule* m, int32_t v)
{
    const int32_t n = m->blockSize;
    float* gain = m->gainBuffer;
    const VoiceSignal* envelope = m->gainInput ? m->gainInput[v] : nullptr;
    if (!envelope) {
        std::memset(gain, 0, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    const float* env = envelope->samples;
    const VoiceSignal* am = m->amInput ? m->amInput[v] : nullptr;
    if (!am) {
        std::memcpy(gain, env, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    am = Source(m->amInput, v);
    float& s = m->amState[v];
    // A voice that starts from silence takes its modulation's level at once:
    // the smoothing is there for changes while the voice sounds, not for a
    // glide up from a level of nothing (a voice's first note) or from the
    // last note's level.
    if (!m->sounding[v])
        s = std::pow(10.0f, 2.0f * m->amAmount * am->samples[0]);
    if (!am->blockConstant) {
        for (int32_t j = 0; j < n; ++j) {
            s = s - (s - std::pow(10.0f, 2.0f * m->amAmount * am->samples[j])) * m->amCoefficientSample;
            gain[j] = s * env[j];
        }
    } else {
        s = s - (s - std::pow(10.0f, 2.0f * m->amAmount * am->samples[0])) * m->amCoefficientBlock;
        for (int32_t j = 0; j < n; ++j)
            gain[j] = s * env[j];
    }
}

float* Voice(VcaModule* m, int32_t v)
{
    return m->signals[v].samples;
}

} // namespace

void VcaConstruct(VcaModule* m)
{
    *m = VcaModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
    ClipperConstruct(&m->clipper);
}

void VcaSetSampleRate(VcaModule* m, float rate)
{
    m->sampleRate = rate;
    const float n = static_cast<float>(m->blockSize > 0 ? m->blockSize : kBlock);
    m->amCoefficientSample = 1.0f - std::exp(-1.0f / (0.001f * rate));
    m->amCoefficientBlock = 1.0f - std::exp(-999.99994f * n / rate);
    m->volumeCoefficient = 1.0f - std::exp(-99.99999f * n / rate);
    m->dcPole = std::pow(10.0f, -16.0f / rate);
    m->dcGain = 1.0f - m->dcPole;
}

int32_t VcaAllocate(VcaModule* m, const ModuleAllocation& allocation)
{
    if (AllocateModuleOutputs(m, allocation) || ClipperAllocate(&m->clipper)) {
        VcaRelease(m);
        return 1;
    }
    m->gain = 0.0f;
    m->volumeCurrent = 0.0f;
    m->amAmount = 0.0f;
    m->clip = 0;
    m->alwaysOn = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->voiceState[v] = 18;
        m->dcState[v] = m->amState[v] = 0.0f;
        m->sounding[v] = 0;
        m->flushPending[v] = 1;
    }
    VcaSetSampleRate(m, 44100.0f);
    return 0;
}

void VcaSetParameter(VcaModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (subCode == 102)
        m->amAmount = static_cast<const VcaParameters*>(parameters)->amAmount;
}

void VcaRender(VcaModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    const int32_t n = m->blockSize;
    const int32_t h = m->historyLength;
    if (!m->active) {
        m->settled = 0;
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v) {
                std::memset(Voice(m, v) - h, 0, sizeof(float) * static_cast<size_t>(n + h));
                if (m->clip)
                    ClipperClear(&m->clipper, v);
                m->dcState[v] = 0.0f;
                m->sounding[v] = 0;
            }
        }
        return;
    }
    // The volume glides only while some voice sounds through the amplifier:
    // after silence (a load, or a change made while nothing played) the next
    // note starts at the volume set, as it would once the glide had ended.
    bool anySounding = false;
    for (int32_t v = 0; v < m->voiceCount; ++v)
        anySounding = anySounding || m->sounding[v];
    if (anySounding)
        m->volumeCurrent = m->volumeCurrent - (m->volumeCurrent - m->gain) * m->volumeCoefficient;
    else
        m->volumeCurrent = m->gain;
    bool settled = !m->alwaysOn;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (!m->alwaysOn && m->voiceState[v] != 16) {
            if (m->clip)
                ClipperClear(&m->clipper, v);
            m->dcState[v] = 0.0f;
            m->sounding[v] = 0;
            continue;
        }
        settled = false;
        ComputeGain(m, v);
        m->sounding[v] = m->gainBuffer[n - 1] != 0.0f ? 1 : 0;
        float* out = Voice(m, v);
        std::memmove(out - h, out + n - h, sizeof(float) * static_cast<size_t>(h));
        const VoiceSignal* audio = m->audioInput ? m->audioInput[v] : nullptr;
        if (!audio)
            continue;
        audio = Source(m->audioInput, v);
        const float* x = audio->samples;
        float lp = m->dcState[v];
        for (int32_t j = 0; j < n; ++j) {
            const float in = x[j];
            lp = m->dcGain * in + m->dcPole * lp;
            lp += 1e-25f;
            lp -= 1e-25f;
            out[j] = (in - lp) * m->gainBuffer[j] * m->volumeCurrent;
        }
        if (m->clip)
            ClipperProcess(&m->clipper, out, n, v);
        m->dcState[v] = lp;
        if (m->gainBuffer[0] != 0.0f) {
            m->flushPending[v] = 1;
        } else if (m->flushPending[v]) {
            m->flushPending[v] = 0;
            for (int32_t j = 0; j < n; ++j)
                if (out[j] > -1e-37f && out[j] < 1e-37f)
                    out[j] = 0.0f;
        }
    }
    m->settled = settled ? 1 : 0;
}

void VcaRest(VcaModule* m)
{
    bool quiet = m->settled && m->active && !m->alwaysOn && m->signals;
    for (int32_t v = 0; v < m->voiceCount && quiet; ++v)
        quiet = m->voiceState[v] != 16;
    if (!quiet) {
        VcaRender(m);
        return;
    }
    // After a pass with every voice silent each voice's clipper, DC state
    // and sounding flag are already cleared, and no voice makes the volume
    // glide.
    ++m->renderCount;
    m->volumeCurrent = m->gain;
}

void VcaRelease(VcaModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
