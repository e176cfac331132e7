#include "modules/Inverter.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Inverter::Inverter() : UnitModule("Inverter", 1, 1, Slots{}) {}

bool Inverter::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Inverter::OnPrepare(float, uint32_t) {}

void Inverter::OnReset() {}

bool Inverter::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
