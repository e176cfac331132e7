#pragma once
// Pitch stage of a voice's complex oscillator: key follow, pitch knobs and
// frequency modulation into the two core waveforms.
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

    ComplexOscPartOne();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
