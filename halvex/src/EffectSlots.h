#pragma once
// Stereo effect slots: a "Type" choice among the shared library's effects,
// "Bypass", and each effect module's parameters in a fixed range of the slot.
// InsertFx adds the insert types and a slot-level "Dry/Wet"; AuxFx adds the
// algorithmic reverb.
//
// A slot holds buffers only for the type it plays: set-up prepares the
// module of the chosen type and releases the others. On its own a slot
// prepares a newly chosen type inside its block, as a test rig may. In the
// engine (deferred preparation) the audio thread never prepares: a newly
// chosen type waits, passing the signal dry, until the engine's worker has
// prepared it (HandOut / RunHandOut / CompleteHandOut), and the worker
// releases the modules of types no longer chosen. A type's module object is
// built only when the type is first prepared and is freed when the type is
// released. The one exception is the
// rotary speaker (type 6), which keeps its state across a change of type
// until the next set-up, as it always did.
#include "UnitModule.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Norvane::PalmyreEngine {

class BaseFx : public dsp::UnitModule {
  public:
    enum : uint32_t { kType = 0, kBypass = 1, kBaseParams = 77 };
    enum : uint32_t { kNumTypes = 15 };
    enum : int { kRotary = 6, kOverdrive = 8, kCompressor = 10, kLimiter = 11, kReverb = 14 };

    ~BaseFx() override;

    int GetCurrentType() const { return mCurrentType; }
    // The module of a type, null for type 0, a type the slot does not hold or
    // one whose module the library does not have yet (it passes the signal).
    dsp::UnitModule* GetModule(int type) const;
    bool Holds(int type) const;
    // The module of the type holds its prepared buffers.
    bool IsHolding(int type) const { return (mHolding & TypeBit(type)) != 0; }

    // Deferred preparation (set before the first set-up).
    void SetDeferredPreparation(bool deferred) { mDeferred = deferred; }
    // Audio thread: whether the chosen type waits for a preparation
    // (preparation only) or the slot has modules to prepare or release.
    bool WantsPreparation() const;
    bool WantsWork() const;
    // The slot passes its input on as it is (no type, bypassed, or a type
    // still waiting for its preparation) and has no setting left to apply:
    // a silent block in leaves silence out and the slot as it was.
    // The last block passed the input on as it was.
    bool PassedInputOn() const { return mCurrentType == 0 || mParameters[kBypass].value > 0.0f || !mActive; }
    bool PassesSilence() const
    {
        return !AnyChanged() && !mPushAll && (mCurrentType == 0 || mParameters[kBypass].value > 0.0f || !mActive);
    }
    // Audio thread, while the worker is idle: hands the preparation of the
    // chosen type and the release of unused modules to the worker. The audio
    // thread does not touch those modules until CompleteHandOut. False when
    // there was nothing to hand out.
    bool HandOut();
    // Worker thread: runs what HandOut handed out (allocates and frees).
    void RunHandOut();
    // Audio thread, once the worker is idle again.
    void CompleteHandOut();
    // Audio thread: takes back a hand-out the worker never started.
    void CancelHandOut();

  protected:
    // Builds the slot with `count` parameters: the base ranges, then the
    // ranges of the derived kind, and every module of the kind.
    explicit BaseFx(uint32_t count);

    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;
    bool UpdateParameters(dsp::BlockContext& block) override;
    // Copies input channels 0 and 1 to output channels 0 and 1.
    static bool PassThrough(dsp::BlockContext& block);
    void PrepareType(int type);
    // A new module of the type, holding no buffers.
    std::unique_ptr<dsp::UnitModule> MakeModule(int type) const;
    void ReleaseType(int type);
    bool RunModule(int type, dsp::BlockContext& block);
    static uint32_t TypeBit(int type) { return type > 0 && type < static_cast<int>(kNumTypes) ? 1u << type : 0u; }
    int ChosenType() const;
    // The chosen type plays without a new preparation.
    bool ReadyWithoutPreparation(int type) const;
    uint32_t ReleasableTypes(int chosen) const;

    int mCurrentType = 0;
    float mRate = 0.0f;
    uint32_t mBlockSize = 32;
    bool mInsert = false;
    bool mAux = false;
    std::array<std::unique_ptr<dsp::UnitModule>, kNumTypes> mModules;
    std::unique_ptr<dsp::UnitModule> mOverdriveRight;
    bool mDeferred = false;
    // The current type's module is prepared and plays.
    bool mActive = true;
    // Once a waiting type is ready: every parameter of its range goes in.
    bool mPushAll = false;
    // Modules holding their buffers (bit per type), the audio thread's view:
    // a module handed out is not in it until its hand-out completes.
    uint32_t mHolding = 0;
    // The type prepared and not yet played: choosing it needs no new preparation.
    int mFreshType = -1;
    bool mHandedOut = false;
    int mHandOutType = -1;
    bool mHandOutWasHeld = false;
    uint32_t mHandOutRelease = 0;
};

class InsertFx : public BaseFx {
  public:
    enum : uint32_t { kDryWet = 115, kNumParams = 116 };
    InsertFx();
};

class AuxFx : public BaseFx {
  public:
    enum : uint32_t { kNumParams = 85 };
    AuxFx();
};

} // namespace Norvane::PalmyreEngine
