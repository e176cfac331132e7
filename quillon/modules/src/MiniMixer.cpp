// Mini mixer (kind 9): five audio inputs with their own levels and one
// control input that scales them all, every gain ramped across the block.

#include "ModuleCommon.h"

#include <algorithm>

namespace Norvane::Quillon::Modules {

namespace {

struct MixerState {
    float gains[5];
};

void StartMiniMixer(QuillonModule& m, bool)
{
    if (!m.initialised)
        StateOf<MixerState>(m) = {};
}

int32_t ProcessMiniMixer(QuillonModule& m, const ModuleInputs& in)
{
    MixerState& s = StateOf<MixerState>(m);
    SignalItem* out = Out(m, 0);
    if (!out) {
        if (m.owner)
            m.owner->Fail(0x32000Eu);
        return 0;
    }
    if (!in.counts) {
        std::memset(out->data, 0, sizeof(out->data));
        return 0;
    }
    const float* src[5];
    float target[5];
    float sums[4 * 6];
    Sum(m, in, 6, sums, false, 0x1Fu); // the five audio inputs are mixed sample by sample
    const float level = std::max(4.0f * sums[20] + 1.0f, 0.0f);
    for (uint32_t i = 0; i < 5; ++i) {
        const SignalItem* r = FirstSource(in, i);
        src[i] = r ? r->data : (m.owner ? m.owner->silentAudio : nullptr);
        const float amount = r ? FirstAmount(in, i) : 0.0f;
        target[i] = WordF(m, 5 + i) * amount * level;
        if (!src[i]) {
            std::memset(out->data, 0, sizeof(out->data));
            return 0;
        }
    }
    if (FirstBlock(m))
        std::memcpy(s.gains, target, sizeof(target));
    float step[5];
    for (int i = 0; i < 5; ++i)
        step[i] = (target[i] - s.gains[i]) * 0.03125f;
    // Source by source over the block, each sample adding its sources in
    // the same order as one sample at a time (a loop the compiler runs four
    // samples at a time).
    float y[32];
    ZeroBlock(y);
    const float* const silence = m.owner ? m.owner->silentAudio : nullptr;
    for (int i = 0; i < 5; ++i) {
        const float gain = s.gains[i], gainStep = step[i];
        const float* const x = src[i];
        // An unconnected input at level 0 adds +0 to every sample, which
        // leaves the sum as it is (a sum started at +0 is never -0).
        if (x == silence && gain == 0.0f && gainStep == 0.0f)
            continue;
        for (int n = 0; n < 32; ++n)
            y[n] += (gain + static_cast<float>(n + 1) * gainStep) * x[n];
    }
    std::memcpy(out->data, y, sizeof(y));
    std::memcpy(s.gains, target, sizeof(target));
    return 0;
}

} // namespace

void InstallMiniMixer(ModuleRoutines& r)
{
    r.start[Kind::MiniMixer] = &StartMiniMixer;
    r.process[Kind::MiniMixer] = &ProcessMiniMixer;
}

} // namespace Norvane::Quillon::Modules
