#include "modules/ModulatorPartTwo.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

ModulatorPartTwo::ModulatorPartTwo()
    : UnitModule("ModulatorPartTwo", 5, 2, Slots{SteppedSlot("Mode", 3), SteppedSlot("VCAGate1", 2)})
{
}

bool ModulatorPartTwo::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void ModulatorPartTwo::OnPrepare(float, uint32_t) {}

void ModulatorPartTwo::OnReset() {}

bool ModulatorPartTwo::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
