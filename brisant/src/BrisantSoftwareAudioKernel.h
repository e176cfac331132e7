#pragma once
// The reed piano's kernel: the notes (through the shared piano kernel) go to
// the outside modelled-piano engine, the kernel parameters go to engine
// parameters, the effect rack, the amp head or the kernel's own settings,
// and every block is the engine's 32 frames through the effect rack.
//
// Threads: construction, Initialise, BindRack and the destructor on the
// processor's construction path; the block entry, MidiEvent and the
// parameter switch on the audio thread, where nothing allocates or locks.
#include "EffectRack.h"
#include "EnginePianoKernel.h"

#include <cstdint>

namespace Norvane::Reed {

// The reed piano's program: the module of a slot is the effect rack's where
// the rack serves that slot (2, 4, 6, 11 to 18), so the kernel's rate updates
// and the module lookups of its core reach the rack's instances; any other
// slot is the program's own.
class BrisantProgram : public Program {
  public:
    explicit BrisantProgram(EffectRack& rack) : mRack(rack) {}
    void* GetModuleAtSlot(uint32_t slot) override;

  private:
    EffectRack& mRack;
};

class BrisantSoftwareAudioKernel : public EnginePianoKernel {
  public:
    // The engine parameters of kernel parameters 0 to 16.
    static constexpr int32_t kDirectEngineIndex[17] = {5, 11, 12, 24, 23, 25, 26, 6, 8,
                                                       19, 20, 21, 22, 29, 30, 0, 4};

    BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                               AudioEngineInstance* engine, Brisant::AmpHead* ampHead);
    ~BrisantSoftwareAudioKernel() override;

    int32_t Initialise() override;
    void SetSampleRate(float rate) override;
    int32_t KernelParameter(uint32_t id, uint32_t word) override;
    Program* CreateProgram() override { return &mReedProgram; }
    // The rate update of a slot's module: the rack's instances take theirs.
    void ModuleSampleRateHook(uint32_t slot, void* module) override;

    // Binds the rack's modules to the working program area; the vocal
    // filter reports its position through the communicator.
    bool BindRack(KernelGlobals* globals);
    // The rack's module of a program slot, or null for a slot it does not serve.
    KernelModule* GetModuleAtSlot(uint32_t slot) { return mRack.ModuleAtSlot(slot); }
    EffectRack& Rack() { return mRack; }

  protected:
    void ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                        bool realtime) noexcept override;
    bool EffectsResting() noexcept override { return mRack.AtRest(); }
    void SkipEffects(const float* engineLeft, const float* engineRight, bool) noexcept override
    {
        mRack.Skip(engineLeft, engineRight);
    }

  private:
    void SetEngineParameter(int32_t index, float value);

    EffectRack mRack;
    BrisantProgram mReedProgram{mRack};
    CommunicatorHostLink mHostLink;
};

} // namespace Norvane::Reed
