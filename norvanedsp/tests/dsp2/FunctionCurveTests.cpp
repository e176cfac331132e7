// The function generator's curve: tension shapes, segment values, random
// displacements within their limits.
#include "generators/FunctionCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using Norvane::dsp::FunctionCurve;

namespace {

// Fills the points from index 0 in list order. Update, Evaluate and Randomize take the index of
// the last point, so a list of three pairs goes with 2. The list must fit the arrays of Points.
FunctionCurve::Points Ramp(std::initializer_list<std::pair<float, float>> xy)
{
    FunctionCurve::Points p;
    int k = 0;
    for (auto [x, y] : xy) {
        p.x[k] = x;
        p.y[k] = y;
        ++k;
    }
    return p;
}

} // namespace

TEST(FunctionCurve, TensionShapes)
{
    // Strong tensions hold one end over the segment.
    for (float p : {0.05f, 0.3f, 0.999f}) {
        EXPECT_FLOAT_EQ(FunctionCurve::TensionCurve(0, 0.2f, 1, 0.8f, p, 1000.0f), 0.2f) << p;
        EXPECT_FLOAT_EQ(FunctionCurve::TensionCurve(0, 0.2f, 1, 0.8f, p, -1000.0f), 0.8f) << p;
    }
    // Even the strongest early rise starts at the first level: the jump to 0.8 comes only after
    // position 0.
    EXPECT_FLOAT_EQ(FunctionCurve::TensionCurve(0, 0.2f, 1, 0.8f, 0.0f, -1000.0f), 0.2f);
    // A positive tension rises late, a negative one early; both meet the ends.
    EXPECT_LT(FunctionCurve::TensionCurve(0, 0, 1, 1, 0.5f, 4.0f), 0.5f);
    EXPECT_GT(FunctionCurve::TensionCurve(0, 0, 1, 1, 0.5f, -4.0f), 0.5f);
    EXPECT_NEAR(FunctionCurve::TensionCurve(0, 0, 1, 1, 1.0f, 4.0f), 1.0f, 1e-6);
    // Position 0.4 is halfway from 0.2 to 0.6, and a tension this close to 0 must come out nearly
    // straight.
    EXPECT_NEAR(FunctionCurve::TensionCurve(0.2f, 0, 0.6f, 1, 0.4f, 0.001f), 0.5f, 1e-3);
    // Both ends share x 0.5, so there is no width to divide by; the second level counts.
    EXPECT_FLOAT_EQ(FunctionCurve::TensionCurve(0.5f, 0.1f, 0.5f, 0.9f, 0.7f, 3.0f), 0.9f);
}

TEST(FunctionCurve, SegmentsAndTheLastPoint)
{
    FunctionCurve c;
    const auto p = Ramp({{0, 0}, {0.25f, 1}, {1, 0.5f}});
    c.Update(p, 2);
    c.Randomize(nullptr, 1.0f, p, 2);
    struct Case {
        float position, target;
        int next;
        float inSegment;
    };
    // A position on an inner point belongs to the segment that starts there, hence next 2 and 0 at
    // 0.25, while position 1 stays in the last segment. 0.625 is halfway from 0.25 to 1, giving
    // 0.75. Below 0 the first segment's slope of 4 runs on: -0.25 gives -1.
    for (const Case& k : {Case{0.0f, 0.0f, 1, 0.0f}, Case{0.125f, 0.5f, 1, 0.5f}, Case{0.25f, 1.0f, 2, 0.0f},
                          Case{0.625f, 0.75f, 2, 0.5f}, Case{1.0f, 0.5f, 2, 1.0f}, Case{-0.25f, -1.0f, 1, -1.0f}}) {
        const auto v = c.Evaluate(k.position, 2);
        EXPECT_FLOAT_EQ(v.target, k.target) << k.position;
        EXPECT_EQ(v.next, k.next) << k.position;
        EXPECT_FLOAT_EQ(v.inSegment, k.inSegment) << k.position;
    }

    // One point sits at x 1: its level holds everywhere.
    FunctionCurve single;
    const auto one = Ramp({{0.4f, 0.7f}});
    single.Update(one, 0);
    EXPECT_FLOAT_EQ(single.X(0), 1.0f);
    EXPECT_FLOAT_EQ(single.Evaluate(0.3f, 0).target, 0.7f);
    EXPECT_FLOAT_EQ(single.Evaluate(1.5f, 0).target, 0.7f);

    // A last point whose parameter is short of 1 still closes the curve at 1.
    FunctionCurve shortEnd;
    const auto s = Ramp({{0, 0}, {0.5f, 1.0f}});
    shortEnd.Update(s, 1);
    shortEnd.Randomize(nullptr, 1.0f, s, 1);
    // With the end moved from 0.5 to 1, position 0.5 is only halfway up.
    EXPECT_FLOAT_EQ(shortEnd.Evaluate(0.5f, 1).target, 0.5f);
    EXPECT_NEAR(shortEnd.Evaluate(0.9999f, 1).target, 1.0f, 1e-3);
}

TEST(FunctionCurve, TriangularDrawsStayInRangeAndPeakAtZero)
{
    EXPECT_FLOAT_EQ(FunctionCurve::Triangular(-0.2f, 0.6f, 0.0f), -0.2f);
    EXPECT_FLOAT_EQ(FunctionCurve::Triangular(-0.2f, 0.6f, 1.0f), 0.6f);
    EXPECT_FLOAT_EQ(FunctionCurve::Triangular(-0.2f, 0.6f, 0.25f), 0.0f); // the share below 0
    int nearZero = 0, nearEnds = 0;
    for (int i = 0; i < 1000; ++i) {
        const float v = FunctionCurve::Triangular(-0.5f, 0.5f, i / 999.0f);
        ASSERT_GE(v, -0.5f);
        ASSERT_LE(v, 0.5f);
        nearZero += std::fabs(v) < 0.1f;
        nearEnds += std::fabs(v) > 0.4f;
    }
    // A triangle over this range puts about 36% of the draws within 0.1 of zero and 4% beyond 0.4;
    // an even spread would give 20% for both and fail.
    EXPECT_GT(nearZero, 4 * nearEnds);
}

TEST(FunctionCurve, RandomDisplacementsKeepTheirLimits)
{
    auto p = Ramp({{0, 0.1f}, {0.2f, 0.9f}, {0.35f, 0.0f}, {0.7f, 1.0f}, {1, 0.5f}});
    for (int k = 0; k < 5; ++k) {
        p.randomX[k] = 1.0f;
        p.randomY[k] = 1.0f;
    }
    std::mt19937 rng(5489);
    FunctionCurve c;
    c.Update(p, 4);
    bool moved = false;
    for (int round = 0; round < 200; ++round) {
        c.Randomize(&rng, 1.0f, p, 4);
        c.Update(p, 4);
        EXPECT_EQ(c.RandomX(0), 0.0f);
        EXPECT_EQ(c.RandomX(4), 0.0f);
        // The last point takes the first one's displacement, cut to the room around its own level
        // of 0.5: 0.7 would become 0.5.
        EXPECT_FLOAT_EQ(c.RandomY(4), std::clamp(c.RandomY(0), -0.5f, 0.5f));
        for (int k = 0; k <= 4; ++k) {
            ASSERT_GE(c.Y(k), 0.0f);
            ASSERT_LE(c.Y(k), 1.0f);
            if (k > 0) {
                // Neighbours may meet but not cross.
                ASSERT_GE(c.X(k), c.X(k - 1)) << "round " << round << " point " << k;
            }
            // Without this the limits would also hold for a curve that never moves.
            moved = moved || c.RandomX(k) != 0.0f;
        }
        // The cached slopes follow the displaced points.
        for (int k = 0; k < 4; ++k) {
            // Points that nearly meet are left out, as dividing by so small a width magnifies
            // rounding.
            if (c.X(k + 1) - c.X(k) > 1e-3f) {
                ASSERT_NEAR(c.Slope(k), (c.Y(k + 1) - c.Y(k)) / (c.X(k + 1) - c.X(k)), 1e-2);
            }
        }
    }
    EXPECT_TRUE(moved);

    // No amount, no displacement.
    c.Randomize(&rng, 0.0f, p, 4);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(c.RandomX(k), 0.0f);
        EXPECT_EQ(c.RandomY(k), 0.0f);
    }
    // No Update follows the last Randomize, so Randomize itself has to bring the slope back to
    // (0.9 - 0.1) / 0.2 = 4.
    EXPECT_FLOAT_EQ(c.Slope(0), 0.8f / 0.2f);
}
