/*
 * Runs one chosen effect on a stereo signal and blends it with the dry input. The parameter list
 * holds the settings of every type side by side, and kTypeSlots tells which range belongs to which
 * type. Build makes an effect, either in OnPrepare or through RunOnWorker, and Acquire brings it
 * in during UpdateParameters or WaitsForEffect; until then OnProcess passes the input on.
 * OnProcess also measures how long input and output have been silent, and Rests decides from those
 * counts whether the slot has anything left to do.
 */
#include "modules/InsertFx.h"

#include "DovetailConstants.h"
#include "EffectModules.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"
#include "reverb/AlgoReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::DovetailEngine {

namespace {

constexpr uint32_t kChorusType = 3;
constexpr uint32_t kDelayType = 4;
// Longer than a delay's lines hold.
constexpr uint32_t kDelayQuietFrames = dsp::Delay::kLength + kEngineBufferFrames;
// Longer than any chorus or delay line holds.
constexpr uint32_t kMaxSilentFrames = 192000;

// Writes straight into names from index first on, so the vector must already have its full size
// and the range must fit.
template <class Wrapper> void AddFullNames(std::vector<std::string>& names, uint32_t first)
{
    const std::vector<std::string> params = Wrapper::ParameterNames();
    for (size_t i = 0; i < params.size(); ++i)
        names[first + i] = std::string(Wrapper::kModuleId) + "_" + params[i];
}

// First slot and count for each value of Type. The ranges do not overlap and do not follow the
// order of the types: type 3 has slots 2 to 8, type 4 slots 10 to 21, type 2 slots 23 to 36. A
// count must equal the effect's own number of parameters, or UpdateParameters returns false.
const InsertFx::TypeSlots kTypeSlots[InsertFx::kTypeCount] = {
    {0, 0},   // none
    {49, 5},  // FlangerStereo
    {23, 14}, // analog-dual-phaser
    {2, 7},   // teague-modular-chorus
    {10, 12}, // delay
    {55, 6},  // mda-dubdelay
    {85, 3},  // TS808, one instance per channel
    {62, 6},  // mda-degrade
    {38, 10}, // param-eq, two bands
    {69, 7},  // compressor
    {77, 7},  // AlgoReverb
};

Slots MakeSlots()
{
    Slots slots;
    slots.reserve(InsertFx::kParamCount);
    for (const std::string& name : InsertFx::SlotNames())
        slots.push_back(RawSlot(name));
    MakeStepped(slots[InsertFx::kType], 11);
    MakeStepped(slots[InsertFx::kActive], 11);
    return slots;
}

} // namespace

InsertFx::TypeSlots InsertFx::GetTypeSlots(uint32_t type)
{
    return type < kTypeCount ? kTypeSlots[type] : TypeSlots{0, 0};
}

std::vector<std::string> InsertFx::SlotNames()
{
    std::vector<std::string> names(kParamCount);
    names[kType] = "Type";
    names[kActive] = "Active";
    AddFullNames<dsp::TeagueModularChorusModule>(names, kTypeSlots[3].first);
    AddFullNames<dsp::DelayModule>(names, kTypeSlots[4].first);
    AddFullNames<dsp::AnalogDualPhaserModule>(names, kTypeSlots[2].first);
    AddFullNames<dsp::ParamEqModule>(names, kTypeSlots[8].first);
    AddFullNames<dsp::FlangerStereoModule>(names, kTypeSlots[1].first);
    AddFullNames<dsp::MDADubDelayModule>(names, kTypeSlots[5].first);
    AddFullNames<dsp::MDADegradeModule>(names, kTypeSlots[7].first);
    AddFullNames<dsp::CompressorModule>(names, kTypeSlots[9].first);
    AddFullNames<dsp::AlgoReverb>(names, kTypeSlots[10].first);
    AddFullNames<dsp::TubeScreamer808Module>(names, kTypeSlots[6].first);
    names[kDryWet] = "Dry/Wet";
    return names;
}

InsertFx::InsertFx(int number) : UnitModule("FX" + std::to_string(number), 2, 2, MakeSlots())
{
    mRampTime = 0.04f;
}

InsertFx::~InsertFx() = default;

std::unique_ptr<InsertFx::Effect> InsertFx::Build(uint32_t type) const
{
    auto effect = std::make_unique<Effect>();
    switch (type) {
    case 1:
        effect->module = std::make_unique<dsp::FlangerStereoModule>();
        break;
    case 2:
        effect->module = std::make_unique<dsp::AnalogDualPhaserModule>();
        break;
    case 3:
        effect->module = std::make_unique<dsp::TeagueModularChorusModule>();
        break;
    case 4:
        effect->module = std::make_unique<dsp::DelayModule>();
        break;
    case 5:
        effect->module = std::make_unique<dsp::MDADubDelayModule>();
        break;
    case kDriveType:
        effect->module = std::make_unique<dsp::TubeScreamer808Module>();
        // This effect is run on one channel at a time, so the right channel needs an instance with
        // a state of its own.
        effect->second = std::make_unique<dsp::TubeScreamer808Module>();
        break;
    case 7:
        effect->module = std::make_unique<dsp::MDADegradeModule>();
        break;
    case 8:
        effect->module = std::make_unique<dsp::ParamEqModule>();
        break;
    case 9:
        effect->module = std::make_unique<dsp::CompressorModule>();
        break;
    case 10:
        effect->module = std::make_unique<dsp::AlgoReverb>();
        break;
    default:
        return nullptr;
    }
    PrepareEffect(*effect);
    return effect;
}

void InsertFx::PrepareEffect(Effect& effect) const
{
    effect.module->Prepare(mRate, mPreparedBlock);
    if (effect.second)
        effect.second->Prepare(mRate, mPreparedBlock);
}

// Null for type 0 and while another type, or none, is the current one. For the drive type this is
// the left channel's instance.
dsp::UnitModule* InsertFx::GetEffect(uint32_t type) const
{
    const Effect* effect = mEffect.Current();
    return effect && type != 0 && mEffect.CurrentKey() == type ? effect->module.get() : nullptr;
}

// Drops the fraction, so 3.7 is type 3. A negative value, NaN or a number that is too high, such
// as 99, gives kTypeCount, which UpdateParameters and OnProcess refuse.
uint32_t InsertFx::ChosenType() const
{
    const float stored = mParameters[kType].value;
    return stored >= 0.0f ? std::min(static_cast<uint32_t>(stored), kTypeCount) : kTypeCount;
}

bool InsertFx::WaitsForEffect()
{
    const uint32_t key = KeyOf(ChosenType());
    // Acquire stands first so that it runs even when mFresh is already set. The flag is kept until
    // UpdateParameters has prepared the new effect and sent it its parameters.
    mFresh = mEffect.Acquire(key) || mFresh;
    return key != 0 && !mEffect.Current();
}

bool InsertFx::RunOnWorker()
{
    return mEffect.RunOnWorker([this](uint32_t type) { return Build(type); });
}

void InsertFx::OnPrepare(float sampleRate, uint32_t blockSize)
{
    OnReset();
    SetAllChanged(1);
    {
        // Build reads both values through PrepareEffect and is also run by RunOnWorker, so they
        // are written under the holder's mutex. A block size of 0 becomes 512.
        std::lock_guard<std::mutex> lock(mEffect.Mutex());
        mRate = sampleRate;
        mPreparedBlock = blockSize > 0 ? blockSize : 512;
    }
    // No block runs: the chosen type is built here, so the first block plays it.
    mEffect.Prepare(
        KeyOf(ChosenType()), [this](uint32_t type) { return Build(type); },
        [this](Effect& effect) { PrepareEffect(effect); });
    mFresh = false;
}

void InsertFx::OnReset()
{
    // Emptied lines hold what a long silence leaves.
    mSilentFrames = kMaxSilentFrames;
    mQuietOutputFrames = kMaxSilentFrames;
    // With both counts at their limit the chorus may rest at once, but the delay must first run a
    // block that finds its state unchanged.
    mDelaySettled = false;
    if (Effect* effect = mEffect.Current()) {
        effect->module->Reset();
        if (effect->second)
            effect->second->Reset();
    }
}

bool InsertFx::UpdateParameters(dsp::BlockContext&)
{
    mActive = mParameters[kActive].value != 0.0f;
    const float target = mParameters[kDryWet].value;
    if (mMix != target)
        mMix = Slew(mMix, target);

    const bool typeChanged = IsChanged(kType);
    if (typeChanged)
        mType = ChosenType();
    // Called on updates without a new type too, because an effect that was still being built when
    // the type changed comes in this way.
    mFresh = mEffect.Acquire(KeyOf(mType)) || mFresh;
    if (mType >= kTypeCount)
        return false;
    Effect* current = mEffect.Current();
    if (mType == 0 || !current)
        return true;

    // A type chosen again, or its effect just handed over, starts prepared
    // and with every parameter of its range.
    const bool fresh = typeChanged || mFresh;
    if (fresh)
        PrepareEffect(*current);
    mFresh = false;
    const TypeSlots range = kTypeSlots[mType];
    dsp::UnitModule* effect = current->module.get();
    if (effect->GetNumParameters() != range.count)
        return false;
    // Slots 25 and 30 are parameters 2 and 7 of the phaser, whose range starts at 23; the second
    // is kept equal to the first. This precedes the loop, so the loop reads the copied value.
    if (mType == 2 && mParameters[30].value != mParameters[25].value)
        SetValue(30, mParameters[25].value);
    for (uint32_t j = 0; j < range.count; ++j) {
        const uint32_t slot = range.first + j;
        if (!fresh && !IsChanged(slot))
            continue;
        effect->SetParameter(j, mParameters[slot].value);
        if (current->second)
            current->second->SetParameter(j, mParameters[slot].value);
    }
    return true;
}

namespace {

// The run record the effect wrappers give their effect for a block; false
// when they would not run it (the slot then passes dry).
bool RunRecord(const dsp::TeagueModularChorusModule& chorus, const dsp::BlockContext& block, dsp::RunInfo& info)
{
    info.tempo = block.tempo;
    info.sampleRate = chorus.GetRunRate();
    info.frames = static_cast<int32_t>(block.frames);
    info.reserved = nullptr;
    // A tempo of 0 or NaN fails the comparison with zero, and an infinite one fails isfinite. The
    // record is filled in either way, so callers must look at the result first.
    return chorus.mReady && info.frames > 0 && info.sampleRate > 0.0f &&
           info.sampleRate <= dsp::kMaxModuleSampleRate && info.tempo > 0.0f && std::isfinite(info.tempo);
}

} // namespace

bool InsertFx::Rests() const
{
    // A mix still moving towards its target, or a type or effect not yet taken over, needs further
    // updates to finish, so the slot may not rest.
    if (mType >= kTypeCount || mMix != mParameters[kDryWet].value || mFresh || IsChanged(kType))
        return false;
    const Effect* current = mEffect.Current();
    // While the chosen effect is being built or handed over, blocks move it on.
    if (mType != 0 && (!current || mEffect.CurrentKey() != KeyOf(mType)))
        return false;
    if (!mActive || mType == 0)
        return true;
    if (mType == kDelayType) {
        // Its lines then hold only what silence and its fading echoes left,
        // and the echoes it reads come back below the floor.
        const auto& delay = static_cast<const dsp::DelayModule&>(*current->module).GetEffect();
        // The longer of the two delays plus one engine buffer: the output must have been quiet for
        // that long, so that the echoes read next are quiet as well.
        const double longest = std::max(delay.GetCurrentDelay(0), delay.GetCurrentDelay(1)) + kEngineBufferFrames;
        return mDelaySettled && mSilentFrames >= kDelayQuietFrames && mQuietOutputFrames >= longest;
    }
    // The remaining types have no measure of when their tails end, so while active they do not
    // rest.
    if (mType != kChorusType)
        return false;
    const auto& chorus = static_cast<const dsp::TeagueModularChorusModule&>(*current->module);
    // Its lines then hold nothing that reaches the outputs above -120 dBFS.
    return mSilentFrames >= chorus.GetEffect().GetLineLength() + kEngineBufferFrames;
}

// Passes the block's tempo, rate and length to the chorus without any audio. The delay needs no
// such call, since it rests only when its state no longer moves.
void InsertFx::Skip(const dsp::BlockContext& block)
{
    Effect* current = mEffect.Current();
    if (!mActive || mType != kChorusType || !current)
        return;
    auto& chorus = static_cast<dsp::TeagueModularChorusModule&>(*current->module);
    dsp::RunInfo info;
    if (RunRecord(chorus, block, info))
        chorus.GetEffect().Advance(info);
}

bool InsertFx::OnProcess(dsp::BlockContext& block)
{
    if (!block.inputs || !block.outputs || block.numInputs < 2 || block.numOutputs < 2 || !block.inputs[0] ||
        !block.inputs[1] || !block.outputs[0] || !block.outputs[1] || mType >= kTypeCount)
        return false;
    const uint32_t frames = block.frames;
    bool silent = true;
    for (uint32_t c = 0; c < 2 && silent; ++c)
        silent = std::all_of(block.inputs[c], block.inputs[c] + frames,
                             [this](float x) { return std::fabs(x) < mSilenceFloor; });
    // Counts silent frames in a row and stops at the limit, so it cannot overflow; one sample at
    // or above the floor sets it back to 0. It is updated before the bypass below and so also
    // counts while the slot passes dry.
    mSilentFrames = silent ? std::min(mSilentFrames + frames, kMaxSilentFrames) : 0;
    const auto copyDry = [&] {
        for (uint32_t c = 0; c < 2; ++c)
            if (block.outputs[c] != block.inputs[c])
                std::memmove(block.outputs[c], block.inputs[c], frames * sizeof(float));
    };
    // Until the chosen type's effect is handed over the slot passes dry.
    Effect* current = mEffect.Current();
    if (!mActive || mType == 0 || !current) {
        copyDry();
        return true;
    }

    dsp::BlockContext run = block;
    run.numInputs = 2;
    run.numOutputs = 2;
    bool ran;
    if (mType == kDriveType) {
        dsp::BlockContext left = block;
        left.numInputs = left.numOutputs = 1;
        left.inputs = block.inputs;
        left.outputs = block.outputs;
        dsp::BlockContext right = left;
        right.inputs = block.inputs + 1;
        right.outputs = block.outputs + 1;
        ran = current->module->Process(left);
        // Process stands before ran, so the right channel runs even when the left one failed and
        // the two stay in step.
        ran = current->second->Process(right) && ran;
    } else {
        ran = current->module->Process(run);
    }
    // An effect that cannot run (no tempo from the host, say) leaves the dry
    // signal rather than silencing the instrument.
    if (!ran) {
        copyDry();
        return true;
    }
    // A mix of 0.25 gives 0.75 of the dry signal and 0.25 of the effect; a negative mix counts as
    // fully dry.
    const float m = mMix < 0.0f ? 0.0f : mMix;
    for (uint32_t c = 0; c < 2; ++c) {
        const float* in = block.inputs[c];
        float* out = block.outputs[c];
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = (1.0f - m) * in[i] + m * out[i];
    }
    if (mType == kDelayType) {
        // Its read pointers, feedback ramps and tempo smoothing stood still
        // through the block.
        const auto& delay = static_cast<const dsp::DelayModule&>(*current->module).GetEffect();
        const float state[5] = {static_cast<float>(delay.GetCurrentDelay(0)), static_cast<float>(delay.GetCurrentDelay(1)),
                                delay.GetFeedbackGain(0), delay.GetFeedbackGain(1), delay.GetSmoothedTempo()};
        // Compared with the previous block's values before they are overwritten, and for exact
        // equality: a delay time or gain still creeping by the smallest amount counts as moving.
        mDelaySettled = std::equal(std::begin(state), std::end(state), std::begin(mDelayState));
        std::copy(std::begin(state), std::end(state), std::begin(mDelayState));
        bool quiet = true;
        for (uint32_t c = 0; c < 2 && quiet; ++c)
            quiet = std::all_of(block.outputs[c], block.outputs[c] + frames,
                                [this](float x) { return std::fabs(x) < mSilenceFloor; });
        // Measured after the mix, so the dry part counts too. A single louder sample starts the
        // wait in Rests over again.
        mQuietOutputFrames = quiet ? std::min(mQuietOutputFrames + frames, kMaxSilentFrames) : 0;
    }
    return true;
}

} // namespace Norvane::DovetailEngine
