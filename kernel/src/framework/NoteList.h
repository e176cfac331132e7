#pragma once
// The notes of one program: up to 32 entries linked from the first (A) to the
// last (B). Voice modes 2 and 3 keep the list sorted by key (A lowest, B
// highest); the other modes keep arrival order (A oldest, B newest). Index 127
// stands for no entry in every link. Keys above 127 are ignored.

#include "KernelTypes.h"

#include <cstdint>

namespace Norvane {

enum NoteState : uint8_t {
    kNoteOn = 1,
    kNoteStolen = 2, // on again by stealing or retrigger
    kNoteReleased = 4,
    kNoteHandOver = 5, // mono hand-over to a new priority key
};

struct NoteEntry {
    bool inUse = false;
    uint8_t state = 0;
    bool changed = false;
    bool first = false;  // no note sounded before it
    bool marker = false; // the word came as message 101
    uint8_t next = kNoIndex;
    uint8_t previous = kNoIndex;
    uint8_t key = 0;
    uint8_t velocity = 0;
    uint8_t count = 0; // same-key count
    uint8_t owed = 0;  // voices still owed to the note
    uint32_t voiceMask = 0;
};

class NoteList {
  public:
    static constexpr int kEntries = 32;
    NoteList() { Clear(0); }

    void Clear(uint8_t programIndex);

    uint8_t First() const { return mFirst; }
    uint8_t Last() const { return mLast; }
    uint8_t Count() const { return mCount; }
    NoteEntry& Entry(uint8_t index) { return mEntries[index]; }
    const NoteEntry& Entry(uint8_t index) const { return mEntries[index]; }

    uint8_t Find(uint32_t key) const;
    uint8_t Find(uint32_t key, uint8_t state) const;
    uint8_t FirstReleased() const;
    void MoveToNewest(uint8_t index);
    // A free entry linked as the newest; kNoIndex at 32 entries.
    uint8_t TakeNewest();
    // A free entry linked before the first entry with a greater key.
    uint8_t InsertSorted(uint32_t key);
    int32_t Release(uint8_t index);
    int32_t ReleaseKey(uint32_t key);
    int32_t Release(const NoteEntry* entry);
    // Clears the voice's bit in every entry and frees the entries left without voices.
    int32_t ReleaseVoiceBit(uint32_t voice);

    uint8_t heldNotes = 0;
    uint8_t phase = 0;
    uint8_t programIndex = 0;
    uint8_t changedCount = 0;
    uint32_t voiceMask = 0;
    uint8_t pendingProgramMessage = 0;

  private:
    void Link(uint8_t index, uint8_t before);
    void Unlink(uint8_t index);

    uint8_t mFreeHead = 0;
    uint8_t mFirst = kNoIndex;
    uint8_t mLast = kNoIndex;
    uint8_t mCount = 0;
    NoteEntry mEntries[kEntries];
};

} // namespace Norvane
