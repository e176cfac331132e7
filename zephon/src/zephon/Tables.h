#pragma once
// The lookup tables one engine builds at initialisation and hands to its
// modules: a sine, four exponents over -3 .. 3 and a tangent, each 8192
// entries with a guard entry that continues its rule.
#include "StepTables.h"

namespace Norvane::Zephon {

struct EngineTables {
    static constexpr int32_t kSize = 8192;

    float* sine = nullptr;     // sin(2 pi i / 8192); the guard repeats entry 0
    float* exp512 = nullptr;   // 512^x, x = -3 + 6 i / 8192
    float* exp8 = nullptr;     // 8^x
    float* exp10 = nullptr;    // 10^x
    float* exp16 = nullptr;    // 16^x
    float* tangent = nullptr;  // tan(pi / 2 x i / 8192), no guard
    Legacy::ExpTableView view512, view8, view10, view16;

    EngineTables() = default;
    ~EngineTables() { Free(); }
    EngineTables(const EngineTables&) = delete;
    EngineTables& operator=(const EngineTables&) = delete;

    // 0, or 1 with nothing held.
    int32_t Build();
    void Free();
};

} // namespace Norvane::Zephon
