#pragma once
// The instrument's own module set: one instance of each effect-rack module,
// bound to its slot's parameter block in the kernel's working program area.
// It answers the module of the slots it serves (2, 4, 6 and 11 to 18), takes
// the sample-rate update for its instances and runs a module by type. An
// insert type runs at one insert slot only (the rack passes the signal at a
// later slot naming it again).

#include "Compressor.h"
#include "DubDelay.h"
#include "Equaliser.h"
#include "Modulation.h"
#include "Overdrive.h"
#include "PlateReverb.h"
#include "Rotary.h"
#include "VocalFilter.h"

#include <memory>

namespace Norvane::Reed {

class RackModules {
  public:
    struct Modules {
        PlateReverb plate;
        Overdrive overdrive;
        Phaser phaser;
        Compressor compressor;
        Chorus chorus;
        Flanger flanger;
        DubDelay delay;
        PitchChorus pitchChorus;
        Rotary rotary;
        Equaliser equaliser;
        VocalFilter vocal;
    };

    RackModules();
    ~RackModules();
    RackModules(const RackModules&) = delete;
    RackModules& operator=(const RackModules&) = delete;

    // Sets every module up on its slot's block; false when the delay memory
    // could not give a ring (those modules then stay silent).
    bool Initialise(KernelGlobals* globals, RackHostLink* hostLink = nullptr);
    void Release();
    // The rate update of the modules that have one.
    void SetSampleRate(KernelGlobals* globals);
    // The module serving a program slot, or null.
    KernelModule* ModuleOfSlot(uint32_t slot);
    // Runs the module of a type over one 32-frame block; false for a type
    // the rack does not hold.
    bool Process(uint32_t type, const float* inL, const float* inR, float* outL, float* outR);
    // One skipped block of a type's module (see RackModule.h); false for a
    // type the rack does not hold.
    bool Idle(uint32_t type);
    // Whether the module is known to hold nothing above `floor` (only the
    // plate reverb can tell; any other answers false).
    bool HoldsOnlyBelow(uint32_t type, float floor);
    // The frames over which the module may still sound from what it holds,
    // 0 for a type the rack does not hold.
    int32_t MemoryFrames(uint32_t type);
    // Every module takes its smoothed settings at their targets in its next
    // block.
    void Settle();

    Modules& Instances() { return *mModules; }
    // The program slot of a module type, or -1.
    static int SlotOfType(uint32_t type);

  private:
    // Calls f with a type's module; false when there is none.
    template <class F> bool Visit(uint32_t type, F&& f);

    // Large rings live inside the modules: kept off the caller's stack.
    std::unique_ptr<Modules> mModules;
    KernelGlobals* mGlobals = nullptr;
};

} // namespace Norvane::Reed
