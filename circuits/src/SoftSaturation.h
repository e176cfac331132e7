#pragma once
// Odd-symmetric soft saturation, a piecewise approximation of tanh that reaches
// 1 only at infinity. Shared by the tone circuits' clipper and the mono synth's
// stages (under the name SoftClip).
#include <cmath>

namespace Norvane::circuits {

inline float SoftSaturation(float x)
{
    const float a = std::fabs(x);
    float y;
    if (a <= 1.0f)
        y = a - a * a * (0.13519187f + 0.10321397f * a);
    else if (a <= 2.0f)
        y = ((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f;
    else if (a <= 3.0e38f)
        y = (a - 1.5091578f) / (a - 1.4908422f);
    else
        y = a == a ? 1.0f : 0.0f; // infinity saturates, NaN gives silence
    return x < 0.0f ? -y : y;
}

inline float SoftClip(float x)
{
    return SoftSaturation(x);
}

} // namespace Norvane::circuits
