#pragma once
// Small block helpers of the engine's modules.
#include "BlockContext.h"

#include <algorithm>
#include <cstring>

namespace Norvane::DovetailEngine {

// Writes zeros to every output channel of the block.
inline void ClearOutputs(const dsp::BlockContext& block)
{
    if (!block.outputs)
        return;
    for (uint32_t c = 0; c < block.numOutputs; ++c)
        if (block.outputs[c])
            std::memset(block.outputs[c], 0, block.frames * sizeof(float));
}

// Copies input c to output c where both exist; other outputs are cleared.
inline void PassThrough(const dsp::BlockContext& block)
{
    if (!block.outputs)
        return;
    for (uint32_t c = 0; c < block.numOutputs; ++c) {
        float* out = block.outputs[c];
        if (!out)
            continue;
        const float* in = (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
        if (!in)
            std::memset(out, 0, block.frames * sizeof(float));
        else if (in != out)
            std::memmove(out, in, block.frames * sizeof(float));
    }
}

} // namespace Norvane::DovetailEngine
