#pragma once
// Preamplifier of the auxiliary input: the host input, the noise source or the
// output return, as main signal and side chain.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class AuxPreAmp : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kInputSrc, kParamCount };

    AuxPreAmp();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
