#pragma once
// A voice of the expander synth: its voice-scope module instances (taken from
// the pools when it starts), its per-connection signal records and its block
// process in a fixed order: note input, voice modulator, envelopes, the other
// modulation sources, then the oscillators, mixer and filter (deferred so they
// always run after their sources) and the output stages into the bus pair.

#include "QuillonModule.h"
#include "Voice.h"

#include <cstdint>

namespace Norvane::Quillon {

class QuillonProgram;
struct QuillonKernelGlobals;

class QuillonVoice : public Voice {
  public:
    static constexpr uint32_t kEndWithEnvelope = 1u << 16;

    int32_t Process() override { return ProcessVoice(bus); }
    // 0, or -1 when a module aborted or an internal fault was found.
    int32_t ProcessVoice(float* const* busPair);
    // ProcessVoice in two halves, so that the kernel can run the work the
    // modules leave for later (FinishDeferredWork) for all voices at once:
    // RunSources runs everything up to the filter and answers 1 when
    // RunOutputs (the output stages and the voice's state step) is due, 0 when
    // the block is done for this voice and -1 on a fault.
    int32_t RunSources();
    int32_t RunOutputs(float* const* busPair);
    // Binds the voice's records for the current schedule (reader counts recounted).
    int32_t BindVoiceRecords();
    // The voice's instance of a module id, null when the schedule has none.
    QuillonModule* ModuleById(uint32_t id) const;
    // Follows a schedule change: instances of ids no longer scheduled go back to
    // their pools, newly scheduled ids get an instance; then records are rebound.
    int32_t FollowSchedule(const int8_t* previousOrder, int previousVoiceCount);
    void ReleaseAllModules();

    QuillonKernelGlobals* qglobals = nullptr;
    QuillonProgram* program = nullptr;
    float* bus[2] = {};
    QuillonModule* modules[kVoiceModuleIds] = {};
    SignalItem* records[kMaxConnections] = {};
    uint32_t pendingNote = 0; // bits 0-6 key, 8-14 velocity, 16 end with the envelope
    bool retriggerPending = false;
    int32_t deferred[5] = {-1, -1, -1, -1, -1};
    bool hasModules = false;
    // What RunSources found for RunOutputs: the voice's state at the start of
    // the block and the first envelope's stage before it ran.
    uint32_t blockState = 0;
    uint32_t blockStage = kEnvelopeIdle;
    // The key the note input was last given; the kernel's glide (a
    // single-voice part going back to a held key) changes only the voice's.
    uint32_t noteKey = 0xFF;

  protected:
    int32_t CreateModules() override;
    int32_t InitModules(bool keepState) override;
    void ReleaseModules() override { ReleaseAllModules(); }

  private:
    int32_t Fault();
    int32_t RunModule(int position);
};

} // namespace Norvane::Quillon
