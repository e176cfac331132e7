#pragma once
// Timbre stage of a voice's complex oscillator: the waveform selector (sine
// shaper, pulse, filtered pulse), the timbre transconductor and wave folder,
// and the light-dependent-resistor mix between the waveform and the folded
// wave. The nonlinear stages run oversampled at 352.8 kHz or more.
#include "CircuitMath.h"

#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ComplexOscPartTwo : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kWaveformType,
        kWaveformTypeModulation,
        kWaveformMix,
        kWaveformMixModulation,
        kTimbreAmount,
        kTimbreAmountModulation,
        kTimbreOffset,
        kTimbreOffsetModulation,
        kParamCount
    };
    // Antiderivative of the folding characteristic at o = (i - 2047.5) / 136.5
    // volts (FoldingTable.cpp, written by tools/folding_table.py).
    static constexpr uint32_t kFoldingTableSize = 4096;
    static const float kFoldingTable[kFoldingTableSize];

    ComplexOscPartTwo();

    bool UpdateParameters(dsp::BlockContext& block) override;

    int GetOversampling() const { return mOversampling; }
    int GetSelectedWaveform() const { return mWaveform; }
    float GetMixResistance() const { return mR; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float FilterStage(float x);
    float FolderStep(float a, float d);
    void RecomputeTimbre();

    int mOversampling = 8;
    int mWaveform = 0;
    float mRStep = 0, mMA = 0, mMB = 0;
    float mE[17] = {};
    float mW0 = 0, mW1 = 0, mW2 = 0;
    float mTA = 0, mTB = 0, mTC = 0, mTE = 0, mTF = 0;
    float mF[12] = {};
    float mSmooth = 0, mSmoothRest = 0;

    // Mix resistor.
    float mGt = 1e-7f, mR = 1e7f, mG = 1e-7f, mGp = 1e-7f;
    // Sine shaper and folder memories.
    float mShaperPrev = 0, mShaperPrevU = 0;
    float mFoldPrev = 0, mFoldPrevF = 0, mFoldTotal = 0;
    // Filter stage, waveform-2 section and transconductor.
    float mX1 = 0, mX2 = 0, mSW = 0, mTrans = 0;
    // Timbre network.
    float mAmount = 0, mOffset = 0;
    float mY1 = 0, mY2 = 0, mGB = 0, mGC = 0, mGD = 0, mGE = 0, mGF = 0;

    // The transconductor's current for its control voltage; the mix
    // conductance and weight for the mix resistance.
    Memo mTransconductor, mMixConductance, mMixWeight;

    LowPass4<double> mStageUp, mStageDown, mFolderUp, mFolderDown, mFolderSmooth;
};

} // namespace Norvane::DovetailEngine
