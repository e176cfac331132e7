#pragma once
// Second half of a voice's balanced modulator: a differentiating input
// network on the signal to modulate, a balanced modulator of two
// light-dependent resistors whose lamps follow the modulating signal (input 0)
// through a servo integrator, and the output network that "VCAGate1" selects.
// "Mode" chooses what is modulated and which gate path gets the result:
// 0 passes inputs 2 and 1 through, 1 modulates input 2 onto output 0, 2
// modulates input 1 onto output 1.
#include "CircuitMath.h"
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ModulatorPartTwo : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kMode, kVCAGate1, kParamCount };

    ModulatorPartTwo();

    bool UpdateParameters(dsp::BlockContext& block) override;

    // Inspection of the two light-dependent resistors.
    float GetResistance(int r) const { return mR[r]; }
    float GetConductance(int r) const { return mG[r]; }
    int GetOversampling() const { return mFactor; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    // One oversampled step of the balanced modulator: x drives the lamps, h is
    // the signal to modulate, w3 and w4 the output weights.
    float ModulatorStep(float x, float h, float w3, float w4);
    // One output sample of the balanced modulator, through the oversampling.
    float Modulate(float x, float h, float w3, float w4);

    int mFactor = 4;
    float mIntegratorGain = 0.0f;
    float mPole1 = 0.0f, mGainQ1 = 0.0f, mPole2 = 0.0f, mGainQ2 = 0.0f;
    float mNetworkPole = 0.0f, mNetworkGain = 0.0f;
    float mRiseStep = 1e10f, mGlideA = 0.0f, mGlideB = 0.0f;

    // Selected by the parameters.
    float mPole = 0.0f, mGain0 = -0.9705882f, mGain1 = 0.0f;
    uint32_t mInputChannel = 2; // the input the network reads
    float mInputPole = 0.0f, mInputGain = 0.0f;
    uint32_t mSource0 = 2, mSource1 = 1; // input channel, or the modulator

    // State.
    float mInputState = 0.0f;
    float mIntegrator = 0.0f;
    float mR[2] = {}, mG[2] = {}, mGPrev[2] = {};
    float mPrevIn = 0.0f, mPrevOut = 0.0f;
    PhotoresistorMemos mLamps[2];
    LowPass4<float> mUpX, mUpH, mDown;
};

} // namespace Norvane::DovetailEngine
