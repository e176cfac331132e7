#include "engine/EngineModules.h"

#include "engine/EngineMemory.h"

#include <initializer_list>

namespace Norvane::Pelloran {

namespace {

constexpr int32_t S = kSignalSamples;
constexpr int32_t P = kSignalPeriod;
constexpr int32_t T = kSignalTrigger;

template <class M> void Construct(M* module, std::initializer_list<int32_t> kinds)
{
    *module = M{};
    for (int32_t kind : kinds)
        module->outputKinds[module->outputCount++] = kind;
}

} // namespace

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
    const size_t records = static_cast<size_t>(module->outputCount) * kVoices;
    if (records == 0)
        return 0;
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
        s.samples = module->output + r * length + allocation.historyLength;
        s.data = module->words + r * length + allocation.historyLength;
    }
    return 0;
}

namespace {

void Render(ModuleBase* module)
{
    ++module->renderCount;
}

void Record(ModuleBase* module, const void* parameters, int32_t subCode)
{
    module->lastSubCode = subCode;
    module->lastParameters = parameters;
}

} // namespace

#define PELLORAN_MODULE_ENTRIES(Name, ...)                                                                             \
    void Name##Construct(Name##Module* module)                                                                         \
    {                                                                                                                  \
        Construct(module, {__VA_ARGS__});                                                                              \
    }                                                                                                                  \
    int32_t Name##Allocate(Name##Module* module, const ModuleAllocation& allocation)                                   \
    {                                                                                                                  \
        return AllocateModuleOutputs(module, allocation);                                                                           \
    }                                                                                                                  \
    void Name##SetParameter(Name##Module* module, const void* parameters, int32_t subCode)                             \
    {                                                                                                                  \
        Record(module, parameters, subCode);                                                                           \
    }                                                                                                                  \
    void Name##Render(Name##Module* module)                                                                            \
    {                                                                                                                  \
        Render(module);                                                                                                \
    }                                                                                                                  \
    void Name##Release(Name##Module* module)                                                                           \
    {                                                                                                                  \
        ReleaseModuleOutputs(module);                                                                  \
    }

// Outputs by kind, in source-number order.
PELLORAN_MODULE_ENTRIES(Formant, S)

#undef PELLORAN_MODULE_ENTRIES


} // namespace Norvane::Pelloran
