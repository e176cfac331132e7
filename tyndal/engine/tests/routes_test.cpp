// Route evaluation by style, curve and sign, and the key windows.
#include "TyndalRoutes.h"

#include <gtest/gtest.h>

using namespace Tyndal;

namespace {

// Stored amount for a route amount of -1..1.
float Stored(float amount)
{
    return amount * 0.5f + 0.5f;
}

TEST(Routes, StylesCurvesAndSigns)
{
    TyndalRouteSources sources;
    sources.voice = sources.partialVoice = true;
    struct Case {
        int source, curve, style;
        float amount, sourceValue, base, scale, limit;
        bool bipolar;
        float expected;
    };
    const Case cases[] = {
        // Velocity to volume, scaling: follows velocity, or 1 - velocity with a negative amount.
        {kSourceVelocity, 0, 0, 1.0f, 0.3f, 0.8f, 1, 1, false, 0.8f * 0.3f},
        {kSourceVelocity, 0, 0, -1.0f, 0.3f, 0.8f, 1, 1, false, 0.8f * 0.7f},
        // Offsets add in units of the scale; negative ones may subtract.
        {9, 0, 1, 0.5f, 1.0f, 0.2f, 30, 30, false, 0.2f + 15.0f},
        {9, 0, 1, -0.5f, 0.1f, 10.0f, 30, 30, false, 10.0f - 1.5f},
        // Curves: signed square and cube of the amount.
        {9, 1, 1, -0.5f, 1.0f, 0.5f, 1, 0, true, 0.5f - 0.25f},
        {9, 2, 1, 0.5f, 1.0f, 0.0f, 8, 0, true, 1.0f},
        // Multiply scales the whole result.
        {9, 0, 2, 0.5f, 1.0f, 2.0f, 1, 0, false, 2.0f * 0.5f},
        // The limit clamps to 0..limit.
        {9, 0, 1, 1.0f, 1.0f, 0.9f, 1, 1, false, 1.0f},
        // Pitch bend is bipolar around its centre.
        {kSourceBend, 0, 1, 1.0f, 0.5f, 100.0f, 170.67f, 0, true, 100.0f},
        {kSourceBend, 0, 1, 1.0f, 1.0f, 100.0f, 170.67f, 0, true, 270.67f},
        {kSourceBend, 0, 1, 1.0f, 0.0f, 100.0f, 170.67f, 0, true, 100.0f - 170.67f},
    };
    for (const Case& c : cases) {
        sources.values[c.source] = c.sourceValue;
        const float amount = Stored(c.amount);
        TyndalRoute route{c.source, c.curve, c.style, &amount};
        EXPECT_NEAR(EvaluateRoutes(&route, 1, sources, c.base, c.scale, c.limit, c.bipolar), c.expected, 1e-4f)
            << "source " << c.source << " style " << c.style << " amount " << c.amount;
    }
    // No routes: the base unchanged; per-voice sources without a voice are skipped.
    EXPECT_EQ(EvaluateRoutes(nullptr, 0, sources, 0.6f, 1, 1, false), 0.6f);
    TyndalRouteSources none;
    none.values[kSourceVelocity] = 1.0f;
    const float full = Stored(1.0f);
    TyndalRoute velocity{kSourceVelocity, 0, 0, &full};
    EXPECT_EQ(EvaluateRoutes(&velocity, 1, none, 0.6f, 1, 1, false), 0.6f);
}

TEST(Routes, KeyWindows)
{
    TyndalKeyWindow w{};
    w.start = 40;
    w.in = 50;
    w.out = 70;
    w.end = 80;
    w.startEdge = 40;
    w.endEdge = 80;
    w.inSlope = 1.0f / 11.0f;
    w.outSlope = 1.0f / 11.0f;
    EXPECT_EQ(WindowFactor(39, w), 0.0f);
    EXPECT_FLOAT_EQ(WindowFactor(40, w), 1.0f / 11.0f);
    EXPECT_EQ(WindowFactor(60, w), 1.0f);
    EXPECT_FLOAT_EQ(WindowFactor(75, w), 1.0f - 5.0f / 11.0f);
    EXPECT_EQ(WindowFactor(81, w), 0.0f);
}

} // namespace
