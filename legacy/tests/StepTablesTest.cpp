// The shared step tables, the exponent lookup and the 2x upsampler.
#include "StepTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::Legacy;

TEST(StepTables, GeometryByRateAndShape)
{
    struct Case {
        float rate;
        int32_t oversampling, entries, taps, quarter, centre;
    };
    // The rates 44100 and 44100.5 pin the first boundary: the lower one still takes the 512 table,
    // the next already the 1024 one.
    const Case cases[] = {
        {22050.0f, 512, 16384, 32, 8, 8192},     {44100.0f, 512, 16384, 32, 8, 8192},
        {44100.5f, 1024, 34950, 34, 8, 17475},   {48000.0f, 1024, 34950, 34, 8, 17475},
        {88200.0f, 2048, 40400, 19, 4, 20200},   {192000.0f, 2048, 40400, 19, 4, 20200},
    };
    for (const Case& c : cases) {
        const StepTable& t = SelectStepTable(c.rate);
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(t.oversampling, c.oversampling);
        EXPECT_EQ(t.entries, c.entries);
        // Clearing the lowest bit rounds an odd count down to even; the counts listed here are
        // even already.
        EXPECT_EQ(t.length, c.entries & ~1);
        EXPECT_EQ(t.taps, c.taps);
        // Integer division: 19 taps give 9.
        EXPECT_EQ(t.halfTaps, c.taps / 2);
        EXPECT_EQ(t.quarter, c.quarter);
        EXPECT_EQ(t.quarterTicks, c.quarter * c.oversampling);
        EXPECT_EQ(t.centre, c.centre);
        EXPECT_FLOAT_EQ(t.tickSize, 1.0f / static_cast<float>(c.oversampling));

        // From 0 to 1, half way at the centre; away from the transition it
        // only ripples a little about 0 and 1, and the rise itself is
        // monotonic.
        EXPECT_NEAR(t.values[0], 0.0f, 1e-4f);
        EXPECT_NEAR(t.values[t.entries - 1], 1.0f, 1e-4f);
        EXPECT_NEAR(t.values[t.centre], 0.5f, 0.01f);
        float lowest = 0.0f, highest = 0.0f;
        for (int32_t j = 0; j < t.entries; ++j) {
            lowest = std::fmin(lowest, t.values[j]);
            highest = std::fmax(highest, t.values[j]);
        }
        EXPECT_GT(lowest, -0.1f);
        EXPECT_LT(highest, 1.1f);
        // Half an input sample on either side of the centre. With 512 ticks this checks entries
        // 7936 to 8448, and ASSERT stops at the first drop instead of reporting each one.
        const int32_t rise = t.oversampling / 2;
        for (int32_t j = t.centre - rise; j < t.centre + rise; ++j)
            ASSERT_LE(t.values[j], t.values[j + 1]) << j;
    }
}

TEST(StepTables, LookupExp16EndsGuardAndInterpolation)
{
    // The table spans 16^x for x from -3 to 3: the index is x * scale + offset, so 0 lands on
    // entry 4096. Inputs outside are held at the ends, and 3.0, which would give 8192, reads entry
    // 8191.
    const ExpTableView& v = Exp16View();
    EXPECT_EQ(v.size, 8192);
    EXPECT_FLOAT_EQ(v.scale, 8192.0f / 6.0f);
    EXPECT_FLOAT_EQ(v.offset, 4096.0f);
    EXPECT_FLOAT_EQ(LookupExp16(v, -5.0f), v.table[0]);
    EXPECT_FLOAT_EQ(LookupExp16(v, 3.0f), v.table[8191]);
    EXPECT_NEAR(LookupExp16(v, 0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(LookupExp16(v, 0.25f), 2.0f, 2e-4f);
    EXPECT_NEAR(LookupExp16(v, -1.0f), 1.0f / 16.0f, 1e-5f);
    // The guard continues the rule, so the last interval interpolates.
    EXPECT_NEAR(v.table[8192], 4096.0f, 0.5f);
    // The index here is about 8191.86, so the result lies between the last entry and the guard,
    // below the guard's 4096.
    EXPECT_LT(LookupExp16(v, 2.9999f), 4096.0f);
}

TEST(StepTables, Upsample2xPassesA1kHzSine)
{
    // The line carries filter state from call to call, so one signal needs one line, fed in order.
    // Each input sample yields two outputs.
    Upsampler2x line;
    const double rate = 44100.0;
    double peak = 0.0;
    for (int32_t n = 0; n < 8820; ++n) {
        float out[2];
        Upsample2x(line, static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * n / rate)), out);
        // The first tenth of a second is left out so that the onset of the sine cannot set the
        // peak.
        if (n > 4410)
            peak = std::fmax(peak, std::fmax(std::fabs(out[0]), std::fabs(out[1])));
    }
    // A tolerance of 0.1 dB allows a peak of roughly 0.989 to 1.012.
    EXPECT_NEAR(20.0 * std::log10(peak), 0.0, 0.1);

    // Silence in, silence out; the ring keeps wrapping.
    Upsampler2x quiet;
    for (int32_t n = 0; n < 2000; ++n) {
        float out[2];
        Upsample2x(quiet, 0.0f, out);
        ASSERT_EQ(out[0], 0.0f);
        ASSERT_EQ(out[1], 0.0f);
    }
}

} // namespace
