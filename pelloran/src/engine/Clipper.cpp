/*
 * Saturates a voice channel in place at twice its sample rate. ClipperProcess upsamples each input
 * to two values, bends both with the shared arctangent table, and filters them back to one output
 * through a 66-tap half-band. ClipperAllocate must run first, because processing leaves the
 * samples untouched while the table pointer is null. The upsampler line, ring and write position
 * carry each channel's state between blocks.
 */
#include "engine/Clipper.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace Norvane::Pelloran {

namespace {

constexpr int32_t kTableSize = 16384;
float gTable[kTableSize];
std::once_flag gTableOnce;

float Shape(const float* t, float v)
{
    if (v >= 10.0f)
        return t[kTableSize - 1];
    if (v < -10.0f)
        return t[0];
    // A sample that is not a number reads no place of the table: the curve's
    // centre, silence.
    if (v != v)
        return 0.0f;
    // Maps -10..10 onto the table: v = 1 gives p = 9011.2, so entries 9011 and 9012 blend 0.8 to
    // 0.2, close to atan(1).
    const float p = v * 819.2f + 8192.0f;
    const int32_t i = static_cast<int32_t>(p);
    const float f = p - static_cast<float>(i);
    const int32_t next = i + 1 < kTableSize ? i + 1 : kTableSize - 1;
    return (1.0f - f) * t[i] + f * t[next];
}

} // namespace

const float* ClipperTable()
{
    std::call_once(gTableOnce, [] {
        for (int32_t i = 0; i < kTableSize; ++i)
            gTable[i] = static_cast<float>(std::atan((i - 8192) * 20.0 / 16384.0));
    });
    return gTable;
}

void ClipperConstruct(Clipper* c)
{
    *c = Clipper{};
}

int32_t ClipperAllocate(Clipper* c)
{
    c->table = ClipperTable();
    for (int32_t ch = 0; ch < 2; ++ch) {
        c->up[ch] = Legacy::Upsampler2x{};
        std::memset(c->down[ch], 0, sizeof(c->down[ch]));
        c->downPosition[ch] = 256;
    }
    return 0;
}

void ClipperClear(Clipper* c, int32_t ch)
{
    if (ch < 0 || ch > 1)
        return;
    std::memset(c->up[ch].line, 0, sizeof(c->up[ch].line));
    std::memset(c->down[ch], 0, sizeof(c->down[ch]));
}

void ClipperProcess(Clipper* c, float* x, int32_t count, int32_t ch)
{
    if (ch < 0 || ch > 1 || !c->table)
        return;
    float* down = c->down[ch];
    int32_t a = c->downPosition[ch];
    for (int32_t n = 0; n < count; ++n) {
        float y[2];
        Legacy::Upsample2x(c->up[ch], x[n], y);
        for (float v : y) {
            const float s = Shape(c->table, v);
            down[a] = s;
            // The copy 256 places lower keeps the last 66 values contiguous after a wrap: at a =
            // 256 the filter reads 190 to 255.
            down[a - 256] = s;
            ++a;
        }
        if (a == 512)
            a = 256;
        const float* d = down + a - 66; // d[65] the newest
        double sum = 0.0;
        for (int32_t m = 0; m < 66; ++m)
            sum += Legacy::kHalfBand66[65 - m] * d[m];
        x[n] = static_cast<float>(sum);
    }
    c->downPosition[ch] = a;
}

} // namespace Norvane::Pelloran
