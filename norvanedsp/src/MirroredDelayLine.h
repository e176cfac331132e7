#pragma once
// Delay line stored twice over (2N floats): every write lands at w and w - N,
// so a read up to N - 3 samples back is one contiguous access with no wrap test.
#include "MappedBlock.h"

#include <cstdint>

namespace Norvane::dsp {

class MirroredDelayLine {
  public:
    enum Interpolation : int32_t {
        kAllpass = 1,
        kLinear = 2,
        kThreePoint = 3,
        kNone = 4,
    };

    // Allocates (or keeps, when the size is the same) and clears the buffer.
    void Resize(uint32_t length);
    void Clear();
    void SetInterpolation(int32_t kind) { mKind = kind; }
    int32_t GetInterpolation() const { return mKind; }
    uint32_t GetLength() const { return mLength; }

    void Write(float s)
    {
        float* buffer = mBuffer.data();
        mBuffer.MarkWritten();
        buffer[mWrite] = s;
        buffer[mWrite - mLength] = s;
        mLast = mWrite;
        if (++mWrite == 2 * mLength)
            mWrite = mLength;
    }

    // Reads delay a x b samples before the sample just written.
    float Read(float a, float b)
    {
        float d = a * b;
        // Keeps every tap inside the buffer, whatever the caller's delay.
        if (!(d > 0.0f))
            d = 0.0f;
        else if (d > mMaxDelay)
            d = mMaxDelay;
        const uint32_t i = static_cast<uint32_t>(d);
        const float f = d - static_cast<float>(i);
        const float* q = mBuffer.data() + (mLast - i);
        switch (mKind) {
        case kAllpass: {
            const float y = (1.0f - f) * (q[0] - mPrevious) + q[-1];
            mPrevious = y;
            return y;
        }
        case kThreePoint: {
            const float f2 = f * f;
            return q[0] * (f2 - f) * 0.5f + q[-1] * (1.0f - f2) + q[-2] * (f + f2) * 0.5f;
        }
        case kNone:
            return q[0];
        default:
            return (1.0f - f) * q[0] + f * q[-1];
        }
    }

  private:
    // Mapped on its own: a line that is never written holds no page.
    MappedRing<float> mBuffer;
    uint32_t mLength = 0;
    uint32_t mWrite = 0;
    uint32_t mLast = 0;
    float mMaxDelay = 0.0f;
    float mPrevious = 0.0f;
    int32_t mKind = kLinear;
};

} // namespace Norvane::dsp
