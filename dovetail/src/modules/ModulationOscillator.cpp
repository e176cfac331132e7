#include "modules/ModulationOscillator.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

ModulationOscillator::ModulationOscillator()
    : UnitModule(
          "ModulationOscillator", 2, 2,
          Slots{LinearSlot("FrequencyAmount", 0.0f, 1.0f), LinearSlot("FrequencyAmountModulation", -1.0f, 1.0f),
                SteppedSlot("FrequencyOffsetIsQuantized", 2), LinearSlot("FrequencyOffset", 0.0f, 1.0f),
                SteppedSlot("FrequencyOffsetQuantized", 73), LinearSlot("FrequencyOffsetModulation", -1.0f, 1.0f),
                SteppedSlot("Waveform", 3), LinearSlot("WaveformModulation", -1.0f, 1.0f), SteppedSlot("Keyboard", 2),
                SteppedSlot("Range", 2), LinearSlot("Fine", 0.0f, 1.0f), LinearSlot("FineModulation", -1.0f, 1.0f)})
{
}

bool ModulationOscillator::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void ModulationOscillator::OnPrepare(float, uint32_t) {}

void ModulationOscillator::OnReset() {}

bool ModulationOscillator::OnProcess(dsp::BlockContext& block)
{
    // The circuit model is not in yet: the module outputs silence.
    ClearOutputs(block);
    return true;
}

} // namespace Norvane::DovetailEngine
