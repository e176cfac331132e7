/*
 * Turns a gate signal per voice into attack, decay, sustain and release curves, one block at a
 * time. ProcessBlock reads the first sample of a voice's gate, moves its state on an edge and
 * calls RenderVoice, which writes the block and keeps the reached level in last for the next one.
 * Init comes first and leaves inUse at 0, so nothing is rendered until a reader raises it.
 * SetParameter derives the stage coefficients from samplesPerMs, so it has to follow a change of
 * sample rate.
 */
#include "zephon/Envelope.h"

#include <cmath>
#include <cstring>

namespace Norvane::Zephon {

namespace {

// Sets values below the range of normal floats to zero, so a decaying level does not linger in
// slow denormal numbers once it is stored as a float.
inline double Flush(double x)
{
    return std::fabs(x) < 1e-38 ? 0.0 : x;
}

} // namespace

int32_t Envelope::Init(const EnvelopeSetup& setup)
{
    Free();
    sampleRate = 44100.0f;
    samplesPerMs = 44.1f;
    inverseRate = 2.2675737e-5f;
    voiceCount = setup.voiceCount < 1 ? 1 : (setup.voiceCount > kVoices ? kVoices : setup.voiceCount);
    block = setup.block;
    inverseBlock = 1.0f / static_cast<float>(block);
    blocksPerMs = 0.001f / static_cast<float>(block) * 44100.0f;
    msPerBlock = 1.0f / blocksPerMs;
    history = setup.history;
    length = block + history;
    sustainLevel = 1.0f;
    idleLevel = 0.0f;
    attackCoefficient = decayCoefficient = releaseCoefficient = 1.0f;
    // Buffers are made for all kVoices, not just for voiceCount, so SetVoiceCount can raise the
    // count later without allocating.
    for (int32_t v = 0; v < kVoices; ++v) {
        state[v] = kEnvIdle;
        last[v] = 0.0f;
        running[v] = 0;
        gateMemory[v] = 0;
        peak[v] = 1.0f;
        gate[v] = nullptr;
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SignalPort& p = outputs[v];
        p.constant = 1;
        p.shared = 0;
        p.data = buffers[v] + history;
        p.history = history;
        p.block = block;
    }
    inUse = 0;
    needsClearing = 0;
    return 0;
}

void Envelope::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

void Envelope::SetParameter(const EnvelopeSetup& setup, int32_t code)
{
    if (code != kEnvSetParameter)
        return;
    sustainLevel = setup.sustain;
    // The curve aims at 1.5 times the peak and stops at the peak. Attack 10 gives a 15 ms
    // constant, 661.5 samples at 44.1 kHz, and reaches 0.999 from zero after about 1.1 constants,
    // 16 ms. The negated comparison also turns a NaN into the minimum.
    attackTimeUsed = 1.5f * setup.attack;
    if (!(attackTimeUsed >= 0.3f))
        attackTimeUsed = 0.3f;
    attackCoefficient = 1.0f - std::exp(-1.0f / (samplesPerMs * attackTimeUsed));
    float decay = 1.1f * setup.decay;
    if (!(decay >= 1.0f))
        decay = 1.0f;
    decayCoefficient = 1.0f - std::exp(-1.0f / (decay * samplesPerMs));
    float release = setup.release;
    if (!(release >= 10.0f))
        release = 10.0f;
    releaseCoefficient = 1.0f - std::exp(-1.0f / (release * samplesPerMs));
}

void Envelope::SetVoiceCount(int32_t count)
{
    voiceCount = count < 1 ? 1 : (count > kVoices ? kVoices : count);
    for (int32_t v = voiceCount; v < kVoices; ++v) {
        state[v] = kEnvIdle;
        gateMemory[v] = 0;
        if (buffers[v])
            std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
    }
}

// An index out of range is moved to the nearest voice in use. With gateMemory cleared, a gate
// still above 0.4 counts as a new rise in the next block and starts an attack in place of the
// stop.
void Envelope::StopVoice(int32_t v)
{
    if (v > voiceCount - 1)
        v = voiceCount - 1;
    if (v < 0)
        v = 0;
    state[v] = kEnvStop;
    gateMemory[v] = 0;
}

// Makes the next block see an edge without a change at the gate: a held gate starts its attack
// again, a low one goes to release. An index out of range is ignored.
void Envelope::InvertGateMemory(int32_t v)
{
    if (v >= 0 && v < kVoices)
        gateMemory[v] = gateMemory[v] ? 0 : 1;
}

void Envelope::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    inverseRate = 1.0f / rate;
    blocksPerMs = 0.001f / static_cast<float>(block) * rate;
    msPerBlock = 1.0f / blocksPerMs;
}

void Envelope::ProcessBlock()
{
    if (!buffers[0])
        return; // not set up
    if (!inUse) {
        if (needsClearing) {
            needsClearing = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                if (buffers[v])
                    std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
                state[v] = kEnvIdle;
                gateMemory[v] = 0;
            }
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (const SignalPort* in = gate[v]) {
            const SignalPort* src = (gate[0] && gate[0]->shared) ? gate[0] : in;
            if (!src->data)
                return;
            const float g = src->data[0];
            // Between 0.1 and 0.4 the remembered state holds, so a gate wavering around 0.3 causes
            // no edges.
            const int32_t now = g > 0.4f ? 1 : (g < 0.1f ? 0 : gateMemory[v]);
            if (now != gateMemory[v]) {
                if (now) {
                    state[v] = kEnvAttack;
                    peak[v] = 1.0f;
                    running[v] = 1;
                } else {
                    const int32_t r = v < voiceCount - 1 ? v : voiceCount - 1;
                    if (state[r] != kEnvStop)
                        state[r] = kEnvRelease;
                }
                gateMemory[v] = now;
            }
        }
        RenderVoice(v);
    }
}

void Envelope::RenderVoice(int32_t v)
{
    float* out = outputs[v].data;
    const double pk = peak[v];
    const double sus = sustainLevel;
    double level = last[v];
    switch (state[v]) {
    case kEnvAttack:
    case kEnvDecay: {
        Tessaly::MoveHistory(out, history, block);
        int32_t st = state[v];
        double target, coefficient;
        if (st == kEnvAttack) {
            target = 1.5 * pk;
            coefficient = attackCoefficient;
        } else if (level >= sus + 0.001) {
            target = sus - 0.1 * pk;
            coefficient = decayCoefficient;
        } else {
            st = kEnvSustain;
            target = sus;
            coefficient = kSustainApproach;
        }
        for (int32_t i = 0; i < block; ++i) {
            level = Flush(level + (target - level) * coefficient);
            // Within 0.001 of the peak the attack ends on the peak itself. With sustain 1 the
            // first decay sample is already under 1.001, so the voice goes straight on to sustain.
            if (st == kEnvAttack && level > pk - 0.001) {
                level = pk;
                st = kEnvDecay;
                coefficient = decayCoefficient;
                target = sus - 0.1 * pk;
            } else if (st == kEnvDecay && level < sus + 0.001) {
                target = sus;
                st = kEnvSustain;
                coefficient = kSustainApproach;
            }
            out[i] = static_cast<float>(level);
        }
        state[v] = st;
        break;
    }
    case kEnvSustain:
        Tessaly::MoveHistory(out, history, block);
        for (int32_t i = 0; i < block; ++i) {
            level += (sus - level) * kSustainApproach;
            if (sus == 0.0)
                level = Flush(level);
            out[i] = static_cast<float>(level);
        }
        break;
    case kEnvRelease: {
        Tessaly::MoveHistory(out, history, block);
        const double idle = idleLevel;
        const double target = idle - 0.1 * pk;
        for (int32_t i = 0; i < block; ++i) {
            level += (target - level) * releaseCoefficient;
            if (level < idle + 0.0001) {
                level = idle;
                // The state turns idle just when the first sample is already at the end, so a
                // whole block of idle level is written before the release is given up.
                if (i == 0)
                    state[v] = kEnvIdle;
            }
            level = Flush(level);
            out[i] = static_cast<float>(level);
        }
        break;
    }
    default:
        // A stop request ends in idle even for a voice that never ran, so
        // the engine does not keep such a voice sounding.
        if (state[v] == kEnvStop && !running[v])
            state[v] = kEnvIdle;
        if (running[v]) {
            running[v] = 0;
            state[v] = kEnvIdle;
            for (int32_t i = 0; i < block; ++i)
                out[i] = idleLevel;
            level = idleLevel;
        }
        break;
    }
    last[v] = static_cast<float>(level);
}

} // namespace Norvane::Zephon
