/*
 * Runs two channels sample by sample through a DC blocker, a ramped hold and a quantiser, each
 * feeding the next. Both channels share one sample counter, so their ramps start together. Step
 * size and hold length are worked out once per block from the pulled parameters, while the filter
 * coefficients change only with the sample rate.
 */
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
    // The negated test refuses a NaN too; the old coefficients and signal states then stay.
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
            // Each ramp aims at the newest blocked sample: with a hold of 10, going from 0 to 0.5
            // adds 0.05 per sample.
            for (int c = 0; c < 2; ++c)
                mIncrement[c] = (y[c] - mHeld[c]) * reciprocal;
        }
        for (int c = 0; c < 2; ++c) {
            const float held = std::clamp(mHeld[c] + mIncrement[c], -1.0f, 1.0f);
            mHeld[c] = held;
            float out = 0.0f;
            // The quantiser has no zero level, so without this gate silence would come out as
            // minus half a step. At 2 steps, 0.3 truncates to 0 and becomes 0.5.
            if (std::fabs(held) >= 0.00390625f) {
                const float q = std::trunc(held * halfScale) * step;
                out = std::clamp(held > 0.0f ? q + halfStep : q - halfStep, -1.0f, 1.0f);
            }
            outputs[c][n] = out;
        }
    }
}

} // namespace Norvane::Polyvault
