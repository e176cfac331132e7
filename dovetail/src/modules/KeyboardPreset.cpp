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

void KeyboardPreset::OnPrepare(float, uint32_t) {}

void KeyboardPreset::OnReset() {}

bool KeyboardPreset::OnProcess(dsp::BlockContext& block)
{
    // The preset voltages are not in yet: the module outputs silence. The
    // voltage it adds to the keyboard follows "AddToMain" already (nothing,
    // the silent output, or the pad's transposition), so the keyboard's
    // pitch starts from 0 V and not from the slot's minimum.
    ClearOutputs(block);
    static constexpr float kPadTransposition[4] = {-1.2f, 0.0f, 1.2f, 2.4f};
    const float mode = mParameters[kAddToMain].value;
    const uint32_t pad = std::min<uint32_t>(static_cast<uint32_t>(mParameters[kPad].value), 3);
    SetValue(kAddToMainVoltageToKeyboard, mode == 2.0f ? kPadTransposition[pad] : 0.0f);
    return true;
}

} // namespace Norvane::DovetailEngine
