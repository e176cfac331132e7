#pragma once
// The tine piano's kernel: the notes (through the shared piano kernel) go to
// the outside modelled-piano engine, the kernel parameters go to engine
// parameters, the effect chain or the kernel's own settings, and every block
// is the engine's 32 frames through the effect chain, times 4.
//
// Threads: construction, Initialise and the destructor on the processor's
// construction path; the block entry, MidiEvent and the parameter switch on
// the audio thread, where nothing allocates or locks.
#include "EnginePianoKernel.h"
#include "FxProcessor.h"

#include <cstdint>

namespace Norvane {

class BrisantSoftwareAudioKernel : public EnginePianoKernel {
  public:
    static constexpr int kEngineParameters = 46;

    BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                               AudioEngineInstance* engine);
    ~BrisantSoftwareAudioKernel() override;

    int32_t Initialise() override;
    void SetSampleRate(float rate) override;

    int32_t KernelParameter(uint32_t id, uint32_t word) override;
    void SetEngineParameter(int32_t index, float value);
    void RefreshEngineParameters();
    void LoadEnginePreset(int32_t index) { EnginePianoKernel::LoadEnginePreset(index, 0); }

    Corvell::FxProcessor& Chain() { return mChain; }
    float CachedEngineParameter(int index) const { return mEngineCache[index]; }

  protected:
    void ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                        bool realtime) noexcept override;

  private:
    Corvell::FxProcessor mChain;
    float mEngineCache[kEngineParameters] = {};
};

} // namespace Norvane
