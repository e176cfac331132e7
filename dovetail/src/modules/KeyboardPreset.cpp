#include "modules/KeyboardPreset.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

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
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
