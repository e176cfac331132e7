#include "MirroredDelayLine.h"

#include <algorithm>

namespace Norvane::dsp {

void MirroredDelayLine::Resize(uint32_t length)
{
    if (length < 4)
        length = 4;
    if (length != mLength || mBuffer.size() != 2u * length) {
        mBuffer.Allocate(2u * length);
        mLength = length;
    }
    // The largest delay whose taps (down to q - 2) stay at or above index 0,
    // kept a little below the integer limit so the fraction never reaches it.
    mMaxDelay = static_cast<float>(length - 3) - 0.001f;
    Clear();
}

void MirroredDelayLine::Clear()
{
    mBuffer.Clear();
    mWrite = mLength;
    mLast = mLength;
    mPrevious = 0.0f;
}

} // namespace Norvane::dsp
