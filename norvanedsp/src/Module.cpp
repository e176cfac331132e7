/*
 * Wraps the derived class's hooks in a fixed order: prepare, then reset, and processing only when
 * the block's channel counts fit.
 */
#include "Module.h"

namespace Norvane::dsp {

Module::Module(std::string name, uint32_t numInputs, uint32_t numOutputs)
    : mName(std::move(name)), mNumInputs(numInputs), mNumOutputs(numOutputs)
{
}

Module::~Module() = default;

void Module::Prepare(float sampleRate, uint32_t blockSize)
{
    OnPrepare(sampleRate, blockSize);
    Reset();
}

void Module::Reset()
{
    OnReset();
}

bool Module::Process(BlockContext& block)
{
    // A block with fewer channels than declared still passes.
    if (block.numInputs > mNumInputs || block.numOutputs > mNumOutputs)
        return false;
    return OnProcess(block);
}

} // namespace Norvane::dsp
