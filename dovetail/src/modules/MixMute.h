#pragma once
// A voice's output mixer of the two gate signals.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class MixMute : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kChanA, kChanB, kChanAModulation, kChanBModulation, kParamCount };

    MixMute();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
