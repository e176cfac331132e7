#include "MDADegrade.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

void MDADegrade::ClearSignal()
{
    mComputed = false;
    mAccumulator = 0.0f;
    mHeld = 0.0f;
    std::fill(std::begin(mFilter), std::end(mFilter), 0.0f);
}

void MDADegrade::Open()
{
    mReady = true;
    ClearParameters();
    ClearSignal();
}

void MDADegrade::ResetState()
{
    ClearSignal();
}

void MDADegrade::Recompute(float fs)
{
    mComputedRate = fs;
    const float r = mParams[kRate] * 0.5f;
    mMode = r > 0.5f ? 1.0f : 0.0f;
    // At least one sample: a zero period would never take a new sample (and
    // divide by zero in averaging mode) at rates below 44.1 kHz.
    const float period = std::trunc(std::exp(18.0f * std::fabs(r - 0.5f)) * fs * 2.2675737e-5f);
    mPeriod = period >= 1.0f ? (period < 1e9f ? static_cast<int32_t>(period) : 1000000000) : 1;
    mHoldCounter = 1;
    mClipLevel = std::pow(10.0f, 1.5f * mParams[kClip] - 1.5f);
    const float f = std::pow(10.0f, 2.0f * mParams[kPostFilter] + 2.30104f);
    const float g = 2.0f - 1.9960021f * std::cos(0.647f * f / fs);
    mFilterCoefficient = (std::sqrt(g * g - 1.5983593e-5f) - g) * -250.12828f;
    const float m = std::exp2(std::trunc(12.0f * mParams[kBits]) + 2.0f);
    mStep = 1.0f / (2.0f * m);
    mInputGain = mMode > 0.0f ? -(m / static_cast<float>(mPeriod)) : -m;
    mOutputLevel = std::pow(10.0f, 2.0f * mParams[kLevel] - 1.0f);
    if (mParams[kNonLinearity] > 0.5f) {
        mPositiveExponent = mNegativeExponent = std::pow(10.0f, (0.5f - mParams[kNonLinearity]) * 0.3f);
    } else {
        mPositiveExponent = 1.0f;
        mNegativeExponent = std::pow(10.0f, (mParams[kNonLinearity] - 0.5f) * 0.3f);
    }
    mComputed = true;
}

int32_t MDADegrade::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    const float fs = info.sampleRate;
    // The bound values are taken over before the first computation too, so
    // the first block after opening runs on the parameters, not on zeros.
    if (TakeOverParameters() || !mComputed || fs != mComputedRate)
        Recompute(fs);
    const int32_t frames = info.frames;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    const float k = mFilterCoefficient;
    const float oneMinusK = 1.0f - k;
    const float inputLevel = mOutputLevel;
    float acc = mAccumulator, held = mHeld;
    float s1 = mFilter[0], s2 = mFilter[1], s3 = mFilter[2], s4 = mFilter[3];
    float s5 = mFilter[4], s6 = mFilter[5], s7 = mFilter[6], s8 = mFilter[7];
    int32_t counter = mHoldCounter;
    for (int32_t n = 0; n < frames; ++n) {
        acc = inL[n] + inR[n] + mMode * acc;
        if (counter >= mPeriod) {
            counter = 0;
            const float F = std::trunc(mInputGain * acc) * mStep;
            if (F > 0.0f)
                held = std::min(mPositiveExponent == 1.0f ? F : std::pow(F, mPositiveExponent), mClipLevel);
            else
                held = std::max(mNegativeExponent == 1.0f ? F : -std::pow(-F, mNegativeExponent), -mClipLevel);
            acc = 0.0f;
        }
        ++counter;
        // Each pole carries its share (1 - k) of the gain: the same response
        // as the gain applied at the first and fifth poles, but no state can
        // grow past the input when the cutoff moves. Tiny states are zeroed
        // so the decay after the input stops never turns subnormal.
        s1 = FlushTiny(k * s1 + oneMinusK * inputLevel * held);
        s2 = FlushTiny(k * s2 + oneMinusK * s1);
        s3 = FlushTiny(k * s3 + oneMinusK * s2);
        s4 = FlushTiny(k * s4 + oneMinusK * s3);
        s5 = FlushTiny(k * s5 + oneMinusK * s4);
        s6 = FlushTiny(k * s6 + oneMinusK * s5);
        s7 = FlushTiny(k * s7 + oneMinusK * s6);
        s8 = FlushTiny(k * s8 + oneMinusK * s7);
        outL[n] = -s8;
        outR[n] = -s8;
    }
    if (std::fabs(s1) >= 1e-10f) {
        mAccumulator = acc;
        mHeld = held;
        mFilter[0] = s1, mFilter[1] = s2, mFilter[2] = s3, mFilter[3] = s4;
        mFilter[4] = s5, mFilter[5] = s6, mFilter[6] = s7, mFilter[7] = s8;
    } else {
        mAccumulator = 0.0f;
        mHeld = 0.0f;
        std::fill(std::begin(mFilter), std::end(mFilter), 0.0f);
    }
    // The hold counter runs on across blocks, so where the samples are taken
    // does not depend on how the signal is cut into blocks.
    mHoldCounter = counter;
    return 0;
}

} // namespace Norvane::dsp
