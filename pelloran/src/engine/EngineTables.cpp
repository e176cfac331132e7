/*
 * Samples sine, tangent, power and pitch curves into static arrays and hands out descriptors that
 * point into them. GetSharedTables runs Build behind a once flag: the first caller does the work,
 * and a concurrent caller waits until it is finished. After that the arrays and descriptors are
 * only read.
 */
#include "engine/EngineTables.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace Norvane::Pelloran {

namespace {

struct TableStorage {
    float sine[kTableSize + 1];
    float exp512[kTableSize];
    float exp8[kTableSize];
    float exp10[kTableSize];
    float exp16[kTableSize];
    float exp64[kTableSize];
    float semitone[kSemitoneTableSize];
    float tan[kTableSize];
};

// Static storage: building the tables cannot fail.
TableStorage gStorage;
SharedTables gTables;
std::once_flag gOnce;

template <class F> LookupTable Fill(float* values, double lower, double upper, F&& f)
{
    // The upper end itself is not sampled: the last entry lies one step short of it, which keeps
    // the tangent finite, about 5215 at entry 8191.
    for (int32_t j = 0; j < kTableSize; ++j)
        values[j] = static_cast<float>(f(lower + (upper - lower) * j / kTableSize));
    return {values, kTableSize, static_cast<float>(lower), static_cast<float>(upper)};
}

void Build()
{
    const double pi = std::numbers::pi;
    gTables.sine = Fill(gStorage.sine, 0.0, 2.0 * pi, [](double x) { return std::sin(x); });
    // The descriptor's count stays 8192, so this entry lies just past it and gives an
    // interpolation from entry 8191 its next value.
    gStorage.sine[kTableSize] = gStorage.sine[0];
    gTables.exp512 = Fill(gStorage.exp512, -3.0, 3.0, [](double x) { return std::pow(512.0, x); });
    gTables.exp8 = Fill(gStorage.exp8, -3.0, 3.0, [](double x) { return std::pow(8.0, x); });
    gTables.exp64 = Fill(gStorage.exp64, -3.0, 3.0, [](double x) { return std::pow(64.0, x); });
    gTables.exp10 = Fill(gStorage.exp10, -3.0, 3.0, [](double x) { return std::pow(10.0, x); });
    gTables.exp16 = Fill(gStorage.exp16, -3.0, 3.0, [](double x) { return std::pow(16.0, x); });
    const double r = std::pow(2.0, 1.0 / 12.0);
    for (int32_t j = 0; j < kSemitoneTableSize; ++j)
        gStorage.semitone[j] = static_cast<float>(std::pow(r, j - kSemitoneCentre));
    // Here both ends are entries: entry 0 stands for -508 and entry 1016 for 508. Entry 520 holds
    // 2, an octave up.
    gTables.semitone = {gStorage.semitone, kSemitoneTableSize, static_cast<float>(-kSemitoneCentre),
                        static_cast<float>(kSemitoneTableSize - 1 - kSemitoneCentre)};
    gTables.tan = Fill(gStorage.tan, 0.0, pi / 2.0, [](double x) { return std::tan(x); });
}

} // namespace

const SharedTables& GetSharedTables()
{
    std::call_once(gOnce, Build);
    return gTables;
}

} // namespace Norvane::Pelloran
