#pragma once
// The pulse clock shared by the voices' pulsers and sequencers.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Clock : public dsp::UnitModule {
  public:
    enum Param : uint32_t { kMidiSync, kRateUnSynced, kRateSynced, kParamCount };

    Clock();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
