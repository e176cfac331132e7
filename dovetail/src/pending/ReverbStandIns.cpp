/*
 * Provides the block work of two reverb modules that add no reverberation: the first scales its
 * input by a dry gain, the second hands the block to PassThrough. Neither keeps any signal from
 * one block to the next.
 */
#include "pending/ReverbStandIns.h"

#include "ModuleTools.h"

namespace Norvane::DovetailEngine {

ConvolutionReverbStandIn::ConvolutionReverbStandIn()
    : UnitModule("ConvolutionReverb", 2, 2, std::vector<std::string>{"Dry", "Wet", "Impulse"})
{
}

bool ConvolutionReverbStandIn::OnProcess(dsp::BlockContext& block)
{
    const float dry = mParameters[kDry].value;
    for (uint32_t c = 0; c < block.numOutputs; ++c) {
        float* out = block.outputs ? block.outputs[c] : nullptr;
        // An output with no matching input is filled with silence instead of being left as it was.
        const float* in = (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
        if (!out)
            continue;
        for (uint32_t i = 0; i < block.frames; ++i)
            out[i] = in ? in[i] * dry : 0.0f;
    }
    return true;
}

AlgoReverbStandIn::AlgoReverbStandIn()
    : UnitModule("AlgoReverb", 2, 2,
                 std::vector<std::string>{"RoomSize", "PreDelay", "Width", "Tone", "Tame", "Gain", "Dry/Wet"})
{
}

bool AlgoReverbStandIn::OnProcess(dsp::BlockContext& block)
{
    PassThrough(block);
    return true;
}

} // namespace Norvane::DovetailEngine
