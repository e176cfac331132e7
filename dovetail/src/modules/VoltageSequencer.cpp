#include "modules/VoltageSequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cstring>

namespace Norvane::DovetailEngine {

VoltageSequencer::VoltageSequencer() : SequencerBase("VoltageSequencer", 1, 1, {"VoltagePad", "OctaveState"})
{
    MakeStepped(GetParameterSlot(kVoltagePad), 5);
    GetParameterSlot(kVoltagePad).value = static_cast<float>(kNoPad);
    // Every step is active: the voltage sequencer has no data path for its matrix.
    const float allSet[kSteps] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    SetMatrixState(allSet, sizeof(allSet));
}

bool VoltageSequencer::SetOctaveState(const void* data, uint32_t bytes)
{
    if (!data || bytes != sizeof(mPadPattern))
        return false;
    std::memcpy(mPadPattern, data, sizeof(mPadPattern));
    return true;
}

void VoltageSequencer::GeneratorBlock(dsp::BlockContext& block)
{
    // The stepping is not in yet: the sequence output stays silent.
    ClearOutputs(block);
}

} // namespace Norvane::DovetailEngine
