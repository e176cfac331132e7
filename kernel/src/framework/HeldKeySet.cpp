/*
 * Keeps pressed keys in a doubly linked list threaded through a fixed array, with entry 128 as
 * both ends, beside a bit mask that answers membership. Add and Remove update list, mask and count
 * together, so the order, Held() and Count() agree.
 */
#include "HeldKeySet.h"

namespace Norvane {

void HeldKeySet::Reset()
{
    for (int i = 0; i < 129; ++i)
        mLinks[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    // The sentinel's links read "none" while the order list is empty.
    mLinks[128] = {kNone, kNone};
    for (uint32_t& word : mMask)
        word = 0;
    mCount = 0;
    mHighest = 0;
    mLowest = 127;
}

void HeldKeySet::Unlink(uint32_t key)
{
    const uint8_t previous = mLinks[key].previous;
    const uint8_t next = mLinks[key].next;
    // kNone is the sentinel's own index, so the list stays circular through it.
    mLinks[previous == kNone ? 128 : previous].next = next;
    mLinks[next == kNone ? 128 : next].previous = previous;
    mLinks[key] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key)};
}

// On an empty list newest is kNone, so entry 128 gets the key as its next as well and the key is
// both oldest and newest.
void HeldKeySet::AppendNewest(uint32_t key)
{
    const uint8_t newest = mLinks[128].previous;
    mLinks[key].previous = newest;
    mLinks[key].next = kNone;
    mLinks[newest == kNone ? 128 : newest].next = static_cast<uint8_t>(key);
    mLinks[128].previous = static_cast<uint8_t>(key);
}

int32_t HeldKeySet::Add(uint32_t key)
{
    if (key > 127)
        return -1;
    // Pressing a held key again makes it the newest; count, mask and extremes stay as they are.
    if (Held(key)) {
        Unlink(key);
        AppendNewest(key);
        return 0;
    }
    if (mCount >= 128)
        return -1;
    ++mCount;
    mMask[key >> 5] |= 1u << (key & 31);
    AppendNewest(key);
    if (mCount == 1) {
        mHighest = mLowest = static_cast<uint8_t>(key);
    } else {
        if (key > mHighest)
            mHighest = static_cast<uint8_t>(key);
        if (key < mLowest)
            mLowest = static_cast<uint8_t>(key);
    }
    return 0;
}

int32_t HeldKeySet::Remove(uint32_t key)
{
    if (!Held(key))
        return -1;
    Unlink(key);
    // The bit must be cleared before Recompute, which finds the extremes through Held().
    mMask[key >> 5] &= ~(1u << (key & 31));
    --mCount;
    Recompute();
    return 0;
}

// Scans upwards, so the first hit is the lowest and the last the highest. With no keys, 0 and 127
// remain, as after Reset.
void HeldKeySet::Recompute()
{
    mHighest = 0;
    mLowest = 127;
    bool any = false;
    for (int key = 0; key < 128; ++key)
        if (Held(static_cast<uint32_t>(key))) {
            if (!any)
                mLowest = static_cast<uint8_t>(key);
            mHighest = static_cast<uint8_t>(key);
            any = true;
        }
}

} // namespace Norvane
