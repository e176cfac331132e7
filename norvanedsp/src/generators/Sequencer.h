#pragma once
// The multi-track step sequencer: up to 32 steps per track, a note length in
// steps per cell, per-track length, gate length, random gate offset and swing,
// a polyrhythm mode with a global reset count, following of the host's musical
// position, MIDI note output per track, and transposition of that output by
// the last note played on its input.
#include "generators/IGenerator.h"

#include <cstdint>
#include <vector>

namespace Norvane::dsp {

class Sequencer : public IGenerator {
  public:
    enum SequencerParameter : uint32_t {
        kCurrentStep = kNumGeneratorParameters,
        kPositionInStep,
        kMatrixState,
        kCurrentStepData,
        kPositionInStepData,
        kTrackGateLength,
        kTrackGateLengthRandom,
        kTrackLength,
        kTrackSwing,
        kPolyrhythm,
        kNbStepsBeforeReset,
        kNumSequencerParameters
    };

    static constexpr int kMaxSteps = 32;
    // Step lengths of the synced rate, in 4/4 bars, by "RateSynced" index.
    static constexpr int kNumStepBars = 7;
    static const float kStepBars[kNumStepBars];
    static constexpr uint32_t kNoStep = 0xFFFFFFFFu;

    Sequencer(std::string name, uint32_t numOutputs, int numTracks, const std::vector<std::string>& extraNames);
    ~Sequencer() override;

    // Data setters: 32-bit floats, one per track, or numTracks rows of 32
    // cells for the matrix. A byte count other than the expected one changes
    // nothing and returns false.
    virtual bool SetStepMatrix(const void* data, size_t bytes);
    virtual bool SetGateLengths(const void* data, size_t bytes);
    virtual bool SetGateRandomness(const void* data, size_t bytes);
    virtual bool SetTrackLengths(const void* data, size_t bytes);
    virtual bool SetTrackSwings(const void* data, size_t bytes);

    virtual void UpdateTrack(int track, float step, float position, bool force);
    virtual void EnterStep(int track, float step, bool force);
    virtual void SendNoteOn(int track, float step, BlockContext& block);
    virtual void SendNoteOff(int track, float step, BlockContext& block);
    virtual void PassMidiThrough(BlockContext& block);
    virtual bool OnCycleRestart(uint32_t framesLeft);
    virtual void RandomizeGate(int track);
    virtual void ReleaseTrack(BlockContext& block, int track);

    bool Generate(BlockContext& block) override;
    void Restart() override;
    void RecomputePeriod() override;

    int GetNumTracks() const { return mNumTracks; }
    size_t GetTrackBytes() const { return mTrackBytes; }
    size_t GetMatrixBytes() const { return mMatrixBytes; }
    uint32_t GetCycleLength() const { return mCycleLength; }
    uint32_t GetStepCounter() const { return mStepCounter; }
    int GetActiveStepCount() const { return mActiveStepCount; }
    float GetCurrentStep(int track) const { return mCurrentStep[track]; }
    float GetPositionInStep(int track) const { return mPositionInStep[track]; }
    float GetTrackLength(int track) const { return mTrackLength[track]; }
    float GetGateOffset(int track) const { return mGateOffset[track]; }
    float GetNoteCounter(int track) const { return mNoteCounter[track]; }
    uint32_t GetLastNote() const { return mLastNote; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool UpdateParameters(BlockContext& block) override;

    float FindPreviousActiveStep(int track) const;
    void CountActiveSteps();
    float Cell(int track, double step) const { return mMatrix[track * kMaxSteps + ClampedIndex(step, kMaxSteps)]; }
    // The track's length as a step count, 1 to 32.
    uint32_t TrackSteps(int track) const;
    void UpdateCycleLength();
    void SendNote(int track, uint8_t status, BlockContext& block);

    // Per-track flags.
    class Bits {
      public:
        explicit Bits(int n) : mWords((n + 63) / 64, 0) {}
        bool Test(int i) const { return (mWords[i >> 6] >> (i & 63)) & 1u; }
        void Set(int i, bool v)
        {
            if (v)
                mWords[i >> 6] |= uint64_t(1) << (i & 63);
            else
                mWords[i >> 6] &= ~(uint64_t(1) << (i & 63));
        }
        void Flip(int i) { mWords[i >> 6] ^= uint64_t(1) << (i & 63); }
        void Fill(bool v)
        {
            for (auto& w : mWords)
                w = v ? ~uint64_t(0) : 0;
        }
        bool Any() const
        {
            for (auto w : mWords)
                if (w)
                    return true;
            return false;
        }

      private:
        std::vector<uint64_t> mWords;
    };

    uint32_t mLastNote = 0;
    uint8_t mVelocity = 100;
    uint32_t mCycleLength = 0xFFFFFFFFu;
    uint32_t mStepCounter = kNoStep;
    Bits mHold;
    int32_t mMaxSteps = kMaxSteps;
    int32_t mNumTracks;
    size_t mTrackBytes;
    size_t mMatrixBytes;
    std::vector<float> mMatrix; // row by track: cell of track t, step i at t * 32 + i
    bool mClearHolds = false;
    std::vector<float> mCurrentStep, mSamplePosition, mPositionInStep, mGateLength, mGateOffset, mTrackLength, mSwing,
        mNoteCounter, mSwungStep;
    Bits mParity;
    bool mPolyrhythm = false;
    uint32_t mRandomState[2] = {0x67452301u, 0xEFCDAB89u};
    int32_t mActiveStepCount = 0;
    double mLastBeat = 0.0;
    double mBeatsPerSamplePerBpm = 0.0;
    Bits mPendingNoteOn, mPendingNoteOff;
    bool mResync = false;
    bool mMidiOutEnabled = false;
};

} // namespace Norvane::dsp
