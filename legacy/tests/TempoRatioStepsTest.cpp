/*
 * Checks a staircase of sixteenths: floor(16x) from 0 to 6 gives -8 to -2, and from 7 to 15 gives
 * 1 to 9, with inputs outside 0 to 1 held at the ends.
 */
#include "TempoRatioSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Norvane::Legacy::TempoRatioSteps;

TEST(TempoRatioSteps, StepEdgesAndEnds)
{
    struct Case {
        float x;
        float expected;
    };
    // The largest float below 0.5 must still fall on the lower step.
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    const Case cases[] = {
        {-0.5f, -8.0f},  {0.0f, -8.0f},     {0.0624f, -8.0f}, {0.0625f, -7.0f}, {0.4374f, -2.0f},
        {0.4375f, 1.0f}, {belowHalf, 1.0f}, {0.5f, 2.0f},     {0.5625f, 3.0f},  {0.9374f, 8.0f},
        {0.9375f, 9.0f}, {1.0f, 9.0f},      {2.0f, 9.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TempoRatioSteps(c.x), c.expected) << "x = " << c.x;
}

TEST(TempoRatioSteps, NeverZeroOrMinusOne)
{
    for (int i = -100; i <= 1100; ++i) {
        const float y = TempoRatioSteps(static_cast<float>(i) / 1000.0f);
        EXPECT_NE(y, 0.0f);
        EXPECT_NE(y, -1.0f);
        EXPECT_EQ(y, std::trunc(y));
    }
}
