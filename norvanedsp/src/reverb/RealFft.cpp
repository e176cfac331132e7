/*
 * Wraps a pair of kissfft real transforms, one per direction, and converts between kissfft's
 * interleaved bins and the split arrays that callers use. Init has to succeed before Forward or
 * Inverse runs. Both directions pass through the one scratch buffer, but nothing in it carries
 * over from one call to the next.
 */
#include "reverb/RealFft.h"

#include <kiss_fftr.h>

#include <new>

namespace Norvane::dsp {

RealFft::~RealFft()
{
    Release();
}

void RealFft::Release()
{
    if (mForward)
        kiss_fftr_free(mForward);
    if (mInverse)
        kiss_fftr_free(mInverse);
    mForward = mInverse = nullptr;
    mScratch.Release();
    mSize = 0;
}

void RealFft::Init(int size)
{
    Release();
    if (size < 2 || (size & 1))
        throw std::bad_alloc();
    mForward = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    mInverse = kiss_fftr_alloc(size, 1, nullptr, nullptr);
    if (!mForward || !mInverse) {
        Release();
        throw std::bad_alloc();
    }
    // Two floats per bin: a size of 128 has 65 bins and needs 130 floats.
    mScratch.Allocate(static_cast<size_t>(size / 2 + 1) * 2);
    mSize = size;
}

void RealFft::Forward(const float* time, float* re, float* im) noexcept
{
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(mScratch.data());
    kiss_fftr(mForward, time, bins);
    const int n = mSize / 2 + 1;
    for (int i = 0; i < n; ++i) {
        re[i] = bins[i].r;
        im[i] = bins[i].i;
    }
}

void RealFft::Inverse(const float* re, const float* im, float* time) noexcept
{
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(mScratch.data());
    const int n = mSize / 2 + 1;
    for (int i = 0; i < n; ++i) {
        bins[i].r = re[i];
        bins[i].i = im[i];
    }
    kiss_fftri(mInverse, bins, time);
}

} // namespace Norvane::dsp
