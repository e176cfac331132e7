#pragma once
// Voltage inverter of a voice (patch source "InverterOut").
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Inverter : public dsp::UnitModule {
  public:
    static constexpr uint32_t kParamCount = 0;

    Inverter();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
