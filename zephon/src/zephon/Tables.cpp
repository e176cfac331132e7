/*
 * Computes the sine, exponential and tangent lookup tables in heap memory that EngineTables owns.
 * Build drops any earlier tables, then fills a complete new set or frees everything and returns 1.
 */
#include "zephon/Tables.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace Norvane::Zephon {

namespace {

// x * scale + offset is the table position of x: with scale 1365.33 and offset 4096, x = 0 lands
// on entry 4096, which holds 1. If the allocation fails, view is left as it was.
float* ExpTable(double base, Legacy::ExpTableView& view)
{
    const int32_t n = EngineTables::kSize;
    float* t = static_cast<float*>(std::malloc(sizeof(float) * (n + 1)));
    if (!t)
        return nullptr;
    for (int32_t i = 0; i <= n; ++i)
        t[i] = static_cast<float>(std::pow(base, -3.0 + 6.0 * i / n));
    view.table = t;
    view.size = n;
    view.last = n - 1;
    view.lower = -3.0f;
    view.upper = 3.0f;
    view.scale = static_cast<float>(n) / (view.upper - view.lower);
    view.offset = -static_cast<float>(n) * view.lower / (view.upper - view.lower);
    return t;
}

} // namespace

int32_t EngineTables::Build()
{
    Free();
    const int32_t n = kSize;
    constexpr double kPi = 3.14159265358979323846;
    sine = static_cast<float*>(std::malloc(sizeof(float) * (n + 1)));
    tangent = static_cast<float*>(std::malloc(sizeof(float) * n));
    exp512 = ExpTable(512.0, view512);
    exp8 = ExpTable(8.0, view8);
    exp10 = ExpTable(10.0, view10);
    exp16 = ExpTable(16.0, view16);
    if (!sine || !tangent || !exp512 || !exp8 || !exp10 || !exp16) {
        Free();
        return 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        sine[i] = static_cast<float>(std::sin(2.0 * kPi * i / n));
        // Entry 8192 would fall on the pole at pi / 2, so the table ends at 8191 with about 5215.
        tangent[i] = static_cast<float>(std::tan(kPi / 2.0 * i / n));
    }
    sine[n] = sine[0];
    return 0;
}

void EngineTables::Free()
{
    for (float** t : {&sine, &exp512, &exp8, &exp10, &exp16, &tangent}) {
        std::free(*t);
        *t = nullptr;
    }
    // The views point into the tables just freed, so they are reset too.
    view512 = view8 = view10 = view16 = Legacy::ExpTableView{};
}

} // namespace Norvane::Zephon
