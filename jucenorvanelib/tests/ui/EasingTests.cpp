// The easing curves: their ends, the overshoot of the back curves, the bounce
// parabolas meeting at their breakpoints, and the lookup by name.
#include "DeclarativeUI/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::JuceNorvaneLib;

// Checks ComputeEasing against values worked out by hand, choosing a curve by its number or by the
// number EasingTypeFromName finds for its name. The numbers themselves are part of what is tested:
// several tests use 9, 26, 29 and 30 directly, so reordering the curves breaks them. Inputs
// outside the usual range are covered too, both for the curve number and for the time.
TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne)
{
    for (int type = 0; type < kEasingTypeCount; ++type) {
        EXPECT_NEAR(ComputeEasing(0.0f, type), 0.0f, 1e-3f) << "type " << type;
        EXPECT_NEAR(ComputeEasing(1.0f, type), 1.0f, 1e-3f) << "type " << type;
    }
    // The loop's tolerance would let 2^-10, about 0.00098, pass as zero. Exact equality demands
    // that the exponential curves really reach their ends.
    EXPECT_EQ(ComputeEasing(0.0f, EasingTypeFromName("ExponentialEaseIn")), 0.0f);
    EXPECT_EQ(ComputeEasing(1.0f, EasingTypeFromName("ExponentialEaseOut")), 1.0f);
}

TEST(EasingTest, ValuesInsideTheCurves)
{
    struct Case {
        const char* mName;
        float mT;
        float mValue;
    };
    // The values follow from the formulas: OutQuad at 0.5 is 1 - 0.5^2 = 0.75, and InOutQuart at
    // 0.25 is 8 * 0.25^4 = 0.03125. The in-out curves are sampled on both sides of the middle,
    // where the formula changes.
    const Case cases[] = {
        {"Linear", 0.3f, 0.3f},
        {"InQuad", 0.5f, 0.25f},
        {"OutQuad", 0.5f, 0.75f},
        {"InOutQuad", 0.25f, 0.125f},
        {"InOutQuad", 0.75f, 0.875f},
        {"OutCubic", 0.5f, 0.875f},
        {"InOutCubic", 0.75f, 0.9375f},
        {"OutQuart", 0.5f, 0.9375f},
        {"InOutQuart", 0.25f, 0.03125f},
        {"InOutQuart", 0.5f, 0.5f},
        {"InOutQuint", 0.75f, 0.984375f},
        {"SineEaseInOut", 0.5f, 0.5f},
        {"SineEaseOut", 0.5f, 0.70710677f},
        {"CircularEaseOut", 0.5f, 0.8660254f},
        {"CircularEaseInOut", 0.5f, 0.5f},
        {"ExponentialEaseInOut", 0.5f, 0.5f},
        {"BounceEaseIn", 0.5f, 0.28125f},
        {"BounceEaseInOut", 0.25f, 0.140625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeEasing(c.mT, EasingTypeFromName(c.mName)), c.mValue, 1e-5f) << c.mName << " at " << c.mT;
    // The free function and type 9 must give identical results, below the middle and above it.
    EXPECT_EQ(EaseInOutQuart(0.25f), ComputeEasing(0.25f, 9));
    EXPECT_EQ(EaseInOutQuart(0.8f), ComputeEasing(0.8f, 9));
}

TEST(EasingTest, BackCurvesOvershootByTheirDampedSine)
{
    const int out = EasingTypeFromName("BackEaseOut");
    float peak = 0.0f;
    float peakAt = 0.0f;
    // Searches 1001 samples for the highest value; the strict comparison keeps the first of equal
    // peaks.
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        if (ComputeEasing(t, out) > peak) {
            peak = ComputeEasing(t, out);
            peakAt = t;
        }
    }
    EXPECT_NEAR(peak, 1.0141f, 2e-4f);
    EXPECT_NEAR(peakAt, 0.73f, 0.02f);
    // The mirror image of the peak above: at 1 - 0.73 = 0.27 the curve dips to 1 - 1.0141 =
    // -0.0141.
    EXPECT_NEAR(ComputeEasing(0.27f, EasingTypeFromName("BackEaseIn")), -0.0141f, 2e-4f);
    // The in-out member is not damped and dips much further.
    EXPECT_LT(ComputeEasing(0.15f, EasingTypeFromName("BackEaseInOut")), -0.05f);
    // The elastic curves leave [0, 1] on the way.
    EXPECT_LT(ComputeEasing(0.9f, EasingTypeFromName("ElasticEaseIn")), 0.0f);
    EXPECT_GT(ComputeEasing(0.1f, EasingTypeFromName("ElasticEaseOut")), 1.0f);
}

TEST(EasingTest, BounceMeetsAtItsBreakpoints)
{
    // Agrees with the BounceEaseIn entry in the table above, which is 1 - 0.71875 = 0.28125.
    EXPECT_FLOAT_EQ(ComputeEasing(0.5f, 29), 0.71875f);
    EXPECT_NEAR(ComputeEasing(0.95f, 29), 0.973f, 1e-5f);
    for (const double breakpoint : {4.0 / 11.0, 8.0 / 11.0, 0.9}) {
        const float at = static_cast<float>(breakpoint);
        // The neighbouring floats on either side fall into different parabolas, so a gap between
        // two pieces would show.
        const float below = std::nextafter(at, 0.0f);
        const float above = std::nextafter(at, 1.0f);
        EXPECT_NEAR(ComputeEasing(below, 29), 1.0f, 1e-4f) << breakpoint;
        EXPECT_NEAR(ComputeEasing(above, 29), 1.0f, 1e-4f) << breakpoint;
    }
}

TEST(EasingTest, NamesAreExactAndUnknownTypesPassThrough)
{
    EXPECT_EQ(EasingTypeFromName("Linear"), 0);
    EXPECT_EQ(EasingTypeFromName("InQuad"), 1);
    // A name that is not found gives 0, the same number as Linear. A misspelt curve therefore runs
    // as a straight line and reports nothing.
    EXPECT_EQ(EasingTypeFromName("inquad"), 0);
    EXPECT_EQ(EasingTypeFromName(""), 0);
    EXPECT_EQ(EasingTypeFromName("InQuad "), 0);
    EXPECT_EQ(EasingTypeFromName("BackEaseOut"), 26);
    EXPECT_EQ(EasingTypeFromName("BounceEaseInOut"), 30);
    // One past BounceEaseInOut, the last curve at 30; the time comes back unchanged, as it does
    // for a negative number.
    EXPECT_EQ(ComputeEasing(0.3f, 31), 0.3f);
    EXPECT_EQ(ComputeEasing(0.3f, -1), 0.3f);
    EXPECT_EQ(ComputeEasing(1.5f, 1), 2.25f) << "no clamping";
}

} // namespace
