#include "modules/EnvelopeGenerator.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

EnvelopeGenerator::EnvelopeGenerator()
    : UnitModule("EnvelopeGenerator", 3, 1,
                 Slots{LinearSlot("Attack", 0.0f, 1.0f), LinearSlot("AttackModulation", -1.0f, 1.0f),
                       LinearSlot("Sustain", 0.0f, 1.0f), LinearSlot("SustainModulation", -1.0f, 1.0f),
                       LinearSlot("Decay", 0.0f, 1.0f), LinearSlot("DecayModulation", -1.0f, 1.0f),
                       SteppedSlot("Trigger", 3), SteppedSlot("Mode", 3), LinearSlot("LedOut", 0.0f, 1.0f)})
{
}

bool EnvelopeGenerator::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void EnvelopeGenerator::OnPrepare(float, uint32_t) {}

void EnvelopeGenerator::OnReset() {}

bool EnvelopeGenerator::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
