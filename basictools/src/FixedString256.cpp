#include "FixedString256.h"

#include <cmath>

namespace Norvane {

int NormalizedToIndex(float x, int n)
{
    if (n < 1 || std::isnan(x))
        return 0;
    const float product = static_cast<float>(n) * x;
    if (!(product < static_cast<float>(n)))
        return n - 1;
    const int i = static_cast<int>(product);
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

float IndexToNormalized(int i, int n)
{
    if (n == 1)
        return 0.0f;
    return static_cast<float>(i) / static_cast<float>(n - 1);
}

int NormalizedToRange(float x, int low, int high)
{
    const float v = static_cast<float>(high - low) * x + static_cast<float>(low);
    return v >= 0.0f ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f);
}

} // namespace Norvane
