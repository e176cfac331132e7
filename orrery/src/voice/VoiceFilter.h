#pragma once
// The voice filter: a four-pole low-pass ladder with a saturating feedback
// path run at twice the sample rate and decimated by an 11-tap half-band
// filter (variant 4 for the analogue section, 5 for the vector section), and a
// twice-iterated state-variable filter for high-pass, band-pass and notch.
// All ladder arithmetic is in double precision. The cutoff follows control
// sources once per block and audio-rate sources per sample.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CVoiceFilter : public RateUser {
  public:
    static constexpr int32_t kRestart = 18;
    static constexpr int32_t kRunning = 16;
    enum Type : int32_t { kLowpass = 0, kHighpass = 1, kBandpass = 2, kNotch = 3 };
    static constexpr int kTaps = 11;

    void InitFilter(float sampleRate, BufferPool* pool);
    void RecomputeCoefficients();

    void SetType(int32_t type) { mType = type; }
    void SetVariant(int32_t variant) { mVariant = variant; }
    void SetCutoff(double hz) { mBaseCutoff = hz; }
    void SetCutoffMultiplier(float m) { mMultiplier = m; }
    void SetResonance(double r) { mResonance = r; }
    void SetJitterDepth(double depth) { mJitterDepth = depth; }
    void SetJitterSmoothing(double smoothing) { mJitterSmoothing = smoothing; }
    // A new engine rate: cutoff ceiling, half period and coefficients follow;
    // the engine-wide rate values are left to the engine.
    void SetFilterRate(float sampleRate);
    int32_t Variant() const { return mVariant; }
    int32_t RunState() const { return mState; }
    double BaseCutoff() const { return mBaseCutoff; }
    float CutoffMultiplier() const { return mMultiplier; }
    double JitterDepth() const { return mJitterDepth; }
    double JitterSmoothing() const { return mJitterSmoothing; }
    double HalfPeriod() const { return mHalfPeriod; }

    void Restart();
    void Stop() { mState = kRestart; }

    PortSignal* AcquireFilterOutput();
    void ReleaseFilterOutput();

    // Audio inputs: the amount is the target gain.
    int AddAudioInput(const PortSignal* s, int32_t id) { return mAudio.Add(s, id); }
    void SetAudioGain(int32_t id, float gain) { mAudio.SetAmountAll(id, gain); }
    int AddCutoffInput(const PortSignal* s, int32_t id) { return mCutoffList.Add(s, id); }
    void SetCutoffAmount(int32_t id, float semitones) { mCutoffList.SetAmountAll(id, semitones); }
    int AddResonanceInput(const PortSignal* s, int32_t id) { return mResonanceList.Add(s, id); }
    void SetResonanceAmount(int32_t id, float amount) { mResonanceList.SetAmountAll(id, amount); }
    // list 0 cutoff, 1 resonance, 2 audio
    void RemoveFilterInput(int32_t list, int32_t id);
    const InputList<5>& AudioList() const { return mAudio; }
    const InputList<12>& CutoffList() const { return mCutoffList; }

    // scratch: two areas of 32 floats lent by the voice render.
    void ProcessFilter(float* inputScratch, float* cutoffScratch);

    double CutoffInUse() const { return mCutoffHz; }
    double Resonance() const { return mResonance; }
    const OutputPort& Output() const { return mOut; }

  private:
    void LadderCoefficients(double cutoff);
    double LadderSample(double u, double r);
    double SvfSample(double x);

    BufferPool* mPool = nullptr;
    OutputPort mOut;
    float mRate = 44100.0f;
    float mFsms = 44.1f;
    double mHalfPeriod = 0.5 / 44100.0;
    int32_t mType = kLowpass;
    int32_t mVariant = 0;
    int32_t mState = kRestart;
    double mBaseCutoff = 10000.0;
    float mMultiplier = 1.0f;
    double mSmoothedCutoff = 10000.0;
    double mResonance = 1.0;
    double mJitter = 0.1, mJitterRate = 1.0, mJitterSmoothing = 2e-6, mJitterDepth = 0.1, mSmoothedJitter = 0.0;
    DriftPace mJitterPace;
    double mEffectiveCutoff = 10000.0;
    double mCutoffHz = 10000.0;
    float mCutoffCoef = 0.0f, mGainCoef = 0.0f;
    float mControlCoef = 0.04443697f;
    float mSmoothedControl = 0.0f;
    double mS[4] = {}, mPrevS4 = 0.0, mFeedback = 0.0;
    // The stages' shaped states (0 for the zero states).
    double mT[4] = {};
    double mK = 1.0, mG = 0.0;
    double mHigh = 0.0, mBand = 0.0, mLow = 0.0;
    double mF = 0.0, mD = 0.0;
    double mHistory[2 * kTaps] = {};
    int32_t mHistoryPos = 0;
    // The audio-rate cutoff inputs' smoothing history (written twice, like
    // the decimator's).
    double mModHistory[2 * kTaps] = {};
    int32_t mModPos = 0;
    InputList<5> mAudio;
    InputList<12> mCutoffList;
    InputList<10> mResonanceList;
};

} // namespace Norvane::Orrery
