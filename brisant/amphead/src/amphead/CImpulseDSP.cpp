/*
 * Convolves 32-frame blocks with one cabinet response through the FFT, then lifts the highs of the
 * result. The response spectra are computed once per process, when the first instance is built; an
 * instance owns only its plans, buffers and overlap. A rate change goes SetSampleRate, then
 * LoadImpulses, which swaps pointers to plans and spectra made earlier and ends in SelectImpulse
 * for the gain. Process adds the new block's convolution to the saved overlap, then PlayOutput
 * plays the block before it.
 */
#include "amphead/CImpulseDSP.h"

#include "amphead/CabinetResponses.h"

#include <rfftw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace Norvane::Brisant {
namespace {

// FFTW 2's planner keeps global state: plans are made and destroyed one at a
// time. Executing a plan (rfftw_one) needs no lock.
std::mutex& PlannerMutex()
{
    static std::mutex m;
    return m;
}

rfftw_plan MakePlan(int size, fftw_direction direction)
{
    std::lock_guard<std::mutex> lock(PlannerMutex());
    // The estimating planner chooses the same plan on every run, so renders
    // repeat bit for bit.
    return rfftw_create_plan(size, direction, FFTW_ESTIMATE | FFTW_OUT_OF_PLACE);
}

void DestroyPlan(rfftw_plan plan)
{
    if (plan) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        rfftw_destroy_plan(plan);
    }
}

// The spectra of one rate class's sixteen responses (halfcomplex order,
// fftSize points each), computed once per process and read by every instance.
struct SpectrumSet {
    int fftSize = 0;
    std::vector<double> storage;
    const double* spectra[kCabinetResponseCount] = {};
    const CabinetResponse* responses = nullptr;
};

// Smallest power of two from 32 up that holds a response plus one block.
int FftSizeFor(int length)
{
    // A 32-sample block against 371 samples gives 402 points; 371 + 32 = 403 rounds up to 512, so
    // the end of the convolution cannot wrap round onto its start. 741 samples give 1024 and 1482
    // give 2048.
    int n = 32;
    while (n < length + CImpulseDSP::kBlockSize)
        n *= 2;
    return n;
}

SpectrumSet MakeSet(const CabinetResponse* responses)
{
    SpectrumSet set;
    set.responses = responses;
    int longest = 0;
    for (int i = 0; i < kCabinetResponseCount; ++i)
        longest = std::max(longest, responses[i].length);
    set.fftSize = FftSizeFor(longest);
    const int n = set.fftSize;
    set.storage.assign(static_cast<size_t>(n) * kCabinetResponseCount, 0.0);
    rfftw_plan forward = MakePlan(n, FFTW_REAL_TO_COMPLEX);
    std::vector<double> padded(n);
    for (int i = 0; i < kCabinetResponseCount; ++i) {
        std::fill(padded.begin(), padded.end(), 0.0);
        for (int j = 0; j < responses[i].length; ++j)
            padded[j] = responses[i].samples[j];
        double* spectrum = set.storage.data() + static_cast<size_t>(i) * n;
        rfftw_one(forward, padded.data(), spectrum);
        // This points into the heap block of storage. Returning the set moves or elides it, which
        // keeps that block; a copied set would still point into its source.
        set.spectra[i] = spectrum;
    }
    DestroyPlan(forward);
    return set;
}

const SpectrumSet& Spectra(int rateClass)
{
    // All three sets are built on the first call, whatever the class. The constructor makes that
    // call, so a later one from LoadImpulses only looks its set up.
    static const SpectrumSet base = MakeSet(kBaseRateResponses);
    static const SpectrumSet doubled = MakeSet(kDoubleRateResponses);
    static const SpectrumSet quadrupled = MakeSet(kQuadRateResponses);
    return rateClass >= 2 ? quadrupled : rateClass == 1 ? doubled : base;
}

constexpr int kMaxFftSize = CImpulseDSP::kQuadRateFftSize;
constexpr int kFftSizes[CImpulseDSP::kRateClasses] = {CImpulseDSP::kBaseFftSize, CImpulseDSP::kDoubleRateFftSize,
                                                      CImpulseDSP::kQuadRateFftSize};

} // namespace

CImpulseDSP::CImpulseDSP() : mPresenceCoefficient(static_cast<float>(1.0 - std::exp(-10000.0 / 44100.0)))
{
    static_assert(kBaseFftSize == 512 && kDoubleRateFftSize == 1024 && kQuadRateFftSize == 2048);
    // Every rate class's spectra exist before any block runs.
    for (int c = 0; c < kRateClasses; ++c)
        if (Spectra(c).fftSize != kFftSizes[c])
            throw std::logic_error("cabinet responses do not fit their transform sizes");

    mInputBlock = new double[kMaxFftSize]();
    mWorkSpectrum = new double[kMaxFftSize]();
    mResult = new double[kMaxFftSize]();
    mTail = new float[kMaxFftSize - kBlockSize]();
    bool planned = true;
    for (int c = 0; c < kRateClasses; ++c) {
        mForward[c] = MakePlan(kFftSizes[c], FFTW_REAL_TO_COMPLEX);
        mInverse[c] = MakePlan(kFftSizes[c], FFTW_COMPLEX_TO_REAL);
        planned = planned && mForward[c] && mInverse[c];
    }
    if (!planned) {
        // A constructor that throws gets no destructor call, so what it acquired is released here;
        // DestroyPlan skips the plans that came back null.
        for (int c = 0; c < kRateClasses; ++c) {
            DestroyPlan(mForward[c]);
            DestroyPlan(mInverse[c]);
        }
        delete[] mInputBlock;
        delete[] mWorkSpectrum;
        delete[] mResult;
        delete[] mTail;
        throw std::bad_alloc();
    }
    LoadImpulses();
}

CImpulseDSP::~CImpulseDSP()
{
    for (int c = 0; c < kRateClasses; ++c) {
        DestroyPlan(mForward[c]);
        DestroyPlan(mInverse[c]);
    }
    delete[] mInputBlock;
    delete[] mWorkSpectrum;
    delete[] mResult;
    delete[] mTail;
}

void CImpulseDSP::SetSampleRate(float rate)
{
    mSampleRate = rate;
    mInverseRate = rate > 0.0f ? 1.0f / rate : 0.0f;
}

void CImpulseDSP::LoadImpulses()
{
    mRateClass = mSampleRate < kDoubleRateThreshold ? 0 : mSampleRate < kQuadRateThreshold ? 1 : 2;
    const SpectrumSet& set = Spectra(mRateClass);
    const int previousSize = mFftSize;
    mFftSize = set.fftSize;
    mSpectra = set.spectra;
    mCurrentForward = mForward[mRateClass];
    mCurrentInverse = mInverse[mRateClass];
    // The overlap beyond the new size would otherwise come back as stale
    // sound the next time the size grows.
    if (mFftSize < previousSize)
        std::fill(mTail + (mFftSize - kBlockSize), mTail + (kMaxFftSize - kBlockSize), 0.0f);
    // This comes last because it reads the spectra, size and class set above; the chosen index
    // survives the rate change.
    SelectImpulse(mCurrentIndex);
}

void CImpulseDSP::SelectImpulse(int index)
{
    index = std::clamp(index, 0, kResponseCount - 1);
    mCurrentIndex = index;
    mCurrentSpectrum = mSpectra[index];
    float gain = 0.1f;
    if (index == 0 || index == 5 || index == 9)
        gain = 0.08f;
    else if (index >= 13)
        gain = 0.12f;
    // The transform pair is unnormalised and scales by its size, so the gain divides that out:
    // response 7 at 44100 Hz gets 0.1 / 512, about 0.000195.
    gain /= static_cast<float>(mFftSize);
    // A response of twice (four times) the samples gives twice (four times)
    // the output.
    if (mRateClass == 2)
        gain *= 0.25f;
    else if (mSampleRate > kDoubleRateThreshold)
        gain *= 0.5f;
    mImpulseGain = gain;
}

int CImpulseDSP::GetImpulseLength(int index) const
{
    return Spectra(mRateClass).responses[std::clamp(index, 0, kResponseCount - 1)].length;
}

const float* CImpulseDSP::GetImpulse(int index) const
{
    return Spectra(mRateClass).responses[std::clamp(index, 0, kResponseCount - 1)].samples;
}

void CImpulseDSP::Process(float* in, float* out)
{
    const int n = mFftSize;
    // The count is 0 on entry, so the transform runs on the 32nd frame, once per call. The halved
    // input is written back because PlayOutput mixes the dry part from it.
    for (int i = 0; i < kBlockSize; ++i) {
        in[i] *= 0.5f;
        mInputBlock[mInputCount] = in[i];
        if (++mInputCount < kBlockSize)
            continue;

        rfftw_one(mCurrentForward, mInputBlock, mWorkSpectrum);
        double* x = mWorkSpectrum;
        const double* h = mCurrentSpectrum;
        // Complex product in halfcomplex order: the real part of bin k is at k, the imaginary part
        // at n - k. Bins 0 and n / 2 are purely real, so they are multiplied alone after the loop.
        for (int k = 1; k < n / 2; ++k) {
            const double xr = x[k], xi = x[n - k];
            const double hr = h[k], hi = h[n - k];
            x[n - k] = xr * hi + xi * hr;
            x[k] = xr * hr - xi * hi;
        }
        x[0] *= h[0];
        x[n / 2] *= h[n / 2];
        // The inverse transform overwrites the work spectrum; it is rebuilt
        // at the next block.
        rfftw_one(mCurrentInverse, mWorkSpectrum, mResult);

        // Overlap-add: the first 32 points are this block's output, the rest
        // (with the older overlap added) becomes the next overlap, in one pass.
        double* y = mResult;
        for (int j = 0; j < kBlockSize; ++j)
            y[j] += mTail[j] + 1e-18;
        // Writes land 32 places behind the reads, so each tail value is used before it is
        // replaced. The tail holds n - 32 values, so the last 32 points have no older overlap to
        // add and are only stored, by the loop below.
        for (int j = kBlockSize; j <= n - 33; ++j) {
            y[j] += mTail[j] + 1e-18;
            mTail[j - kBlockSize] = static_cast<float>(y[j]) + 1e-18f;
        }
        for (int j = n - kBlockSize; j < n; ++j)
            mTail[j - kBlockSize] = static_cast<float>(y[j]) + 1e-18f;
        mInputCount = 0;
        if (!mStarted) {
            mStarted = true;
            mReadPosition = 0;
        }
    }
    PlayOutput(in, out);
}

void CImpulseDSP::PlayOutput(const float* halved, float* out)
{
    const float scale = mImpulseGain * mWetGain;
    for (int i = 0; i < kBlockSize; ++i) {
        out[i] = halved[i] * mDryGain + mOutputBlock[mReadPosition] * scale + 1e-18f;
        // The wrap comes on the block's last frame, once the old output block has been played. It
        // then takes the result Process has just computed, which is heard one call later: the 32
        // frames of latency.
        if (++mReadPosition == kBlockSize) {
            for (int j = 0; j < kBlockSize; ++j)
                mOutputBlock[j] = static_cast<float>(mResult[j]) + 1e-18f;
            mReadPosition = 0;
        }
    }
    // s follows the signal as a one-pole low-pass, and v - s is the high part that gets boosted. A
    // steady 1 settles at 1.45, while a jump from 0 to 1 starts at about 3.63.
    float s = mPresenceState;
    for (int i = 0; i < kBlockSize; ++i) {
        const float v = out[i];
        s += (v - s) * mPresenceCoefficient;
        out[i] = ((v - s) * kPresenceAmount + v) * kPresenceLevel;
    }
    mPresenceState = s;
}

void CImpulseDSP::ProcessDelayOnly(const float* in, float* out)
{
    constexpr uint32_t mask = kDelayRingSize - 1;
    static_assert((kDelayRingSize & mask) == 0 && kDelayRingSize >= 2 * kBlockSize);
    for (int i = 0; i < kBlockSize; ++i) {
        // The counter may overflow: 2^32 is a multiple of 64, so the masked index runs on without
        // a jump. At counter 0 the read index is (0 - 32) & 63 = 32, a slot that is still zero.
        // The ring is written before out, so both pointers may name one buffer.
        mDelayRing[mDelayCounter & mask] = in[i] + 1e-29f;
        out[i] = mDelayRing[(mDelayCounter - kBlockSize) & mask];
        ++mDelayCounter;
    }
}

void CImpulseDSP::Clear()
{
    // Overlap, pending result and output block must all go, or the next blocks would play old
    // sound. The gains, the selected response and the counters stay.
    std::fill(mInputBlock, mInputBlock + kMaxFftSize, 0.0);
    std::fill(mWorkSpectrum, mWorkSpectrum + kMaxFftSize, 0.0);
    std::fill(mResult, mResult + kMaxFftSize, 0.0);
    std::fill(mTail, mTail + (kMaxFftSize - kBlockSize), 0.0f);
    std::fill(std::begin(mOutputBlock), std::end(mOutputBlock), 0.0f);
    std::fill(std::begin(mDelayRing), std::end(mDelayRing), 0.0f);
}

} // namespace Norvane::Brisant
