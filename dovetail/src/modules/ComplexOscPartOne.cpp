#include "modules/ComplexOscPartOne.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

ComplexOscPartOne::ComplexOscPartOne()
    : UnitModule("ComplexOscPartOne", 3, 2,
                 Slots{LinearSlot("PitchAmount", 0.0f, 1.0f), LinearSlot("PitchAmountModulation", -1.0f, 1.0f),
                       SteppedSlot("PitchOffsetIsQuantized", 2), LinearSlot("PitchOffset", 0.0f, 1.0f),
                       SteppedSlot("PitchOffsetQuantized", 73), LinearSlot("PitchOffsetModulation", -1.0f, 1.0f),
                       SteppedSlot("Polarity", 2), SteppedSlot("Keyboard", 2), LinearSlot("Fine", 0.0f, 1.0f),
                       LinearSlot("FineModulation", -1.0f, 1.0f)})
{
}

bool ComplexOscPartOne::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void ComplexOscPartOne::OnPrepare(float, uint32_t) {}

void ComplexOscPartOne::OnReset() {}

bool ComplexOscPartOne::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
