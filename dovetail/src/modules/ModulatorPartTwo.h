#pragma once
// Second half of a voice's balanced modulator: mixes the oscillators and the
// auxiliary input into the signals of the two low-pass gates.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class ModulatorPartTwo : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kMode, kVCAGate1, kParamCount };

    ModulatorPartTwo();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
