/*
 * Compares the small building blocks of the effects with exact formulas or hand-worked samples.
 * The functions without state are swept over ranges that include their limits, infinities and NaN.
 * The delay line and the correction filter carry state, so the order of calls inside their tests
 * is part of what is checked.
 */
#include "CorrectionFilter.h"
#include "ExpTable.h"
#include "MirroredDelayLine.h"
#include "SemitonesToRatio.h"
#include "SilentStage.h"
#include "WrightOmega.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::dsp;

TEST(DspPrimitives, SemitonesToRatio)
{
    const struct {
        float semitones;
        float ratio;
        // A tolerance of 0 marks the clamped ends, which are fixed constants: 192 semitones give
        // 65534.88 and not 2^16 = 65536. NaN falls to the lower end.
        float tolerance;
    } cases[] = {
        {12.0f, 2.0f, 1e-6f},      {0.0f, 1.0f, 0.0f},         {-120.0f, 0.000977f, 0.0f},  {200.0f, 65534.88f, 0.0f},
        {192.0f, 65534.88f, 0.0f}, {-500.0f, 0.000977f, 0.0f}, {1.0f, 1.059463f, 1e-6f},    {0.5f, 1.0297315f, 1e-6f},
        {-0.5f, 0.970269f, 2e-3f}, {NAN, 0.000977f, 0.0f},     {INFINITY, 65534.88f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SemitonesToRatio(c.semitones), c.ratio, c.tolerance) << c.semitones;
    // The error is taken relative to the exact ratio, because the results span some 26 octaves.
    // The lowest one, 0.000977 against 2^-10, is already off by about 4.5e-4.
    for (int k = -120; k <= 191; ++k)
        EXPECT_NEAR(SemitonesToRatio(float(k)) / std::pow(2.0, k / 12.0), 1.0, 5e-4) << k;
}

TEST(DspPrimitives, MirroredDelayLineReads)
{
    MirroredDelayLine line;
    line.Resize(64);
    // 200 writes into 64 places leave the values 137 to 200, so linear reads follow 200 - delay:
    // 2.5 gives 197.5.
    for (int i = 1; i <= 200; ++i)
        line.Write(float(i)); // wraps the write position several times
    line.SetInterpolation(MirroredDelayLine::kLinear);
    EXPECT_EQ(line.Read(0.0f, 1.0f), 200.0f) << "the sample just written";
    EXPECT_FLOAT_EQ(line.Read(2.5f, 1.0f), 197.5f);
    EXPECT_FLOAT_EQ(line.Read(0.25f, 10.0f), 197.5f) << "delay is a times b";
    line.SetInterpolation(MirroredDelayLine::kThreePoint);
    EXPECT_EQ(line.Read(0.0f, 1.0f), 199.0f) << "three-point reads sit one sample later";
    EXPECT_FLOAT_EQ(line.Read(1.0f, 1.0f), 198.0f);
    line.SetInterpolation(MirroredDelayLine::kNone);
    // Without interpolation the fraction is dropped, so 3.9 reads the sample 3 back.
    EXPECT_EQ(line.Read(3.9f, 1.0f), 197.0f);
    line.SetInterpolation(MirroredDelayLine::kAllpass);
    EXPECT_FLOAT_EQ(line.Read(1.0f, 1.0f), 199.0f + 198.0f) << "(1 - f)(x[q] - y_prev) + x[q - 1]";
    // The allpass read remembers its last output, here 397, so the same call gives a different
    // result the second time: -198 + 198 = 0.
    EXPECT_FLOAT_EQ(line.Read(1.0f, 1.0f), (199.0f - 397.0f) + 198.0f);
    // Out-of-range delays stay inside the buffer.
    line.SetInterpolation(MirroredDelayLine::kThreePoint);
    for (float d : {-5.0f, 61.0f, 1e9f, NAN}) {
        const float y = line.Read(d, 1.0f);
        // These bounds are the oldest and newest samples held, so a read from elsewhere in memory
        // would most likely fall outside.
        EXPECT_TRUE(y >= 137.0f && y <= 200.0f) << d << " -> " << y;
    }
}

TEST(DspPrimitives, ExpTable)
{
    FillExpTable();
    // A second fill has to leave the table as it was.
    FillExpTable();
    const float* t = GetExpTable();
    // The entries are 4^x for x from -1 to 1, so index 0 holds 1/4 and index 8191 holds 4. Lookups
    // take x itself, and x = 0 falls between two entries, hence the tolerance.
    EXPECT_FLOAT_EQ(t[0], 0.25f);
    EXPECT_FLOAT_EQ(t[8191], 4.0f);
    EXPECT_NEAR(ExpTableLookup(t, 0.0f), 1.0f, 1e-3f);
    EXPECT_NEAR(ExpTableLookup(t, 0.5f), 2.0f, 1e-3f);
    EXPECT_NEAR(ExpTableLookup(t, -0.4f), std::pow(4.0f, -0.4f), 1e-3f);
    EXPECT_FLOAT_EQ(ExpTableLookup(t, 7.0f), 4.0f) << "index clamped";
    EXPECT_FLOAT_EQ(ExpTableLookup(t, -7.0f), 0.25f);
    EXPECT_FLOAT_EQ(ExpTableLookup(t, NAN), 0.25f);
}

TEST(DspPrimitives, CorrectionFilter)
{
    CorrectionFilter filter;
    RunInfo info;
    std::vector<float> x(32, 0.0f), y(32, 0.0f);
    for (int i = 0; i < 32; ++i)
        x[i] = float(i % 5) - 2.0f;
    const float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    info.frames = 32;
    filter.Run(in, out, info);
    EXPECT_EQ(x, y) << "off: unchanged";

    // Switched on: starts from silence, and an impulse gives the nine taps.
    filter.SetSwitch(1.0f);
    std::vector<float> impulse(12, 0.0f);
    impulse[0] = 1.0f;
    const float* ii[1] = {impulse.data()};
    std::vector<float> r(12);
    float* ro[1] = {r.data()};
    info.frames = 12;
    filter.Run(ii, ro, info);
    const float taps[9] = {0.014249048f, -0.05980679f, 0.2597721f,   -0.8253973f, 2.2223659f,
                           -0.8253973f,  0.2597721f,   -0.05980679f, 0.014249048f};
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(r[i], taps[i]) << i;
        sum += r[i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << "unity gain at 0 Hz";
    // Nine taps and no feedback: the response is over after the ninth sample.
    EXPECT_EQ(r[9], 0.0f);

    // In place, then off again: passes the input.
    std::vector<float> inPlace = x;
    float* p[1] = {inPlace.data()};
    info.frames = 32;
    // Input and output are the same array, so each sample has to be read before it is overwritten.
    filter.Run(p, p, info);
    EXPECT_NE(inPlace, x);
    filter.SetSwitch(0.0f);
    // The sizes are equal, so the copy reuses the storage and p still points at it.
    inPlace = x;
    filter.Run(p, p, info);
    EXPECT_EQ(inPlace, x);
}

TEST(DspPrimitives, WrightOmega)
{
    // omega(x) solves w + ln(w) = x; the approximation is within a few percent.
    for (double x = -6.5; x <= 25.0; x += 0.5) {
        // Newton's method needs a positive start because of the logarithm: x - ln(x) is close for
        // large x, e^x for small. Fifty rounds are ample to settle the reference value.
        double w = x > 1.0 ? x - std::log(x) : std::exp(x);
        for (int i = 0; i < 50; ++i)
            w -= (w + std::log(w) - x) / (1.0 + 1.0 / w);
        const float approx = WrightOmega(float(x));
        // Down here omega is close to 0, about 0.0015 at -6.5, so a relative error would say
        // little and an absolute bound is used.
        if (x < -2.0)
            EXPECT_NEAR(approx, w, 0.01) << x;
        else
            EXPECT_NEAR(approx / w, 1.0, 0.04) << x;
    }
    EXPECT_NEAR(WrightOmega(0.0f), 0.56714326f, 1e-7f);
    // Far below zero the approximation returns exactly 0, where the true value is about 0.0003.
    EXPECT_EQ(WrightOmega(-8.0f), 0.0f);
    EXPECT_FLOAT_EQ(WrightOmega(30.0f), 30.0f - std::log(30.0f));
}

// The silence check gives what the plain sample-by-sample definition gives,
// whatever the block length (the runs and the remainder) and wherever the one
// odd sample sits: values at and around the floor, either sign, infinities
// and NaN.
TEST(DspPrimitives, BlockIsSilentMatchesTheSampleBySampleDefinition)
{
    const float floor = kSilenceFloor;
    // nextafter gives the closest float above the floor, so these pairs test that the limit itself
    // still counts as silent.
    const float odd[] = {0.0f,   floor,      -floor, std::nextafter(floor, 1.0f), -std::nextafter(floor, 1.0f),
                         1.0f,   -1e30f,     1e-30f, INFINITY,                    -INFINITY,
                         NAN,    -NAN,       floor * 0.5f};
    // The lengths sit just below, at and just above 16, with 0 for the empty block.
    for (const int32_t frames : {0, 1, 15, 16, 17, 32, 63, 512}) {
        for (const float value : odd) {
            for (const int32_t at : {0, frames / 2, frames - 1}) {
                if (at < 0 || at >= frames)
                    continue;
                std::vector<float> x(static_cast<size_t>(frames), 0.5f * floor);
                x[static_cast<size_t>(at)] = value;
                // A comparison with NaN is false, so a NaN counts as sound, as do the infinities.
                const bool expected = std::fabs(value) <= floor;
                EXPECT_EQ(BlockIsSilent(x.data(), frames), expected) << frames << " frames, " << value << " at " << at;
            }
        }
        const std::vector<float> quiet(static_cast<size_t>(frames), -floor);
        EXPECT_TRUE(BlockIsSilent(quiet.data(), frames));
        // No magnitude can be at or below -1, so only the block without samples is silent.
        EXPECT_EQ(BlockIsSilent(quiet.data(), frames, -1.0f), frames == 0);
    }
}
