#pragma once
// Approximation of the Wright omega function, used by the diode clipper model.
#include <cmath>

namespace Norvane::dsp {

inline float WrightOmega(float x)
{
    if (x > 20.0f)
        return x - std::log(x);
    if (x < -7.0f)
        return 0.0f;
    float b;
    if (x > 0.0f)
        b = ((0.00014539552f - 1.6799623e-6f * x) * x - 0.004629406f) * x + 0.07086761f;
    else
        b = ((0.000116507035f - 1.7108663e-5f * x) * x + 0.008224752f) * x + 0.08612126f;
    return (b * x + 0.36189625f) * x + 0.56714326f;
}

} // namespace Norvane::dsp
