#pragma once
// The note ring of the block-of-N engines: the note events that arrive
// between two engine blocks, read in order by the next block. An entry is the
// key of a note-on, minus the key of a note-off, or -1 for all notes off,
// each with its velocity.
//
// It holds kCapacity - 1 = 255 pending events, more than the 254 events of a
// block that the engines' event lists take, so every event of a host block
// gets in. Should it fill all the same, a release is never the event lost: a
// note-on is refused, a note-off takes the place of the latest pending
// note-on (of its own key when there is one; a note that is then never
// started needs no release), and an all-notes-off replaces everything
// pending.
//
// One thread at a time (the engines' block thread); nothing allocates.
#include <cstdint>

namespace Norvane::Legacy {

class NoteRing {
  public:
    static constexpr int32_t kCapacity = 256;
    static constexpr int32_t kAllNotesOff = -1;

    void Clear()
    {
        for (int32_t i = 0; i < kCapacity; ++i) {
            mEntries[i] = kAllNotesOff;
            mVelocities[i] = 0;
        }
        mWrite = mRead = 0;
    }
    int32_t Pending() const { return (mWrite - mRead) & kMask; }
    bool Empty() const { return mWrite == mRead; }

    // False when the event was refused (a note-on, or a note-off with no
    // note-on pending, while the ring is full).
    bool Push(int32_t entry, int32_t velocity)
    {
        if (Pending() == kCapacity - 1) {
            if (entry == kAllNotesOff)
                mRead = mWrite;
            else if (entry > 0 || !DropLatestNoteOn(-entry))
                return false;
        }
        mEntries[mWrite] = entry;
        mVelocities[mWrite] = velocity;
        mWrite = (mWrite + 1) & kMask;
        return true;
    }

    // The oldest pending event; false when none is.
    bool Pop(int32_t& entry, int32_t& velocity)
    {
        if (Empty())
            return false;
        entry = mEntries[mRead];
        velocity = mVelocities[mRead];
        mRead = (mRead + 1) & kMask;
        return true;
    }

    // The event `k` places after the oldest pending one (tests).
    int32_t EntryAt(int32_t k) const { return mEntries[(mRead + k) & kMask]; }
    int32_t VelocityAt(int32_t k) const { return mVelocities[(mRead + k) & kMask]; }

  private:
    static constexpr int32_t kMask = kCapacity - 1;

    // Removes the latest pending note-on of `key`, or else the latest of any
    // key; false when no note-on is pending.
    bool DropLatestNoteOn(int32_t key)
    {
        int32_t found = -1;
        for (int32_t k = Pending(); k-- > 0;) {
            const int32_t at = (mRead + k) & kMask;
            if (mEntries[at] == key) {
                found = at;
                break;
            }
            if (found < 0 && mEntries[at] > 0)
                found = at;
        }
        if (found < 0)
            return false;
        // The later events move up one place.
        for (int32_t at = found; ((at + 1) & kMask) != mWrite; at = (at + 1) & kMask) {
            mEntries[at] = mEntries[(at + 1) & kMask];
            mVelocities[at] = mVelocities[(at + 1) & kMask];
        }
        mWrite = (mWrite - 1) & kMask;
        return true;
    }

    int32_t mEntries[kCapacity] = {};
    int32_t mVelocities[kCapacity] = {};
    int32_t mWrite = 0;
    int32_t mRead = 0;
};

} // namespace Norvane::Legacy
