#include "modules/Keyboard.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Keyboard::Keyboard()
    : UnitModule("Keyboard", 8, 14,
                 Slots{SteppedSlot("MasterVoice", 4), SteppedSlot("PitchBendRange", 49),
                       LinearSlot("Portamento", 0.0f, 1.0f), LinearSlot("PortamentoModulation", -1.0f, 1.0f),
                       SteppedSlot("Polyphony", 4), LinearSlot("Addv", -15.0f, 15.0f),
                       LinearSlot("ArpRate", 0.0f, 1.0f), LinearSlot("ArpRateModulation", -1.0f, 1.0f),
                       SteppedSlot("ArpRateSynced", 11), LinearSlot("ArpRateSyncedModulation", -1.0f, 1.0f),
                       SteppedSlot("ArpSync", 3), SteppedSlot("ArpPattern", 3), RawSlot("ModWheel"),
                       RawSlot("AfterTouch"), RawSlot("PressureMod"), SteppedSlot("NoteTriggered", 4),
                       SteppedSlot("GateOff", 3)})
{
}

bool Keyboard::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Keyboard::OnPrepare(float, uint32_t) {}

void Keyboard::OnReset() {}

bool Keyboard::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
