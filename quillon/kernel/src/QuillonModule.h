#pragma once
// A module instance of the expander synth's kernel and the switches by module
// kind that start, process and reset it. The kernel does the bookkeeping that
// every kind shares (header flags, output records, delay regions, the program
// gate); the sound of each kind comes from the routine table that the DSP
// modules fill. A kind without a routine does nothing in its block.

#include "ModuleConnection.h"
#include "QuillonCatalogue.h"
#include "SignalPool.h"

#include <cstdint>
#include <cstring>

namespace Norvane::Quillon {

struct QuillonKernelGlobals;
struct QuillonModule;

// What a module's process routine reads: the connections into its inputs (all
// of input 0, then input 1, ...), one source record per connection and the
// count of connections per input.
struct ModuleInputs {
    const ModuleConnection* connections = nullptr;
    SignalItem* const* records = nullptr;
    const int32_t* counts = nullptr;
    uint32_t inputCount = 0;
};

using ProcessRoutine = int32_t (*)(QuillonModule& module, const ModuleInputs& inputs);
using StartRoutine = void (*)(QuillonModule& module, bool keepState);
// The embedded effects and the synth output stage run over sample buffers.
using EffectRoutine = void (*)(QuillonModule& module, const float* inLeft, const float* inRight, float* outLeft,
                               float* outRight);
using RateRoutine = void (*)(QuillonModule& module);
// The note input's note and gate: at a voice start (gate 0), at the restart
// of a stolen voice with its pending note (gate 5), at a release (gate 7) and
// for a glide to another key with the gate left as it is (kNoteGlide).
using NoteRoutine = void (*)(QuillonModule& module, uint32_t key, uint32_t velocity, uint32_t gate);
constexpr uint32_t kNoteGlide = 9;
// An event for a module from the kernel's MIDI handling (the program inputs:
// 0 the bend switch, 1 a bend position).
using EventRoutine = void (*)(QuillonModule& module, uint32_t code, float value);
// The step a module takes after the program's phase 0 (the program inputs).
using PhaseEndRoutine = void (*)(QuillonModule& module);
// Finishes the work that modules have left in the kernel's deferred list (see
// QuillonKernelGlobals::Defer) and empties the list.
using FinishRoutine = void (*)(QuillonKernelGlobals& globals);

// The program's arpeggiator, kept in storage that the program owns: reset
// with its parameter record, fed the program's note words, stepped once per
// block (events[0] the note-off, events[1] the note-on, 0 for none) and
// stopped (answers the note-off of the note it played last, or 0).
using ArpeggiatorReset = void (*)(void* storage, const uint8_t* record);
using ArpeggiatorNote = void (*)(void* storage, uint32_t word, const uint8_t* record);
using ArpeggiatorTick = void (*)(void* storage, uint32_t channel, const uint8_t* record, float sampleRate,
                                 float tempo, uint32_t events[2]);
using ArpeggiatorStop = uint32_t (*)(void* storage, uint32_t channel);

// An embedded effect's block while its switch is off, when nothing of it is
// heard: it moves on what runs block by block (modulation, glides) so that
// switching it on continues where a running effect would be, and lets go of
// what its lines held.
using EffectIdleRoutine = void (*)(QuillonModule& module);

// A block of an effect whose output is not heard, while the program rests:
// when the effect can give the block exactly without running its samples
// (its state as the block would leave it, the outputs as it would write
// them), it does so and answers true; false when the block must run.
using EffectRestRoutine = bool (*)(QuillonModule& module, const float* inLeft, const float* inRight, float* outLeft,
                                   float* outRight);

// Whether an effect that is heard would give a block of silence for a
// silent input, leaving nothing but what its rest routine moves (its lines
// and feedback hold nothing a read can reach): the program may rest with it
// switched on.
using EffectRestsRoutine = bool (*)(const QuillonModule& module);

struct ModuleRoutines {
    ProcessRoutine process[128] = {};
    StartRoutine start[128] = {};
    EffectRoutine effect[128] = {};
    EffectIdleRoutine effectIdle[128] = {};
    EffectRestRoutine effectRest[128] = {};
    EffectRestsRoutine effectRests[128] = {};
    RateRoutine rate[128] = {};
    EventRoutine event[128] = {};
    PhaseEndRoutine endOfPhase[128] = {};
    NoteRoutine note = nullptr;
    FinishRoutine finishDeferred = nullptr;
    ArpeggiatorReset arpeggiatorReset = nullptr;
    ArpeggiatorNote arpeggiatorNote = nullptr;
    ArpeggiatorTick arpeggiatorTick = nullptr;
    ArpeggiatorStop arpeggiatorStop = nullptr;
};

namespace ModuleFlags {
constexpr uint32_t kInstanceShift = 10;
constexpr uint32_t kKindShift = 16;
constexpr uint32_t kGateAny = 1u << 24;
constexpr uint32_t kGateAll = 1u << 25;
constexpr uint32_t kFirstBlock = 1u << 27;
constexpr uint32_t kFresh = 1u << 28;
} // namespace ModuleFlags

// Envelope stages the kernel reads.
constexpr uint32_t kEnvelopeIdle = 1;

struct QuillonModule {
    static constexpr int kStateFloats = 512;

    // The header every kind shares.
    QuillonKernelGlobals* owner = nullptr;
    uint8_t* record = nullptr;
    uint32_t flags = 0;
    uint8_t initialised = 0;
    SignalItem* outputs[kMaxOutputs] = {};

    // Kernel-side state.
    uint8_t moduleId = 0xFF;
    uint32_t recordBytes = 0; // the size of the record of moduleId
    uint8_t pool = 0xFF;
    uint32_t voiceIndex = 0;
    uint32_t processCount = 0;
    float* bus[2] = {};      // output stage: the bus pair it adds into
    uint8_t fadeFlag = 0;    // control byte of the output stage, LFO, mixer and filter
    int32_t delaySlots[4] = {-1, -1, -1, -1};
    uint8_t delaySlotCount = 0;
    uint32_t envelopeStage = kEnvelopeIdle;
    uint32_t voiceState = 0; // voice modulator: the voice's state
    int32_t pendingGate = 0; // program gate
    int32_t nextGate = 0;
    int32_t selectedIndex = -1;
    float firstValue = 0.0f;
    float timeAccumulators[2] = {};
    uint64_t startStamp = 0;
    // The kind's own running state.
    alignas(16) float state[kStateFloats] = {};

    uint32_t Kind() const { return (flags >> ModuleFlags::kKindShift) & 0x7F; }
    uint32_t Instance() const { return (flags >> ModuleFlags::kInstanceShift) & 0x3F; }
    // The record's outgoing-connection count: a module is active when it has one.
    bool Active() const
    {
        if (!record)
            return false;
        uint32_t counts;
        std::memcpy(&counts, record + 8, 4);
        return ((counts >> 6) & 0x3F) != 0;
    }
    uint32_t Scope() const { return record ? record[13] : 0xFF; }
    // Pointer to 32-bit word `index` of the record (null beyond the record).
    // Inline: every module reads its words in every block.
    uint32_t* Word(uint32_t index) const
    {
        if (!record || (index + 1) * 4 > recordBytes)
            return nullptr;
        return reinterpret_cast<uint32_t*>(record + 4 * index);
    }
    float WordFloat(uint32_t index) const
    {
        float v = 0.0f;
        if (const uint32_t* w = Word(index))
            std::memcpy(&v, w, 4);
        return v;
    }
};

// A freshly taken instance: kind bits, fresh flag, outputs reset.
void PrepareTakenModule(QuillonModule& module, QuillonKernelGlobals& globals, uint32_t id, uint32_t pool);
// The module-init switch: binds the record and starts the kind.
// keepState: a re-assigned voice's modules keep their running state.
void StartModule(QuillonModule& module, QuillonKernelGlobals& globals, uint8_t* record, uint32_t id,
                 uint32_t instance, bool keepState);
// The module-process switch; answers the routine's result (negative aborts).
int32_t ProcessModule(QuillonModule& module, const ModuleInputs& inputs);
// Runs an embedded effect or the synth output over buffers; a chorus or delay
// line without its delay regions writes silence.
void ProcessEffect(QuillonModule& module, const float* inLeft, const float* inRight, float* outLeft, float* outRight);
// The block of an embedded effect whose switch is off: its idle routine when
// it has one (the outputs then silent), else ProcessEffect.
void IdleEffect(QuillonModule& module, const float* inLeft, const float* inRight, float* outLeft, float* outRight);
// The block of an effect while the program rests: its rest routine when it
// has one that can stand for the block (true), else ProcessEffect (false).
bool RestEffect(QuillonModule& module, const float* inLeft, const float* inRight, float* outLeft, float* outRight);
// Returns the module's pooled output records, re-points its outputs to the
// shared silent record or none, and frees its delay slots.
void ResetModule(QuillonModule& module, QuillonKernelGlobals& globals);

} // namespace Norvane::Quillon
