#include "modules/AuxPreAmp.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

AuxPreAmp::AuxPreAmp() : UnitModule("AuxPreAmp", 3, 2, Slots{SteppedSlot("InputSrc", 3)}) {}

bool AuxPreAmp::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void AuxPreAmp::OnPrepare(float, uint32_t) {}

void AuxPreAmp::OnReset() {}

bool AuxPreAmp::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
