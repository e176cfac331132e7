#pragma once
// Zero-filled float storage on cache-line boundaries, for the SIMD kernels of
// the convolver. Allocation happens only in Allocate, never on the audio path.
#include "platform/Platform.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Norvane::dsp {

class AlignedFloats {
  public:
    static constexpr size_t kAlignment = 64;
    // From this size on the storage is mapped from the system on its own
    // (page-aligned, zero): the pages a convolver never writes (a reverb that
    // has not played, the far end of a long history) stay out of the
    // resident set whatever the heap held before.
    static constexpr size_t kMappedBytes = 64 * 1024;

    AlignedFloats() = default;
    ~AlignedFloats() { Release(); }
    AlignedFloats(AlignedFloats&& other) noexcept
        : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0)),
          mMappedBytes(std::exchange(other.mMappedBytes, 0))
    {
    }
    AlignedFloats& operator=(AlignedFloats&& other) noexcept
    {
        if (this != &other) {
            Release();
            mData = std::exchange(other.mData, nullptr);
            mSize = std::exchange(other.mSize, 0);
            mMappedBytes = std::exchange(other.mMappedBytes, 0);
        }
        return *this;
    }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    // Replaces the contents with n zeros; throws std::bad_alloc when memory is exhausted.
    void Allocate(size_t n)
    {
        Release();
        if (n == 0)
            return;
        const size_t bytes = (n * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        void* p = nullptr;
        if (bytes >= kMappedBytes) {
            p = Platform::MapZeroedPages(bytes);
        } else {
            p = std::aligned_alloc(kAlignment, bytes);
            if (p)
                std::memset(p, 0, bytes);
        }
        if (!p)
            throw std::bad_alloc();
        mData = static_cast<float*>(p);
        mMappedBytes = bytes >= kMappedBytes ? bytes : 0;
        mSize = n;
    }
    void Release()
    {
        if (mMappedBytes)
            Platform::UnmapPages(mData, mMappedBytes);
        else
            std::free(mData);
        mData = nullptr;
        mSize = mMappedBytes = 0;
    }
    void Clear()
    {
        if (mSize)
            std::memset(mData, 0, mSize * sizeof(float));
    }

    float* data() { return mData; }
    const float* data() const { return mData; }
    size_t size() const { return mSize; }
    float& operator[](size_t i) { return mData[i]; }
    const float& operator[](size_t i) const { return mData[i]; }

  private:
    float* mData = nullptr;
    size_t mSize = 0;
    size_t mMappedBytes = 0; // mapped from the system when not 0
};

} // namespace Norvane::dsp
