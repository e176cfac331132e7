#pragma once
// Vactrol low-pass gate of a voice (two per voice: "Gate1" and "Gate2"). Until its
// circuit model is in, the signal passes unchanged.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class LowPassGate : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kMode,
        kModeModulation,
        kChannelAmount,
        kChannelAmountMod,
        kLedOut,
        kLevelAmount,
        kLevelAmountModulation,
        kLevelOffset,
        kLevelOffsetModulation,
        kVactrolAttack,
        kVactrolRelease,
        kVactrolTime,
        kParamCount
    };

    LowPassGate();

    bool UpdateParameters(dsp::BlockContext& block) override;
    // 0, 1 or 2 from "Mode" + 2 x "ModeModulation" (thresholds 0.5 and 1.5).
    int32_t EffectiveMode() const;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
