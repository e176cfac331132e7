#include "modules/ModulatorPartOne.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

ModulatorPartOne::ModulatorPartOne()
    : UnitModule("ModulatorPartOne", 2, 3,
                 Slots{SteppedSlot("Mode", 3), LinearSlot("ModulationAmount", 0.0f, 1.0f),
                       LinearSlot("ModulationAmountModulation", -1.0f, 1.0f),
                       LinearSlot("ModulationOffset", 0.0f, 1.0f),
                       LinearSlot("ModulationOffsetModulation", -1.0f, 1.0f)})
{
}

bool ModulatorPartOne::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void ModulatorPartOne::OnPrepare(float, uint32_t) {}

void ModulatorPartOne::OnReset() {}

bool ModulatorPartOne::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
