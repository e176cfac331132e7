/*
 * Runs a fixed ring whose entries carry their own full or empty state: Post fills the entry at
 * mWrite, Read empties the one at mRead, and both indexes wrap at mCapacity, so no shared count is
 * kept.
 */
#include "engine/MessageQueue.h"

namespace Norvane::Tessaly {

AKMessageQueue::AKMessageQueue()
{
    mEntries = new int32_t[kCapacity][4];
    for (int32_t i = 0; i < kCapacity; ++i)
        for (int32_t k = 0; k < 4; ++k)
            mEntries[i][k] = kEmpty;
}

AKMessageQueue::~AKMessageQueue()
{
    delete[] mEntries;
}

bool AKMessageQueue::Empty(int32_t index) const
{
    const int32_t* e = mEntries[index];
    return e[0] == kEmpty && e[1] == kEmpty && e[2] == kEmpty && e[3] == kEmpty;
}

bool AKMessageQueue::Post(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (a == kEmpty || b == kEmpty || c == kEmpty || d == kEmpty)
        return false;
    if (!Empty(mWrite))
        return false;
    int32_t* e = mEntries[mWrite];
    e[0] = a;
    e[1] = b;
    e[2] = c;
    e[3] = d;
    mWrite = (mWrite + 1) % mCapacity;
    return true;
}

bool AKMessageQueue::Read(int32_t out[4])
{
    if (Empty(mRead))
        return false;
    int32_t* e = mEntries[mRead];
    for (int32_t k = 0; k < 4; ++k) {
        out[k] = e[k];
        // Marking the entry empty again is what lets Post use it when the ring comes round; left
        // full, it would make Post refuse.
        e[k] = kEmpty;
    }
    mRead = (mRead + 1) % mCapacity;
    return true;
}

int32_t AKMessageQueue::Pending() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < mCapacity; ++i)
        if (!Empty(i))
            ++n;
    return n;
}

} // namespace Norvane::Tessaly
