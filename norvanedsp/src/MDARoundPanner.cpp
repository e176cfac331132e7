#include "MDARoundPanner.h"

#include "DspMath.h"

#include <cmath>

namespace Norvane::dsp {

void MDARoundPanner::Open()
{
    mReady = true;
    ClearParameters();
    mComputed = false;
}

int32_t MDARoundPanner::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    const float fs = info.sampleRate;
    if (TakeOverParameters() || !mComputed) {
        mTheta = (Clamp01(mParams[kPan]) - 0.5f) * kPi;
        mComputed = false;
    }
    // A new rate changes the speed only; the angle stays where it is.
    if (!mComputed || fs != mRate) {
        const float automatic = Clamp01(mParams[kAuto]);
        if (automatic > 0.55f)
            mIncrement = (automatic - 0.55f) * 20.0f / fs;
        else if (automatic < 0.45f)
            mIncrement = (0.45f - automatic) * -20.0f / fs;
        else
            mIncrement = 0.0f;
        mRate = fs;
        mComputed = true;
    }
    constexpr float kQuarterPi = 0.25f * kPi;
    float theta = mTheta;
    for (int32_t n = 0; n < info.frames; ++n) {
        const float m = 0.5f * (inputs[0][n] + inputs[1][n]);
        const float half = 0.5f * theta;
        outputs[0][n] = -std::sin(half - kQuarterPi) * m;
        outputs[1][n] = std::sin(half + kQuarterPi) * m;
        theta += mIncrement;
        // Wrapped every sample, so a long block at full speed stays in range.
        if (theta > 2.0f * kTwoPi)
            theta -= 2.0f * kTwoPi;
        else if (theta < 0.0f)
            theta += 2.0f * kTwoPi;
    }
    mTheta = theta;
    return 0;
}

} // namespace Norvane::dsp
