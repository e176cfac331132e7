#pragma once
// The reed piano's effect rack: the equaliser, the gain, four insert slots
// over eight effects, then the plate reverb (optionally followed by the
// rotary speaker) or the amp head, on 32-frame stereo blocks. The insert
// slots are an order: an effect named at several of them runs at the first
// and the later ones pass the signal on. The modules
// read their parameter blocks in the kernel's working program area, which
// the module parameter mappers write; the rack's own settings come as
// kernel parameters.
//
// Threads: Bind and the destructor off the audio thread; the setters and
// Process on the audio thread, where nothing allocates or locks.
#include "RackModules.h"
#include "SilentStage.h"
#include "amphead/AmpHead.h"

#include <algorithm>
#include <cstdint>

namespace Norvane::Reed {

// Whether one stage of the rack sleeps: it does once its input has been
// silent and its own output has stayed below the silence floor for longer
// than its memory (what it holds can no longer come out), and it wakes at
// the first block of its input with signal in it.
class StageSleep {
  public:
    // Before a block: true when the stage may skip it.
    bool Skips(bool inputSilent) { return mStage.Asleep(inputSilent); }
    // After a processed block, with the stage's own output and memory;
    // holdsSilence, asked now and then while the stage is quiet, may prove
    // its memory empty before the memory's length has passed.
    template <class Proof>
    void Processed(bool inputSilent, const float* outL, const float* outR, int32_t memoryFrames, Proof&& holdsSilence)
    {
        const bool quiet = Quiet(inputSilent, outL, outR);
        const int32_t needed = mHoldsNothing ? std::min(memoryFrames, kClearedQuietFrames) : memoryFrames;
        bool sleeps = quiet && mQuietFrames > needed;
        if (quiet && !sleeps && mQuietFrames % kProofFrames == 0 && holdsSilence())
            sleeps = true;
        mStage.Processed(inputSilent, sleeps);
    }
    void Wake()
    {
        mStage.Wake();
        mQuietFrames = 0;
    }
    // The stage's memory was cleared: until signal reaches it again it
    // holds nothing, and a few quiet blocks are enough for it to sleep.
    void Cleared() { mHoldsNothing = true; }
    // The stage may hold what it had before (another module took its place).
    void MayHold() { mHoldsNothing = false; }
    bool Asleep() const { return mStage.IsAsleep(); }

  private:
    // Counts the quiet frames of a processed block; true when it was quiet.
    bool Quiet(bool inputSilent, const float* outL, const float* outR);

    // Quiet frames after which a stage that holds nothing sleeps.
    static constexpr int32_t kClearedQuietFrames = 4 * 32;
    // Quiet frames between two proofs that a stage's memory is empty.
    static constexpr int32_t kProofFrames = 2048;
    dsp::SilentStage mStage;
    int32_t mQuietFrames = 0;
    bool mHoldsNothing = true;
};

class EffectRack {
  public:
    // Insert effect types.
    enum InsertType : int32_t {
        kNone = 0,
        kFlanger = 1,
        kPhaser = 2,
        kChorus = 3,
        kDelay = 4,
        kCompressor = 5,
        kOverdrive = 6,
        kVocalFilter = 7,
        kPitchChorus = 8,
        kInsertTypes = 9,
    };
    enum OutputPath : int32_t { kDirect = 0, kRotary = 1, kAmpHead = 2 };
    static constexpr int kInserts = 4;
    static constexpr float kSmoothing = 0.01f;

    explicit EffectRack(Brisant::AmpHead* ampHead) : mAmpHead(ampHead) {}
    ~EffectRack() { Release(); }
    EffectRack(const EffectRack&) = delete;
    EffectRack& operator=(const EffectRack&) = delete;

    // Sets every module up on its slot's block in the globals' working
    // program area, clears the amp head at the globals' rate and switches
    // amp, cabinet and stereo cabinet on; everything else starts at zero,
    // so the rack is silent until the gain arrives.
    bool Bind(KernelGlobals* globals, RackHostLink* hostLink);
    void Release();
    bool Bound() const { return mGlobals != nullptr; }
    // The rate update of the rack's module at a slot (those that have one:
    // the rotary speaker, the equaliser and the vocal filter).
    void SlotSampleRate(uint32_t slot);
    // The module serving a program slot (2, 4, 6, 11 to 18), or null.
    KernelModule* ModuleAtSlot(uint32_t slot);

    void SetWetTarget(int32_t type, float target);
    void SetPlateMix(float target) { mPlateMixTarget = target; }
    void SetGainTarget(float target) { mGainTarget = target; }
    // Insert slot 0..3; the type's amount jumps to its target.
    void SetInsertType(int slot, int32_t type);
    void SetOutputPath(int32_t path) { mOutputPath = path; }
    void SetAmpSampleRate(float rate)
    {
        if (mAmpHead)
            mAmpHead->SetSampleRate(rate);
    }
    // An amp control (AmpHead::kAmpOn..kVolume): to the amp head and the rack's copy.
    void SetAmpControl(int control, float value);

    // One block of 32 frames.
    void Process(const float* inL, const float* inR, float* outL, float* outR) noexcept;
    // A block whose output nobody hears, while the rack is at rest: every
    // sleeping stage's idle step and every glide, as Process makes them on
    // a silent block, without its silent signal. A block that would not be
    // silent all through (its input, a stage that woke) runs as Process.
    void Skip(const float* inL, const float* inR) noexcept;
    // Every module's running memory and the amp head's back to rest, on the
    // same parameter blocks; the settings stay.
    void ClearRunningState() noexcept;
    // Blocks whose output held a value that is not finite; the rack hands
    // silence for them and starts its memories again.
    uint32_t NonFiniteBlocks() const { return mNonFiniteBlocks; }

    // Stages whose input and memory are silent skip their work (on by
    // default); off, every stage runs every block.
    void SetSleeping(bool on) noexcept;
    // Whether the equaliser, insert slot 0..3, the plate reverb, the rotary
    // speaker or the amp head slept through the last block.
    bool EqualiserAsleep() const { return mEqualiserSleep.Asleep(); }
    bool InsertAsleep(int slot) const { return mInsertSleep[slot].Asleep(); }
    bool PlateAsleep() const { return mPlateSleep.Asleep(); }
    bool RotaryAsleep() const { return mRotarySleep.Asleep(); }
    bool AmpHeadAsleep() const { return mAmpSleep.Asleep(); }
    // True when a silent block would come out silent with no stage working:
    // every stage on the signal's way sleeps (a stage asleep stays so while
    // its input is silent), and the mixes and the gain of silence are silence.
    bool AtRest() const noexcept;

    RackModules& Modules() { return mModules; }
    int32_t OutputPath() const { return mOutputPath; }
    int32_t InsertType(int slot) const { return mInsertTypes[slot]; }
    float Gain() const { return mGain; }
    float GainTarget() const { return mGainTarget; }
    float WetAmount(int32_t type) const { return mWet[type]; }
    float WetTarget(int32_t type) const { return mWetTarget[type]; }
    float AmpControl(int control) const;

  private:
    // Every smoothed level of the rack and its modules at its target.
    void Settle() noexcept;
    // A module type over one block from in to out, or its skipped block
    // while it sleeps.
    void RunStage(StageSleep& sleep, uint32_t type, const float* in[2], float* out[2]) noexcept;
    void WakeAll() noexcept;
    // Every stage's memory was cleared.
    void ClearedAll() noexcept;
    // out = the w² mix of dry and wet, w gliding towards its target (out may be either input).
    // w's glide over a block, as Mix makes it, without the signal.
    static void Glide(float& w, float target) noexcept;
    static void Mix(float& w, float target, const float dry[2][kRackFrames], const float wet[2][kRackFrames],
                    float out[2][kRackFrames]) noexcept;
    // The module type that runs an insert type, or 0 for none.
    static uint32_t ModuleTypeOf(int32_t insert);
    // The module that runs the insert in `slot`, or 0 when the slot passes
    // the signal on: no known effect, or one named at an earlier slot.
    uint32_t InsertModule(int slot) const noexcept;

    RackModules mModules;
    Brisant::AmpHead* mAmpHead;
    KernelGlobals* mGlobals = nullptr;
    float mAmpControls[Brisant::AmpHead::kControlCount] = {};
    int32_t mOutputPath = kDirect;
    float mPlateMixTarget = 0.0f;
    float mPlateMix = 0.0f;
    const float mGainFactor = 1.0f;
    float mGainTarget = 0.0f;
    float mGain = 0.0f;
    int32_t mInsertTypes[kInserts] = {};
    // Per insert type 1..8 (index 0 unused).
    float mWetTarget[kInsertTypes] = {};
    float mWet[kInsertTypes] = {};
    uint32_t mNonFiniteBlocks = 0;
    // Set by a set-up or a restart: the first block with signal in it starts
    // every smoothed level and setting at its target, so a note in the first
    // block sounds as one played later. Until then the settings glide from
    // rest as before, which keeps the silence after a load free of the
    // start-up offsets of the stages (the amp head's drive carries one).
    bool mSettle = true;
    bool mSleeping = true;
    StageSleep mEqualiserSleep;
    StageSleep mInsertSleep[kInserts];
    // The module type each insert slot ran in the last block; a slot that
    // changes it starts awake.
    uint32_t mSlotModule[kInserts] = {};
    StageSleep mPlateSleep;
    StageSleep mRotarySleep;
    StageSleep mAmpSleep;
};

} // namespace Norvane::Reed
