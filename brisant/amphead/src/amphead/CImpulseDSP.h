#pragma once
// The amp head's cabinet stage: one channel of FFT convolution (overlap-add,
// 32-frame blocks, 32 frames of latency) with one of the sixteen built-in
// cabinet responses, followed by a fixed presence boost. Also offers a plain
// 32-frame delay for the switched-off amp, so the latency stays the same.
//
// Threads: construction and destruction create and destroy the FFT plans
// (under a process-wide lock; never on the audio thread). Everything else
// (SetSampleRate, LoadImpulses, SelectImpulse, Process, ProcessDelayOnly,
// Clear) allocates nothing and takes no lock, so the kernel may call it from
// its audio processing, rate changes included.
#include <cstdint>

struct fftw_plan_struct;

namespace Norvane::Brisant {

class CImpulseDSP {
  public:
    static constexpr int kBlockSize = 32;
    static constexpr int kResponseCount = 16;
    // Rates from here on use the double-rate responses, and from the next
    // one on the quadruple-rate ones: the cabinet keeps its response in Hz
    // (the double-rate set at 176.4 and 192 kHz squeezed it an octave up
    // and took 8 to 10 dB off an amp preset).
    static constexpr float kDoubleRateThreshold = 76000.0f;
    static constexpr float kQuadRateThreshold = 152000.0f;
    static constexpr int kBaseFftSize = 512;
    static constexpr int kDoubleRateFftSize = 1024;
    static constexpr int kQuadRateFftSize = 2048;
    static constexpr int kRateClasses = 3;

    CImpulseDSP();
    virtual ~CImpulseDSP();
    CImpulseDSP(const CImpulseDSP&) = delete;
    CImpulseDSP& operator=(const CImpulseDSP&) = delete;

    // Stores the rate and its inverse; LoadImpulses then picks the set.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }
    float GetInverseRate() const { return mInverseRate; }

    // Takes the response set, FFT size and plans of the current rate's class
    // (below 76000 Hz the base set, otherwise the double-rate one) and
    // re-selects the current response with its gain for the rate.
    void LoadImpulses();
    // Clamps the index to 0..15, makes that response current and sets its gain.
    void SelectImpulse(int index);

    // One block of 32 frames: `in` is rewritten with half its values; `out`
    // may be `in`. Plays the convolution of the previous block.
    void Process(float* in, float* out);
    // One block of 32 frames delayed by 32 frames.
    void ProcessDelayOnly(const float* in, float* out);
    // Silences the convolution and delay state (buffers, output block, ring).
    void Clear();

    void SetWetGain(float gain) { mWetGain = gain; }
    void SetDryGain(float gain) { mDryGain = gain; }
    float GetWetGain() const { return mWetGain; }
    float GetDryGain() const { return mDryGain; }

    int GetCurrentIndex() const { return mCurrentIndex; }
    float GetImpulseGain() const { return mImpulseGain; }
    int GetFftSize() const { return mFftSize; }
    // 0 base, 1 double rate, 2 quadruple rate.
    int RateClass() const { return mRateClass; }
    bool UsesDoubleRateSet() const { return mRateClass == 1; }
    // Length of the current set's response at index (clamped).
    int GetImpulseLength(int index) const;
    // The current set's response at index (clamped), length GetImpulseLength.
    const float* GetImpulse(int index) const;

    static constexpr float kPresenceAmount = 1.89f;
    static constexpr float kPresenceLevel = 1.45f;

  private:
    using Plan = fftw_plan_struct*;

    void PlayOutput(const float* halved, float* out);

    float mSampleRate = 44100.0f;
    float mInverseRate = 1.0f / 44100.0f;
    int mRateClass = 0;
    int mFftSize = kBaseFftSize;
    // Spectra of the current rate class, shared read-only by every instance.
    const double* const* mSpectra = nullptr;
    const double* mCurrentSpectrum = nullptr;
    int mCurrentIndex = 0;
    float mImpulseGain = 0.0f;

    // Plans for every size, made once at construction, by rate class.
    Plan mForward[kRateClasses] = {};
    Plan mInverse[kRateClasses] = {};
    Plan mCurrentForward = nullptr;
    Plan mCurrentInverse = nullptr;

    double* mInputBlock = nullptr; // kQuadRateFftSize; samples 0..31 used, the rest zero
    double* mWorkSpectrum = nullptr;
    double* mResult = nullptr;
    float* mTail = nullptr; // kQuadRateFftSize - 32
    float mOutputBlock[kBlockSize] = {};
    int mInputCount = 0;
    int mReadPosition = 0;
    bool mStarted = false;

    float mWetGain = 0.0f;
    float mDryGain = 0.0f;
    float mPresenceCoefficient;
    float mPresenceState = 0.0f;

    static constexpr uint32_t kDelayRingSize = 64;
    float mDelayRing[kDelayRingSize] = {};
    uint32_t mDelayCounter = 0;
};

} // namespace Norvane::Brisant
