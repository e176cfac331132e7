#pragma once
// The saturation stage behind the clip switches: an arctangent curve at
// twice the sample rate, for two channels (voices 0 and 1 of its owner).
#include "StepTables.h"

#include <cstdint>

namespace Norvane::Pelloran {

struct Clipper {
    Legacy::Upsampler2x up[2];
    float down[2][512] = {}; // mirrored rings of oversampled values
    int32_t downPosition[2] = {256, 256};
    const float* table = nullptr;
};

// The process-wide arctangent table: 16384 entries atan((i - 8192) * 20 / 16384),
// built once on first use by any thread, then only read.
const float* ClipperTable();

void ClipperConstruct(Clipper* clipper);
// 0; takes the shared table.
int32_t ClipperAllocate(Clipper* clipper);
// Clears one channel's histories; positions stay.
void ClipperClear(Clipper* clipper, int32_t channel);
// Saturates count samples in place for channel 0 or 1; others pass.
void ClipperProcess(Clipper* clipper, float* samples, int32_t count, int32_t channel);

} // namespace Norvane::Pelloran
