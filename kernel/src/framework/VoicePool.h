#pragma once
// The kernel's voice pool: one entry per voice, handed out to programs within
// their resource budget. Used entries are linked in the order they were taken;
// each program has a mask of its entries.

#include "KernelTypes.h"

#include <cstdint>

namespace Norvane {

enum PoolEntryState : uint8_t {
    kPoolIdle = 2,
    kPoolGranted = 3,
    kPoolTaken = 6,
    kPoolStolen = 12,
    kPoolReleased = 13,
};

struct VoicePoolEntry {
    uint8_t program = kNoProgram;
    uint8_t previous = 0xFF;
    uint8_t next = 0xFF;
    uint8_t noteData = 0;
    uint8_t state = 0;
    bool held = false; // held by a note
    bool free = true;
    uint8_t priorityClass = 0;
    uint8_t noteReference = 0;
};

class VoicePool {
  public:
    static constexpr uint8_t kNone = 0xFF;
    explicit VoicePool(int capacity = kKernelMaxVoices) { Reset(capacity); }

    void Reset(int capacity);
    int Capacity() const { return mCapacity; }
    // 0, or a negative value with the error code in *error.
    int32_t Take(int index, uint32_t program, uint8_t state, bool held, uint8_t noteData, uint8_t priorityClass,
                 uint8_t noteReference, uint32_t* error);
    int32_t FreeEntry(int index, bool dropFromMask, uint32_t* error);

    VoicePoolEntry& Entry(int index) { return mEntries[index]; }
    const VoicePoolEntry& Entry(int index) const { return mEntries[index]; }
    uint32_t ProgramMask(uint32_t program) const { return program < kKernelProgramRecords ? mProgramMask[program] : 0; }
    void DropFromMask(uint32_t program, int index)
    {
        if (program < kKernelProgramRecords)
            mProgramMask[program] &= ~(1u << index);
    }
    uint8_t FirstUsed() const { return mFirstUsed; }
    uint8_t NextUsed(uint8_t index) const { return mEntries[index].next; }
    int UsedCount() const { return mUsedCount; }
    int UnownedCount() const { return mUnownedCount; }

  private:
    int mCapacity = kKernelMaxVoices;
    VoicePoolEntry mEntries[kKernelMaxVoices];
    uint8_t mFirstUsed = kNone;
    uint8_t mLastUsed = kNone;
    int mUsedCount = 0;
    int mUnownedCount = 0;
    uint32_t mProgramMask[kKernelProgramRecords] = {};
};

} // namespace Norvane
