#pragma once
// Attack-sustain-decay envelope of a voice.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class EnvelopeGenerator : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kAttack,
        kAttackModulation,
        kSustain,
        kSustainModulation,
        kDecay,
        kDecayModulation,
        kTrigger,
        kMode,
        kLedOut,
        kParamCount
    };

    EnvelopeGenerator();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
