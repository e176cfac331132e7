/*
 * Runs the 32-frame stereo block through equaliser, gain, inserts and one output path, and keeps
 * each stage's sleep state in step with its module's memory. Process hands the module stages to
 * RunStage, which either runs a module or idles it, and Mix then blends an insert or the plate
 * with its input. The setters mostly leave targets, and the levels glide towards them block by
 * block. AtRest and Skip repeat Process's choice of stages without the signal, so a stage added to
 * one belongs in all three. Bind comes first; until then Process gives silence.
 */
#include "EffectRack.h"

#include "KernelGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Reed {

namespace {

// Keeps a smoothed value out of the denormal range.
constexpr float kAntiDenormal = 1e-25f;

inline void Step(float& value, float target)
{
    // Covers 1 % of the remaining distance per sample: from 0 towards 1, a block of 32 steps
    // reaches 1 - 0.99^32, about 0.275.
    value += (target - value) * EffectRack::kSmoothing;
    // Adding and subtracting the offset rounds a far smaller value to zero. The pair works only
    // while the compiler may not reassociate float arithmetic.
    value += kAntiDenormal;
    value -= kAntiDenormal;
}

// True when a step leaves the value where it is: it then stays there for
// as long as the target does, and the block needs no steps.
inline bool Resting(float value, float target)
{
    // The comparison is exact, and a glide may come to rest just short of its target: near 1.0 it
    // stops once 1 % of the gap is too small to change the float, so a test against the target
    // itself could fail forever.
    float next = value;
    Step(next, target);
    return next == value;
}

// The two gains of the mix law: (1 - w²) for the dry, 1 - (1 - w)² for the wet.
inline float Dry(float w)
{
    return 1.0f - w * w;
}
inline float Wet(float w)
{
    // At w = 0 the pair gives dry 1 and wet 0, at w = 1 the reverse, and at w = 0.5 both are 0.75.
    return 1.0f - (1.0f - w) * (1.0f - w);
}

} // namespace

// The output may be one of the inputs because each sample is read before the same position is
// written.
void EffectRack::Mix(float& w, float target, const float dry[2][kRackFrames], const float wet[2][kRackFrames],
                     float out[2][kRackFrames]) noexcept
{
    if (Resting(w, target)) {
        const float d = Dry(w), g = Wet(w);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kRackFrames; ++i)
                out[c][i] = d * dry[c][i] + g * wet[c][i];
        return;
    }
    // Frames form the outer loop because both channels share one w; with channels outside, w would
    // take 64 steps per block and the two sides would get different gains.
    for (int i = 0; i < kRackFrames; ++i) {
        Step(w, target);
        const float d = Dry(w), g = Wet(w);
        out[0][i] = d * dry[0][i] + g * wet[0][i];
        out[1][i] = d * dry[1][i] + g * wet[1][i];
    }
}

// Takes the same 32 steps as Mix, so a level is equal whether its block was processed or skipped.
void EffectRack::Glide(float& w, float target) noexcept
{
    if (Resting(w, target))
        return;
    for (int i = 0; i < kRackFrames; ++i)
        Step(w, target);
}

// Zero means that nothing runs, and it also catches the unknown types that SetInsertType stores as
// they come.
uint32_t EffectRack::ModuleTypeOf(int32_t insert)
{
    switch (insert) {
    case kFlanger:
        return 91;
    case kPhaser:
        return 40;
    case kChorus:
        return 90;
    case kDelay:
        return 92;
    case kCompressor:
        return 64;
    case kOverdrive:
        return 33;
    case kVocalFilter:
        return 100;
    case kPitchChorus:
        return 93;
    default:
        return 0;
    }
}

uint32_t EffectRack::InsertModule(int slot) const noexcept
{
    const int32_t type = mInsertTypes[slot];
    // Levels and modules exist once per type, so a second run would advance the same state twice
    // in a block. Types 2, 1, 2, 2 give modules 40, 91, 0, 0.
    for (int earlier = 0; earlier < slot; ++earlier)
        if (mInsertTypes[earlier] == type)
            return 0;
    return ModuleTypeOf(type);
}

bool EffectRack::Bind(KernelGlobals* globals, RackHostLink* hostLink)
{
    if (!globals)
        return false;
    // This result is what Bind returns; the rest of the set-up runs either way.
    const bool ok = mModules.Initialise(globals, hostLink);
    mGlobals = globals;
    if (mAmpHead) {
        mAmpHead->Clear();
        mAmpHead->SetSampleRate(globals->sampleRate);
    }
    for (int control : {Brisant::AmpHead::kAmpOn, Brisant::AmpHead::kCabinetOn, Brisant::AmpHead::kStereoCabinet})
        SetAmpControl(control, 1.0f);
    mOutputPath = kDirect;
    mPlateMixTarget = mPlateMix = 0.0f;
    mGainTarget = mGain = 0.0f;
    std::memset(mInsertTypes, 0, sizeof(mInsertTypes));
    std::memset(mWetTarget, 0, sizeof(mWetTarget));
    std::memset(mWet, 0, sizeof(mWet));
    // With the memories cleared, each stage may sleep early: the quiet count has to exceed at most
    // 128 frames, so the fifth quiet block of 32 is enough.
    mSettle = true;
    WakeAll();
    ClearedAll();
    return ok;
}

void EffectRack::Release()
{
    mModules.Release();
}

void EffectRack::SlotSampleRate(uint32_t slot)
{
    if (!mGlobals)
        return;
    RackModules::Modules& m = mModules.Instances();
    switch (slot) {
    case 2:
        m.plate.SetSampleRate(mGlobals);
        break;
    case 16:
        m.rotary.SetSampleRate(mGlobals);
        break;
    case 17:
        m.equaliser.SetSampleRate(mGlobals);
        break;
    case 18:
        m.vocal.SetSampleRate(mGlobals);
        break;
    default:
        break;
    }
}

KernelModule* EffectRack::ModuleAtSlot(uint32_t slot)
{
    return mGlobals ? mModules.ModuleOfSlot(slot) : nullptr;
}

// Type 0 and types out of range are dropped, which keeps the index inside the array.
void EffectRack::SetWetTarget(int32_t type, float target)
{
    if (type > 0 && type < kInsertTypes)
        mWetTarget[type] = target;
}

void EffectRack::SetInsertType(int slot, int32_t type)
{
    if (slot < 0 || slot >= kInserts)
        return;
    mInsertTypes[slot] = type;
    // A type's level glides only while a slot runs it, so the old level could be stale; the jump
    // avoids an audible fade from it.
    if (type > 0 && type < kInsertTypes)
        mWet[type] = mWetTarget[type];
}

void EffectRack::SetAmpControl(int control, float value)
{
    const int index = control - Brisant::AmpHead::kFirstControl;
    if (index < 0 || index >= Brisant::AmpHead::kControlCount)
        return;
    // The copy is kept without an amp head too, so AmpControl still answers.
    mAmpControls[index] = value;
    if (mAmpHead)
        mAmpHead->SetControl(control, value);
}

float EffectRack::AmpControl(int control) const
{
    const int index = control - Brisant::AmpHead::kFirstControl;
    return index >= 0 && index < Brisant::AmpHead::kControlCount ? mAmpControls[index] : 0.0f;
}

// The outputs are written only after the inputs have been read, so the caller may pass the same
// buffers for both.
void EffectRack::Process(const float* inL, const float* inR, float* outL, float* outR) noexcept
{
    constexpr int n = kRackFrames;
    alignas(16) float first[2][n];
    alignas(16) float second[2][n];
    alignas(16) float third[2][n];
    if (!mGlobals) {
        std::memset(outL, 0, sizeof(float) * n);
        std::memset(outR, 0, sizeof(float) * n);
        return;
    }
    // Settling has to precede the equaliser, since it also moves the modules' own levels to their
    // targets.
    if (mSettle && !(dsp::BlockIsSilent(inL, n) && dsp::BlockIsSilent(inR, n))) {
        Settle();
        mSettle = false;
    }
    // 1. Equaliser, 2. gain.
    {
        const float* in[2] = {inL, inR};
        float* out[2] = {first[0], first[1]};
        RunStage(mEqualiserSleep, 95, in, out);
    }
    const float gainTarget = mGainFactor * mGainTarget;
    const bool gainResting = Resting(mGain, gainTarget);
    for (int i = 0; i < n; ++i) {
        if (!gainResting)
            Step(mGain, gainTarget);
        first[0][i] *= mGain;
        first[1][i] *= mGain;
    }
    // 3. The four inserts, between the first pair and a spare one; each
    // ends with its result in the first pair. A type the rack does not
    // know, or one an earlier slot runs, passes the signal like "none".
    for (int slot = 0; slot < kInserts; ++slot) {
        const int32_t type = mInsertTypes[slot];
        const uint32_t module = InsertModule(slot);
        if (module == 0)
            continue;
        // The module arriving here may still hold sound from an earlier use, such as a delay's
        // echoes. MayHold therefore withdraws the early sleep of a cleared stage.
        if (mSlotModule[slot] != module) {
            mSlotModule[slot] = module;
            mInsertSleep[slot].Wake();
            mInsertSleep[slot].MayHold();
        }
        const float* in[2] = {first[0], first[1]};
        float* out[2] = {second[0], second[1]};
        RunStage(mInsertSleep[slot], module, in, out);
        // The type is a valid index here, because a module other than 0 exists only for types 1 to
        // 8.
        Mix(mWet[type], mWetTarget[type], first, second, first);
    }
    const float* result[2] = {nullptr, nullptr};
    if (mOutputPath == kDirect || mOutputPath == kRotary) {
        // 4. Plate reverb with its mix, then optionally the rotary speaker.
        {
            const float* in[2] = {first[0], first[1]};
            float* out[2] = {second[0], second[1]};
            RunStage(mPlateSleep, 28, in, out);
        }
        Mix(mPlateMix, mPlateMixTarget, first, second, second);
        if (mOutputPath == kDirect) {
            result[0] = second[0];
            result[1] = second[1];
        } else {
            const float* in[2] = {second[0], second[1]};
            float* out[2] = {third[0], third[1]};
            RunStage(mRotarySleep, 94, in, out);
            result[0] = third[0];
            result[1] = third[1];
        }
    } else if (mOutputPath == kAmpHead && mAmpHead) {
        // 5. The amp head, without the plate reverb.
        float* in[2] = {first[0], first[1]};
        float* out[2] = {third[0], third[1]};
        const bool silent = mSleeping && dsp::BlockIsSilent(in, 2, n);
        // The amp head is not one of the rack's modules, so its sleep is handled here. Its proof
        // always answers false, leaving the quiet count alone to put it to sleep.
        if (mAmpSleep.Skips(silent)) {
            mAmpHead->Idle();
            std::memset(third, 0, sizeof(third));
        } else {
            mAmpHead->Process(in, out);
            mAmpSleep.Processed(silent, out[0], out[1], mAmpHead->MemoryFrames(), [] { return false; });
        }
        result[0] = third[0];
        result[1] = third[1];
    }
    // The result is also empty when the amp path is chosen without an amp head.
    if (!result[0]) {
        // 6. Any other path is silent.
        std::memset(outL, 0, sizeof(float) * n);
        std::memset(outR, 0, sizeof(float) * n);
        return;
    }
    // A memory that went beyond the float range must not reach the host nor
    // stay in the rack: the block is silenced and the rack starts again.
    bool finite = true;
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite(result[0][i]) && std::isfinite(result[1][i]);
    if (!finite) {
        std::memset(outL, 0, sizeof(float) * n);
        std::memset(outR, 0, sizeof(float) * n);
        ClearRunningState();
        ++mNonFiniteBlocks;
        return;
    }
    std::memcpy(outL, result[0], sizeof(float) * n);
    std::memcpy(outR, result[1], sizeof(float) * n);
}

bool EffectRack::AtRest() const noexcept
{
    if (!mGlobals)
        return true;
    if (!mEqualiserSleep.Asleep())
        return false;
    for (int slot = 0; slot < kInserts; ++slot) {
        const uint32_t module = InsertModule(slot);
        // A slot whose module changes wakes at the next block.
        if (module != 0 && (mSlotModule[slot] != module || !mInsertSleep[slot].Asleep()))
            return false;
    }
    // Only stages on the chosen path count: the plate may be awake while the amp path is at rest,
    // as Process does not run it there.
    switch (mOutputPath) {
    case kDirect:
        return mPlateSleep.Asleep();
    case kRotary:
        return mPlateSleep.Asleep() && mRotarySleep.Asleep();
    case kAmpHead:
        return !mAmpHead || mAmpSleep.Asleep();
    default:
        return true;
    }
}

void EffectRack::Skip(const float* inL, const float* inR) noexcept
{
    constexpr int n = kRackFrames;
    if (!mGlobals)
        return;
    // Whether Process would find every stage on the way asleep on silence.
    bool silent = mSleeping && dsp::BlockIsSilent(inL, n) && dsp::BlockIsSilent(inR, n) && mEqualiserSleep.Asleep();
    for (int slot = 0; slot < kInserts && silent; ++slot) {
        const uint32_t module = InsertModule(slot);
        if (module != 0)
            silent = mSlotModule[slot] == module && mInsertSleep[slot].Asleep();
    }
    if (silent && (mOutputPath == kDirect || mOutputPath == kRotary))
        silent = mPlateSleep.Asleep() && (mOutputPath == kDirect || mRotarySleep.Asleep());
    else if (silent && mOutputPath == kAmpHead && mAmpHead)
        silent = mAmpSleep.Asleep();
    // The output is dropped, but the run still advances every memory and level.
    if (!silent) {
        alignas(16) float left[n];
        alignas(16) float right[n];
        Process(inL, inR, left, right);
        return;
    }
    mModules.Idle(95);
    Glide(mGain, mGainFactor * mGainTarget);
    for (int slot = 0; slot < kInserts; ++slot) {
        const uint32_t module = InsertModule(slot);
        if (module == 0)
            continue;
        mModules.Idle(module);
        Glide(mWet[mInsertTypes[slot]], mWetTarget[mInsertTypes[slot]]);
    }
    if (mOutputPath == kDirect || mOutputPath == kRotary) {
        mModules.Idle(28);
        Glide(mPlateMix, mPlateMixTarget);
        if (mOutputPath == kRotary)
            mModules.Idle(94);
    } else if (mOutputPath == kAmpHead && mAmpHead) {
        mAmpHead->Idle();
    }
}

// Unlike Bind, this keeps insert types, targets and output path; the levels return to their
// targets at the next block with signal.
void EffectRack::ClearRunningState() noexcept
{
    if (!mGlobals)
        return;
    // Initialising again takes fresh runs of the delay memory (zeroed) and
    // clears every state; nothing waits or allocates.
    mModules.Initialise(mGlobals, mModules.Instances().vocal.hostLink);
    if (mAmpHead)
        mAmpHead->Clear();
    mSettle = true;
    WakeAll();
    ClearedAll();
}

bool StageSleep::Quiet(bool inputSilent, const float* outL, const float* outR)
{
    if (!inputSilent)
        mHoldsNothing = false;
    const bool quiet = inputSilent && dsp::BlockIsSilent(outL, kRackFrames) && dsp::BlockIsSilent(outR, kRackFrames);
    // The cap keeps the count from overflowing in a long silence, and one block that is not quiet
    // starts it again from 0.
    mQuietFrames = quiet ? std::min(mQuietFrames + kRackFrames, 1 << 30) : 0;
    return quiet;
}

void EffectRack::RunStage(StageSleep& sleep, uint32_t type, const float* in[2], float* out[2]) noexcept
{
    // While sleeping is off no block counts as silent, so no stage sleeps.
    const bool silent = mSleeping && dsp::BlockIsSilent(in, 2, kRackFrames);
    if (sleep.Skips(silent)) {
        mModules.Idle(type);
        // Callers pass uninitialised buffers and read them afterwards, so a skipped stage must
        // still write its silence.
        std::memset(out[0], 0, sizeof(float) * kRackFrames);
        std::memset(out[1], 0, sizeof(float) * kRackFrames);
        return;
    }
    // Sleep is judged on the module's output before the mix, so a wet level of 0 cannot hide a
    // tail that still sounds.
    mModules.Process(type, in[0], in[1], out[0], out[1]);
    // Below the floor by the count of the taps that add up at the output.
    sleep.Processed(silent, out[0], out[1], mModules.MemoryFrames(type),
                    [&] { return mModules.HoldsOnlyBelow(type, dsp::kSilenceFloor / 8.0f); });
}

// Call this only once the memories really are cleared; otherwise a stage could fall asleep with
// sound still in it.
void EffectRack::ClearedAll() noexcept
{
    mEqualiserSleep.Cleared();
    for (StageSleep& s : mInsertSleep)
        s.Cleared();
    mPlateSleep.Cleared();
    mRotarySleep.Cleared();
    mAmpSleep.Cleared();
}

void EffectRack::WakeAll() noexcept
{
    mEqualiserSleep.Wake();
    for (StageSleep& s : mInsertSleep)
        s.Wake();
    mPlateSleep.Wake();
    mRotarySleep.Wake();
    mAmpSleep.Wake();
}

void EffectRack::SetSleeping(bool on) noexcept
{
    mSleeping = on;
    // While sleeping is off, processed blocks count as not silent, so after switching it on again
    // a stage needs its full memory length in quiet frames, or a proof.
    if (!on)
        WakeAll();
}

void EffectRack::Settle() noexcept
{
    mGain = mGainFactor * mGainTarget;
    mPlateMix = mPlateMixTarget;
    // Covers the types in no slot as well.
    for (int type = 0; type < kInsertTypes; ++type)
        mWet[type] = mWetTarget[type];
    mModules.Settle();
    if (mAmpHead)
        mAmpHead->SettleControls();
}

} // namespace Norvane::Reed
