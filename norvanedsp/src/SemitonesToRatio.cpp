#include "SemitonesToRatio.h"

#include <array>
#include <cmath>

namespace Norvane::dsp {

namespace {

constexpr int kLowest = -120;
constexpr int kEntries = 313;

std::array<float, kEntries> MakeTable()
{
    std::array<float, kEntries> table{};
    for (int k = 0; k < kEntries; ++k) {
        const double exact = std::pow(2.0, (k + kLowest) / 12.0);
        table[k] = static_cast<float>(std::round(exact * 1e6) / 1e6);
    }
    // The top entry as tabulated, a little below 2^16.
    table[kEntries - 1] = 65534.88f;
    return table;
}

// Built on first use, so a static initialiser elsewhere may call it safely.
const std::array<float, kEntries>& Ratios()
{
    static const std::array<float, kEntries> table = MakeTable();
    return table;
}

} // namespace

float SemitonesToRatio(float x)
{
    const std::array<float, kEntries>& ratios = Ratios();
    if (x > 192.0f)
        return ratios[kEntries - 1];
    if (!(x >= -120.0f)) // also a NaN
        return ratios[0];
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const int k = i - kLowest;
    if (k >= kEntries - 1)
        return ratios[kEntries - 1];
    return (1.0f - f) * ratios[k] + f * ratios[k + 1];
}

} // namespace Norvane::dsp
