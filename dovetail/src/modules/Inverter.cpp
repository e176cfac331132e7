/*
 * Writes 13.65 minus the input to its one output, clamped to 15 either way, and keeps no state
 * between blocks.
 */
#include "modules/Inverter.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>

namespace Norvane::DovetailEngine {

Inverter::Inverter() : UnitModule("Inverter", 1, 1, Slots{}) {}

bool Inverter::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

void Inverter::OnPrepare(float, uint32_t) {}

void Inverter::OnReset() {}

bool Inverter::OnProcess(dsp::BlockContext& block)
{
    float* out = (block.outputs && block.numOutputs > 0) ? block.outputs[0] : nullptr;
    if (!out)
        return true;
    // A missing input reads as 0, giving a steady 13.65; an input of 20 gives -6.35.
    const float* in = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    for (uint32_t i = 0; i < block.frames; ++i)
        out[i] = std::clamp(13.65f - (in ? in[i] : 0.0f), -15.0f, 15.0f);
    return true;
}

} // namespace Norvane::DovetailEngine
