#pragma once
// Places one voice in the stereo field with a linear law: the first output
// carries input x pan (right), the second input x (1 - pan) (left). The pan
// follows its target once per block.
#include "voice/VoiceModule.h"

namespace Norvane::Orrery {

class CPanoramic : public RateUser {
  public:
    static constexpr int kListCapacity = 16;

    CPanoramic() = default;
    virtual ~CPanoramic() = default;

    void Init(BufferPool* pool);
    void RecomputeRate();

    // which 0: first output (input x pan), 1: second (input x (1 - pan)).
    PortSignal* AcquirePanOutput(int which);
    void ReleasePanOutput(int which);
    void ConnectInput(const PortSignal* source);
    void DisconnectInput() { mInputPresent = false; }

    void SetPanBase(float base) { mPanBase = base; }
    int AddPanInput(const PortSignal* source, int32_t id) { return mMod.Add(source, id); }
    void RemovePanInput(int32_t id) { mMod.Remove(id); }
    void SetPanAmount(int32_t id, float amount) { mMod.SetAmountAll(id, amount); }
    void SetPanEntryUnit() { mMod.SetAmountAll(73, 1.0f); }

    void RenderPanorama();

    float Pan() const { return mPan; }
    float Coefficient() const { return mCoef; }
    const OutputPort& Output(int which) const { return mOut[which]; }
    bool InputPresent() const { return mInputPresent; }
    const PortSignal* Input() const { return mInput; }
    const InputList<kListCapacity>& PanList() const { return mMod; }

  private:
    BufferPool* mPool = nullptr;
    float mPanBase = 0.5f;
    float mPanTarget = 0.5f;
    float mPan = 0.5f;
    float mCoef = 0.0f;
    OutputPort mOut[2];
    const PortSignal* mInput = nullptr;
    bool mInputPresent = false;
    InputList<kListCapacity> mMod;
};

} // namespace Norvane::Orrery
