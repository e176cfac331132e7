/*
 * Renders the amplifier one block at a time: for each sounding voice ComputeGain fills a gain
 * curve from the control inputs, and ProcessBlock multiplies the mixed audio inputs by it. The
 * gain buffer is shared by the voices, so its content holds only for the voice being rendered.
 * Prepare must succeed before a block is rendered; the owner then sets levels, amounts and gate
 * states and keeps the use counts. Idle voices and an idle amplifier are cleared once and then
 * skipped.
 */
#include "zephon/Vca.h"

#include <cmath>
#include <cstring>

namespace Norvane::Zephon {

int32_t Vca::Prepare(const VcaSetup& setup)
{
    Free();
    voiceCount = setup.voiceCount < 1 ? 1 : (setup.voiceCount > kVoices ? kVoices : setup.voiceCount);
    block = setup.block;
    history = setup.history;
    length = block + history;
    sampleRate = 44100.0f;
    samplesPerMs = 44.1f;
    gain = Tessaly::AllocateSamples(length);
    if (!gain) {
        Free();
        return 1;
    }
    // All kVoices get a buffer whatever voiceCount is, so a port exists for each voice that can be
    // patched.
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        SignalPort& p = outputs[v];
        p.constant = 0;
        p.shared = 0;
        // The port starts after the history: with 44 and 9 the buffer has 53 samples and data[-9]
        // to data[-1] are the frames before the block.
        p.data = buffers[v] + history;
        p.history = history;
        p.block = block;
        gateState[v] = Tessaly::kGateSilent;
        written[v] = 0;
        e1[v] = e2[v] = 0.0f;
    }
    gainEmpty = 1;
    k1 = k2 = l1 = l2 = 0.0f;
    exponential1 = 0;
    exponential2 = 1;
    smoothing = 1.0f - std::exp(-1.0f / samplesPerMs);
    inUse = wasInUse = 0;
    return 0;
}

void Vca::SetSampleRate(float rate)
{
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    // One-pole coefficient for a 1 ms time constant: at 44.1 kHz it is 1 - exp(-1 / 44.1), about
    // 0.0224 per sample. The rate must be positive, which PatchPoints::SetSampleRate checks.
    smoothing = 1.0f - std::exp(-1.0f / samplesPerMs);
}

void Vca::Free()
{
    Tessaly::FreeSamples(gain);
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

void Vca::UpdateInUse()
{
    // Both counts are needed. wasInUse is not lowered here, so that ProcessBlock can see the
    // switch-off and clear the buffers.
    inUse = (inputUses > 0 && outputUses > 0) ? 1 : 0;
    if (inUse)
        wasInUse = 1;
}

void Vca::ComputeGain(int32_t v)
{
    const bool active1 = control1[v] && k1 != 0.0f;
    const bool active2 = control2[v] && k2 != 0.0f;
    // With no active control the buffer is zeroed once, and gainEmpty spares the work for further
    // voices and blocks.
    if (!active1 && !active2) {
        if (!gainEmpty)
            std::memset(gain, 0, sizeof(float) * static_cast<size_t>(length));
        gainEmpty = 1;
        return;
    }
    gainEmpty = 0;
    float* g = gain + history;
    auto source = [&](const SignalPort* const* table) {
        // A shared port in slot 0 serves all voices; otherwise each voice reads its own.
        const SignalPort* p = (table[0] && table[0]->shared) ? table[0] : table[v];
        return p;
    };
    auto term = [&](const SignalPort* p, float k, int32_t exponential, float& e, bool add) {
        const bool constant = p->constant != 0;
        // A constant control has one exponential target for the whole block.
        const float constantTarget = constant && exponential ? std::pow(10.0f, 8.0f * p->data[0] * k - 8.0f) : 0.0f;
        for (int32_t j = 0; j < block; ++j) {
            const float c = constant ? p->data[0] : p->data[j];
            float t;
            if (!exponential) {
                t = c * k;
            } else {
                // The target is 10^(8ck - 8): a product of 1 gives unity gain, 0.5 gives 0.0001
                // (-80 dB) and 0 gives 1e-8 (-160 dB). The state e belongs to the voice and
                // carries over between blocks, so gain changes stay smooth across them.
                e -= (e - (constant ? constantTarget : std::pow(10.0f, 8.0f * c * k - 8.0f))) * smoothing;
                // Cuts the tail off before it reaches denormal floats, which are slow on many
                // processors.
                if (std::fabs(e) < 1e-37f)
                    e = 0.0f;
                t = e;
            }
            g[j] = add ? g[j] + t : t;
        }
    };
    if (active1) {
        const SignalPort* p = source(control1);
        if (p->data)
            term(p, k1, exponential1, e1[v], false);
        else
            std::memset(g, 0, sizeof(float) * static_cast<size_t>(block));
    }
    if (active2) {
        const SignalPort* p = source(control2);
        // The second control adds only if the first has written this block. Otherwise it
        // overwrites, since the buffer may still hold another voice's gain.
        if (p->data)
            term(p, k2, exponential2, e2[v], active1);
        else if (!active1)
            std::memset(g, 0, sizeof(float) * static_cast<size_t>(block));
    }
}

void Vca::ProcessBlock()
{
    if (!gain)
        return; // not set up
    if (!inUse) {
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                written[v] = 0;
                if (buffers[v])
                    std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
            }
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        float* out = outputs[v].data;
        if (gateState[v] != Tessaly::kGateSounding) {
            // A voice that has stopped sounding is wiped once, history included; written then
            // keeps later blocks from repeating it.
            if (written[v]) {
                std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
                written[v] = 0;
            }
            continue;
        }
        written[v] = 1;
        ComputeGain(v);
        // Runs before the new frames are written, as they overwrite the block the history comes
        // from. It also runs when the output turns out to be zeros.
        Tessaly::MoveHistory(out, history, block);
        auto pick = [&](const SignalPort* const* table) -> const SignalPort* {
            return (table[0] && table[0]->shared) ? table[0] : table[v];
        };
        const SignalPort* a1 = (audio1[v] && l1 != 0.0f) ? pick(audio1) : nullptr;
        const SignalPort* a2 = (audio2[v] && l2 != 0.0f) ? pick(audio2) : nullptr;
        if (a1 && !a1->data)
            a1 = nullptr;
        if (a2 && !a2->data)
            a2 = nullptr;
        const float* g = gain + history;
        if (gainEmpty || (!a1 && !a2)) {
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(block));
            continue;
        }
        for (int32_t j = 0; j < block; ++j) {
            float x = 0.0f;
            if (a1)
                x += Tessaly::FrameValue(a1, j) * l1;
            if (a2)
                x += Tessaly::FrameValue(a2, j) * l2;
            out[j] = x * g[j];
        }
    }
}

} // namespace Norvane::Zephon
