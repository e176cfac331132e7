// Envelope followers: per voice an amplitude envelope of the audio input,
// and a comparator with 1 dB of hysteresis on the envelope (or the control
// input) giving a gate, its inverse and a module-wide gate.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// The amplitude ratio of 1 dB, 10^(1/20). The low and high thresholds each lie that far from the
// set one: 0.5 gives about 0.4456 and 0.5610.
constexpr float kOneDb = 1.1220185f;

// Signals lie output after output: output 2 of voice 3 is entry 2 * kVoices + 3. Output 0 is the
// envelope, 1 the gate and 2 its inverse.
VoiceSignal& Out(EnvelopeFollowerModule* m, int32_t output, int32_t v)
{
    return m->signals[output * kVoices + v];
}

// The processed flag limits the wipe to the first call after the voice last wrote its envelope.
void ClearEnvelope(EnvelopeFollowerModule* m, int32_t v)
{
    if (!m->processed[v])
        return;
    VoiceSignal& s = Out(m, 0, v);
    std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
    m->processed[v] = 0;
}

// Gate and inverse both go to 0, so a voice that is off or has no gate cable raises neither. The
// module-wide words are left alone.
void LowerGates(EnvelopeFollowerModule* m, int32_t v)
{
    for (int32_t o = 1; o <= 2; ++o) {
        Out(m, o, v).data[kWordGate] = 0;
        Out(m, o, v).data[kWordRetrigger] = 0;
    }
}

} // namespace

void EnvelopeFollowerConstruct(EnvelopeFollowerModule* m)
{
    *m = EnvelopeFollowerModule{};
    m->outputKinds[m->outputCount++] = kSignalSamples;
    m->outputKinds[m->outputCount++] = kSignalTrigger;
    m->outputKinds[m->outputCount++] = kSignalTrigger;
}

void EnvelopeFollowerSetSampleRate(EnvelopeFollowerModule* m, float rate)
{
    m->samplesPer10Ms = rate / 100.0f;
    // The time setting counts units of 10 ms: 20 at 44.1 kHz makes 20 * 441 = 8820 samples.
    m->coefficient = 1.0f - std::exp(-1.0f / (m->timeSetting * m->samplesPer10Ms));
}

int32_t EnvelopeFollowerAllocate(EnvelopeFollowerModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    m->samplesPer10Ms = 441.0f;
    m->threshold = 0.5f;
    m->lowThreshold = m->threshold / kOneDb;
    m->highThreshold = m->threshold * kOneDb;
    m->timeSetting = 20.0f;
    m->coefficient = 1.0f;
    m->gateState = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        Out(m, 0, v).blockConstant = 1;
        // Render follows a voice only while its state is 16, so the voices start switched off.
        m->voiceState[v] = 18;
        m->envelopeState[v] = 0.0f;
        // Makes the first active pass clear the buffer of a voice that is still off.
        m->processed[v] = 1;
    }
    return 0;
}

void EnvelopeFollowerSetParameter(EnvelopeFollowerModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (subCode != 39 || !parameters)
        return;
    const auto* p = static_cast<const FollowerParameters*>(parameters);
    m->followSourceFlag = p->mode;
    m->timeSetting = p->time;
    m->coefficient = 1.0f - std::exp(-1.0f / (m->timeSetting * m->samplesPer10Ms));
    // Decibels to amplitude: 0 gives 1, -20 gives 0.1.
    m->threshold = std::pow(10.0f, 0.05f * p->threshold);
    m->lowThreshold = m->threshold / kOneDb;
    m->highThreshold = m->threshold * kOneDb;
}

void EnvelopeFollowerRender(EnvelopeFollowerModule* m)
{
    ++m->renderCount;
    if (!m->signals)
        return;
    const int32_t n = m->blockSize;
    if (!m->active) {
        // Served once. Further inactive passes leave the outputs as they stand.
        if (m->clearRequest) {
            m->clearRequest = 0;
            m->gateState = 0;
            for (int32_t v = 0; v < m->voiceCount; ++v) {
                for (int32_t o = 0; o < 3; ++o) {
                    VoiceSignal& s = Out(m, o, v);
                    const size_t length = static_cast<size_t>(s.historyLength + s.blockSize);
                    std::memset(s.samples - s.historyLength, 0, sizeof(float) * length);
                    std::memset(s.data - s.historyLength, 0, sizeof(int32_t) * length);
                }
                m->envelopeState[v] = 0.0f;
            }
        }
        return;
    }
    bool anyHigh = false;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->voiceState[v] != 16) {
            LowerGates(m, v);
            ClearEnvelope(m, v);
            m->envelopeState[v] = 0.0f;
            continue;
        }
        VoiceSignal& envelope = Out(m, 0, v);
        if (m->envelopeConnections != 0) {
            m->processed[v] = 1;
            // Saves the end of the previous block as history before the loop below overwrites it.
            std::memmove(envelope.samples - envelope.historyLength,
                         envelope.samples + n - envelope.historyLength,
                         sizeof(float) * static_cast<size_t>(envelope.historyLength));
            const VoiceSignal* audio = m->audioInput ? m->audioInput[v] : nullptr;
            if (audio) {
                // When voice 0's input is marked shared, its signal serves each voice that has an
                // input.
                if (m->audioInput[0] && m->audioInput[0]->shared)
                    audio = m->audioInput[0];
                // Mode 0 marks the envelope as constant over the block, so the comparator below
                // looks at its first sample only. Other modes take over the flag of the audio
                // signal.
                envelope.blockConstant = m->followSourceFlag == 0 ? 1 : audio->blockConstant;
                float e = m->envelopeState[v];
                for (int32_t j = 0; j < n; ++j) {
                    // One coefficient serves both rise and fall, so the envelope sinks as slowly
                    // as it climbs.
                    e = e + (std::fabs(audio->samples[j]) - e) * m->coefficient;
                    envelope.samples[j] = e;
                }
                m->envelopeState[v] = e;
            }
        } else {
            ClearEnvelope(m, v);
        }
        if (m->gateConnections == 0) {
            LowerGates(m, v);
            continue;
        }
        // A patched control input with no source compares silence.
        const VoiceSignal* watched = &envelope;
        static const float kSilence[kBlock] = {};
        const float* samples = envelope.samples;
        bool constant = envelope.blockConstant != 0;
        // A connected control input takes the place of the envelope in the comparison, along with
        // its own constant flag.
        if (m->controlConnections != 0) {
            watched = m->controlInput ? m->controlInput[v] : nullptr;
            samples = watched ? watched->samples : kSilence;
            constant = watched ? watched->blockConstant != 0 : true;
        }
        int32_t* gate = Out(m, 1, v).data;
        int32_t* inverse = Out(m, 2, v).data;
        bool high = false;
        const int32_t count = constant ? 1 : n;
        for (int32_t j = 0; j < count; ++j) {
            const float x = std::fabs(samples[j]);
            // Between the two thresholds the gate keeps its state. With a threshold of 0.5, a
            // value of 0.6 opens it, 0.5 holds it and 0.44 closes it. The gate word ends as the
            // last sample compared left it, while high remembers that the gate was open at some
            // point in the block.
            if (x > m->highThreshold) {
                gate[kWordGate] = 1;
                inverse[kWordGate] = 0;
                high = true;
            } else if (x < m->lowThreshold) {
                gate[kWordGate] = 0;
                inverse[kWordGate] = 1;
            } else if (gate[kWordGate] == 1) {
                high = true;
            }
        }
        if (high)
            anyHigh = true;
    }
    if (m->gateConnections == 0)
        return;
    // The module-wide words live in the signals of voice 0 and combine the voices: one high voice
    // is enough to raise the gate.
    int32_t* gate = Out(m, 1, 0).data;
    int32_t* inverse = Out(m, 2, 0).data;
    if (anyHigh) {
        // The old word must be tested before it is overwritten: the retrigger word goes to 1 only
        // when the previous gate word was already 1. The inverse below follows the same order.
        if (gate[kWordAnyGate] == 1)
            gate[kWordAnyRetrigger] = 1;
        gate[kWordAnyGate] = 1;
        m->gateState = 1;
        inverse[kWordAnyGate] = inverse[kWordAnyRetrigger] = 0;
    } else {
        gate[kWordAnyGate] = gate[kWordAnyRetrigger] = 0;
        m->gateState = 0;
        if (inverse[kWordAnyGate] == 1)
            inverse[kWordAnyRetrigger] = 1;
        inverse[kWordAnyGate] = 1;
    }
}

void EnvelopeFollowerRelease(EnvelopeFollowerModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
