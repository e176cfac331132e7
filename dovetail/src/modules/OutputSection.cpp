#include "modules/OutputSection.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cstring>

namespace Norvane::DovetailEngine {

OutputSection::OutputSection()
    : UnitModule("OutputSection", 1, 3,
                 Slots{LinearSlot("Reverberation", 0.0f, 1.0f), LinearSlot("ReverberationModulation", -1.0f, 1.0f),
                       RawSlot("ReverberationType"), SteppedSlot("ReverberationActive", 2),
                       LinearSlot("MasterVolume", 0.0f, 1.0f)})
{
    for (uint32_t s = 0; s < kInsertSlotCount; ++s)
        mInserts[s] = std::make_unique<InsertFx>(static_cast<int>(s + 1));
}

OutputSection::~OutputSection() = default;

bool OutputSection::UpdateParameters(dsp::BlockContext&)
{
    return true;
}

std::string OutputSection::GetInsertFxParameterName(uint32_t slot, uint32_t index)
{
    if (slot >= kInsertSlotCount || index >= mInserts[slot]->GetNumParameters())
        return {};
    return mInserts[slot]->GetParameterFullName(index);
}

void OutputSection::OnPrepare(float sampleRate, uint32_t blockSize)
{
    for (auto& insert : mInserts)
        insert->Prepare(sampleRate, blockSize);
}

void OutputSection::OnReset()
{
    for (auto& insert : mInserts)
        insert->Reset();
}

bool OutputSection::OnProcess(dsp::BlockContext& block)
{
    // The mixer and effects are not in yet: the voice sum reaches every output.
    const float* in = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    for (uint32_t c = 0; c < block.numOutputs; ++c) {
        float* out = block.outputs ? block.outputs[c] : nullptr;
        if (!out)
            continue;
        if (in)
            std::memmove(out, in, block.frames * sizeof(float));
        else
            std::memset(out, 0, block.frames * sizeof(float));
    }
    return true;
}

} // namespace Norvane::DovetailEngine
