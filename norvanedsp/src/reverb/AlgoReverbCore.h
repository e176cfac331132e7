#pragma once
// The signal path of the algorithmic reverb: a pre-delay, a tank of ten damped
// feedback combs in parallel and six allpasses in series per channel (the
// right channel's delays 23 samples longer), a stereo width mix, a tone
// section of two maximally flat second-order filters (high-pass, then low-pass)
// and a dry/wet mix. The tank runs in double precision.
//
// Allocation happens only on a change of sample rate (SetSampleRate) and at
// construction; everything else, Process included, is real-time safe.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Norvane::dsp {

class AlgoReverbCore {
  public:
    static constexpr int kNumCombs = 10;
    static constexpr int kNumAllpasses = 6;
    static constexpr int kStereoSpread = 23;
    static constexpr int kChunk = 148;
    static constexpr double kTankGain = 0.015;
    static constexpr double kMaxPreDelaySeconds = 0.5;

    AlgoReverbCore();

    // Only a rate that differs from the current one does anything: new delay
    // lengths (buffers cleared), new pre-delay buffer, filters recomputed.
    void SetSampleRate(double rate);
    // Clears the tank and the pre-delay; the tone filters keep their memories.
    void Reset();

    void SetPreDelay(float seconds);
    void SetRoomSize(float feedback);
    void SetWidth(float width);
    void SetTone(float tone);
    void SetTame(bool tame);
    void SetGain(float gain);
    void SetDryWet(float mix);

    // Two channels in, two out; out may be the input itself.
    void Process(const float* const* in, float* const* out, uint32_t frames) noexcept;

    double GetSampleRate() const { return mSampleRate; }
    size_t GetCombLength(int channel, int index) const { return mCombs[channel][index].buffer.size(); }
    size_t GetAllpassLength(int channel, int index) const { return mAllpasses[channel][index].buffer.size(); }
    int GetPreDelaySamples() const { return mPreDelaySamples; }
    int GetMaxPreDelaySamples() const { return mMaxPreDelay; }
    bool HasPreDelayBuffer() const { return !mPreDelay.empty(); }
    double GetWidthMix() const { return mWidthMix; }
    double GetDryGain() const { return mDryGain; }
    double GetWetGain() const { return mWetGain; }
    double GetTameGain() const { return mTameGain; }
    float GetLowPassCutoff() const { return mFilters[0][1].cutoff; }
    float GetHighPassCutoff() const { return mFilters[0][0].cutoff; }

  private:
    struct Comb {
        double feedback = 0.5;
        double damping = 0.2;
        double store = 0.0;
        std::vector<double> buffer;
        size_t pos = 0;
        double Run(double x) noexcept;
    };
    struct Allpass {
        double feedback = 0.5;
        std::vector<double> buffer;
        size_t pos = 0;
        double Run(double x) noexcept;
    };
    struct Biquad {
        enum Kind { kLowPass = 0, kHighPass = 1 };
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float sampleRate = 44100.0f;
        float cutoff = 100.0f;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int kind = kLowPass;
        void Design(int filterKind, float fc, float fs);
        void CopyCoefficients(const Biquad& other);
        double Run(double x) noexcept;
    };

    void UpdateTunings(bool clear);
    void ResetFilterKinds();
    void AllocatePreDelay();
    void RecomputeFilters();

    double mSampleRate = 44100.0;
    double mWidthMix = 1.0;
    double mCombFeedback = 0.5;
    double mDampingBase = 0.5;
    Allpass mAllpasses[2][kNumAllpasses];
    Comb mCombs[2][kNumCombs];
    Biquad mFilters[2][2]; // per channel: high-pass, low-pass

    float mWidth = 0.5f;
    float mTone = 0.5f;
    bool mTame = false;
    bool mRecomputeFilters = true;
    double mTameGain = 0.0;

    double mGain = 0.0;
    double mWetGain = 0.0;
    double mDryGain = 1.0;

    std::vector<float> mPreDelay; // two rings of mMaxPreDelay + kChunk samples
    int mMaxPreDelay = 0;
    int mPreDelaySamples = 0;
    int mWritePos = 0;
};

} // namespace Norvane::dsp
