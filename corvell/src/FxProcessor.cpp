#include "FxProcessor.h"

#include "AnalogDelay.h"
#include "GuitarAmpModel.h"
#include "PreampVibratoModel.h"
#include "ToneCircuits.h"

#include <AnalogDualPhaser.h>
#include <TeagueModularChorus.h>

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

float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

} // namespace

FxProcessor::FxProcessor()
{
    mSlots.Phaser().SetRevision(dsp::AnalogDualPhaser::Revision::kTine);
    mSlots.Chorus().SetRevision(dsp::TeagueModularChorus::Revision::kTine);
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
    mSlots.Open();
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
    mSlots.SetSampleRate(rate);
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
    // The six effects' modules; the clavichord's vocal filter is not among them.
    if (!mSlots.Bind(module, name, id, source))
        throw std::runtime_error("Unknown module in FxProcessor");
}

void FxProcessor::ResetEffect(int effect, bool bypassed) noexcept
{
    if (effect < 0 || effect >= kNumEffects)
        return;
    mBypassed[effect] = bypassed;
    if (bypassed)
        return;
    mQuietFrames[effect] = 0;
    mSlots.SwitchedOn(effect);
}

void FxProcessor::WakeAll() noexcept
{
    for (int32_t& frames : mQuietFrames)
        frames = 0;
    mAmpAwakeFrames = static_cast<int32_t>(0.2f * std::max(mContext.sampleRate, 1000.0f));
}

bool FxProcessor::EffectSleeps(int32_t effect, bool inputSilent) const noexcept
{
    if (!mSkipSilent || !inputSilent || effect < 0 || effect >= kNumEffects || mBypassed[effect])
        return false;
    return mQuietFrames[effect] >= MemoryFrames(effect);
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

void FxProcessor::EffectProcessed(int32_t effect, bool inputSilent, const float* const* out) noexcept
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
    const bool lineSilent = effect != kDelay || (mSlots.Delay(0).LinePeak() <= dsp::kSilenceFloor &&
                                                 mSlots.Delay(1).LinePeak() <= dsp::kSilenceFloor);
    int32_t& quiet = mQuietFrames[effect];
    if (inputSilent && lineSilent && mix >= 1e-3f &&
        (!out || dsp::BlockIsSilent(out, 2, kFrames, dsp::kSilenceFloor * mix)))
        quiet = std::min(quiet + kFrames, 1 << 30);
    else
        quiet = 0;
}

void FxProcessor::ClearRunningState() noexcept
{
    mSlots.ClearRunningState();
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

Strumek::EffectSlots::Block FxProcessor::PositionBlock() const noexcept
{
    return {mContext.tempo, mContext.sampleRate, kFrames};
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
    if (!PositionsSleep())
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
    const Strumek::EffectSlots::Block block = PositionBlock();
    for (int k = 0; k < kPositions; ++k) {
        const int32_t named = mSlotOrder[k];
        const int32_t effect = mSlots.RunsAt(mSlotOrder, mBypassed, k);
        if (effect >= 0) {
            mSlots.Advance(effect, block);
            ++sleeping;
        } else if (mSlots.Known(named) && mBypassed[named]) {
            // A bypassed effect passes the silence and counts it.
            EffectProcessed(named, true, nullptr);
        }
    }
    mAmpAwakeFrames = awake;
    if (amp)
        ++sleeping;
    mSleeping = sleeping;
    return true;
}

bool FxProcessor::PositionsSleep() const noexcept
{
    for (int k = 0; k < kPositions; ++k) {
        const int32_t effect = mSlots.RunsAt(mSlotOrder, mBypassed, k);
        if (effect >= 0 && !EffectSleeps(effect, true))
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
    if (!PositionsSleep())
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
    const Strumek::EffectSlots::Block block = PositionBlock();
    for (int k = 0; k < kPositions; ++k) {
        const float* in[2] = {k == 0 ? mInput[0] : mBetween[k - 1][0], k == 0 ? mInput[1] : mBetween[k - 1][1]};
        float* out[2] = {k == 3 ? mOutput[0] : mBetween[k][0], k == 3 ? mOutput[1] : mBetween[k][1]};
        const int32_t named = mSlotOrder[k];
        const int32_t effect = mSlots.RunsAt(mSlotOrder, mBypassed, k);
        const bool inputSilent = dsp::BlockIsSilent(in, 2, kFrames);
        if (effect < 0) {
            std::memcpy(out[0], in[0], sizeof(float) * kFrames);
            std::memcpy(out[1], in[1], sizeof(float) * kFrames);
            // A bypassed effect passes its input and counts its silence.
            if (mSlots.Known(named) && mBypassed[named])
                EffectProcessed(named, inputSilent, out);
            continue;
        }
        // A sound that comes after the chorus fell silent starts its sweep
        // from the start, as after a load: a note from silence sounds alike
        // whenever it is played. Decided by the chorus's own silence, so
        // skipping or running its silent blocks does not change it.
        if (effect == kChorus && !inputSilent && mQuietFrames[effect] >= MemoryFrames(effect))
            mSlots.Chorus().RestartModulation();
        if (EffectSleeps(effect, inputSilent)) {
            // Its block is silence; what moves with time alone in it moves on.
            std::memset(out[0], 0, sizeof(float) * kFrames);
            std::memset(out[1], 0, sizeof(float) * kFrames);
            mSlots.Advance(effect, block);
            ++sleeping;
        } else {
            mSlots.Run(effect, in, out, block);
            EffectProcessed(effect, inputSilent, out);
        }
    }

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
