#pragma once
// The tine piano's kernel: the notes (through the shared piano kernel) go to
// the outside modelled-piano engine, the kernel parameters go to engine
// parameters, the effect chain or the kernel's own settings, and every block
// is the engine's 32 frames through the ten-band equaliser and the effect
// chain, times 4. The equaliser reads its band gains from the program's
// type-95 block (slot 17), where the parameter mapper writes them.
//
// Threads: construction, Initialise and the destructor on the processor's
// construction path; the block entry, MidiEvent and the parameter switch on
// the audio thread, where nothing allocates or locks.
#include "EnginePianoKernel.h"
#include "Equaliser.h"
#include "FxProcessor.h"

#include <cstdint>

namespace Norvane {

// The tine piano's one program: no modules of its own processing. It declares
// the fourteen module parameter blocks that the mappers write (their headers
// in the working program block and in the current bank's), and holds two
// audio signal items, left and right, that its stage 1 fills from the
// signals it is given.
class BrisantProgram : public Program {
  public:
    static constexpr int kDeclaredSlots = 14;
    // The declared slots, in declaration order (their types are the tine
    // catalogue's: 45, 47, 50, 90, 91, 40, 95, 64, 33, 92, 93, 100, 28, 94).
    static constexpr uint32_t kDeclaredSlotOrder[kDeclaredSlots] = {7, 8, 9, 12, 13, 6, 17, 11, 4, 14, 15, 18, 2, 16};

    explicit BrisantProgram(Corvell::FxProcessor* chain);

    // The module headers, then the program's start.
    int32_t Start() override;
    void GetInputBuffers(float** left, float** right) override;
    void GetOutputBuffers(float** left, float** right) override;
    // The kernel's stages come without signals: stage 0 runs the program's
    // modules of stage 0, and the items keep what they hold.
    int32_t Process(uint32_t stage) override { return ProcessStage(stage, nullptr); }
    // Stage 1 copies the two 32-sample blocks of signals (left, right) into
    // the program's items; null signals leave them as they are.
    int32_t ProcessStage(uint32_t stage, const float* const* signals);
    // Writes the headers of the fourteen blocks: owner, type, valid bit,
    // kind 1, slot and program number, in the working program block and in
    // the current bank's program block. Does nothing until the program has
    // its globals.
    void DeclareProgramModules();

    Corvell::FxProcessor* Chain() const { return mChain; }
    const SignalItem& Left() const { return mLeft; }
    const SignalItem& Right() const { return mRight; }

  private:
    SignalItem mLeft;
    SignalItem mRight;
    Corvell::FxProcessor* mChain;
};

class BrisantSoftwareAudioKernel : public EnginePianoKernel {
  public:
    static constexpr int kEngineParameters = 46;

    BrisantSoftwareAudioKernel(Processor::SpecifiedAudioThreadIOCommunicator* communicator,
                               AudioEngineInstance* engine);
    ~BrisantSoftwareAudioKernel() override;

    int32_t Initialise() override;
    void SetSampleRate(float rate) override;

    int32_t KernelParameter(uint32_t id, uint32_t word) override;
    Program* CreateProgram() override { return &mTineProgram; }
    // Channel 0 the program's left item, 1 its right one, while the program
    // is active; a shared silent block otherwise; null past channel 1.
    float* OutputBlock(uint32_t channel) override;
    void SetEngineParameter(int32_t index, float value);
    void RefreshEngineParameters();
    void LoadEnginePreset(int32_t index) { EnginePianoKernel::LoadEnginePreset(index, 0); }

    Corvell::FxProcessor& Chain() { return mChain; }
    // True while every band is flat and has settled there: the engine's
    // blocks then reach the chain untouched.
    bool EqualiserPasses() const { return mEqualiserPasses; }
    float CachedEngineParameter(int index) const { return mEngineCache[index]; }

  protected:
    void ProcessEffects(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                        bool realtime) noexcept override;

    bool EffectsResting() noexcept override;
    // A skipped block of zeros through a flat equaliser that already holds
    // zeros reaches the chain as zeros: the equaliser is left as it is and
    // the chain moves on as over that block.
    void SkipEffects(const float* engineLeft, const float* engineRight, bool realtime) noexcept override;

  private:
    static constexpr uint32_t kEqualiserSlot = 17;

    // The bands on their targets at once, as after a long time at the
    // block's gains: a set-up or a new rate does not sweep the sound.
    void SettleEqualiser();
    // The equaliser's block into the outputs, or the inputs copied while
    // every band is flat.
    void Equalise(const float* inL, const float* inR, float* outL, float* outR) noexcept;

    Reed::Equaliser mEqualiser;
    bool mEqualiserPasses = true;
    // The last block found every band flat (their amplitudes at one) and
    // left zeros (+0) in every section's memories: the same flat block on
    // zeros would write the same zeros again.
    bool mEqualiserHoldsZeros = false;
    Corvell::FxProcessor mChain;
    BrisantProgram mTineProgram{&mChain};
    alignas(16) float mSilentBlock[kKernelBlockFrames] = {};
    float mEngineCache[kEngineParameters] = {};
};

} // namespace Norvane
