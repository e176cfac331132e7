#pragma once
// Pulse generator of a voice: a period with modulation, triggered by the keyboard,
// the sequencer or the clock.
#include "CircuitMath.h"
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Pulser : public dsp::UnitModule, private GateStageCoefficients {
  public:
    enum Param : uint32_t {
        kPeriodAmount,
        kPeriodAmountModulation,
        kPeriodOffset,
        kPeriodOffsetModulation,
        kTrigger,
        kMode,
        kLedOut,
        kSustainMode,
        kOutTrigger,
        kParamCount
    };

    Pulser();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    static constexpr int kRateCount = 13;
    // Pulses per beat of the tempo-synchronised mode.
    static const float kRates[kRateCount];
    // Rate index the synchronised mode chooses for a control voltage x at a
    // beat rate (beats per second).
    int SyncIndex(float x, float beatRate) const;
    float GetSelfTriggerLevel() const { return mSelfLevel; }
    double GetPosition() const { return mPosition; }
    float GetThreshold1() const { return mVT1; }
    float GetThreshold2() const { return mVT2; }

  private:
    double mPositionStep = 0.0;
    double mPosition = 0.0, mPrevPosition = 0.0;
    float mPM = 0.0f, mPK = 0.0f, mPL = 0.0f, mPA = 0.0f, mPB = 0.0f;
    float mRDown = 0.0f, mRUp0 = 0.0f, mRLin = 0.0f, mRExp = 0.0f;
    float mO1 = 0.0f, mO2 = 0.0f, mO3 = 0.0f, mO4 = 0.0f;

    float mGA = 0.0f, mGO = 0.0f, mAmount = 0.0f, mOffsetBase = 0.0f;
    float mVT1 = 2.699324131011963f, mVT2 = 3.126685857772827f;
    float mOff1 = -2.6993231773376465f, mOff2 = -3.1266849040985107f;

    float mPS = 0.0f, mB = 13.0f;
    bool mCharging = true;
    float mLevelD = 1e6f, mLevelH = 1e6f;
    float mOS = 0.0f, mCS = 0.0f;
    bool mFlag = true;
    float mSelfLevel = 0.0f, mFS = 0.0f, mLamp = 0.0f;
    // The nodes of the period amplifier, the output stage and the follower,
    // the capacitor's charging rate and the comparator levels for the input.
    Memo mPeriodNode, mOutputNode, mFollower, mChargeRate, mLowLevel, mHighLevel;
};

} // namespace Norvane::DovetailEngine
