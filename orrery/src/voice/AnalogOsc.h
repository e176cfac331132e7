#pragma once
// The analogue-style oscillator: band-limited saw and pulse (steps smoothed by
// the compiled-in band-limited step of the sample-rate class), a triangle
// integrated from the band-limited pulse (or a parabola integrated from the
// saw), sine, hard sync in and out, exponential frequency modulation at audio
// rate, and the mixed output of every enabled waveform. Small imperfections
// as an analogue oscillator has them: slow pitch drift, jittered cycle length
// below 1500 Hz and a start phase spread over the voices.
#include "voice/VoiceModule.h"

namespace Norvane::Legacy {
struct StepTable;
}

namespace Norvane::Orrery {

class CAnalogOsc : public RateUser {
  public:
    static constexpr int32_t kRestart = 18;
    static constexpr int32_t kRunning = 16;
    enum Output : int32_t {
        kSaw = 0,
        kPulse = 1,
        kTriangle = 2,
        kSine = 3,
        kMixed = 4,
        kReset = 5,
        kCombined = 6,
        kOutputs = 7
    };
    static constexpr int kWindow = 16; // output samples one step correction spans
    static constexpr int kLag = 8;     // outputs lag the naive waveform so corrections never reach back
    static constexpr float kMinFrequency = 0.1f;
    static constexpr float kMaxFrequency = 20000.0f;
    static constexpr float kMinWidth = 0.02f;
    static constexpr float kMaxWidth = 1.0f;

    // Below this the triangle's integrator leaks and its DC blocker cuts.
    static constexpr double kTriangleCornerHz = 5.0;
    // Triangle integration per cycle (the pulse's integral scale at 44.1 kHz,
    // f / 5200 per sample, kept at every rate): a square gives a triangle of
    // +-1.06 before the output gain.
    static constexpr double kTriangleScale = 44100.0 / 5200.0;

    void InitAnalogOsc(int32_t voiceIndex, int32_t oscIndex, BufferPool* pool);
    // Reselects the step tables of the engine's current rate and the kind,
    // and the triangle's coefficients.
    void SampleRateChanged();
    // Step-table phases per sample in use (512, 1024 or 2048).
    int32_t TablePhases() const;
    // The step tables in use for the saw and for the pulse.
    const Legacy::StepTable* SawTable() const { return mSawTable; }
    const Legacy::StepTable* PulseTable() const { return mPulseTable; }

    // Kind 13 reads its saw steps from a table of its own at 48 and 96 kHz.
    void SetKind(int32_t kind)
    {
        mKind = kind;
        SampleRateChanged();
    }
    // The output scales of the saw (1.0) and the pulse (-1.0).
    void SetWaveScales(float saw, float pulse)
    {
        mSawScale = saw;
        mPulseScale = pulse;
    }
    float SawScale() const { return mSawScale; }
    float PulseScale() const { return mPulseScale; }
    void SetFrequency(float hz) { mTarget = hz; }
    void SetWidth(float width) { mBaseWidth = width; }
    // Base width and width in use at once (the pulse-width knob).
    void SetWidthNow(float width) { mBaseWidth = mWidth = width; }
    void SetSwitches(bool saw, bool pulse, bool triangle);
    // The sine joins the mixed output; its own output plays whenever it has
    // a consumer.
    void SetSine(bool on) { mSineOn = on; }
    // The triangle output carries the parabola 4 phase^2 (DC removed) instead.
    void SetParabola(bool on) { mParabola = on; }
    void SetDriftDepth(float depth) { mDriftDepth = depth; }
    void SetDriftSmoothing(float smoothing) { mDriftSmoothing = smoothing; }
    // 2 in low-frequency mode, 0 otherwise.
    void SetLowFrequencySwitches(int32_t value)
    {
        for (int32_t& s : mLowFrequency)
            s = value;
    }
    int32_t LowFrequencySwitch(int i) const { return mLowFrequency[i]; }
    float DriftDepth() const { return mDriftDepth; }
    float DriftSmoothing() const { return mDriftSmoothing; }
    float TargetFrequency() const { return mTarget; }
    // Sound stops: the next sounding block starts the oscillator again.
    void Stop() { mRunState = kRestart; }
    // Voice reset: back to the start phase, restarted at the next block.
    void ResetOsc() { Arm(); }
    // Hard sync: another oscillator's reset output, or null.
    void SetResetSource(const PortSignal* source) { mResetIn = source; }
    const PortSignal* ResetSource() const { return mResetIn; }
    void SetSyncFlag(bool on) { mSync = on; }
    bool SyncFlag() const { return mSync; }

    // Note start: restart flagged, start phase from the chaos and the spread.
    void Arm();

    PortSignal* AcquireOscOutput(int32_t kind);
    void ReleaseOscOutput(int32_t kind);

    int AddFrequencyInput(const PortSignal* s, int32_t id) { return mFmList.Add(s, id); }
    void RemoveFrequencyInput(int32_t id) { mFmList.Remove(id); }
    void SetFrequencyAmount(int32_t id, float semitones) { mFmList.SetAmountAll(id, semitones); }
    int AddWidthInput(const PortSignal* s, int32_t id) { return mPwmList.Add(s, id); }
    void RemoveWidthInput(int32_t id) { mPwmList.Remove(id); }
    // Every entry with the identifier, at half the amount.
    void SetWidthAmount(int32_t id, float amount) { mPwmList.SetAmountAll(id, amount * 0.5f); }
    // The first entry with the identifier; its source kind is kept in the
    // entry's mode and its state reset.
    void SetFrequencyAmountFirst(int32_t id, float semitones, int32_t sourceKind)
    {
        for (int i = 0; i < mFmList.count; ++i) {
            if (mFmList.id[i] == id) {
                mFmList.amount[i] = semitones;
                mFmList.mode[i] = sourceKind;
                mFmList.state[i] = 0.0f;
                return;
            }
        }
    }
    int AddLevelInput(const PortSignal* s, int32_t id) { return mLevelList.Add(s, id); }
    void RemoveLevelInput(int32_t id) { mLevelList.Remove(id); }
    void SetLevelAmount(int32_t id, float amount) { mLevelList.SetAmount(id, amount); }
    const InputList<12>& FrequencyList() const { return mFmList; }
    const InputList<10>& WidthList() const { return mPwmList; }

    void RenderAnalogOsc();

    float Frequency() const { return mFrequency; }
    float WidthInUse() const { return mWidth; }
    float JitterDepth() const { return mJitterA; }
    int32_t RunState() const { return mRunState; }
    const OutputPort& Output(int32_t kind) const { return mOut[kind]; }

  private:
    void Start();
    void Step(const Legacy::StepTable& t, float* acc, int at, float distance, float height);
    void JitterDepths(float f);
    // This block's frequency per sample from the modulation list (used by
    // the next block).
    void ComputeFrequencies(float driftFactor);
    // Threshold of the pulse's falling edge for a frequency: the width
    // rounded to whole step-table phases of the cycle.
    double Threshold(double f, double rate) const;
    // Sets the triangle's integrator to the waveform's value at the phase.
    void PresetTriangle(double phase, double threshold);

    BufferPool* mPool = nullptr;
    const Legacy::StepTable* mSawTable = nullptr;
    const Legacy::StepTable* mPulseTable = nullptr;
    int32_t mVoice = 0, mIndex = 1;
    int32_t mKind = 11;
    int32_t mRunState = kRestart;
    float mTarget = 100.0f, mSmoothed = 100.0f, mFrequency = 100.0f;
    float mBaseWidth = 0.1f, mWidth = 0.1f;
    // The cycle-edge displacement of the last cycle (see RenderAnalogOsc).
    float mJitterShift = 0.0f;
    bool mSawOn = false, mPulseOn = false, mTriOn = false, mSineOn = false, mParabola = false;
    float mSawScale = 1.0f, mPulseScale = -1.0f;
    double mPhase = 0.0;
    // The reset output's own phase: the master's period without the jitter.
    double mResetPhase = 0.0;
    // Triangle: leaky integrator, its DC blocker's tracking state and the
    // coefficient of both.
    double mTriangle = 0.0, mTriangleDc = 0.0, mTriangleLeak = 1.0;
    bool mPresetTriangle = false, mTriangleWanted = false;
    // Per-sample frequencies (Hz) of this block and of the previous one,
    // which the waveforms play; constant when the modulation is.
    float mFreq[kBlock] = {};
    float mFreqPrev[kBlock] = {};
    bool mFreqConstant = true, mFreqPrevConstant = true;
    // mFreq holds the previous block's frequencies (false after idle blocks).
    bool mFreqFresh = false;
    float mPulseLevel = 0.5f;
    double mSinePhase = 0.0;
    float mDrift = 0.0f, mDriftDepth = 1.0f, mDriftSmoothing = 2e-6f;
    int32_t mLowFrequency[6] = {};
    const PortSignal* mResetIn = nullptr;
    bool mSync = false;
    float mLevelProduct = 0.0f;
    uint32_t mSeed = 10000000u;
    DriftPace mDriftPace;
    float mJitter = 0.0f;
    double mChaos = 0.0;
    float mSpread = 0.0f;
    float mJitterA = 0.0f, mJitterB = 0.0f;
    // Naive waveform plus corrections, kLag + kWindow samples past the block.
    float mSawAcc[kBlock + kLag + kWindow] = {};
    float mPulseAcc[kBlock + kLag + kWindow] = {};
    float mSineAcc[kBlock + kLag + kWindow] = {};
    // The cycle parameters of each sample of the block.
    double mInc[kBlock] = {};
    double mThreshold[kBlock] = {};
    // The last kLag of them, which the outputs of the next block still play.
    double mIncCarry[kLag] = {};
    double mThresholdCarry[kLag] = {};
    InputList<12> mFmList;
    InputList<10> mPwmList;
    InputList<12> mLevelList;
    OutputPort mOut[kOutputs];
};

} // namespace Norvane::Orrery
