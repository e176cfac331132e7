#pragma once
// The analogue-style oscillator: band-limited saw and pulse (steps smoothed by
// the compiled-in band-limited step of the sample-rate class), sine, and the
// mixed output of every enabled waveform. Small imperfections as an analogue
// oscillator has them: slow pitch drift, jittered cycle length below 1500 Hz
// and a start phase spread over the voices.
#include "voice/VoiceModule.h"

namespace Norvane::Legacy {
struct StepTable;
}

namespace Norvane::Orrery {

class CAnalogOsc {
  public:
    static constexpr int32_t kRestart = 18;
    static constexpr int32_t kRunning = 16;
    enum Output : int32_t { kSaw = 0, kPulse = 1, kTriangle = 2, kSine = 3, kMixed = 4, kOutputs = 5 };
    static constexpr int kWindow = 16; // output samples one step correction spans
    static constexpr int kLag = 8;     // outputs lag the naive waveform so corrections never reach back
    static constexpr float kMinFrequency = 0.1f;
    static constexpr float kMaxFrequency = 20000.0f;
    static constexpr float kMinWidth = 0.02f;
    static constexpr float kMaxWidth = 1.0f;

    void InitAnalogOsc(int32_t voiceIndex, int32_t oscIndex, BufferPool* pool);
    // Reselects the step table of the engine's current rate.
    void SampleRateChanged();
    // Step-table phases per sample in use (512, 1024 or 2048).
    int32_t TablePhases() const;

    void SetKind(int32_t kind) { mKind = kind; }
    void SetFrequency(float hz) { mTarget = hz; }
    void SetWidth(float width) { mBaseWidth = width; }
    void SetSwitches(bool saw, bool pulse, bool sine);
    void SetDriftDepth(float depth) { mDriftDepth = depth; }

    // Note start: restart flagged, start phase from the chaos and the spread.
    void Arm();

    PortSignal* AcquireOscOutput(int32_t kind);
    void ReleaseOscOutput(int32_t kind);

    int AddFrequencyInput(const PortSignal* s, int32_t id) { return mFmList.Add(s, id); }
    void RemoveFrequencyInput(int32_t id) { mFmList.Remove(id); }
    void SetFrequencyAmount(int32_t id, float semitones) { mFmList.SetAmountAll(id, semitones); }
    int AddWidthInput(const PortSignal* s, int32_t id) { return mPwmList.Add(s, id); }
    void RemoveWidthInput(int32_t id) { mPwmList.Remove(id); }
    void SetWidthAmount(int32_t id, float amount) { mPwmList.SetAmount(id, amount, true); }

    void RenderAnalogOsc();

    float Frequency() const { return mFrequency; }
    float WidthInUse() const { return mWidth; }
    float JitterDepth() const { return mJitterA; }
    int32_t RunState() const { return mRunState; }
    const OutputPort& Output(int32_t kind) const { return mOut[kind]; }

  private:
    void Start();
    void Step(float* acc, int at, float distance, float height);
    void JitterDepths(float f);

    BufferPool* mPool = nullptr;
    const Legacy::StepTable* mTable = nullptr;
    int32_t mVoice = 0, mIndex = 1;
    int32_t mKind = 11;
    int32_t mRunState = kRestart;
    float mTarget = 100.0f, mSmoothed = 100.0f, mFrequency = 100.0f;
    float mBaseWidth = 0.1f, mWidth = 0.1f;
    bool mSawOn = false, mPulseOn = false, mSineOn = false;
    double mPhase = 0.0;
    float mPulseLevel = 0.5f;
    double mSinePhase = 0.0;
    float mDrift = 0.0f, mDriftDepth = 1.0f;
    uint32_t mSeed = 10000000u;
    float mJitter = 0.0f;
    double mChaos = 0.0;
    float mSpread = 0.0f;
    float mJitterA = 0.0f, mJitterB = 0.0f;
    // Naive waveform plus corrections, kLag + kWindow samples past the block.
    float mSawAcc[kBlock + kLag + kWindow] = {};
    float mPulseAcc[kBlock + kLag + kWindow] = {};
    float mSineAcc[kBlock + kLag + kWindow] = {};
    InputList<12> mFmList;
    InputList<10> mPwmList;
    OutputPort mOut[kOutputs];
};

} // namespace Norvane::Orrery
