#pragma once
// The keyboard: voice allocation for up to four voices, pitch with portamento,
// velocity, gates, pressure, wheel and the arpeggiator. Outputs: pressure,
// wheel, then per voice velocity, key follow and key pulse.
#include "UnitModule.h"

#include <cstdint>

namespace Norvane::DovetailEngine {

class Keyboard : public dsp::UnitModule {
  public:
    enum Param : uint32_t {
        kMasterVoice,
        kPitchBendRange,
        kPortamento,
        kPortamentoModulation,
        kPolyphony,
        kAddv,
        kArpRate,
        kArpRateModulation,
        kArpRateSynced,
        kArpRateSyncedModulation,
        kArpSync,
        kArpPattern,
        kModWheel,
        kAfterTouch,
        kPressureMod,
        kNoteTriggered,
        kGateOff,
        kParamCount
    };

    Keyboard();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
