#include "FxProcessor.h"

#include "AnalogDelay.h"
#include "GuitarAmpModel.h"
#include "PreampVibratoModel.h"
#include "ToneCircuits.h"

#include <AnalogDualPhaser.h>
#include <Compressor.h>
#include <FlangerStereo.h>
#include <TeagueModularChorus.h>
#include <TubeScreamer808.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace Norvane::Corvell {
namespace {

struct Binding {
    const char* module;
    const char* name;
    uint32_t id;
};

// Which effect value each module parameter reads. The phaser's two sections
// share one rate, depth and feedback; both delays and both overdrives read
// the same values.
constexpr Binding kBindings[] = {
    {"teague-modular-chorus", "type", 25},
    {"teague-modular-chorus", "rate", 26},
    {"teague-modular-chorus", "amount", 27},
    {"teague-modular-chorus", "stereo rate", 28},
    {"teague-modular-chorus", "stereo width", 29},
    {"teague-modular-chorus", "delay", 30},
    {"teague-modular-chorus", "dry/wet", 31},
    {"FlangerStereo", "rate", 33},
    {"FlangerStereo", "depth", 34},
    {"FlangerStereo", "feedback", 35},
    {"FlangerStereo", "delay", 36},
    {"FlangerStereo", "wet", 37},
    {"analog-dual-phaser", "rate1", 39},
    {"analog-dual-phaser", "rate2", 39},
    {"analog-dual-phaser", "depth1", 40},
    {"analog-dual-phaser", "depth2", 40},
    {"analog-dual-phaser", "feedback1", 41},
    {"analog-dual-phaser", "feedback2", 41},
    {"analog-dual-phaser", "stereo", 42},
    {"analog-dual-phaser", "dry/wet", 43},
    {"compressor", "threshold", 45},
    {"compressor", "attack", 46},
    {"compressor", "release", 47},
    {"compressor", "ratio", 48},
    {"compressor", "input_gain", 49},
    {"compressor", "output_gain", 50},
    {"TS808", "drive", 52},
    {"TS808", "tone", 53},
    {"TS808", "level", 54},
    {"AnalogDelay", "delay", 56},
    {"AnalogDelay", "feedback", 57},
    {"AnalogDelay", "fb_tone", 58},
    {"AnalogDelay", "depth", 59},
    {"AnalogDelay", "rate", 60},
    {"AnalogDelay", "wet", 61},
};

// Binding by name for the shared library's modules: 0 bound, 3 unknown name.
template <class M> int BindFlat(M& module, const char* name, uint32_t id, const float* source)
{
    for (size_t j = 0; j < M::kNumParams; ++j) {
        if (std::strcmp(name, M::kParamNames[j]) == 0) {
            module.mBinding[j] = source;
            module.mBindingIndex[j] = static_cast<int32_t>(id);
            return 0;
        }
    }
    return 3;
}

float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

} // namespace

FxProcessor::FxProcessor()
{
    for (int u = 0; u < kPositions; ++u) {
        mPhaser[u] = std::make_unique<dsp::AnalogDualPhaser>();
        mChorus[u] = std::make_unique<dsp::TeagueModularChorus>();
        mFlanger[u] = std::make_unique<dsp::FlangerStereo>();
        mCompressor[u] = std::make_unique<dsp::Compressor>();
        for (int c = 0; c < 2; ++c) {
            mOverdrive[u][c] = std::make_unique<dsp::TubeScreamer808>();
            mDelay[u][c] = std::make_unique<Polyvault::AnalogDelay>();
        }
        mPhaser[u]->SetRevision(dsp::AnalogDualPhaser::Revision::kTine);
        mChorus[u]->SetRevision(dsp::TeagueModularChorus::Revision::kTine);
        mFlanger[u]->Open();
        for (int c = 0; c < 2; ++c) {
            mOverdrive[u][c]->Open();
            mDelay[u][c]->Prepare();
        }
    }
    mValues[31 - kFirstValue] = 1.0f; // chorus dry/wet
    mValues[37 - kFirstValue] = 1.0f; // flanger wet
    mValues[43 - kFirstValue] = 1.0f; // phaser dry/wet
    for (int e = 0; e < 4; ++e)
        mBypassed[e] = true;
    mContext.tempo = 120.0f;
    mContext.sampleRate = 44100.0f;
    mContext.frames = 0;
}

FxProcessor::~FxProcessor() = default;

void FxProcessor::Init(KernelGlobals* globals)
{
    mGlobals = globals;
    mAmp = std::make_unique<circuits::GuitarAmpModel>();
    mBassFilter = std::make_unique<circuits::VolumeBassToneFilter>();
    mToneFilter = std::make_unique<circuits::ToneCircuitFilter>();
    mPreamp = std::make_unique<circuits::PreampVibratoModel>();
    mClipper = std::make_unique<circuits::SoftClipper>();
    mContext.tempo = 120.0f;
    mContext.frames = kFrames;
    SetSampleRate(44100.0f);
    mOutputMode = 0;
    mLevelTarget = 0.0f;
    mSmoothedLevel = 0.0f;
    mLevelFactor = 1.0f;
    for (int u = 0; u < kPositions; ++u) {
        mPhaser[u]->Open();
        mChorus[u]->Open();
        mCompressor[u]->Open();
        mPhaser[u]->ResetState();
        mChorus[u]->ResetState();
        mCompressor[u]->ResetState();
    }
    BindParameters();
}

void FxProcessor::SetSampleRate(float rate)
{
    mRequestedRate = rate;
    mContext.sampleRate = rate;
    mLevelAtOnce = true;
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    if (mAmp) {
        mAmp->Setup(rate);
        mAmp->SetSampleRate(rate);
    }
    if (mBassFilter)
        mBassFilter->SetSampleRate(rate);
    if (mToneFilter)
        mToneFilter->SetSampleRate(rate);
    if (mPreamp)
        mPreamp->SetSampleRate(rate);
    if (mClipper)
        mClipper->SetSampleRate(rate);
    for (int u = 0; u < kPositions; ++u) {
        for (int c = 0; c < 2; ++c) {
            mOverdrive[u][c]->Init(rate);
            mDelay[u][c]->SetSampleRate(rate);
        }
        mFlanger[u]->Init(rate);
        mCompressor[u]->Init(rate);
        mChorus[u]->Init(rate);
    }
}

void FxProcessor::BindParameters()
{
    for (const Binding& b : kBindings)
        BindParameter(b.module, b.name, b.id);
}

void FxProcessor::BindParameter(const char* moduleId, const char* name, uint32_t id)
{
    const float* source = id >= kFirstValue && id < kFirstValue + kValueCount ? &mValues[id - kFirstValue] : nullptr;
    const std::string_view module = moduleId ? moduleId : "";
    const bool known = module == dsp::TeagueModularChorus::kModuleId || module == dsp::FlangerStereo::kModuleId ||
                       module == "AnalogDelay" || module == dsp::TubeScreamer808::kModuleId ||
                       module == dsp::AnalogDualPhaser::kModuleId || module == dsp::Compressor::kModuleId;
    if (!known)
        throw std::runtime_error("Unknown module in FxProcessor");
    if (!source)
        return;
    for (int u = 0; u < kPositions; ++u) {
        if (module == dsp::TeagueModularChorus::kModuleId) {
            BindFlat(*mChorus[u], name, id, source);
        } else if (module == dsp::FlangerStereo::kModuleId) {
            BindFlat(*mFlanger[u], name, id, source);
        } else if (module == "AnalogDelay") {
            for (auto& delay : mDelay[u])
                delay->BindParameter(name, static_cast<int32_t>(id), source);
        } else if (module == dsp::TubeScreamer808::kModuleId) {
            for (auto& overdrive : mOverdrive[u])
                BindFlat(*overdrive, name, id, source);
        } else if (module == dsp::AnalogDualPhaser::kModuleId) {
            BindFlat(*mPhaser[u], name, id, source);
        } else {
            BindFlat(*mCompressor[u], name, id, source);
        }
    }
}

void FxProcessor::ResetEffect(int effect, bool bypassed) noexcept
{
    if (effect < 0 || effect >= kNumEffects)
        return;
    mBypassed[effect] = bypassed;
    if (bypassed)
        return;
    for (int u = 0; u < kPositions; ++u)
        ResetUnit(effect, u);
}

void FxProcessor::WakeAll() noexcept
{
    for (auto& effect : mQuietFrames)
        for (int32_t& frames : effect)
            frames = 0;
    mAmpAwakeFrames = static_cast<int32_t>(0.2f * std::max(mContext.sampleRate, 1000.0f));
}

bool FxProcessor::UnitSleeps(int32_t effect, int unit, bool inputSilent) const noexcept
{
    if (!mSkipSilent || !inputSilent || effect < 0 || effect >= kNumEffects || mBypassed[effect])
        return false;
    return mQuietFrames[effect][unit] >= MemoryFrames(effect);
}

int32_t FxProcessor::MemoryFrames(int32_t effect) const noexcept
{
    // What each effect still holds once its input has gone: the chorus its
    // lines (a quarter of a second), the flanger its short lines with their
    // feedback, the phaser its allpasses, the delay its line (the delay time
    // and the modulated stage); the overdrive's coupling networks settle
    // within a second (its output falls silent long before); the
    // compressor's envelope follows its release (up to about two seconds).
    float memory;
    switch (effect) {
    case kFlanger:
        memory = 1.0f;
        break;
    case kPhaser:
        memory = 0.5f;
        break;
    case kChorus:
        memory = 0.3f;
        break;
    case kDelay:
        memory = 1.5035534f * std::clamp(mValues[56 - kFirstValue], 0.0f, 1.0f) + 0.048f + 0.2f;
        break;
    case kOverdrive:
        memory = 1.0f;
        break;
    default:
        memory = 2.5f;
        break;
    }
    return static_cast<int32_t>(memory * std::max(mContext.sampleRate, 1000.0f));
}

void FxProcessor::UnitProcessed(int32_t effect, int unit, bool inputSilent, const float* const* out) noexcept
{
    if (effect < 0 || effect >= kNumEffects)
        return;
    // The wet path of a mixing effect reaches the output scaled by its mix:
    // it counts as silent below the floor at that scale, and an effect mixed
    // out all but entirely never does.
    float mix = 1.0f;
    switch (effect) {
    case kFlanger:
        mix = mValues[37 - kFirstValue];
        break;
    case kPhaser:
        mix = mValues[43 - kFirstValue];
        break;
    case kChorus:
        mix = mValues[31 - kFirstValue];
        break;
    case kDelay:
        mix = mValues[61 - kFirstValue];
        break;
    default:
        break;
    }
    mix = std::min(std::fabs(mix), 1.0f);
    // The delay's line may still hold an echo that its expander keeps far
    // below the output's floor: the line itself must have fallen silent.
    const bool lineSilent = effect != kDelay || (mDelay[unit][0]->LinePeak() <= dsp::kSilenceFloor &&
                                                 mDelay[unit][1]->LinePeak() <= dsp::kSilenceFloor);
    int32_t& quiet = mQuietFrames[effect][unit];
    if (inputSilent && lineSilent && mix >= 1e-3f &&
        (!out || dsp::BlockIsSilent(out, 2, kFrames, dsp::kSilenceFloor * mix)))
        quiet = std::min(quiet + kFrames, 1 << 30);
    else
        quiet = 0;
}

void FxProcessor::ResetUnit(int effect, int unit) noexcept
{
    mQuietFrames[effect][unit] = 0;
    switch (effect) {
    case kFlanger:
        mFlanger[unit]->ResetState();
        break;
    case kPhaser:
        mPhaser[unit]->ResetState();
        break;
    case kChorus:
        mChorus[unit]->ResetState();
        break;
    case kDelay:
        for (auto& delay : mDelay[unit])
            delay->Reset();
        break;
    case kOverdrive:
        for (auto& overdrive : mOverdrive[unit])
            overdrive->ResetState();
        break;
    case kCompressor:
        // Switching the compressor on keeps its state; a unit that joins
        // starts from rest all the same.
        if (unit > 0)
            mCompressor[unit]->ResetState();
        break;
    default:
        break;
    }
}

void FxProcessor::ClearRunningState() noexcept
{
    for (int u = 0; u < kPositions; ++u) {
        for (int e = 0; e < kNumEffects; ++e)
            ResetUnit(e, u);
        mCompressor[u]->ResetState();
    }
    mFilterState = 0.0f;
    mClipState[0] = mClipState[1] = 0.0f;
    WakeAll();
    if (mPreamp)
        mPreamp->Reset();
    if (mAmp)
        mAmp->Reset();
}

bool FxProcessor::SetParameter(uint32_t id, float value) noexcept
{
    if (id >= kFirstValue && id < kFirstValue + kValueCount)
        mValues[id - kFirstValue] = value;
    WakeAll();
    for (int e = 0; e < kNumEffects; ++e)
        if (kSwitchIds[e] == id)
            ResetEffect(e, value == 0.0f);
    return true;
}

bool FxProcessor::SetSetting(uint32_t id, uint32_t word) noexcept
{
    const float f = WordAsFloat(word);
    const float asInteger = static_cast<float>(word);
    WakeAll();
    if (id == 64) {
        mLevelTarget = std::pow(10.0f, f * 0.05f);
        if (!std::isfinite(mLevelTarget))
            mLevelTarget = 0.0f;
        return true;
    }
    if (id >= 66 && id <= 76) {
        if (mAmp)
            mAmp->Control(static_cast<int>(id - 66)) = (id == 70 || id == 74 || id == 76) ? asInteger : f;
        return true;
    }
    if (id == 77) {
        mAmpOn = word != 0;
        return true;
    }
    if (id == 78 || id == 79) {
        const int control = id == 78 ? 1 : 0;
        if (mBassFilter)
            mBassFilter->Control(control) = f;
        if (mToneFilter)
            mToneFilter->Control(control) = f;
        return true;
    }
    if (id == 80) {
        mFilterSelect = word != 0;
        return true;
    }
    if (id >= 81 && id <= 86) {
        if (mPreamp)
            mPreamp->Control(static_cast<int>(id - 81)) = id == 81 ? asInteger : f;
        return true;
    }
    if (id == 87) {
        mClipperOn = word != 0;
        return true;
    }
    if (id >= 88 && id <= 91) {
        mSlotOrder[id - 88] = static_cast<int32_t>(word);
        return true;
    }
    if (id == 92) {
        mOutputMode = static_cast<int32_t>(word);
        return true;
    }
    return false;
}

dsp::RunInfo FxProcessor::PositionInfo(bool& usable) const noexcept
{
    dsp::RunInfo info;
    info.tempo = mContext.tempo;
    info.sampleRate = mContext.sampleRate;
    info.frames = mContext.frames;
    // The phaser, the chorus and the compressor need a usable tempo, rate and
    // frame count; without them the position passes its input.
    usable = mContext.tempo > 0.0f && mContext.sampleRate > 0.0f && mContext.frames > 0 &&
             std::isfinite(mContext.tempo) && std::isfinite(mContext.sampleRate);
    return info;
}

Polyvault::BlockRecord FxProcessor::DelayRecord() const noexcept
{
    Polyvault::BlockRecord record;
    record.tempo = mContext.tempo;
    record.sampleRate = mContext.sampleRate;
    record.frames = kFrames;
    return record;
}

void FxProcessor::RunPosition(int32_t effect, int unit, const float* const* in, float* const* out, bool asleep) noexcept
{
    auto pass = [&] {
        std::memcpy(out[0], in[0], sizeof(float) * kFrames);
        std::memcpy(out[1], in[1], sizeof(float) * kFrames);
    };
    if (asleep) {
        std::memset(out[0], 0, sizeof(float) * kFrames);
        std::memset(out[1], 0, sizeof(float) * kFrames);
        if (effect >= 0 && effect < kNumEffects && !mBypassed[effect]) {
            AdvanceAsleep(effect, unit);
            return;
        }
    }
    if (effect < 0 || effect >= kNumEffects || mBypassed[effect]) {
        pass();
        return;
    }
    // A sleeping position in use has moved on above: this one runs.
    bool usable = false;
    const dsp::RunInfo info = PositionInfo(usable);
    switch (effect) {
    case kFlanger:
        if (mRequestedRate > 0.0f)
            mFlanger[unit]->Run(in, out, info);
        else
            pass();
        break;
    case kPhaser:
        if (mPhaser[unit]->mReady && usable)
            mPhaser[unit]->Run(in, out, info);
        else
            pass();
        break;
    case kChorus:
        if (mChorus[unit]->mReady && usable)
            mChorus[unit]->Run(in, out, info);
        else
            pass();
        break;
    case kCompressor:
        if (mCompressor[unit]->mReady && usable)
            mCompressor[unit]->Run(in, out, info);
        else
            pass();
        break;
    case kDelay: {
        const Polyvault::BlockRecord record = DelayRecord();
        for (int c = 0; c < 2; ++c)
            mDelay[unit][c]->Process(in[c], out[c], record);
        break;
    }
    case kOverdrive:
        for (int c = 0; c < 2; ++c) {
            const float* mono[1] = {in[c]};
            float* monoOut[1] = {out[c]};
            mOverdrive[unit][c]->Run(mono, monoOut, info);
        }
        break;
    default:
        pass();
        break;
    }
}

void FxProcessor::AdvanceAsleep(int32_t effect, int unit) noexcept
{
    bool usable = false;
    const dsp::RunInfo info = PositionInfo(usable);
    switch (effect) {
    case kFlanger:
        if (mRequestedRate > 0.0f)
            mFlanger[unit]->Advance(info);
        break;
    case kPhaser:
        if (mPhaser[unit]->mReady && usable)
            mPhaser[unit]->Advance(info);
        break;
    case kChorus:
        if (mChorus[unit]->mReady && usable)
            mChorus[unit]->Advance(info);
        break;
    case kDelay: {
        const Polyvault::BlockRecord record = DelayRecord();
        for (int c = 0; c < 2; ++c)
            mDelay[unit][c]->Advance(record);
        break;
    }
    default:
        break;
    }
}

bool FxProcessor::SkipZeros(bool realtime) noexcept
{
    mContext.offline = realtime ? 0 : 1;
    mContext.frames = kFrames;
    // Everything that decides whether a stage runs is looked at before
    // anything moves, so a refusal leaves the block to Process whole.
    if (mLevelAtOnce)
        return false;
    const float target = mLevelTarget * mLevelFactor;
    const float level = mSmoothedLevel;
    if (!(level == target && (level + 1e-25f) - 1e-25f == level))
        return false;
    const bool filtered = mOutputMode == 0 && mBassFilter && mToneFilter;
    // A filter memory at zero answers zeros with zeros; any other value
    // would reach the first position scaled by the level.
    if (filtered && mFilterState != 0.0f)
        return false;
    if (!PositionsSleep(true))
        return false;
    const bool amp = mOutputMode == 0 && mAmpOn && mAmp;
    const int32_t awake = std::max(0, mAmpAwakeFrames - kFrames);
    if (amp && !(mSkipSilent && awake == 0 && mAmp->Idle()))
        return false;
    if (mOutputMode == 1 && mPreamp && mClipper)
        return false;

    // The filter moves on over the zeros for its control glide and its clock.
    if (filtered) {
        if (mFilterSelect)
            mBassFilter->SkipZeros(kFrames);
        else
            mToneFilter->SkipZeros(kFrames);
    }
    int sleeping = 0;
    int units[kNumEffects] = {};
    for (int k = 0; k < kPositions; ++k) {
        const int32_t effect = mSlotOrder[k];
        if (effect < 0 || effect >= kNumEffects)
            continue;
        if (mBypassed[effect]) {
            // A bypassed effect passes the silence and counts it.
            UnitProcessed(effect, 0, true, nullptr);
            continue;
        }
        AdvanceAsleep(effect, units[effect]++);
        ++sleeping;
    }
    for (int e = 0; e < kNumEffects; ++e)
        mUnitsInUse[e] = units[e];
    mAmpAwakeFrames = awake;
    if (amp)
        ++sleeping;
    mSleeping = sleeping;
    return true;
}

bool FxProcessor::PositionsSleep(bool firstMayJoin) const noexcept
{
    int units[kNumEffects] = {};
    for (int k = 0; k < kPositions; ++k) {
        const int32_t effect = mSlotOrder[k];
        if (effect < 0 || effect >= kNumEffects || mBypassed[effect])
            continue;
        const int unit = units[effect]++;
        // A unit that joins starts again; one in use must sleep on silence.
        const bool joins = unit >= mUnitsInUse[effect] && !(firstMayJoin && unit == 0);
        if (joins || !UnitSleeps(effect, unit, true))
            return false;
    }
    return true;
}

bool FxProcessor::AtRest() const noexcept
{
    if (!mSkipSilent || mLevelAtOnce)
        return false;
    if (mOutputMode == 0 && !(std::fabs(mFilterState) <= dsp::kSilenceFloor))
        return false;
    if (!PositionsSleep(false))
        return false;
    if (mOutputMode == 0 && mAmpOn && mAmp)
        return mAmpAwakeFrames <= kFrames && mAmp->Idle();
    return mOutputMode != 1 || !mPreamp || !mClipper;
}

void FxProcessor::Process(const float* engineLeft, const float* engineRight, float* outLeft, float* outRight,
                          bool realtime) noexcept
{
    mContext.offline = realtime ? 0 : 1;
    mContext.frames = kFrames;
    const float target = mLevelTarget * mLevelFactor;
    if (mLevelAtOnce) {
        mLevelAtOnce = false;
        mSmoothedLevel = target;
    }
    float level = mSmoothedLevel;
    // A level on its target that the denormal guard leaves as it is stays
    // there all block: the samples then take it without the glide's steps.
    const bool settled = level == target && (level + 1e-25f) - 1e-25f == level;
    if (mOutputMode == 0 && mBassFilter && mToneFilter) {
        for (int32_t i = 0; i < kFrames; ++i)
            mMono[i] = (engineLeft[i] + engineRight[i]) * 0.5f;
        if (mFilterSelect)
            mBassFilter->Process(mMono, mMono, kFrames, mFilterState);
        else
            mToneFilter->Process(mMono, mMono, kFrames, mFilterState);
        for (int32_t i = 0; i < kFrames; ++i) {
            if (!settled) {
                level += (target - level) * 0.01f;
                level += 1e-25f;
                level -= 1e-25f;
            }
            const float y = mMono[i] * level;
            mInput[0][i] = y;
            mInput[1][i] = y;
        }
    } else {
        for (int32_t i = 0; i < kFrames; ++i) {
            if (!settled) {
                level += (target - level) * 0.01f;
                level += 1e-25f;
                level -= 1e-25f;
            }
            mInput[0][i] = engineLeft[i] * level;
            mInput[1][i] = engineRight[i] * level;
        }
    }
    mSmoothedLevel = level;

    int sleeping = 0;
    int units[kNumEffects] = {};
    for (int k = 0; k < kPositions; ++k) {
        const float* in[2] = {k == 0 ? mInput[0] : mBetween[k - 1][0], k == 0 ? mInput[1] : mBetween[k - 1][1]};
        float* out[2] = {k == 3 ? mOutput[0] : mBetween[k][0], k == 3 ? mOutput[1] : mBetween[k][1]};
        const int32_t effect = mSlotOrder[k];
        int unit = 0;
        if (effect >= 0 && effect < kNumEffects && !mBypassed[effect]) {
            unit = units[effect]++;
            if (unit > 0 && unit >= mUnitsInUse[effect])
                ResetUnit(effect, unit);
        }
        const bool inputSilent = dsp::BlockIsSilent(in, 2, kFrames);
        // A sound that comes after the chorus fell silent starts its sweep
        // from the start, as after a load: a note from silence sounds alike
        // whenever it is played. Decided by the chorus's own silence, so
        // skipping or running its silent blocks does not change it.
        if (effect == kChorus && !inputSilent && !mBypassed[effect] &&
            mQuietFrames[effect][unit] >= MemoryFrames(effect))
            mChorus[unit]->RestartModulation();
        const bool asleep = UnitSleeps(effect, unit, inputSilent);
        RunPosition(effect, unit, in, out, asleep);
        if (asleep)
            ++sleeping;
        else
            UnitProcessed(effect, unit, inputSilent, out);
    }
    for (int e = 0; e < kNumEffects; ++e)
        mUnitsInUse[e] = units[e];

    const float* left = mOutput[0];
    const float* right = mOutput[1];
    if (mOutputMode == 0 && mAmpOn && mAmp) {
        for (int32_t i = 0; i < kFrames; ++i)
            mMono[i] = (left[i] + right[i]) * 0.5f;
    }
    mAmpAwakeFrames = std::max(0, mAmpAwakeFrames - kFrames);
    // An idle amp holds its output at zero: while its input stays silent
    // (and its controls are not gliding) its block is zero without running.
    if (mOutputMode == 0 && mAmpOn && mAmp && mSkipSilent && mAmpAwakeFrames == 0 && mAmp->Idle() &&
        dsp::BlockIsSilent(mMono, kFrames)) {
        std::memset(outLeft, 0, sizeof(float) * kFrames);
        std::memset(outRight, 0, sizeof(float) * kFrames);
        ++sleeping;
    } else if (mOutputMode == 0 && mAmpOn && mAmp) {
        circuits::CircuitBlock block;
        block.sampleRate = mContext.sampleRate;
        block.frames = kFrames;
        block.offline = !realtime;
        mAmp->Process(mMono, outLeft, block);
        std::memcpy(outRight, outLeft, sizeof(float) * kFrames);
    } else if (mOutputMode == 1 && mPreamp && mClipper) {
        for (int32_t i = 0; i < kFrames; ++i)
            mMono[i] = (left[i] + right[i]) * 0.5f;
        mPreamp->Process(mMono, outLeft, outRight, kFrames);
        if (mClipperOn) {
            mClipper->Process(outLeft, outLeft, kFrames, mClipState[0]);
            mClipper->Process(outRight, outRight, kFrames, mClipState[1]);
        }
    } else {
        std::memcpy(outLeft, left, sizeof(float) * kFrames);
        std::memcpy(outRight, right, sizeof(float) * kFrames);
    }

    mSleeping = sleeping;

    // A memory that went beyond the float range must not reach the host nor
    // stay in the chain: the block is silenced and the chain starts again.
    bool finite = true;
    for (int32_t i = 0; i < kFrames; ++i)
        finite = finite && std::isfinite(outLeft[i]) && std::isfinite(outRight[i]);
    if (!finite) {
        std::memset(outLeft, 0, sizeof(float) * kFrames);
        std::memset(outRight, 0, sizeof(float) * kFrames);
        ClearRunningState();
        ++mNonFiniteBlocks;
    }
}

} // namespace Norvane::Corvell
