#pragma once
// One insert-effect slot of the output section ("FX1", "FX2"): 90 parameter
// slots carrying the parameters of every effect type under the effect
// modules' full names, one type active at a time, with a dry/wet mix that
// glides over 40 ms. Only the chosen type's effect exists: Prepare builds it
// at once; a type chosen while the engine runs is built and prepared by the
// scheduler's worker (RunOnWorker) and handed over by pointer, the slot
// passing the signal dry until then, and the effect given up goes back to
// the worker to be freed. The audio thread neither allocates nor frees.
#include "HandOver.h"

#include "UnitModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::DovetailEngine {

class InsertFx : public dsp::UnitModule {
  public:
    static constexpr uint32_t kType = 0;
    static constexpr uint32_t kActive = 1;
    static constexpr uint32_t kDryWet = 89;
    static constexpr uint32_t kParamCount = 90;
    static constexpr uint32_t kTypeCount = 11;

    // The slot range of an effect type (type 0 has none: count 0).
    struct TypeSlots {
        uint32_t first;
        uint32_t count;
    };
    static TypeSlots GetTypeSlots(uint32_t type);

    // number: 1 or 2, giving the module name "FX1" or "FX2".
    explicit InsertFx(int number);
    ~InsertFx() override;

    bool UpdateParameters(dsp::BlockContext& block) override;

    // The 90 slot names in order; the slots between two effects' ranges
    // carry no parameter and have empty names.
    static std::vector<std::string> SlotNames();

    uint32_t GetCurrentType() const { return mType; }
    bool IsActive() const { return mActive; }
    float GetMix() const { return mMix; }
    // The effect module of a type (the left-channel instance for type 6)
    // while it is the one in use; null otherwise.
    dsp::UnitModule* GetEffect(uint32_t type) const;

    // Audio thread: true while the chosen type's effect is not in use yet
    // (asking the worker for it, and taking it once built, as a block does).
    bool WaitsForEffect();
    // Worker: frees the effects given up and builds the one asked for.
    // True when it did something.
    bool RunOnWorker();
    // Audio thread: true once after an effect was asked for or given up.
    bool TakeWorkerCall() { return mEffect.TakeWorkerCall(); }

    // Audio thread, between blocks: true when a block of silent input would
    // write silence and leave nothing but the effect's time-keeping (its
    // sweep) to move on: the slot passes dry or is off, its chorus has had
    // input below its silence floor for longer than its lines hold, or its
    // delay has had input below the floor for longer than its lines hold
    // and output below it for longer than its longest echo, its glides
    // standing still. Other effects, whose tails and
    // detectors fade on their own, never rest while active.
    bool Rests() const;
    // Stands for a block of silent input while the slot rests: the chorus's
    // sweep and smoothing move on as the block would have moved them.
    void Skip(const dsp::BlockContext& block);
    // The level below which its input counts as silent: what reaches the
    // outputs below -120 dBFS after the gain that follows the slot.
    void SetSilenceFloor(float floor) { mSilenceFloor = floor; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    // The modules of one type: the effect, and for the drive its
    // right-channel twin.
    struct Effect {
        std::unique_ptr<dsp::UnitModule> module;
        std::unique_ptr<dsp::UnitModule> second;
    };
    // Built and prepared at the slot's rate (not on the audio thread); null
    // for type 0 and unknown types.
    std::unique_ptr<Effect> Build(uint32_t type) const;
    // Preparing again at the rate it was built for allocates nothing.
    void PrepareEffect(Effect& effect) const;
    // Audio thread: the type the parameters choose (kTypeCount for a bad value).
    uint32_t ChosenType() const;
    // The key the hand-over builds for a type (none for type 0 and bad values).
    static uint32_t KeyOf(uint32_t type) { return type < kTypeCount ? type : 0u; }

    static constexpr uint32_t kDriveType = 6;
    HandOver<Effect> mEffect;
    bool mFresh = false; // the effect was just taken: prepare it and pass it every parameter
    float mRate = 44100.0f; // set under the hand-over's mutex
    uint32_t mPreparedBlock = 512;
    uint32_t mType = 0;
    bool mActive = false;
    float mMix = -1.0f;
    // Frames of input below the silence floor, in a row (up to a second at
    // the highest rate).
    uint32_t mSilentFrames = 0;
    float mSilenceFloor = 1e-6f;
    // The delay: frames whose output stayed below the floor, in a row, and
    // whether its glides stood still through the last block (their values
    // then and before).
    uint32_t mQuietOutputFrames = 0;
    bool mDelaySettled = false;
    float mDelayState[5] = {};
};

} // namespace Norvane::DovetailEngine
