// Table-driven math and the noise generators.
#include "TyndalMath.h"
#include "TyndalNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Tyndal;

namespace {

TEST(TyndalMath, Exp2)
{
    struct Case {
        float x;
        double expected;
    };
    const Case cases[] = {{0.0f, 1.0},     {0.5f, std::sqrt(2.0)}, {-16.0f, std::ldexp(1.0, -16)},
                          {20.0f, 1048576.0}, {-20.0f, std::ldexp(1.0, -20)}, {16.5f, std::exp2(16.5)},
                          {-16.5f, std::exp2(-16.5)}, {3.25f, std::exp2(3.25)}, {-0.001f, std::exp2(-0.001)}};
    // Checks the quotient, so the tolerance is relative and equally strict at 2^-20 and 2^20. 6e-7
    // is about five float steps at 1.
    for (const Case& c : cases)
        EXPECT_NEAR(Exp2(c.x) / c.expected, 1.0, 6e-7) << c.x;
    // Anything finite comes back finite; nothing loops for long.
    const float extremes[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 200.0f, -200.0f};
    for (float x : extremes) {
        // 2^200 does not fit in a float, so large arguments have to saturate at a finite value,
        // and very negative ones end at exactly 0.
        const float y = Exp2(x);
        EXPECT_TRUE(std::isfinite(y)) << x;
        EXPECT_GE(y, 0.0f) << x;
    }
    EXPECT_GT(Exp2(1e30f), 1e38f);
    EXPECT_EQ(Exp2(-1e30f), 0.0f);
}

TEST(TyndalMath, Log2)
{
    // -100 is the answer for zero, negative and NaN arguments. It is not the lowest result: the
    // smallest denormal, 2^-149, gives about -149.
    EXPECT_EQ(Log2(0.0f), -100.0f);
    EXPECT_EQ(Log2(8.0f), 3.0f);
    EXPECT_EQ(Log2(1.0f), 0.0f);
    EXPECT_NEAR(Log2(3.0f), std::log2(3.0), 2e-6);
    EXPECT_NEAR(Log2(0.1f), std::log2(0.1), 2e-6);
    // The result is near -99.7, where neighbouring floats are about 7.6e-6 apart, so the tolerance
    // has to be wider than the 2e-6 above.
    EXPECT_NEAR(Log2(1e-30f), std::log2(1e-30), 2e-5);
    // Arguments that would make the normalisation loops run forever.
    EXPECT_EQ(Log2(-1.0f), -100.0f);
    EXPECT_EQ(Log2(std::numeric_limits<float>::quiet_NaN()), -100.0f);
    EXPECT_EQ(Log2(-std::numeric_limits<float>::infinity()), -100.0f);
    EXPECT_EQ(Log2(std::numeric_limits<float>::infinity()), 128.0f);
    EXPECT_NEAR(Log2(std::numeric_limits<float>::denorm_min()), -149.0, 1e-4);
}

TEST(TyndalMath, CurvesPanAndCoefficients)
{
    EXPECT_FLOAT_EQ(TimeCurveAt(0.6f), 1.0f);
    EXPECT_FLOAT_EQ(TimeCurveAt(1.0f), 30.0f);
    EXPECT_FLOAT_EQ(TimeCurveAt(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(LevelCurveAt(0.8f), 0.5f);
    EXPECT_FLOAT_EQ(LevelCurveAt(0.32f), 0.08f);
    // Arguments above 1 are held at the curve's end.
    EXPECT_FLOAT_EQ(LevelCurveAt(2.0f), 1.0f);

    EXPECT_EQ(PanLeft(0.0f), 1.0);
    EXPECT_EQ(PanRight(0.0f), 0.0);
    EXPECT_EQ(PanLeft(1.0f), 0.0);
    EXPECT_EQ(PanRight(1.0f), 1.0);
    // The pan law keeps power constant: in the middle both sides are sqrt(0.5), and their squares
    // add up to 1. Positions below 0 act as 0.
    EXPECT_NEAR(PanLeft(0.5f), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(PanLeft(0.5f), PanRight(0.5f), 1e-12);
    EXPECT_EQ(PanLeft(-3.0f), 1.0);

    const MathTables& t = Tables();
    // The table spans one cycle in 65536 steps: 8192 is an eighth of it, 45 degrees, and 49152 is
    // three quarters, where the sine is -1.
    EXPECT_NEAR(t.sine[8192], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(t.sine[49152], -1.0, 1e-15);
    // Zero has no set bit and gets 12, one more than the largest count, 11 for 2048. The noise
    // generator's row numbers follow the same pattern.
    EXPECT_EQ(t.trailingZeros[0], 12);
    EXPECT_EQ(t.trailingZeros[1], 0);
    EXPECT_EQ(t.trailingZeros[2048], 11);
    EXPECT_EQ(t.trailingZeros[12], 2);

    const float c = OnePoleCoefficient(30.0f, 44100.0f);
    // With w = 2 * pi * 30, about 188.5, the coefficient is w / (w + rate), here about 0.00426.
    EXPECT_NEAR(c, 2 * M_PI * 30 / (2 * M_PI * 30 + 44100), 1e-7);
}

TEST(TyndalNoise, RowUpdatePattern)
{
    TyndalNoise noise(12345);
    noise.SetSampleRate(44100.0f);
    int row = -1;
    noise.Sample(&row);
    // A low counter of zero passes the choice to the high rows, which start at 12, and a high
    // counter of zero adds another 12.
    EXPECT_EQ(row, 24); // both counters start at zero
    const int low[] = {0, 1, 0, 2, 0, 1, 0, 3};
    for (int expected : low) {
        noise.Sample(&row);
        EXPECT_EQ(row, expected);
    }
    // Row k of the low counter changes every 2^(k+1) samples; every 4096th
    // sample goes to the high counter's rows.
    for (int n = 9; n < 3 * 4096 + 5; ++n) {
        noise.Sample(&row);
        const int expected = (n & 0xFFF) ? __builtin_ctz(static_cast<unsigned>(n & 0xFFF))
                                         : 12 + __builtin_ctz(static_cast<unsigned>(n >> 12));
        ASSERT_EQ(row, expected) << n;
    }
    // The running sum is the sum of the rows.
    long long sum = 0;
    for (int r : noise.rows)
        sum += r;
    EXPECT_EQ(sum, noise.sum);
}

TEST(TyndalNoise, GainsDecideWhatIsAdded)
{
    std::vector<float> ring(kNoiseRingSize);
    for (int i = 0; i < kNoiseRingSize; ++i)
        ring[i] = 0.25f * static_cast<float>(i % 7);
    const std::vector<float> original = ring;

    TyndalNoise left(1), right(2);
    left.SetSampleRate(48000.0f);
    right.SetSampleRate(48000.0f);
    // Both gains are still zero, so the ring has to stay identical bit for bit.
    left.AddTo(ring.data(), 4000, 512);
    right.AddTo(ring.data(), 0, 4096);
    EXPECT_EQ(std::memcmp(ring.data(), original.data(), ring.size() * sizeof(float)), 0);

    // The gain smoother moves towards 0.5 in 1 ms ticks; the added noise grows,
    // wraps at the ring's end and stays within the gain reached.
    left.gain.Configure(48, OnePoleCoefficient(10.0f, 48000.0f));
    left.gain.SetTarget(0.5f);
    EXPECT_TRUE(left.gain.Running());
    left.AddTo(ring.data(), 4090, 96);
    EXPECT_GT(left.gain.value, 0.0f);
    EXPECT_LT(left.gain.value, 0.5f);
    double energyEarly = 0, energyLate = 0;
    for (int n = 0; n < 96; ++n) {
        const int pos = (4090 + n) % kNoiseRingSize;
        const double added = ring[pos] - original[pos];
        EXPECT_LE(std::fabs(added), 0.25) << n;
        (n < 24 ? energyEarly : energyLate) += added * added;
    }
    EXPECT_GT(energyLate, 0.0);
    EXPECT_GT(energyLate, energyEarly);
    // Six samples fit before the ring's end at 4096 and the other 90 wrap to positions 0 to 89, so
    // 90 to 4089 must be untouched.
    for (int pos = 96 - 6; pos < 4090; ++pos)
        ASSERT_EQ(ring[pos], original[pos]) << pos;
}

} // namespace
