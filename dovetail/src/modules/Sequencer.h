/*
 * Declares a sequencer whose Param values index the parameter slots and whose stage flags, gates
 * and filter states live on between blocks.
 */
#pragma once
// The five-stage stepped voltage source of a voice.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Sequencer : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        // Each level is followed by its modulation, and the pulses below use the same pairing.
        // OnProcess relies on it: kLevel1 + 2 * 2 is kLevel3.
        kLevel1,
        kLevel1Modulation,
        kLevel2,
        kLevel2Modulation,
        kLevel3,
        kLevel3Modulation,
        kLevel4,
        kLevel4Modulation,
        kLevel5,
        kLevel5Modulation,
        kPulse1,
        kPulse1Modulation,
        kPulse2,
        kPulse2Modulation,
        kPulse3,
        kPulse3Modulation,
        kPulse4,
        kPulse4Modulation,
        kPulse5,
        kPulse5Modulation,
        kTrigger,
        kStages,
        kStagesModulation,
        // The five lamps must stay consecutive, since they are addressed as kLedOut1 + k.
        kLedOut1,
        kLedOut2,
        kLedOut3,
        kLedOut4,
        kLedOut5,
        kOutTrigger,
        kParamCount
    };

    Sequencer();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    static constexpr uint32_t kStageCount = 5;
    // Index of the first active stage, kStageCount - 1 when none is.
    uint32_t GetActiveStage() const;

  private:
    float mA1 = 0.0f, mG1 = 0.0f;
    float mA2 = 0.0f, mG2 = 0.0f;
    bool mWasHigh = false;
    // One flag is set at a time, beginning with the first. The gates hold the same choice as 0 or
    // 15 V and are rewritten after each trigger edge.
    bool mStage[kStageCount] = {true, false, false, false, false};
    float mGate[kStageCount] = {15.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float mY1 = 0.0f, mY2 = 0.0f;
    bool mWasPlaying = false;
    bool mRestartPending = false;
};

} // namespace Norvane::DovetailEngine
