#pragma once
// Chooses the signal that feeds a voice's second low-pass gate and shapes it with
// the coupling network of that choice.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Gate2InputSelector : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kSource, kVca, kBalExt, kParamCount };

    Gate2InputSelector();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
