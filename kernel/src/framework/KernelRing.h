#pragma once
// The kernel's ring of 32-bit words. A poster appends a whole message and
// commits it; the reader sees committed words only. Pushed-front words are read
// before everything else and are visible at once. Invariant: free + used +
// pending = capacity. The storage is allocated once, at construction.
//
// KernelRing is for a poster and a reader on one thread. SpscKernelRing is the
// same ring for one producer thread and one consumer thread: the free and used
// counts are shared and updated atomically, the words of a message are written
// before the count that publishes them, and reservations of free words (by the
// producer's Append and the consumer's PushFront) cannot overlap.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Norvane {

namespace RingDetail {

struct PlainCount {
    int32_t value = 0;
    int32_t Load() const { return value; }
    void Store(int32_t v) { value = v; }
    void Add(int32_t n) { value += n; }
    bool TryTake(int32_t n)
    {
        if (value < n)
            return false;
        value -= n;
        return true;
    }
};

struct AtomicCount {
    std::atomic<int32_t> value{0};
    int32_t Load() const { return value.load(std::memory_order_acquire); }
    void Store(int32_t v) { value.store(v, std::memory_order_release); }
    void Add(int32_t n) { value.fetch_add(n, std::memory_order_acq_rel); }
    bool TryTake(int32_t n)
    {
        int32_t current = value.load(std::memory_order_acquire);
        while (current >= n) {
            if (value.compare_exchange_weak(current, current - n, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }
};

} // namespace RingDetail

template <typename Count> class BasicKernelRing {
  public:
    // capacity must be a power of two.
    explicit BasicKernelRing(uint32_t capacity)
        : mCapacity(capacity), mMask(capacity - 1), mWords(std::make_unique<uint32_t[]>(capacity))
    {
        mFree.Store(static_cast<int32_t>(capacity));
    }

    uint32_t Capacity() const { return mCapacity; }
    int32_t Free() const { return mFree.Load(); }
    int32_t Used() const { return mUsed.Load(); }
    int32_t Pending() const { return mPending; }
    int32_t WriteIndex() const { return mWriteIndex; }
    int32_t CommittedIndex() const { return mCommittedIndex; }
    int32_t ReadIndex() const { return mReadIndex; }
    bool Empty() const { return mFree.Load() == static_cast<int32_t>(mCapacity); }

    // Producer side.
    int32_t Append(const uint32_t* words, uint32_t n)
    {
        if (n == 0)
            return 0;
        if (n > mCapacity || !mFree.TryTake(static_cast<int32_t>(n)))
            return -1;
        CopyIn(static_cast<uint32_t>(mWriteIndex), words, n);
        mPending += static_cast<int32_t>(n);
        mWriteIndex = static_cast<int32_t>((static_cast<uint32_t>(mWriteIndex) + n) & mMask);
        return 0;
    }
    int32_t AppendWord(uint32_t word) { return Append(&word, 1); }
    void Commit()
    {
        mCommittedIndex = mWriteIndex;
        const int32_t pending = mPending;
        mPending = 0;
        mUsed.Add(pending);
    }

    // Consumer side. The caller makes sure that n words are there.
    void Read(uint32_t* out, uint32_t n)
    {
        uint32_t index = static_cast<uint32_t>(mReadIndex);
        const uint32_t first = n < mCapacity - index ? n : mCapacity - index;
        std::memcpy(out, mWords.get() + index, first * sizeof(uint32_t));
        std::memcpy(out + first, mWords.get(), (n - first) * sizeof(uint32_t));
        mReadIndex = static_cast<int32_t>((index + n) & mMask);
        mUsed.Add(-static_cast<int32_t>(n));
        mFree.Add(static_cast<int32_t>(n));
    }
    // The head word without removing it; false when nothing is committed.
    bool Peek(uint32_t& word) const
    {
        if (mUsed.Load() <= 0)
            return false;
        word = mWords[static_cast<uint32_t>(mReadIndex)];
        return true;
    }
    // One word from the head; 0 and nothing consumed when nothing is committed.
    uint32_t ReadWord()
    {
        if (mUsed.Load() <= 0)
            return 0;
        const uint32_t word = mWords[static_cast<uint32_t>(mReadIndex)];
        mReadIndex = static_cast<int32_t>((static_cast<uint32_t>(mReadIndex) + 1) & mMask);
        mUsed.Add(-1);
        mFree.Add(1);
        return word;
    }
    // Drops n committed words from the head.
    void Skip(uint32_t n)
    {
        mReadIndex = static_cast<int32_t>((static_cast<uint32_t>(mReadIndex) + n) & mMask);
        mUsed.Add(-static_cast<int32_t>(n));
        mFree.Add(static_cast<int32_t>(n));
    }
    int32_t PushFront(const uint32_t* words, uint32_t n)
    {
        if (n == 0)
            return 0;
        if (n > mCapacity || !mFree.TryTake(static_cast<int32_t>(n)))
            return -1;
        const uint32_t index = (static_cast<uint32_t>(mReadIndex) - n) & mMask;
        CopyIn(index, words, n);
        mReadIndex = static_cast<int32_t>(index);
        mUsed.Add(static_cast<int32_t>(n));
        return 0;
    }

  private:
    void CopyIn(uint32_t index, const uint32_t* words, uint32_t n)
    {
        const uint32_t first = n < mCapacity - index ? n : mCapacity - index;
        std::memcpy(mWords.get() + index, words, first * sizeof(uint32_t));
        std::memcpy(mWords.get(), words + first, (n - first) * sizeof(uint32_t));
    }

    uint32_t mCapacity;
    uint32_t mMask;
    Count mFree;
    Count mUsed;
    int32_t mWriteIndex = 0;
    int32_t mPending = 0;
    int32_t mCommittedIndex = 0;
    int32_t mReadIndex = 0;
    std::unique_ptr<uint32_t[]> mWords;
};

using KernelRing = BasicKernelRing<RingDetail::PlainCount>;
using SpscKernelRing = BasicKernelRing<RingDetail::AtomicCount>;

} // namespace Norvane
