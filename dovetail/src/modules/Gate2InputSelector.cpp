#include "modules/Gate2InputSelector.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Gate2InputSelector::Gate2InputSelector()
    : UnitModule("Gate2InputSelector", 3, 1,
                 Slots{SteppedSlot("Source", 3), SteppedSlot("Vca", 2), SteppedSlot("BalExt", 2)})
{
}

bool Gate2InputSelector::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Gate2InputSelector::OnPrepare(float, uint32_t) {}

void Gate2InputSelector::OnReset() {}

bool Gate2InputSelector::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
