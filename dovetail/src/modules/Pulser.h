#pragma once
// Pulse generator of a voice: a period with modulation, triggered by the keyboard,
// the sequencer or the clock.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Pulser : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kPeriodAmount,
        kPeriodAmountModulation,
        kPeriodOffset,
        kPeriodOffsetModulation,
        kTrigger,
        kMode,
        kLedOut,
        kSustainMode,
        kOutTrigger,
        kParamCount
    };

    Pulser();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
