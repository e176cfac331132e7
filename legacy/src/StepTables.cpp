/*
 * Supplies the step table for a sample rate, an interpolated power-of-16 lookup and a 2x
 * upsampler. The geometry of the three step tables is worked out once and the selector only picks
 * among them. The power table is filled on the first request for its view, which callers then hand
 * to the lookup. The upsampler's state lives in the caller's object, so each signal needs its own.
 */
#include "StepTables.h"

#include <cmath>
#include <mutex>

namespace Norvane::Legacy {

// Generated at build time by StepTableGenerator.
extern const float kStepTable512[16384];
extern const float kStepTable1024[34950];
extern const float kStepTable2048[40400];

namespace {

StepTable Geometry(const float* values, int32_t oversampling, int32_t entries)
{
    StepTable t;
    t.values = values;
    t.oversampling = oversampling;
    t.entries = entries;
    t.centre = entries / 2;
    t.length = entries & ~1;
    // The divisions truncate: 34950 entries at 1024 give 34 taps, halfTaps 17, quarter 8 and
    // quarterTicks 8192.
    t.taps = t.length / oversampling;
    t.halfTaps = t.taps / 2;
    t.quarter = t.halfTaps / 2;
    t.quarterTicks = t.quarter * oversampling;
    t.tickSize = 1.0f / static_cast<float>(oversampling);
    return t;
}

const StepTable kTables[3] = {
    Geometry(kStepTable512, 512, 16384),
    Geometry(kStepTable1024, 1024, 34950),
    Geometry(kStepTable2048, 2048, 40400),
};

constexpr int32_t kExpSize = 8192;
float gExp16[kExpSize + 1];
ExpTableView gExp16View;
std::once_flag gExp16Once;

} // namespace

// Both limits are inclusive: 48000 still takes the second table, anything above it the third.
const StepTable& SelectStepTable(float sampleRate)
{
    if (sampleRate <= 44100.0f)
        return kTables[0];
    if (sampleRate <= 48000.0f)
        return kTables[1];
    return kTables[2];
}

float LookupExp16(const ExpTableView& view, float x)
{
    if (x >= view.upper)
        return view.table[view.last];
    if (x <= view.lower)
        return view.table[0];
    const float p = x * view.scale + view.offset;
    int32_t i = static_cast<int32_t>(p);
    // Keeps i + 1 inside the table, whose 8193rd entry exists for this interpolation, even if p
    // rounds up to 8192. For x = 0, p is 4096 and the result 16^0 = 1.
    if (i > view.last)
        i = view.last;
    const float u = p - static_cast<float>(i);
    return (1.0f - u) * view.table[i] + u * view.table[i + 1];
}

const ExpTableView& Exp16View()
{
    // Concurrent first callers wait here until the table and its view are complete.
    std::call_once(gExp16Once, [] {
        for (int32_t j = 0; j <= kExpSize; ++j)
            gExp16[j] = static_cast<float>(std::pow(16.0, -3.0 + 6.0 * j / kExpSize));
        ExpTableView& v = gExp16View;
        v.table = gExp16;
        v.size = kExpSize;
        v.last = kExpSize - 1;
        v.lower = -3.0f;
        v.upper = 3.0f;
        v.scale = static_cast<float>(kExpSize) / (v.upper - v.lower);
        v.offset = -static_cast<float>(kExpSize) * v.lower / (v.upper - v.lower);
    });
    return gExp16View;
}

const double kHalfBand66[66] = {
    -0.000404386, -0.000726231, 4.83662e-05, 0.00185822, 0.00247612, 0.00029558,  -0.00217639, -0.000864608,
    0.00299428,   0.00298725,   -0.00242005, -0.00513121, 0.000826966, 0.00728082, 0.00237858,  -0.00844812,
    -0.00701133,  0.00780981,   0.0126822,   -0.00440607, -0.0184736,  -0.00255584, 0.0230506,  0.0137315,
    -0.0245846,   -0.0298017,   0.0204749,   0.0523947,   -0.00572614, -0.0882307, -0.0374637,  0.185832,
    0.404465,     0.404465,     0.185832,    -0.0374637,  -0.0882307,  -0.00572614, 0.0523947,  0.0204749,
    -0.0298017,   -0.0245846,   0.0137315,   0.0230506,   -0.00255584, -0.0184736, -0.00440607, 0.0126822,
    0.00780981,   -0.00701133,  -0.00844812, 0.00237858,  0.00728082,  0.000826966, -0.00513121, -0.00242005,
    0.00298725,   0.00299428,   -0.000864608, -0.00217639, 0.00029558, 0.00247612,  0.00185822, 4.83662e-05,
    -0.000726231, -0.000404386,
};

void Upsample2x(Upsampler2x& u, float x, float out[2])
{
    // Each sample is stored twice, 256 apart, so the window below is always contiguous and needs
    // no wrapping. This requires position to start between 256 and 511.
    u.line[u.position] = x;
    u.line[u.position - 256] = x;
    if (++u.position == 512)
        u.position = 256;
    const float* w = u.line + u.position - 33; // w[0] oldest .. w[31] one before the newest
    double a = 0.0, b = 0.0;
    for (int32_t i = 0; i < 32; ++i) {
        // Odd taps form the first output and even taps the second. The window ends one before the
        // newest sample, so x first counts at the next call.
        a += static_cast<double>(w[i]) * kHalfBand66[63 - 2 * i];
        b += static_cast<double>(w[i]) * kHalfBand66[64 - 2 * i];
    }
    // Each set of taps sums to about one half; doubling restores the input's level.
    out[0] = 2.0f * static_cast<float>(a);
    out[1] = 2.0f * static_cast<float>(b);
}

} // namespace Norvane::Legacy
