/*
 * Runs one stereo effect at a time in a slot where each type's parameters have a fixed index
 * range. UpdateParameters takes up a changed type and forwards its range to the module; OnProcess
 * then runs that module or passes the input on. With deferred preparation, HandOut records the
 * work and takes the modules out of mHolding, RunHandOut does it on the worker, and
 * CompleteHandOut or CancelHandOut closes it. Both threads reach mModules without a lock, so the
 * audio thread relies on mActive, mHolding and the hand-out fields to keep away from modules being
 * replaced.
 */
#include "EffectSlots.h"

#include "EffectModules.h"
#include "ParameterSlots.h"
#include "reverb/AlgoReverb.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Norvane::PalmyreEngine {

namespace {

// Names for consecutive slot parameters starting at `first`. The character pointers are borrowed,
// so the strings behind them must outlive the range.
struct EffectRange {
    uint32_t first;
    const char* moduleId;
    std::vector<const char*> names;
};

const std::vector<EffectRange>& BaseRanges()
{
    // A name's position is the module's own parameter index, and each start and length must agree
    // with kTypeRanges. Indices between ranges belong to no effect, such as 9 between the chorus
    // (2 to 8) and the delay (10 to 21).
    static const std::vector<EffectRange> ranges = {
        {2, "teague-modular-chorus", {"type", "rate", "amount", "delay", "stereo width", "stereo rate", "dry/wet"}},
        {10,
         "delay",
         {"time1", "time1sync", "feedback1", "time2", "time2sync", "feedback2", "damping", "midi sync", "ping pong",
          "link", "phase inv", "dry/wet"}},
        {23, "mda-dubdelay", {"delay time", "fb tone", "feedback", "lfo depth", "lfo rate", "dry/wet"}},
        {30,
         "analog-dual-phaser",
         {"rate1", "rate1synced", "feedback1", "depth1", "type1", "rate2", "rate2synced", "feedback2", "depth2",
          "type2", "midi sync", "dual mode", "stereo", "dry/wet"}},
        {45, "mda-detune", {"detune", "latency", "output", "mix"}},
        {50,
         "mda-leslie",
         {"crossover_filter_coeff", "low_speed", "high_speed", "low_momentum", "high_momentum", "output_gain",
          "low_width", "high_width", "low_level", "high_level", "high_depth", "high_depth_norm", "continuous_speed",
          "discrete_speed", "low_throb", "high_throb"}},
        {67, "FlangerStereo", {"delay", "feedback", "rate", "depth", "wet"}},
        {73, "TS808", {"drive", "tone", "level"}},
    };
    return ranges;
}

const std::vector<EffectRange>& InsertRanges()
{
    // These ranges run from 77 to 113, below the slot's own Dry/Wet at 115.
    static const std::vector<EffectRange> ranges = {
        {77,
         "param-eq",
         {"LS_cutoff", "LS_gain", "P1_cutoff", "P2_cutoff", "P3_cutoff", "P1_gain", "P2_gain", "P3_gain",
          "P1_bandwidth", "P2_bandwidth", "P3_bandwidth", "HS_cutoff", "HS_gain"}},
        {91, "compressor", {"input_gain", "output_gain", "attack", "release", "threshold", "ratio", "gain_reduction"}},
        {99, "Limiter", {"gain", "knee", "release", "level", "out_gain_reduction"}},
        {105, "mda-degrade", {"clip", "bits", "rate", "post-filt", "non-lin", "level"}},
        {112, "mda-round-panner", {"pan", "auto"}},
    };
    return ranges;
}

// The aux slot's reverb carries the shared reverb module's own names.
const std::vector<EffectRange>& AuxRanges()
{
    // Static, and initialised before the ranges, because those keep c_str() pointers into these
    // strings.
    static const std::vector<std::string> reverbNames = dsp::AlgoReverb::ParameterNames();
    static const std::vector<EffectRange> ranges = [] {
        EffectRange reverb{77, dsp::AlgoReverb::kModuleId, {}};
        for (const std::string& name : reverbNames)
            reverb.names.push_back(name.c_str());
        return std::vector<EffectRange>{reverb};
    }();
    return ranges;
}

// Overwrites names by index: the delay's third name lands on 10 + 2 = 12 as "delay_feedback1". The
// list must already reach past the end of each range, as the indexing is unchecked.
void NameRanges(std::vector<dsp::ModuleParameter>& parameters, const std::vector<EffectRange>& ranges)
{
    for (const EffectRange& range : ranges)
        for (size_t i = 0; i < range.names.size(); ++i)
            parameters[range.first + i].SetName(std::string(range.moduleId) + "_" + range.names[i]);
}

// The parameter list of a slot kind, built once and copied into every slot.
std::vector<dsp::ModuleParameter> BuildSlotParameters(uint32_t count)
{
    std::vector<dsp::ModuleParameter> p;
    p.reserve(count);
    p.push_back(SteppedSlot("Type", BaseFx::kNumTypes));
    p.push_back(SteppedSlot("Bypass", 2));
    while (p.size() < count)
        p.push_back(PlainSlot(""));
    NameRanges(p, BaseRanges());
    // The insert and aux ranges both start at 77, so a list gets one set or the other.
    if (count == InsertFx::kNumParams) {
        NameRanges(p, InsertRanges());
        p[InsertFx::kDryWet].SetName("Dry/Wet");
    } else if (count == AuxFx::kNumParams) {
        NameRanges(p, AuxRanges());
    }
    return p;
}

// Both lists are built on the first call, whichever kind asks. A count other than the insert's
// gets the aux list.
const std::vector<dsp::ModuleParameter>& SlotParameters(uint32_t count)
{
    static const std::vector<dsp::ModuleParameter> insert = BuildSlotParameters(InsertFx::kNumParams);
    static const std::vector<dsp::ModuleParameter> aux = BuildSlotParameters(AuxFx::kNumParams);
    return count == InsertFx::kNumParams ? insert : aux;
}

// Slot index first + i is the module's parameter i. Type 10 has {91, 7}, so slot index 95 is
// compressor parameter 4, the threshold. Types 9 and 14 can both start at 77 because no slot kind
// holds both.
struct TypeRange {
    uint32_t first;
    uint32_t count;
};

// Slot parameter range of each type (type 0 has none).
constexpr TypeRange kTypeRanges[BaseFx::kNumTypes] = {
    {0, 0},   {2, 7},   {10, 12}, {23, 6},  {30, 14}, {45, 4},  {50, 16}, {67, 5},
    {73, 3},  {77, 13}, {91, 7},  {99, 5},  {105, 6}, {112, 2}, {77, 7},
};

// Range start plus position in the range: 30 + 2 and 30 + 7 for the phaser, then 91 + 6 and 99 + 4
// for the two gain reductions. They must move with the ranges.
constexpr uint32_t kPhaserFeedback1 = 32;
constexpr uint32_t kPhaserFeedback2 = 37;
constexpr uint32_t kCompressorReduction = 97;
constexpr uint32_t kLimiterReduction = 103;

} // namespace

// The count alone decides the kind: 116 makes an insert and 85 an aux slot. Holds goes by these
// two flags from then on.
BaseFx::BaseFx(uint32_t count) : dsp::UnitModule("Fx", 2, 2, std::vector<dsp::ModuleParameter>(SlotParameters(count)))
{
    mInsert = count == InsertFx::kNumParams;
    mAux = count == AuxFx::kNumParams;
    // Index 50 opens the rotary speaker's range: its crossover_filter_coeff.
    SetParameter(50, 0.724f);
}

BaseFx::~BaseFx() = default;

// Returns the module without storing it, so that the overdrive can own a second instance. The case
// numbers must match the rows of kTypeRanges.
std::unique_ptr<dsp::UnitModule> BaseFx::MakeModule(int type) const
{
    switch (type) {
    case 1:
        return std::make_unique<dsp::TeagueModularChorusModule>();
    case 2:
        return std::make_unique<dsp::DelayModule>();
    case 3:
        return std::make_unique<dsp::MDADubDelayModule>();
    case 4:
        return std::make_unique<dsp::AnalogDualPhaserModule>();
    case 5:
        return std::make_unique<dsp::MDADetuneModule>();
    case 6:
        return std::make_unique<dsp::MDALeslieModule>();
    case 7:
        return std::make_unique<dsp::FlangerStereoModule>();
    case kOverdrive:
        return std::make_unique<dsp::TubeScreamer808Module>();
    case 9:
        return std::make_unique<dsp::ParamEq3Module>();
    case kCompressor:
        return std::make_unique<dsp::CompressorModule>();
    case kLimiter:
        return std::make_unique<dsp::LimiterModule>();
    case 12:
        return std::make_unique<dsp::MDADegradeModule>();
    case 13:
        return std::make_unique<dsp::MDARoundPannerModule>();
    case kReverb:
        return std::make_unique<dsp::AlgoReverb>();
    default:
        return nullptr;
    }
}

// Both kinds hold types 0 to 8, inserts add 9 to 13 and aux slots add 14. Other numbers, negative
// ones included, are refused, which keeps them from indexing mModules and kTypeRanges.
bool BaseFx::Holds(int type) const
{
    if (type >= 0 && type <= kOverdrive)
        return true;
    if (type > kOverdrive && type < kReverb)
        return mInsert;
    return type == kReverb && mAux;
}

dsp::UnitModule* BaseFx::GetModule(int type) const
{
    return Holds(type) ? mModules[static_cast<size_t>(type)].get() : nullptr;
}

// A type's module is built when it is first prepared.
void BaseFx::PrepareType(int type)
{
    if (!Holds(type) || type == 0)
        return;
    // An existing module is kept and prepared again. mHolding is left to the caller, because this
    // may run on the worker while that field belongs to the audio thread.
    std::unique_ptr<dsp::UnitModule>& module = mModules[static_cast<size_t>(type)];
    if (!module)
        module = MakeModule(type);
    module->Prepare(mRate, mBlockSize);
    if (type == kOverdrive) {
        if (!mOverdriveRight)
            mOverdriveRight = MakeModule(kOverdrive);
        mOverdriveRight->Prepare(mRate, mBlockSize);
    }
}

// A released type keeps no module: it is built again when chosen.
void BaseFx::ReleaseType(int type)
{
    if (!Holds(type))
        return;
    mModules[static_cast<size_t>(type)].reset();
    if (type == kOverdrive)
        mOverdriveRight.reset();
}

// The type the parameter asks for. It can differ from mCurrentType until UpdateParameters takes it
// up.
int BaseFx::ChosenType() const
{
    return static_cast<int>(mParameters[kType].value);
}

bool BaseFx::ReadyWithoutPreparation(int type) const
{
    // Decided without reading the module pointers, which the worker may be
    // replacing during a hand-out (every type it holds buffers for has a
    // module).
    if (type == 0 || !Holds(type))
        return true;
    if (mHandedOut && ((mHandOutRelease | TypeBit(mHandOutType)) & TypeBit(type)) != 0)
        return false;
    // A type that has already played is not ready even if it still holds buffers: choosing it
    // again asks for a new preparation. The rotary needs only its buffers, so its state survives.
    return type == mFreshType || (type == kRotary && IsHolding(kRotary));
}

// Example: with 2, 3 and 6 held, 3 playing and 5 chosen, the kept bits are 3, 5 and 6, so type 2
// can go. The playing type stays until UpdateParameters moves to the chosen one.
uint32_t BaseFx::ReleasableTypes(int chosen) const
{
    uint32_t keep = TypeBit(chosen) | TypeBit(kRotary);
    if (mActive)
        keep |= TypeBit(mCurrentType);
    return mHolding & ~keep;
}

void BaseFx::OnPrepare(float sampleRate, uint32_t blockSize)
{
    // Off the audio thread, with no hand-out running (the engine waits for
    // its worker first).
    CompleteHandOut();
    mRate = sampleRate;
    mBlockSize = blockSize > 0 ? blockSize : mBlockSize;
    const int chosen = ChosenType();
    // The record starts empty because the loop below releases each type but the chosen one, the
    // rotary included.
    mHolding = 0;
    mFreshType = -1;
    for (int type = 1; type < static_cast<int>(kNumTypes); ++type) {
        if (!Holds(type))
            continue;
        if (type == chosen) {
            PrepareType(type);
            mHolding |= TypeBit(type);
            mFreshType = type;
        } else {
            ReleaseType(type);
        }
    }
    mActive = true;
    mPushAll = false;
    // The type counts as changed too, so the next UpdateParameters sets mCurrentType and pushes
    // the whole range into the module.
    SetAllChanged(1);
}

void BaseFx::OnReset()
{
    // Going by mHolding skips modules in the worker's hands. A held overdrive has its right
    // instance as well, since PrepareType builds both.
    for (int type = 1; type < static_cast<int>(kNumTypes); ++type)
        if (IsHolding(type))
            mModules[static_cast<size_t>(type)]->Reset();
    if (IsHolding(kOverdrive))
        mOverdriveRight->Reset();
    // A reset module starts over as a prepared one does.
    if (mActive && IsHolding(mCurrentType))
        mFreshType = mCurrentType;
}

bool BaseFx::WantsPreparation() const
{
    if (!mDeferred || mHandedOut)
        return false;
    const int chosen = ChosenType();
    if (ReadyWithoutPreparation(chosen))
        return false;
    // A type stops being fresh with its first block, so without this test the playing type would
    // ask for a preparation again and again.
    return IsChanged(kType) || !mActive || chosen != mCurrentType;
}

bool BaseFx::WantsWork() const
{
    return WantsPreparation() || (mDeferred && !mHandedOut && ReleasableTypes(ChosenType()) != 0);
}

// Settles the work in plain fields before the worker starts. The chosen type is prepared only if
// it needs it, while releases may go out alone.
bool BaseFx::HandOut()
{
    if (!mDeferred || mHandedOut)
        return false;
    const int chosen = ChosenType();
    const int prepare = WantsPreparation() ? chosen : -1;
    const uint32_t release = ReleasableTypes(chosen) & ~TypeBit(prepare);
    if (prepare < 0 && release == 0)
        return false;
    mHandedOut = true;
    mHandOutType = prepare;
    // Must be read before the bits are cleared below; CancelHandOut uses it to restore them.
    mHandOutWasHeld = IsHolding(prepare);
    mHandOutRelease = release;
    // From here on OnReset and ReleasableTypes no longer count these modules as held.
    mHolding &= ~(release | TypeBit(prepare));
    if ((TypeBit(mFreshType) & (release | TypeBit(prepare))) != 0)
        mFreshType = -1;
    // Preparing the current type again takes it out of play, so OnProcess passes the input on
    // until CompleteHandOut.
    if (prepare == mCurrentType)
        mActive = false;
    return true;
}

// Runs beside the audio thread, so it changes the modules but leaves mHolding, mFreshType and
// mActive alone.
void BaseFx::RunHandOut()
{
    if (mHandOutType > 0)
        PrepareType(mHandOutType);
    for (int type = 1; type < static_cast<int>(kNumTypes); ++type)
        if ((mHandOutRelease & TypeBit(type)) != 0)
            ReleaseType(type);
}

void BaseFx::CompleteHandOut()
{
    if (!mHandedOut)
        return;
    if (mHandOutType > 0) {
        mHolding |= TypeBit(mHandOutType);
        mFreshType = mHandOutType;
        // A slot already waiting on this type starts playing it. It needs the whole range, since
        // UpdateParameters forwarded nothing during the wait. If the type has not been taken up
        // yet, mFreshType lets UpdateParameters activate it later.
        if (mCurrentType == mHandOutType && !mActive) {
            mActive = true;
            mPushAll = true;
        }
    }
    mHandedOut = false;
    mHandOutType = -1;
    mHandOutRelease = 0;
}

// The modules were not touched, so their bits come back. mActive and mFreshType stay as HandOut
// left them, and a type still waiting asks for its preparation again.
void BaseFx::CancelHandOut()
{
    if (!mHandedOut)
        return;
    mHolding |= mHandOutRelease;
    if (mHandOutWasHeld)
        mHolding |= TypeBit(mHandOutType);
    mHandedOut = false;
    mHandOutType = -1;
    mHandOutRelease = 0;
}

bool BaseFx::PassThrough(dsp::BlockContext& block)
{
    if (block.numInputs < 2 || block.numOutputs < 2)
        return false;
    // In-place blocks share their buffers and need no copy; memcpy must not be given overlapping
    // memory.
    for (uint32_t c = 0; c < 2; ++c)
        if (block.outputs[c] != block.inputs[c])
            std::memcpy(block.outputs[c], block.inputs[c], sizeof(float) * block.frames);
    return true;
}

bool BaseFx::UpdateParameters(dsp::BlockContext& /*block*/)
{
    const bool typeChanged = IsChanged(kType);
    if (typeChanged) {
        mCurrentType = ChosenType();
        if (!Holds(mCurrentType))
            return false;
        if (mDeferred) {
            // A type that needs a preparation passes the signal until the
            // worker has prepared it.
            mActive = ReadyWithoutPreparation(mCurrentType);
        } else {
            // Without a worker the preparation happens here, inside the block. A rotary that still
            // holds its buffers is left as it was.
            if (mCurrentType != 0 && (mCurrentType != kRotary || !IsHolding(kRotary))) {
                PrepareType(mCurrentType);
                mHolding |= TypeBit(mCurrentType);
            }
            mActive = true;
        }
    }
    if (!Holds(mCurrentType))
        return false;
    // A module not active may be in the worker's hands: not even its pointer is read.
    if (mCurrentType == 0 || !mActive)
        return true;
    dsp::UnitModule* m = GetModule(mCurrentType);
    // Changes made while a type was not playing did not reach its module, so a newly taken type
    // gets its full range.
    const bool pushAll = typeChanged || mPushAll;
    mPushAll = false;
    const TypeRange range = kTypeRanges[mCurrentType];
    // Values are sent by index, so a module whose parameter count differs from the table is
    // refused. The reverb is exempt and receives its first seven.
    if (mCurrentType != kReverb && m->GetNumParameters() != range.count)
        return false;
    // The second phaser stage always runs with the first stage's feedback.
    if (mCurrentType == 4 && mParameters[kPhaserFeedback2].value != mParameters[kPhaserFeedback1].value)
        SetParameter(kPhaserFeedback2, mParameters[kPhaserFeedback1].value);
    for (uint32_t i = 0; i < range.count; ++i) {
        if (!pushAll && !IsChanged(range.first + i))
            continue;
        const float v = mParameters[range.first + i].value;
        m->SetParameter(i, v);
        if (mCurrentType == kOverdrive)
            mOverdriveRight->SetParameter(i, v);
    }
    return true;
}

bool BaseFx::RunModule(int type, dsp::BlockContext& block)
{
    dsp::UnitModule* m = GetModule(type);
    // Once it has run, the module carries signal state and no longer counts as newly prepared.
    if (mFreshType == type)
        mFreshType = -1;
    if (type <= kOverdrive) {
        if (block.numInputs < 2 || block.numOutputs < 2)
            return false;
        if (type == kOverdrive) {
            // Two mono instances with the same settings, one per channel.
            dsp::UnitModule* sides[2] = {m, mOverdriveRight.get()};
            for (uint32_t c = 0; c < 2; ++c) {
                // The copied block keeps the frame count, while its channel pointers are moved to
                // show the mono instance one channel.
                dsp::BlockContext view = block;
                view.inputs = block.inputs + c;
                view.numInputs = 1;
                view.outputs = block.outputs + c;
                view.numOutputs = 1;
                sides[c]->Process(view);
            }
        } else {
            m->Process(block);
        }
        return true;
    }
    if (type == kReverb) {
        m->Process(block);
        return true;
    }
    const bool ok = m->Process(block);
    // The reading after this block goes into slot parameter 97. The cast relies on MakeModule
    // building a CompressorModule for this type.
    if (type == kCompressor)
        SetParameter(kCompressorReduction,
                     static_cast<dsp::CompressorModule*>(m)->GetEffect().GetGainReduction());
    if (type == kLimiter)
        SetParameter(kLimiterReduction, static_cast<dsp::LimiterModule*>(m)->GetEffect().GetGainReduction());
    return ok;
}

bool BaseFx::OnProcess(dsp::BlockContext& block)
{
    // mActive must be tested before GetModule, which reads a pointer the worker may be replacing.
    // A type the slot does not hold fails instead of passing the signal.
    if (mCurrentType == 0 || mParameters[kBypass].value > 0.0f || !mActive || !GetModule(mCurrentType))
        return Holds(mCurrentType) && PassThrough(block);
    if (!RunModule(mCurrentType, block))
        return false;
    // Inserts blend after the module has run: a Dry/Wet of 0.25 gives 0.75 of the input plus 0.25
    // of the output.
    if (mInsert && block.numInputs >= 2 && block.numOutputs >= 2) {
        const float w = mParameters[InsertFx::kDryWet].value;
        for (uint32_t c = 0; c < 2; ++c) {
            const float* in = block.inputs[c];
            float* out = block.outputs[c];
            for (uint32_t i = 0; i < block.frames; ++i)
                out[i] = (1.0f - w) * in[i] + w * out[i];
        }
    }
    return true;
}

InsertFx::InsertFx() : BaseFx(kNumParams) {}

AuxFx::AuxFx() : BaseFx(kNumParams) {}

} // namespace Norvane::PalmyreEngine
