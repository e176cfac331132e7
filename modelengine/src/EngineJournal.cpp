/*
 * Keeps a log of engine calls in a fixed array of slots that several threads can fill without a
 * lock. Start captures a call's fields in the caller's own record, and Finish adds the answer,
 * takes the next sequence number and publishes the record in the slot of that number. Read copies
 * out the finished records from the oldest on and leaves them in place. Slots are not reused until
 * the journal is cleared.
 */
#include "EngineJournal.h"

#include "VleMessageBlock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Norvane::ModelEngine::Journal {

namespace {

struct Slot {
    std::atomic<uint64_t> mPublished{0}; // sequence + 1 once the record is complete
    VleJournalRecord mRecord;
};

struct State {
    std::atomic<bool> mOn{false};
    std::atomic<bool> mRenders{false};
    std::atomic<uint64_t> mNext{0};
    std::atomic<int64_t> mRenderCount{0};
    // Owned here: allocated at the first switch-on, kept when the journal is switched off, and
    // freed by the destructor.
    Slot* mSlots = nullptr;

    // The ring exists only once the journal is asked for.
    State()
    {
        if (const char* setting = std::getenv("POLYVAULT_ENGINE_JOURNAL")) {
            if (std::strcmp(setting, "0") != 0 && setting[0] != 0) {
                mSlots = new Slot[kCapacity];
                // Only the exact word "render" also records renders; other non-empty settings
                // except "0" record the remaining calls.
                mRenders = std::strcmp(setting, "render") == 0;
                mOn = true;
            }
        }
    }
    ~State() { delete[] mSlots; }

    void Clear()
    {
        for (int32_t i = 0; mSlots && i < kCapacity; ++i)
            mSlots[i].mPublished.store(0, std::memory_order_relaxed);
        mRenderCount.store(0, std::memory_order_relaxed);
        mNext.store(0, std::memory_order_release);
    }
};

// Created with the library, before any call can arrive.
State gState;

} // namespace

bool IsOn()
{
    return gState.mOn.load(std::memory_order_acquire);
}

void Start(VleJournalRecord& record, int32_t code, int32_t instance, const VleMessageBlock* block)
{
    // Zeroing first means that absent fields read as 0 and the name copied below is already
    // terminated: at most 31 characters are written into its 32 bytes.
    std::memset(&record, 0, sizeof(record));
    record.mCode = code;
    record.mInstance = instance;
    if (!block)
        return;
    record.mHasBlock = 1;
    record.mInts[0] = block->mInt30;
    record.mInts[1] = block->mInt34;
    record.mInts[2] = block->mInt38;
    record.mInts[3] = block->mInt3c;
    record.mInts[4] = block->mInt40;
    record.mValue = block->mValue;
    if ((code == kVleLoadResource || code == kVleLoadPreset) && block->mPointer0) {
        record.mBlobSize = block->mInt30;
        if (block->mInt30 >= 4)
            std::memcpy(record.mBlobHead, block->mPointer0, 4);
    }
    if (code == kVleRegisterHost && block->mPointer8) {
        const char* name = static_cast<const char*>(block->mPointer8);
        for (size_t i = 0; i + 1 < sizeof(record.mName) && name[i]; ++i)
            record.mName[i] = name[i];
    }
}

void Finish(VleJournalRecord& record, int32_t result, int32_t instance)
{
    record.mResult = result;
    record.mInstance = instance;
    if (record.mCode == kVleRender) {
        gState.mRenderCount.fetch_add(1, std::memory_order_relaxed);
        // Returning before a number is taken keeps unrecorded renders from using up slots or
        // leaving gaps in the sequence.
        if (!gState.mRenders.load(std::memory_order_relaxed))
            return;
    }
    const uint64_t sequence = gState.mNext.fetch_add(1, std::memory_order_acq_rel);
    if (sequence >= uint64_t(kCapacity))
        return; // full: the first records are kept
    Slot& slot = gState.mSlots[sequence];
    record.mSequence = sequence;
    slot.mRecord = record;
    // Published last, with release order, so a reader that sees sequence + 1 also sees the whole
    // record. The added 1 keeps record 0 distinct from an empty slot.
    slot.mPublished.store(sequence + 1, std::memory_order_release);
}

void Enable(bool on, bool renders)
{
    gState.mOn.store(false, std::memory_order_release);
    if (on && !gState.mSlots)
        gState.mSlots = new Slot[kCapacity];
    gState.Clear();
    gState.mRenders.store(renders, std::memory_order_relaxed);
    gState.mOn.store(on, std::memory_order_release);
}

int32_t Read(VleJournalRecord* records, int32_t max)
{
    if (!records || max <= 0 || !gState.mSlots)
        return 0;
    const uint64_t end = gState.mNext.load(std::memory_order_acquire);
    int32_t count = 0;
    // The count of numbers handed out can pass the capacity, so both limits apply. If slots 0, 1
    // and 3 are published but 2 is not, two records are returned, which keeps the result free of
    // gaps.
    for (uint64_t i = 0; i < end && i < uint64_t(kCapacity) && count < max; ++i) {
        const Slot& slot = gState.mSlots[i];
        if (slot.mPublished.load(std::memory_order_acquire) != i + 1)
            break; // a call still writing its record
        records[count++] = slot.mRecord;
    }
    return count;
}

void Clear()
{
    gState.Clear();
}

int64_t RenderCount()
{
    return gState.mRenderCount.load(std::memory_order_relaxed);
}

} // namespace Norvane::ModelEngine::Journal
