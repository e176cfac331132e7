#include "strumekfx/FxProcessor.h"

#include "AnalogDelay.h"
#include "GuitarAmpModel.h"
#include "VocalFilter.h"

#include <AnalogDualPhaser.h>
#include <Compressor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace Norvane::Strumek {
namespace {

struct Binding {
    const char* module;
    const char* name;
    uint32_t id;
};

// Which stored value each module parameter reads. The phaser's two sections
// share one rate, depth and feedback.
constexpr Binding kBindings[] = {
    {"CryBabyWah", "pedal", 100},
    {"AutoWah", "cutoff", 101},
    {"AutoWah", "rate", 104},
    {"AutoWah", "depth", 103},
    {"AutoWah", "sensitivity", 102},
    {"teague-modular-chorus", "type", 55},
    {"teague-modular-chorus", "rate", 56},
    {"teague-modular-chorus", "amount", 57},
    {"teague-modular-chorus", "stereo rate", 58},
    {"teague-modular-chorus", "stereo width", 59},
    {"teague-modular-chorus", "delay", 60},
    {"teague-modular-chorus", "dry/wet", 61},
    {"FlangerStereo", "rate", 63},
    {"FlangerStereo", "depth", 64},
    {"FlangerStereo", "feedback", 65},
    {"FlangerStereo", "delay", 66},
    {"FlangerStereo", "wet", 67},
    {"AnalogDelay", "delay", 86},
    {"AnalogDelay", "fb_tone", 88},
    {"AnalogDelay", "feedback", 87},
    {"AnalogDelay", "depth", 89},
    {"AnalogDelay", "rate", 90},
    {"AnalogDelay", "wet", 91},
    {"TS808", "drive", 82},
    {"TS808", "level", 84},
    {"TS808", "tone", 83},
    {"analog-dual-phaser", "depth1", 70},
    {"analog-dual-phaser", "rate1", 69},
    {"analog-dual-phaser", "feedback1", 71},
    {"analog-dual-phaser", "depth2", 70},
    {"analog-dual-phaser", "rate2", 69},
    {"analog-dual-phaser", "feedback2", 71},
    {"analog-dual-phaser", "stereo", 72},
    {"analog-dual-phaser", "dry/wet", 73},
    {"compressor", "attack", 76},
    {"compressor", "input_gain", 79},
    {"compressor", "ratio", 78},
    {"compressor", "release", 77},
    {"compressor", "threshold", 75},
    {"compressor", "output_gain", 80},
    {"vocalfilter", "lfo_on", 93},
    {"vocalfilter", "lfo_rate", 94},
    {"vocalfilter", "resonance", 95},
    {"vocalfilter", "drywet", 96},
    {"vocalfilter", "current_x", 97},
    {"vocalfilter", "current_y", 98},
    // The vowel positions, which the filter reads like its other values.
    {"vocalfilter", "vowel1_X", 125},
    {"vocalfilter", "vowel2_X", 126},
    {"vocalfilter", "vowel3_X", 127},
    {"vocalfilter", "vowel4_X", 128},
    {"vocalfilter", "vowel5_X", 129},
    {"vocalfilter", "vowel1_Y", 130},
    {"vocalfilter", "vowel2_Y", 131},
    {"vocalfilter", "vowel3_Y", 132},
    {"vocalfilter", "vowel4_Y", 133},
    {"vocalfilter", "vowel5_Y", 134},
};

// value truncated to a whole number within lo … hi; not a number gives lo.
int32_t TruncateWithin(float value, int32_t lo, int32_t hi)
{
    if (!(value >= static_cast<float>(lo)))
        return lo;
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int32_t>(value);
}

bool UsableRate(float rate)
{
    return rate > 0.0f && std::isfinite(rate);
}

} // namespace

FxProcessor::FxProcessor()
    : mAmp(std::make_unique<circuits::GuitarAmpModel>()), mTone(std::make_unique<ToneSwitchFilter>()),
      mStages(std::make_unique<Stages>())
{
    // The phaser, the chorus and the compressor stay not ready until Reset.
    std::fill(std::begin(mBypassed), std::end(mBypassed), true);
    *Value(61) = 1.0f;      // "Chorus Mix"
    *Value(67) = 1.0f;      // the flanger's wet level
    *Value(73) = 0.354249f; // the phaser's dry/wet
    for (int k = 0; k < 5; ++k)
        Polyvault::VocalFilter::DefaultVowelPosition(k, &mVowels[k], &mVowels[5 + k]);
    BindParameters();
}

FxProcessor::~FxProcessor() = default;

float& FxProcessor::AmpControl(int i)
{
    return mAmp->Control(i);
}

void FxProcessor::Reset()
{
    mTone = std::make_unique<ToneSwitchFilter>();
    mAmp = std::make_unique<circuits::GuitarAmpModel>();
    mAmpStale = false;
    mToneVolumeSettle = true;
    Wake();
    mHoldsNothing = true;

    mSlots.Open();
    mSlots.VocalFilterUnit()->Prepare();
    mVocalChanged = true;

    BindParameters();

    // A chain reset after its rate was set keeps sounding: the new modules
    // take the rate at once instead of staying silent until the next one.
    if (mSampleRate > 0.0f) {
        mTone->SetSampleRate(mSampleRate);
        mAmp->Setup(mSampleRate);
        mAmp->SetSampleRate(mSampleRate);
        mSlots.CompressorUnit().Init(mSampleRate);
    }
}

void FxProcessor::SetSampleRate(float rate)
{
    if (!UsableRate(rate))
        return;
    mSampleRate = rate;
    mToneVolumeSettle = true;
    mTone->SetSampleRate(rate);
    mAmp->Reset();
    mAmp->Setup(rate);
    mAmp->SetSampleRate(rate);
    mWah.SetSampleRate(rate);
    mAutoWah.SetSampleRate(rate);
    mSlots.SetSampleRate(rate);
}

void FxProcessor::BindParameters()
{
    for (const Binding& b : kBindings)
        BindParameter(b.module, b.name, b.id);
}

void FxProcessor::BindParameter(const char* moduleId, const char* name, uint32_t id)
{
    const float* source = nullptr;
    if (id >= kFirstEffectValue && id <= kLastEffectValue)
        source = &mValues[id - kFirstEffectValue];
    else if (id >= kFirstVowel && id <= kLastVowel)
        source = &mVowels[id - kFirstVowel];
    const std::string_view module = moduleId ? moduleId : "";
    if (module == CryBabyWah::kModuleId) {
        if (source)
            mWah.BindByName(name, static_cast<int32_t>(id), source);
    } else if (module == AutoWah::kModuleId) {
        if (source)
            mAutoWah.BindByName(name, static_cast<int32_t>(id), source);
    } else {
        if (!mSlots.Bind(module, name, id, source))
            throw std::runtime_error("Unknown module in FxProcessor");
    }
}

void FxProcessor::ClearRunningState() noexcept
{
    mSlots.ClearRunningState();
    mWah.Reset();
    mAutoWah.Restart();
    mAmp->Reset();
    mAmpStale = false;
    Wake();
    mHoldsNothing = true;
}

bool FxProcessor::SetParameter(uint32_t id, float value) noexcept
{
    Wake();
    if (id >= kFirstEffectValue && id <= kLastEffectValue) {
        *Value(id) = value;
        for (int type = 0; type < kNumEffectTypes; ++type) {
            if (kOnOffIds[type] != id)
                continue;
            const bool active = value > 0.5f;
            if (active && mBypassed[type])
                mSlots.SwitchedOn(type);
            mBypassed[type] = !active;
        }
        return true;
    }
    if (id == kAutoWahOnOff) {
        const bool enabled = value >= 0.5f;
        if (enabled && !mAutoWahEnabled)
            mAutoWah.Restart();
        mAutoWahEnabled = enabled;
        return true;
    }
    if (id == kWahSlot) {
        mWahChoice = TruncateWithin(value * 2.0f, 0, 1);
        return true;
    }
    if (id >= kFirstSlotType && id <= kLastSlotType) {
        mSlotTypes[id - kFirstSlotType] = TruncateWithin(value * 7.0f, 0, kNumEffectTypes - 1);
        return true;
    }
    if (id >= kFirstVowel && id <= kLastVowel) {
        mVowels[id - kFirstVowel] = value;
        return true;
    }
    return false;
}

bool FxProcessor::GetParameter(uint32_t id, float* out) const noexcept
{
    if (id >= kFirstEffectValue && id <= kLastEffectValue) {
        *out = mValues[id - kFirstEffectValue];
        for (int type = 0; type < kNumEffectTypes; ++type)
            if (kOnOffIds[type] == id)
                *out = mBypassed[type] ? 0.0f : 1.0f;
        return true;
    }
    if (id == kAutoWahOnOff) {
        *out = mAutoWahEnabled ? 1.0f : 0.0f;
        return true;
    }
    if (id == kWahSlot) {
        *out = static_cast<float>(mWahChoice);
        return true;
    }
    if (id >= kFirstSlotType && id <= kLastSlotType) {
        *out = static_cast<float>(mSlotTypes[id - kFirstSlotType]) * 0.16666667f;
        return true;
    }
    if (id >= kFirstVowel && id <= kLastVowel) {
        *out = mVowels[id - kFirstVowel];
        return true;
    }
    return false;
}

bool FxProcessor::TakeVocalFilterPosition(float* x, float* y) noexcept
{
    mSlots.VocalFilterUnit()->GetPoint(x, y);
    const bool changed = mVocalChanged || *x != mVocalX || *y != mVocalY;
    mVocalChanged = false;
    mVocalX = *x;
    mVocalY = *y;
    return changed;
}

void FxProcessor::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          const FxTransport& transport) noexcept
{
    FxTransport piece = transport;
    for (int32_t done = 0; done < transport.frames;) {
        piece.frames = std::min(kStageFrames, transport.frames - done);
        ProcessChunk(inLeft + done, inRight + done, outLeft + done, outRight + done, piece);
        done += piece.frames;
    }
}

bool FxProcessor::MaySleep() const noexcept
{
    if (mWahChoice == kWahPedal ? mWah.PedalSmoothed() != mWah.Pedal() : mAutoWahEnabled && !mAutoWah.Rests())
        return false;
    // An amp that plays holds its springs until it is idle; its tremolo,
    // when it is heard, turns with time.
    if (mAmpOn && (!mAmp->Idle() || mAmp->Control(circuits::GuitarAmpModel::kIntensity) != 0.0f))
        return false;
    for (int k = 0; k < kNumSlots; ++k) {
        const int32_t type = mSlots.RunsAt(mSlotTypes, mBypassed, k);
        // A compressor whose envelope has fallen far under its threshold
        // gives the same gain to what comes next.
        if (type >= 0 && type != kPhaser && type != kDelay && type != kOverdrive &&
            !(type == kCompressor && mSlots.CompressorUnit().Settled()))
            return false;
    }
    return true;
}

int64_t FxProcessor::QuietFramesBeforeSleep() const noexcept
{
    // The filters' tenth of a second, and the slots end to end (a delay's
    // two channels side by side).
    const float rate = std::max(mSampleRate, 1000.0f);
    int64_t frames = static_cast<int64_t>(0.1f * rate);
    for (int k = 0; k < kNumSlots; ++k) {
        const int32_t type = mSlots.RunsAt(mSlotTypes, mBypassed, k);
        if (type == kDelay)
            frames +=
                std::max(mSlots.Delay(0).QuietFramesBeforeSleep(rate), mSlots.Delay(1).QuietFramesBeforeSleep(rate));
        else if (type >= 0)
            frames += static_cast<int64_t>(0.1f * rate);
    }
    return frames;
}

void FxProcessor::SkipChunk(float* outLeft, float* outRight, const FxTransport& t) noexcept
{
    const int32_t n = t.frames;
    // A glide that has ended stays where it is; the chunks of a run of
    // silence are mostly of one length, whose decay is kept.
    if (mToneVolumeCurrent != mToneVolumeTarget) {
        if (n != mGlideFrames) {
            mGlideFrames = n;
            mGlideDecay = std::pow(0.99f, static_cast<float>(n));
        }
        mToneVolumeCurrent = mToneVolumeTarget + (mToneVolumeCurrent - mToneVolumeTarget) * mGlideDecay;
    }
    const EffectSlots::Block block{t.tempo, t.sampleRate, n};
    for (int k = 0; k < kNumSlots; ++k) {
        // Only the phaser and the delay move on over a skipped chunk: no
        // other type lets the chain sleep.
        const int32_t type = mSlots.RunsAt(mSlotTypes, mBypassed, k);
        if (type == kPhaser || type == kDelay)
            mSlots.Advance(type, block);
    }
    if (outLeft && outRight) {
        std::fill(outLeft, outLeft + n, 0.0f);
        std::fill(outRight, outRight + n, 0.0f);
    }
}

void FxProcessor::SkipSilence(const FxTransport& transport) noexcept
{
    FxTransport piece = transport;
    for (int32_t done = 0; done < transport.frames;) {
        piece.frames = std::min(kStageFrames, transport.frames - done);
        SkipChunk(nullptr, nullptr, piece);
        done += piece.frames;
    }
}

void FxProcessor::ProcessChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               const FxTransport& t) noexcept
{
    const int32_t n = t.frames;
    float(&s)[11][kStageFrames] = mStages->data;

    // A chain asleep skips its work: what it would have made is silence, and
    // it wakes with the state it kept at the first chunk with signal.
    const bool inSilent = mSleepAllowed && dsp::BlockIsSilent(inLeft, n) && dsp::BlockIsSilent(inRight, n);
    if (mSleep.Asleep(inSilent)) {
        SkipChunk(outLeft, outRight, t);
        return;
    }

    float* m = s[0];
    for (int32_t i = 0; i < n; ++i)
        m[i] = (inLeft[i] + inRight[i]) * 0.5f;
    mTone->Process(m, m, n);
    // The first chunk after the set-up starts at the volume set before it.
    if (mToneVolumeSettle) {
        mToneVolumeSettle = false;
        mToneVolumeCurrent = mToneVolumeTarget;
    }
    float volume = mToneVolumeCurrent;
    const float target = mToneVolumeTarget;
    for (int32_t i = 0; i < n; ++i) {
        volume += (target - volume) * 0.01f;
        m[i] *= volume;
    }
    mToneVolumeCurrent = volume;
    if (mWahChoice == kWahPedal)
        mWah.Process(m, m, n);
    else if (mAutoWahEnabled)
        mAutoWah.Process(m, m, n);
    std::copy(m, m + n, s[1]);

    const EffectSlots::Block slotBlock{t.tempo, t.sampleRate, n};
    for (int slot = 0; slot < kNumSlots; ++slot) {
        const float* in[2] = {s[2 * slot], s[2 * slot + 1]};
        float* out[2] = {s[2 * slot + 2], s[2 * slot + 3]};
        const int32_t type = mSlots.RunsAt(mSlotTypes, mBypassed, slot);
        if (type < 0) {
            std::copy(in[0], in[0] + n, out[0]);
            std::copy(in[1], in[1] + n, out[1]);
        } else {
            mSlots.Run(type, in, out, slotBlock);
        }
    }

    float* finalLeft = s[kFinalLeft];
    float* finalRight = s[kFinalLeft + 1];
    float* a = s[kMono];
    for (int32_t i = 0; i < n; ++i)
        a[i] = (finalLeft[i] + finalRight[i]) * 0.5f;
    circuits::CircuitBlock block;
    block.sampleRate = t.sampleRate;
    block.frames = n;
    block.offline = t.offline != 0;
    if (mAmpOn || !mSleepAllowed) {
        if (mAmpStale) {
            mAmp->Reset();
            mAmpStale = false;
        }
        mAmp->Process(a, a, block);
    } else {
        mAmpStale = true;
    }
    if (mAmpOn) {
        std::copy(a, a + n, finalLeft);
        std::copy(a, a + n, finalRight);
    }
    // A memory that went beyond the float range must not reach the host nor
    // stay in the chain: the block is silenced and the chain starts again.
    bool finite = true;
    for (int32_t i = 0; i < n; ++i)
        finite = finite && std::isfinite(finalLeft[i]) && std::isfinite(finalRight[i]);
    if (!finite) {
        std::fill(outLeft, outLeft + n, 0.0f);
        std::fill(outRight, outRight + n, 0.0f);
        ClearRunningState();
        ++mNonFiniteBlocks;
        return;
    }
    const bool quiet = inSilent && dsp::BlockIsSilent(finalLeft, n) && dsp::BlockIsSilent(finalRight, n);
    mQuietFrames = quiet ? mQuietFrames + n : 0;
    if (!inSilent)
        mHoldsNothing = false;
    // A chain that has held nothing since its memories were cleared waits
    // only for its filters' tenth of a second.
    const int64_t needed =
        mHoldsNothing
            ? std::min<int64_t>(QuietFramesBeforeSleep(), static_cast<int64_t>(0.1f * std::max(mSampleRate, 1000.0f)))
            : QuietFramesBeforeSleep();
    mSleep.Processed(inSilent, quiet && MaySleep() && mQuietFrames >= needed);
    std::copy(finalLeft, finalLeft + n, outLeft);
    std::copy(finalRight, finalRight + n, outRight);
}

} // namespace Norvane::Strumek
