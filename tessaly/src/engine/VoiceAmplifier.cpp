/*
 * Shapes the level of each sounding voice and writes the result to one port, with a low-passed
 * copy on a second. For each block, Process moves the volume on, then takes the voices in turn. It
 * fills the shared gain buffer from the control port and the smoothed modulation, multiplies the
 * DC-free input by it, and derives the copy from the result. DC, low-pass and saturator memory
 * belongs to the voice and is wiped when its gate stops sounding. Init has to succeed first, since
 * the output ports point into the buffers it allocates.
 */
#include "engine/VoiceAmplifier.h"

#include <cmath>
#include <cstring>

namespace Norvane::Tessaly {

namespace {
// With a modulation sum s, the target is span * s + floor, and Process multiplies the envelope by
// target + 1. For s = 1 that is sqrt(20) + 1, about 5.47. Below about s = -0.22 the factor turns
// negative and the gain is held at 0.
const float kModFloor = std::pow(20.0f, -3.0f);
const float kModSpan = std::sqrt(20.0f) - std::pow(20.0f, -3.0f);
} // namespace

int32_t VoiceAmplifier::Init(const ModuleInit& init)
{
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    block = init.block;
    history = init.history;
    length = block + history;
    sampleRate = 44100.0f;
    gain = AllocateSamples(length);
    if (!gain)
        return 1;
    for (int32_t o = 0; o < 2; ++o)
        for (int32_t v = 0; v < kVoices; ++v) {
            buffers[o][v] = AllocateSamples(length);
            if (!buffers[o][v]) {
                Free();
                return 1;
            }
            outputs[o][v] = SignalPort{};
            outputs[o][v].data = buffers[o][v] + history;
            outputs[o][v].history = history;
            outputs[o][v].block = block;
        }
    for (int32_t v = 0; v < kVoices; ++v) {
        input[v] = control[v] = nullptr;
        levelModulation[v].Reset();
        gateState[v] = kGateSilent;
        dc[v] = previousOut[v] = previousLow[v] = modLevel[v] = 0.0f;
        saturator[v].Clear();
    }
    running = clearOnce = useCount = audioInputs = 0;
    volume = volumeTarget = 1.0f;
    overload = 0;
    // Both smoothers have a time constant of 5 ms, but this one steps per frame and the volume's
    // per block. At 44 frames and 44100 Hz the volume covers about 18 % of its remaining distance
    // each block.
    modSmoothing = 1.0f - std::exp(-1.0f / (sampleRate * 0.005f));
    volumeSmoothing = 1.0f - std::exp(-200.0f * static_cast<float>(block) / sampleRate);
    dcPole = std::pow(10.0f, -40.0f / sampleRate);
    dcGain = 1.0f - dcPole;
    // At 44100 Hz lowM is -109.25 and lowScale 1/111.25. A steady input x then settles at 2x /
    // (111.25 - 109.25) = x, so the low-passed copy has unity gain at DC.
    lowM = 1.0f - 0.0025f * sampleRate;
    lowScale = 1.0f / (2.0f - lowM);
    return 0;
}

void VoiceAmplifier::Free()
{
    for (int32_t o = 0; o < 2; ++o)
        for (int32_t v = 0; v < kVoices; ++v) {
            FreeSamples(buffers[o][v]);
            outputs[o][v].data = nullptr;
        }
    FreeSamples(gain);
}

void VoiceAmplifier::SetSampleRate(float rate)
{
    sampleRate = rate;
    modSmoothing = 1.0f - std::exp(-1.0f / (rate * 0.005f));
    volumeSmoothing = 1.0f - std::exp(-200.0f * static_cast<float>(block) / rate);
}

// Wipes the history frames along with the block, so readers of either port find no remnant of the
// old note. modLevel is left alone: the level smoothing runs on from one note to the next.
void VoiceAmplifier::ClearVoice(int32_t v)
{
    for (int32_t o = 0; o < 2; ++o)
        if (buffers[o][v])
            std::memset(buffers[o][v], 0, sizeof(float) * static_cast<size_t>(length));
    saturator[v].Clear();
    dc[v] = previousOut[v] = previousLow[v] = 0.0f;
}

void VoiceAmplifier::SetGate(int32_t voice, int32_t state)
{
    const int32_t v = ClampVoice(voice);
    if (gateState[v] == kGateSounding && state != kGateSounding)
        ClearVoice(v);
    gateState[v] = state;
}

void VoiceAmplifier::Process(bool skim)
{
    if (!running) {
        if (clearOnce) {
            clearOnce = 0;
            for (int32_t v = 0; v < kVoices; ++v)
                ClearVoice(v);
        }
        return;
    }
    if (!gain)
        return;
    volume -= (volume - volumeTarget) * volumeSmoothing;
    if (volume < 1e-8f)
        volume = 0.0f;
    if (skim)
        return;
    const int32_t n = voiceCount < kVoices ? voiceCount : kVoices;
    float* g = gain + history;
    for (int32_t v = 0; v < n; ++v) {
        float* out = outputs[0][v].data;
        float* low = outputs[1][v].data;
        if (!out || !low)
            continue;
        if (gateState[v] != kGateSounding) {
            // A non-zero dc marks a voice that has run since its last clear. ClearVoice zeroes it,
            // so a silent voice is wiped once and then costs nothing.
            if (dc[v] != 0.0f)
                ClearVoice(v);
            continue;
        }
        // Gain curve: the envelope times the level modulation.
        const SignalPort* ctl = control[v];
        if (ctl && ctl->data && !ctl->constant) {
            const float* c = ctl->data;
            for (int32_t i = 0; i < block; ++i)
                g[i] = c[i] < 0.0f ? 0.0f : (c[i] > 1.0f ? 1.0f : c[i]);
        } else {
            float c = ctl && ctl->data ? ctl->data[0] : 1.0f;
            c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
            for (int32_t i = 0; i < block; ++i)
                g[i] = c;
        }
        float& lv = modLevel[v];
        // Without modulation the factor settles at 1 + 1 = 2, which cancels the 0.5 in SetVolume.
        float targetLevel = 1.0f;
        if (levelModulation[v].Any()) {
            float s = levelModulation[v].SumFirst();
            if (s != 0.0f) {
                s = s < -1.1f ? -1.1f : (s > 1.1f ? 1.1f : s);
                targetLevel = kModSpan * s + kModFloor;
            }
        }
        if (targetLevel == 0.0f) {
            for (int32_t i = 0; i < block; ++i) {
                lv -= lv * modSmoothing;
                if (std::fabs(lv) < 1e-11f)
                    lv = 0.0f;
                const float x = lv * g[i];
                g[i] = x > 0.0f ? x : 0.0f;
            }
        } else if (lv == targetLevel) {
            const float f = lv + 1.0f;
            for (int32_t i = 0; i < block; ++i) {
                const float x = f * g[i];
                g[i] = x > 0.0f ? x : 0.0f;
            }
        } else {
            for (int32_t i = 0; i < block; ++i) {
                lv += (targetLevel - lv) * modSmoothing;
                if (std::fabs(lv - targetLevel) < 1e-7f)
                    lv = targetLevel;
                const float x = (lv + 1.0f) * g[i];
                g[i] = x > 0.0f ? x : 0.0f;
            }
        }
        // Both histories must move before the loops below overwrite the block they are taken from.
        MoveHistory(out, history, block);
        MoveHistory(low, history, block);
        const SignalPort* in = input[v];
        if (in && in->data) {
            float d = dc[v];
            const float* x = in->data;
            const int32_t step = in->constant ? 0 : 1;
            for (int32_t i = 0; i < block; ++i) {
                const float xi = x[i * step];
                // d follows the input's mean, and subtracting it leaves the moving part. The two
                // weights add up to 1, so a constant input is cancelled completely in the end.
                d = xi * dcGain + d * dcPole;
                out[i] = (xi - d) * g[i] * volume;
            }
            if (std::fabs(d) < 1e-37f)
                d = 0.0f;
            dc[v] = d;
            if (overload) {
                for (int32_t i = 0; i < block; ++i)
                    out[i] = saturator[v].Process(out[i] * 0.25f) * 4.0f;
            }
            // The first frame serves as a cheap test: the block is searched for vanishingly small
            // values only if it starts with one.
            if (std::fabs(out[0]) < 1e-37f)
                for (int32_t i = 0; i < block; ++i)
                    if (std::fabs(out[i]) < 1e-37f)
                        out[i] = 0.0f;
        } else {
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(block));
        }
        float po = previousOut[v], pw = previousLow[v];
        for (int32_t i = 0; i < block; ++i) {
            const float w = (out[i] + po - lowM * pw) * lowScale;
            po = out[i];
            pw = w;
            low[i] = w;
        }
        if (std::fabs(pw) < 1e-37f)
            pw = 0.0f;
        previousOut[v] = po;
        previousLow[v] = pw;
    }
}

} // namespace Norvane::Tessaly
