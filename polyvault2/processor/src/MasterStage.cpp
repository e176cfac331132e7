#include "MasterStage.h"

#include <SilentStage.h>

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {

void SynthOutput::Prepare()
{
    mParams.Clear();
    ClearState();
    mReady = true;
}

void SynthOutput::ClearState()
{
    // The volume is taken as it stands with the next block rather than ramped
    // up from silence: the output fader after this stage keeps a sound that is
    // already there from clicking, and a new note sounds at its level.
    mGain = 0.0f;
    mSettle = true;
    mPrevInput[0] = mPrevInput[1] = 0.0f;
    mPrevOutput[0] = mPrevOutput[1] = 0.0f;
    // The level of silence: an envelope of 0 dB would have the limiter pull a
    // fresh signal down as if it had been at full scale.
    mEnvelope = kSilenceDb;
    mGainReduction = 0.0f;
}

int32_t SynthOutput::BindParameter(const char* name, int32_t /*id*/, const float* source)
{
    return mParams.Bind(kParamNames, name, kMasterVolumeId, source);
}

void SynthOutput::Process(float* const* channels, const BlockRecord& block)
{
    mParams.Pull();
    const float volume = mParams.mValues[kMasterVolume];
    // The blocker's pole; below 63 Hz it would leave the unit circle.
    const float k = std::max(1.0f - 126.0f / block.sampleRate, 0.0f);
    float* left = channels[0];
    float* right = channels[1];
    const int32_t frames = block.frames;

    if (mSettle) {
        mSettle = false;
        mGain = volume;
    }
    float gain = mGain;
    float xl = mPrevInput[0], yl = mPrevOutput[0];
    float xr = mPrevInput[1], yr = mPrevOutput[1];
    for (int32_t i = 0; i < frames; ++i) {
        gain += (volume - gain) * 0.001f;
        const float l = left[i];
        const float r = right[i];
        yl = Guard(Guard(l - xl) + k * yl);
        yr = Guard(Guard(r - xr) + k * yr);
        xl = l;
        xr = r;
        left[i] = yl * gain;
        right[i] = yr * gain;
    }
    mGain = gain;
    mPrevInput[0] = xl;
    mPrevOutput[0] = yl;
    mPrevInput[1] = xr;
    mPrevOutput[1] = yr;

    if (mParams.mValues[kLimiter] > 0.0f) {
        for (int32_t i = 0; i < frames; ++i) {
            const float peak = std::sqrt(std::fmax(Guard(left[i] * left[i]), Guard(right[i] * right[i])));
            const float level = peak > 0.0f ? 20.0f * std::log10(peak) : kSilenceDb;
            mEnvelope += (level - mEnvelope) * (level > mEnvelope ? 0.05f : 0.001f);
            const float over = mEnvelope + 12.0f;
            if (over > 0.0f) {
                const float target = 6.0f * (1.0f - std::exp(-over / 6.0f)) - over;
                mGainReduction += (target - mGainReduction) * (mGainReduction > target ? 0.7f : 0.05f);
                const float g = std::exp(mGainReduction * 0.115129255f);
                left[i] *= g;
                right[i] *= g;
            }
        }
    }

    if (mParams.mValues[kSoftClip] > 0.0f) {
        for (int32_t i = 0; i < frames; ++i) {
            left[i] = std::tanh(left[i]);
            right[i] = std::tanh(right[i]);
        }
    }
}

bool SynthOutput::StateSilent() const
{
    const float floor = dsp::kSilenceFloor;
    const bool blocker = std::fabs(mPrevInput[0]) <= floor && std::fabs(mPrevInput[1]) <= floor &&
                         std::fabs(mPrevOutput[0]) <= floor && std::fabs(mPrevOutput[1]) <= floor;
    // A limiter whose envelope is over its knee still moves its gain.
    const bool limiter = !(mParams.mValues[kLimiter] > 0.0f) || mEnvelope + 12.0f <= 0.0f;
    return blocker && limiter;
}

void SynthOutput::Skip(int32_t frames)
{
    mParams.Pull();
    const float volume = mParams.mValues[kMasterVolume];
    if (mSettle) {
        mSettle = false;
        mGain = volume;
    }
    if (mGain != volume) {
        mGain = volume + (mGain - volume) * mGlide.Of(0.999f, frames);
        // Within a millionth the glide has ended.
        if (std::fabs(mGain - volume) <= 1e-6f * std::fabs(volume))
            mGain = volume;
    }
    mPrevInput[0] = mPrevInput[1] = 0.0f;
    mPrevOutput[0] = mPrevOutput[1] = 0.0f;
    // Silence reads as kSilenceDb, which the envelope falls toward.
    if (mParams.mValues[kLimiter] > 0.0f)
        mEnvelope = kSilenceDb + (mEnvelope - kSilenceDb) * mGlide.Of(0.999f, frames);
}

bool SynthOutput::SkipChangesNothing() const
{
    if (mSettle || !mParams.Pulled() || !(mGain == mParams.mValues[kMasterVolume]))
        return false;
    for (const float memory : {mPrevInput[0], mPrevInput[1], mPrevOutput[0], mPrevOutput[1]})
        if (!SameBits(memory, 0.0f))
            return false;
    return !(mParams.mValues[kLimiter] > 0.0f) || mEnvelope == kSilenceDb;
}

void SmoothFader::BindToOwnValues()
{
    for (size_t k = 0; k < kParamNames.size(); ++k) {
        mParams.mSources[k] = &mParams.mValues[k];
        mParams.mIds[k] = -1;
    }
}

int32_t SmoothFader::BindParameter(const char* name, int32_t id, const float* source)
{
    return mParams.Bind(kParamNames, name, id, source);
}

void SmoothFader::SetSampleRate(float sampleRate)
{
    mFallStep = 1.0f / (kFallSeconds * sampleRate);
    mRiseStep = 1.0f / (kRiseSeconds * sampleRate);
    SetLevel(0.0f);
}

void SmoothFader::Process(float* const* channels, const BlockRecord& block)
{
    mParams.Pull();
    // The target is a gain between silence and unity: anything else (a NaN
    // above all) would drive the level without bound.
    const float target = ClampUnit(mParams.mValues[kTarget], 0.0f);
    float* left = channels[0];
    float* right = channels[1];
    float level = mLevel;
    if (target > level) {
        const float step = mRiseStep;
        int32_t quiet = mQuietRun;
        for (int32_t i = 0; i < block.frames; ++i) {
            // Silence scaled by any level is silence: after a run of it the
            // level stands at its target for the first sound instead of
            // ramping under it. A zero crossing is far shorter than the run.
            quiet = std::fabs(left[i]) < kSilence && std::fabs(right[i]) < kSilence ? quiet + 1 : 0;
            level = quiet >= kQuietRun ? target : std::min(level + step, target);
            left[i] *= level;
            right[i] *= level;
        }
        mQuietRun = quiet;
    } else {
        const float step = mFallStep;
        for (int32_t i = 0; i < block.frames; ++i) {
            level = std::max(level - step, target);
            left[i] *= level;
            right[i] *= level;
        }
        mQuietRun = 0;
    }
    mLevel = level;
    mParams.mValues[kCurrent] = level;
}

void SmoothFader::Skip(float* const* channels, int32_t frames)
{
    mParams.Pull();
    const float target = ClampUnit(mParams.mValues[kTarget], 0.0f);
    float level = mLevel;
    if (target > level) {
        // As Process: the level rises by its step until the run of silence
        // is long enough, then stands at its target.
        const int32_t quiet = std::min(mQuietRun + frames, kQuietRun);
        level = quiet >= kQuietRun ? target : std::min(level + mRiseStep * static_cast<float>(frames), target);
        mQuietRun = quiet;
    } else {
        level = std::max(level - mFallStep * static_cast<float>(frames), target);
        mQuietRun = 0;
    }
    mLevel = level;
    mParams.mValues[kCurrent] = level;
    for (int c = 0; c < 2; ++c)
        std::fill(channels[c], channels[c] + frames, 0.0f);
}

bool SmoothFader::SkipChangesNothing() const
{
    // Skip then takes its falling branch, which leaves a level at its target
    // where it is and the quiet run at 0.
    const float target = ClampUnit(mParams.mValues[kTarget], 0.0f);
    return mQuietRun == 0 && mLevel == target && SameBits(mParams.mValues[kCurrent], mLevel) &&
           (!mParams.mSources[kTarget] || SameBits(*mParams.mSources[kTarget], mParams.mValues[kTarget]));
}

void PeakMeter::SetSampleRate(float sampleRate)
{
    mK = 1.0f / (0.7383006f * sampleRate);
    mDecay = std::exp(-mK);
    mFall.Forget();
}

void PeakMeter::FallAll(PeakMeter* meters, int count, int32_t frames)
{
    for (int k = 0; k < count; ++k) {
        PeakMeter& meter = meters[k];
        float m = meter.mState;
        if (m > dsp::kSilenceFloor)
            m *= meter.mFall.Of(meter.mDecay, frames);
        // A NaN reading counts as silence, as in Step.
        m = m > dsp::kSilenceFloor ? m : 0.0f;
        meter.mState = m;
        meter.mValue = m;
    }
}

bool PeakMeter::AllAtRest(const PeakMeter* meters, int count)
{
    for (int k = 0; k < count; ++k)
        if (!SameBits(meters[k].mState, 0.0f) || !SameBits(meters[k].mValue, 0.0f))
            return false;
    return true;
}

// Written without branches: a noisy signal would make the rise-or-fall
// decision unpredictable.
inline float PeakMeter::Step(float m, float x) const
{
    const float a = std::fabs(x);
    const float fall = a * mK + m * mDecay;
    m = a > m ? a : fall;
    m = m < 1.0f ? m : 1.0f;
    // A NaN reading would stay for ever: it counts as silence.
    return m >= 0.0f ? m : 0.0f;
}

void PeakMeter::Process(const float* x, int32_t frames)
{
    float m = mState;
    for (int32_t i = 0; i < frames; ++i)
        m = Step(m, x[i]);
    mState = m;
    mValue = m;
}

void PeakMeter::ProcessAll(PeakMeter* meters, const float* const* signals, int count, int32_t frames)
{
    constexpr int kMax = 16;
    float m[kMax];
    count = count < kMax ? count : kMax;
    for (int k = 0; k < count; ++k)
        m[k] = meters[k].mState;
    for (int32_t i = 0; i < frames; ++i)
        for (int k = 0; k < count; ++k)
            m[k] = meters[k].Step(m[k], signals[k][i]);
    for (int k = 0; k < count; ++k) {
        meters[k].mState = m[k];
        meters[k].mValue = m[k];
    }
}

} // namespace Norvane::Polyvault
