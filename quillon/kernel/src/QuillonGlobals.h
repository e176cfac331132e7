#pragma once
// The kernel-wide record of the expander synth: the framework's globals plus
// the double-buffered parameter blocks (global block and program block, one
// current and one edit copy), the module routine table, the fixed stores and
// the shared silent records that unconnected outputs point at.

#include "KernelGlobals.h"
#include "QuillonCatalogue.h"
#include "QuillonModule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Norvane::Quillon {

class QuillonModulePools;
class QuillonSignalPool;
class QuillonDelayMemory;

struct QuillonKernelGlobals : KernelGlobals {
    QuillonKernelGlobals();

    uint8_t* ProgramBlock(bool edit = false) { return programBlocks[edit ? 1 : 0]; }
    uint8_t* GlobalBlock(bool edit = false) { return globalBlocks[edit ? 1 : 0]; }
    // The record of a module id in the current (or edit) blocks; null above 31.
    uint8_t* Record(uint32_t id, bool edit = false);
    uint32_t GlobalWord(uint32_t index) const
    {
        uint32_t v = 0;
        if (index < kGlobalTableWords)
            std::memcpy(&v, globalBlocks[current] + 4 * index, 4);
        return v;
    }
    // The edit copies are copied into the current blocks.
    void CommitBlocks();

    alignas(16) uint8_t programBlocks[2][kProgramBlockBytes] = {};
    alignas(16) uint8_t globalBlocks[2][kGlobalBlockBytes] = {};
    static constexpr uint32_t current = 0;

    ModuleRoutines routines;
    QuillonModulePools* pools = nullptr;
    QuillonSignalPool* signals = nullptr;
    QuillonDelayMemory* delay = nullptr;
    std::byte* moduleMemory = nullptr;
    uint32_t moduleMemoryBytes = 0;
    float* voiceValues = nullptr; // second per-voice array of 32 floats
    void* host = nullptr;
    uint32_t modeValue = 1;
    bool abort = false;
    uint64_t startStamp = 0;

    // The voice programmer's random choices come from a generator of 0..32767
    // of this instance, started from a seed its state keeps (a new instance
    // starts from kDefaultRandomSeed): a project renders the same each time.
    static constexpr uint32_t kDefaultRandomSeed = 1;
    void SeedRandom(uint32_t seed)
    {
        randomSeed = seed;
        randomState = seed;
    }
    uint32_t NextRandom()
    {
        randomState = randomState * 1103515245u + 12345u;
        return (randomState >> 16) & 0x7FFFu;
    }
    uint32_t randomSeed = kDefaultRandomSeed;
    uint32_t randomState = kDefaultRandomSeed;
    // The tiny denormal-guard noise the voices' output stages share.
    uint32_t outputNoise = 22222u;

    // While the kernel runs the voices' sources, a module may leave the rest
    // of its block here, so that the same work of all voices runs side by
    // side (the filters' recursions) before any output stage reads it.
    // Defer answers false when the list is closed or full: the module then
    // finishes its block at once.
    bool Defer(QuillonModule& module)
    {
        if (!deferring || deferredCount >= kKernelMaxVoices)
            return false;
        deferred[deferredCount++] = &module;
        return true;
    }
    bool deferring = false;
    uint32_t deferredCount = 0;
    QuillonModule* deferred[kKernelMaxVoices] = {};

    // Unconnected control outputs read this record; audio outputs have none.
    SignalItem silentControl;
    alignas(16) float silentAudio[32] = {};
};

} // namespace Norvane::Quillon

namespace Norvane::Quillon {
// Runs what the modules left in the deferred list (nothing without a finish routine).
inline void FinishDeferredWork(QuillonKernelGlobals& g)
{
    if (g.routines.finishDeferred && g.deferredCount > 0)
        g.routines.finishDeferred(g);
    g.deferredCount = 0;
}
// Writes a module record header: owner, counts cleared, instance, kind, the
// written bit with phase 0, scope, id and channel.
void WriteRecordHeader(uint8_t* record, const void* owner, uint32_t id, uint8_t channel);
} // namespace Norvane::Quillon
