#include "modules/NoteSequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

namespace Norvane::DovetailEngine {

NoteSequencer::NoteSequencer() : SequencerBase("NoteSequencer", kTracks, kTracks, {"eNoteVelocity"}) {}

bool NoteSequencer::UpdateParameters(dsp::BlockContext& block)
{
    return SequencerBase::UpdateParameters(block);
}

void NoteSequencer::GeneratorBlock(dsp::BlockContext& block)
{
    // The note rows are not in yet: the row outputs stay silent.
    ClearOutputs(block);
}

} // namespace Norvane::DovetailEngine
