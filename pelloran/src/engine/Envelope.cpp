// The six-segment envelopes: attack, slope, decay, sustain, release and an
// optional loop, each a one-pole approach to its level, per voice from that
// voice's gate.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// Per-sample step of a one-pole approach that covers about 63 % of the distance in ms
// milliseconds. At 44.1 samples per ms, 10 ms gives 1 - exp(-1/441), about 0.002265. A time of
// zero or less returns 1, a jump in one sample, and avoids dividing by zero.
float Coefficient(float samplesPerMs, float ms)
{
    if (ms <= 0.0f)
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (samplesPerMs * ms));
}

VoiceSignal& Out(EnvelopeModule* m, int32_t v)
{
    return m->signals[v];
}

// Starts a note in one of two ways. With the retrigger setting the voice first discharges for one
// block, then attacks towards 1. Otherwise it attacks from where it stands, its target raised by
// the last value and capped: 0.02 gives 1.02, 0.5 gives 1.05. The loop setting is copied here, so
// changing it later leaves a sounding voice alone.
void Trigger(EnvelopeModule* m, int32_t v)
{
    if (m->retriggerSetting) {
        m->state[v] = kEnvelopeDischarge;
        m->attackTarget[v] = 1.0f;
    } else {
        const float target = m->lastValue[v] + 1.0f;
        m->attackTarget[v] = target > 1.05f ? 1.05f : target;
        m->state[v] = kEnvelopeAttack;
    }
    m->releaseBlocks[v] = 0;
    m->blocksSinceTrigger[v] = 0;
    m->loop[v] = m->loopSetting;
}

// Moves the history and returns the start value.
float Begin(EnvelopeModule* m, int32_t v)
{
    VoiceSignal& s = Out(m, v);
    const int32_t h = s.historyLength;
    // Must run before the block is overwritten: the tail of the previous block becomes the
    // history, and samples[-1] the value the segment continues from.
    std::memmove(s.samples - h, s.samples + s.blockSize - h, sizeof(float) * static_cast<size_t>(h));
    // Keeps a fading value from sinking into denormal floats.
    if (std::fabs(s.samples[-1]) < 1e-20f)
        s.samples[-1] = 0.0f;
    return s.samples[-1];
}

// Attack and slope run on through the following segments within the block.
void AttackOrSlope(EnvelopeModule* m, int32_t v)
{
    VoiceSignal& s = Out(m, v);
    double e = Begin(m, v);
    int32_t& state = m->state[v];
    double aim, coefficient, level = 0.0;
    if (state == kEnvelopeAttack) {
        aim = static_cast<double>(m->attackTarget[v]) * m->attackScale;
        coefficient = m->attackCoefficient;
    } else {
        aim = level = m->slopeLevel;
        coefficient = m->slopeCoefficient;
    }
    for (int32_t i = 0; i < s.blockSize; ++i) {
        e = e + (aim - e) * coefficient;
        // The approach slows down as it nears its aim, so the attack counts as done within 0.001
        // of the target. A slope level of exactly 1 leaves nothing to slope to, and the decay
        // follows directly.
        if (state == kEnvelopeAttack && e > m->attackTarget[v] - 0.001) {
            if (m->slopeLevel == 1.0f) {
                state = kEnvelopeDecay;
                aim = level = m->sustainLevel;
                coefficient = m->decayCoefficient;
            } else {
                state = kEnvelopeSlope;
                aim = level = m->slopeLevel;
                coefficient = m->slopeCoefficient;
            }
        } else if (state == kEnvelopeSlope && e < level + 0.001) {
            state = kEnvelopeDecay;
            aim = level = m->sustainLevel;
            coefficient = m->decayCoefficient;
        } else if (state == kEnvelopeDecay && e < level + 0.001) {
            // The decay coefficient stays in use to the end of this block; the next block takes
            // the sustain coefficient.
            aim = m->sustainLevel;
            state = kEnvelopeSustain;
        }
        s.samples[i] = static_cast<float>(e);
    }
    m->lastValue[v] = static_cast<float>(e);
}

// Discharge, decay, sustain and release, in single precision.
void Segment(EnvelopeModule* m, int32_t v, float aim, float coefficient, int32_t kind)
{
    VoiceSignal& s = Out(m, v);
    float e = Begin(m, v);
    int32_t& state = m->state[v];
    for (int32_t i = 0; i < s.blockSize; ++i) {
        e = e + (aim - e) * coefficient;
        // kind is the caller's choice for the whole block, state the voice's live one. Testing
        // both makes a change happen once, and lets a held release run as a decay without leaving
        // the release state.
        if (kind == kEnvelopeDecay && state == kEnvelopeDecay && e < m->sustainLevel + 0.001f) {
            state = kEnvelopeSustain;
        } else if (kind == kEnvelopeRelease && state == kEnvelopeRelease && e < m->releaseFloor + 0.0001f) {
            // A looping voice attacks again from the next block, towards the target its last
            // trigger set.
            if (m->loop[v]) {
                state = kEnvelopeAttack;
            } else {
                // RenderVoices skips an ended voice, so its buffer keeps what this block writes
                // until a gate or a reset moves the voice again.
                state = kEnvelopeEnded;
                if (std::fabs(e) < 1e-37f)
                    e = 0.0f;
            }
        }
        s.samples[i] = e;
    }
    m->lastValue[v] = e;
    // Discharge lasts one block, whatever level it reaches. With 44 samples and the coefficient
    // set at allocation, about 0.7 % of the distance remains.
    if (kind == kEnvelopeDischarge)
        state = kEnvelopeAttack;
}

void RenderVoices(EnvelopeModule* m)
{
    int32_t count = m->voiceCount;
    // Voices above the count may still be sounding after it was lowered. With a count of 4 and
    // voice 9 in release, ten voices are rendered until that one ends.
    for (int32_t v = kVoices - 1; v >= count; --v) {
        if (m->state[v] != kEnvelopeEnded && m->state[v] != kEnvelopeIdle) {
            count = v + 1;
            break;
        }
    }
    // Stays true only when no gate acted and each voice visited is ended, or idle with its output
    // already cleared. EnvelopeRest relies on this to skip the loop.
    bool settled = true;
    for (int32_t v = 0; v < count; ++v) {
        if (const VoiceSignal* gate = m->gateInput ? m->gateInput[v] : nullptr; gate && gate->kind == kSignalTrigger) {
            const int32_t g = gate->data[kWordGate];
            // Acts on a change of the gate, or on the retrigger word, which can start a note again
            // while the gate stays 1.
            if (g != m->previousGate[v] || gate->data[kWordRetrigger] == 1) {
                settled = false;
                if (g == 1) {
                    Trigger(m, v);
                } else if (g == 0) {
                    // Without the loop flag the release runs to its end instead of attacking
                    // again.
                    m->loop[v] = 0;
                    m->state[v] = kEnvelopeRelease;
                }
            }
            m->previousGate[v] = g;
        }
        const int32_t state = m->state[v];
        if (state == kEnvelopeIdle) {
            // A nonzero last value marks an idle voice whose buffer is not yet cleared. It is
            // wiped once, history included, and later passes leave it alone.
            if (m->lastValue[v] != 0.0f) {
                settled = false;
                m->lastValue[v] = 0.0f;
                VoiceSignal& s = Out(m, v);
                std::memset(s.samples - s.historyLength, 0,
                            sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
            }
            continue;
        }
        if (state == kEnvelopeEnded)
            continue;
        settled = false;
        ++m->blocksSinceTrigger[v];
        switch (state) {
        case kEnvelopeDischarge:
            Segment(m, v, m->releaseFloor, m->dischargeCoefficient, kEnvelopeDischarge);
            break;
        case kEnvelopeAttack:
        case kEnvelopeSlope:
            AttackOrSlope(m, v);
            break;
        case kEnvelopeDecay:
            Segment(m, v, m->sustainLevel, m->decayCoefficient, kEnvelopeDecay);
            break;
        case kEnvelopeSustain:
            // A looping voice leaves sustain straight for release, and from there returns to
            // attack.
            if (m->loop[v]) {
                m->state[v] = kEnvelopeRelease;
                Segment(m, v, m->releaseFloor, m->releaseCoefficient, kEnvelopeRelease);
            } else {
                Segment(m, v, m->sustainLevel, m->sustainCoefficient, kEnvelopeSustain);
            }
            break;
        case kEnvelopeRelease:
            if (!m->loop[v])
                ++m->releaseBlocks[v];
            // Note hold steers the voice to the sustain level while its state stays release, so
            // lifting the hold lets the release go on from there.
            if (m->noteHold)
                Segment(m, v, m->sustainLevel, m->decayCoefficient, kEnvelopeDecay);
            else
                Segment(m, v, m->releaseFloor, m->releaseCoefficient, kEnvelopeRelease);
            break;
        default:
            break;
        }
    }
    m->settled = settled ? 1 : 0;
}

} // namespace

void EnvelopeConstruct(EnvelopeModule* m)
{
    *m = EnvelopeModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
}

int32_t EnvelopeAllocate(EnvelopeModule* m, const ModuleAllocation& allocation)
{
    if (AllocateModuleOutputs(m, allocation))
        return 1;
    m->loopSetting = m->retriggerSetting = 0;
    m->samplesPerMs = 44.1f;
    m->sustainLevel = m->slopeLevel = 1.0f;
    m->attackScale = 1.0f;
    m->attackCoefficient = m->slopeCoefficient = m->decayCoefficient = m->releaseCoefficient = 1.0f;
    m->dischargeCoefficient = 0.1071875f;
    m->sustainCoefficient = 0.011273837f;
    m->noteHold = 0;
    m->releaseFloor = 0.0f;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->state[v] = kEnvelopeIdle;
        m->attackTarget[v] = 1.0f;
        m->lastValue[v] = 0.0f;
        m->releaseBlocks[v] = m->blocksSinceTrigger[v] = m->loop[v] = m->previousGate[v] = 0;
        m->signals[v].blockConstant = 1;
    }
    m->active = m->clearRequest = 0;
    return 0;
}

void EnvelopeSetSampleRate(EnvelopeModule* m, float rate)
{
    m->samplesPerMs = rate * 0.001f;
    m->attackCoefficient = Coefficient(m->samplesPerMs, m->attackTime);
    m->slopeCoefficient = Coefficient(m->samplesPerMs, m->slopeTime);
    m->decayCoefficient = Coefficient(m->samplesPerMs, m->decayTime);
    m->releaseCoefficient = Coefficient(m->samplesPerMs, m->releaseTime);
}

void EnvelopeSetParameter(EnvelopeModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    const auto* p = static_cast<const EnvelopeParameters*>(parameters);
    if (!p)
        return;
    if (subCode == 52) {
        m->voiceCount = p->voiceCount > kVoices ? kVoices : p->voiceCount;
    } else if (subCode == 53) {
        // A voice reset: the index is held to the voices in use.
        const int32_t last = m->voiceCount - 1;
        const int32_t v = p->voice > last ? last : p->voice;
        // With no voices in use, last is -1 and the index falls back to 0.
        const int32_t voice = v < 0 ? 0 : v;
        // The last value is left standing: it tells the next active pass to clear the output. With
        // the previous gate at 0, a gate still at 1 triggers the voice anew.
        m->loop[voice] = 0;
        m->state[voice] = kEnvelopeIdle;
        m->previousGate[voice] = 0;
    } else if (subCode == 54) {
        m->slopeLevel = p->slopeLevel;
        m->sustainLevel = p->sustainLevel;
        // The floors keep a segment from jumping in one sample: an attack of 0 becomes 0.3 ms,
        // about 13 samples at 44.1 kHz.
        m->attackTime = p->attackTime < 0.3f ? 0.3f : p->attackTime;
        m->slopeTime = p->slopeTime < 1.0f ? 1.0f : p->slopeTime;
        m->decayTime = p->decayTime < 1.0f ? 1.0f : p->decayTime;
        m->releaseTime = p->releaseTime < 10.0f ? 10.0f : p->releaseTime;
        EnvelopeSetSampleRate(m, m->samplesPerMs * 1000.0f);
        m->loopSetting = p->loop;
        m->retriggerSetting = p->retrigger;
    } else if (subCode == 55) {
        m->noteHold = p->noteHold;
    }
}

void EnvelopeRender(EnvelopeModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    if (m->active) {
        RenderVoices(m);
        return;
    }
    m->settled = 0;
    if (m->clearRequest) {
        m->clearRequest = 0;
        for (int32_t v = 0; v < m->voiceCount; ++v) {
            VoiceSignal& s = Out(m, v);
            std::memset(s.samples - s.historyLength, 0,
                        sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
            m->state[v] = kEnvelopeIdle;
        }
    }
}

void EnvelopeRest(EnvelopeModule* m)
{
    // settled describes the last active pass. A module switched off since then must still go
    // through EnvelopeRender, which serves a pending clear request and resets the flag.
    if (!m->settled || !m->active || !m->signals) {
        EnvelopeRender(m);
        return;
    }
    // Every voice idle with its output cleared, or ended, and gates that
    // only a note moves: the pass would find nothing to do.
    ++m->renderCount;
}

void EnvelopeRelease(EnvelopeModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
