// Voice output stage (kind 7): smoothed level, 14 Hz high-pass, a very low
// hiss, raised-cosine fades over one block and the pan law into the bus pair
// that all voices share.

#include "ModuleCommon.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// Holds what one block hands to the next: filter memory, the level, and the gains reached, from
// which the next ramps start.
struct OutputState {
    float highPass;
    float a;
    float oneMinusA;
    uint32_t noise;
    float randomFactor;
    float leftGain;
    float rightGain;
    float level;
    float gainTarget;
};

struct FadeWindow {
    float w[32];
    FadeWindow()
    {
        // Rises from 0 at k = 0 through 0.5 at k = 16 to about 0.998 at k = 31.
        for (int k = 0; k < 32; ++k)
            w[k] = 0.5f + 0.5f * std::sin(static_cast<float>(k) * 3.14159265f / 32.0f - 1.5707963f);
    }
};
const FadeWindow kFade;

void StartOutputStage(QuillonModule& m, bool)
{
    OutputState& s = StateOf<OutputState>(m);
    s.noise = TimeSeed(m);
    NoiseStep(s.noise);
    // A restart reseeds the noise only; filter, gains and the random factor carry on.
    if (m.initialised)
        return;
    s.highPass = 0.0f;
    s.leftGain = s.rightGain = 0.75f;
    // Keeps the cutoff near 14 Hz at any sample rate; at 48 kHz a is about 0.99815.
    s.a = std::pow(4.0f, -64.0f / SampleRate(m));
    s.oneMinusA = 1.0f - s.a;
    s.level = 1.0f;
    s.gainTarget = 0.0f;
    // Scales the 32-bit seed by 2^-31 to 0..2, once per instance, for a fixed gain spread between
    // voices.
    s.randomFactor = static_cast<float>(s.noise) * 4.656612873e-10f;
}

int32_t ProcessOutputStage(QuillonModule& m, const ModuleInputs& in)
{
    OutputState& s = StateOf<OutputState>(m);
    // Leaving early does not touch the bus, so what other voices have added stays.
    if (!in.counts || WordI(m, 10) == 0 || Connections(in, 0) == 0)
        return 0;
    const SignalItem* source = FirstSource(in, 0);
    const float amt = FirstAmount(in, 0);
    if (!source || amt == 0.0f)
        return 0;
    // Four floats per input, so input 1 starts at sums[4] and input 3 at sums[12].
    float sums[4 * 4];
    Sum(m, in, 4, sums, false, 0x1u); // input 0 is the audio it passes on
    const float L = Connections(in, 1) > 0 ? sums[4] : 1.0f;
    const float O = Connections(in, 2) > 0 ? sums[8] : 0.0f;
    const float Q = sums[12];

    const bool first = FirstBlock(m);
    const float f = std::max((O + 1.0f) * L * WordF(m, 4), 0.0f);
    if (first)
        s.gainTarget = f;
    // A 1/32 step stops one step short of f at the last sample; the next block begins exactly
    // there.
    const float gainStep = (f - s.gainTarget) * 0.03125f;
    const float V = RecordFloat(ProgramHeader(m), 7) * s.randomFactor * 0.15f + 0.5f;

    // The running values in locals over the block (the source and the bus are
    // read and written through pointers the compiler cannot tell apart from them).
    float y[32];
    float level = s.level, highPass = s.highPass;
    const float gainTarget = s.gainTarget, a = s.a, oneMinusA = s.oneMinusA;
    // The denormal-guard noise the instance's output stages share.
    uint32_t noise = s.noise, shared = m.owner ? m.owner->outputNoise : 0u;
    for (int k = 0; k < 32; ++k) {
        const float g = gainTarget + static_cast<float>(k) * gainStep;
        level = level + (g - level) * 0.25f;
        // The hiss joins before the high-pass and the level, so it fades with the voice.
        const float u = NoiseValue(noise) * 0.00015f + amt * source->data[k];
        // highPass tracks the slow part of the signal; subtracting it in the next line leaves the
        // rest.
        highPass = u * oneMinusA + highPass * a + NoiseValue(shared) * 1e-20f;
        y[k] = Flush((u - highPass) * V * level);
    }
    s.level = level;
    s.highPass = highPass;
    s.noise = noise;
    if (m.owner)
        m.owner->outputNoise = shared;
    s.gainTarget = f;

    // Flag 1 fades in for one block and is cleared; flag 2 fades out and stays set here.
    if (m.fadeFlag == 1) {
        for (int k = 0; k < 32; ++k)
            y[k] *= kFade.w[k];
        m.fadeFlag = 0;
    } else if (m.fadeFlag == 2) {
        for (int k = 0; k < 32; ++k)
            y[k] *= 1.0f - kFade.w[k];
    }

    const float p = std::clamp(2.0f * Q + WordF(m, 5), -0.5f, 0.5f);
    // Centre gives 0.75 on both sides; p = -0.5 gives left 1 and right 0.
    const float left = 1.0f - (p + 0.5f) * (p + 0.5f);
    const float right = 1.0f - (p - 0.5f) * (p - 0.5f);
    // The first block takes its pan at once instead of sweeping from the old position.
    if (first) {
        s.leftGain = left;
        s.rightGain = right;
    }
    const float dl = (left - s.leftGain) * 0.03125f, dr = (right - s.rightGain) * 0.03125f;
    if (m.bus[0] && m.bus[1]) {
        float* const busLeft = m.bus[0];
        float* const busRight = m.bus[1];
        const float leftGain = s.leftGain, rightGain = s.rightGain;
        for (int k = 0; k < 32; ++k) {
            // Adds to the bus, never overwrites, because the voices share it.
            busLeft[k] = Flush(busLeft[k] + (leftGain + static_cast<float>(k) * dl) * y[k]);
            busRight[k] = Flush(busRight[k] + (rightGain + static_cast<float>(k) * dr) * y[k]);
        }
    }
    s.leftGain = left;
    s.rightGain = right;
    return 0;
}

} // namespace

void InstallOutputStage(ModuleRoutines& r)
{
    r.start[Kind::OutputStage] = &StartOutputStage;
    r.process[Kind::OutputStage] = &ProcessOutputStage;
}

} // namespace Norvane::Quillon::Modules
