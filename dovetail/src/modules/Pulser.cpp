#include "modules/Pulser.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Pulser::Pulser()
    : UnitModule("Pulser", 4, 2,
                 Slots{LinearSlot("PeriodAmount", 0.0f, 1.0f), LinearSlot("PeriodAmountModulation", -1.0f, 1.0f),
                       LinearSlot("PeriodOffset", 0.0f, 1.0f), LinearSlot("PeriodOffsetModulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3), SteppedSlot("Mode", 3), LinearSlot("LedOut", 0.0f, 1.0f),
                       SteppedSlot("SustainMode", 2), SteppedSlot("OutTrigger", 3)})
{
}

bool Pulser::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Pulser::OnPrepare(float, uint32_t) {}

void Pulser::OnReset() {}

bool Pulser::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
