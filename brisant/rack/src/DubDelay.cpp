#include "DubDelay.h"

#include "KernelGlobals.h"
#include "ModulePools.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Reed {

namespace {
constexpr float kTwoPi = 6.28318530717959f;
}

bool DubDelay::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return ring != nullptr;
    Release();
    if (spare) {
        ring = spare;
        if (spareUsed)
            std::fill(ring, ring + kRingSamples + 1, 0.0f);
        spareUsed = false;
    } else if (globals && globals->delayMemory) {
        ring = globals->delayMemory->Allocate(kRingBlocks);
    }
    write = 0;
    delay = target = phase = lowPass = envelope = feedback = filter = 0.0f;
    return ring != nullptr;
}

void DubDelay::Release()
{
    if (ring && ring != spare && owner && owner->delayMemory)
        owner->delayMemory->Free(ring, kRingBlocks);
    ring = nullptr;
}

void DubDelay::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    if (!ring || !inL || !inR || !owner) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    spareUsed = true;
    const int32_t s = static_cast<int32_t>(kRingSamples);
    const float levelValue = BlockFloat(block, 4);
    // The read stays inside the ring whatever the block holds.
    const float maxDelay = static_cast<float>(kRingSamples - 1);
    const float d0 = std::clamp(BlockFloat(block, 5) * owner->sampleRate, 0.0f, maxDelay);
    const float mod = 0.049f * BlockFloat(block, 8) * d0;
    const float step0 = 100.0f * 3.14159265358979f * 2.0f * BlockFloat(block, 9) * owner->samplePeriod;
    const float mix = BlockFloat(block, 10);
    const float release = BlockFloat(block, 11);
    const float direct = BlockFloat(block, 12);
    const float lowPassMix = BlockFloat(block, 13);
    const float dry = 2.0f * levelValue * (1.0f - mix * mix);
    const float wet = levelValue * (1.0f - (1.0f - mix) * (1.0f - mix));
    Smooth(feedback, BlockFloat(block, 6), Glide(0.25f));
    const float filterTarget = BlockFloat(block, 7);

    if (settle) {
        // The delay time where its glide would have brought it.
        target = d0 - mod - mod * std::sin(phase);
        delay = std::clamp(target, 0.0f, maxDelay);
    }
    float step = 0.0f;
    for (int n = 0; n < kRackFrames; ++n) {
        Smooth(filter, filterTarget, Glide(0.001f));
        if (n == 0) {
            target += 0.01f * (d0 - target - mod - mod * std::sin(phase));
            phase += step0;
            if (phase > kTwoPi)
                phase -= kTwoPi;
            step = 0.01f * (target - delay);
        }
        delay = std::clamp(delay + step, 0.0f, maxDelay);
        if (--write < 0)
            write = s;
        const int32_t whole = static_cast<int32_t>(delay);
        int32_t j = write + whole;
        if (j > s)
            j -= s + 1;
        const float next = ring[j < s ? j + 1 : 0];
        const float y = ring[j] + (delay - static_cast<float>(whole)) * (next - ring[j]);
        float x = inL[n] + feedback * y;
        lowPass = filter * (lowPass - x) + x;
        x = direct * x + lowPassMix * lowPass;
        envelope = std::max(std::fabs(x), envelope * release);
        if (envelope > 1.0f)
            x /= envelope;
        ring[write] = x;
        outL[n] = dry * inL[n] + wet * y;
        outR[n] = dry * inR[n] + wet * y;
    }
    if (std::fabs(lowPass) < 1e-10f)
        lowPass = envelope = 0.0f;
    settle = false;
}

} // namespace Norvane::Reed
