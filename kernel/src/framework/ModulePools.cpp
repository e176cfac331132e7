/*
 * Hands out fixed-size module slots and runs of delay blocks from storage reserved at
 * construction. An instance pool links its free slots through their header words, so the slot
 * released last is reused first. The delay memory scans a per-block map for the first gap that is
 * long enough and notes the run's length at its first block, which lets a return be checked. Both
 * clear storage when it is handed out, not when it comes back.
 */
#include "ModulePools.h"

#include "ModuleTypes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Norvane {

namespace {
constexpr uint32_t kNoNext = 0xFFF;
constexpr uint32_t kFreeBit = 1u << 30;
} // namespace

ModuleInstancePool::ModuleInstancePool(uint32_t index, uint32_t moduleType, uint32_t capacity, uint32_t slotBytes)
    : mIndex(index), mType(moduleType), mCapacity(capacity), mSlotBytes((slotBytes + 15) & ~15u),
      mHeaders(std::make_unique<uint32_t[]>(capacity)),
      mStorage(std::make_unique<std::byte[]>(static_cast<size_t>(mSlotBytes) * capacity + 16))
{
    // The byte array need not start on a 16-byte boundary, so the base moves up by 0 to 15 bytes,
    // which the 16 extra bytes allow for. An address ending in 8 moves up by 8.
    const auto address = reinterpret_cast<uintptr_t>(mStorage.get());
    mSlots = mStorage.get() + ((16 - (address & 15)) & 15);
    // In pool 0 with 18 items, item 0 starts as 0x40000001 (next is 1) and item 17 as 0x40011FFF
    // (end of list). Links have 12 bits and 0xFFF is taken, so capacity must not exceed 4095.
    for (uint32_t i = 0; i < capacity; ++i)
        mHeaders[i] = (i + 1 < capacity ? i + 1 : kNoNext) | i << 12 | (index & 0x3F) << 24 | kFreeBit;
    mFreeHead = capacity > 0 ? 0 : -1;
    mFreeCount = static_cast<int32_t>(capacity);
}

void* ModuleInstancePool::Allocate()
{
    if (mFreeHead < 0)
        return nullptr;
    const uint32_t item = static_cast<uint32_t>(mFreeHead);
    const uint32_t next = mHeaders[item] & 0xFFF;
    // Leaving out the free bit marks the item as taken; Release tests that bit to refuse a second
    // return.
    mHeaders[item] = kNoNext | item << 12 | (mIndex & 0x3F) << 24;
    mFreeHead = next == kNoNext ? -1 : static_cast<int32_t>(next);
    --mFreeCount;
    std::byte* slot = mSlots + static_cast<size_t>(item) * mSlotBytes;
    std::memset(slot, 0, mSlotBytes);
    return slot;
}

int32_t ModuleInstancePool::ItemOf(const void* object) const
{
    const auto* p = static_cast<const std::byte*>(object);
    if (p < mSlots || p >= mSlots + static_cast<size_t>(mSlotBytes) * mCapacity)
        return -1;
    const size_t offset = static_cast<size_t>(p - mSlots);
    // Only the start of a slot counts: with 32-byte slots, offset 64 is item 2 and offset 40 is
    // refused.
    if (offset % mSlotBytes != 0)
        return -1;
    return static_cast<int32_t>(offset / mSlotBytes);
}

bool ModuleInstancePool::Owns(const void* object) const
{
    return ItemOf(object) >= 0;
}

bool ModuleInstancePool::Release(void* object)
{
    const int32_t item = ItemOf(object);
    if (item < 0 || (mHeaders[item] & kFreeBit))
        return false;
    const uint32_t next = mFreeHead < 0 ? kNoNext : static_cast<uint32_t>(mFreeHead);
    // The item becomes the new head and links to the old one. No destructor runs here; the pool
    // deals in raw slots.
    mHeaders[item] = next | static_cast<uint32_t>(item) << 12 | (mIndex & 0x3F) << 24 | kFreeBit;
    mFreeHead = item;
    ++mFreeCount;
    return true;
}

// The objects of this build may be larger than the records of the original layout.
ModuleInstancePools::ModuleInstancePools()
    : pools{{0, 63, 18, static_cast<uint32_t>(sizeof(KernelModule) > 32 ? sizeof(KernelModule) : 32)},
            {1, 47, 12, static_cast<uint32_t>(sizeof(PerformanceModule) > 144 ? sizeof(PerformanceModule) : 144)},
            {2, 29, 12, static_cast<uint32_t>(sizeof(TimedChannels) > 248 ? sizeof(TimedChannels) : 248)}}
{
}

ModuleInstancePool* ModuleInstancePools::ForType(uint32_t type)
{
    for (ModuleInstancePool& pool : pools)
        if (pool.ModuleType() == type)
            return &pool;
    return nullptr;
}

DelayMemory::DelayMemory() : mMemory(static_cast<size_t>(kBlocks) * kBlockBytes) {}

DelayMemory::~DelayMemory() = default;

float* DelayMemory::Allocate(uint32_t n)
{
    if (n < 1 || n >= kBlocks)
        return nullptr;
    // First fit over the block map.
    uint32_t run = 0;
    for (uint32_t block = 0; block < kBlocks; ++block) {
        // run counts the free blocks that end at this one. For n = 3 with only blocks 0 and 1
        // taken, it reaches 3 at block 4, so the run starts at block 2.
        run = mUsed[block] ? 0 : run + 1;
        if (run == n) {
            const uint32_t first = block + 1 - n;
            for (uint32_t b = first; b <= block; ++b)
                mUsed[b] = true;
            mRunAt[first] = static_cast<uint16_t>(n);
            mInUse += n;
            std::byte* address = mMemory.get() + static_cast<size_t>(first) * kBlockBytes;
            std::memset(address, 0, static_cast<size_t>(n) * kBlockBytes);
            return reinterpret_cast<float*>(address);
        }
    }
    return nullptr;
}

bool DelayMemory::Free(const float* address, uint32_t n)
{
    const auto* p = reinterpret_cast<const std::byte*>(address);
    if (!p || p < mMemory.get() || p >= mMemory.get() + static_cast<size_t>(kBlocks) * kBlockBytes)
        return false;
    const size_t offset = static_cast<size_t>(p - mMemory.get());
    if (offset % kBlockBytes != 0)
        return false;
    const uint32_t first = static_cast<uint32_t>(offset / kBlockBytes);
    // A run goes back whole and from its first block. Blocks inside a run hold 0 in mRunAt, which
    // n = 0 would match, hence the second test.
    if (mRunAt[first] != n || n == 0)
        return false;
    for (uint32_t b = first; b < first + n; ++b)
        mUsed[b] = false;
    // Clearing the length makes a second Free of the same run fail.
    mRunAt[first] = 0;
    mInUse -= n;
    return true;
}

} // namespace Norvane
