#pragma once
// Single-producer, single-consumer rings of parameter values between the
// shell's threads. The room is made at set-up time; pushing and popping never
// allocate or lock. An entry is published by advancing the write index with
// release order and taken with acquire order; a push that would fill the
// last slot is refused, so at most slots - 1 entries wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Norvane::AAXShell {

struct ParamRingEntry {
    uint32_t mId = 0;
    double mValue = 0.0;
    int32_t mOffset = 0;
};

template <typename T> class SpscRing {
  public:
    explicit SpscRing(size_t slots = 0) : mSlots(slots) {}
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    size_t Slots() const { return mSlots.size(); }

    bool Push(const T& entry)
    {
        const size_t slots = mSlots.size();
        if (slots == 0)
            return false;
        const uint32_t write = mWrite.load(std::memory_order_relaxed);
        const uint32_t next = static_cast<uint32_t>((write + 1) % slots);
        if (next == mRead.load(std::memory_order_acquire)) {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        mSlots[write] = entry;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    bool Pop(T& entry)
    {
        const size_t slots = mSlots.size();
        if (slots == 0)
            return false;
        const uint32_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        entry = mSlots[read];
        mRead.store(static_cast<uint32_t>((read + 1) % slots), std::memory_order_release);
        return true;
    }

    bool Empty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    uint32_t GetDropped() const { return mDropped.load(std::memory_order_relaxed); }

  private:
    std::vector<T> mSlots;
    alignas(64) std::atomic<uint32_t> mWrite{0};
    alignas(64) std::atomic<uint32_t> mRead{0};
    std::atomic<uint32_t> mDropped{0};
};

using ParamRing = SpscRing<ParamRingEntry>;

} // namespace Norvane::AAXShell
