#pragma once
// The instrument's own module set: one instance of each effect-rack module,
// bound to its slot's parameter block in the kernel's working program area.
// It answers the module of the slots it serves (2, 4, 6 and 11 to 18), takes
// the sample-rate update for its instances and runs a module by type.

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

    Modules& Instances() { return *mModules; }
    // The program slot of a module type, or -1.
    static int SlotOfType(uint32_t type);

  private:
    // Large rings live inside the modules: kept off the caller's stack.
    std::unique_ptr<Modules> mModules;
    KernelGlobals* mGlobals = nullptr;
};

} // namespace Norvane::Reed
