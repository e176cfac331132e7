/*
 * Drives the input, follows the louder channel's peak and applies one gain to both channels. Run
 * recomputes the coefficients only when a parameter or the sample rate changes, or after a reset.
 * The envelope carries over between blocks, and the reduction at the block's last frame goes back
 * into a parameter slot.
 */
#include "Limiter.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

void Limiter::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void Limiter::ResetState()
{
    mComputed = false;
    mEnvelope = 0.0f;
    mParams[kGainReduction] = 0.0f;
}

float Limiter::CurveDb(float levelDb, float kneeDb)
{
    const float half = 0.5f * kneeDb;
    if (levelDb <= -half)
        return 0.0f;
    if (levelDb >= half)
        return -levelDb;
    // Quadratic knee centred on the ceiling: the output level rises
    // monotonically and meets 0 dB with zero slope at the knee's top.
    const float d = levelDb + half;
    // With a 12 dB knee, a level of 0 dB gives -36/24 = -1.5 dB. A zero knee is settled by the two
    // returns above, so it never divides here.
    return -d * d / (2.0f * kneeDb);
}

void Limiter::Recompute(float fs)
{
    mComputedRate = fs;
    mInputGain = std::pow(10.0f, 24.0f * Clamp01(mParams[kGain]) / 20.0f);
    mOutputGain = std::pow(10.0f, -24.0f * (1.0f - Clamp01(mParams[kLevel])) / 20.0f);
    mKneeDb = 12.0f * Clamp01(mParams[kKnee]);
    const float releaseSeconds = 0.01f * std::pow(100.0f, Clamp01(mParams[kRelease]));
    mReleaseCoefficient = std::exp(-1.0f / (releaseSeconds * fs));
    mComputed = true;
}

int32_t Limiter::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    // The reduction slot is an output: a value written into it never drives.
    const float reduction = mParams[kGainReduction];
    if (TakeOverParameters() || !mComputed || info.sampleRate != mComputedRate)
        Recompute(info.sampleRate);
    mParams[kGainReduction] = reduction;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    // Level where the knee begins, about 0.5 for 12 dB; quieter frames skip the logarithm and
    // power.
    const float lowerLinear = std::pow(10.0f, -0.5f * mKneeDb / 20.0f);
    float env = mEnvelope;
    float gain = 1.0f;
    for (int32_t n = 0; n < info.frames; ++n) {
        const float l = inL[n] * mInputGain;
        const float r = inR[n] * mInputGain;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // Rises to a new peak at once and otherwise decays exponentially.
        env = FlushTiny(std::max(peak, env * mReleaseCoefficient));
        gain = 1.0f;
        if (env > lowerLinear)
            gain = std::pow(10.0f, CurveDb(20.0f * std::log10(env), mKneeDb) / 20.0f);
        outL[n] = l * gain * mOutputGain;
        outR[n] = r * gain * mOutputGain;
    }
    mEnvelope = env;
    // A final gain of 0.5 reads as 6.02/48, about 0.125; an empty block reads as 0.
    mParams[kGainReduction] = Clamp01(-20.0f * std::log10(gain) / kReductionRangeDb);
    return 0;
}

} // namespace Norvane::dsp
