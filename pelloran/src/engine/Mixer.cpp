// The sixteen-channel mixer: per channel and voice a smoothed gain, an
// amplitude modulation (exponential on channels 1..12, linear on 13..16),
// and the clipper or a limit at +-2 pi; linked channels add into the output
// of the first channel of their run.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Norvane::Pelloran {

namespace {

constexpr float kTwoPi = 6.2831855f;

VoiceSignal& Out(MixerModule* m, int32_t j, int32_t v)
{
    return m->signals[j * kVoices + v];
}

// An empty slot gives null even when voice 0's source is shared; otherwise a shared source in slot
// 0 serves all voices.
const VoiceSignal* Source(const VoiceSignal* const* slots, int32_t v)
{
    if (!slots[v])
        return nullptr;
    return slots[0] && slots[0]->shared ? slots[0] : slots[v];
}

// Whether channel j is live, given whether channel j - 1 is: its output is
// used, or it is linked to a live channel before it. The channels are taken
// in order, so each link chain is walked once.
bool Live(const MixerModule* m, int32_t j, bool previousLive)
{
    return m->outputUse[j] != 0 || (j > 0 && m->link[j] == 1 && previousLive);
}

// The limit at +-2 pi in the form of two compare-and-select steps that map
// onto single min and max instructions: a NaN passes through as before.
inline float Limit(float x)
{
    const float y = -kTwoPi > x ? -kTwoPi : x;
    return kTwoPi < y ? kTwoPi : y;
}

// The channel's gain into `out`; with `limit` the +-2 pi limit is taken in
// the same pass over the block.
template <bool limit>
void Gain(MixerModule* m, int32_t j, const float* in, const VoiceSignal* am, float& s, float* out)
{
    const int32_t n = m->blockSize;
    const float g = m->channelGain[j];
    const float d = m->amDepth[j];
    const float k = m->gainCoefficient;
    // Index 12 is channel 13, the first of the linear ones.
    const bool linear = j >= 12;
    const auto put = [](float x) { return limit ? Limit(x) : x; };
    if (am && !am->blockConstant) {
        for (int32_t i = 0; i < n; ++i) {
            // With d = 1, the linear form gives 0 at a modulation of -1, half of g at 0 and g at
            // 1; the exponential form gives g at 0 and ten times g at 0.5.
            const float target = linear ? (am->samples[i] * d + 1.0f) * 0.5f * g
                                        : std::pow(10.0f, 2.0f * d * am->samples[i]) * g;
            s = s - (s - target) * k;
            // Adding and subtracting 1e-25 turns a vanishingly small state into zero, which keeps
            // slow denormal arithmetic out of the loop. Larger values are unchanged, and a
            // compiler allowed to reorder float arithmetic could remove the pair.
            s += 1e-25f;
            s -= 1e-25f;
            out[i] = put(s * in[i]);
        }
        return;
    }
    float target = g;
    if (am) {
        const float a = am->samples[0];
        target = linear ? (d * a + 1.0f) * 0.5f * g : std::pow(10.0f, 2.0f * d * a) * g;
    }
    // Beyond 1e-4 the gain glides sample by sample; closer than that it snaps to the target, so a
    // settled gain can use the faster constant loop.
    if (std::fabs(s - target) > 1e-4f) {
        float state = s;
        for (int32_t i = 0; i < n; ++i) {
            state = state - (state - target) * k;
            out[i] = put(state * in[i]);
        }
        s = state;
    } else {
        s = target;
        int32_t i = 0;
#if defined(__SSE__)
        if constexpr (limit) {
            // The same two selects, four samples at a time.
            const __m128 g4 = _mm_set1_ps(target), high = _mm_set1_ps(kTwoPi), low = _mm_set1_ps(-kTwoPi);
            // The operand order matters: for a NaN both instructions return their second operand,
            // the sample, as Limit does. The loop below takes the rest, such as the last 2 samples
            // of a block of 30.
            for (; i + 4 <= n; i += 4)
                _mm_storeu_ps(out + i, _mm_min_ps(high, _mm_max_ps(low, _mm_mul_ps(g4, _mm_loadu_ps(in + i)))));
        }
#endif
        for (; i < n; ++i)
            out[i] = put(target * in[i]);
    }
}

} // namespace

void MixerConstruct(MixerModule* m)
{
    *m = MixerModule{};
    for (int32_t j = 0; j < kMixerChannels; ++j) {
        m->outputKinds[m->outputCount++] = kSignalSamples;
        ClipperConstruct(&m->clippers[j]);
    }
}

void MixerSetSampleRate(MixerModule* m, float rate)
{
    m->sampleRate = rate;
    // Time constant of 0.3 ms per sample: at 44100 Hz it spans 13.23 samples and the coefficient
    // is about 0.073. The depth coefficient has the same time constant but covers a whole block,
    // because the depth moves once per block.
    m->gainCoefficient = 1.0f - std::exp(-1.0f / (0.0003f * rate));
    m->amDepthCoefficient =
        1.0f - std::exp(-3333.333f * static_cast<float>(m->blockSize > 0 ? m->blockSize : kBlock) / rate);
}

int32_t MixerAllocate(MixerModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    for (int32_t j = 0; j < kMixerChannels; ++j) {
        ClipperAllocate(&m->clippers[j]);
        m->link[j] = m->clip[j] = 0;
        // Makes the first pass over an unused channel wipe its buffers.
        m->channelClear[j] = 1;
        m->amDepth[j] = m->channelGain[j] = m->amDepthTarget[j] = 1.0f;
        // Equal to the initial channelGain, so no glide runs at the start.
        for (int32_t v = 0; v < kVoices; ++v)
            m->gainState[j][v] = 1.0f;
    }
    for (int32_t v = 0; v < kVoices; ++v)
        m->voiceState[v] = 18;
    m->alwaysOn = 0;
    MixerSetSampleRate(m, 44100.0f);
    return 0;
}

void MixerSetParameter(MixerModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (!parameters)
        return;
    const auto* p = static_cast<const MixerParameters*>(parameters);
    const int32_t ch = p->channel < 0 ? 0 : (p->channel > 15 ? 15 : p->channel);
    switch (subCode) {
    case 119: {
        // The level is in decibels: -6 gives about 0.501, and anything below -99.9 gives exactly
        // 0. The stored gain is a target that Gain approaches smoothly.
        float g = p->level < -99.9f ? 0.0f : std::pow(10.0f, 0.05f * p->level);
        if (p->invert != 0 && g != 0.0f)
            g = -g;
        m->channelGain[ch] = g;
        m->clip[ch] = p->clip;
        break;
    }
    case 120:
        // A parameter of 0.25 gives depth 1; the running depth glides towards this target block by
        // block.
        m->amDepthTarget[ch] = 4.0f * p->amDepth;
        break;
    case 121:
        // Channel 0 has no channel before it, so its link request is dropped instead of clamped.
        // MixerRender relies on link[0] staying 0, so that channel 0 sets the head of the first
        // run.
        if (p->channel > 0)
            m->link[p->channel > 15 ? 15 : p->channel] = p->link;
        break;
    default:
        break;
    }
}

void MixerRender(MixerModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->audioInput)
        return;
    const int32_t n = m->blockSize;
    const int32_t h = m->historyLength;
    // Starts as a claim that this pass changes nothing and is withdrawn by any wipe or sounding
    // voice; MixerRest depends on the result.
    bool settled = !m->alwaysOn && !m->clearRequest;
    if (m->clearRequest) {
        m->clearRequest = 0;
        for (int32_t& c : m->channelClear)
            c = 1;
    }
    // Per voice, the output that linked channels add into. The last channel is a placeholder until
    // channel 0 replaces it.
    VoiceSignal* head[kVoices];
    for (int32_t v = 0; v < kVoices; ++v)
        head[v] = &Out(m, kMixerChannels - 1, v);
    bool live = false;
    for (int32_t j = 0; j < kMixerChannels; ++j) {
        live = Live(m, j, live);
        if (!live) {
            if (m->channelClear[j]) {
                settled = false;
                m->channelClear[j] = 0;
                for (int32_t v = 0; v < m->voiceCount; ++v) {
                    std::memset(Out(m, j, v).samples - h, 0, sizeof(float) * static_cast<size_t>(n + h));
                    if (m->clip[j])
                        ClipperClear(&m->clippers[j], v);
                    // The smoothed gain jumps to its target while the channel is silent, so no old
                    // gain glides in when it comes back.
                    m->gainState[j][v] = m->channelGain[j];
                }
            }
            for (int32_t v = 0; v < m->voiceCount; ++v) {
                head[v] = &Out(m, j, v);
                head[v]->blockConstant = 1;
            }
            continue;
        }
        // Outside the voice loop because all voices share the depth; inside it, the glide would
        // speed up with the voice count.
        m->amDepth[j] = m->amDepth[j] - (m->amDepth[j] - m->amDepthTarget[j]) * m->amDepthCoefficient;
        m->amDepth[j] += 1e-25f;
        m->amDepth[j] -= 1e-25f;
        for (int32_t v = 0; v < m->voiceCount; ++v) {
            VoiceSignal& out = Out(m, j, v);
            if (!m->alwaysOn && m->voiceState[v] != 16) {
                out.blockConstant = 1;
                // After the wipe this sample reads zero, so later blocks of a silent voice skip
                // the work and leave the pass settled.
                if (out.samples[1] != 0.0f) {
                    settled = false;
                    if (m->clip[j])
                        ClipperClear(&m->clippers[j], v);
                    std::memset(out.samples - h, 0, sizeof(float) * static_cast<size_t>(n + h));
                    m->gainState[j][v] = m->channelGain[j];
                }
                continue;
            }
            settled = false;
            // The history has to be saved before any path below writes the new block.
            std::memmove(out.samples - h, out.samples + n - h, sizeof(float) * static_cast<size_t>(h));
            const VoiceSignal* audio = Source(m->audioInput[j], v);
            if (!audio) {
                std::memset(out.samples, 0, sizeof(float) * static_cast<size_t>(n));
                // A linked channel without input leaves the head alone, so the run before it
                // continues.
                if (!m->link[j]) {
                    head[v] = &out;
                    out.blockConstant = 1;
                }
                continue;
            }
            out.blockConstant = audio->blockConstant;
            const VoiceSignal* am = Source(m->amInput[j], v);
            if (!m->link[j])
                head[v] = &out;
            else if (head[v]->blockConstant)
                head[v]->blockConstant = audio->blockConstant;
            if (m->clip[j]) {
                Gain<false>(m, j, audio->samples, am, m->gainState[j][v], out.samples);
                if (!audio->blockConstant)
                    ClipperProcess(&m->clippers[j], out.samples, n, v);
            } else {
                Gain<true>(m, j, audio->samples, am, m->gainState[j][v], out.samples);
            }
            // Channels run in ascending order, so the head's block is complete before anything is
            // added. If channels 3 and 4 are linked, both add into channel 2. Clipping or limiting
            // comes before the sum, and the linked channel keeps its own output as well.
            if (m->link[j])
                for (int32_t i = 0; i < n; ++i)
                    head[v]->samples[i] += out.samples[i];
        }
    }
    m->settled = settled ? 1 : 0;
}

void MixerRest(MixerModule* m)
{
    // One sounding voice or a pending clear is enough to need the full render.
    bool quiet = m->settled && !m->alwaysOn && !m->clearRequest && m->signals && m->audioInput;
    for (int32_t v = 0; v < m->voiceCount && quiet; ++v)
        quiet = m->voiceState[v] != 16;
    if (!quiet) {
        MixerRender(m);
        return;
    }
    // A settled pass of silent voices: every output stays cleared and
    // block-constant, and only the live channels' AM depths glide.
    ++m->renderCount;
    bool live = false;
    for (int32_t j = 0; j < kMixerChannels; ++j) {
        live = Live(m, j, live);
        if (!live)
            continue;
        // The same step as in MixerRender, so the depth reaches the same value whichever of the
        // two ran while the voices were silent.
        m->amDepth[j] = m->amDepth[j] - (m->amDepth[j] - m->amDepthTarget[j]) * m->amDepthCoefficient;
        m->amDepth[j] += 1e-25f;
        m->amDepth[j] -= 1e-25f;
    }
}

void MixerRelease(MixerModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
