/*
 * Keeps a program's notes in a fixed array threaded by two index chains: a doubly linked list of
 * sounding notes and a singly linked chain of free entries, which reuses the next field.
 * TakeNewest or InsertSorted moves an entry from the free chain to the list, and Release moves it
 * back. A program should use one kind of insertion consistently, because sorted insertion relies
 * on the order already present. Nothing is allocated, so indices and entry pointers stay valid
 * storage for the life of the list.
 */
#include "NoteList.h"

namespace Norvane {

void NoteList::Clear(uint8_t index)
{
    for (int i = 0; i < kEntries; ++i) {
        mEntries[i] = NoteEntry{};
        // Chains all entries as free in ascending order, so index 0 is handed out first; the last
        // one ends the chain.
        mEntries[i].next = static_cast<uint8_t>(i + 1 < kEntries ? i + 1 : kNoIndex);
    }
    mFreeHead = 0;
    mFirst = mLast = kNoIndex;
    mCount = 0;
    heldNotes = 0;
    phase = 0;
    programIndex = index;
    changedCount = 0;
    voiceMask = 0;
    pendingProgramMessage = 0;
}

// With several entries of the same key, the one nearest the front is returned.
uint8_t NoteList::Find(uint32_t key) const
{
    for (uint8_t i = mFirst; i != kNoIndex; i = mEntries[i].next)
        if (mEntries[i].key == key)
            return i;
    return kNoIndex;
}

uint8_t NoteList::Find(uint32_t key, uint8_t state) const
{
    for (uint8_t i = mFirst; i != kNoIndex; i = mEntries[i].next)
        if (mEntries[i].key == key && mEntries[i].state == state)
            return i;
    return kNoIndex;
}

uint8_t NoteList::FirstReleased() const
{
    for (uint8_t i = mFirst; i != kNoIndex; i = mEntries[i].next)
        if (mEntries[i].state == kNoteReleased)
            return i;
    return kNoIndex;
}

// Passing kNoIndex for before appends at the end. The entry must not be linked already.
void NoteList::Link(uint8_t index, uint8_t before)
{
    NoteEntry& e = mEntries[index];
    if (before == kNoIndex) {
        e.previous = mLast;
        e.next = kNoIndex;
        if (mLast != kNoIndex)
            mEntries[mLast].next = index;
        else
            mFirst = index;
        mLast = index;
        return;
    }
    NoteEntry& b = mEntries[before];
    e.next = before;
    e.previous = b.previous;
    if (b.previous != kNoIndex)
        mEntries[b.previous].next = index;
    else
        mFirst = index;
    b.previous = index;
}

void NoteList::Unlink(uint8_t index)
{
    NoteEntry& e = mEntries[index];
    if (e.previous != kNoIndex)
        mEntries[e.previous].next = e.next;
    else
        mFirst = e.next;
    if (e.next != kNoIndex)
        mEntries[e.next].previous = e.previous;
    else
        mLast = e.previous;
    e.next = e.previous = kNoIndex;
}

// The entry must be linked, since a free one uses next for the free chain.
void NoteList::MoveToNewest(uint8_t index)
{
    if (index >= kEntries || index == mLast)
        return;
    Unlink(index);
    Link(index, kNoIndex);
}

uint8_t NoteList::TakeNewest()
{
    if (mCount >= kEntries || mFreeHead == kNoIndex)
        return kNoIndex;
    const uint8_t index = mFreeHead;
    // The free head must advance before the entry is reset, because the reset wipes its next
    // index.
    mFreeHead = mEntries[index].next;
    mEntries[index] = NoteEntry{};
    mEntries[index].inUse = true;
    Link(index, kNoIndex);
    ++mCount;
    return index;
}

uint8_t NoteList::InsertSorted(uint32_t key)
{
    if (mCount >= kEntries || mFreeHead == kNoIndex || key > 127)
        return kNoIndex;
    uint8_t before = kNoIndex;
    // Stops at the first greater key, so equal keys stay in arrival order: 64 put into 60, 64, 67
    // lands before 67. With no greater key it is appended.
    for (uint8_t i = mFirst; i != kNoIndex; i = mEntries[i].next)
        if (mEntries[i].key > key) {
            before = i;
            break;
        }
    const uint8_t index = mFreeHead;
    mFreeHead = mEntries[index].next;
    mEntries[index] = NoteEntry{};
    mEntries[index].inUse = true;
    mEntries[index].key = static_cast<uint8_t>(key);
    Link(index, before);
    ++mCount;
    return index;
}

int32_t NoteList::Release(uint8_t index)
{
    // Also stops kNoIndex, which is 127, and an entry already free; freeing one twice would
    // corrupt the free chain.
    if (index >= kEntries || !mEntries[index].inUse)
        return -1;
    Unlink(index);
    mEntries[index] = NoteEntry{};
    mEntries[index].next = mFreeHead;
    mFreeHead = index;
    --mCount;
    if (mCount == 0)
        voiceMask = 0;
    return 0;
}

int32_t NoteList::ReleaseKey(uint32_t key)
{
    // A key that is not found gives kNoIndex, which Release answers with -1.
    return Release(Find(key));
}

int32_t NoteList::Release(const NoteEntry* entry)
{
    if (entry < mEntries || entry >= mEntries + kEntries)
        return -1;
    return Release(static_cast<uint8_t>(entry - mEntries));
}

int32_t NoteList::ReleaseVoiceBit(uint32_t voice)
{
    if (voice >= 32)
        return -1;
    const uint32_t bit = 1u << voice;
    int32_t released = 0;
    uint8_t i = mFirst;
    while (i != kNoIndex) {
        // Saved first, because Release redirects next into the free chain and the walk would leave
        // the list.
        const uint8_t next = mEntries[i].next;
        if (mEntries[i].voiceMask & bit) {
            mEntries[i].voiceMask &= ~bit;
            // For voice 3 the bit is 8: a mask of 0x18 becomes 0x10 and the note stays, while 0x08
            // becomes 0 and the note is freed. Notes that never had the bit are not touched, even
            // with an empty mask.
            if (mEntries[i].voiceMask == 0) {
                Release(i);
                ++released;
            }
        }
        i = next;
    }
    voiceMask &= ~bit;
    return released;
}

} // namespace Norvane
