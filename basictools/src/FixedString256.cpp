#include "FixedString256.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Norvane {

int NormalizedToIndex(float x, int n)
{
    if (n < 1)
        return 0;
    const float product = static_cast<float>(n) * x;
    // Compare before converting: a float outside the int range (or NaN) must
    // not reach the cast.
    if (!(product > 0.0f))
        return 0;
    if (!(product < static_cast<float>(n)))
        return n - 1;
    return static_cast<int>(product);
}

float IndexToNormalized(int i, int n)
{
    if (n == 1)
        return 0.0f;
    return static_cast<float>(i) / static_cast<float>(n - 1);
}

int NormalizedToRange(float x, int low, int high)
{
    const float v = static_cast<float>(static_cast<int64_t>(high) - low) * x + static_cast<float>(low);
    const float rounded = v >= 0.0f ? v + 0.5f : v - 0.5f;
    // NaN and values outside the int range must not reach the cast.
    if (std::isnan(rounded))
        return low;
    if (rounded >= 2147483648.0f)
        return INT_MAX;
    if (rounded <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(rounded);
}

} // namespace Norvane
