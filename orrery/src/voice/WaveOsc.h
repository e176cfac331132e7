#pragma once
// The vector section's wave oscillator: one of 95 single-cycle waves of 128
// samples, or a noise wave, at a pitch in Hz with exponential modulation, a
// 1 ms glide and a slight chaotic drift. High notes read every second or
// fourth table sample through a quadratic spline; low notes use a cos^2
// crossfade that keeps a wave's steps sharp.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

constexpr int kWaveCount = 95;
constexpr int kWaveLength = 128;
constexpr int32_t kNoiseWave = 95;
// The wave bank, 95 x 128 floats, built once per process.
const float* WaveBank();

class CWaveOsc : public RateUser {
  public:
    static constexpr int32_t kRestart = 18;
    static constexpr int32_t kRunning = 16;
    enum Read : int32_t { kCosSquared = 0, kSpline1 = 1, kSpline2 = 2, kSpline4 = 4 };

    void InitWaveOsc(int32_t index, BufferPool* pool);
    void SetBaseFrequency(float hz) { mBase = hz; }
    void SetWavePosition(float position) { mPosition = position; }
    void SetDriftDepth(double depth) { mJitterDepth = depth; }
    void SetDriftSmoothing(double smoothing) { mJitterSmoothing = smoothing; }
    float BaseFrequency() const { return mBase; }
    int32_t RunState() const { return mRunState; }
    void Restart();
    void Stop() { mRunState = kRestart; }
    // The 1 ms frequency glide from the engine-wide rate.
    void RecomputeRate();

    PortSignal* AcquireWaveOutput();
    void ReleaseWaveOutput();
    int AddPitchInput(const PortSignal* s, int32_t id) { return mPitch.Add(s, id); }
    void RemovePitchInput(int32_t id) { mPitch.Remove(id); }
    void SetPitchAmount(int32_t id, float semitones) { mPitch.SetAmountAll(id, semitones); }
    int AddSecondInput(const PortSignal* s, int32_t id) { return mSecond.Add(s, id); }
    void RemoveSecondInput(int32_t id) { mSecond.Remove(id); }
    // Every entry with the identifier, at half the amount.
    void SetSecondAmount(int32_t id, float amount) { mSecond.SetAmountAll(id, amount * 0.5f); }
    const InputList<10>& SecondList() const { return mSecond; }
    const InputList<12>& PitchList() const { return mPitch; }

    void RenderWaveOsc();

    static int32_t WaveNumber(float position);
    static Read ReadFor(float hz);
    float Smoothed() const { return mSmoothed; }
    float Target() const { return mTarget; }
    float Playing() const { return mPlaying; }
    const OutputPort& Output() const { return mOut; }

  private:
    BufferPool* mPool = nullptr;
    OutputPort mOut;
    int32_t mIndex = 1;
    int32_t mRunState = kRestart;
    float mBase = 100.0f, mTarget = 100.0f, mSmoothed = 100.0f, mPlaying = 100.0f;
    float mPosition = 0.1f, mPrevPosition = 0.1f;
    float mPhase = 0.0f;
    float mCoef = 0.0f;
    double mChaos = 0.1, mChaosRate = 1.0;
    double mJitter = 0.0, mJitterSmoothing = 2e-6, mJitterDepth = 0.1;
    uint32_t mSeed = 10000000u;
    DriftPace mDriftPace;
    InputList<12> mPitch;
    InputList<10> mSecond;
};

} // namespace Norvane::Orrery
