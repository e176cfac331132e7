#pragma once
// The note sequencer: 24 note rows of 32 steps on the step-sequencer base,
// feeding the keyboard with its notes (or forwarding the host's while it is
// off or empty). Every row gets a note off once when the sequencer stops.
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
    // The pending note offs go out ahead of the block's stepping and forwarding.
    bool Generate(dsp::BlockContext& block) override;

    uint8_t GetNoteVelocity() const { return mVelocity; }
    bool IsAllNotesOffPending() const { return mAllNotesOff; }

  protected:
    void OnReset() override;
    void GeneratorBlock(dsp::BlockContext& block) override;

  private:
    void SendAllNotesOff(dsp::BlockContext& block);

    bool mWasRunning = false;
    bool mPlayed = false;
    bool mAllNotesOff = false;
};

} // namespace Norvane::DovetailEngine
