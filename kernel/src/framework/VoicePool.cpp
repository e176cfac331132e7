/*
 * Hands out voice entries and takes them back, keeping a doubly linked list in order of taking,
 * two counters and a bit mask per program in agreement. Links are array indices, with kNone
 * marking both ends. Take and FreeEntry check their arguments before changing anything, so a
 * refused call leaves the pool as it was.
 */
#include "VoicePool.h"

namespace Norvane {

void VoicePool::Reset(int capacity)
{
    mCapacity = capacity < 0 ? 0 : capacity > kKernelMaxVoices ? kKernelMaxVoices : capacity;
    for (VoicePoolEntry& entry : mEntries)
        entry = VoicePoolEntry{};
    mFirstUsed = mLastUsed = kNone;
    mUsedCount = 0;
    mUnownedCount = 0;
    for (uint32_t& mask : mProgramMask)
        mask = 0;
}

int32_t VoicePool::Take(int index, uint32_t program, uint8_t state, bool held, uint8_t noteData, uint8_t priorityClass,
                        uint8_t noteReference, uint32_t* error)
{
    if (index < 0 || index >= mCapacity || program >= kKernelProgramRecords) {
        *error = KernelError::PoolEntryIndex;
        return -1;
    }
    VoicePoolEntry& e = mEntries[index];
    if (!e.free) {
        *error = KernelError::PoolEntryState0;
        return -1;
    }
    e.program = static_cast<uint8_t>(program);
    e.state = state;
    e.held = held;
    e.free = false;
    e.noteData = noteData;
    e.priorityClass = priorityClass;
    e.noteReference = noteReference;
    // Appends at the tail: taking 4 and then 2 gives first 4, last 2, with entry 4 pointing on to
    // 2 and entry 2 back to 4.
    e.previous = mLastUsed;
    e.next = kNone;
    if (mLastUsed != kNone)
        mEntries[mLastUsed].next = static_cast<uint8_t>(index);
    else
        mFirstUsed = static_cast<uint8_t>(index);
    mLastUsed = static_cast<uint8_t>(index);
    ++mUsedCount;
    if (!held)
        ++mUnownedCount;
    mProgramMask[program] |= 1u << index;
    return 0;
}

int32_t VoicePool::FreeEntry(int index, bool dropFromMask, uint32_t* error)
{
    if (index < 0 || index >= mCapacity) {
        *error = KernelError::PoolEntryIndex;
        return -1;
    }
    VoicePoolEntry& e = mEntries[index];
    if (e.free) {
        *error = KernelError::PoolEntryState1;
        return -1;
    }
    if (e.previous != kNone)
        mEntries[e.previous].next = e.next;
    else
        mFirstUsed = e.next;
    if (e.next != kNone)
        mEntries[e.next].previous = e.previous;
    else
        mLastUsed = e.previous;
    // Without dropFromMask the program's bit outlives the entry, until DropFromMask or Reset
    // clears it.
    if (dropFromMask && e.program < kKernelProgramRecords)
        mProgramMask[e.program] &= ~(1u << index);
    --mUsedCount;
    if (!e.held)
        --mUnownedCount;
    // Clearing comes last, because the links, program and held flag are read above.
    e = VoicePoolEntry{};
    return 0;
}

} // namespace Norvane
