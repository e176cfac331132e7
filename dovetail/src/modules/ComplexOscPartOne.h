#pragma once
// Pitch stage of a voice's complex oscillator: the input amplifier that sums
// key follow, pitch knobs and pitch modulation, the exponential converter,
// and the capacitor core that makes the ramp and pulse waves (oversampled
// twice below 88.2 kHz, with band-limiting step residuals).
#include "CircuitMath.h"

#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ComplexOscPartOne : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kPitchAmount,
        kPitchAmountModulation,
        kPitchOffsetIsQuantized,
        kPitchOffset,
        kPitchOffsetQuantized,
        kPitchOffsetModulation,
        kPolarity,
        kKeyboard,
        kFine,
        kFineModulation,
        kParamCount
    };
    static constexpr uint32_t kQuantizedSteps = 73;
    // Knob positions of the quantized pitch, one per semitone.
    static const float kQuantizedPitch[kQuantizedSteps];

    ComplexOscPartOne();

    bool UpdateParameters(dsp::BlockContext& block) override;

    int GetOversampling() const { return mOversampling; }
    float GetSmoothedPitch() const { return mPitch; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    void Recompute();
    // One oversampled step of the core: the pulse and ramp values.
    void CoreStep(float ic, float vbe, float& pv, float& rv);
    // The exponential converter for the control current n and the input
    // amplifier's output: the node voltage, the core's current and its
    // base-emitter voltage.
    void Convert(float n, float amplifier, float& v, float& ic, float& vbe);

    int mOversampling = 2;
    float mFs = 44100.0f;
    float mT = 1.0f / 44100.0f;
    float mTk = 1.0f / 88200.0f;

    // Input stage and converter constants.
    float mCIn = 0, mCA = 0, mCB = 0, mCS = 0;
    float mGA0 = 0, mGA1 = 0, mGA2 = 0, mGB0 = 0, mGB1 = 0, mGB2 = 0;
    float mCD0 = 0, mCD1 = 0, mCX = 0, mCF = 0, mCL = 0;
    float mCE = 0, mCE0 = 0, mCE1 = 0, mCE2 = 0, mCE3 = 0, mCE4 = 0;
    float mR0 = 0, mR1 = 0, mR2 = 0, mQ0 = 0, mQ1 = 0, mQ2 = 0;
    float mSmooth = 0, mSmoothRest = 0;
    float mResetS2 = 0;

    // Network of the pitch-modulation input.
    float mG0 = 0, mG1 = 0, mG2 = 0, mV0 = 0, mVr = 0;
    float mK1 = 0, mK2 = 0, mK3 = 0, mK4 = 0, mK5 = 0, mK6 = 0;
    float mFinePot = 0, mFineGain = 1;
    bool mRecompute = false;

    // Smoothed knobs.
    float mAmount = 0, mPitch = 0;
    bool mAmountMoving = false, mPitchMoving = false;

    // Amplifier coefficients.
    float mC1 = 0, mC2 = 0, mU = 0, mC3 = 0, mLo1 = 0, mHi1 = 0;
    float mW = 0, mC4 = 0, mC5 = 0, mC6 = 0, mLc = 0, mUp = 0, mDn = 0;
    float mD = 0, mD1 = 0, mD2 = 0, mE = 0, mT1 = 0, mAv = 0, mT2 = 0, mT3 = 0, mT4 = 0, mT5 = 0;

    // Circuit state.
    float mS1 = 0, mS2 = 0, mS3 = 0, mVE = 0;
    bool mDischarging = true;
    float mV2 = 0, mVc = -0.047616f, mThreshold = 0, mQ = 0;
    float mRampState = 0, mPulseState = 0;
    LowPass4<float> mRampDecimator, mPulseDecimator;

    // The converter's results and the core's discharging current.
    ResultCache<2, std::array<float, 3>> mConverter;
    Memo mDischargeCurrent;
};

} // namespace Norvane::DovetailEngine
