/*
 * Picks one of three inputs, removes its DC and amplifies it, giving a weighted mix on output 0
 * and the amplifier's own output on output 1. OnPrepare folds the sample rate into the
 * coefficients, and OnProcess carries three memories from frame to frame, which OnReset empties.
 */
#include "modules/AuxPreAmp.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

AuxPreAmp::AuxPreAmp() : UnitModule("AuxPreAmp", 3, 2, Slots{SteppedSlot("InputSrc", 3)}) {}

bool AuxPreAmp::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void AuxPreAmp::OnPrepare(float r, uint32_t)
{
    // High-pass with a time constant of 0.11 s: no gain at DC, unity at the top of the band.
    mK1 = 0.22f * r / (1.0f + 0.22f * r);
    mM1 = 1.0f - 2.0f * mK1;
    const float kb = 1.0f / (1.0f + 0.00044f * r);
    mKp = (1.0f - 0.00044f * r) * kb;
    mKq = (1.0f - 20.68044f * r) * kb;
    mKc = -20.68f * r * kb;
    mKe = 0.043608513f * r / (1.0f + 0.043608513f * r);
    mMe = 1.0f - 2.0f * mKe;
    mKh = 0.31776422f / (1.0f + 0.043608513f * r);
    // y acts on itself within the same frame through mKh and mKc. Dividing by this term solves
    // that loop without a delay; mKc is negative for a positive rate, so the divisor stays above
    // 1.
    mKd = 1.0f / (1.0f - mKh * mKc);
    mKdc = mKd * mKc;
    mKg = ((1.0f + 20.68044f * r) * kb + mKe * mKc) * mKd;
}

void AuxPreAmp::OnReset()
{
    mZ0 = mZ1 = mZ2 = 0.0f;
}

bool AuxPreAmp::OnProcess(dsp::BlockContext& block)
{
    const int source = std::clamp(static_cast<int>(mParameters[kInputSrc].value), 0, 2);
    const float* in =
        (block.inputs && static_cast<uint32_t>(source) < block.numInputs) ? block.inputs[source] : nullptr;
    float* mainOut = (block.outputs && block.numOutputs > 0) ? block.outputs[0] : nullptr;
    float* sideOut = (block.outputs && block.numOutputs > 1) ? block.outputs[1] : nullptr;
    for (uint32_t i = 0; i < block.frames; ++i) {
        const float x = in ? in[i] : 0.0f;
        const float h = x * mK1;
        const float l = h + mZ0;
        const float y = std::clamp(l * mKg + mZ1 * mKdc + mZ2 * mKd, -13.0f, 13.0f);
        const float u = l * mKe;
        const float w = y * mKh;
        mZ0 = -h - l * mM1;
        const float a = u + w + mZ1;
        mZ1 = (w - u) - a * mMe;
        mZ2 = l * mKq - a * mKc - y * mKp;
        if (mainOut)
            mainOut[i] = a * 0.032192852f + y * 0.9678072f;
        if (sideOut)
            sideOut[i] = y;
    }
    return true;
}

} // namespace Norvane::DovetailEngine
