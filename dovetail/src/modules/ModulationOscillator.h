#pragma once
// The modulation oscillator of a voice: a second, simpler oscillator with three
// waveforms whose outputs modulate the complex oscillator and feed the gates.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ModulationOscillator : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kFrequencyAmount,
        kFrequencyAmountModulation,
        kFrequencyOffsetIsQuantized,
        kFrequencyOffset,
        kFrequencyOffsetQuantized,
        kFrequencyOffsetModulation,
        kWaveform,
        kWaveformModulation,
        kKeyboard,
        kRange,
        kFine,
        kFineModulation,
        kParamCount
    };

    ModulationOscillator();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
