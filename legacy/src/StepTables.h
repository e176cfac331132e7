#pragma once
// What the block-of-N engines share for their oscillators and oversampled
// stages: the three compiled-in band-limited unit steps, the exponent-table
// lookup with its guard entry, and the 2x half-band upsampler.
#include <cstdint>

namespace Norvane::Legacy {

// One band-limited unit step, oversampled `oversampling` entries per output
// sample, rising from 0 to 1 around entry `centre`.
struct StepTable {
    const float* values = nullptr;
    int32_t oversampling = 0;
    int32_t entries = 0;      // entries as generated
    int32_t centre = 0;       // entries / 2, before rounding down to even
    int32_t length = 0;       // entries rounded down to even
    int32_t taps = 0;         // length / oversampling: output samples one step spans
    int32_t halfTaps = 0;     // taps / 2
    int32_t quarter = 0;      // halfTaps / 2: how far an event may lag its detection
    int32_t quarterTicks = 0; // quarter x oversampling
    float tickSize = 0.0f;    // 1 / oversampling
};

// The step for a sample rate: up to 44.1 kHz 512 x, 16384 entries; up to
// 48 kHz 1024 x, 34950 entries; above 2048 x, 40400 entries. Read-only data,
// shared by every engine in the process.
const StepTable& SelectStepTable(float sampleRate);

// A view of an exponent table of `size` entries over lower .. upper, with one
// guard entry past the last that continues the table's rule.
struct ExpTableView {
    const float* table = nullptr;
    int32_t size = 0;
    int32_t last = 0; // size - 1
    float scale = 0.0f;
    float offset = 0.0f;
    float lower = 0.0f;
    float upper = 0.0f;
};

// Interpolated read: x at or above upper gives the last entry, at or below
// lower the first.
float LookupExp16(const ExpTableView& view, float x);

// 16^x over -3 .. 3, 8192 entries plus the guard; built once per process.
const ExpTableView& Exp16View();

// The 66 coefficients of the half-band low-pass shared by the 2x up- and
// down-samplers (symmetric; they sum to about 1.00632).
extern const double kHalfBand66[66];

// The 2x upsampler's delay line: a mirrored ring of 512 floats, written at p
// and p - 256, so the last 256 inputs always lie contiguously below p.
struct Upsampler2x {
    float line[512] = {};
    int32_t position = 256;
};

// Takes one input, hands out the two oversampled outputs that follow it
// (oldest first), from the 32 inputs before the newest.
void Upsample2x(Upsampler2x& line, float x, float out[2]);

} // namespace Norvane::Legacy
