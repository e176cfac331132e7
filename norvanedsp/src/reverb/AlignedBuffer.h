#pragma once
// Zero-filled float storage on cache-line boundaries, for the SIMD kernels of
// the convolver. Allocation happens only in Allocate, never on the audio path.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace Norvane::dsp {

class AlignedFloats {
  public:
    static constexpr size_t kAlignment = 64;

    // Replaces the contents with n zeros; throws std::bad_alloc when memory is exhausted.
    void Allocate(size_t n)
    {
        mData.reset();
        mSize = 0;
        if (n == 0)
            return;
        const size_t bytes = (n * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        void* p = std::aligned_alloc(kAlignment, bytes);
        if (!p)
            throw std::bad_alloc();
        std::memset(p, 0, bytes);
        mData.reset(static_cast<float*>(p));
        mSize = n;
    }
    void Release()
    {
        mData.reset();
        mSize = 0;
    }
    void Clear()
    {
        if (mSize)
            std::memset(mData.get(), 0, mSize * sizeof(float));
    }

    float* data() { return mData.get(); }
    const float* data() const { return mData.get(); }
    size_t size() const { return mSize; }
    float& operator[](size_t i) { return mData.get()[i]; }
    const float& operator[](size_t i) const { return mData.get()[i]; }

  private:
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, Free> mData;
    size_t mSize = 0;
};

} // namespace Norvane::dsp
