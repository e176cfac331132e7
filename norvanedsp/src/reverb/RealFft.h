#pragma once
// Real-to-complex FFT of one even size, spectrum in split form (separate real
// and imaginary arrays of size / 2 + 1 bins). One instance per thread: the
// transform uses scratch memory of its own.
#include "reverb/AlignedBuffer.h"

struct kiss_fftr_state;

namespace Norvane::dsp {

class RealFft {
  public:
    RealFft() = default;
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Prepares the transforms for an even size; throws std::bad_alloc on failure.
    void Init(int size);
    void Release();
    int Size() const { return mSize; }

    void Forward(const float* time, float* re, float* im) noexcept;
    // Unscaled: Inverse(Forward(x)) gives size times x.
    void Inverse(const float* re, const float* im, float* time) noexcept;

  private:
    int mSize = 0;
    kiss_fftr_state* mForward = nullptr;
    kiss_fftr_state* mInverse = nullptr;
    AlignedFloats mScratch; // interleaved bins
};

} // namespace Norvane::dsp
