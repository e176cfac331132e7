/*
 * Finds a module's voice through its owner's kernel and sets a voice's state, gate and output fade
 * at note start and end; a failed lookup gives null or state 0.
 */
#include "VoiceAccess.h"

#include "QuillonSoftwareAudioKernel.h"
#include "QuillonVoice.h"

namespace Norvane::Quillon::Modules {

QuillonVoice* VoiceOf(const QuillonModule& m)
{
    if (!m.owner || !m.owner->kernel || m.Scope() != kVoiceScope)
        return nullptr;
    auto* kernel = dynamic_cast<QuillonSoftwareAudioKernel*>(m.owner->kernel);
    return kernel ? &kernel->VoiceRef(m.voiceIndex) : nullptr;
}

uint32_t VoiceStateOf(const QuillonModule& m)
{
    const QuillonVoice* v = VoiceOf(m);
    return v ? v->State() : 0u;
}

void VoiceGate(QuillonVoice& voice, uint32_t note, int on, bool legato)
{
    // A value of on other than 0 or 1 leaves the voice state as it is, yet still reaches the gate.
    uint8_t fade = 0;
    if (on == 1) {
        voice.SetState(kVoiceBegins);
        fade = legato ? 0 : 1;
    } else if (on == 0) {
        voice.SetState(kVoiceReleaseAsked);
    }
    if (QuillonModule* input = voice.ModuleById(Id::NoteInput))
        SetGate(*input, note, static_cast<float>(on));
    if (QuillonModule* out = voice.ModuleById(Id::OutputStage))
        out->fadeFlag = fade;
}

} // namespace Norvane::Quillon::Modules
