#include "modules/ModulatorPartTwo.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::DovetailEngine {

namespace {
constexpr uint32_t kModulator = 5;
}

ModulatorPartTwo::ModulatorPartTwo()
    : UnitModule("ModulatorPartTwo", 5, 2, Slots{SteppedSlot("Mode", 3), SteppedSlot("VCAGate1", 2)})
{
}

void ModulatorPartTwo::OnPrepare(float sampleRate, uint32_t)
{
    const double t = std::tan(61338.367 / sampleRate);
    const double k = t / (t + 1.0);
    mNetworkPole = static_cast<float>(2.0 * k - 1.0);
    mNetworkGain = static_cast<float>(-1.8602941 * k);
}

void ModulatorPartTwo::OnReset()
{
    mPrevIn = mPrevOut = 0.0f;
}

bool ModulatorPartTwo::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kMode)) {
        const float mode = mParameters[kMode].value;
        mSource0 = mode == 1.0f ? kModulator : 2;
        mSource1 = mode == 2.0f ? kModulator : 1;
    }
    if (IsChanged(kVCAGate1)) {
        if (mParameters[kVCAGate1].value != 0.0f) {
            mPole = mNetworkPole;
            mGain0 = mGain1 = mNetworkGain;
        } else {
            mPole = 0.0f;
            mGain0 = -0.9705882f;
            mGain1 = 0.0f;
        }
    }
    return true;
}

bool ModulatorPartTwo::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    const auto source = [&](uint32_t c) -> const float* {
        return (c != kModulator && block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
    };
    const float* in0 = source(mSource0);
    const float* in1 = source(mSource1);
    float* out0 = block.outputs[0];
    float* out1 = block.outputs[1];
    for (uint32_t i = 0; i < block.frames; ++i) {
        const float v = in0 ? in0[i] : 0.0f;
        const float y = Clamp(v * mGain0 + mPrevIn * mGain1 - mPole * mPrevOut, -13.0f, 13.0f);
        mPrevIn = v;
        mPrevOut = y;
        out0[i] = y;
    }
    for (uint32_t i = 0; i < block.frames; ++i)
        out1[i] = in1 ? in1[i] : 0.0f;
    return true;
}

} // namespace Norvane::DovetailEngine
