#pragma once
// The voltage sequencer: one track of 32 steps, each of which may select one of
// the keyboard preset's four pads ("VoltagePad": 0..3 a pad, 4 none).
#include "SharedGenerators.h"

namespace Norvane::DovetailEngine {

class VoltageSequencer : public SequencerBase {
  public:
    static constexpr uint32_t kVoltagePad = SequencerSlot::kBaseCount;
    static constexpr uint32_t kOctaveState = SequencerSlot::kBaseCount + 1;
    static constexpr uint32_t kParamCount = SequencerSlot::kBaseCount + 2;
    static constexpr uint32_t kNoPad = 4;

    VoltageSequencer();

    // The pad pattern: exactly 32 floats, one per step, step 0 first.
    bool SetOctaveState(const void* data, uint32_t bytes);
    const float* GetPadPattern() const { return mPadPattern; }

    bool Generate(dsp::BlockContext& block) override;

  protected:
    void GeneratorBlock(dsp::BlockContext& block) override;
    // A step beginning selects its pad; its gate ending selects none. The
    // voltage sequencer sends no notes.
    void SendNoteOn(int track, float step, dsp::BlockContext& block) override;
    void SendNoteOff(int track, float step, dsp::BlockContext& block) override;

  private:
    float mPadPattern[kSteps] = {};
};

} // namespace Norvane::DovetailEngine
