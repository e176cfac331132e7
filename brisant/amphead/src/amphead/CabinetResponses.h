#pragma once
// The cabinet impulse responses of the amp head, compiled into the library
// (the tables are generated at build time by brisant/tools/make_cabinet_responses.cpp).
// Index = cabinet * 4 + microphone. Every response peaks at magnitude 0.966.
#include <cstdint>

namespace Norvane::Brisant {

struct CabinetResponse {
    const float* samples;
    int32_t length;
};

inline constexpr int kCabinetResponseCount = 16;

// For rates below 76000 Hz: 371 samples (response 8: 370).
extern const CabinetResponse kBaseRateResponses[kCabinetResponseCount];
// For 76000 Hz and above: 741 samples.
extern const CabinetResponse kDoubleRateResponses[kCabinetResponseCount];
// For 152000 Hz and above: 1482 samples.
extern const CabinetResponse kQuadRateResponses[kCabinetResponseCount];

} // namespace Norvane::Brisant
