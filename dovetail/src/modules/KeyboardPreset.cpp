/*
 * Turns the chosen pad's knob into one voltage on the output and, by mode, a voltage for the
 * keyboard. Nothing is cached in UpdateParameters: OnProcess reads its parameters afresh each
 * block, then writes the lamp and keyboard values back as parameters. A pad change jumps to the
 * new target, while a knob move slews at the step set in OnPrepare.
 */
#include "modules/KeyboardPreset.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

KeyboardPreset::KeyboardPreset()
    : UnitModule("KeyboardPreset", 0, 1,
                 Slots{LinearSlot("Knob1", 0.0f, 1.0f), LinearSlot("Knob1Modulation", -1.0f, 1.0f),
                       LinearSlot("Knob2", 0.0f, 1.0f), LinearSlot("Knob2Modulation", -1.0f, 1.0f),
                       LinearSlot("Knob3", 0.0f, 1.0f), LinearSlot("Knob3Modulation", -1.0f, 1.0f),
                       LinearSlot("Knob4", 0.0f, 1.0f), LinearSlot("Knob4Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pad", 4), LinearSlot("PadModulation", -1.0f, 1.0f), SteppedSlot("AddToMain", 3),
                       LinearSlot("AddToMainVoltageToKeyboard", -15.0f, 15.0f), LinearSlot("LedOut", 0.0f, 1.0f)})
{
}

bool KeyboardPreset::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void KeyboardPreset::OnPrepare(float sampleRate, uint32_t)
{
    // The step is 252.5 per second spread over the frames, about 0.00526 at 48000, so the full
    // 10.297 takes about 41 ms.
    mSlewStep = sampleRate > 0.0f ? 20.0f / sampleRate * 12.625f : 0.0f;
}

void KeyboardPreset::OnReset()
{
    mPreviousPad = -1.0f;
    mOutput = 0.0f;
    mRests = false;
}

bool KeyboardPreset::OnProcess(dsp::BlockContext& block)
{
    static constexpr float kPadTransposition[4] = {-1.2f, 0.0f, 1.2f, 2.4f};
    const float p = 3.0f * mParameters[kPadModulation].value + mParameters[kPad].value;
    const uint32_t pad = p < 0.5f ? 0 : (p < 1.5f ? 1 : (p < 2.5f ? 2 : 3));
    // Knobs and their modulations alternate in Param, hence the stride of 2: pad 2 reads kKnob3
    // and kKnob3Modulation.
    const float v =
        std::clamp(mParameters[kKnob1 + 2 * pad].value + mParameters[kKnob1Modulation + 2 * pad].value, 0.0f, 1.0f);
    SetValue(kLedOut, std::clamp(1.6666666f * v - 0.5f, 0.0f, 1.0f));
    // Zero up to v of about 0.105, 5.11 at 0.5, and capped from about 0.901.
    const float target = std::clamp(12.932834f * v - 1.3543888f, 0.0f, 10.297f);

    float* out = (block.outputs && block.numOutputs > 0) ? block.outputs[0] : nullptr;
    // Tested before mOutput moves, so a block that only arrives at its target does not count as
    // resting yet.
    mRests = p == mPreviousPad && mOutput == target;
    if (p != mPreviousPad) {
        mOutput = target;
        mPreviousPad = p;
        if (out)
            for (uint32_t i = 0; i < block.frames; ++i)
                out[i] = target;
    } else {
        for (uint32_t i = 0; i < block.frames; ++i) {
            mOutput += std::clamp(target - mOutput, -mSlewStep, mSlewStep);
            if (out)
                out[i] = mOutput;
        }
    }

    const float mode = mParameters[kAddToMain].value;
    float toKeyboard = 0.0f;
    if (mode == 1.0f)
        toKeyboard = mOutput * 0.32673267f;
    else if (mode == 2.0f)
        toKeyboard = kPadTransposition[pad];
    SetValue(kAddToMainVoltageToKeyboard, toKeyboard);
    return true;
}

} // namespace Norvane::DovetailEngine
