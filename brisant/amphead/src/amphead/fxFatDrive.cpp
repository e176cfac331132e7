/*
 * Process shapes each block with the hardness and gain that SetDrive last stored. The crossover
 * states carry over between blocks until Clear zeroes them. The side signal skips both clipping
 * and output gain.
 */
#include "amphead/fxFatDrive.h"

#include <cmath>

namespace Norvane::Brisant {
namespace {

inline float SoftClip(float x, float k)
{
    // The result stays within ±1/k; x = 1 with k = 3.16 gives about 0.24.
    return static_cast<float>(static_cast<double>(x) / (1.0 + static_cast<double>(k) * std::fabs(x)));
}

} // namespace

void fxFatDrive::SetDrive(float amount, float tone)
{
    // mComputed makes the first call compute even when it passes the default pair.
    if (mComputed && amount == mAmount && tone == mTone)
        return;
    mComputed = true;
    mAmount = amount;
    mTone = tone;
    mHardness = static_cast<float>(std::pow(10.0, 6.0 * amount * amount - 1.0));
    mOutputGain =
        static_cast<float>(0.3 * std::pow(10.0, 4.0 * amount * amount * amount) * std::pow(10.0, 2.0 * tone - 1.0));
}

void fxFatDrive::Process(float* in[2], float* out[2])
{
    const float k = mHardness;
    float h = mUpper, e = mLower, e2 = mLower2;
    for (int i = 0; i < kBlockSize; ++i) {
        const float l = in[0][i];
        const float r = in[1][i];
        const float side = (l - r) * 0.5f;
        // The tiny offset keeps the filter states from decaying into denormals during silence.
        const float m = l + (r + 2e-5f);
        h = h * (1.0f - kC2) + m * kC2;
        e = e * (1.0f - kC1) + h * kC1;
        e2 = e2 * (1.0f - kC1) + e * kC1;
        // Unclipped, the three bands add back up to m exactly, apart from rounding.
        const float high = m - h;
        const float mid = h - e2;
        const float low = e2;
        const float y = (SoftClip(mid, k) + SoftClip(low, k) + SoftClip(high, k)) * mOutputGain;
        in[0][i] = y;
        out[0][i] = 2.0f * (y + side);
        out[1][i] = 2.0f * (y - side);
    }
    mUpper = h;
    mLower = e;
    mLower2 = e2;
}

void fxFatDrive::Clear()
{
    mUpper = mLower = mLower2 = 0.0f;
}

} // namespace Norvane::Brisant
