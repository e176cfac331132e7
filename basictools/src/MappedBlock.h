#pragma once
// A large zeroed block mapped from the system on its own (MapZeroedPages):
// the pages nobody writes stay out of the resident set however the heap was
// used before. For rings and banks sized for the longest use that a common
// one never reaches. Move-only; freed with the holder.
#include "platform/Platform.h"

#include <cstddef>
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
