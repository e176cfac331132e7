// The 3-D patch cable without OpenGL: handle reach and height by cable
// length, stack heights, the plug-in and pull-out animation, the curve's
// samples, tangents and rings, and the occupancy grid's cells.
#include "GLCables/Cable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::DovetailV::GLCables;

constexpr float kPi = 3.14159265358979f;
// A plug at rest is tilted by 10 degrees, with its axis along (0, -sin, cos). Moving a distance d
// along it changes y by -d * kSin10 and z by d * kCos10, which is how the expected anchors below
// are written.
const float kCos10 = std::cos(10.0f * kPi / 180.0f);
const float kSin10 = std::sin(10.0f * kPi / 180.0f);

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A plug lying flat (tilt 0) pointing along x: the handle sits at (reach, 0, height).
TEST(CablePlugTest, HandleReachAndHeightFollowTheCableLength)
{
    // The rows follow reach = 0.015 + 0.2 * length and height = 0.015 + 0.06 * length, with the
    // height capped at 0.15. Length 2.25 is where the cap is just reached (0.015 + 0.135), and the
    // two longer rows show that the reach goes on growing.
    const struct {
        float mLength, mReach, mHeight;
    } table[] = {{0.0f, 0.015f, 0.015f}, {1.0f, 0.215f, 0.075f}, {2.25f, 0.465f, 0.15f}, {3.0f, 0.615f, 0.15f},
                 {7.0f, 1.415f, 0.15f}};
    for (const auto& row : table) {
        CablePlug plug;
        plug.Init(nullptr, Vec3());
        // Tilt and angle are set before SetBase, because the handle, tip and anchor it leaves
        // behind depend on them.
        plug.mTilt = 0.0f;
        plug.mAngle = 0.0f;
        plug.SetBase(Vec3(0.5f, 0.25f, 0.0f), row.mLength);
        ExpectNear(plug.mHandle, Vec3(0.5f + row.mReach, 0.25f, row.mHeight));
        // The tip stays 0.012 ahead of the base whatever the cable length.
        ExpectNear(plug.mTip, Vec3(0.512f, 0.25f, 0.0f));
        // The jack point lies below the base along the plug's axis.
        ExpectNear(plug.mAnchor, Vec3(0.5f, 0.25f, -0.043f));
    }
}

TEST(CablePlugTest, StackedPlugsSitOnTopOfEachOther)
{
    for (const int s : {0, 1, 2}) {
        CablePlug plug;
        plug.Init(nullptr, Vec3(0.3f, 0.2f, 0.0f));
        plug.Plug(true, false, {0.3f, 0.2f}, s, 1.0f);
        // Each stack level adds 0.03 along the tilted axis: index 0 gives -0.02, index 1 gives
        // 0.01 and index 2 gives 0.04. The lowest plug thus sits below the surface.
        const float g = 0.01f + 0.03f * static_cast<float>(s - 1);
        ExpectNear(plug.mAnchor, Vec3(0.3f, 0.2f - g * kSin10, g * kCos10));
        EXPECT_EQ(plug.mTilt, 10.0f);
        EXPECT_EQ(plug.mAngle, 1.0f);
        EXPECT_EQ(plug.mStackIndex, s);
        EXPECT_FALSE(plug.IsAnimating()) << "no animation without animate";
    }
    // Repeats the lowest level with a literal depth, independent of the formula in the loop.
    CablePlug first;
    first.Init(nullptr, Vec3());
    first.Plug(true, false, {0.0f, 0.0f}, 0, 0.5f);
    EXPECT_NEAR(first.mAnchor.z, -0.02f * kCos10, 1e-6f);
}

TEST(CablePlugTest, PlugInAnimatesThroughTheMidPointInto500Ms)
{
    CablePlug plug;
    plug.Init(nullptr, Vec3(0.4f, 0.3f, 0.0f));
    // A starting angle other than the target makes the turn of the plug measurable along with its
    // travel.
    plug.mAngle = 0.2f;
    const Vec3 start = plug.mAnchor;
    plug.Plug(true, true, {0.4f, 0.3f}, 1, 1.2f);
    EXPECT_TRUE(plug.IsAnimating());
    EXPECT_TRUE(plug.mPlugged);
    ExpectNear(plug.mAnchor, start); // nothing moves before the first step

    // The first step counts as 0 ms, whatever time has passed.
    plug.Step(400.0f);
    EXPECT_EQ(plug.mElapsed, 0.0f);
    ExpectNear(plug.mAnchor, start);
    EXPECT_NEAR(plug.mTilt, -40.0f, 1e-5f);

    // Half of the 500 ms has passed. The anchor is 0.06 along the tilted axis from the jack (0.06
    // * cos 10 degrees is 0.05909), and the tilt is midway between -40 and 10.
    plug.Step(250.0f);
    ExpectNear(plug.mAnchor, Vec3(0.4f, 0.3f - 0.01041889f, 0.05908846f));
    EXPECT_NEAR(plug.mAngle, 0.7f, 1e-5f) << "half way between the angles";
    EXPECT_NEAR(plug.mTilt, -15.0f, 1e-4f);
    EXPECT_TRUE(plug.IsAnimating());

    // The full 500 ms are reached, so the plug rests at the height of stack index 1, which is
    // 0.01, with the target tilt and angle.
    plug.Step(250.0f);
    ExpectNear(plug.mAnchor, Vec3(0.4f, 0.3f - 0.01f * kSin10, 0.01f * kCos10));
    EXPECT_NEAR(plug.mTilt, 10.0f, 1e-5f);
    EXPECT_NEAR(plug.mAngle, 1.2f, 1e-6f);
    EXPECT_FALSE(plug.IsAnimating());
    const Vec3 rest = plug.mAnchor;
    plug.Step(100.0f);
    ExpectNear(plug.mAnchor, rest); // a finished animation stays put

    // Plugging again where it is plugged does not animate.
    plug.Plug(true, true, {0.5f, 0.3f}, 0, -1.0f);
    EXPECT_FALSE(plug.IsAnimating());
    EXPECT_NEAR(plug.mAnchor.x, 0.5f, 1e-6f);
}

TEST(CablePlugTest, PullingOutAnimatesBackToMinus40AndLiftIsImmediate)
{
    CablePlug plug;
    plug.Init(nullptr, Vec3(0.4f, 0.3f, 0.0f));
    plug.Plug(true, false, {0.4f, 0.3f}, 0, 1.0f);
    plug.Plug(false, true, {0.4f, 0.3f}, 0, -1.0f);
    EXPECT_TRUE(plug.IsAnimating());
    // This step uses up the one that counts as zero. The five steps of 100 ms that follow then add
    // up to exactly the animation's length.
    plug.Step(0.0f);
    for (int i = 0; i < 5; ++i)
        plug.Step(100.0f);
    EXPECT_FALSE(plug.IsAnimating());
    EXPECT_NEAR(plug.mTilt, -40.0f, 1e-5f);
    // An unplugged anchor hovers 0.163 along the tilted axis. The 0.043 equals the distance
    // between base and anchor in the first test.
    const float rise = 0.12f + 0.043f;
    ExpectNear(plug.mAnchor, Vec3(0.4f, 0.3f - rise * kSin10, rise * kCos10));

    // Lift needs no steps: tilt, height and stack index change at once, even from stack index 2.
    // The angle of 0.7 is kept, so the plug does not turn when it is picked up.
    CablePlug lifted;
    lifted.Init(nullptr, Vec3(0.1f, 0.1f, 0.0f));
    lifted.Plug(true, false, {0.1f, 0.1f}, 2, 0.7f);
    lifted.Lift({0.2f, 0.15f});
    EXPECT_FALSE(lifted.mPlugged);
    EXPECT_FALSE(lifted.IsAnimating());
    EXPECT_EQ(lifted.mTilt, -40.0f);
    EXPECT_EQ(lifted.mStackIndex, 0);
    EXPECT_EQ(lifted.mAngle, 0.7f);
    ExpectNear(lifted.mAnchor, Vec3(0.2f, 0.15f - rise * kSin10, rise * kCos10));
}

TEST(CableTest, TheFirstCableStepAfterAPlugUsesAZeroInterval)
{
    Cable cable(nullptr, juce::Colour(0xFF3080C0), {0.1f, 0.2f}, {0.6f, 0.3f}, {0.1f, 0.2f}, 0, 16384);
    EXPECT_FALSE(cable.mNeedsRebuild);
    EXPECT_TRUE(cable.mEndA.mPlugged);
    EXPECT_FALSE(cable.mEndB.mPlugged);
    // End A's random angle lies between 75 and 105 degrees; end B points up.
    EXPECT_NEAR(cable.mEndA.mAngle, 5.0f * kPi / 12.0f + 16384 * 1.5979454e-5f, 1e-6f);
    EXPECT_EQ(cable.mEndB.mAngle, kPi / 2.0f);

    // Times are nanoseconds counted from the cable's own last step, which makes the intervals
    // exact however slowly the test runs.
    const int64_t t0 = cable.mLastStepNs;
    EXPECT_FALSE(cable.StepTo(t0 + 1000000)) << "nothing animates";
    // The first argument picks the end: false is end B.
    cable.PlugEnd(false, {0.6f, 0.3f}, true, 0, 0.3f);
    EXPECT_TRUE(cable.StepTo(t0 + 300000000));
    EXPECT_EQ(cable.mEndB.mElapsed, 0.0f) << "300 ms later the animation starts at 0";
    EXPECT_TRUE(cable.StepTo(t0 + 550000000));
    EXPECT_NEAR(cable.mEndB.mElapsed, 250.0f, 0.01f);
    cable.Rebuild();
    // Another 350 ms take the elapsed time from 250 past 500. The step that finishes the animation
    // still returns true, because the plug moved and the curve has to be built once more.
    EXPECT_TRUE(cable.StepTo(t0 + 900000000));
    cable.Rebuild();
    EXPECT_FALSE(cable.StepTo(t0 + 950000000)) << "a settled cable asks for no rebuild";
    EXPECT_NEAR(cable.mEndB.mTilt, 10.0f, 1e-5f);
}

TEST(CableTest, CurveSamplesTangentsAndRings)
{
    Cable cable(nullptr, juce::Colour(0xFFE0A030), {0.2f, 0.4f}, {0.7f, 0.5f}, {0.2f, 0.4f}, 0, 0);
    // End B is plugged without animation, so both ends are at rest and the rebuilt curve has fixed
    // control points.
    cable.PlugEnd(false, {0.7f, 0.5f}, false, 1, 2.0f);
    cable.Rebuild();
    // The control points are the two tips, where the curve starts and ends, and the two handles
    // that pull it outwards.
    const Vec3 p0 = cable.mEndA.mTip, p1 = cable.mEndA.mHandle, p2 = cable.mEndB.mHandle, p3 = cable.mEndB.mTip;
    const auto curve = [&](float t) {
        // These are the cubic Bezier weights. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        const float u = 1.0f - t;
        return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    };
    for (const CurveHalf* half : {&cable.mHalfA, &cable.mHalfB}) {
        ASSERT_EQ(half->mSamples.size(), 26u);
        ASSERT_EQ(half->mTangents.size(), 26u);
        ASSERT_EQ(half->mRings.size(), 26u);
        for (size_t k = 0; k < 26; ++k) {
            // The 26 samples cover half of the curve in steps of 0.02, from t = 0 at k = 0 to t =
            // 0.5 at k = 25.
            const float t = 0.02f * static_cast<float>(k);
            // Half B runs from end B towards the middle.
            ExpectNear(half->mSamples[k], curve(half == &cable.mHalfA ? t : 1.0f - t));
            EXPECT_NEAR(half->mTangents[k].length(), 1.0f, 1e-5f);
            if (k > 0) {
                const Vec3 step = half->mSamples[k] - half->mSamples[k - 1];
                EXPECT_GT(Dot(step, half->mTangents[k]), 0.0f) << "tangents point along the half";
            }
            const auto& ring = half->mRings[k];
            // Thirteen points make twelve sides: the last point repeats the first to close the
            // ring.
            ASSERT_EQ(ring.size(), 13u);
            ExpectNear(ring.front(), ring.back());
            const float tilt = (half == &cable.mHalfA ? cable.mEndA : cable.mEndB).mTilt * kPi / 180.0f;
            // Ring 0 faces along the plug's tilted axis, the others along their tangents.
            const Vec3 axis = k == 0 ? Vec3(0.0f, -std::sin(tilt), std::cos(tilt)) : half->mTangents[k];
            // Every ring point lies 0.003 from the sample and at a right angle to the axis, so the
            // rings form a tube of constant thickness.
            for (const Vec3& p : ring) {
                const Vec3 r = p - half->mSamples[k];
                EXPECT_NEAR(r.length(), 0.003f, 1e-5f);
                EXPECT_NEAR(Dot(r, axis), 0.0f, 1e-5f);
            }
        }
    }
    // Both halves meet in the middle.
    ExpectNear(cable.mHalfA.mSamples.back(), cable.mHalfB.mSamples.back());
}

TEST(CableTest, MovingAnEndStretchesBothHandles)
{
    Cable cable(nullptr, juce::Colour(0xFF808080), {0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, 0.1f}, 0, 0);
    EXPECT_EQ(cable.mEndA.mLength, 0.0f);
    cable.MoveEnd(false, {0.4f, 0.5f});
    EXPECT_TRUE(cable.mNeedsRebuild);
    // The length is measured in the plane from end A's base to the new place of end B. Both ends
    // get the same value, so moving one end changes the handles of both.
    const float length = std::hypot(0.4f - cable.mEndA.mBase.x, 0.5f - cable.mEndA.mBase.y);
    EXPECT_NEAR(cable.mEndA.mLength, length, 1e-6f);
    EXPECT_NEAR(cable.mEndB.mLength, length, 1e-6f);
    EXPECT_NEAR(cable.mEndB.mAnchor.x, 0.4f, 1e-6f);
    EXPECT_NEAR(cable.mEndB.mAnchor.y, 0.5f, 1e-6f);
    EXPECT_FALSE(cable.IsEndANearer({0.4f, 0.5f}));
    EXPECT_TRUE(cable.IsEndANearer({0.1f, 0.12f}));
}

TEST(OccupancyGridTest, CellsOfPoints)
{
    // A cell number is z * 2500 + y * 50 + x with 50 cells per axis. Cells are 0.02 wide in x and
    // y and 0.016 deep in z, so the second row gives 2500 + 100 + 1 = 2601. Points outside the
    // grid give -1.
    const struct {
        Vec3 mPoint;
        int64_t mCell;
    } table[] = {{Vec3(0.0f, 0.0f, 0.0f), 0},
                 {Vec3(0.021f, 0.041f, 0.017f), 1 * 2500 + 2 * 50 + 1},
                 {Vec3(0.999f, 0.999f, 0.799f), 49 * 2500 + 49 * 50 + 49},
                 {Vec3(1.01f, 0.5f, 0.1f), -1},
                 {Vec3(0.5f, 0.5f, -0.02f), -1},
                 {Vec3(-0.03f, 0.5f, 0.1f), -1},
                 {Vec3(0.5f, 0.5f, 0.81f), -1}};
    OccupancyGrid grid;
    grid.Clear();
    for (const auto& row : table) {
        EXPECT_EQ(OccupancyGrid::CellOf(row.mPoint, 976.0f), row.mCell)
            << row.mPoint.x << " " << row.mPoint.y << " " << row.mPoint.z;
        // The rows with -1 are looked up too, so IsSet has to answer false for a point outside the
        // grid.
        EXPECT_FALSE(grid.IsSet(row.mCell));
    }
    grid.Set(2601);
    EXPECT_TRUE(grid.IsSet(2601));
    // Set is also handed the -1 of an outside point and has to tolerate it.
    grid.Set(-1);
    grid.Clear();
    EXPECT_FALSE(grid.IsSet(2601));
}

TEST(PlugMeshesTest, TheShippedMeshesAreReadOnceForEveryPlug)
{
    const auto meshes = PlugMeshes::Load(PV_DOVETAIL_MODELS);
    for (const ConnectorMesh* mesh : {&meshes->mMetalRing, &meshes->mPlastic, &meshes->mMetalConnector, &meshes->mBlack})
        EXPECT_FALSE(mesh->mFaces.empty());
    Cable a(meshes, juce::Colour(0xFF808080), {0.1f, 0.1f}, {0.2f, 0.2f}, {0.1f, 0.1f}, 0, 0);
    Cable b(meshes, juce::Colour(0xFF808080), {0.1f, 0.1f}, {0.2f, 0.2f}, {0.1f, 0.1f}, 0, 0);
    // Comparing the pointers shows that both cables share the one loaded set and hold no copies.
    EXPECT_EQ(a.mEndA.mMeshes.get(), meshes.get());
    EXPECT_EQ(b.mEndB.mMeshes.get(), meshes.get());
    // A missing folder still yields an object, with empty meshes, and throws nothing.
    const auto missing = PlugMeshes::Load("/nonexistent/models");
    EXPECT_TRUE(missing->mPlastic.mFaces.empty());
}

} // namespace
