#pragma once
// Module-instance pools and the delay memory of the kernel. Voice and program
// modules of types 63, 47 and 29 come from three fixed pools; each item has a
// header word (bits 0-11 next free, 0xFFF none; bits 12-23 own index; bits
// 24-29 pool index; bit 30 free) and a slot for the module object. The delay
// memory is one page-aligned block of 2000 blocks of 4096 bytes, mapped on
// its own (a block never handed out costs no resident memory), handed out
// as runs of contiguous zeroed blocks. Nothing here allocates after
// construction.

#include "MappedBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Norvane {

class ModuleInstancePool {
  public:
    // slotBytes is rounded up to 16 so that every object is aligned.
    ModuleInstancePool(uint32_t index, uint32_t moduleType, uint32_t capacity, uint32_t slotBytes);

    uint32_t Index() const { return mIndex; }
    uint32_t ModuleType() const { return mType; }
    uint32_t Capacity() const { return mCapacity; }
    uint32_t SlotBytes() const { return mSlotBytes; }
    int32_t FreeCount() const { return mFreeCount; }
    int32_t FreeHead() const { return mFreeHead; }
    uint32_t InUse() const { return mCapacity - static_cast<uint32_t>(mFreeCount); }

    // A zeroed object slot, or null when the pool is empty.
    void* Allocate();
    // False when the object is not of this pool or already free.
    bool Release(void* object);
    uint32_t Header(uint32_t item) const { return mHeaders[item]; }
    bool Owns(const void* object) const;

  private:
    int32_t ItemOf(const void* object) const;

    uint32_t mIndex;
    uint32_t mType;
    uint32_t mCapacity;
    uint32_t mSlotBytes;
    int32_t mFreeHead = 0;
    int32_t mFreeCount = 0;
    std::unique_ptr<uint32_t[]> mHeaders;
    std::unique_ptr<std::byte[]> mStorage;
    std::byte* mSlots = nullptr;
};

// The three pools of the tine kernel: type 63 (18 instances), 47 (12), 29 (12).
struct ModuleInstancePools {
    ModuleInstancePools();
    ModuleInstancePool pools[3];
    // The pool of a module type, null for types without one.
    ModuleInstancePool* ForType(uint32_t type);
};

class DelayMemory {
  public:
    static constexpr uint32_t kBlocks = 2000;
    static constexpr uint32_t kBlockBytes = 4096;
    static constexpr uint32_t kBlockSamples = kBlockBytes / sizeof(float);

    DelayMemory();
    ~DelayMemory();
    DelayMemory(const DelayMemory&) = delete;
    DelayMemory& operator=(const DelayMemory&) = delete;

    // n contiguous zeroed blocks (1 to 1999), or null.
    float* Allocate(uint32_t n);
    // Returns exactly a run that Allocate gave; anything else is refused.
    bool Free(const float* address, uint32_t n);
    uint32_t BlocksInUse() const { return mInUse; }
    static uint32_t BlocksFor(uint32_t samples)
    {
        const uint32_t blocks = (samples + kBlockSamples - 1) / kBlockSamples;
        return blocks == 0 ? 1 : blocks;
    }
    const std::byte* Base() const { return mMemory.get(); }

  private:
    // Mapped on its own: blocks never taken cost no resident memory.
    MappedBlock<std::byte> mMemory;
    // Per block: the length of the run that starts there, 0 inside a run or free.
    uint16_t mRunAt[kBlocks] = {};
    bool mUsed[kBlocks] = {};
    uint32_t mInUse = 0;
};

} // namespace Norvane
