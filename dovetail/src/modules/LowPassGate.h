#pragma once
// Vactrol low-pass gate of a voice (two per voice: "Gate1" and "Gate2"): the
// control-voltage network set by the level knobs, the transistor driver of the
// lamp, the photoresistor with the vactrol's attack and release, and the audio
// filter network whose resistance is the photoresistor (oversampled twice
// below 88.2 kHz).
#include "CircuitMath.h"

#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class LowPassGate : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kMode,
        kModeModulation,
        kChannelAmount,
        kChannelAmountMod,
        kLedOut,
        kLevelAmount,
        kLevelAmountModulation,
        kLevelOffset,
        kLevelOffsetModulation,
        kVactrolAttack,
        kVactrolRelease,
        kVactrolTime,
        kParamCount
    };

    LowPassGate();

    bool UpdateParameters(dsp::BlockContext& block) override;
    // 0, 1 or 2 from "Mode" + 2 x "ModeModulation" (thresholds 0.5 and 1.5).
    int32_t EffectiveMode() const;

    int GetOversampling() const { return mOversampling; }
    float GetResistance() const { return mR; }
    // True when through the last block no light reached the photoresistor
    // and it recovered towards its dark resistance: what still passes is a
    // leak that only fades.
    bool IsDarkening() const { return mDarkening; }
    float GetLamp() const { return mLed; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void NetworkCoefficients(float h);
    void SolverCoefficients();

    int mOversampling = 2;
    float mT = 0, mGain = 0.02f;
    float mA1 = 0, mA2 = 0, mA3 = 0, mA4 = 0, mA5 = 0, mA6 = 0, mA7 = 0, mA8 = 0, mA9 = 0, mA10 = 0, mA11 = 0,
          mA12 = 0;
    float mKIn = 0, mKHold = 0;
    float mP0 = 0, mP1 = 0, mP2 = 0, mP3 = 0;
    float mM0 = 0, mM1 = 0, mM2 = 0, mM3 = 0, mM4 = 0, mM5 = 0;
    float mE96 = 0, mW0 = 0;
    float mSL = 0, mSC = 0, mSM = 0;

    float mLevel = 0, mOffset = 0, mChannel = 0, mChannelMod = 0;
    float mGCV = 0, mOCV = 0;
    float mDrive = 0, mLed = 0;
    float mUPrev = 0, mR = 0, mS = 0;
    float mKA = 0, mCA = 0, mDeltaR = 0;
    float mRm = 14898.42f, mFm = 11739.201f, mME = 0, mMB = 0;
    bool mMode2 = false;
    float mK[13] = {};
    float mQ[9] = {};
    // Per-frame solver inputs: the audio network for the photoresistor's
    // conductance, kept for the last two conductances (a settled gate keeps
    // its conductance).
    struct Network {
        float ps = 0, x2 = 0, wm = 0, vp = 0, w2 = 0, x = 0, y = 0, xW = 0, z0 = 0, x4 = 0, beta = 0, betaV = 0, ab = 0,
              z2 = 0, cY = 0, a0 = 0;
    };
    void ComputeNetwork();
    // One step of the audio network on the network of its frame.
    float Solve(float e, const Network& net);
    // The lamp driver for a drive: updates mDrive, gives the LED's target and
    // the light on the photoresistor.
    void Drive(float drive, float& target, float& light);
    Network mNet;
    ResultCache<1, Network> mNetworks;
    // The lamp driver's new state, light target and photoresistor light for
    // the drive and the driver's state; the photoresistor's resistance and
    // conductance for the light; the conductance of a resistance and back.
    ResultCache<2, std::array<float, 3>> mDriver;
    ResultCache<1, std::array<float, 2>> mPhotoresistor;
    Memo mConductance, mResistance;
    bool mDarkening = true;
    float mSD = 0, mSE = 0, mSF = 0, mSG = 0, mSG1 = 0, mSB = 0, mSB1 = 0, mSH = 0, mSH1 = 0;
    float mYIn1 = 0, mYOut1 = 0;
    LowPass4<float> mUp, mDown;
};

} // namespace Norvane::DovetailEngine
