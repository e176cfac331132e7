#pragma once
// The fixed stores of the expander synth's kernel, all created with the kernel
// and never grown: the eight module-instance pools, the signal-record pool
// (200 audio and 2,560 control records) and the delay memory (two banks of
// 4,505,600 bytes handed out by kind through 17 delay slots). Taking and
// returning is a free-list operation; nothing here allocates after
// construction.

#include "ModulePools.h"
#include "SignalPool.h"

#include <cstdint>
#include <memory>

namespace Norvane::Quillon {

struct QuillonModule;

namespace Error {
constexpr uint32_t Internal = 0;                  // missing instance or record, empty pool
constexpr uint32_t IndexOutOfRange = 0x4001A;     // an id, input, index or field from the ring out of range
constexpr uint32_t DelayNoSlot = 0x23001C;
constexpr uint32_t DelayBank = 0x230024;
constexpr uint32_t SignalPoolIndex = 0x2A0036;
constexpr uint32_t SignalRecordKind = 0x380038;
constexpr uint32_t SourceInstance = 0x4D000C;
constexpr uint32_t NoAudioRecord = 0x4D0050;
constexpr uint32_t NoControlRecord = 0x4D0051;
constexpr uint32_t LiveNoRecord = 0xD000F;
constexpr uint32_t LiveNoSource = 0xC000C;
constexpr uint32_t LiveNoOutputStage = 0xC000D;
constexpr uint32_t LiveRemoveSource = 0x13000B;
constexpr uint32_t LiveRemoveRecord = 0x3A003A;
constexpr uint32_t Recount = 0x70018;
constexpr uint32_t PackedOverflow = 0x70019;
constexpr uint32_t ProgramInstances = 0x50008;
constexpr uint32_t ProgramRecords = 0x50009;
constexpr uint32_t ProgramModuleMissing = 0x8000B;
constexpr uint32_t GateSource = 0x16000E;
constexpr uint32_t InputQueueFull = 0x4F0053;
} // namespace Error

// The eight pools of module instances.
class QuillonModulePools {
  public:
    static constexpr uint32_t kPools = 8;
    static constexpr uint32_t kItems[kPools] = {18, 96, 97, 66, 96, 32, 32, 32};
    QuillonModulePools();
    // A constructed, cleared instance from the pool, or null when it is empty.
    QuillonModule* Take(uint32_t pool);
    // False when the instance is not of that pool or already free.
    bool Return(uint32_t pool, QuillonModule* module);
    ModuleInstancePool& Pool(uint32_t pool) { return *mPools[pool]; }
    int32_t FreeCount(uint32_t pool) const { return pool < 8 ? mPools[pool]->FreeCount() : 0; }

  private:
    std::unique_ptr<ModuleInstancePool> mPools[8];
};

// Signal records: a pool of 32-sample audio records and one of 4-value
// control records, each a free list.
class QuillonSignalPool {
  public:
    static constexpr int kAudioRecords = 200;
    static constexpr int kControlRecords = 2560;
    explicit QuillonSignalPool(KernelGlobals* owner);
    SignalItem* TakeAudio() { return Take(mAudio.get(), kAudioRecords, mAudioHead, mAudioFree, SignalItem::kShapeAudio); }
    SignalItem* TakeControl()
    {
        return Take(mControl.get(), kControlRecords, mControlHead, mControlFree, SignalItem::kShapeControl);
    }
    // Returns a pooled record; a record already free or of no pool is left alone.
    bool Return(SignalItem* record);
    int32_t AudioFree() const { return mAudioFree; }
    int32_t ControlFree() const { return mControlFree; }
    void SetErrorSink(uint32_t* error) { mError = error; }

  private:
    SignalItem* Take(SignalItem* items, int count, int32_t& head, int32_t& free, uint32_t kind);
    std::unique_ptr<SignalItem[]> mAudio;
    std::unique_ptr<SignalItem[]> mControl;
    int32_t mAudioHead = 0;
    int32_t mControlHead = 0;
    int32_t mAudioFree = kAudioRecords;
    int32_t mControlFree = kControlRecords;
    uint32_t* mError = nullptr;
};

// One delay slot: identification word, region length (32-bit words),
// position, region and the caller's value. An empty slot has no region.
struct DelaySlot {
    uint32_t id = 0;
    uint32_t length = 0;
    uint32_t position = 0;
    float* region = nullptr;
    uint32_t value = 0;
    uint32_t kind = 0;
    uint32_t bank = 0;
    int32_t regionIndex = -1;
    bool used = false;
};

class QuillonDelayMemory {
  public:
    static constexpr uint32_t kBytes = 9011200;
    static constexpr uint32_t kBankBytes = 4505600;
    static constexpr int kSlots = 17;
    QuillonDelayMemory();
    void SetErrorSink(uint32_t* error) { mError = error; }
    // A slot index, or -1 with 0x230024 (bank above 1) or 0x23001C (no slot).
    // Kinds 1-4 get the next free region of their zone in the bank, which is
    // cleared first; other kinds take the slot with no region.
    int32_t Allocate(uint32_t kind, uint32_t bank, uint32_t value);
    // Frees a slot that Allocate gave; anything else is ignored.
    void Free(int32_t slot);
    const DelaySlot* Slot(int32_t slot) const { return slot >= 0 && slot < kSlots ? &mSlots[slot] : nullptr; }
    uint32_t RegionsInUse(uint32_t bank, uint32_t kind) const;
    const std::byte* Base() const { return mMemory.get(); }
    // The region length of a kind in 32-bit words, 0 for kinds without a zone.
    static uint32_t RegionWords(uint32_t kind);
    // The per-block step of every active slot.
    void Transfer();

  private:
    std::unique_ptr<std::byte[]> mMemory;
    DelaySlot mSlots[kSlots];
    uint32_t mUsedRegions[2][5] = {};
    uint32_t* mError = nullptr;
    void Fail(uint32_t code)
    {
        if (mError)
            *mError = code;
    }
};

} // namespace Norvane::Quillon
