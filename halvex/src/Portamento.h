#pragma once
// The two control generators of a poly voice: the portamento (current pitch as
// a note number, gliding between notes) and the vibrato (a delayed, faded-in
// triangle centred on 0.5).
#include "UnitBase.h"

namespace Norvane::PalmyreEngine {

class Portamento : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kState = 0, kGlissando, kSpeed, kConstantTime, kNextNote, kCurrentPos, kNumParams };

    Portamento();

    void OnParameterChanged(uint32_t index, float position) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;
};

class Vibrato : public PolyVoiceUnit {
  public:
    enum Param : uint32_t { kState = 0, kSpeed, kDepth, kDelay, kAttack, kNumParams };

    Vibrato();

    void OnParameterChanged(uint32_t index, float position) override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override {}
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;
};

// 1 / T, T the glide time in seconds at position 1 - speed of one of four
// fixed curves chosen by the two switches.
float PortamentoRate(bool glissando, bool constantTime, float speed);

} // namespace Norvane::PalmyreEngine
