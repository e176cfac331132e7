#pragma once
// Numbers shared by the engine, its modules, the patch scheduler and the
// processor: module kinds, voice and buffer sizes, identifier counts.
#include "BlockContext.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

// Module kinds. Kinds 0..20 carry the names of kModuleNames; the others are
// the engine's further modules and the parameter groups without a module.
enum ModuleKind : int32_t {
    kNoModule = 0,
    kOutputSection = 1,
    kGate2 = 2,
    kGate2InputSelector = 3,
    kGate1 = 4,
    kModulatorPartTwo = 5,
    kComplexOscPartTwo = 6,
    kComplexOscPartOne = 7,
    kModulatorPartOne = 8,
    kModulationOscillator = 9,
    kPulser = 10,
    kInverter = 11,
    kRandomVoltage = 12,
    kEnvelope = 13,
    kSequencer = 14,
    kKeyboard = 15,
    kAuxEnvelopeDetector = 16,
    kAuxPreamp = 17,
    kKeyboardPreset = 18,
    kClock = 19,
    kNoise = 20,
    kModEnvelope1 = 21, // 21..25: the five modulation envelopes
    kGravity = 26,
    kVoltageSequencer = 27,
    kNoteSequencer = 28,
    kRouting = 29,
    kInsertEffects = 30,
    kEngineLevel = 31,
    kMixMute = 32,
};

inline constexpr int32_t kKindCount = 33;
inline constexpr int32_t kModEnvelopeCount = 5;
inline constexpr int32_t kVoiceCount = 4;
// Names of kinds 0..20; the last entry stands for their count.
inline constexpr int32_t kModuleNameCount = 22;
extern const char* const kModuleNames[kModuleNameCount];

// Per-voice kinds have one module per voice (2..14 and 32; 29..31 are flagged
// per voice but own no module).
constexpr bool IsPerVoiceKind(int32_t kind)
{
    return (kind >= kGate2 && kind <= kSequencer) || (kind >= kRouting && kind <= kMixMute);
}

// Every engine buffer holds this many samples: the longest block the engine
// runs at once. Longer host blocks are run in pieces of this size.
inline constexpr uint32_t kEngineBufferFrames = 512;
// Below this (-200 dBFS) what a decaying memory still holds counts as silent
// when the engine judges whether it rests: such memories fade over seconds
// more, or circle in rounding at the smallest numbers, without ever reaching
// zero, and nothing of them is heard.
inline constexpr float kRestResidue = 1e-10f;

// Identifiers: 903 engine parameters, the engine's "PresetLoading" and the
// processor's two tool-tip parameters.
inline constexpr uint32_t kEngineParameterCount = 903;
inline constexpr uint32_t kCachedParameterCount = 904; // ids 0..903
inline constexpr uint32_t kProcessorParameterCount = 906;
inline constexpr uint32_t kPresetLoadingId = 903;
inline constexpr uint32_t kToolTipUpdateId = 904;
inline constexpr uint32_t kToolTipTextId = 905;
inline constexpr uint32_t kToolTipTextSize = 256;

// Data parameters.
inline constexpr uint32_t kGuiCommandId = 534;
inline constexpr uint32_t kGravityStateId = 549;
inline constexpr uint32_t kOctaveStateId = 581;
inline constexpr uint32_t kNoteMatrixId = 590;
inline constexpr uint32_t kGuiCommandSize = 28;
inline constexpr uint32_t kGravityStateSize = 320;
inline constexpr uint32_t kOctaveStateSize = 128;

// The block's MIDI events: a count and 12-byte entries {kind, frame offset,
// status, data1, data2, pad}; writers stop at 254.
using EngineMidiQueue = dsp::EventList;
using EngineMidiEvent = dsp::Event;
static_assert(sizeof(EngineMidiEvent) == 12);

} // namespace Norvane::DovetailEngine
