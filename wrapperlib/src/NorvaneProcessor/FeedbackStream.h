#pragma once
// One feedback channel of an engine on its way to a display: the audio thread
// pushes the channel's samples into a lock-free ring that holds 80 ms of
// audio; the display pops them under the stream's lock word, which also
// guards the ring while a rate change replaces it.
#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Norvane::WrapperLib {

class FeedbackStream {
  public:
    using Ring = boost::lockfree::spsc_queue<float>;

    FeedbackStream() = default;
    // Takes the ring over; the moved-to stream's rate stays 0, so the next
    // rate setting builds a fresh ring.
    FeedbackStream(FeedbackStream&& other) noexcept : mRing(std::move(other.mRing)) {}
    FeedbackStream& operator=(FeedbackStream&& other) noexcept;
    FeedbackStream(const FeedbackStream&) = delete;
    FeedbackStream& operator=(const FeedbackStream&) = delete;
    ~FeedbackStream() = default;

    // Samples a ring built for the rate holds: trunc(rate x 0.08).
    static size_t CapacityForRate(float rate);

    // Host thread, processing stopped. Builds a ring for the rate unless the
    // rate is the one already in place; rate 0 builds nothing.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }
    size_t GetCapacity() const { return mRing ? mRing->write_available() + mRing->read_available() : 0; }
    bool HasRing() const { return mRing != nullptr; }

    // Audio thread. Pushes as many samples as there is room for; the rest
    // are dropped. Answers the count pushed.
    size_t Push(const float* samples, size_t count) noexcept;

    // Display thread. Pops at most max samples under the lock word.
    size_t Pop(float* out, size_t max);
    size_t ReadAvailable() const { return mRing ? mRing->read_available() : 0; }

  private:
    void Lock();
    void Unlock() { mLock.exchange(0, std::memory_order_release); }

    std::atomic<uint32_t> mLock{0};
    std::unique_ptr<Ring> mRing;
    float mSampleRate = 0.0f;
};

} // namespace Norvane::WrapperLib
