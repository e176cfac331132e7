#include "modules/Clock.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Clock::Clock()
    : UnitModule(
          "Clock", 0, 1,
          Slots{SteppedSlot("MidiSync", 2), LinearSlot("RateUnSynced", 0.0f, 1.0f), SteppedSlot("RateSynced", 11)})
{
}

bool Clock::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Clock::OnPrepare(float, uint32_t) {}

void Clock::OnReset() {}

bool Clock::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
