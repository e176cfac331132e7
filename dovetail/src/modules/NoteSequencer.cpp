#include "modules/NoteSequencer.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

NoteSequencer::NoteSequencer() : SequencerBase("NoteSequencer", kTracks, kTracks, {"eNoteVelocity"})
{
    // The slot starts where the velocity of 100 lies, so that the first update
    // keeps it.
    GetParameterSlot(kNoteVelocity).value = 100.5f / 127.0f;
    mVelocity = 100;
}

void NoteSequencer::OnReset()
{
    SequencerBase::OnReset();
    mWasRunning = false;
    mPlayed = false;
    mAllNotesOff = false;
}

bool NoteSequencer::UpdateParameters(dsp::BlockContext& block)
{
    if (IsChanged(kNoteVelocity)) {
        // The slot is 0..1; anything outside (or NaN) is held to the MIDI range.
        const float v = Value(kNoteVelocity);
        const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        mVelocity = static_cast<uint8_t>(std::floor(127.0f * clamped));
    }
    const bool ok = SequencerBase::UpdateParameters(block);

    const bool running = Value(SequencerSlot::kOnOff) >= 0.5f && Value(SequencerSlot::kIsRunning) >= 0.5f;
    // Only a sequencer that has run since its last note offs can have notes
    // sounding; a reset request before that sends nothing.
    mPlayed = mPlayed || mWasRunning;
    if (mPlayed && (mRestartPending || (mWasRunning && !running))) {
        mAllNotesOff = true;
        mPlayed = false;
    }
    mWasRunning = running;
    return ok;
}

void NoteSequencer::SendAllNotesOff(dsp::BlockContext& block)
{
    mAllNotesOff = false;
    if (!block.eventsOut)
        return;
    for (uint32_t t = 0; t < kTracks; ++t) {
        const uint32_t note = kTracks + GetLastNote() - t - 1;
        if (note > 127)
            continue;
        if (!block.eventsOut->Append(dsp::Event{dsp::kEventMidi, 0, 0x80, static_cast<uint8_t>(note), mVelocity}))
            break;
    }
}

bool NoteSequencer::Generate(dsp::BlockContext& block)
{
    if (mAllNotesOff)
        SendAllNotesOff(block);
    return SequencerBase::Generate(block);
}

void NoteSequencer::GeneratorBlock(dsp::BlockContext& block)
{
    // The rows speak to the keyboard through its queue; the row outputs carry
    // no signal.
    ClearOutputs(block);
}

} // namespace Norvane::DovetailEngine
