/*
 * Hands out audio and control items from two fixed arrays, each with its own free list linked by
 * index. Reset chains all items, Allocate takes the head and Release puts an item back at the
 * head, so nothing is allocated from the heap. The flags word packs the reference count, shape,
 * free bit and pool bit.
 */
#include "SignalPool.h"

#include "KernelGlobals.h"

#include <cstring>
#include <initializer_list>

namespace Norvane {

void SignalItem::ControlValues(float out[4]) const
{
    if (IsAudio()) {
        float sum = 0.0f;
        for (float sample : data)
            sum += sample;
        // 0.03125 is 1/32, one share for each sample of the block.
        const float mean = sum * 0.03125f;
        out[0] = out[1] = out[2] = out[3] = mean;
        return;
    }
    std::memcpy(out, data, 4 * sizeof(float));
}

const SignalItem& DefaultControlItem()
{
    // The item is built once, on the first call, and has no pool bit, so Release refuses it.
    static const SignalItem item = [] {
        SignalItem d;
        d.flags = SignalItem::kShapeControl << 16;
        return d;
    }();
    return item;
}

void SignalPool::Reset(KernelGlobals* globals)
{
    mGlobals = globals;
    mAudioFree = mControlFree = kItems;
    mAudioHead = mControlHead = 0;
    for (int i = 0; i < kItems; ++i) {
        for (SignalItem* items : {mAudio, mControl}) {
            SignalItem& item = items[i];
            item = SignalItem{};
            item.owner = globals;
            item.ownIndex = static_cast<int16_t>(i);
            // The last item ends the chain with -1, which Allocate reads as an empty list.
            item.nextFree = static_cast<int16_t>(i + 1 < kItems ? i + 1 : -1);
            item.flags = (items == mAudio ? SignalItem::kShapeAudio : SignalItem::kShapeControl) << 16 |
                         SignalItem::kFreeBit | SignalItem::kPoolBit;
        }
    }
}

SignalItem* SignalPool::Allocate(SignalItem* items, int32_t& head, int32_t& free, uint32_t shape)
{
    // An empty list is answered with null and raises no error; an index past the array does.
    if (head < 0)
        return nullptr;
    if (head >= kItems) {
        if (mGlobals)
            mGlobals->Fail(0x2A0036);
        return nullptr;
    }
    SignalItem& item = items[head];
    head = item.nextFree;
    --free;
    // The count starts at 0, so whoever takes the item adds the first reference.
    item.flags = shape << 16 | SignalItem::kPoolBit;
    item.nextFree = -1;
    item.base = 0.5f;
    std::memset(item.data, 0, sizeof(item.data));
    return &item;
}

bool SignalPool::Release(SignalItem* item)
{
    if (!item || !item->FromPool() || item->IsFree())
        return false;
    const bool audio = item->IsAudio();
    SignalItem* items = audio ? mAudio : mControl;
    // An item of another pool carries the same bits, so its address decides.
    if (item < items || item >= items + kItems)
        return false;
    int32_t& head = audio ? mAudioHead : mControlHead;
    int32_t& free = audio ? mAudioFree : mControlFree;
    item->nextFree = static_cast<int16_t>(head);
    head = item->ownIndex;
    ++free;
    // The count is cleared without being checked; the caller decides when the last reference has
    // gone.
    item->flags = (item->flags & ~0xFFFFu) | SignalItem::kFreeBit;
    return true;
}

} // namespace Norvane
