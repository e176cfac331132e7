#pragma once
// Precision-rectifier envelope follower of the auxiliary input (patch source
// "AuxEnvFollowerOut"): a rectifier with a diode in its feedback loop charging
// an RC network, output held to +-13 V.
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

  private:
    // Discretised network coefficients.
    double mDA = 0, mDB = 0, mDC = 0, mDD = 0, mDE = 0, mDF = 0, mDG = 0, mDH = 0, mDI = 0, mE = 0;
    double mS1 = 0, mS2 = 0, mS3 = 0;
};

} // namespace Norvane::DovetailEngine
