#pragma once
// The note sequencer: 24 note rows of 32 steps on the step-sequencer base,
// feeding the keyboard with its notes (or forwarding the host's while it is
// off or empty).
#include "SharedGenerators.h"

namespace Norvane::DovetailEngine {

class NoteSequencer : public SequencerBase {
  public:
    static constexpr uint32_t kTracks = 24;
    static constexpr uint32_t kNoteVelocity = SequencerSlot::kBaseCount;
    static constexpr uint32_t kParamCount = SequencerSlot::kBaseCount + 1;
    static constexpr uint32_t kMatrixBytes = kTracks * kSteps * sizeof(float);

    NoteSequencer();

    bool UpdateParameters(dsp::BlockContext& block) override;

  protected:
    void GeneratorBlock(dsp::BlockContext& block) override;
};

} // namespace Norvane::DovetailEngine
