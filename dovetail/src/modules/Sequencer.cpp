#include "modules/Sequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

Sequencer::Sequencer()
    : UnitModule("Sequencer", 3, 2,
                 Slots{LinearSlot("Level1", 0.0f, 1.0f),
                       LinearSlot("Level1Modulation", -1.0f, 1.0f),
                       LinearSlot("Level2", 0.0f, 1.0f),
                       LinearSlot("Level2Modulation", -1.0f, 1.0f),
                       LinearSlot("Level3", 0.0f, 1.0f),
                       LinearSlot("Level3Modulation", -1.0f, 1.0f),
                       LinearSlot("Level4", 0.0f, 1.0f),
                       LinearSlot("Level4Modulation", -1.0f, 1.0f),
                       LinearSlot("Level5", 0.0f, 1.0f),
                       LinearSlot("Level5Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse1", 2),
                       LinearSlot("Pulse1Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse2", 2),
                       LinearSlot("Pulse2Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse3", 2),
                       LinearSlot("Pulse3Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse4", 2),
                       LinearSlot("Pulse4Modulation", -1.0f, 1.0f),
                       SteppedSlot("Pulse5", 2),
                       LinearSlot("Pulse5Modulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3),
                       SteppedSlot("Stages", 3),
                       LinearSlot("StagesModulation", -1.0f, 1.0f),
                       LinearSlot("LedOut1", 0.0f, 1.0f),
                       LinearSlot("LedOut2", 0.0f, 1.0f),
                       LinearSlot("LedOut3", 0.0f, 1.0f),
                       LinearSlot("LedOut4", 0.0f, 1.0f),
                       LinearSlot("LedOut5", 0.0f, 1.0f),
                       SteppedSlot("OutTrigger", 3)})
{
}

bool Sequencer::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Sequencer::OnPrepare(float, uint32_t) {}

void Sequencer::OnReset() {}

bool Sequencer::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
