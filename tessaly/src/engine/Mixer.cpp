/*
 * Scales per-voice inputs into one buffer per channel and voice and sums them into buses. Process
 * walks the channels in rising order: a channel that starts a bus leaves its buffer in busBuffer
 * and busPort, and the switched channels after it add theirs into it, so the order of the loop
 * matters. Command sets targets, gates and switches, and the reader counts decide through Active
 * which channels work at all. Init must have allocated the buffers before Process has anything to
 * write.
 */
#include "engine/Mixer.h"

#include <cmath>
#include <cstring>

namespace Norvane::Tessaly {

int32_t Mixer::Init(const ModuleInit& init)
{
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    block = init.block;
    history = init.history;
    length = block + history;
    sampleRate = 44100.0f;
    levelSmoothing = 1.0f - std::exp(-1.0f / (sampleRate * 0.001f * 2.0f));
    blockSmoothing = 1.0f - std::exp(-200.0f * static_cast<float>(block) / sampleRate);
    for (int32_t c = 0; c < kMixerChannels; ++c) {
        readers[c] = wasActive[c] = switchOn[c] = overload[c] = inUse[c] = 0;
        for (int32_t v = 0; v < kVoices; ++v) {
            buffers[c][v] = AllocateSamples(length);
            if (!buffers[c][v]) {
                Free();
                return 1;
            }
            outputs[c][v] = SignalPort{};
            // The port points past the history samples, so readers may index back to
            // data[-history].
            outputs[c][v].data = buffers[c][v] + history;
            outputs[c][v].history = history;
            outputs[c][v].block = block;
            input[c][v] = nullptr;
            levelModulation[c][v].Reset();
            target[c][v] = level[c][v] = 0.0f;
            gateState[c][v] = kGateSilent;
            saturator[c][v].Clear();
            silent[c][v] = 1;
        }
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        busBuffer[v] = outputs[0][v].data;
        busPort[v] = &outputs[0][v];
    }
    allVoices = 0;
    clipIndicator = 0;
    return 0;
}

void Mixer::Free()
{
    for (int32_t c = 0; c < kMixerChannels; ++c)
        for (int32_t v = 0; v < kVoices; ++v) {
            FreeSamples(buffers[c][v]);
            outputs[c][v].data = nullptr;
        }
    for (int32_t v = 0; v < kVoices; ++v) {
        busBuffer[v] = nullptr;
        busPort[v] = nullptr;
    }
}

void Mixer::SetSampleRate(float rate)
{
    sampleRate = rate;
    levelSmoothing = 1.0f - std::exp(-1.0f / (rate * 0.005f));
    blockSmoothing = 1.0f - std::exp(-200.0f * static_cast<float>(block) / rate);
}

// Wipes the history along with the block, so a later note cannot pick up old samples, and sets
// silent so that Process does not wipe again in every idle block.
void Mixer::ClearVoice(int32_t c, int32_t v)
{
    if (buffers[c][v])
        std::memset(buffers[c][v], 0, sizeof(float) * static_cast<size_t>(length));
    saturator[c][v].Clear();
    silent[c][v] = 1;
}

int32_t Mixer::Command(const MixerCommand& r, int32_t code)
{
    const int32_t v = ClampVoice(r.voice);
    const int32_t c = r.channel < 0 ? 0 : (r.channel > 7 ? 7 : r.channel);
    switch (code) {
    case 116:
        voiceCount = r.voiceCount > kVoices ? kVoices : (r.voiceCount < 0 ? 0 : r.voiceCount);
        break;
    case 118:
        for (int32_t k = 0; k < kMixerChannels; ++k) {
            if (gateState[k][v] == kGateSounding && r.gateState == kGateSilent)
                ClearVoice(k, v);
            gateState[k][v] = r.gateState;
        }
        // The bus goes back to channel 0, away from the buffer of whichever channel set it last.
        if (r.gateState == kGateSilent && outputs[0][v].data) {
            busBuffer[v] = outputs[0][v].data;
            busPort[v] = &outputs[0][v];
        }
        break;
    case 119:
        target[c][v] = r.level;
        break;
    case 121:
        // Channel 0 starts a bus in any case, so its switch is not stored.
        if (r.channel > 0)
            switchOn[c] = r.switchOn;
        break;
    case 128:
        overload[c] = r.overload;
        break;
    case 129:
        allVoices = 1;
        break;
    case 130:
        allVoices = 0;
        break;
    default:
        break;
    }
    return 0;
}

// Looks from the channel back to the start of its bus for a reader. With a reader on channel 0 and
// switches 1 and 2 on, Active(2) passes 2 and 1 and finds it; with switch 1 off it stops at 1 and
// answers false.
bool Mixer::Active(int32_t channel) const
{
    for (int32_t c = channel; c >= 0; --c) {
        if (readers[c] > 0)
            return true;
        if (c == 0 || switchOn[c] == 0)
            break;
    }
    return false;
}

void Mixer::Process()
{
    const int32_t n = voiceCount < kVoices ? voiceCount : kVoices;
    for (int32_t c = 0; c < kMixerChannels; ++c) {
        const bool startsBus = c == 0 || switchOn[c] == 0;
        if (!Active(c)) {
            // The first block without readers wipes the voices; later ones skip the channel.
            if (wasActive[c]) {
                for (int32_t v = 0; v < kVoices; ++v) {
                    ClearVoice(c, v);
                    if (startsBus && outputs[c][v].data) {
                        busBuffer[v] = outputs[c][v].data;
                        busPort[v] = &outputs[c][v];
                    }
                }
                wasActive[c] = 0;
            }
            continue;
        }
        wasActive[c] = 1;
        for (int32_t v = 0; v < kVoices; ++v) {
            float* out = outputs[c][v].data;
            if (!out)
                continue;
            if (v >= n || (!allVoices && gateState[c][v] != kGateSounding)) {
                if (!silent[c][v])
                    ClearVoice(c, v);
                // A voice that starts later begins at its target instead of gliding there from an
                // old level.
                level[c][v] = target[c][v];
                continue;
            }
            MoveHistory(out, history, block);
            const SignalPort* in = input[c][v];
            SignalPort& port = outputs[c][v];
            if (in && in->data && target[c][v] != 0.0f) {
                float m = 1.0f;
                if (levelModulation[c][v].Any()) {
                    float x = levelModulation[c][v].SumFirst();
                    // The limit keeps the factor between about 0.0063 and 158; x = 0.5 gives 10
                    // and x = -0.5 gives 0.1.
                    x = x < -1.1f ? -1.1f : (x > 1.1f ? 1.1f : x);
                    m = std::pow(10.0f, 2.0f * x);
                }
                float g = target[c][v] * m;
                // Written as a negated test so that NaN becomes 0 along with negative gains.
                if (!(g > 0.0f))
                    g = 0.0f;
                float& cur = level[c][v];
                const float* x = in->data;
                // A constant port is read at its first sample alone: step 0 keeps the index at 0.
                const int32_t step = in->constant ? 0 : 1;
                if (std::fabs(cur - g) > 1e-4f) {
                    for (int32_t i = 0; i < block; ++i) {
                        cur += (g - cur) * levelSmoothing;
                        out[i] = cur * x[i * step];
                    }
                    if (std::fabs(cur) < 1e-12f)
                        cur = 0.0f;
                } else {
                    cur = g;
                    for (int32_t i = 0; i < block; ++i)
                        out[i] = cur * x[i * step];
                }
                if (c == kExternalChannel) {
                    for (int32_t i = 0; i < block; ++i) {
                        if (std::fabs(out[i]) > 0.9f)
                            clipIndicator = 1;
                        out[i] = out[i] > 4.0f ? 4.0f : (out[i] < -4.0f ? -4.0f : out[i]);
                    }
                }
                if (overload[c] && !in->constant)
                    saturator[c][v].ProcessBlock(out, block);
                port.constant = in->constant;
                silent[c][v] = 0;
                if (startsBus) {
                    busBuffer[v] = out;
                    busPort[v] = &port;
                } else if (busBuffer[v] && busBuffer[v] != out) {
                    float* bus = busBuffer[v];
                    for (int32_t i = 0; i < block; ++i)
                        bus[i] += out[i];
                    // One moving part makes the sum move, so the flag may drop from 1 but is not
                    // raised again here.
                    if (busPort[v]->constant == 1)
                        busPort[v]->constant = in->constant;
                }
            } else {
                std::memset(buffers[c][v], 0, sizeof(float) * static_cast<size_t>(length));
                silent[c][v] = 1;
                // With the level at 0 a raised target fades in from silence; with just the input
                // missing the level is kept.
                if (target[c][v] == 0.0f)
                    level[c][v] = 0.0f;
                // Even a silent channel has to take over the bus; otherwise the channels after it
                // would add into the bus before it.
                if (startsBus) {
                    port.constant = 1;
                    busBuffer[v] = out;
                    busPort[v] = &port;
                }
            }
        }
    }
}

} // namespace Norvane::Tessaly
