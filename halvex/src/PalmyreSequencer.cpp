#include "PalmyreSequencer.h"

#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

template <size_t N> bool CopyExact(std::array<float, N>& to, const void* data, uint32_t size)
{
    if (!data || size != N * sizeof(float))
        return false;
    std::memcpy(to.data(), data, size);
    return true;
}

} // namespace

PalmyreSequencer::PalmyreSequencer()
    : dsp::Sequencer("Sequencer", 0, kTracks, {"MatrixPitchState", "MatrixVelocityState"})
{
}

bool PalmyreSequencer::SetPitchData(const void* data, uint32_t size)
{
    return CopyExact(mPitch, data, size);
}

bool PalmyreSequencer::SetVelocityData(const void* data, uint32_t size)
{
    return CopyExact(mVelocity, data, size);
}

PalmyreChain::PalmyreChain()
    : dsp::IGenerator("Chain", 1,
                      {"CurrentSequencerEdited", "State", "SequencerNextToEdit", "CurrentStepData", "PositionInStepData"})
{
    SetParameter(kOnOff, 1.0f);
}

bool PalmyreChain::SetStateData(const void* data, uint32_t size)
{
    return CopyExact(mWeights, data, size);
}

bool PalmyreChain::Generate(dsp::BlockContext& block)
{
    for (uint32_t c = 0; c < block.numOutputs; ++c)
        if (block.outputs && block.outputs[c])
            std::memset(block.outputs[c], 0, block.frames * sizeof(float));
    return true;
}

} // namespace Norvane::PalmyreEngine
