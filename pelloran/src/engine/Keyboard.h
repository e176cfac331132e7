#pragma once
// The keyboard inside the modular engine: which voice plays which note, when
// its gates open and close, and the keyboard values the cables can take.
// Every operation is bounded by a few scans of 32 voices and allocates
// nothing; all run between render passes.
#include <cstdint>

namespace Norvane::Pelloran {

struct PelloranEngine;
struct EngineSignal;
struct EngineMessage;

inline constexpr int32_t kLowestNote = 21;
inline constexpr int32_t kHighestNote = 127;

// Gate of a trigger signal for one voice; voice 0's record also keeps the
// any-voice words.
void SetGate(PelloranEngine& engine, EngineSignal& signal, int32_t voice, bool on);
void FollowerTriggerOn(PelloranEngine& engine, int32_t note, int32_t voice, int32_t follower);

void PolyNoteOn(PelloranEngine& engine, int32_t note, int32_t velocity);
void PolyNoteOff(PelloranEngine& engine, int32_t note);
void MonoNoteOn(PelloranEngine& engine, int32_t note, int32_t velocity);
void MonoNoteOff(PelloranEngine& engine, int32_t note);
// Voices in use, 1..32, for the engine and every per-voice module.
void SetVoiceCount(PelloranEngine& engine, int32_t count);

// The keyboard's commands (note, voice mode, bend, pressure, transport,
// hold, voice count, release threshold, voice spread).
void KeyboardCommand(PelloranEngine& engine, const EngineMessage& message, uint32_t code);

} // namespace Norvane::Pelloran
