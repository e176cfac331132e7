/*
 * Fills one output with repeatable pseudo-random noise, carrying two words of state from block to
 * block and restarting the same sequence on reset.
 */
#include "modules/Noise.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Noise::Noise() : UnitModule("Noise", 0, 1, Slots{}) {}

bool Noise::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Noise::OnPrepare(float, uint32_t) {}

void Noise::OnReset()
{
    mState[0] = kSeed0;
    mState[1] = kSeed1;
}

bool Noise::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return true;
    float* out = block.outputs[0];
    uint32_t s0 = mState[0], s1 = mState[1];
    for (uint32_t i = 0; i < block.frames; ++i) {
        // Unsigned wraparound is part of the generator. From the seeds, s0 becomes 0x88888888 and
        // s1 0x78563411, giving a first sample of about -0.0299.
        s0 ^= s1;
        s1 += s0;
        out[i] = static_cast<float>(static_cast<double>(s1) * (1.0 / 4294967296.0) - 0.5);
    }
    mState[0] = s0;
    mState[1] = s1;
    return true;
}

} // namespace Norvane::DovetailEngine
