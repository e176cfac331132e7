#pragma once
// The vector section's mixer: four audio sources crossfaded by a position X, Y
// in the unit square, animated by a five-point envelope of its own. The mixer
// publishes X and Y (control outputs) and writes the mixed audio.
#include "voice/PointEnvelope.h"
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CMixerVS : public RateUser {
  public:
    enum State : int32_t {
        kSeg01 = 0,
        kSeg12 = 1,
        kSeg23 = 2,
        kReleaseT4 = 3,
        kReleaseT4A = 4,
        kBack32 = 5,
        kBack21 = 6,
        kBack10 = 7,
        kHold0 = 8,
        kHold1 = 9,
        kHold2 = 10,
        kHold3 = 11,
    };
    static constexpr int kListCapacity = 16;

    CMixerVS() = default;
    virtual ~CMixerVS() = default;

    // Takes and keeps the X and Y outputs.
    void Init(BufferPool* pool);
    void RecomputeRate();

    void SetPosition(float x, float y)
    {
        mPosX = x;
        mPosY = y;
    }
    void SetEnvelopeOn(bool on) { mEnvOn = on; }
    void SetReleaseViaT4A(bool on) { mReleaseT4A = on; }
    void SetPoint(int index, float x, float y);
    // kind 1..5: T1, T2, T3, T4, T4A in ms.
    void SetTime(int kind, float ms);
    void SetLoopMode(int32_t mode) { mLoopMode = ClampLoopMode(mode); }
    void SetLoopRepeat(int32_t repeat) { mLoopRepeat = ClampLoopRepeat(repeat); }
    void SetHold(bool on);
    // A held mixer envelope forgets a release that waited for the hold.
    void HardStop()
    {
        if (mHold)
            mReleasePending = false;
    }
    bool Hold() const { return mHold; }
    bool SourceConnected(int source) const { return mConnected[source - 1]; }
    const PortSignal* Source(int source) const { return mSource[source - 1]; }
    float SourceGain(int source) const { return mGain[source - 1]; }
    int32_t LoopModeValue() const { return mLoopMode; }
    int32_t LoopRepeatValue() const { return mLoopRepeat; }
    void SetSourceGain(int source, float gain);
    void SetVolume(float v) { mVolume = v; }

    void SetGateSource(const PortSignal* gate) { mGate = gate; }
    // source 1..4
    void ConnectSource(int source, const PortSignal* signal);
    void DisconnectSource(int source);
    // list 1 or 2: X-axis and Y-axis modulation.
    int AddInput(int list, const PortSignal* source, int32_t id);
    void RemoveInput(int list, int32_t id);
    void SetInputAmount(int list, int32_t id, float amount);

    PortSignal* AcquireAudioOutput() { return mPool ? AcquireOutput(*mPool, mAudio) : nullptr; }
    void ReleaseAudioOutput()
    {
        if (mPool)
            ReleaseOutput(*mPool, mAudio);
    }
    PortSignal* XOutput() { return mX.signal.buffer ? &mX.signal : nullptr; }
    PortSignal* YOutput() { return mY.signal.buffer ? &mY.signal : nullptr; }

    void Process();

    int32_t GetState() const { return mState; }
    int32_t LoopCount() const { return mLoopCount; }
    float EnvelopeX() const { return mEnvX; }
    float EnvelopeY() const { return mEnvY; }
    float SmoothedX() const { return mSmoothX; }
    float SmoothedY() const { return mSmoothY; }
    float LivePointX(int i) const { return mLiveX[i]; }
    float LivePointY(int i) const { return mLiveY[i]; }
    // Gain of source 1..4 in the last block.
    float Gain(int source) const { return mLastGain[source - 1]; }
    const OutputPort& Audio() const { return mAudio; }

  private:
    void StartRelease();
    // Envelope position at t ms into the current segment; true when the
    // segment ended (its end point is then written).
    bool Evaluate(float t, float& leftover);

    BufferPool* mPool = nullptr;
    float mPosX = 0.0f, mPosY = 0.0f;
    bool mEnvOn = false;
    bool mReleaseT4A = false;
    float mPX[5] = {}, mPY[5] = {};
    float mT[5] = {};
    int32_t mLoopMode = 0;
    int32_t mLoopRepeat = 0;
    float mLiveX[5] = {}, mLiveY[5] = {};
    float mTrigX = 0.0f, mTrigY = 0.0f;
    float mRelX = 0.0f, mRelY = 0.0f;
    int32_t mState = kSeg01;
    int32_t mSegmentTime = 0;
    int32_t mLoopCount = 0;
    int32_t mGateAccepted = 0;
    bool mHold = false;
    bool mReleasePending = false;
    float mEnvX = 0.0f, mEnvY = 0.0f;
    OutputPort mX, mY;
    float mSmoothX = 0.0f, mSmoothY = 0.0f;
    float mSmoothCoef = 1.0f;
    float mGain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mLastGain[4] = {};
    float mVolume = 1.0f;
    const PortSignal* mSource[4] = {};
    bool mConnected[4] = {};
    const PortSignal* mGate = nullptr;
    InputList<kListCapacity> mMod[2];
    OutputPort mAudio;
};

} // namespace Norvane::Orrery
