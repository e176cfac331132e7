// Notes and the stopping of voices. The note handler and the poly-voice
// allocation join here with the rendering of poly voices; until then a note
// starts no poly voice and a release finds none sounding.
#include "Palmyre.h"

namespace Norvane::PalmyreEngine {

bool Palmyre::HandleMidiEvent(uint8_t /*status*/, uint8_t /*data1*/, uint8_t /*data2*/)
{
    return true;
}

void Palmyre::NoteOn(uint32_t /*voice*/, uint8_t /*note*/, uint8_t /*velocity*/, bool /*retrigger*/) {}

void Palmyre::NoteOff(uint32_t /*voice*/, uint8_t /*note*/) {}

void Palmyre::ReleaseVoice(uint32_t voice, int kind)
{
    const uint32_t first = voice * kPolyVoicesPerVoice;
    const uint32_t count = voice == kPreviewVoice ? 2u : kPolyVoicesPerVoice;
    for (uint32_t p = first; p < first + count; ++p)
        ReleasePolyVoice(p, kind, false);
}

void Palmyre::ReleasePolyVoice(uint32_t /*p*/, int /*kind*/, bool /*notifyVoiceGenerators*/) {}

void Palmyre::StopPolyVoice(uint32_t /*p*/) {}

void Palmyre::ResetAllVoices()
{
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const uint32_t first = k * kPolyVoicesPerVoice;
        const uint32_t count = k == kPreviewVoice ? 2u : kPolyVoicesPerVoice;
        for (uint32_t p = first; p < first + count; ++p)
            ReleasePolyVoice(p, kReleaseStop, true);
    }
    for (uint32_t p = 0; p < kNumPolyVoices; ++p) {
        PolyVoice& pv = mPolyVoices[p];
        pv.players[0].SetValue(SamplePlayer::kPlay, 0.0f);
        pv.players[1].SetValue(SamplePlayer::kPlay, 0.0f);
        pv.envelope.SetValue(Envelope::kState, 0.0f);
    }
    for (auto& voice : mVoices) {
        voice.currentPolyVoice = -1;
        voice.heldCount = 0;
    }
    for (uint32_t k = 0; k < kNumVoices; ++k)
        SetVoiceParameter(k, VoiceSlot::kIsPlaying, 0.0f);
    if (mChain.GetParameterSlot(PalmyreChain::kMode).value != 0.0f) {
        mChain.SetValue(PalmyreChain::kIsRunning, 0.0f);
    } else {
        mChain.SetValue(PalmyreChain::kMode, 1.0f);
        PushOutputParameter(Id::kChainMode, mChain.GetParameter(PalmyreChain::kMode));
    }
    mChain.RequestRestart();
}

// The modulation matrix re-evaluates a destination on the voice's poly voices
// and its feedback value; with no poly voice sounding there is nothing to do
// but the feedback, which the matrix computes.
void Palmyre::OnModulationSlotChanged(uint32_t /*voice*/, uint32_t /*slot*/) {}

} // namespace Norvane::PalmyreEngine
