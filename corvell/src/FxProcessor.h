#pragma once
// The tine piano's fixed effect chain: an input stage (the mono sum through
// one of two tone filters, or the stereo pair, then a smoothed level), four
// effect positions over six effects, and an output stage chosen by the output
// mode (the guitar amp on the mono sum, the preamp with an optional clipper,
// or nothing). Its settings arrive as kernel parameters 25 to 92.
//
// Threads: construction, Init and the destructor off the audio thread;
// SetSampleRate, SetParameter, the settings and Process on the kernel's block
// thread, where nothing allocates, locks or throws.
#include "SilentStage.h"
#include "strumekfx/EffectSlots.h"

#include <cstdint>
#include <memory>

namespace Norvane {
struct KernelGlobals;
}
namespace Norvane::circuits {
class GuitarAmpModel;
class PreampVibratoModel;
class SoftClipper;
class ToneCircuitFilter;
class VolumeBassToneFilter;
} // namespace Norvane::circuits

namespace Norvane::Corvell {

struct FxContext {
    float tempo = 120.0f;
    float sampleRate = 44100.0f;
    int32_t frames = 0;
    int32_t offline = 0;
};

class FxProcessor {
  public:
    enum Effect {
        kFlanger = Strumek::EffectSlots::kFlanger,
        kPhaser = Strumek::EffectSlots::kPhaser,
        kChorus = Strumek::EffectSlots::kChorus,
        kDelay = Strumek::EffectSlots::kDelay,
        kCompressor = Strumek::EffectSlots::kCompressor,
        kOverdrive = Strumek::EffectSlots::kOverdrive,
        kNumEffects
    };
    static constexpr int kPositions = Strumek::EffectSlots::kPositions;
    // The slot order at construction: four different effects.
    static constexpr int32_t kDefaultSlotOrder[kPositions] = {kFlanger, kPhaser, kChorus, kDelay};
    static constexpr int32_t kFrames = 32;
    static constexpr uint32_t kFirstValue = 25;
    static constexpr uint32_t kValueCount = 37;
    static constexpr uint32_t kSwitchIds[kNumEffects] = {38, 44, 32, 62, 51, 55};

    FxProcessor();
    ~FxProcessor();
    FxProcessor(const FxProcessor&) = delete;
    FxProcessor& operator=(const FxProcessor&) = delete;

    void Init(KernelGlobals* globals);
    void SetSampleRate(float rate);
    // Ids 25 to 62: stores the value (25-61) and applies the switches.
    bool SetParameter(uint32_t id, float value) noexcept;
    // Ids 64 and 66-92 (value word as sent by the kernel). False for any other.
    bool SetSetting(uint32_t id, uint32_t word) noexcept;
    void ResetEffect(int effect, bool bypassed) noexcept;
    // Every running memory of the chain (effect units, filters, preamp, amp)
    // back to rest; the settings stay.
    void ClearRunningState() noexcept;
    // Skipping of silent stages (on by default); off, every stage runs every
    // block, for comparing what the skipping sounds.
    void SetSkipSilentStages(bool skip) noexcept { mSkipSilent = skip; }
    // Stages that skipped the last block: effects and the output model.
    int SleepingStages() const { return mSleeping; }
    // Blocks whose output held a value that is not finite; the chain hands
    // silence for them and starts its memories again.
    uint32_t NonFiniteBlocks() const { return mNonFiniteBlocks; }
    // True when a silent block would come out silent with no stage holding
    // a tail: the input filter empty, every effect unit in a position asleep
    // on silence, and the output model idle or passing (the preamp, which
    // runs every block, never rests).
    bool AtRest() const noexcept;
    // One block of 32 frames.
    void Process(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                 bool realtime) noexcept;
    // Process on a block of zeros whose output nobody reads, done with only
    // what that block changes: the input filter's run, the sleeping units'
    // clocks and the counts. False, with nothing changed, when some stage
    // would have to run (a level that glides, a filter that still holds a
    // value, a unit awake or joining, the amp or the preamp running): the
    // caller then processes the block.
    bool SkipZeros(bool realtime) noexcept;
    void BindParameters();
    void BindParameter(const char* moduleId, const char* name, uint32_t id);

    // Read-outs for tests.
    bool Bypassed(int effect) const { return mBypassed[effect]; }
    int32_t SlotOrder(int position) const { return mSlotOrder[position]; }
    int32_t OutputMode() const { return mOutputMode; }
    bool AmpOn() const { return mAmpOn; }
    float SmoothedLevel() const { return mSmoothedLevel; }
    float LevelTarget() const { return mLevelTarget; }
    float Value(uint32_t id) const { return mValues[id - kFirstValue]; }
    FxContext& Context() { return mContext; }

  private:
    // The block the effect positions run, 32 frames at the context's tempo and rate.
    Strumek::EffectSlots::Block PositionBlock() const noexcept;
    // Whether the effect at every position sleeps on silence.
    bool PositionsSleep() const noexcept;
    // True when the effect may skip this block: its input is silent and it
    // has been silent in and out for longer than it holds anything (its memory).
    bool EffectSleeps(int32_t effect, bool inputSilent) const noexcept;
    // Frames an effect holds anything after its input has gone.
    int32_t MemoryFrames(int32_t effect) const noexcept;
    // After a processed block: counts the effect's silent frames, or starts
    // again. No output (null) stands for a block of zeros.
    void EffectProcessed(int32_t effect, bool inputSilent, const float* const* out) noexcept;
    // Every stage awake (a setting changed or the chain started again).
    void WakeAll() noexcept;

    std::unique_ptr<circuits::GuitarAmpModel> mAmp;
    std::unique_ptr<circuits::VolumeBassToneFilter> mBassFilter;
    std::unique_ptr<circuits::ToneCircuitFilter> mToneFilter;
    std::unique_ptr<circuits::PreampVibratoModel> mPreamp;
    std::unique_ptr<circuits::SoftClipper> mClipper;
    bool mClipperOn = false;
    bool mAmpOn = false;
    bool mFilterSelect = false;
    alignas(16) float mInput[2][kFrames] = {};
    alignas(16) float mOutput[2][kFrames] = {};
    alignas(16) float mBetween[3][2][kFrames] = {};
    alignas(16) float mMono[kFrames] = {};
    // The six effects; an effect named at several positions runs at the first.
    Strumek::EffectSlots mSlots{kNumEffects};
    bool mBypassed[kNumEffects] = {};
    int32_t mSlotOrder[kPositions] = {kDefaultSlotOrder[0], kDefaultSlotOrder[1], kDefaultSlotOrder[2],
                                      kDefaultSlotOrder[3]};
    float mValues[kValueCount] = {};
    float mRequestedRate = 0.0f;
    FxContext mContext;
    int32_t mOutputMode = -1;
    float mLevelTarget = 0.0f;
    float mLevelFactor = 1.0f;
    float mSmoothedLevel = 0.0f;
    // Set by a set-up: the first block starts the level on its target, so a
    // note in it sounds at the level of later ones.
    bool mLevelAtOnce = true;
    float mFilterState = 0.0f;
    float mClipState[2] = {};
    uint32_t mNonFiniteBlocks = 0;
    bool mSkipSilent = true;
    int mSleeping = 0;
    // Frames each effect has been silent in and out.
    int32_t mQuietFrames[kNumEffects] = {};
    // Frames the output model keeps running after a change of its controls,
    // so their glides finish while it runs.
    int32_t mAmpAwakeFrames = 0;
    KernelGlobals* mGlobals = nullptr;
};

} // namespace Norvane::Corvell
