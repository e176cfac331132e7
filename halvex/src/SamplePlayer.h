#pragma once
// Plays one sample buffer for one poly voice (left or right channel). It
// follows its poly voice's parameter set; the owner chooses the mode and the
// span of samples it plays.
#include "UnitBase.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Norvane::PalmyreEngine {

class SamplePlayer : public PolyVoiceUnit {
  public:
    enum Param : uint32_t {
        kFs = 0,
        kBitDepth,
        kOctave,
        kSemitone,
        kFine,
        kMidiNote,
        kTuning,
        kPlay,
        kStartTrim,
        kSampleLengthTrim,
        kLoopStartTrim,
        kLoopLengthTrim,
        kSampleStart,
        kSampleLength,
        kLoopActive,
        kLoopStart,
        kLoopLength,
        kPitchBend,
        kBendWidth,
        kBFLoop,
        kLoopSpeed,
        kRootNote,
        kKeyboardRoot,
        kKeyboardBaseInt,
        kKeyboardBaseFrc,
        kFinishLoop,
        kNumParams
    };
    enum Mode : int { kModeSample = 0, kModeComputed = 1, kModeCycle = 2 };

    SamplePlayer();

    void OnParameterChanged(uint32_t index, float position) override;

    void SetMode(int mode) { mMode = mode; }
    int GetMode() const { return mMode; }
    void SetDurationMode(int mode) { mDurationMode = mode; }
    int GetDurationMode() const { return mDurationMode; }
    // A span of another length marks the range changed.
    void SetSpan(const float* samples, size_t count);
    const float* GetSpanData() const { return mSpanData; }
    size_t GetSpanLength() const { return mSpanLength; }
    bool IsRangeChanged() const { return mRangeChanged; }
    // Brings the play position back to the start.
    void Restart();
    double GetPlayPosition() const { return mPosition; }
    double GetPitchRatio() const { return mPitchRatio; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    static constexpr float kSilence = 1.0f / 65536.0f;
    static constexpr double kMaxStep = 128.0;

    // Length of a span fraction in whole 128-sample segments.
    uint64_t SegmentLength(float x) const;
    void ComputePitchRatio(double inputOffset);
    void UpdateLoopBounds();
    float FetchOne();
    void Fetch();
    // One output sample's reads: the stored sample it plays.
    float Step(double step);
    // Up to `count` output samples' reads into x while play runs forward
    // well inside the span; how many it made.
    uint32_t StepForward(double step, float* x, uint32_t count);
    // Stored samples at the bit depth, into the output's range; silence
    // below the player's floor.
    void Quantise(const float* x, float* y, uint32_t count) const;

    const float* mSpanData = nullptr;
    size_t mSpanLength = 0;
    bool mRangeChanged = false;
    int mMode = kModeSample;
    int mDurationMode = 0;
    float mOutputRate = 0.0f;
    double mPosition = 0.0;
    double mPitchRatio = 1.0;
    // The arguments mPitchRatio was computed from (NaN: none yet).
    double mPowBase = std::numeric_limits<double>::quiet_NaN();
    double mPowExponent = std::numeric_limits<double>::quiet_NaN();
    double mRateRatio = 0.0;
    double mKeyboardFactor = 0.0;
    float mHalfLevels = 1.0f;
    float mInvLevels = 0.5f;
    float mTwoOverLevels = 1.0f;
    uint64_t mReadIndex = 0;
    uint64_t mTargetIndex = 0;
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
    uint64_t mLoopStart = 0;
    uint64_t mLoopEnd = 0;
    uint64_t mActiveStart = 0;
    uint64_t mActiveEnd = 0;
    int8_t mDirection = 1;
    bool mLoopEnabled = false;
    bool mBackAndForth = false;
    bool mWrapPending = false;
    bool mSegmentLoop = false;
    bool mRestartPending = false;
    // The last stored sample read: what plays, and where an ending tail decays from.
    float mLast = 0.0f;
};

} // namespace Norvane::PalmyreEngine
