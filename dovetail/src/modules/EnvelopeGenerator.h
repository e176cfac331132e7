#pragma once
// Attack-sustain-decay envelope of a voice.
#include "CircuitMath.h"
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class EnvelopeGenerator : public dsp::UnitModule, private GateStageCoefficients {
  public:
    enum Param : uint32_t {
        kAttack,
        kAttackModulation,
        kSustain,
        kSustainModulation,
        kDecay,
        kDecayModulation,
        kTrigger,
        kMode,
        kLedOut,
        kParamCount
    };

    EnvelopeGenerator();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    float GetGateThreshold() const { return mGateThreshold; }

  private:
    struct Solved {
        float out, vn;
    };
    Solved Solve(float delta, float e, Memo& memo) const;
    // The node's diode voltage for y, through the memo of its call site.
    float Diode(float y, Memo& memo) const;

    float mQUp = 0.0f, mQDown = 0.0f;
    float mGA = 0.0f, mGB = 0.0f;
    float mNQ = 0.0f, mNV = 0.0f, mNS = 0.0f, mNL = 0.0f;
    float mALo = 0.0f, mAHi = 0.0f, mAN = 0.0f, mAD = 0.0f;
    float mUA = 0.0f, mUB = 0.0f, mUC = 0.0f;

    float mGateThreshold = 8.8375f;
    float mGAtt = 0.0f, mGSus = 0.0f, mGDec = 0.0f;

    float mLS = 0.0f, mCharge = 0.0f, mNode = 0.27644593f, mAmp = -13.0f;
    bool mAttack = true, mTriggerFlag = false, mGateFlag = false;
    float mLamp = 0.0f;
    bool mFlag = true;
    float mUS = 0.0f, mSelfLevel = 0.14590616f, mFS = 0.0f, mCS = 0.0f;
    // One memo per node solve of a frame, and the self-trigger follower's.
    Memo mDiodes[5], mFollower;
};

} // namespace Norvane::DovetailEngine
