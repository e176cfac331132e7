#pragma once
// Timbre stage of a voice's complex oscillator: waveform mix and wave folding.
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

    ComplexOscPartTwo();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
