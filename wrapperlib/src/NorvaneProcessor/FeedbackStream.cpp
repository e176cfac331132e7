/*
 * Carries feedback audio from the audio thread to a display through a ring sized by the sample
 * rate, with a lock word that Pop and the ring swap share and Push does not take.
 */
#include "NorvaneProcessor/FeedbackStream.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Norvane::WrapperLib {

FeedbackStream& FeedbackStream::operator=(FeedbackStream&& other) noexcept
{
    if (this != &other) {
        mRing = std::move(other.mRing);
        mSampleRate = 0.0f;
        mLock.store(0, std::memory_order_relaxed);
    }
    return *this;
}

size_t FeedbackStream::CapacityForRate(float rate)
{
    // At 48000 Hz the ring holds 3840 samples. The negated test below also turns a NaN into 0.
    const float samples = rate * 0.08f;
    if (!(samples >= 1.0f))
        return 0;
    return static_cast<size_t>(samples);
}

void FeedbackStream::Lock()
{
    while (mLock.fetch_or(1u, std::memory_order_acquire) & 1u)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FeedbackStream::SetSampleRate(float rate)
{
    // A NaN rate counts as the rate in place.
    if (rate == mSampleRate || std::isnan(rate))
        return;
    mSampleRate = rate;
    const size_t capacity = CapacityForRate(rate);
    std::unique_ptr<Ring> ring = capacity ? std::make_unique<Ring>(capacity) : nullptr;
    // Building the new ring before locking and freeing the old one on return keeps both steps
    // outside the lock, so Pop waits just for the swap.
    Lock();
    mRing.swap(ring);
    Unlock();
}

size_t FeedbackStream::Push(const float* samples, size_t count) noexcept
{
    if (!mRing || !samples)
        return 0;
    return mRing->push(samples, count);
}

size_t FeedbackStream::Pop(float* out, size_t max)
{
    Lock();
    const size_t n = mRing ? mRing->pop(out, max) : 0;
    Unlock();
    return n;
}

} // namespace Norvane::WrapperLib
