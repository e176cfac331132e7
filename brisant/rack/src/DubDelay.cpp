/*
 * Adds a mono echo, read from a ring of past samples, to both channels. Only the left input enters
 * the loop; the right one is heard dry. Once per block Read fetches the settings and GlideTime
 * turns them into a per-frame step for the delay, and then Process or Idle walks the ring.
 * Initialise must have obtained the ring first: without it Process gives silence and Idle does
 * nothing.
 */
#include "DubDelay.h"

#include "KernelGlobals.h"
#include "ModulePools.h"

#include <DspMath.h>

#include <algorithm>
#include <cmath>

namespace Norvane::Reed {

namespace {
constexpr float kTwoPi = 6.28318530717959f;
}

bool DubDelay::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // When InitialiseCommon returns false the ring and its echoes are kept, and the result only
    // tells whether there is a ring.
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return ring != nullptr;
    Release();
    if (globals && globals->delayMemory)
        ring = globals->delayMemory->Allocate(kRingBlocks);
    write = 0;
    delay = target = phase = lowPass = envelope = feedback = filter = 0.0f;
    return ring != nullptr;
}

void DubDelay::Release()
{
    if (ring && owner && owner->delayMemory)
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
    const int32_t s = static_cast<int32_t>(kRingSamples);
    const float levelValue = BlockFloat(block, 4);
    const Settings settings = Read();
    const float mix = BlockFloat(block, 10);
    const float release = settings.release;
    const float direct = BlockFloat(block, 12);
    const float lowPassMix = BlockFloat(block, 13);
    const float dry = 2.0f * levelValue * (1.0f - mix * mix);
    const float wet = levelValue * (1.0f - (1.0f - mix) * (1.0f - mix));
    const float step = GlideTime(settings);
    for (int n = 0; n < kRackFrames; ++n) {
        Smooth(filter, settings.filter, Glide(0.001f));
        delay = std::clamp(delay + step, 0.0f, kMaxDelay);
        if (--write < 0)
            write = s;
        const int32_t whole = static_cast<int32_t>(delay);
        // The write place moves downwards, so older samples lie at higher indices. Places 0 to s
        // are all used, hence the wrap by s + 1: write at 767999 with a delay of 5 gives 768004,
        // which becomes 3.
        int32_t j = write + whole;
        if (j > s)
            j -= s + 1;
        const float next = ring[j < s ? j + 1 : 0];
        const float y = ring[j] + (delay - static_cast<float>(whole)) * (next - ring[j]);
        float x = inL[n] + feedback * y;
        lowPass = filter * (lowPass - x) + x;
        x = direct * x + lowPassMix * lowPass;
        // The limiter's peak jumps up at once and falls by the release factor. Dividing by it
        // keeps the stored sample within 1 in size: a new peak of 1.5 is stored as 1.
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

DubDelay::Settings DubDelay::Read() const
{
    Settings s;
    s.d0 = std::clamp(BlockFloat(block, 5) * owner->sampleRate, 0.0f, kMaxDelay);
    // Half a second at 44100 Hz gives d0 = 22050, and a modulation of 1 gives a mod of about 1080.
    // GlideTime then swings its goal between d0 - 2 * mod, about 19889, and d0.
    s.mod = 0.049f * BlockFloat(block, 8) * s.d0;
    s.step0 = 100.0f * 3.14159265358979f * 2.0f * BlockFloat(block, 9) * owner->samplePeriod;
    s.filter = BlockFloat(block, 7);
    s.release = BlockFloat(block, 11);
    return s;
}

float DubDelay::GlideTime(const Settings& s)
{
    // At a feedback of 1 the loop (which passes at most unity) would hold an
    // echo for ever at its limiter's level: the feedback is held to die away
    // whatever the delay time.
    const float amount = BlockFloat(block, 6);
    const float seconds = BlockFloat(block, 5);
    // The decaying feedback is worked out again only when one of its two words changes; copysign
    // keeps a negative feedback negative.
    if (amount != heldFor || seconds != heldTimeFor) {
        heldFor = amount;
        heldTimeFor = seconds;
        held = std::copysign(dsp::DecayingFeedback(std::fabs(amount), std::max(seconds, 0.0f)), amount);
    }
    Smooth(feedback, held, Glide(0.25f));
    if (settle) {
        // The delay time where its glide would have brought it.
        target = s.d0 - s.mod - s.mod * std::sin(phase);
        delay = std::clamp(target, 0.0f, kMaxDelay);
    }
    target += 0.01f * (s.d0 - target - s.mod - s.mod * std::sin(phase));
    phase += s.step0;
    if (phase > kTwoPi)
        phase -= kTwoPi;
    return 0.01f * (target - delay);
}

void DubDelay::Idle()
{
    if (!ring || !owner)
        return;
    const Settings settings = Read();
    const float lowPassMix = BlockFloat(block, 13);
    const float step = GlideTime(settings);
    const int32_t s = static_cast<int32_t>(kRingSamples);
    for (int n = 0; n < kRackFrames; ++n) {
        Smooth(filter, settings.filter, Glide(0.001f));
        delay = std::clamp(delay + step, 0.0f, kMaxDelay);
        // The ring takes the silence a processed block would store, so no
        // older sound waits where a longer delay time will later read.
        if (--write < 0)
            write = s;
        ring[write] = 0.0f;
        // The filter's and the limiter's memories fall.
        lowPass = filter * lowPass;
        envelope = std::max(std::fabs(lowPassMix * lowPass), envelope * settings.release);
    }
    if (std::fabs(lowPass) < 1e-10f)
        lowPass = envelope = 0.0f;
    settle = false;
}

int32_t DubDelay::MemoryFrames() const
{
    if (!owner)
        return 0;
    const Settings s = Read();
    // A negative mod lengthens the delay past d0 by up to twice its size. The current delay counts
    // as well, since it may still be gliding down from a longer time.
    const float longest = std::max(delay, s.d0 + 2.0f * std::fabs(s.mod));
    return static_cast<int32_t>(std::min(longest, kMaxDelay)) + 2 * kRackFrames;
}

} // namespace Norvane::Reed
