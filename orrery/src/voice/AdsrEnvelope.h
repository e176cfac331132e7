#pragma once
// The voice's gated attack-decay-sustain-release generator. Segments are
// one-pole glides toward targets set beyond their goals, so each ends in
// finite time when it crosses its goal by the threshold. A rising gate after a
// falling one waits one block, so that a retrigger never starts inside the
// block that ended the previous note.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CEnvelopeADSR : public RateUser {
  public:
    enum State : int32_t {
        kStart = 0,
        kAttack = 1,
        kDecay = 2,
        kSustain = 3,
        kRelease = 4,
        kIdle = 5,
        kCleared = 6,
        kBreak = 7,
    };
    static constexpr int kListCapacity = 10;
    using ModList = InputList<kListCapacity>;

    void Init(BufferPool* pool);
    // Recomputes every coefficient from the engine-wide rate values.
    void RecomputeCoefficients();

    void SetAttackTime(float ms);
    void SetDecayTime(float ms);
    void SetReleaseTime(float ms);
    void SetSustain(float level) { mSustainParam = level; }
    void SetReleaseSwitch(bool on) { mReleaseSwitch = on; }
    void SetFootSwitch(bool on) { mFootSwitch = on; }
    void SetHold(bool on) { mHold = on; }
    void SetMode(int32_t mode) { mMode = mode; }
    void SetBreakLevel(float level) { mBreakLevel = level; }
    void SetBreakCoefficient(float c) { mBreakCoef = c; }
    void SetRestLevel(float level) { mRestLevel = level; }
    void RequestReset() { mResetRequest = true; }
    void SetOvershoot(float v) { mOvershoot = v; }
    void SetUndershoot(float v) { mUndershoot = v; }
    // Cuts a held note at once: a key that is down goes idle without a
    // release; an envelope already releasing goes on releasing.
    void HardStop()
    {
        if (!mKeyDown)
            return;
        mKeyDown = false;
        mState = kIdle;
    }
    bool KeyDown() const { return mKeyDown; }
    int32_t Mode() const { return mMode; }
    float Overshoot() const { return mOvershoot; }
    float Undershoot() const { return mUndershoot; }
    bool FootSwitch() const { return mFootSwitch; }
    bool Hold() const { return mHold; }

    PortSignal* AcquireOutput() { return mPool ? Norvane::Orrery::AcquireOutput(*mPool, mOut) : nullptr; }
    void ReleaseOutput()
    {
        if (mPool)
            Norvane::Orrery::ReleaseOutput(*mPool, mOut);
    }
    void SetGateSource(const PortSignal* gate) { mGate = gate; }
    const PortSignal* GateSource() const { return mGate; }
    // True when the next Process, with the gate as it reads now, changes
    // nothing and writes nothing: idle, no reset or rest level pending, no
    // gate edge.
    bool AtRest() const
    {
        if (!mOut.active)
            return !mOut.needsClear;
        if (!mOut.signal.buffer)
            return true;
        if ((mState != kIdle && mState != kCleared) || mResetRequest || mDirty)
            return false;
        return GateHolds(mGate, mGateAccepted);
    }

    // The four modulation lists: sustain, attack time, decay time, scale.
    ModList& SustainMod() { return mLists[0]; }
    ModList& AttackMod() { return mLists[1]; }
    ModList& DecayMod() { return mLists[2]; }
    ModList& ScaleMod() { return mLists[3]; }

    // One block; returns the state after it.
    int32_t Process();

    int32_t GetState() const { return mState; }
    double Level() const { return mLevel; }
    float Peak() const { return mPeak; }
    float AttackTarget() const { return mScale * mPeak * mOvershoot; }
    float AttackTime() const { return mAttackTime; }
    float DecayTime() const { return mDecayTime; }
    float ReleaseTime() const { return mReleaseTime; }
    float LiveAttackCoefficient() const { return mAttackCoef; }
    float LiveReleaseCoefficient() const { return mReleaseCoef; }
    const OutputPort& Output() const { return mOut; }

  private:
    void Fill(float* out, int from, float value) const;

    BufferPool* mPool = nullptr;
    OutputPort mOut;
    const PortSignal* mGate = nullptr;
    ModList mLists[4];

    int32_t mState = kIdle;
    int32_t mGateAccepted = 0;
    bool mGateOffPending = true;
    bool mResetRequest = false;
    bool mDirty = false;
    double mLevel = 0.0;

    float mAttackCoef = 1.0f, mDecayCoef = 1.0f, mBreakCoef = 1.0f, mReleaseCoef = 1.0f;
    float mSustainGlideCoef = 1.0f;
    float mSustainMod = 1.0f;
    float mBreakLevel = 1.0f;
    float mBreakTarget = 1.0f;
    float mScale = 1.0f;
    float mRestLevel = 0.0f;
    float mPeak = 1.0f;
    float mSustainParam = 0.0f;
    float mAttackTime = 1.0f, mDecayTime = 1.0f, mReleaseTime = 1.0f;
    float mStoredAttackCoef = 1.0f, mStoredDecayCoef = 1.0f, mStoredReleaseCoef = 1.0f;
    float mQuickCoef = 1.0f;
    float mFastReleaseCoef = 1.0f;
    float mThreshold = 0.001f;
    float mOvershoot = 1.05f;
    float mUndershoot = 0.2f;
    bool mReleaseSwitch = true;
    bool mFootSwitch = false;
    int32_t mMode = 0;
    bool mHold = false;
    bool mKeyDown = false;
};

} // namespace Norvane::Orrery
