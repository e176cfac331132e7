#include "engine/EngineModules.h"

#include "engine/EngineMemory.h"

#include <cstring>

namespace Norvane::Pelloran {

namespace {

template <class M> void Construct(M* module)
{
    *module = M{};
}

int32_t Allocate(ModuleBase* module, const ModuleAllocation& allocation)
{
    module->voiceCount = allocation.voiceCount < kVoices ? allocation.voiceCount : kVoices;
    module->blockSize = allocation.blockSize;
    module->historyLength = allocation.historyLength;
    if (!module->output)
        module->output =
            AllocateFloats(static_cast<size_t>(kVoices) * (allocation.historyLength + allocation.blockSize));
    return module->output ? 0 : 1;
}

void Render(ModuleBase* module)
{
    ++module->renderCount;
}

void Release(ModuleBase* module)
{
    FreeBuffer(module->output);
}

} // namespace

#define PELLORAN_MODULE_ENTRIES(Name)                                                                                  \
    void Name##Construct(Name##Module* module)                                                                         \
    {                                                                                                                  \
        Construct(module);                                                                                             \
    }                                                                                                                  \
    int32_t Name##Allocate(Name##Module* module, const ModuleAllocation& allocation)                                   \
    {                                                                                                                  \
        const int32_t result = Allocate(module, allocation);                                                           \
        if (result != 0)                                                                                               \
            Release(module);                                                                                           \
        return result;                                                                                                 \
    }                                                                                                                  \
    void Name##SetParameter(Name##Module*, const void*, int32_t) {}                                                    \
    void Name##Render(Name##Module* module)                                                                            \
    {                                                                                                                  \
        Render(module);                                                                                                \
    }                                                                                                                  \
    void Name##Release(Name##Module* module)                                                                           \
    {                                                                                                                  \
        Release(module);                                                                                               \
    }

PELLORAN_MODULE_ENTRIES(Filter)
PELLORAN_MODULE_ENTRIES(Envelope)
PELLORAN_MODULE_ENTRIES(Vca)
PELLORAN_MODULE_ENTRIES(Mixer)
PELLORAN_MODULE_ENTRIES(TriggerDelay)
PELLORAN_MODULE_ENTRIES(Noise)
PELLORAN_MODULE_ENTRIES(Lfo)
PELLORAN_MODULE_ENTRIES(EnvelopeFollower)
PELLORAN_MODULE_ENTRIES(Formant)
PELLORAN_MODULE_ENTRIES(RingModulator)
PELLORAN_MODULE_ENTRIES(FrequencyShifter)
PELLORAN_MODULE_ENTRIES(SampleHold)
PELLORAN_MODULE_ENTRIES(FilterBank)
PELLORAN_MODULE_ENTRIES(Delay)
PELLORAN_MODULE_ENTRIES(Chorus)
PELLORAN_MODULE_ENTRIES(Phaser)
PELLORAN_MODULE_ENTRIES(Sequencer)

#undef PELLORAN_MODULE_ENTRIES

// The oscillator fixes the engine's block and history lengths.
void OscillatorConstruct(OscillatorModule* module)
{
    Construct(module);
}

int32_t OscillatorAllocate(OscillatorModule* module, const ModuleAllocation& allocation)
{
    ModuleAllocation own = allocation;
    own.blockSize = kBlock;
    own.historyLength = kHistoryAt44k;
    const int32_t result = Allocate(module, own);
    if (result != 0)
        Release(module);
    return result;
}

void OscillatorSetParameter(OscillatorModule*, const void*, int32_t) {}

void OscillatorRender(OscillatorModule* module)
{
    Render(module);
}

void OscillatorRelease(OscillatorModule* module)
{
    Release(module);
}

} // namespace Norvane::Pelloran
