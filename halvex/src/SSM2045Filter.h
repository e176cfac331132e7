#pragma once
// The per-voice four-pole low-pass. Its cutoff follows the poly voice's
// parameter set; the engine scales it per note by the playback ratio.
#include "UnitBase.h"

namespace Norvane::PalmyreEngine {

class SSM2045Filter : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kCutoff = 0, kNumParams };

    SSM2045Filter();

    void OnParameterChanged(uint32_t index, float position) override;
    void SetCutoffMultiplier(double multiplier) { mCutoffMultiplier = multiplier; }
    double GetCutoffMultiplier() const { return mCutoffMultiplier; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;

  private:
    double mCutoffMultiplier = 1.0;
};

} // namespace Norvane::PalmyreEngine
