#include "modules/RandomGenerator.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

RandomGenerator::RandomGenerator()
    : UnitModule("RandomGenerator", 3, 4, Slots{SteppedSlot("Source", 3), LinearSlot("LedOut", 0.0f, 1.0f)})
{
}

bool RandomGenerator::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void RandomGenerator::OnPrepare(float, uint32_t) {}

void RandomGenerator::OnReset() {}

bool RandomGenerator::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
