#pragma once
// Values set by MIDI controllers on the audio thread, on their way to the
// edit controller on the message thread: a lock-free ring of 17 slots holding
// at most 16 entries (one slot stays free). One producer, one consumer.
#include <pluginterfaces/vst/vsttypes.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace Norvane::Standalone {

class GuiParamQueue {
  public:
    static constexpr size_t kSlots = 17;
    struct Entry {
        Steinberg::Vst::ParamID mId = 0;
        Steinberg::Vst::ParamValue mValue = 0.0;
    };

    // Producer. False when 16 entries wait (the entry is dropped).
    bool Push(const Entry& entry)
    {
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = (write + 1) % kSlots;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = entry;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    // Consumer.
    bool Pop(Entry& entry)
    {
        const size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        entry = mSlots[read];
        mRead.store((read + 1) % kSlots, std::memory_order_release);
        return true;
    }

  private:
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
    alignas(64) std::array<Entry, kSlots> mSlots{};
};

} // namespace Norvane::Standalone
