#pragma once
// The end of the engine's audio road: the mono voice sum through the output
// mixer with its reverberation, then two insert-effect slots in series and
// the master volume. Outputs: left, right, and the mono mixer output (the
// output return that the engine feeds back to the auxiliary preamplifier).
#include "DovetailConstants.h"
#include "reverb/ConvolutionReverb.h"
#include "modules/InsertFx.h"
#include "Scheduler.h"

#include "UnitModule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Norvane::DovetailEngine {

class OutputSection : public dsp::UnitModule, public WorkerTask {
  public:
    enum Param : uint32_t {
        kReverberation,
        kReverberationModulation,
        kReverberationType,
        kReverberationActive,
        kMasterVolume,
        kParamCount
    };
    static constexpr uint32_t kInsertSlotCount = 2;

    OutputSection();
    ~OutputSection() override;

    bool UpdateParameters(dsp::BlockContext& block) override;

    // slot 0 or 1 (insert slots 1 and 2).
    InsertFx& GetInsertFx(uint32_t slot) { return *mInserts[slot]; }
    // The slot's full parameter name ("FX1_" + slot name); empty for a slot
    // other than 0 and 1 or an index past the slot's parameters.
    std::string GetInsertFxParameterName(uint32_t slot, uint32_t index);

    // Audio thread: true while an insert slot waits for its chosen effect.
    bool WaitsForEffects();
    // The scheduler's worker builds and frees the insert slots' effects.
    bool RunOnWorker() override;
    bool TakeWorkerCall() override;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  public:
    // Audio thread, between blocks: true when a block of silent input would
    // write zeros (or what stays below the silence floor) and leave
    // everything as it stands but the inserts' sweeps: the mixer's glides at
    // rest, each insert slot resting, and the mixer's memories and the
    // reverberation silent (off, or fed zeros for longer than its response)
    // or their tail below -120 dBFS for a quarter of a second after the
    // input ended.
    bool Rests() const;
    // Stands for a block of silent input while the section rests; a tail
    // below the floor is let go (the reverberation's lines and the mixer's
    // memories emptied).
    void Skip(const dsp::BlockContext& block);

    float GetSmoothedVolume() const { return mVolume; }
    dsp::ConvolutionReverb& GetReverb() { return *mReverb; }

  private:
    bool Silent() const;
    bool QuietTail() const;
    void Gains();
    // The mixer's coefficients for a master volume g.
    void VolumeCoefficients(float g);
    // The mixer's glides at their targets, as after they have run their
    // course.
    void SettleMixer(float volume, float reverbAmount, float reverbModulation);

    std::unique_ptr<dsp::ConvolutionReverb> mReverb;
    std::unique_ptr<InsertFx> mInserts[kInsertSlotCount];
    float mA1 = 0, mA2 = 0, mA3 = 0, mB1 = 0, mB2 = 0, mH1 = 0, mH2 = 0;
    float mE10 = 0, mE1 = 0;
    float mVolume = 0, mReverbAmount = 0, mReverbMod = 0;
    float mU = 1, mKW = 0, mKV = 0, mKG = 1000, mL = 0;
    float mDryGain = 1, mWetGain = 0, mFeedbackGain = 0;
    // The first block after a reset starts the mixer where its settings put
    // it: a note in that block sounds at the level of one played later.
    bool mStartSettled = true;
    float mS1 = 0, mS2 = 0, mS3 = 0, mS4 = 0, mS5 = 0;
    // Frames of the voice sum that were exactly zero, in a row (capped).
    uint64_t mSilentFrames = 0;
    // Frames whose outputs all stayed below -120 dBFS, in a row (capped).
    uint64_t mQuietFrames = 0;
    uint64_t mQuietHoldFrames = 12000;
    // Between the two insert slots; as long as the longest engine block.
    alignas(16) float mBetween[2][kEngineBufferFrames] = {};
};

} // namespace Norvane::DovetailEngine
