#include "BitCrusher.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {
namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kPi = 3.14159265358979f;
constexpr float kQuarterPi = 0.7854f;

} // namespace

void BitCrusher::Prepare()
{
    mParams.Clear();
    mReady = true;
}

void BitCrusher::SetSampleRate(float fs)
{
    if (!(fs > 0.0f) || !std::isfinite(fs))
        return;
    mB0 = fs / (fs + kTwoPi);
    mA1 = (kTwoPi - fs) / (fs + kTwoPi);
    Reset();
}

void BitCrusher::Reset()
{
    mBlockerState[0] = mBlockerState[1] = 0.0f;
    mHeld[0] = mHeld[1] = 0.0f;
    mIncrement[0] = mIncrement[1] = 0.0f;
    mCounter = 0.0f;
}

void BitCrusher::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    mParams.Pull();
    const float a = std::exp2(7.0f * ClampUnit(mParams.mValues[kBitDepth], 0.0f) + 1.0f); // 2 to 256 steps
    const float halfScale = a * 0.5f;
    const float step = 2.0f / a;
    const float halfStep = 1.0f / a;
    float hold = 79.0f * ClampUnit(mParams.mValues[kDownsample], 0.0f) + 1.0f;
    float reciprocal = 1.0f / hold;
    if (hold < 1.0f)
        hold = reciprocal = 1.0f;

    const float b0 = mB0, a1 = mA1;
    for (int32_t n = 0; n < block.frames; ++n) {
        float y[2];
        for (int c = 0; c < 2; ++c) {
            const float x = inputs[c][n];
            y[c] = b0 * x + mBlockerState[c];
            mBlockerState[c] = -(a1 * y[c] + b0 * x);
        }
        mCounter += 1.0f;
        if (mCounter > hold) {
            do
                mCounter -= hold;
            while (mCounter > hold);
            for (int c = 0; c < 2; ++c)
                mIncrement[c] = (y[c] - mHeld[c]) * reciprocal;
        }
        for (int c = 0; c < 2; ++c) {
            const float held = std::clamp(mHeld[c] + mIncrement[c], -1.0f, 1.0f);
            mHeld[c] = held;
            float out = 0.0f;
            if (std::fabs(held) >= 0.00390625f) {
                const float q = std::trunc(held * halfScale) * step;
                out = std::clamp(held > 0.0f ? q + halfStep : q - halfStep, -1.0f, 1.0f);
            }
            outputs[c][n] = out;
        }
    }
}

void RoundPanner::Prepare()
{
    mParams.Clear();
    mComputed = false;
    mReady = true;
}

void RoundPanner::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    const float fs = block.sampleRate;
    const bool changed = mParams.Pull();
    if (changed || !mComputed) {
        mTheta = (ClampUnit(mParams.mValues[kPan], 0.5f) - 0.5f) * kPi;
        mComputed = false;
    }
    // The increment also follows a new rate, which leaves the angle where it is.
    if (!mComputed || fs != mRate) {
        const float automatic = ClampUnit(mParams.mValues[kAuto], 0.5f);
        if (automatic > 0.55f)
            mIncrement = (automatic - 0.55f) * 20.0f / fs;
        else if (automatic < 0.45f)
            mIncrement = (0.45f - automatic) * -20.0f / fs;
        else
            mIncrement = 0.0f;
        mRate = fs;
        mComputed = true;
    }
    float theta = mTheta;
    for (int32_t n = 0; n < block.frames; ++n) {
        const float m = 0.5f * (inputs[0][n] + inputs[1][n]);
        const float half = 0.5f * theta;
        outputs[0][n] = -std::sin(half - kQuarterPi) * m;
        outputs[1][n] = std::sin(half + kQuarterPi) * m;
        theta += mIncrement;
    }
    constexpr float kFourPi = 4.0f * kPi;
    if (theta > kFourPi)
        theta -= kFourPi;
    else if (theta < 0.0f)
        theta += kFourPi;
    mTheta = theta;
}

} // namespace Norvane::Polyvault
