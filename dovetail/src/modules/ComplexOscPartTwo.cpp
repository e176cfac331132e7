#include "modules/ComplexOscPartTwo.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

ComplexOscPartTwo::ComplexOscPartTwo()
    : UnitModule("ComplexOscPartTwo", 3, 1,
                 Slots{SteppedSlot("WaveformType", 3), LinearSlot("WaveformTypeModulation", -1.0f, 1.0f),
                       LinearSlot("WaveformMix", 0.0f, 1.0f), LinearSlot("WaveformMixModulation", -1.0f, 1.0f),
                       LinearSlot("TimbreAmount", 0.0f, 1.0f), LinearSlot("TimbreAmountModulation", -1.0f, 1.0f),
                       LinearSlot("TimbreOffset", 0.0f, 1.0f), LinearSlot("TimbreOffsetModulation", -1.0f, 1.0f)})
{
}

bool ComplexOscPartTwo::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void ComplexOscPartTwo::OnPrepare(float, uint32_t) {}

void ComplexOscPartTwo::OnReset() {}

bool ComplexOscPartTwo::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
