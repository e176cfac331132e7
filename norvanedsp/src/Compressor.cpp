/*
 * Follows the summed level of both channels and turns both down by one common gain once it passes
 * the threshold, which keeps the stereo balance. Init has to set the sample rate before Run, since
 * the attack and release coefficients divide by it. Run has ControlUpdate convert the 0..1
 * settings every 32 frames and writes the reduction back into the parameters as a meter.
 */
#include "Compressor.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

namespace {
constexpr float kInvE3Minus1 = 0.052395698f;
}

void Compressor::Open()
{
    mReady = true;
    ClearParameters();
    mInputGainValue = mOutputGainValue = mRatioValue = mThresholdDb = 0.0f;
    mAttackCoefficient = mReleaseCoefficient = 0.0f;
    mInputPosition = mOutputPosition = mRatioPosition = mThresholdPosition = 0.0f;
    mStarted = false;
}

void Compressor::Init(float sampleRate)
{
    mFs = sampleRate;
    // 640 is the 32-frame control interval times 20 per second, so changing kControlInterval alone
    // would alter the smoothing time.
    mSmoothing = 1.0f - std::exp(-640.0f / sampleRate);
    mCountdown = 0;
    mStarted = false;
    ControlUpdate(true);
}

void Compressor::ControlUpdate(bool force)
{
    // Moves a position one step toward its setting and reports whether its value must be converted
    // again, which spares the pow and exp calls for a control at rest.
    auto follow = [&](float& x, float p) {
        if (force || x != p) {
            x = x + (p - x) * mSmoothing;
            return true;
        }
        return false;
    };
    if (follow(mInputPosition, mParams[kInputGain]) || force)
        mInputGainValue = std::pow(10.0f, (24.0f * mInputPosition - 12.0f) / 20.0f);
    if (follow(mOutputPosition, mParams[kOutputGain]) || force)
        mOutputGainValue = std::pow(10.0f, (72.0f * mOutputPosition - 24.0f) / 20.0f);
    // Maps 0..1 to a ratio of 1..20 on an exponential curve; 0.5 gives about 4.5.
    if (follow(mRatioPosition, mParams[kRatio]) || force)
        mRatioValue = 1.0f + 19.0f * (std::exp(3.0f * mRatioPosition) - 1.0f) * kInvE3Minus1;
    if (follow(mThresholdPosition, mParams[kThreshold]) || force)
        mThresholdDb = 50.0f * mThresholdPosition - 50.0f;
    if (force || mParams[kAttack] != mAttackUsed) {
        mAttackUsed = mParams[kAttack];
        // Attack spans 0.1 ms to 1 s and release, on the same curve, 5 ms to 2 s: 0.5 gives about
        // 0.18 s and 0.37 s.
        const float tau = (std::exp(3.0f * mAttackUsed) - 1.0f) * kInvE3Minus1 * 0.9999f + 1e-4f;
        mAttackCoefficient = 1.0f - std::exp(-1.0f / (tau * mFs));
    }
    if (force || mParams[kRelease] != mReleaseUsed) {
        mReleaseUsed = mParams[kRelease];
        const float tau = (std::exp(3.0f * mReleaseUsed) - 1.0f) * kInvE3Minus1 * 1.995f + 0.005f;
        mReleaseCoefficient = 1.0f - std::exp(-1.0f / (tau * mFs));
    }
    // The ratio is never below 1, so the gain computation never expands.
    if (!(mRatioValue >= 1.0f))
        mRatioValue = 1.0f;
}

bool Compressor::Settled() const
{
    if (!mStarted || mInputPosition != mParams[kInputGain] || mOutputPosition != mParams[kOutputGain] ||
        mRatioPosition != mParams[kRatio] || mThresholdPosition != mParams[kThreshold] ||
        mParams[kGainReduction] != 0.0f)
        return false;
    // A threshold of -20 dB puts this limit at -80 dB, an envelope of 0.0001.
    return mEnvelope < std::pow(10.0f, (mThresholdDb - 60.0f) / 20.0f);
}

int32_t Compressor::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    TakeOverParameters();
    if (!mStarted) {
        // The first block after the set-up starts the smoothed controls at
        // their settings: a first note is not faded in from the gains' zero.
        mStarted = true;
        mInputPosition = mParams[kInputGain];
        mOutputPosition = mParams[kOutputGain];
        mRatioPosition = mParams[kRatio];
        mThresholdPosition = mParams[kThreshold];
        // The positions already equal their settings, so the forced call takes no smoothing step
        // and only converts them.
        ControlUpdate(true);
        mCountdown = kControlInterval;
    }
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    float envelope = mEnvelope;
    float lastReduction = 0.0f;
    const int32_t frames = info.frames;
    // Controls are smoothed every 32 frames, also across block boundaries, so
    // their time constant (1/20 s) does not depend on the block size.
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            ControlUpdate(false);
            mCountdown = kControlInterval;
        }
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        const float inGain = mInputGainValue;
        const float outGain = mOutputGainValue;
        const float threshold = mThresholdDb;
        const float inverseRatio = 1.0f / mRatioValue;
        const float attack = mAttackCoefficient, release = mReleaseCoefficient;
        for (int32_t n = start; n < end; ++n) {
            const float l = inGain * inL[n];
            const float r = inGain * inR[n];
            const float x = std::fabs(l) + std::fabs(r);
            envelope += (x - envelope) * (x > envelope ? attack : release);
            // 8.685889 is 20 / ln 10; the floor keeps the logarithm away from 0 in silence.
            const float level = envelope < 1e-7f ? -140.0f : 8.685889f * std::log(envelope);
            float gain = outGain;
            if (level > threshold) {
                // With a level of -10 dB, a threshold of -30 dB and a ratio of 4, the 20 dB above
                // the threshold become 5: a reduction of -15 dB, a factor of 0.178.
                const float reduction = (level - threshold) * inverseRatio + threshold - level;
                lastReduction = reduction;
                gain *= std::exp(reduction * 0.11512925f); // 10^(dB / 20)
            }
            outL[n] = gain * l;
            outR[n] = gain * r;
        }
    }
    mEnvelope = envelope < 1e-20f ? 0.0f : envelope;
    // Holds the latest reduction computed in the block, even if later frames fell below the
    // threshold: -15 dB reads as 0.25, and 60 dB or more as 1.
    mParams[kGainReduction] = std::fmin(std::fmax(-lastReduction, 0.0f), 60.0f) / 60.0f;
    return 0;
}

} // namespace Norvane::dsp
