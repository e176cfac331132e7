#pragma once
// The vector section's envelope: five levels joined by straight segments, a
// loop over the first four points with a repeat count, and an exponential
// release toward the fifth level. Jumps (note start, loop return) are smoothed
// by a short glide of the output.
#include "voice/VoiceModule.h"

#include <cstdint>

namespace Norvane::Orrery {

// Loop modes and repeats of the point envelope and of the vector mixer's
// envelope; stored values are limited to these before a table is read.
constexpr int32_t kLoopModes = 7;
constexpr int32_t kLoopRepeats = 8;
// Repeat limit by loop repeat (0 = until release).
constexpr int32_t kUnlimitedLoops = 0x3fffffff;
constexpr int32_t kRepeatLimit[kLoopRepeats] = {kUnlimitedLoops, 1, 2, 3, 4, 5, 6, 7};
int32_t ClampLoopMode(int32_t mode);
int32_t ClampLoopRepeat(int32_t repeat);

class CPointEnvelope : public RateUser {
  public:
    enum State : int32_t {
        kSegment1 = 0,
        kSegment2 = 1,
        kSegment3 = 2,
        kSustain = 3,
        kBack3 = 4,
        kBack2 = 5,
        kBack1 = 6,
        kHoldL0 = 7,
        kHoldL1 = 8,
        kHoldL2 = 9,
        kRelease = 10,
        kFinished = 11,
        kCleared = 12,
    };
    static constexpr int kListCapacity = 8;

    void Init(BufferPool* pool);
    void Recompute();

    // kind 1..5: T1, T2, T3, T4, T4A (ms, at least 1).
    void SetTime(int kind, float ms);
    // index 0..4: L0..L4.
    void SetLevel(int index, float level);
    void SetLoopMode(int32_t mode) { mLoopMode = ClampLoopMode(mode); }
    void SetLoopRepeat(int32_t repeat) { mLoopRepeat = ClampLoopRepeat(repeat); }
    void SetReleaseViaT4A(bool on) { mReleaseT4A = on; }
    void SetOffset(float offset) { mOffset = offset; }
    // Releasing the hold starts a release that waited for it.
    void SetHold(bool on);
    // An idle envelope writes its rest level again at its next block.
    void MarkDirty() { mDirty = true; }
    // A held envelope stops at once and forgets a release that waited.
    void HardStop()
    {
        if (!mHold)
            return;
        mState = kFinished;
        mReleasePending = false;
    }
    // Output zeroed, envelope finished.
    void ResetEnvelope()
    {
        ClearOutput(mOut);
        mLevel = mOutputLevel = 0.0f;
        mState = kFinished;
    }
    bool Hold() const { return mHold; }
    bool ReleasePending() const { return mReleasePending; }
    float Offset() const { return mOffset; }
    float LevelAt(int index) const { return mL[index]; }

    PortSignal* AcquireOutput() { return mPool ? Norvane::Orrery::AcquireOutput(*mPool, mOut) : nullptr; }
    void ReleaseOutput()
    {
        if (mPool)
            Norvane::Orrery::ReleaseOutput(*mPool, mOut);
    }
    void SetGateSource(const PortSignal* gate) { mGate = gate; }
    const PortSignal* GateSource() const { return mGate; }
    // True when the next Process, with the gate as it reads now, changes
    // nothing and writes nothing: finished, its rest level written, no gate
    // edge.
    bool AtRest() const
    {
        if (!mOut.active)
            return !mOut.needsClear;
        if (!mOut.signal.buffer)
            return true;
        if ((mState != kFinished && mState != kCleared) || mDirty)
            return false;
        return GateHolds(mGate, mGateAccepted);
    }
    // Ranged sources add (over their range), the others multiply.
    int AddInput(const PortSignal* source, int32_t id) { return mMod.Add(source, id); }
    void RemoveInput(int32_t id) { mMod.Remove(id); }
    void SetInputAmount(int32_t id, float amount) { mMod.SetAmountAll(id, amount); }

    int32_t Process();

    int32_t GetState() const { return mState; }
    float Level() const { return mLevel; }
    float OutputLevel() const { return mOutputLevel; }
    float Time(int kind) const { return mT[kind - 1]; }
    int32_t SegmentLength(int segment) const { return mN[segment - 1]; }
    int32_t LoopMode() const { return mLoopMode; }
    int32_t LoopRepeat() const { return mLoopRepeat; }
    int32_t LoopCount() const { return mLoopCount; }
    const OutputPort& Output() const { return mOut; }

  private:
    void StartRelease();
    // Samples from k on that need no per-sample decision (a straight run
    // inside a segment, or a hold), written at once; 0 when there are none.
    int FastRun(float* out, int k, float scale);

    BufferPool* mPool = nullptr;
    OutputPort mOut;
    const PortSignal* mGate = nullptr;
    InputList<kListCapacity> mMod;

    int32_t mState = kFinished;
    int32_t mGateAccepted = 0;
    float mLevel = 0.0f;
    float mOutputLevel = 0.0f;
    bool mGlide = false;
    float mGlideCoef = 0.0f;
    float mOffset = 1.0f;
    float mL[5] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    float mT[5] = {10.0f, 1.0f, 1.0f, 10.0f, 10.0f};
    int32_t mN[3] = {};
    float mSlope[3] = {};
    float mReleaseCoef[2] = {};
    bool mReleaseT4A = false;
    float mThreshold = 0.001f;
    bool mReleaseRising = false;
    int32_t mLoopMode = 0;
    int32_t mLoopRepeat = 0;
    int32_t mLoopCount = 0;
    int32_t mSampleCount = 0;
    bool mHold = false;
    bool mReleasePending = false;
    bool mDirty = false;
};

} // namespace Norvane::Orrery
