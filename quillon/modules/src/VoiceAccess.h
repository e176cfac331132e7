#pragma once
// The voice a module belongs to, found through its kernel: its state and the
// voice's gate entry, which the note handling calls at a note's start and end.

#include "QuillonModule.h"

#include <cstdint>

namespace Norvane::Quillon {
class QuillonVoice;
}

namespace Norvane::Quillon::Modules {

// The voice of a voice-scope module, null outside a kernel.
QuillonVoice* VoiceOf(const QuillonModule& m);
// The state of the module's voice; 0 when it has none.
uint32_t VoiceStateOf(const QuillonModule& m);
// The note input's gate and key-zone outputs.
void SetGate(QuillonModule& noteInput, uint32_t note, float value);
// The note input's note, velocity and glide start.
void SetNote(QuillonModule& noteInput, uint32_t note, uint32_t velocity);
// on 1 starts the note (voice state 5, output stages fade in unless legato),
// on 0 ends it (state 7, no fade); the note input's gates follow.
void VoiceGate(QuillonVoice& voice, uint32_t note, int on, bool legato);

} // namespace Norvane::Quillon::Modules
