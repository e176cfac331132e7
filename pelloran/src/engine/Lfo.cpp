// The two LFOs: one phase shared by every voice, one value per block for
// each of six outputs, and per voice a fade-in that restarts at each note.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Norvane::Pelloran {

namespace {

// The stride is kVoices, not voiceCount, so a change of the voice count moves no output record.
VoiceSignal& Out(LfoModule* m, int32_t output, int32_t v)
{
    return m->signals[output * kVoices + v];
}

void Fill(LfoModule* m, int32_t output, int32_t v, float value)
{
    VoiceSignal& s = Out(m, output, v);
    // The tail of the last block must move in front of samples before the loop overwrites it.
    // memmove is needed because the two ranges overlap when the history is longer than a block.
    std::memmove(s.samples - s.historyLength, s.samples + s.blockSize - s.historyLength,
                 sizeof(float) * static_cast<size_t>(s.historyLength));
    for (int32_t i = 0; i < s.blockSize; ++i)
        s.samples[i] = value;
}

// Keeps the width strictly between 0 and 1, since Slopes divides by both width and 1 - width.
float LimitWidth(float w)
{
    return w < 1e-6f ? 1e-6f : (w >= 1.0f ? 1.0f - 1e-6f : w);
}

// Needs rate and ratePeriod to be inverses and width to be limited. The ramp falls from 1 to -1 in
// the 1 - width part of a cycle, and the triangle climbs back in the width part. With rate 1 and
// width 0.25 the fall is 2.667 per second, the rise 8, and turnLevel 1 - 2.667 * 0.25 = 0.333, the
// ramp's level when the rise ends.
void Slopes(LfoModule* m)
{
    m->fallSlope = 2.0 * m->rate / (1.0 - m->width);
    m->riseSlope = 2.0 * m->rate / m->width;
    m->turnLevel = static_cast<float>(1.0 - m->fallSlope * m->ratePeriod * m->width);
}

// The control value of an input: voice 0's source, plus voice 1's when it is
// a source of its own.
float Control(const VoiceSignal* const* slots)
{
    if (!slots)
        return 0.0f;
    // One sample stands for the whole block, so modulation faster than the block rate has no
    // effect here.
    float x = slots[0] ? slots[0]->samples[0] : 0.0f;
    if (slots[1] && !slots[1]->shared && slots[1] != slots[0])
        x += slots[1]->samples[0];
    return x;
}

} // namespace

void LfoConstruct(LfoModule* m)
{
    *m = LfoModule{};
    for (int32_t kind : {kSignalSamples, kSignalSamples, kSignalSamples, kSignalSamples, kSignalSamples})
        m->outputKinds[m->outputCount++] = kind;
    m->outputKinds[m->outputCount++] = kSignalTrigger;
}

void LfoSetSampleRate(LfoModule* m, float rate)
{
    m->sampleRate = rate;
    m->sampleTime = 1.0f / rate;
    // The fallback to kBlock avoids a division by zero while no block size is set. LfoSetParameter
    // converts the delay with this value, so the rate has to be set before the parameters.
    m->blocksPerMs = 0.001f * rate / static_cast<float>(m->blockSize > 0 ? m->blockSize : kBlock);
}

int32_t LfoAllocate(LfoModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    m->sineTable = a.sine ? a.sine->values : GetSharedTables().sine.values;
    LfoSetSampleRate(m, 44100.0f);
    // The seed must lie strictly between 0 and 1: the logistic map sends both ends to 0 and stays
    // there.
    m->randomState = 0.1;
    m->randomRate = 0.74;
    m->randomPeriod = 0.1f;
    m->rate = m->rateTarget = 0.1f;
    m->ratePeriod = 10.0f;
    m->sinePhase = 0.0f;
    m->ramp = m->triangle = 0.0;
    m->widthPending = m->cycleFlag = m->squareState = 0;
    m->randomTime = 0.0f;
    for (int32_t o = 0; o < kOscOutputs; ++o)
        for (int32_t v = 0; v < kVoices; ++v) {
            Out(m, o, v).blockConstant = 1;
            // The gate record is shared because LfoRender writes its words for voice 0 alone.
            Out(m, o, v).shared = o == kLfoGate ? 1 : 0;
        }
    for (int32_t v = 0; v < kVoices; ++v) {
        // Any state other than 16 keeps the delay and fade from advancing in LfoRender.
        m->voiceState[v] = 18;
        m->fade[v] = 0.0f;
        m->voiceBlocks[v] = 0;
    }
    Slopes(m);
    return 0;
}

void LfoSetParameter(LfoModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    // Other sub codes are recorded above and change nothing else.
    if (subCode != 1 || !parameters)
        return;
    const auto* p = static_cast<const LfoParameters*>(parameters);
    float rate = p->rate;
    if (p->tempoSync) {
        // Tempo per minute becomes beats per second; a positive division multiplies, a negative
        // one divides. At tempo 120, division 4 gives 8 Hz and -4 gives 0.5 Hz. Division 0 gives
        // 0, which the floor below raises to 1e-5.
        const float beat = p->tempo * 0.016666668f;
        rate = p->syncDivision >= 0 ? beat * static_cast<float>(p->syncDivision)
                                    : beat / static_cast<float>(-p->syncDivision);
    }
    m->rateTarget = m->rate = rate < 1e-5f ? 1e-5f : rate;
    m->ratePeriod = 1.0f / m->rate;
    // A width set here acts at once, while the modulated width in LfoRender waits for the ramp to
    // wrap.
    m->widthTarget = m->width = LimitWidth(p->width);
    m->lowerLevel = -1.0;
    m->randomRate = 0.5 * m->width + 0.749999;
    m->randomPeriod = m->ratePeriod;
    Slopes(m);
    m->delayBlocks = static_cast<int32_t>(m->blocksPerMs * p->delay);
    // A fade of zero gives coefficient 1, so the voice reaches full level in one step once its
    // delay has passed.
    m->fadeCoefficient = p->fade != 0.0f ? 1.0f - std::exp(-1000.0f / (p->fade * m->sampleRate)) : 1.0f;
    m->fmAmount = p->amount[0];
    m->pwmAmount = p->amount[1];
}

void LfoRender(LfoModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    if (!m->active) {
        // An inactive module wipes its buffers once per request, history included and for all
        // kVoices, then returns without advancing any phase.
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t o = 0; o < kOscOutputs; ++o)
                for (int32_t v = 0; v < kVoices; ++v) {
                    VoiceSignal& s = Out(m, o, v);
                    const size_t length = static_cast<size_t>(s.historyLength + s.blockSize);
                    std::memset(s.samples - s.historyLength, 0, sizeof(float) * length);
                    std::memset(s.data - s.historyLength, 0, sizeof(int32_t) * length);
                }
        }
        return;
    }
    // Duration of one block: all phases advance one step per call.
    const float dt = static_cast<float>(m->blockSize) * m->sampleTime;
    // Triggers: any voice's rising gate restarts the one shared phase.
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        const VoiceSignal* t = m->triggerInput ? m->triggerInput[v] : nullptr;
        if (!t || t->kind != kSignalTrigger)
            continue;
        const int32_t g = t->data[kWordGate];
        // A held gate restarts the phase once, because lastTrigger then equals g; the retrigger
        // word forces a restart without a gate change.
        if (g == 1 && (g != m->lastTrigger[v] || t->data[kWordRetrigger] == 1)) {
            m->widthNext = m->widthTarget;
            m->widthPending = 1;
            m->sinePhase = 0.0f;
            // Starting at -1 with squareState 0 makes the next ramp step fall below lowerLevel, so
            // the cycle wraps at once, the triangle starts from its bottom and the pending width
            // is taken over.
            m->ramp = -1.0;
            m->squareState = 0;
            m->randomTime = 0.0f;
        }
        m->lastTrigger[v] = g;
    }
    const float a = Control(m->fmInput) * m->fmAmount;
    const float b = Control(m->pwmInput) * m->pwmAmount;
    if (a != 0.0f) {
        // The modulation is exponential: a = 0.5 multiplies the target rate by 8, a = -0.5 divides
        // it by 8. The period must be renewed before Slopes, which uses it for turnLevel.
        const float r = std::pow(64.0f, a) * m->rateTarget;
        m->rate = r < 1e-5f ? 1e-5f : r;
        m->ratePeriod = m->randomPeriod = 1.0f / m->rate;
        m->lowerLevel = -1.0;
        Slopes(m);
        m->randomRate = 0.5 * m->width + 0.749999;
    }
    if (b != 0.0f) {
        m->widthNext = LimitWidth(m->widthTarget + 0.5f * b);
        m->widthPending = 1;
        m->randomPeriod = m->ratePeriod;
        m->randomRate = 0.5 * m->widthTarget + 0.749999;
    }
    const int32_t* use = m->outputUse;
    if (use[kLfoSine] > 0) {
        m->sinePhase += 8192.0f * dt * m->rate;
        // The phase ends above -1 and at most at 8191. For example 8191.5 wraps to -0.5, which
        // truncates to index 0 with t = -0.5 and extends the line through the first two entries
        // backwards. At exactly 8191 the read reaches entry 8192.
        while (m->sinePhase > 8191.0f) {
            m->sinePhase -= 8192.0f;
            m->cycleFlag = 1;
        }
        const int32_t i = static_cast<int32_t>(m->sinePhase);
        const float t = m->sinePhase - static_cast<float>(i);
        const float value = (1.0f - t) * m->sineTable[i] + t * m->sineTable[i + 1];
        for (int32_t v = 0; v < m->voiceCount; ++v)
            Fill(m, kLfoSine, v, value * m->fade[v]);
    }
    if (use[kLfoRandom] > 0) {
        m->randomTime += dt;
        if (m->randomTime > m->randomPeriod) {
            double& s = m->randomState;
            // The value is held between steps of the logistic map; 0 and 1 are moved off the ends,
            // where the map would stick at 0.
            s = 4.0 * m->randomRate * s * (1.0 - s);
            if (s == 0.0)
                s = 1e-6;
            if (s == 1.0)
                s = 0.999999;
            m->cycleFlag = 1;
            m->randomTime = 0.0f;
        }
        for (int32_t v = 0; v < m->voiceCount; ++v)
            Fill(m, kLfoRandom, v, static_cast<float>(m->randomState) * m->fade[v]);
    }
    if (m->shapesNeeded > 0) {
        m->ramp -= dt * m->fallSlope;
        if (m->squareState == 0) {
            m->triangle = m->ramp;
            if (m->ramp < m->lowerLevel) {
                // Adding 2 instead of assigning 1 keeps the overshoot, so block-sized steps do not
                // stretch the cycle. The triangle keeps its value from before the wrap and rises
                // from there.
                m->ramp += 2.0;
                m->cycleFlag = 1;
                m->squareState = 1;
                if (m->widthPending) {
                    m->widthPending = 0;
                    m->lowerLevel = -1.0;
                    // The width changes at the wrap, so the slopes stay the same within a cycle.
                    m->width = m->widthNext;
                    Slopes(m);
                }
            }
        } else {
            m->triangle += dt * m->riseSlope;
            if (m->ramp < m->turnLevel) {
                m->squareState = 0;
                // Restarts both shapes near 1 with the overshoot kept: at turnLevel 0.333, a ramp
                // of 0.320 becomes 0.987.
                m->ramp = m->triangle = 1.0 - m->turnLevel + m->ramp;
            }
        }
        for (int32_t v = 0; v < m->voiceCount; ++v) {
            if (use[kLfoSaw] > 0)
                Fill(m, kLfoSaw, v, static_cast<float>(m->ramp) * m->fade[v]);
            if (use[kLfoSquare] > 0)
                Fill(m, kLfoSquare, v, static_cast<float>(m->squareState) * m->fade[v]);
            if (use[kLfoTriangle] > 0)
                Fill(m, kLfoTriangle, v, static_cast<float>(m->triangle) * m->fade[v]);
        }
    }
    if (use[kLfoGate] > 0) {
        int32_t* words = Out(m, kLfoGate, 0).data;
        words[0] = m->squareState == 0 ? 1 : 0;
        words[1] = m->squareState == 1 ? 1 : 0;
        words[4] = 0;
    }
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        // Handled after the outputs are filled, so a restarted voice still plays this block at its
        // old fade.
        if (m->restartPending[v]) {
            m->restartPending[v] = 0;
            m->fade[v] = 0.0f;
            m->voiceBlocks[v] = 0;
        }
        if (m->voiceState[v] != 16)
            continue;
        // With delayBlocks 10, ten counted blocks leave the fade alone and the eleventh starts it.
        if (++m->voiceBlocks[v] > m->delayBlocks)
            m->fade[v] = (1.0f - m->fadeCoefficient) * m->fade[v] + m->fadeCoefficient;
    }
}

void LfoRelease(LfoModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
