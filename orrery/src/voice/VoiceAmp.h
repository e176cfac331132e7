#pragma once
// The voice amplifier: up to two audio inputs times a gain signal built from
// its gain list, where envelopes, velocity and other controls add or multiply
// on a linear or an exponential scale. The first input's path is DC-blocked.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CVoiceAmp : public RateUser {
  public:
    static constexpr int32_t kRunning = 16;
    static constexpr int32_t kStopped = 18;
    static constexpr int kListCapacity = 12;

    void InitVoiceAmp(BufferPool* pool);
    // Sample coefficient and block coefficient from the engine-wide rate.
    void RecomputeRate();

    PortSignal* AcquireAmpOutput();
    void ReleaseAmpOutput();
    // input 1 or 2
    void ConnectInput(int input, const PortSignal* source);
    void DisconnectInput(int input);
    void SetInputGain(int input, float gain);

    int AddGainInput(const PortSignal* source, int32_t id) { return mGainList.Add(source, id); }
    void RemoveGainInput(int32_t id) { mGainList.Remove(id); }
    // Every entry with the identifier gets the amount and the mode (0 linear,
    // non-zero exponential).
    void SetGainAmount(int32_t id, float amount, int32_t mode) { mGainList.SetAmountAll(id, amount, mode); }
    void SetAmpEntryUnit(int32_t id) { mGainList.SetAmountAll(id, 1.0f, 0); }
    // 4: control and audio entries multiply; anything else: they add.
    void SetCombinationMode(int32_t mode) { mCombination = mode; }
    void SetState(int32_t state) { mState = state; }

    // One block; scratch holds 32 floats lent by the caller for the gain.
    void RenderVoiceAmp(float* scratch);

    float GainState() const { return mGainState; }
    float DcPole() const { return mDcPole; }
    bool Running() const { return mRunning; }
    const OutputPort& Output() const { return mOut; }
    const InputList<kListCapacity>& GainList() const { return mGainList; }
    const PortSignal* Input(int input) const { return mInput[input - 1]; }
    float InputGain(int input) const { return mInputGain[input - 1]; }
    int32_t ConnectedInputs() const { return mConnectedInputs; }
    int32_t State() const { return mState; }
    int32_t Combination() const { return mCombination; }

  private:
    void BuildAmpGain(float* g);

    BufferPool* mPool = nullptr;
    const PortSignal* mInput[2] = {};
    OutputPort mOut;
    float mInputGain[2] = {1.0f, 1.0f};
    InputList<kListCapacity> mGainList;
    bool mRunning = false;
    bool mNeedsClear = false;
    int32_t mState = kStopped;
    int32_t mConnectedInputs = 0;
    int32_t mAcquiredOutputs = 0;
    int32_t mCombination = 0;
    float mGainState = 0.0f;
    float mSampleCoef = 0.0f;
    // (1 - sample coefficient) to the powers 1..32.
    float mDecayPowers[kBlock] = {};
    float mBlockCoef = 0.0f;
    float mDcState = 0.0f;
    float mDcPole = 0.0f;
};

} // namespace Norvane::Orrery
