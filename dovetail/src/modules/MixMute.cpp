#include "modules/MixMute.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

MixMute::MixMute()
    : UnitModule("MixMute", 3, 1,
                 Slots{LinearSlot("ChanA", 0.0f, 1.0f), LinearSlot("ChanB", 0.0f, 1.0f),
                       LinearSlot("ChanAModulation", -1.0f, 1.0f), LinearSlot("ChanBModulation", -1.0f, 1.0f)})
{
}

bool MixMute::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void MixMute::OnPrepare(float, uint32_t) {}

void MixMute::OnReset() {}

bool MixMute::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
