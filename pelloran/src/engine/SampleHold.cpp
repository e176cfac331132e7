// Sample and hold: per voice, samples its input on an internal clock (rate
// modulated exponentially) or on the rising edges of a trigger, and glides
// its output toward the held value.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// Interpolated lookup, clamped to the end entries outside the range. The position is scaled by
// count, not count - 1, so the last slot is flat: with 4 entries over 0 to 1, x = 0.9 gives 3.6,
// and both neighbours are entry 3.
float RateFactor(const LookupTable& t, float x)
{
    const int32_t last = t.count - 1;
    if (x >= t.upper)
        return t.values[last];
    if (x <= t.lower)
        return t.values[0];
    const float q = (x - t.lower) * static_cast<float>(t.count) / (t.upper - t.lower);
    int32_t i = static_cast<int32_t>(q);
    i = i > last ? last : i;
    const float f = q - static_cast<float>(i);
    return (1.0f - f) * t.values[i] + f * t.values[i + 1 > last ? last : i + 1];
}

// Silences a voice; the buffer is wiped only if it was written since the last clear. With dropHeld
// false the held value survives, and the output glides back to it from zero when the voice
// resumes.
void ClearVoice(SampleHoldModule* m, int32_t v, bool dropHeld)
{
    if (m->processed[v]) {
        VoiceSignal& s = m->signals[v];
        std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
    }
    if (dropHeld)
        m->held[v] = 0.0f;
    m->current[v] = 0.0f;
    m->processed[v] = 0;
}

// Opens a block: the previous block's tail moves into the history before the caller writes, and
// the voice is marked for a later clear.
float* Begin(SampleHoldModule* m, int32_t v)
{
    VoiceSignal& s = m->signals[v];
    std::memmove(s.samples - s.historyLength, s.samples + s.blockSize - s.historyLength,
                 sizeof(float) * static_cast<size_t>(s.historyLength));
    m->processed[v] = 1;
    return s.samples;
}

// Glide 0 steps to the held value exactly.
float Glide(const SampleHoldModule* m, int32_t v)
{
    // The exact comparison works because a glide time of 0 stores the literal 1. The caller has to
    // write the result back to current, as this function changes nothing.
    if (m->glideCoefficient == 1.0f)
        return m->held[v];
    return m->current[v] - (m->current[v] - m->held[v]) * m->glideCoefficient;
}

} // namespace

void SampleHoldConstruct(SampleHoldModule* m)
{
    *m = SampleHoldModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
}

void SampleHoldSetSampleRate(SampleHoldModule* m, float rate)
{
    m->sampleRate = rate;
    m->samplesPerMs = rate * 0.001f;
    // Depends on the rate and the glide time, so SampleHoldSetParameter computes it too. 10 ms at
    // 44100 Hz is 441 samples, a coefficient of about 0.0023.
    m->glideCoefficient = m->glideMs != 0.0f ? 1.0f - std::exp(-1.0f / (m->glideMs * m->samplesPerMs)) : 1.0f;
}

int32_t SampleHoldAllocate(SampleHoldModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    m->rateTable = a.exp64 ? *a.exp64 : GetSharedTables().exp64;
    m->sampleRate = 44100.0f;
    m->samplesPerMs = 44.1f;
    m->rateHz = m->effectiveRateHz = 1.0f;
    m->glideMs = 0.01f;
    // With 0 Glide returns current unchanged, so the output stays put until
    // SampleHoldSetSampleRate or a parameter set computes the real coefficient.
    m->glideCoefficient = 0.0f;
    m->triggered = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->signals[v].blockConstant = 1;
        m->voiceState[v] = 18;
        m->clock[v] = 0.0f;
        m->lastLevel[v] = 0;
        m->processed[v] = 1;
        m->held[v] = m->current[v] = 0.0f;
    }
    return 0;
}

void SampleHoldSetParameter(SampleHoldModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    // Other sub codes are recorded but change no setting. A new rate leaves the clocks running
    // from where they are.
    if (subCode != 55 || !parameters)
        return;
    const auto* p = static_cast<const SampleHoldParameters*>(parameters);
    m->rateHz = p->rate;
    m->glideMs = p->glide;
    m->triggered = p->triggerFlag;
    m->fmAmount = p->fmAmount;
    m->glideCoefficient = m->glideMs != 0.0f ? 1.0f - std::exp(-1.0f / (m->glideMs * m->samplesPerMs)) : 1.0f;
}

void SampleHoldRender(SampleHoldModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    const int32_t n = m->blockSize;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v) {
                // Forces ClearVoice to wipe the buffer even if the voice was already marked clear.
                m->processed[v] = 1;
                ClearVoice(m, v, true);
            }
        }
        return;
    }
    const VoiceSignal* first = m->audioInput ? m->audioInput[0] : nullptr;
    // A shared input is worked out once, in voice 0. The other voices are cleared, and the shared
    // flag on the outputs tells readers about it.
    const bool shared = first && first->shared;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        VoiceSignal& out = m->signals[v];
        out.shared = shared ? 1 : 0;
        const VoiceSignal* audio = m->audioInput ? m->audioInput[v] : nullptr;
        const bool computed = m->voiceState[v] == 16 && audio && (!shared || v == 0);
        if (!computed) {
            // On the internal clock a voice that leaves state 16 forgets its held value. In
            // triggered mode it keeps it, since a new value may not come until the next trigger.
            ClearVoice(m, v, !m->triggered && m->voiceState[v] != 16);
            continue;
        }
        if (shared)
            audio = first;
        out.blockConstant = audio->blockConstant;
        if (m->triggered) {
            // Keeps the internal clock at zero, so that a switch back to it begins with a full
            // period.
            m->clock[v] = 0.0f;
            const VoiceSignal* trigger = m->triggerInput ? m->triggerInput[shared ? 0 : v] : nullptr;
            // Only a trigger source has trigger words; any other counts as low.
            if (trigger && trigger->kind == kSignalTrigger) {
                const int32_t level = trigger->data[kWordGate];
                // Fires when the gate goes high, or while it is high if the retrigger word is set.
                // This stands before the connection check, so a value is caught even when nothing
                // reads the output.
                if (level == 1 && (level != m->lastLevel[v] || trigger->data[kWordRetrigger] == 1))
                    m->held[v] = audio->samples[0];
                m->lastLevel[v] = level;
            } else if (trigger) {
                m->lastLevel[v] = 0;
            }
            if (m->connectionCount == 0) {
                ClearVoice(m, v, false);
                continue;
            }
            out.blockConstant = 1;
            float* x = Begin(m, v);
            for (int32_t j = 0; j < n; ++j) {
                m->current[v] = Glide(m, v);
                x[j] = m->current[v];
            }
            continue;
        }
        if (m->connectionCount == 0) {
            ClearVoice(m, v, false);
            continue;
        }
        float rate = m->rateHz;
        if (const VoiceSignal* fm = m->fmInput ? m->fmInput[shared ? 0 : v] : nullptr; fm && fm->samples[0] != 0.0f)
            rate *= RateFactor(m->rateTable, m->fmAmount * fm->samples[0]);
        // The floor keeps the division below finite when the rate is zero or negative.
        m->effectiveRateHz = rate < 1e-6f ? 1e-6f : rate;
        out.blockConstant = m->effectiveRateHz <= 250.0f ? 1 : 0;
        const float perTick = m->sampleRate / m->effectiveRateHz;
        float* x = Begin(m, v);
        // No tick can fall in this block, so the clock moves on by the whole block and the samples
        // need nothing but the glide.
        if (m->clock[v] < perTick - static_cast<float>(n)) {
            m->clock[v] += static_cast<float>(n);
            for (int32_t j = 0; j < n; ++j) {
                m->current[v] = Glide(m, v);
                x[j] = m->current[v];
            }
            continue;
        }
        for (int32_t j = 0; j < n; ++j) {
            m->clock[v] += 1.0f;
            if (m->clock[v] >= perTick) {
                // Subtracting keeps the fraction, so the average rate stays exact. At 250 Hz and
                // 44100 Hz a period is 176.4 samples: the first tick comes at sample 177 with 0.6
                // left over, the second at sample 353.
                m->clock[v] -= perTick;
                m->held[v] = audio->samples[j];
            }
            m->current[v] = Glide(m, v);
            x[j] = m->current[v];
        }
    }
}

void SampleHoldRelease(SampleHoldModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
