// The point lists and the material of the OpenGL drawing routines (no
// context needed): arcs, capsules, discs, the turn of a point set toward a
// direction, and the material of a colour.
#include "widgets/OpenGLDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Norvane::JuceNorvaneLib;

constexpr float kPi = 3.14159265f;
constexpr float kTolerance = 1.0e-3f;

void ExpectPoints(const std::vector<GLPoint2>& actual, const std::vector<GLPoint2>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, kTolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, kTolerance) << "point " << i;
    }
}

void ExpectPoints(const std::vector<GLPoint3>& actual, const std::vector<GLPoint3>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(std::isfinite(actual[i].x) && std::isfinite(actual[i].y) && std::isfinite(actual[i].z));
        EXPECT_NEAR(actual[i].x, expected[i].x, kTolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, kTolerance) << "point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, kTolerance) << "point " << i;
    }
}

TEST(OpenGLGeometry, ArcPoints)
{
    struct Case {
        std::string mName;
        GLPoint2 mCentre;
        float mRadius;
        unsigned mSteps;
        float mStart, mEnd;
        std::vector<GLPoint2> mExpected;
    };
    const std::vector<Case> cases{
        {"quarter circle",
         {0, 0},
         1.0f,
         4,
         0.0f,
         kPi / 2,
         {{1, 0}, {0.924f, 0.383f}, {0.707f, 0.707f}, {0.383f, 0.924f}, {0, 1}}},
        {"moved and scaled", {10, -5}, 2.0f, 2, kPi, 2 * kPi, {{8, -5}, {10, -7}, {12, -5}}},
        {"empty range", {0, 0}, 1.0f, 8, 1.0f, 1.0f, {}},
        {"reversed range", {0, 0}, 1.0f, 8, 2.0f, 1.0f, {}},
        {"no steps", {0, 0}, 1.0f, 0, 0.0f, kPi, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Appended after what the list holds.
        std::vector<GLPoint2> points{{-7, -7}};
        AppendArcPoints(points, c.mCentre, c.mRadius, c.mSteps, c.mStart, c.mEnd);
        std::vector<GLPoint2> expected{{-7, -7}};
        expected.insert(expected.end(), c.mExpected.begin(), c.mExpected.end());
        ExpectPoints(points, expected);
    }
}

TEST(OpenGLGeometry, Capsule)
{
    const std::vector<GLPoint2> bar = MakeCapsulePoints({0, 0}, 4.0f, 2.0f, 0.0f);
    ASSERT_EQ(bar.size(), 32u);
    EXPECT_NEAR(bar[0].x, 1.0f, kTolerance);
    EXPECT_NEAR(bar[0].y, -1.0f, kTolerance);
    EXPECT_NEAR(bar[15].x, 1.0f, kTolerance);
    EXPECT_NEAR(bar[15].y, 1.0f, kTolerance);
    // The right end reaches x = 2, the left one x = -2.
    EXPECT_NEAR(bar[8].x, 2.0f, 0.01f);
    EXPECT_NEAR(bar[24].x, -2.0f, 0.01f);

    // Length equal to width: a circle around the centre.
    for (const GLPoint2& p : MakeCapsulePoints({3, 4}, 2.0f, 2.0f, 0.7f))
        EXPECT_NEAR(p.getDistanceFrom({3, 4}), 1.0f, kTolerance);

    // A quarter turn stands the bar upright about its centre.
    const std::vector<GLPoint2> upright = MakeCapsulePoints({1, 1}, 4.0f, 2.0f, kPi / 2);
    const std::vector<GLPoint2> flat = MakeCapsulePoints({1, 1}, 4.0f, 2.0f, 0.0f);
    ASSERT_EQ(upright.size(), flat.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_NEAR(upright[i].x, 1.0f - (flat[i].y - 1.0f), kTolerance);
        EXPECT_NEAR(upright[i].y, 1.0f + (flat[i].x - 1.0f), kTolerance);
    }
}

TEST(OpenGLGeometry, Disc)
{
    std::vector<GLPoint3> points{{9, 9, 9}};
    AppendGLDisc(points, {1, 2, 3});
    ASSERT_EQ(points.size(), 14u);
    EXPECT_NEAR(points[1].x, 1.003f, 1.0e-5f);
    EXPECT_NEAR(points[13].x, points[1].x, 1.0e-5f);
    EXPECT_NEAR(points[13].y, points[1].y, 1.0e-5f);
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(points[i].z, 3.0f);
        EXPECT_NEAR(std::hypot(points[i].x - 1.0f, points[i].y - 2.0f), 0.003f, 1.0e-5f);
    }
}

TEST(OpenGLGeometry, AlignPointsToDirection)
{
    struct Case {
        std::string mName;
        GLPoint3 mFrom, mTo, mOffset;
        std::vector<GLPoint3> mPoints, mExpected;
    };
    const std::vector<Case> cases{
        {"same direction only moves", {0, 0, 2}, {0, 0, 5}, {1, 2, 3}, {{1, 0, 0}, {0, 1, 1}}, {{2, 2, 3}, {1, 3, 4}}},
        {"z onto y", {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}},
        {"x onto y", {3, 0, 0}, {0, 2, 0}, {0, 0, 1}, {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {-1, 0, 1}}},
        // Half a turn about an axis perpendicular to from: the points along
        // from reverse, the turn keeps lengths.
        {"opposite directions", {0, 0, 1}, {0, 0, -3}, {0, 0, 0}, {{0, 0, 1}, {0, 0, -2}}, {{0, 0, -1}, {0, 0, 2}}},
        {"zero from only moves", {0, 0, 0}, {0, 1, 0}, {1, 1, 1}, {{1, 2, 3}}, {{2, 3, 4}}},
        {"zero to only moves", {1, 0, 0}, {0, 0, 0}, {0, 0, -1}, {{1, 2, 3}}, {{1, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ExpectPoints(AlignPointsToDirection(c.mPoints, c.mFrom, c.mTo, c.mOffset), c.mExpected);
    }
    // Opposite along a slanted axis: still a rotation (lengths and the
    // perpendicular plane kept), no NaN.
    const GLPoint3 from(1, 2, 3);
    const std::vector<GLPoint3> turned = AlignPointsToDirection({from, {2, -1, 0}}, from, {-1, -2, -3}, {0, 0, 0});
    ExpectPoints({turned[0]}, {{-1, -2, -3}});
    EXPECT_NEAR(turned[1].length(), std::sqrt(5.0f), kTolerance);
    EXPECT_NEAR(turned[1] * from, 0.0f, kTolerance);
}

TEST(OpenGLGeometry, Material)
{
    struct Case {
        juce::Colour mColour;
        std::array<float, 4> mAmbient, mDiffuse, mSpecular;
    };
    const std::vector<Case> cases{
        {juce::Colours::black, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}},
        {juce::Colour(0x00ffffff), {0.8f, 0.8f, 0.8f, 1}, {0.6038f, 0.6038f, 0.6038f, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {juce::Colour(0xffff0033), {0.8f, 0, 0.8f * 0.2f, 1}, {0.6038f, 0, 0.6038f * 0.2f, 1}, {0.5f, 0.25f, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mColour.toString().toStdString());
        const GLMaterial material(c.mColour);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(material.mAmbient[i], c.mAmbient[i], 1.0e-5f);
            EXPECT_NEAR(material.mDiffuse[i], c.mDiffuse[i], 1.0e-5f);
            EXPECT_NEAR(material.mSpecular[i], c.mSpecular[i], 1.0e-5f);
        }
        EXPECT_FLOAT_EQ(material.mShininess, 12.8f);
    }
}

} // namespace
