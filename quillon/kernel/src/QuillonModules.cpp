/*
 * Carries a module instance through its life: taken, started, processed once per block and reset.
 * The kind held in the flags selects both the bookkeeping here and the routine called from the
 * kernel's table, so the flags must be set before anything that asks for the kind.
 * PrepareTakenModule comes first and gives the outputs a defined state, StartModule binds the
 * record and takes delay lines, and the process functions then drop the first-block and fresh
 * flags after each block. ResetModule gives back the pooled records and delay slots that the
 * instance holds.
 */
#include "QuillonGlobals.h"
#include "QuillonModule.h"
#include "QuillonPools.h"
#include "ZeroBlock.h"

#include <chrono>
#include <cstring>

namespace Norvane::Quillon {

namespace {

// Reads the steady clock, which does not jump when the system time is changed, so differences
// between two readings stay meaningful.
uint64_t NowMicros()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Kinds that keep output records; the output stage writes into the bus pair instead.
bool KeepsOutputs(uint32_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 6:
    case 8:
    case 9:
    case 11:
    case 25:
    case 29:
    case 33:
    case 37:
    case 38:
    case 39:
    case 47:
    case 74:
    case 89:
        return true;
    default:
        return false;
    }
}

// Overwrites the pointers without returning what they pointed at, so pooled records must be given
// back first. Control outputs get the shared silent record, so readers find a value there; audio
// outputs and unused places become null.
void PointOutputsAtSilence(QuillonModule& m, QuillonKernelGlobals& g)
{
    const uint32_t kind = m.Kind();
    const uint32_t n = KeepsOutputs(kind) ? OutputCount(kind) : 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kMaxOutputs); ++i) {
        const int code = i < n ? OutputCode(kind, i) : -1;
        m.outputs[i] = code < 0 || IsAudioSignalCode(static_cast<uint32_t>(code)) ? nullptr : &g.silentControl;
    }
}

// Sets each index to -1 after freeing it, so a second call does nothing and cannot free a slot
// that has gone to another module meanwhile.
void FreeDelaySlots(QuillonModule& m, QuillonKernelGlobals& g)
{
    for (int32_t& slot : m.delaySlots) {
        if (slot >= 0 && g.delay)
            g.delay->Free(slot);
        slot = -1;
    }
    m.delaySlotCount = 0;
}

// Frees the old lines first, so a restarted effect does not pile up slots. The bank comes from
// record byte 15, counted from one: 0 and 1 both give bank 0, 2 gives bank 1. The record must
// therefore be bound before this call.
void TakeDelaySlots(QuillonModule& m, QuillonKernelGlobals& g, uint32_t kind, uint32_t count)
{
    FreeDelaySlots(m, g);
    if (!g.delay)
        return;
    // Lines come from the bank of the module's program.
    const uint32_t bank = m.record ? (m.record[15] > 0 ? m.record[15] - 1u : 0u) : 0u;
    // A refused request leaves -1 in its place and is not counted. A slot can also be granted
    // without memory behind it, so the count does not prove that the lines are usable;
    // HasAllRegions tells that.
    for (uint32_t i = 0; i < count; ++i) {
        m.delaySlots[i] = g.delay->Allocate(kind, bank, static_cast<uint32_t>(m.moduleId));
        if (m.delaySlots[i] >= 0)
            ++m.delaySlotCount;
    }
}

bool HasAllRegions(const QuillonModule& m, const QuillonKernelGlobals& g, uint32_t count)
{
    if (!g.delay)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const DelaySlot* s = g.delay->Slot(m.delaySlots[i]);
        if (!s || !s->region)
            return false;
    }
    return true;
}

// Leaves the envelope stage, time accumulators, gates and selected index alone; kinds that need
// those reset do it themselves in StartModule.
void ClearKindState(QuillonModule& m)
{
    std::memset(m.state, 0, sizeof(m.state));
    m.firstValue = 0.0f;
}

} // namespace

void PrepareTakenModule(QuillonModule& m, QuillonKernelGlobals& g, uint32_t id, uint32_t pool)
{
    const ModuleInfo* info = ModuleInfoOf(id);
    m.owner = &g;
    m.moduleId = static_cast<uint8_t>(id);
    m.recordBytes = id < static_cast<uint32_t>(kModuleIds) ? RecordBytes(id) : 0u;
    m.pool = static_cast<uint8_t>(pool);
    // Replaces all flags, so instance and gate bits of an earlier use are gone. Kind 6 gives
    // 0x10060000; an unknown id gives kind 0.
    m.flags = (info ? static_cast<uint32_t>(info->kind) : 0u) << ModuleFlags::kKindShift | ModuleFlags::kFresh;
    PointOutputsAtSilence(m, g);
}

// Binds the record, size and kind before the switch, because the delay lines read their bank from
// the record. The kind's own start routine runs last and finds the shared state ready.
void StartModule(QuillonModule& m, QuillonKernelGlobals& g, uint8_t* record, uint32_t id, uint32_t instance,
                 bool keepState)
{
    const ModuleInfo* info = ModuleInfoOf(id);
    const uint32_t kind = info ? info->kind : 0;
    m.owner = &g;
    m.record = record;
    m.moduleId = static_cast<uint8_t>(id);
    m.recordBytes = id < static_cast<uint32_t>(kModuleIds) ? RecordBytes(id) : 0u;
    // Exchanges only the kind and instance fields and adds the first-block flag; the fresh and
    // gate bits pass through. Kind 6 with instance 3 adds 0x08060C00. Instances wrap at 64, so 64
    // is stored as 0.
    m.flags = (m.flags & ~(0x7Fu << ModuleFlags::kKindShift | 0x3Fu << ModuleFlags::kInstanceShift)) |
              kind << ModuleFlags::kKindShift | (instance & 0x3F) << ModuleFlags::kInstanceShift |
              ModuleFlags::kFirstBlock;
    m.initialised = keepState ? 1 : 0;
    switch (kind) {
    case Kind::NoteInput:
    case Kind::Lfo:
    case Kind::MiniMixer:
    case Kind::Filter:
        if (!keepState) {
            ClearKindState(m);
            // Must follow the clearing, which sets this value to 0; the same holds for the
            // filter's 2.0 below.
            if (kind == Kind::NoteInput)
                m.firstValue = -1.0f;
            if (kind == Kind::Filter) {
                m.firstValue = 2.0f;
                m.startStamp = NowMicros() - g.startStamp;
            }
        }
        break;
    // Clears whatever keepState says, including both queued gate steps, so a gate left from before
    // the start is not played.
    case Kind::ProgramGate:
    case Kind::SynthOutput:
        ClearKindState(m);
        m.pendingGate = m.nextGate = 0;
        break;
    case Kind::VoiceModulator:
        m.selectedIndex = -1;
        break;
    case Kind::Envelope:
        if (!keepState)
            m.envelopeStage = kEnvelopeIdle;
        break;
    // Takes four lines of kind 1, which is all that one bank has of them. A second chorus in the
    // same bank gets slots without regions and is silent. The delay below likewise uses up both
    // regions of kind 2.
    case Kind::Chorus:
        ClearKindState(m);
        TakeDelaySlots(m, g, 1, 4);
        break;
    case Kind::Delay:
        ClearKindState(m);
        TakeDelaySlots(m, g, 2, 2);
        break;
    case Kind::Oscillator:
        if (!keepState)
            ClearKindState(m);
        // Zeroed even when the voice keeps its other oscillator state.
        m.timeAccumulators[0] = m.timeAccumulators[1] = 0.0f;
        break;
    default:
        // 38, 63 and 74 get their header only; 7, 33 and 47 start in their routine.
        break;
    }
    if (kind < 128 && g.routines.start[kind])
        g.routines.start[kind](m, keepState);
}

int32_t ProcessModule(QuillonModule& m, const ModuleInputs& inputs)
{
    const uint32_t kind = m.Kind();
    int32_t result = 0;
    ++m.processCount;
    QuillonKernelGlobals* g = m.owner;
    // The gate is a queue of two steps, one per block. With pending 1 and next 2, the first block
    // writes 1.0, the second 0.0 and the third changes nothing, since a pending 0 leaves the
    // output as it is.
    if (kind == Kind::ProgramGate) {
        const float value = m.pendingGate == 2 ? 0.0f : 1.0f;
        if (m.pendingGate != 0) {
            // The pool test keeps the gate value out of the shared silent record, which other
            // modules read too.
            if (m.outputs[0] && m.outputs[0]->FromPool())
                for (int i = 0; i < 4; ++i)
                    m.outputs[0]->data[i] = value;
            m.firstValue = value;
        }
        m.pendingGate = m.nextGate;
        m.nextGate = 0;
    } else if ((kind == Kind::Chorus || kind == Kind::Delay) && inputs.counts == nullptr) {
        for (int o = 0; o < 2; ++o)
            if (m.outputs[o])
                std::memset(m.outputs[o]->data, 0, sizeof(m.outputs[o]->data));
    } else if (g && kind < 128 && g->routines.process[kind]) {
        result = g->routines.process[kind](m, inputs);
    }
    // Cleared only after the routine has run, so that it can still see that this is its first
    // block.
    m.flags &= ~(ModuleFlags::kFirstBlock | ModuleFlags::kFresh);
    return result;
}

// Works on blocks of 32 samples per channel. A chorus or delay lacking any region gives silence,
// while a kind without an effect routine passes its input through. That path uses memcpy, so input
// and output buffers must not overlap.
void ProcessEffect(QuillonModule& m, const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    const uint32_t kind = m.Kind();
    QuillonKernelGlobals* g = m.owner;
    const uint32_t needed = kind == Kind::Chorus ? 4u : kind == Kind::Delay ? 2u : 0u;
    if (needed > 0 && (!g || !HasAllRegions(m, *g, needed))) {
        std::memset(outLeft, 0, 32 * sizeof(float));
        std::memset(outRight, 0, 32 * sizeof(float));
    } else if (g && kind < 128 && g->routines.effect[kind]) {
        g->routines.effect[kind](m, inLeft, inRight, outLeft, outRight);
    } else {
        std::memcpy(outLeft, inLeft, 32 * sizeof(float));
        std::memcpy(outRight, inRight, 32 * sizeof(float));
    }
    ++m.processCount;
    m.flags &= ~(ModuleFlags::kFirstBlock | ModuleFlags::kFresh);
}

void IdleEffect(QuillonModule& m, const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    const uint32_t kind = m.Kind();
    QuillonKernelGlobals* g = m.owner;
    // The effect routine is asked for as well: without one, ProcessEffect passes the input
    // through, and silence here would cut the signal off.
    if (!g || kind >= 128 || !g->routines.effectIdle[kind] || !g->routines.effect[kind]) {
        ProcessEffect(m, inLeft, inRight, outLeft, outRight);
        return;
    }
    const uint32_t needed = kind == Kind::Chorus ? 4u : kind == Kind::Delay ? 2u : 0u;
    // With a region missing the idle routine is skipped, but the output is still silent and the
    // block still counted.
    if (needed == 0 || HasAllRegions(m, *g, needed))
        g->routines.effectIdle[kind](m);
    ZeroBlock(outLeft);
    ZeroBlock(outRight);
    ++m.processCount;
    m.flags &= ~(ModuleFlags::kFirstBlock | ModuleFlags::kFresh);
}

bool RestEffect(QuillonModule& m, const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    const uint32_t kind = m.Kind();
    QuillonKernelGlobals* g = m.owner;
    const uint32_t needed = kind == Kind::Chorus ? 4u : kind == Kind::Delay ? 2u : 0u;
    // The order matters: the rest routine is called last, once its regions are known to exist. If
    // it answers false the same block runs in full, so it must not have moved its state by then.
    // ProcessEffect does its own counting, hence the early return.
    if (!g || kind >= 128 || !g->routines.effectRest[kind] || (needed > 0 && !HasAllRegions(m, *g, needed)) ||
        !g->routines.effectRest[kind](m, inLeft, inRight, outLeft, outRight)) {
        ProcessEffect(m, inLeft, inRight, outLeft, outRight);
        return false;
    }
    ++m.processCount;
    m.flags &= ~(ModuleFlags::kFirstBlock | ModuleFlags::kFresh);
    return true;
}

void ResetModule(QuillonModule& m, QuillonKernelGlobals& g)
{
    // Records go back before the pointers are overwritten below, or they would be lost to the
    // pool. The shared silent record fails the pool test and is left alone.
    for (SignalItem*& out : m.outputs) {
        if (out && out->FromPool() && g.signals)
            g.signals->Return(out);
    }
    PointOutputsAtSilence(m, g);
    FreeDelaySlots(m, g);
    m.selectedIndex = -1;
}

} // namespace Norvane::Quillon
