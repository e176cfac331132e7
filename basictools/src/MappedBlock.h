#pragma once
// A large zeroed block mapped from the system on its own (MapZeroedPages):
// the pages nobody writes stay out of the resident set however the heap was
// used before. For rings and banks sized for the longest use that a common
// one never reaches. Move-only; freed with the holder.
#include "platform/Platform.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Norvane {

template <typename T>
class MappedBlock {
    static_assert(std::is_trivial_v<T>, "the system's zero pages must be valid elements");

  public:
    MappedBlock() = default;
    // count zeroed elements; throws std::bad_alloc when the system refuses.
    explicit MappedBlock(size_t count)
    {
        if (!Allocate(count))
            throw std::bad_alloc();
    }
    ~MappedBlock() { Release(); }
    MappedBlock(MappedBlock&& other) noexcept
        : mData(std::exchange(other.mData, nullptr)), mCount(std::exchange(other.mCount, 0))
    {
    }
    MappedBlock& operator=(MappedBlock&& other) noexcept
    {
        if (this != &other) {
            Release();
            mData = std::exchange(other.mData, nullptr);
            mCount = std::exchange(other.mCount, 0);
        }
        return *this;
    }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // Replaces the block with count zeroed elements; false (and empty) when
    // the system refuses.
    bool Allocate(size_t count) noexcept
    {
        Release();
        if (count == 0)
            return true;
        mData = static_cast<T*>(Platform::MapZeroedPages(count * sizeof(T)));
        mCount = mData ? count : 0;
        return mData != nullptr;
    }
    void Release() noexcept
    {
        Platform::UnmapPages(mData, mCount * sizeof(T));
        mData = nullptr;
        mCount = 0;
    }

    T* get() const { return mData; }
    size_t size() const { return mCount; }
    explicit operator bool() const { return mData != nullptr; }
    T& operator[](size_t i) const { return mData[i]; }

  private:
    T* mData = nullptr;
    size_t mCount = 0;
};

} // namespace Norvane

namespace Norvane {

// A delay ring or history in a MappedBlock that remembers how far it was
// written since it was last cleared, so that clearing one nobody wrote (a
// module that never ran) touches no page: an instance then holds only the
// rings of the effects it plays. The owner calls MarkWritten before it writes.
template <typename T>
class MappedRing {
  public:
    // count zeroed elements (never on the audio thread); throws std::bad_alloc
    // when the system refuses.
    void Allocate(size_t count)
    {
        if (!mBlock.Allocate(count))
            throw std::bad_alloc();
        mDirty = 0;
    }
    // Every element of [0, end) may hold something other than zero.
    void MarkWritten(size_t end) noexcept
    {
        if (end > mDirty)
            mDirty = end < mBlock.size() ? end : mBlock.size();
    }
    void MarkWritten() noexcept { mDirty = mBlock.size(); }
    // Zeroes the first count elements (all by default), only where written.
    void Clear(size_t count = static_cast<size_t>(-1)) noexcept
    {
        const size_t n = count < mDirty ? count : mDirty;
        if (n > 0)
            std::memset(static_cast<void*>(mBlock.get()), 0, n * sizeof(T));
        if (count >= mDirty)
            mDirty = 0;
    }

    T* data() const { return mBlock.get(); }
    size_t size() const { return mBlock.size(); }
    T& operator[](size_t i) const { return mBlock[i]; }
    bool Written() const { return mDirty != 0; }

  private:
    MappedBlock<T> mBlock;
    size_t mDirty = 0;
};

} // namespace Norvane
