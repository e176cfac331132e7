#pragma once
// The program's arpeggiator: the list of held notes in slot order, a step
// clock advanced once per kernel block, and the orders up, down, up/down and
// random over one to eight octaves, with hold. Note events are the kernel's
// 32-bit words: byte 0 event code (18, or 101 for the alternate code), byte 1
// status, byte 2 note, byte 3 velocity.

#include <cstdint>

namespace Norvane::Quillon::Modules {

struct ArpeggioSettings {
    float syncedRate = 1.0f; // steps per beat
    float freeRate = 60.0f;  // steps per second x 15
    uint32_t flags = 0;      // bit 0 on, 1 sync, 2-4 order, 5-7 octaves - 1, 11 hold
    bool On() const { return flags & 1u; }
    bool Sync() const { return flags & 2u; }
    uint32_t Order() const { return (flags >> 2) & 7u; }
    uint32_t Octaves() const { return ((flags >> 5) & 7u) + 1; }
    bool Hold() const { return flags & (1u << 11); }
    // Words 4-6 of the arpeggiator's parameter record.
    static ArpeggioSettings FromRecord(const uint8_t* record);
};

struct ArpeggioStep {
    uint32_t noteOff = 0; // 0: nothing to send
    uint32_t noteOn = 0;
};

class Arpeggiator {
  public:
    static constexpr int kSlots = 32;
    static constexpr uint8_t kNone = 255;

    void Reset();
    void NoteInput(uint32_t event, const ArpeggioSettings& settings);
    // One kernel block of the step clock at `sampleRate` and `tempo`.
    ArpeggioStep Tick(uint32_t channel, const ArpeggioSettings& settings, float sampleRate, float tempo);
    void SetHoldSeen(bool hold) { mHoldSeen = hold; }
    // The note-off of the note played last (0 when none); nothing sounds after.
    uint32_t Stop(uint32_t channel);

    bool Running() const { return mRunning; }
    uint8_t NoteCount() const { return mCount; }
    uint8_t KeysDown() const { return mKeysDown; }
    uint8_t CurrentNote() const { return mCurrent; }
    float StepClock() const { return mClock; }

  private:
    struct Slot {
        uint8_t note, velocity, presses, flags; // flags bit 0 alternate code, bit 1 released while held
    };
    void Rebuild();
    void EmptyList();
    void Advance(const ArpeggioSettings& settings);
    uint32_t Event(uint8_t code, uint8_t status, uint8_t note, uint8_t velocity) const;

    uint8_t mCount = 0;
    uint8_t mKeysDown = 0;
    bool mRunning = false;
    bool mUp = true;
    bool mFirstStep = true;
    bool mAlternate = false;
    bool mHoldSeen = false;
    uint32_t mOrdered[kSlots] = {};
    Slot mSlots[kSlots] = {};
    int8_t mPosition = 0;
    int8_t mOctave = 0;
    uint8_t mCurrent = kNone;
    uint8_t mCurrentBase = kNone;
    uint8_t mCurrentVelocity = 0;
    float mClock = 0.5f;
    uint32_t mRandom = 0x1234567u;
};

} // namespace Norvane::Quillon::Modules
