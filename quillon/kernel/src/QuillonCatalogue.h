#pragma once
// The expander synth's module catalogue: 32 module ids, each of a fixed scope
// (voice, program, global), module kind and instance, with its run of inputs in
// the schedule's 95 input counters and the instance pool it is taken from; the
// output signal codes of every module kind; and the layout of the parameter
// blocks (one record per module id, each starting with a 16-byte header).

#include "ModuleSlots.h"

#include <cstdint>

namespace Norvane::Quillon {

enum Scope : uint8_t { kVoiceScope = 0, kProgramScope = 1, kGlobalScope = 2 };

constexpr int kModuleIds = 32;
constexpr int kInputCounters = 96;
constexpr int kVoiceModuleIds = 15;   // ids 0-14
constexpr int kFirstGlobalId = 27;    // ids 27-31 live in the globals
constexpr int kModulePools = 8;
constexpr int kMaxConnections = 80;
constexpr int kDefaultConnections = 41;
constexpr int kMaxOutputs = 16;

// Module kinds the kernel itself treats apart.
namespace Kind {
constexpr uint8_t ProgramGate = 1;
constexpr uint8_t NoteInput = 2;
constexpr uint8_t Envelope = 6;
constexpr uint8_t OutputStage = 7;
constexpr uint8_t Lfo = 8;
constexpr uint8_t MiniMixer = 9;
constexpr uint8_t Global10 = 10;
constexpr uint8_t Filter = 11;
constexpr uint8_t Chorus = 25;
constexpr uint8_t Delay = 29;
constexpr uint8_t Distortion = 33;
constexpr uint8_t SynthOutput = 37;
constexpr uint8_t KbdFollow = 38;
constexpr uint8_t VoiceModulator = 39;
constexpr uint8_t ProgramHeader = 45;
constexpr uint8_t Multi = 46;
constexpr uint8_t ProgInputs = 47;
constexpr uint8_t ConnectionArea = 50;
constexpr uint8_t Kind55 = 55;
constexpr uint8_t Arpeggio = 62;
constexpr uint8_t Kind63 = 63;
constexpr uint8_t GlobalSettings = 65;
constexpr uint8_t Tuning = 71;
constexpr uint8_t OffsetUnit = 74;
constexpr uint8_t Oscillator = 89;
} // namespace Kind

// Module ids with a fixed role.
namespace Id {
constexpr uint8_t NoteInput = 0;
constexpr uint8_t Env1 = 1;
constexpr uint8_t Env2 = 2;
constexpr uint8_t OutputStage = 3;
constexpr uint8_t Lfo1 = 4;
constexpr uint8_t MiniMixer = 5;
constexpr uint8_t Filter = 6;
constexpr uint8_t KbdFollow = 7;
constexpr uint8_t VoiceModulator = 8;
constexpr uint8_t Offset1 = 10;
constexpr uint8_t Offset2 = 11;
constexpr uint8_t Vco1 = 12;
constexpr uint8_t Vco2 = 13;
constexpr uint8_t SubOsc = 14;
constexpr uint8_t ProgramGate = 15;
constexpr uint8_t Lfo2 = 16;
constexpr uint8_t Chorus = 17;
constexpr uint8_t Delay = 18;
constexpr uint8_t Distortion = 19;
constexpr uint8_t SynthOutput = 20;
constexpr uint8_t ProgramHeader = 21;
constexpr uint8_t ProgInputs = 22;
constexpr uint8_t ConnectionArea = 23;
constexpr uint8_t Arpeggio = 24;
constexpr uint8_t Tuning = 26;
constexpr uint8_t Multi = 28;
} // namespace Id

struct ModuleInfo {
    uint8_t scope;
    uint8_t kind;
    uint8_t instance;
    int8_t inputBase; // -1: no inputs
    uint8_t inputs;
    int8_t pool; // -1: embedded, never taken from a pool
};

// The catalogue row of a module id; ids above 31 have none (null).
const ModuleInfo* ModuleInfoOf(uint32_t id);
// (scope, kind, instance) -> module id, -1 when the address names none.
int ResolveModule(uint32_t scope, uint32_t kind, uint32_t instance);
// The catalogue in the framework's form, for the shared connection code.
const SlotCatalogue& QuillonSlotCatalogue();

// Output signal code of (kind, output), -1 when the kind has no such output.
// Codes 1 and 5 are audio rate, every other code control rate.
int OutputCode(uint32_t kind, uint32_t output);
uint32_t OutputCount(uint32_t kind);
// The kind's codes packed as the kernel keeps them: output i in word 3 - i/10
// at bit 3 * (i mod 10).
void PackedOutputCodes(uint32_t kind, uint32_t out[4]);

// Parameter blocks. A program block holds the records of ids 0-26 at fixed
// offsets; the global block holds the global table (64 words) followed by the
// records of ids 27-31.
constexpr uint32_t kProgramBlockBytes = 12800;
constexpr uint32_t kGlobalTableWords = 64;
constexpr uint32_t kGlobalRecordBytes = 128;
constexpr uint32_t kGlobalBlockBytes = kGlobalTableWords * 4 + 5 * kGlobalRecordBytes;
constexpr uint32_t kRecordHeaderBytes = 16;
constexpr uint32_t kConnectionAreaFirstWord = 6;
constexpr uint32_t kPartWordIndex = 16; // global table word with voice mode and polyphony
// Global table word with part 0's zone setting: bit 24 pitch bend on, bits
// 25-31 its range in semitones (byte 2 the zone's transposition).
constexpr uint32_t kZoneWordIndex = 17;
// The multi module's record (id 28) lies over the global table from word 8
// on: its words 8 + 8 x part and 9 + 8 x part, which its parameters write
// (voice mode, legato, polyphony; bend and transposition), are the part and
// zone words the kernel reads. One place for both: the mapper's writes are
// what the note assignment sees.
constexpr uint32_t kMultiPartWord = 8;
constexpr uint32_t kMultiRecordOffset = 4 * (kPartWordIndex - kMultiPartWord);
static_assert(kZoneWordIndex == kPartWordIndex + 1, "the zone word follows the part word");

// Byte offset of a module id's record in its block (program block for 0-26,
// global block for 27-31); the record's size in bytes. Both 0 for ids above 31.
uint32_t RecordOffset(uint32_t id);
uint32_t RecordBytes(uint32_t id);

} // namespace Norvane::Quillon
