/*
 * Rounds off loud samples with an arctangent at twice the sample rate, one sample out for each
 * sample in. The filter memories s and t carry over between calls, so samples must arrive in order
 * and each signal needs its own saturator.
 */
#include "engine/Saturator.h"

namespace Norvane::Tessaly {

namespace {
constexpr float kB0 = 0.038620014f;
constexpr float kB1 = 0.15448005f;
constexpr float kB2 = 0.23172009f;
constexpr float kA1 = 1.151526f;
constexpr float kA2 = 1.3424125f;
constexpr float kA3 = 0.762187f;
constexpr float kA4 = 0.2646184f;
constexpr float kHalfPi = 1.5707963f;

float AtanUnit(float u)
{
    return u - u * u * (0.14380544f + 0.07079637f * u);
}
} // namespace

float FastAtan(float u)
{
    const float a = u < 0.0f ? -u : u;
    float y;
    // A NaN fails both range tests and a == a, so it comes out as 0, while infinity gives pi/2.
    if (a <= 1.0f)
        y = AtanUnit(a);
    else if (a < 3.0e38f)
        y = kHalfPi - AtanUnit(1.0f / a);
    else
        y = a == a ? kHalfPi : 0.0f;
    return u < 0.0f ? -y : y;
}

float OverloadSaturator::Process(float x)
{
    // Two steps of the up-sampling filter at once: x, then a stuffed 0.
    const float y1 = kB0 * x + s[0];
    const float y2 = kB1 * x + kA1 * y1 + s[1];
    s[0] = kB2 * x - kA2 * y1 + kA1 * y2 + s[2];
    s[1] = kB1 * x + kA3 * y1 - kA2 * y2 + s[3];
    s[2] = kB0 * x - kA4 * y1 + kA3 * y2;
    s[3] = -kA4 * y2;

    // The stuffed 0 halves the level, and the factor 2 restores it ahead of the curve.
    const float c1 = FastAtan(2.0f * y1);
    const float c2 = FastAtan(2.0f * y2);

    // Two steps of the down-sampling filter; the second output is kept.
    const float z1 = kB0 * c1 + t[0];
    const float out = kB0 * c2 + kB1 * c1 + kA1 * z1 + t[1];
    t[0] = kB1 * c2 + kA1 * out + kB2 * c1 - kA2 * z1 + t[2];
    t[1] = kB2 * c2 - kA2 * out + kB1 * c1 + kA3 * z1 + t[3];
    t[2] = kB1 * c2 + kA3 * out + kB0 * c1 - kA4 * z1;
    t[3] = kB0 * c2 - kA4 * out;
    return out;
}

} // namespace Norvane::Tessaly
