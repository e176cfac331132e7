#pragma once
// First half of a voice's balanced modulator: shapes the modulation oscillator
// into the modulation signal of the complex oscillator and the gates.
#include "CircuitMath.h"
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ModulatorPartOne : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kMode,
        kModulationAmount,
        kModulationAmountModulation,
        kModulationOffset,
        kModulationOffsetModulation,
        kParamCount
    };

    ModulatorPartOne();

    bool UpdateParameters(dsp::BlockContext& block) override;

    float GetConductance(int vactrol) const { return mS[vactrol]; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    float mDeltaR = 0, mKA = 0, mCA = 0;
    float mK[6] = {};
    float mUPrev[2] = {}, mR[2] = {}, mS[2] = {};
    PhotoresistorMemos mLamps[2];
};

} // namespace Norvane::DovetailEngine
