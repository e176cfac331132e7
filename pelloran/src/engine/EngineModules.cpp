/*
 * Gives a module its float and word buffers and the signal records that point into both, or frees
 * all three and reports 1 if one cannot be had.
 */
#include "engine/EngineModules.h"

#include "engine/EngineMemory.h"

namespace Norvane::Pelloran {

void ReleaseModuleOutputs(ModuleBase* module)
{
    FreeBuffer(module->output);
    FreeBuffer(module->words);
    FreeRecords(module->signals);
    module->signals = nullptr;
}

int32_t AllocateModuleOutputs(ModuleBase* module, const ModuleAllocation& allocation)
{
    module->voiceCount = allocation.voiceCount < kVoices ? allocation.voiceCount : kVoices;
    module->blockSize = allocation.blockSize;
    module->historyLength = allocation.historyLength;
    const int32_t length = allocation.historyLength + allocation.blockSize;
    // Sized by kVoices even when voiceCount is lower, which keeps the record index o * kVoices + v
    // fixed.
    const size_t records = static_cast<size_t>(module->outputCount) * kVoices;
    if (records == 0)
        return 0;
    // Buffers already held keep their old length, so release them before asking for a longer
    // history or block.
    if (!module->output)
        module->output = AllocateFloats(records * length);
    if (!module->words)
        module->words = AllocateInts(records * length);
    if (!module->signals && module->output && module->words)
        module->signals = static_cast<VoiceSignal*>(AllocateRecords(records, sizeof(VoiceSignal)));
    if (!module->output || !module->words || !module->signals) {
        ReleaseModuleOutputs(module);
        return 1;
    }
    for (size_t r = 0; r < records; ++r) {
        VoiceSignal& s = module->signals[r];
        s = VoiceSignal{};
        s.kind = module->outputKinds[r / kVoices];
        s.historyLength = allocation.historyLength;
        s.blockSize = allocation.blockSize;
        // Points past the history, so negative indices reach older samples: with H = 9 and N = 44,
        // record 2 starts at 2 * 53 + 9 = 115.
        s.samples = module->output + r * length + allocation.historyLength;
        s.data = module->words + r * length + allocation.historyLength;
    }
    return 0;
}

} // namespace Norvane::Pelloran
