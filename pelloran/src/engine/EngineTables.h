#pragma once
// The lookup tables that every module of every modular engine reads: built
// once per process, on first use, and never written again.
#include <cstdint>

namespace Norvane::Pelloran {

// A table of `count` entries of f(lower + (upper - lower) * j / count).
struct LookupTable {
    const float* values = nullptr;
    int32_t count = 0;
    float lower = 0.0f;
    float upper = 0.0f;
};

inline constexpr int32_t kTableSize = 8192;
inline constexpr int32_t kSemitoneTableSize = 1017;
inline constexpr int32_t kSemitoneCentre = 508;

struct SharedTables {
    LookupTable sine;     // sin(x), 0 .. 2 pi, one guard entry that repeats entry 0
    LookupTable exp512;   // 512^x, -3 .. 3
    LookupTable exp8;     // 8^x
    LookupTable exp10;    // 10^x
    LookupTable exp16;    // 16^x
    LookupTable exp64;    // 64^x
    LookupTable semitone; // entry j = 2^((j - 508) / 12), the keyboard pitch table
    LookupTable tan;      // tan(x), 0 .. pi/2
};

// Builds the tables on the first call (any thread); afterwards only reads.
const SharedTables& GetSharedTables();

} // namespace Norvane::Pelloran
