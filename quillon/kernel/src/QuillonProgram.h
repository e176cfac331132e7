#pragma once
// The expander synth's one program: its connection table and schedule, its
// program-scope module instances, the embedded effect chain (distortion,
// chorus, delay with smoothed switches, then the synth output stage) and its
// two output buffers. Parameter values live in the program block of the
// kernel globals; the program reads them from there.

#include "Program.h"
#include "QuillonGlobals.h"
#include "QuillonModule.h"
#include "QuillonSchedule.h"

#include <cstdint>

namespace Norvane::Quillon {

// The arpeggiator's state as the kernel sees it: whether it takes the notes,
// and the note words it holds for the next block.
struct ArpeggiatorState {
    uint8_t* record = nullptr;
    bool on = false;
    bool hold = false;
    uint32_t pending[32] = {};
    uint32_t pendingCount = 0;
    // The stepping state of the module routines' arpeggiator, and the status
    // nibble (program mask) of the notes it plays.
    static constexpr int kStorageBytes = 384;
    alignas(8) uint8_t storage[kStorageBytes] = {};
    uint32_t channel = 1;
    bool Queue(uint32_t word)
    {
        if (pendingCount >= 32)
            return false;
        pending[pendingCount++] = word;
        return true;
    }
};

class QuillonProgram : public Program {
  public:
    static constexpr int kProgramModules = 18;
    static constexpr float kEffectSmoothing = 0.001f;
    enum Effect { kDistortion = 0, kChorus = 1, kDelay = 2 };

    QuillonProgram();

    void Bind(QuillonKernelGlobals* g) { qglobals = g; }
    // 0, or -1 with the error in the globals (0x50008 instances, 0x50009 records).
    int32_t StartProgram();
    int32_t Start() override { return StartProgram(); }
    void ResetEffects();
    void WriteModuleHeaders();
    void BindEmbeddedModules();
    int32_t GetDefaultConnectionCount() const { return kDefaultConnections; }
    // Phase 0: the program-scope modules of phase 0 in schedule order; phase 1:
    // the effect chain over the bus pair into the output buffers. `resting`:
    // a block the host skipped while the kernel rests, whose output is not
    // heard: the output stage settled over silence, and a chorus over lines
    // of zeros, leave their samples out.
    int32_t ProcessPhase(uint32_t phase, const float* busLeft, const float* busRight, bool resting = false);
    void SetGateMode(uint32_t mode);
    // The program-scope instance of a module id, null when it has none.
    QuillonModule* GetModuleById(uint32_t id) const;
    void* GetModuleAtSlot(uint32_t slot) override { return GetModuleById(slot); }
    void OnStopping(uint32_t programIndex) override;
    bool Started() const { return flags & kFlagRunning; }

    // Controller and performance inputs of the program-inputs module.
    bool PerformanceInputsEnabled() const override { return true; }
    void ApplyPerformanceInput(PerformanceInput input, double value) override;
    void PolyPressure(uint32_t key, float value) override { lastPolyPressure = value; }
    void Notify(int32_t value) override { SetGateMode(static_cast<uint32_t>(value)); }

    // Binds the signal records of the program-scope sources into the table
    // (reader counts recounted); 0, or a negative code with the error stored.
    int32_t BindProgramRecords();
    // Returns every program-scope instance to its pool.
    void ReleaseProgramModules();
    ModuleConnection* ConnectionArea() const;
    // Follows a schedule change: program instances of ids no longer scheduled
    // go back to their pools, newly scheduled ids get one; records are rebound.
    int32_t FollowSchedule(const int8_t* previousOrder, int previousVoiceCount, int previousProgramCount);

    QuillonKernelGlobals* qglobals = nullptr;
    QuillonModuleManager schedule;
    QuillonModule* programModules[kProgramModules] = {};
    SignalItem* records[kMaxConnections] = {};
    // The running table: loaded from the connection area at every start and
    // changed live from there on, so a new start brings the defaults back.
    ModuleConnection table[kMaxConnections];
    ArpeggiatorState arpeggiator;
    QuillonModule distortion;
    QuillonModule chorus;
    QuillonModule delay;
    QuillonModule synthOutput;
    float effectGains[3] = {};
    uint8_t effectSwitches[3] = {}; // distortion, chorus, delay
    // The effect chain has run since the program started: until then the
    // crossfade gains start where their switches and dry/wet values put them.
    bool effectsRunning = false;
    SignalItem outputRecords[2];
    // Blocks that wrote the output buffers: while it stands still they hold
    // what they held.
    uint32_t outputWrites = 0;
    // Targets of the program-inputs outputs (0 bend, 1 pressure, 2 wheel, ...).
    float inputTargets[5] = {0.0f, -0.5f, -0.5f, 0.0f, -2.0f};
    float lastPolyPressure = 0.0f;
};

} // namespace Norvane::Quillon
