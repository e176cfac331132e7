/*
 * Mixes two slot signals into a stereo master, with gain and pan strips, two send buses that each
 * hold one exchangeable effect, an output stage, a fader and peak meters. ProcessBlock fixes the
 * order: strips run first because a bus may read their output, and both buses finish before the
 * master is summed. BuildModule makes the effects, on the worker thread, at set-up or inside an
 * offline block, and a HandOver per bus passes them to the processing side. Its mutex is held here
 * while the rates and parameter bindings that a build reads are changed. Once gains are settled
 * and every stage is asleep or empty, a silent block only moves the clocks on.
 */
#include "PolyvaultEffectsProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Norvane::Polyvault {
namespace {

constexpr float kSqrt2 = 1.4142135f;
// Reset puts the meters, the fader and the strip ramps on this rate; they stay on it until
// SetSampleRate is called.
constexpr float kStartRate = 44100.0f;

// Frame k of n is scaled by a + k (b - a) / n: the block starts at the old
// gain and the next one starts at the new.
void ApplyGainRamp(const float* in, float* out, float a, float b, int32_t n)
{
    // Needs n above 0, which ProcessBlock ensures by returning early on empty blocks. From a = 0
    // to b = 1 over 4 frames the factors are 0, 0.25, 0.5 and 0.75, and the next block opens at 1.
    const float step = (b - a) / static_cast<float>(n);
    for (int32_t k = 0; k < n; ++k)
        out[k] = in[k] * (a + static_cast<float>(k) * step);
}

// Takes the whole remaining distance once it is below d, so a gain closes in on its target instead
// of swinging around it. d must not be negative, because std::clamp needs its lower bound below or
// equal to its upper one.
float ClampStep(float delta, float d)
{
    return std::clamp(delta, -d, d);
}

} // namespace

// A null creator falls back to CreateSendModule. Both buses start bypassed and without an effect.
PolyvaultEffectsProcessor::PolyvaultEffectsProcessor(SendModuleCreator creator)
    : mCreator(creator ? creator : &CreateSendModule)
{
    for (int s = 0; s < kSlots; ++s) {
        for (int b = 0; b < kBuses; ++b) {
            mPrePost[s][b] = 1;
            mSendLevel[s][b] = 0.0f;
        }
        mSlotGainTarget[s] = 0.70710677f;
        mSlotGain[s] = 0.0f;
        mSlotPan[s] = 0.5f;
        mSlotPanGain[s][0] = mSlotPanGain[s][1] = 0.70710677f;
    }
    for (int b = 0; b < kBuses; ++b) {
        mReturnGain[b] = 0.70710677f;
        mBypass[b] = 1;
        mEffectType[b] = kEffectNone;
    }
    // Cleared so that a block whose stage is skipped never outputs stale memory.
    std::memset(mStorage, 0, sizeof(mStorage));
    // The pointer table lets a stereo buffer be passed as a float* const* to the stages without
    // copying.
    for (int i = 0; i < kBufferCount; ++i)
        for (int c = 0; c < 2; ++c)
            mChannels[i][c] = mStorage[i][c];
    // Started last: the thread makes its first pass at once and must find the creator and the
    // defaults already in place.
    mWorker = std::thread([this] { WorkerLoop(); });
}

PolyvaultEffectsProcessor::~PolyvaultEffectsProcessor()
{
    // The flag has to be set before the wake. The other way round, the worker could wake, still
    // read false and wait again, and join would never return.
    mWorkerStop.store(true);
    mWorkerWake.Wake();
    mWorker.join();
}

void PolyvaultEffectsProcessor::WorkerLoop()
{
    while (!mWorkerStop.load()) {
        // Working before waiting serves a request that is already there when the thread starts.
        RunWorker();
        mWorkerWake.Wait();
    }
}

bool PolyvaultEffectsProcessor::RunWorker()
{
    bool worked = false;
    // The |= does not short-circuit, so the second bus gets its turn even when the first one had
    // work.
    for (int b = 0; b < kBuses; ++b)
        worked |= mModules[b].RunOnWorker([this, b](uint32_t key) { return BuildModule(b, key); });
    return worked;
}

// Replays the set-up calls a new module missed, in their original order. If 48000 was set after
// the last Reset, the module is prepared and then given 48000; after one more Reset it is given
// 48000 first and then prepared. Returns null for an unknown type or when the creator yields
// nothing.
std::unique_ptr<ISendModule> PolyvaultEffectsProcessor::BuildModule(int bus, uint32_t type)
{
    const SendEffectType* info = FindSendEffectType(static_cast<int32_t>(type));
    if (!info)
        return nullptr;
    std::unique_ptr<ISendModule> module = mCreator(*info);
    if (!module)
        return nullptr;
    if (mRateBeforePrepare > 0.0f)
        module->SetSampleRate(mRateBeforePrepare);
    if (mPrepared)
        module->Prepare();
    if (mRateAfterPrepare > 0.0f)
        module->SetSampleRate(mRateAfterPrepare);
    // Bindings come after Prepare because Prepare may clear the parameters, as the plate reverb's
    // does; bound earlier, they would be lost.
    for (const Binding& binding : mBindings[bus][type])
        module->BindParameter(binding.name.c_str(), binding.id, binding.source);
    return module;
}

// Null also while the bus still holds another type, so a type that was chosen but has not arrived
// yet counts as no module.
ISendModule* PolyvaultEffectsProcessor::Module(int32_t bus, int32_t type) const
{
    if (bus < 0 || bus >= kBuses || type < 1 || type >= kEffectTypeCount)
        return nullptr;
    const HandOver<ISendModule>& slot = mModules[bus];
    return slot.CurrentKey() == static_cast<uint32_t>(type) ? slot.Current() : nullptr;
}

void PolyvaultEffectsProcessor::Reset()
{
    {
        // The builders of both buses read the rates.
        std::scoped_lock lock(mModules[0].Mutex(), mModules[1].Mutex());
        // From here on the latest rate counts as one set before Prepare. Without a new rate since
        // the previous Reset, the older value is kept.
        if (mRateAfterPrepare > 0.0f)
            mRateBeforePrepare = mRateAfterPrepare;
        mRateAfterPrepare = 0.0f;
        mPrepared = true;
    }
    for (int b = 0; b < kBuses; ++b) {
        const int32_t type = std::clamp(mEffectType[b], 0, kEffectTypeCount - 1);
        mModules[b].Prepare(
            static_cast<uint32_t>(type), [this, b](uint32_t key) { return BuildModule(b, key); },
            [](ISendModule& module) { module.Prepare(); });
    }
    mOutput.Prepare();
    for (PeakMeter& meter : mMeters) {
        meter.Publish(0.0f);
        meter.SetSampleRate(kStartRate);
    }
    mFader.BindToOwnValues();
    mFader.SetSampleRate(kStartRate);
    // The block's duration as a share of the fade time. With a fade time of 0.01 s, 32 frames at
    // 44100 Hz give about 0.073, so a gain going from 0 to 1 takes 14 blocks.
    mRampStep = (static_cast<float>(kBlockFrames) / kStartRate) / mFadeTime;
    for (bool& settle : mSlotSettle)
        settle = true;
}

void PolyvaultEffectsProcessor::SetSampleRate(float sampleRate)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // rates.
    if (!(sampleRate > 0.0f))
        return;
    {
        // scoped_lock takes both mutexes without a deadlock. The rate is stored for later builds
        // and passed to the current modules under the same lock.
        std::scoped_lock lock(mModules[0].Mutex(), mModules[1].Mutex());
        mRateAfterPrepare = sampleRate;
        for (HandOver<ISendModule>& slot : mModules)
            if (ISendModule* module = slot.Current())
                module->SetSampleRate(sampleRate);
    }
    for (PeakMeter& meter : mMeters)
        meter.SetSampleRate(sampleRate);
    mFader.SetSampleRate(sampleRate);
    // Recomputed so that a fade lasts equally long at any rate: a higher rate makes 32 frames
    // shorter and the step smaller.
    mRampStep = static_cast<float>(kBlockFrames) / sampleRate / mFadeTime;
}

void PolyvaultEffectsProcessor::BindBusParameter(int32_t bus, const char* moduleId, const char* parameterName,
                                                 uint32_t id, const float* location, Processor::ParamInfo* descriptors)
{
    if (bus < 0 || bus >= kBuses)
        throw std::runtime_error("Bad bus index in PolyvaultEffectsProcessor");
    // Checked before use because the id indexes both the value table and the descriptors.
    if (id >= kParameterCount)
        throw std::runtime_error("Parameter id out of range in PolyvaultEffectsProcessor");
    if (!moduleId || !parameterName)
        throw std::runtime_error("Unknown module in PolyvaultEffectsProcessor");
    // An explicit location wins; otherwise the parameter reads its own entry of the value table,
    // and without a table the source is null.
    const float* source = location ? location : (mValueTable ? mValueTable + id : nullptr);
    const int32_t engineId = static_cast<int32_t>(id);
    if (std::strcmp(moduleId, SmoothFader::kModuleId) == 0) {
        // One fader serves the whole processor, so binding it through either bus reaches the same
        // object; the bus number only shows in the descriptor name.
        mFader.BindParameter(parameterName, engineId, source);
    } else if (const SendEffectType* type = FindSendEffectType(moduleId)) {
        // Held until the current module is bound too, since a build on the worker walks this same
        // list.
        std::lock_guard<std::mutex> lock(mModules[bus].Mutex());
        std::vector<Binding>& bindings = mBindings[bus][type->mType];
        auto known = std::find_if(bindings.begin(), bindings.end(),
                                  [parameterName](const Binding& b) { return b.name == parameterName; });
        // Keeps one entry per name. Binding a name again replaces its id and source, so a later
        // build does not replay an outdated pointer.
        if (known != bindings.end()) {
            known->id = engineId;
            known->source = source;
        } else {
            bindings.push_back(Binding{parameterName, engineId, source});
        }
        // Binds at once if this type is current on the bus; otherwise the stored entry waits for
        // BuildModule.
        if (ISendModule* module = Module(bus, type->mType))
            module->BindParameter(parameterName, engineId, source);
    } else {
        throw std::runtime_error("Unknown module in PolyvaultEffectsProcessor");
    }
    // Buses are numbered from 1 in the name: bus 0, module "dattoro-reverb" and parameter "decay"
    // give "Send1_dattoro-reverb_decay". snprintf cuts a name that does not fit.
    if (descriptors) {
        std::snprintf(descriptors[id].mName, sizeof(descriptors[id].mName), "Send%d_%s_%s", bus + 1, moduleId,
                      parameterName);
    }
}

void PolyvaultEffectsProcessor::BindMasterVolume(const char* name, const float* location,
                                                 Processor::ParamInfo* descriptors)
{
    // The location is passed on as it is, without the value table fallback of BindBusParameter.
    mOutput.BindParameter(name, SynthOutput::kMasterVolumeId, location);
    if (descriptors)
        std::snprintf(descriptors[SynthOutput::kMasterVolumeId].mName, Processor::kTextLength, "%s", "MasterVolume");
}

void PolyvaultEffectsProcessor::ClearState()
{
    // The vocal filters keep their state (and their pad position).
    for (const auto& bus : mModules)
        if (bus.CurrentKey() != kEffectVocalFilter && bus.Current())
            bus.Current()->Reset();
    mOutput.ClearState();
    for (PeakMeter& meter : mMeters)
        meter.ClearState();
    mFader.SetLevel(0.0f);
    // The strips take their settings with the next block instead of ramping
    // up to them (a note arriving with its preset would start quieter): what
    // follows starts under the output fader, which keeps it from clicking.
    for (bool& settle : mSlotSettle)
        settle = true;
}

void PolyvaultEffectsProcessor::ResetModule(int32_t bus)
{
    if (bus < 0 || bus >= kBuses)
        return;
    const int32_t type = mEffectType[bus];
    // The same type range as the reset on arrival in ProcessBus, so a module that has not arrived
    // yet needs no reset here. Types above it keep their state.
    if (type >= 1 && type <= kEffectDetune)
        if (ISendModule* module = Module(bus, type))
            module->Reset();
}

bool PolyvaultEffectsProcessor::GetVocalFilterPoint(int32_t bus, float* x, float* y) const
{
    // If the bus does not hold a vocal filter, the result is false and x and y are left untouched.
    const ISendModule* module = Module(bus, kEffectVocalFilter);
    return module && module->GetPoint(x, y);
}

void PolyvaultEffectsProcessor::ProcessStrip(int slot, int32_t frames)
{
    // A ramp step is the most a gain moves in a 32-frame block; shorter
    // blocks move it proportionally less so the time stays the same.
    const float d = mRampStep * static_cast<float>(frames) / static_cast<float>(kBlockFrames);
    // Pan must lie in 0 to 1, or one of the square roots is NaN. The law keeps the summed power
    // constant: 0.5 gives 0.707 on both sides, 0 gives 1 left and 0 right.
    const float p = mSlotPan[slot];
    // Jumping to the targets makes the steps below zero, so this block runs at a constant gain.
    if (mSlotSettle[slot]) {
        mSlotSettle[slot] = false;
        mSlotGain[slot] = mSlotGainTarget[slot];
        mSlotPanGain[slot][0] = std::sqrt(1.0f - p);
        mSlotPanGain[slot][1] = std::sqrt(p);
    }
    const float g = mSlotGain[slot];
    const float l = mSlotPanGain[slot][0];
    const float r = mSlotPanGain[slot][1];
    // Gain and pan move separately, each by at most d, but the samples see one linear ramp between
    // the two products. The next block starts at exactly the product where this one ended.
    const float g2 = g + ClampStep(mSlotGainTarget[slot] - g, d);
    const float l2 = l + ClampStep(std::sqrt(1.0f - p) - l, d);
    const float r2 = r + ClampStep(std::sqrt(p) - r, d);
    const Buffer in = slot == 0 ? kSlot1Input : kSlot2Input;
    const Buffer post = slot == 0 ? kSlot1Post : kSlot2Post;
    ApplyGainRamp(mChannels[in][0], mChannels[post][0], g * l, g2 * l2, frames);
    ApplyGainRamp(mChannels[in][1], mChannels[post][1], g * r, g2 * r2, frames);
    mSlotGain[slot] = g2;
    mSlotPanGain[slot][0] = l2;
    mSlotPanGain[slot][1] = r2;
}

void PolyvaultEffectsProcessor::ProcessBus(int bus, const BlockRecord& block)
{
    const int32_t frames = block.frames;
    const Buffer inBuffer = bus == 0 ? kBus1Input : kBus2Input;
    const Buffer outBuffer = bus == 0 ? kBus1Output : kBus2Output;
    float* const* in = mChannels[inBuffer];
    float* const* out = mChannels[outBuffer];

    // A pre-strip send reads the slot input, so the slot's gain and pan do not affect what reaches
    // the effect.
    float* const* source1 = mChannels[mPrePost[0][bus] != 0 ? kSlot1Post : kSlot1Input];
    float* const* source2 = mChannels[mPrePost[1][bus] != 0 ? kSlot2Post : kSlot2Input];
    const float send1 = mSendLevel[0][bus];
    const float send2 = mSendLevel[1][bus];
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            in[c][i] = source1[c][i] * send1 + source2[c][i] * send2;

    const int32_t type = mEffectType[bus];
    // An unknown type maps to key 0, so the bus asks for no module instead of a build that would
    // fail.
    const uint32_t key = FindSendEffectType(type) ? static_cast<uint32_t>(type) : 0;
    HandOver<ISendModule>& slot = mModules[bus];
    bool arrived = false;
    if (block.offline && slot.CurrentKey() != key) {
        // An offline render has the module from the block that chooses it on,
        // as if it had been built with the set-up.
        slot.BuildNow(key, [this, bus](uint32_t k) { return BuildModule(bus, k); });
        // Set here too, so that the reset below happens whether or not Acquire reports the module
        // just built.
        arrived = true;
    }
    arrived |= slot.Acquire(key);
    if (slot.TakeWorkerCall())
        mWorkerWake.Wake();
    // A module that arrives starts as one reset when its type was chosen.
    if (arrived && key >= 1 && key <= kEffectDetune && slot.Current())
        slot.Current()->Reset();
    // Bypass is looked at only after the hand-over, so a bypassed bus still receives its module
    // and has it at hand when the bypass ends.
    const SendEffectType* info = mBypass[bus] ? nullptr : FindSendEffectType(type);
    ISendModule* module = info ? Module(bus, type) : nullptr;
    dsp::SilentStage& sleep = mBusSleep[bus];
    // A new module, another type or a bypass starts the count again.
    if (arrived || !module || mBusSleepType[bus] != type) {
        sleep.Wake();
        mBusQuietFrames[bus] = 0;
        mBusSleepType[bus] = type;
    }
    // Without a module the send passes through unchanged and still reaches the master by way of
    // the return gain.
    if (!module) {
        for (int c = 0; c < 2; ++c)
            std::copy(in[c], in[c] + frames, out[c]);
        return;
    }
    // Types that are not gated run regardless of readiness, rate and tempo.
    const bool runs =
        !info->mGated || (module->IsReady() && frames >= 1 && block.sampleRate > 0.0f && block.tempo > 0.0f);
    if (runs) {
        // A module asleep skips its work: the block it would have made is
        // silence, and it wakes from the state it kept at the first block
        // with signal.
        // A rate no real stream has (an infinite one) leaves every module awake:
        // its tail in frames would not be a number.
        const bool countable = block.sampleRate < 1.0e7f;
        // A negative value means the module must not sleep. It also spares the scan of the input
        // and keeps the quiet count at 0.
        const int64_t needed = mSleepAllowed && countable ? module->QuietFramesBeforeSleep(block.sampleRate) : -1;
        const bool inSilent = needed >= 0 && dsp::BlockIsSilent(in, 2, frames);
        // A changed setting makes even a sleeping module process the block, because Skip would not
        // let it take effect.
        if (needed >= 0 && sleep.Asleep(inSilent) && module->SettingsUnchanged()) {
            module->Skip(frames);
            for (int c = 0; c < 2; ++c)
                std::fill(out[c], out[c] + frames, 0.0f);
            return;
        }
        module->Process(in, out, block);
        const bool quiet = inSilent && dsp::BlockIsSilent(out, 2, frames);
        // Input and output must both stay silent without a gap. With 100 frames needed and blocks
        // of 32, the count runs 32, 64, 96, 128, so the fourth block is the first that allows
        // sleep.
        mBusQuietFrames[bus] = quiet ? mBusQuietFrames[bus] + frames : 0;
        sleep.Processed(inSilent, needed >= 0 && mBusQuietFrames[bus] >= needed);
    } else {
        // A skipped module outputs silence rather than repeating its last block.
        for (int c = 0; c < 2; ++c)
            std::fill(out[c], out[c] + frames, 0.0f);
    }
}

// MoveOnSilent does not touch the strip gains, so a block may be skipped only when they sit on
// their targets. Exact comparison works because ProcessStrip computes the pan targets with the
// same expressions.
bool PolyvaultEffectsProcessor::StripsSettled() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        // A strip still moving its gains runs as it is.
        const float p = mSlotPan[slot];
        if (mSlotSettle[slot] || mSlotGain[slot] != mSlotGainTarget[slot] ||
            mSlotPanGain[slot][0] != std::sqrt(1.0f - p) || mSlotPanGain[slot][1] != std::sqrt(p))
            return false;
    }
    return true;
}

// Sets module to the one whose clock must move on, or to null when the bus only passes its input
// through, which adds nothing to silence.
bool PolyvaultEffectsProcessor::BusMayRest(int bus, ISendModule*& module) const
{
    const int32_t type = mEffectType[bus];
    const uint32_t key = FindSendEffectType(type) ? static_cast<uint32_t>(type) : 0;
    // False while a module change is pending or ProcessBus has not yet run with this type; module
    // is not written then.
    if (mModules[bus].CurrentKey() != key || mBusSleepType[bus] != type)
        return false;
    const SendEffectType* info = mBypass[bus] ? nullptr : FindSendEffectType(type);
    module = info ? Module(bus, type) : nullptr;
    return !module || mBusSleep[bus].IsAsleep();
}

// Includes the conditions under which ProcessBlock runs the output stage, so a skipped block
// stands for one that stage would have taken part in.
bool PolyvaultEffectsProcessor::MayRest(const BlockRecord& block) const
{
    return mSleepAllowed && mOutput.IsReady() && block.sampleRate > 0.0f && block.tempo > 0.0f;
}

// Judges only the processor's own state and fills modules for SkipResting. Slot inputs and changed
// module settings are not examined here.
bool PolyvaultEffectsProcessor::Resting(const BlockRecord& block, ISendModule** modules) const
{
    if (!MayRest(block) || !StripsSettled())
        return false;
    for (int bus = 0; bus < kBuses; ++bus)
        if (!BusMayRest(bus, modules[bus]))
            return false;
    return mOutput.StateSilent();
}

bool PolyvaultEffectsProcessor::SkipSilentBlock(const BlockRecord& block)
{
    const int32_t frames = block.frames;
    if (!MayRest(block) || !StripsSettled())
        return false;
    ISendModule* modules[kBuses] = {};
    // A module that arrives through Acquire also ends the attempt, since the block must then run
    // normally.
    for (int bus = 0; bus < kBuses; ++bus) {
        // The bus already holds its module: the hand-over only gives up what
        // the bus no longer uses.
        if (!BusMayRest(bus, modules[bus]) || mModules[bus].Acquire(mModules[bus].CurrentKey()))
            return false;
    }
    if (!mOutput.StateSilent())
        return false;
    // The samples are scanned only after the cheaper state checks have passed.
    if (!dsp::BlockIsSilent(mChannels[kSlot1Input], 2, frames) ||
        !dsp::BlockIsSilent(mChannels[kSlot2Input], 2, frames))
        return false;
    for (int bus = 0; bus < kBuses; ++bus)
        if (modules[bus] && !modules[bus]->SettingsUnchanged())
            return false;
    MoveOnSilent(modules, frames);
    return true;
}

void PolyvaultEffectsProcessor::MoveOnSilent(ISendModule* const* modules, int32_t frames)
{
    // Silence in, every stage asleep or holding nothing: each moves its
    // clocks on and the master is silence. The buffers between the stages
    // are left as they are: a processed block writes each before reading it.
    for (int bus = 0; bus < kBuses; ++bus)
        if (modules[bus])
            modules[bus]->Skip(frames);
    mOutput.Skip(frames);
    mFader.Skip(mChannels[kMaster], frames);
    PeakMeter::FallAll(mMeters, kMeters, frames);
}

// Repeats none of the checks: modules has to be the array filled by a Resting call that returned
// true. The frame count is limited as in ProcessBlock, so 40 counts as 32 and a negative one does
// nothing.
void PolyvaultEffectsProcessor::SkipResting(const BlockRecord& block, ISendModule* const* modules)
{
    const int32_t frames = std::clamp(block.frames, 0, kBlockFrames);
    if (frames > 0)
        MoveOnSilent(modules, frames);
}

// A present module makes this false, since its Skip may move a clock. When true, further silent
// blocks would leave the state as it is.
bool PolyvaultEffectsProcessor::SkipChangesNothing(const ISendModule* const* modules) const
{
    for (int bus = 0; bus < kBuses; ++bus)
        if (modules[bus])
            return false;
    return mOutput.SkipChangesNothing() && mFader.SkipChangesNothing() && PeakMeter::AllAtRest(mMeters, kMeters);
}

void PolyvaultEffectsProcessor::ProcessBlock(const BlockRecord& block)
{
    const int32_t frames = std::clamp(block.frames, 0, kBlockFrames);
    if (frames == 0)
        return;
    // The copy carries the limited frame count, so all stages work on the same length.
    BlockRecord record = block;
    record.frames = frames;
    if (SkipSilentBlock(record))
        return;

    ProcessStrip(0, frames);
    ProcessStrip(1, frames);
    ProcessBus(0, record);
    ProcessBus(1, record);

    const float return1 = mReturnGain[0];
    const float return2 = mReturnGain[1];
    for (int c = 0; c < 2; ++c) {
        const float* bus1 = mChannels[kBus1Output][c];
        const float* bus2 = mChannels[kBus2Output][c];
        const float* post1 = mChannels[kSlot1Post][c];
        const float* post2 = mChannels[kSlot2Post][c];
        float* master = mChannels[kMaster][c];
        for (int32_t i = 0; i < frames; ++i) {
            const float returns = bus1[i] * return1 + bus2[i] * return2;
            const float dry = post1[i] * kSqrt2 + post2[i] * kSqrt2;
            // The dry path is multiplied by the square root of 2 twice, a factor of 2. At the
            // default slot gain and centre pan a strip gives 0.707 * 0.707 = 0.5, so the slot
            // reaches the master at unity. A return at its default 0.707 also comes to 1.
            master[i] = returns * kSqrt2 + dry * kSqrt2;
        }
    }

    // A silent master with nothing left in the output stage skips it, and
    // the fader scales silence: both move their clocks on instead.
    const bool masterSilent = mSleepAllowed && dsp::BlockIsSilent(mChannels[kMaster], 2, frames);
    // If the output stage cannot run, the master goes on to the fader unprocessed.
    if (mOutput.IsReady() && record.sampleRate > 0.0f && record.tempo > 0.0f) {
        if (masterSilent && mOutput.StateSilent()) {
            mOutput.Skip(frames);
            for (int c = 0; c < 2; ++c)
                std::fill(mChannels[kMaster][c], mChannels[kMaster][c] + frames, 0.0f);
        } else {
            mOutput.Process(mChannels[kMaster], record);
        }
    }
    // Tested again because the output stage may have added a tail of its own to a silent master.
    if (masterSilent && dsp::BlockIsSilent(mChannels[kMaster], 2, frames))
        mFader.Skip(mChannels[kMaster], frames);
    else
        mFader.Process(mChannels[kMaster], record);

    // Nothing rewrites the metered buffers after their stage, so all ten
    // meters run together at the end.
    const float* signals[kMeters] = {mChannels[kMaster][0],     mChannels[kMaster][1],     mChannels[kBus1Output][0],
                                     mChannels[kBus1Output][1], mChannels[kBus2Output][0], mChannels[kBus2Output][1],
                                     mChannels[kSlot1Post][0],  mChannels[kSlot1Post][1],  mChannels[kSlot2Post][0],
                                     mChannels[kSlot2Post][1]};
    bool metersSilent = mSleepAllowed;
    // Stops at the first signal that is not silent; one such signal sends all meters through the
    // full pass.
    for (int k = 0; k < kMeters && metersSilent; ++k)
        metersSilent = dsp::BlockIsSilent(signals[k], frames);
    if (metersSilent)
        PeakMeter::FallAll(mMeters, kMeters, frames);
    else
        PeakMeter::ProcessAll(mMeters, signals, kMeters, frames);
}

} // namespace Norvane::Polyvault
