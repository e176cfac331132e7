#pragma once
// Two routines that only the reed piano's chorus and phaser use: the factor
// 2^(x/12) for x from -120 to 192 from a table with linear interpolation,
// and an interpolating read of a delay line.

#include <cstdint>

namespace Norvane::Reed {

// 2^(x/12); 65534.88 above 192, 0.000977 below -120.
float TableFactor(float x);

// A read of the line at a fractional position behind newest (index of the
// newest sample; older samples at lower indices, the caller keeps room
// below): mode 1 all-pass, 3 three-point, 4 whole samples, 2 and any other
// linear. state: the all-pass's previous output.
float ReadDelay(int mode, const float* line, int32_t newest, float delay, float* state);

} // namespace Norvane::Reed
