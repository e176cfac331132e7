/*
 * Hands out the kernel's three limited resources from storage reserved at construction: module
 * instances, signal records and delay lines. Signal records form free lists linked by index, one
 * for audio and one for control, while delay lines pair a slot with a region marked in a bit mask
 * per bank and kind. Running out is answered with null, -1 or a slot without a region, so callers
 * must check what they get. Whatever is taken has to be given back through the matching call.
 */
#include "QuillonPools.h"

#include "QuillonModule.h"

#include <cstring>
#include <new>

namespace Norvane::Quillon {

// ---- module pools -------------------------------------------------------------

QuillonModulePools::QuillonModulePools()
{
    for (uint32_t i = 0; i < kPools; ++i)
        mPools[i] = std::make_unique<ModuleInstancePool>(i, 0, kItems[i], static_cast<uint32_t>(sizeof(QuillonModule)));
}

// Constructs a new module in the slot, so every member starts from its default and nothing of the
// previous user remains. Null means an unknown pool or a full one.
QuillonModule* QuillonModulePools::Take(uint32_t pool)
{
    if (pool >= kPools)
        return nullptr;
    void* slot = mPools[pool]->Allocate();
    return slot ? new (slot) QuillonModule() : nullptr;
}

// Gives back the instance alone. Its output records and delay slots must have been released
// before, which ResetModule does, because the next Take overwrites the pointers to them.
bool QuillonModulePools::Return(uint32_t pool, QuillonModule* module)
{
    if (pool >= kPools || !module || !mPools[pool]->Owns(module))
        return false;
    return mPools[pool]->Release(module);
}

// ---- signal records -----------------------------------------------------------

QuillonSignalPool::QuillonSignalPool(KernelGlobals* owner)
    : mAudio(std::make_unique<SignalItem[]>(kAudioRecords)), mControl(std::make_unique<SignalItem[]>(kControlRecords))
{
    // Chains each record to its neighbour: with four records the links are 1, 2, 3 and -1, where
    // -1 ends the list. The links are 16-bit, which limits a pool to 32767 records.
    auto link = [owner](SignalItem* items, int count, uint32_t kind) {
        for (int i = 0; i < count; ++i) {
            items[i].owner = owner;
            items[i].ownIndex = static_cast<int16_t>(i);
            items[i].nextFree = static_cast<int16_t>(i + 1 < count ? i + 1 : -1);
            items[i].flags = kind << 16 | SignalItem::kFreeBit | SignalItem::kPoolBit;
        }
    };
    link(mAudio.get(), kAudioRecords, SignalItem::kShapeAudio);
    link(mControl.get(), kControlRecords, SignalItem::kShapeControl);
}

// The head and the free count are references, so the caller's list is changed directly. An empty
// list is an ordinary case and answers null with no error; a head beyond the array means a damaged
// list and sets one.
SignalItem* QuillonSignalPool::Take(SignalItem* items, int count, int32_t& head, int32_t& free, uint32_t kind)
{
    if (head < 0 || free <= 0)
        return nullptr;
    if (head >= count) {
        if (mError)
            *mError = Error::SignalPoolIndex;
        return nullptr;
    }
    SignalItem& r = items[head];
    head = r.nextFree;
    --free;
    r.nextFree = -1;
    // Rewrites the flags without the free bit, which is what lets Return accept the record later.
    r.flags = (kind << 16) | SignalItem::kPoolBit;
    r.base = 0.5f;
    // Clears only the values that the shape uses: 32 for audio, 4 for control, 1 otherwise.
    const uint32_t values = kind == SignalItem::kShapeAudio ? 32u : kind == SignalItem::kShapeControl ? 4u : 1u;
    std::memset(r.data, 0, values * sizeof(float));
    return &r;
}

bool QuillonSignalPool::Return(SignalItem* record)
{
    // Refusing a record that is already free matters: linked in twice, it would point at itself
    // and be handed to two users.
    if (!record || !record->FromPool() || record->IsFree())
        return false;
    const bool audio = record->IsAudio();
    SignalItem* items = audio ? mAudio.get() : mControl.get();
    const int count = audio ? kAudioRecords : kControlRecords;
    // The shape in the flags chose the array, so a record whose shape bits changed while it was
    // out falls outside the range and is refused, not linked into the wrong list.
    if (record < items || record >= items + count) {
        if (mError)
            *mError = Error::SignalRecordKind;
        return false;
    }
    int32_t& head = audio ? mAudioHead : mControlHead;
    int32_t& free = audio ? mAudioFree : mControlFree;
    // Goes to the front of the list, so the record returned last is taken first.
    record->nextFree = static_cast<int16_t>(head);
    head = record->ownIndex;
    ++free;
    record->flags = (record->flags & 0xF0000u) | SignalItem::kFreeBit | SignalItem::kPoolBit;
    return true;
}

// ---- delay memory -------------------------------------------------------------

namespace {

// Byte layout of equal regions within one bank. The zones lie end to end in the order 2, 3, 1, 4:
// kind 2 fills 2 times 1920000 bytes, and kind 3 starts at 3840000. A changed size or count moves
// the start of every zone behind it.
struct Zone {
    uint32_t regionBytes;
    uint32_t start;
    uint32_t regions;
};

// Zones by kind 1-4 within each bank.
constexpr Zone kZones[5] = {{0, 0, 0}, {32768, 4364288, 4}, {1920000, 0, 2}, {65536, 3840000, 8}, {2048, 4495360, 5}};

} // namespace

// The array is left uninitialised here; memory is cleared when a region is allocated.
QuillonDelayMemory::QuillonDelayMemory() : mMemory(new std::byte[kBytes]) {}

// Answers the length in floats: 32768 bytes make 8192 for kind 1. Unknown kinds give 0.
uint32_t QuillonDelayMemory::RegionWords(uint32_t kind)
{
    return kind >= 1 && kind <= 4 ? kZones[kind].regionBytes / 4 : 0;
}

uint32_t QuillonDelayMemory::RegionsInUse(uint32_t bank, uint32_t kind) const
{
    return bank < 2 && kind >= 1 && kind <= 4 ? static_cast<uint32_t>(__builtin_popcount(mUsedRegions[bank][kind]))
                                              : 0;
}

// Answers a slot index, or -1 with an error for a bad bank or when no slot is free. An index alone
// does not promise memory: an unknown kind or a full zone gives a slot whose region is null, and
// it must still be freed.
int32_t QuillonDelayMemory::Allocate(uint32_t kind, uint32_t bank, uint32_t value)
{
    if (bank > 1) {
        Fail(Error::DelayBank);
        return -1;
    }
    int32_t slot = -1;
    for (int i = 0; i < kSlots; ++i)
        if (!mSlots[i].used) {
            slot = i;
            break;
        }
    if (slot < 0) {
        Fail(Error::DelayNoSlot);
        return -1;
    }
    DelaySlot& s = mSlots[slot];
    s = DelaySlot{};
    s.used = true;
    s.kind = kind;
    s.bank = bank;
    s.value = value;
    if (kind < 1 || kind > 4)
        return slot;
    const Zone& zone = kZones[kind];
    int32_t region = -1;
    // Takes the lowest clear bit of the mask: with regions 0 and 2 in use (binary 101), region 1
    // is chosen.
    for (uint32_t r = 0; r < zone.regions; ++r)
        if (!(mUsedRegions[bank][kind] & (1u << r))) {
            region = static_cast<int32_t>(r);
            break;
        }
    if (region < 0) {
        // The zone is full: the slot is kept without a region; its module plays silence.
        return slot;
    }
    std::byte* bankStart = mMemory.get() + static_cast<size_t>(bank) * kBankBytes;
    std::memset(bankStart, 0, kBankBytes);
    mUsedRegions[bank][kind] |= 1u << region;
    s.regionIndex = region;
    s.region = reinterpret_cast<float*>(bankStart + zone.start + static_cast<uint32_t>(region) * zone.regionBytes);
    s.length = zone.regionBytes / 4;
    s.position = 0;
    // Packs the slot from bit 24, the bank from bit 8 and the kind in the low byte, plus bit 16
    // for kinds other than 2. Slot 2, bank 1, kind 1 gives 0x02010101.
    s.id = ((bank | static_cast<uint32_t>(slot) << 16) << 8 | kind) + (kind != 2 ? 0x10000u : 0u);
    return slot;
}

// Accepts -1 and slots already free without effect, so callers need not test first.
void QuillonDelayMemory::Free(int32_t slot)
{
    if (slot < 0 || slot >= kSlots || !mSlots[slot].used)
        return;
    DelaySlot& s = mSlots[slot];
    // The region bit is cleared before the slot is wiped, as the wipe loses the region index. A
    // slot without a region has no bit to clear.
    if (s.regionIndex >= 0 && s.bank < 2 && s.kind >= 1 && s.kind <= 4)
        mUsedRegions[s.bank][s.kind] &= ~(1u << s.regionIndex);
    s = DelaySlot{};
}

void QuillonDelayMemory::Transfer()
{
    // The lines are read and written by their modules in place; the slot keeps
    // the block position that the modules share.
    // A position past the end is taken back by the division only when the
    // line is too short for a single subtraction to do it.
    for (DelaySlot& s : mSlots)
        if (s.used && s.region && s.length > 0) {
            // Moves on by one block of 32 samples. At length 8192, position 8160 becomes 8192 and
            // wraps to 0. A line of 10 would give 32, then 22, still too long, so the division
            // answers 2.
            const uint32_t next = s.position + 32;
            s.position = next < s.length ? next : next - s.length < s.length ? next - s.length : next % s.length;
        }
}

} // namespace Norvane::Quillon
