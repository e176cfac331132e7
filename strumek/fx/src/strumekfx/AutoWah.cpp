#include "strumekfx/AutoWah.h"

#include <cmath>

namespace Norvane::Strumek {
namespace {

constexpr float kBlockFrames = 32.0f;
constexpr float kTwoPi = 6.2831853071795864f;

} // namespace

void AutoWah::SetSampleRate(float fs) noexcept
{
    mSmoothingCoef = 1.0f - std::exp(-kBlockFrames * 20.0f / fs);
    mBlockTime = kBlockFrames / fs;
    mAttackCoef = 1.0f - std::exp(-100.0f / fs);
    mReleaseCoef = 1.0f - std::exp(-10.0f / fs);
    mWah.SetSampleRate(fs);
    mLfoPhase = 0.0f;
    mEnvelope = 0.0f;
    mWah.Reset();
    mStarted = false;
    UpdateParameters(true);
}

void AutoWah::Restart() noexcept
{
    mLfoPhase = 0.0f;
    mEnvelope = 0.0f;
    mWah.Reset();
    mStarted = false;
}

void AutoWah::UpdateParameters(bool force) noexcept
{
    const float depth = mParams[kDepth];
    if (force || depth != mDepthState) {
        mDepthState += (depth - mDepthState) * mSmoothingCoef;
        mDepthApplied = mDepthState;
    }
    const float sensitivity = mParams[kSensitivity];
    if (force || sensitivity != mSensitivityState) {
        mSensitivityState += (sensitivity - mSensitivityState) * mSmoothingCoef;
        const float s = mSensitivityState;
        const float p = circuits::TaperQ(s);
        mThresholdDb = -50.0f * circuits::Clamp01(p);
    }
    const float rate = mParams[kRate];
    if (force || rate != mRateApplied) {
        mRateApplied = rate;
        mLfoIncrement = rate * mBlockTime;
    }
}

bool AutoWah::Rests() const noexcept
{
    const float pedal = mWah.Pedal() >= 0.0f ? (mWah.Pedal() <= 1.0f ? mWah.Pedal() : 1.0f) : 0.0f;
    return mStarted && mLfoIncrement == 0.0f && mEnvelope < 1e-7f && mDepthState == mParams[kDepth] &&
           mSensitivityState == mParams[kSensitivity] && mWah.PedalSmoothed() == pedal;
}

void AutoWah::Process(const float* in, float* out, int32_t frames) noexcept
{
    mParams.Refresh();
    const bool first = !mStarted;
    if (!mStarted) {
        // The first block after the set-up or a restart takes the depth and
        // the sensitivity as they are set, without gliding from 0.
        mStarted = true;
        mDepthState = mParams[kDepth];
        mSensitivityState = mParams[kSensitivity];
        UpdateParameters(true);
    }
    UpdateParameters(false);

    mLfoPhase += mLfoIncrement;
    if (mLfoPhase >= 1.0f)
        mLfoPhase -= 1.0f;
    const float lfo = std::sin(kTwoPi * mLfoPhase);

    const float cutoff = mParams[kCutoff];
    const float lfoTerm = mLfoIncrement > 0.0f ? 0.5f * (lfo + 1.0f) * (1.0f - cutoff) * mDepthApplied : 0.0f;
    const auto pedalFor = [&](float envelope) {
        const float level = envelope >= 1e-7f ? 8.685889f * std::log(envelope) : -140.0f;
        // 0 at the threshold, 1 at full scale. A 0 dB threshold has no range
        // to scale over: the envelope then adds nothing.
        const float envTerm =
            (level >= mThresholdDb && mThresholdDb < 0.0f) ? (mThresholdDb - level) / mThresholdDb : 0.0f;
        const float pedal = cutoff + lfoTerm + envTerm;
        return pedal > 0.0f ? (pedal > 1.0f ? 1.0f : pedal) : 0.0f;
    };
    // The first block starts with the wah where the pedal stands before any
    // sound, as it does after a silence, rather than sweeping up from heel.
    if (first) {
        mWah.Pedal() = pedalFor(mEnvelope);
        mWah.SettlePedal();
    }

    float envelope = mEnvelope;
    for (int32_t i = 0; i < frames; ++i) {
        const float a = std::fabs(in[i]);
        if (a > envelope)
            envelope += (a - envelope) * mAttackCoef;
        else if (a < envelope)
            envelope += (a - envelope) * mReleaseCoef;
    }
    mEnvelope = envelope;
    mWah.Pedal() = pedalFor(envelope);
    mWah.Process(in, out, frames);
}

} // namespace Norvane::Strumek
