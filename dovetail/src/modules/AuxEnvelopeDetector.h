#pragma once
// Precision-rectifier envelope follower of the auxiliary input (patch source
// "AuxEnvFollowerOut").
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class AuxEnvelopeDetector : public dsp::UnitModule {
  public:
    static constexpr uint32_t kParamCount = 0;

    AuxEnvelopeDetector();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
