#include "modules/Noise.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Noise::Noise() : UnitModule("Noise", 0, 1, Slots{}) {}

bool Noise::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Noise::OnPrepare(float, uint32_t) {}

void Noise::OnReset() {}

bool Noise::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
