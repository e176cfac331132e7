// Voices (one sounding key) and partial voices (one partial of one key).
#pragma once

#include "TyndalEnvelope.h"
#include "TyndalFrameSequence.h"
#include "TyndalLfo.h"
#include "TyndalOscillator.h"
#include "TyndalRepeat.h"
#include "TyndalState.h"
#include "TyndalVoicePools.h"

#include <atomic>

namespace Tyndal {

struct TyndalVoice;

struct TyndalPartialVoice {
    TyndalPartialVoice* next = nullptr; // free list of the pool
    int identity = 0;
    TyndalPartialVoice* prev[1] = {};
    TyndalPartialVoice* nextIn[1] = {};
    bool inList[1] = {};

    TyndalVoice* voice = nullptr;
    int partial = 0;
    TyndalPartial* record = nullptr;
    TyndalEnvelope volumeEnvelope;
    TyndalEnvelope indexEnvelope;
    TyndalSmoother gainLeft, gainRight, index;
    TyndalGlide glide;
    int oscillators = 1;
    float chorusGain = 1.0f;
    int controlStep = 44;
    int controlBlock = 220;
    uint32_t lfoSeed = 0;
    int starts = 0; // full starts, for the retrigger rules
    TyndalOscillator osc[4];
    TyndalFrameState frame;
    TyndalVibrato vibrato;
    TyndalTremolo tremolo;
    float pitchTarget = 4864.0f;
    float keyFactor = 1.0f; // keyboard-envelope factor of the voice's key
    bool busy = false;
    bool forcedRelease = false;
    // A scheduled restart (voice clock; INT32_MAX none): a full restart, or
    // from the same envelopes (a repeat's partial restart, or an attack from
    // the level a delayed re-attack reached).
    // kReleaseHeld: a repeat's trigger that waits out the envelope delay,
    // then damps and restarts 5 ms later without the delay.
    enum RestartKind : int32_t { kRestartPartial = 0, kRestartFull, kRestartAttack, kReleaseHeld, kRestartUndelayed };
    int32_t restartAt = INT32_MAX;
    int32_t restartKind = kRestartPartial;
    std::atomic<uint32_t> changeWord{0};
};

// List slots of a voice.
enum : int { kVoiceSlotActive = 0, kVoiceSlotGroup, kVoiceSlotHeld, kVoiceSlotKey, kVoiceSlots };

struct TyndalVoiceGroup;

struct TyndalVoice {
    TyndalVoice* next = nullptr; // free list of the pool
    int identity = 0;
    TyndalVoice* prev[kVoiceSlots] = {};
    TyndalVoice* nextIn[kVoiceSlots] = {};
    bool inList[kVoiceSlots] = {};

    enum KeyState : int32_t { kHeld = 1, kReleased = 2 };
    float velocity = 0.0f;
    float releaseVelocity = 0.0f;
    float polyPressure = 0.0f;
    int32_t keyState = kReleased;
    int32_t parity = 0;
    int32_t note = -1;
    int32_t velocityInt = 0;
    uint32_t oscillatorMasks[2] = {};
    bool stale = false;
    std::atomic<uint32_t> changeWord{0};
    bool mono = false;
    bool legato = false;
    bool midiSent = false;
    bool displayed = false;
    bool retarget = false; // partial voices handed over: new key targets at the restart
    int32_t clock = 0;
    // Repeat: the re-strike clock, and the voice-clock time of a scheduled restart.
    bool repeating = false;
    TyndalRepeatClock repeatClock;
    int32_t restartDue = INT32_MAX;
    int32_t stamp = 0; // arpeggio pass the voice last played in
    float pitch = 4864.0f; // current key pitch (gliding under portamento), pitch units
    float keyTarget = 4864.0f; // the key's own pitch
    TyndalGlide portamento;
    int controlStep = 44;
    int controlBlock = 220;
    TyndalList<TyndalPartialVoice, 0> partials; // sounding
    TyndalList<TyndalPartialVoice, 0> finished; // silent, kept
    TyndalTimbre* timbre = nullptr;
    TyndalVoiceGroup* group = nullptr;
};

struct TyndalVoiceGroup {
    TyndalList<TyndalVoice, kVoiceSlotGroup> all;
    TyndalList<TyndalVoice, kVoiceSlotHeld> held; // most recently pressed first
    TyndalList<TyndalVoice, kVoiceSlotKey> keys[128];
    TyndalVoice* current = nullptr;
    int toggle = 0;
    // The arpeggio over the held keys (poly voices).
    bool arpRunning = false;
    TyndalVoice* arpCurrent = nullptr;
    TyndalRepeatClock arpClock;
    int32_t arpStep = 0;       // pass counter (stamps)
    int32_t arpSteps = 0;      // steps taken, for observers
    bool arpRepeat = false;    // repeat on when the arpeggio started
    TyndalArpeggioState arpState;
    bool arpPlayed[128] = {};  // random pattern: keys played in this cycle
    float lastPitch = 0.0f; // the displayed voice's pitch: where portamento starts
    bool hasLastPitch = false;
    TyndalVoice* arpMono = nullptr;   // mono modes: the voice holding the sounding partial voices
    TyndalVoice* midiVoice = nullptr; // the voice whose MIDI-out note-on was sent last
};

// Voice change-word bits.
constexpr uint32_t kVoiceVelocityChanged = 0x1;
constexpr uint32_t kVoiceReleaseChanged = 0x2;
constexpr uint32_t kVoicePressureChanged = 0x4;

} // namespace Tyndal
