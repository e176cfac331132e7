// The patch cable: the iteration count of a step, the straight reset and the
// symmetric sag between fixed ends, weightless points, a cable folded onto one
// spot, the free end's drag, the pointer's push and the fading under a resting
// pointer; the style's shades and strokes, its redraw threshold, the bounds
// that follow the cable, the repaints of a geometry update and a snapshot of a
// cable hanging between two jacks.
#include "ImageProbes.h"
#include "RepaintCounter.h"

#include "widgets/Cable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Drives the cable with made-up millisecond clocks, so a test decides how many iterations run and
// no real time has to pass. A Cable takes its constants and the pointer position from a
// CablePhysics given by address, and the tests change that object between steps. Reset lays the
// points out, MoveFreeEnd shifts them and Step simulates them. Drawing is a separate stage: the
// caller asks the style's HasMoved and, on true, hands the points over through UpdateGeometry. The
// snapshot tests repeat that cycle of step, question and update before they look at pixels.
constexpr size_t kN = Cable::kPointCount;

// Tension after n iterations from a reset: it moves a thousandth of the way
// to the target per iteration, so it shows how many ran.
double TensionAfter(int iterations)
{
    // The gap to the target 1.3 starts at 0.4 and keeps 0.999 of itself per iteration: one
    // iteration gives 1.3 - 0.3996 = 0.9004, two give 0.9007996.
    return 1.3 - 0.4 * std::pow(0.999, iterations);
}

TEST(Cable, EachStepRunsOneIterationPer10MsFrom1To100)
{
    // The count is the elapsed time divided by 10, truncated, then held between 1 and 100: 25
    // gives 2, 999 gives 99, and a clock that went back by 50 still gives 1.
    const struct {
        int elapsed;
        int iterations;
    } cases[] = {{5, 1}, {25, 2}, {2000, 100}, {0, 1}, {-50, 1}, {999, 99}, {1000, 100}};
    CablePhysics physics;
    for (const auto& c : cases) {
        EXPECT_EQ(Cable::IterationCount(c.elapsed), c.iterations) << c.elapsed << " ms";
        Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
        // Puts the last step time at 5000. The reset that follows returns the tension to 0.9 but
        // leaves that time alone, so the next step sees exactly c.elapsed.
        cable.Step(5000);
        cable.Reset(40, 60, 360, 60);
        EXPECT_DOUBLE_EQ(cable.mTension, 0.9);
        cable.Step(5000 + c.elapsed);
        EXPECT_NEAR(cable.mTension, TensionAfter(c.iterations), 1e-9) << c.elapsed << " ms";
        // Holds for -50 too: the last step time follows the clock back to 4950.
        EXPECT_EQ(cable.mLastStepTime, 5000 + c.elapsed);
    }
    Cable fresh("Cable Input 2", 40, 60, 360, 60, &physics);
    fresh.Step(300);
    EXPECT_NEAR(fresh.mTension, TensionAfter(30), 1e-9) << "the first step counts from 0";
}

TEST(Cable, AResetLaysARestingLineAndAStepSagsItSymmetrically)
{
    CablePhysics physics;
    Cable cable("Cable Input 1", 10, 80, 300, 20, &physics);
    // Stepped between other ends first, so the reset has sag and velocities to clear and the
    // checks below do not merely see a newly built cable.
    cable.Step(1000);
    cable.Reset(40, 60, 360, 60);
    const std::vector<CablePoint>& points = cable.GetPoints();
    ASSERT_EQ(points.size(), kN);
    for (size_t i = 0; i < kN; ++i) {
        // 40 points make 39 gaps, so the last point lands on 40 + 320 = 360.
        EXPECT_DOUBLE_EQ(points[i].mX, 40.0 + 320.0 * static_cast<double>(i) / 39.0);
        EXPECT_DOUBLE_EQ(points[i].mY, 60.0);
        EXPECT_EQ(points[i].mVelocityX, 0.0);
        EXPECT_EQ(points[i].mVelocityY, 0.0);
        EXPECT_EQ(points[i].mMovable, i != 0 && i != kN - 1);
        // The neighbours are addresses inside the cable's own vector, so its storage must not move
        // while they are in use.
        EXPECT_EQ(points[i].mPrevious, i == 0 ? nullptr : &points[i - 1]);
        EXPECT_EQ(points[i].mNext, i == kN - 1 ? nullptr : &points[i + 1]);
        EXPECT_EQ(points[i].mOwner, &cable);
        EXPECT_DOUBLE_EQ(points[i].mInverseMass, 100.0);
    }
    EXPECT_DOUBLE_EQ(cable.mLength, 320.0);

    // The reset kept the last step time of 1000, so these ten steps run 10 iterations each, 100 in
    // all.
    for (int now = 1100; now <= 2000; now += 100)
        cable.Step(now);
    EXPECT_EQ(points.front().mX, 40.0);
    EXPECT_EQ(points.front().mY, 60.0);
    EXPECT_EQ(points.back().mX, 360.0);
    EXPECT_EQ(points.back().mY, 60.0);
    for (size_t i = 1; i + 1 < kN; ++i) {
        const CablePoint& mirror = points[kN - 1 - i];
        EXPECT_NEAR(points[i].mY, mirror.mY, 1e-9) << i;
        EXPECT_NEAR(points[i].mX - 40.0, 360.0 - mirror.mX, 1e-9) << i;
        EXPECT_GT(points[i].mY, 60.0) << i;
        // The last pair compared is 18 and 19. Points 19 and 20 mirror each other at equal height,
        // where a strict comparison would fail.
        if (i + 1 < kN / 2) {
            EXPECT_LT(points[i].mY, points[i + 1].mY) << "lower toward the middle, at " << i;
        }
    }
    EXPECT_GT(points[kN / 2].mY, 90.0) << "a visible sag";
}

TEST(Cable, WeightlessPointsAndAFoldedCable)
{
    CablePhysics weightless;
    // So small a mass yields an inverse mass of 0 instead of 1e25, and gravity then moves nothing,
    // even over the 100 iterations of the step below.
    weightless.mMass = 1e-25;
    Cable straight("Cable Input 1", 40, 60, 360, 60, &weightless);
    straight.Step(2000);
    for (size_t i = 0; i < kN; ++i) {
        EXPECT_EQ(straight.GetPoints()[i].mInverseMass, 0.0);
        EXPECT_DOUBLE_EQ(straight.GetPoints()[i].mY, 60.0) << i;
    }

    // Both ends on one spot: the springs pull nothing, gravity alone acts.
    CablePhysics physics;
    Cable folded("Current Cable", 100, 50, 100, 50, &physics);
    EXPECT_EQ(folded.mLength, 0.0);
    for (const CablePoint& point : folded.GetPoints()) {
        EXPECT_EQ(point.mX, 100.0);
        EXPECT_EQ(point.mY, 50.0);
    }
    // Leaves 10 ms, one iteration. Counted from 0, the step to 1010 would run 100, and the fixed
    // ends would hold their neighbours back, so the inner points would no longer share one height.
    folded.mLastStepTime = 1000;
    folded.Step(1010);
    const double dropped = folded.GetPoints()[1].mY;
    EXPECT_GT(dropped, 50.0);
    // Neighbours at distance 0 have no direction to pull in; dividing by that distance would give
    // NaN, which fails these comparisons.
    for (size_t i = 1; i + 1 < kN; ++i) {
        EXPECT_DOUBLE_EQ(folded.GetPoints()[i].mX, 100.0) << i;
        EXPECT_DOUBLE_EQ(folded.GetPoints()[i].mY, dropped) << i;
    }
}

TEST(Cable, TheFreeEndDragsTheInnerPointsInProportion)
{
    CablePhysics physics;
    // The spacing is 78 / 39 = 2 and the end moves by 39 both ways, so point i shifts by i pixels:
    // point 13 goes from (66, 60) to (79, 73).
    Cable cable("Current Cable", 40, 60, 118, 60, &physics);
    cable.MoveFreeEnd(157, 99);
    const std::vector<CablePoint>& points = cable.GetPoints();
    EXPECT_EQ(points.front().mX, 40.0);
    EXPECT_EQ(points.front().mY, 60.0);
    EXPECT_EQ(points.back().mX, 157.0);
    EXPECT_EQ(points.back().mY, 99.0);
    for (size_t i = 1; i + 1 < kN; ++i) {
        const double at = static_cast<double>(i) / 39.0;
        EXPECT_DOUBLE_EQ(points[i].mX, 40.0 + 78.0 * at + 39.0 * at) << i;
        EXPECT_DOUBLE_EQ(points[i].mY, 60.0 + 39.0 * at) << i;
    }
    // The length follows the ends, from 78 to about 123.3.
    EXPECT_DOUBLE_EQ(cable.mLength, std::hypot(117.0, 39.0));

    // The move is counted in whole pixels from the old end.
    cable.Reset(0, 0, 0.75, 0);
    // 2 - 0.75 = 1.25 counts as 1, and point 1 takes 1/39 of it on top of its own 0.75 / 39.
    cable.MoveFreeEnd(2, 0);
    EXPECT_DOUBLE_EQ(cable.GetPoints()[1].mX, 0.75 / 39.0 + 1.0 / 39.0);
}

TEST(Cable, ThePointerPushesTheCableAside)
{
    CablePhysics physics;
    // Without gravity, a vertical shift of this level cable can come from the pointer alone.
    physics.mGravity = 0.0;
    Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
    physics.mFingerX = 200.0;
    physics.mFingerY = 66.0;
    cable.Step(200);
    const std::vector<CablePoint>& points = cable.GetPoints();
    // Points 19 and 20 lie at x = 195.9 and 204.1, either side of the pointer; point 5 is at 81
    // and point 1 at 48.2.
    EXPECT_LT(points[19].mY, 59.0) << "pushed up, away from the pointer below";
    EXPECT_LT(points[19].mY, points[5].mY);
    EXPECT_NEAR(points[1].mY, 60.0, 0.5) << "far from the pointer";
    EXPECT_FLOAT_EQ(cable.GetStyle().getAlpha(), 1.0f) << "a pushing pointer fades nothing";
}

// With an inactive pointer the opacity moves by 0.1 per step, down to 0.2 while the pointer rests
// near the cable and up to 0.8 while it is away. Going down needs more than 300 ms since the last
// step that saw the pointer away; coming back needs no wait.
TEST(Cable, ARestingPointerFadesTheCableDownTo02AndBackTo08)
{
    CablePhysics physics;
    physics.mFingerActive = false;
    // Keeps the cable level at y = 60, so the pointer's distance from it stays known.
    physics.mGravity = 0.0;
    Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
    CableStyle& style = cable.GetStyle();
    int now = 1000;
    cable.Step(now);
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.8f) << "the pointer is away";

    // Near the cable's middle; near an end it does not count.
    physics.mFingerX = 45.0;
    physics.mFingerY = 62.0;
    // Counts as away, so the 300 ms run from this step, at 1400.
    cable.Step(now += 400);
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.8f) << "near an end";
    physics.mFingerX = 200.0;
    physics.mFingerY = 90.0;
    cable.Step(now += 100);
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.8f) << "within 300 ms of being away";
    cable.Step(now += 200);
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.8f) << "300 ms exactly";
    // The component keeps its opacity in 1/255 steps: each step rounds.
    constexpr float tolerance = 0.012f;
    // Rounding costs at most half of 1/255 per step, about 0.002. The six steps from 0.8 to 0.2
    // can add up to 0.0118, just within the tolerance.
    const float down[] = {0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.2f};
    // The clock reads 1701, 301 ms after the last step away, and the first fade happens.
    cable.Step(now += 1);
    EXPECT_NEAR(style.getAlpha(), down[0], tolerance);
    for (size_t i = 1; i < std::size(down); ++i) {
        cable.Step(now += 100);
        EXPECT_NEAR(style.getAlpha(), down[i], tolerance) << i;
    }
    // Both limits can be compared without the tolerance, because 0.2 is 51/255 and 0.8 is 204/255,
    // whole steps of the stored opacity.
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.2f);

    // A button held stops the fading; away again, it comes back.
    physics.mFingerX = -40.0;
    physics.mFingerY = -40.0;
    cable.mPointerDown = true;
    // The pointer is away here, so without the held button this step would already raise the
    // opacity to 0.3.
    cable.Step(now += 100);
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.2f);
    cable.mPointerDown = false;
    const float up[] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.8f};
    for (size_t i = 0; i < std::size(up); ++i) {
        cable.Step(now += 100);
        EXPECT_NEAR(style.getAlpha(), up[i], tolerance) << i;
    }
    EXPECT_FLOAT_EQ(style.getAlpha(), 0.8f);
    // A step with the pointer away renews this time, so a new fade would have to wait 300 ms from
    // here.
    EXPECT_EQ(cable.mLastAwayTime, now);
}

TEST(CableStyle, ShadesRunFromHalfToDoubleBrightness)
{
    CableStyle style("Cable Input 1", kN);
    EXPECT_EQ(style.GetShade(0), juce::Colour(0x00000000)) << "transparent black before a colour";
    const juce::Colour colour(0xffc0392b);
    style.SetCableColour(colour);
    const juce::Colour dark = colour.withMultipliedBrightness(0.5f);
    const juce::Colour light = colour.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f);
    EXPECT_EQ(style.GetShade(0), dark);
    EXPECT_EQ(style.GetShade(255), light);
    for (int i = 1; i < CableStyle::kShadeCount; ++i) {
        EXPECT_GE(style.GetShade(i).getRed(), style.GetShade(i - 1).getRed()) << i;
        EXPECT_GE(style.GetShade(i).getBlue(), style.GetShade(i - 1).getBlue()) << i;
    }
    // Grey: from 0x20 to 0x80, channel by channel, truncated: 128 - trunc(96 * 128 / 255).
    style.SetCableColour(juce::Colour(0x80404040));
    // The blend counts down from the light end: 96 * 128 / 255 = 48.19 becomes 48, and 128 - 48 =
    // 80 = 0x50. Counting up from the dark end, 32 + 47 = 79, would be one off.
    EXPECT_EQ(style.GetShade(127), juce::Colour(0x80505050));
    EXPECT_EQ(style.GetShade(127).getAlpha(), 0x80) << "the light shade's alpha";
}

TEST(CableStyle, TheTubeIsStrokedFromWideAndDarkToNarrowAndLight)
{
    // The outermost stroke is two thirds of the thickness wide and each further one a pixel
    // narrower, while at least a pixel remains: 5 gives 10/3, 7/3 and 4/3, and the next would be
    // 1/3. A single stroke takes the light shade at once, and thickness 0 has no strokes.
    const struct {
        int thickness;
        std::vector<CableStyle::Stroke> strokes;
    } cases[] = {
        {5, {{3.3333335f, 0, 0.5f}, {2.3333335f, 170, -1.0f}, {1.3333335f, 255, -1.0f}}},
        {2, {{1.3333334f, 255, 0.5f}}},
        {4, {{2.6666667f, 0, 0.5f}, {1.6666667f, 255, -1.0f}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        // Asserted, because the loop below uses the row's length as the range of valid stroke
        // indices.
        ASSERT_EQ(CableStyle::StrokeCount(c.thickness), static_cast<int>(c.strokes.size())) << c.thickness;
        for (size_t i = 0; i < c.strokes.size(); ++i) {
            const CableStyle::Stroke stroke = CableStyle::GetStroke(c.thickness, static_cast<int>(i));
            EXPECT_NEAR(stroke.mWidth, c.strokes[i].mWidth, 1e-5f) << c.thickness << "/" << i;
            EXPECT_EQ(stroke.mShade, c.strokes[i].mShade) << c.thickness << "/" << i;
            EXPECT_EQ(stroke.mAlpha, c.strokes[i].mAlpha) << c.thickness << "/" << i;
        }
    }
    CableStyle style("Cable Input 1", kN);
    EXPECT_EQ(style.GetThickness(), 5);
    EXPECT_EQ(style.GetPointCount(), kN);
    EXPECT_EQ(style.getName(), "Cable Input 1");
    EXPECT_EQ(style.GetCachedPoints().size(), kN);
}

TEST(CableStyle, RedrawsOnlyWhenThePointsMovedEnough)
{
    CablePhysics physics;
    Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
    CableStyle& style = cable.GetStyle();
    EXPECT_TRUE(style.HasMoved(cable.GetPoints())) << "against the zeros of a new style";
    style.UpdateGeometry(cable.GetPoints());
    EXPECT_FALSE(style.HasMoved(cable.GetPoints()));
    // An empty list does not count as movement.
    EXPECT_FALSE(style.HasMoved({}));

    // Two limits, both exclusive: a lone point counts once it is more than 120 pixels off, while a
    // shift of one pixel counts once more than 10 points share it.
    const struct {
        int moved;
        double dx;
        bool expected;
    } cases[] = {{1, 121.0, true}, {1, 120.0, false}, {10, 1.0, false}, {11, 1.0, true}};
    for (const auto& c : cases) {
        std::vector<CablePoint> points = cable.GetPoints();
        for (int i = 0; i < c.moved; ++i)
            points[static_cast<size_t>(i + 1)].mX += c.dx;
        EXPECT_EQ(style.HasMoved(points), c.expected) << c.moved << " points by " << c.dx;
    }

    // A cable left alone comes to rest, and then asks for no redraw.
    int now = 1000;
    for (; now < 20000; now += 40) {
        cable.Step(now);
        if (style.HasMoved(cable.GetPoints()))
            style.UpdateGeometry(cable.GetPoints());
    }
    for (int i = 0; i < 50; ++i)
        cable.Step(now += 40);
    // The comparison is with the last update, not with the step before, so a slow drift over these
    // 2 seconds would add up and show.
    EXPECT_FALSE(style.HasMoved(cable.GetPoints()));
}

// A straight cable with two points dropped 30 pixels.
std::vector<CablePoint> Notched(const Cable& cable, size_t first, size_t second)
{
    // Works on a copy, so the cable stays straight and the notches of separate calls do not add
    // up. The callers keep point 30 as the second notch, which holds the lowest point at y = 90
    // while the other one wanders.
    std::vector<CablePoint> points = cable.GetPoints();
    points[first].mY += 30.0;
    points[second].mY += 30.0;
    return points;
}

TEST(CableStyle, TheBoundsFollowTheCableAndAnUpdateRepaintsWhereItWasAndIs)
{
    CablePhysics physics;
    Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
    CableStyle& style = cable.GetStyle();
    juce::Component editor;
    editor.setBounds(0, 0, 400, 200);
    editor.addAndMakeVisible(style);
    bool clicks = true, childClicks = true;
    style.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks) << "clicks go to the jacks below";

    style.UpdateGeometry(Notched(cable, 5, 30));
    // The points span x 40 to 360 and y 60 to 90; a margin of 10 on each side gives these bounds.
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(30, 50, 340, 50));
    // Cached points are whole pixels in the parent's coordinates: 40 + 320 * 5 / 39 = 81.03
    // becomes 81. The path is relative to the style's corner at (30, 50) instead.
    EXPECT_EQ(style.GetCachedPoints()[5], juce::Point<int>(81, 90));
    EXPECT_EQ(style.GetPath().getBounds(), juce::Rectangle<float>(10, 10, 320, 30)) << "in the style's coordinates";

    // The extent stays: one repaint over the old and the new segments.
    RepaintCounter& repaints = RepaintCounter::On(style);
    style.UpdateGeometry(Notched(cable, 6, 30));
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(30, 50, 340, 50));
    EXPECT_EQ(repaints.mCount, 1);
    EXPECT_EQ(repaints.mWholeCount, 0);
    // The path's bounds grown by 5 on each side, which is still less than the whole 340 by 50
    // component.
    EXPECT_EQ(repaints.mArea, juce::Rectangle<int>(5, 5, 330, 40));

    // A new thickness waits for the next update.
    repaints.mCount = 0;
    style.SetWidth(12);
    EXPECT_EQ(style.GetThickness(), 12);
    EXPECT_EQ(repaints.mCount, 0);
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(30, 50, 340, 50));

    // Hidden, it keeps the geometry without repainting.
    style.setVisible(false);
    // Zeroed after the hiding, so a repaint caused by the hiding itself is not counted.
    repaints.mCount = 0;
    style.UpdateGeometry(Notched(cable, 7, 30));
    EXPECT_EQ(repaints.mCount, 0);
    EXPECT_EQ(style.GetCachedPoints()[7], juce::Point<int>(97, 90));

    // A cable that leaves its extent takes new bounds around it.
    style.setVisible(true);
    cable.MoveFreeEnd(380, 150);
    style.UpdateGeometry(cable.GetPoints());
    // The line now ends at (380, 150), an extent of 340 by 90. The margin is still 10, although
    // the width went from 5 to 12.
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(30, 50, 360, 110));
    editor.removeChildComponent(&style);
}

TEST(CableStyle, ADivergingSimulationStillGivesDrawablePoints)
{
    // Springs far too stiff for the integration step: the chain blows up.
    CablePhysics physics;
    physics.mSpringStrength = 5000.0;
    Cable cable("Cable Input 1", 40, 60, 360, 60, &physics);
    juce::Component editor;
    editor.setBounds(0, 0, 400, 200);
    editor.addAndMakeVisible(cable.GetStyle());
    // Twenty steps of 1000 ms run 100 iterations each, enough for the coordinates to stop being
    // finite.
    for (int now = 1000; now <= 20000; now += 1000) {
        cable.Step(now);
        if (cable.GetStyle().HasMoved(cable.GetPoints()))
            cable.GetStyle().UpdateGeometry(cable.GetPoints());
    }
    // Confirms that the chain did blow up; with finite points the limits below would show little.
    EXPECT_FALSE(std::isfinite(cable.GetPoints()[20].mY));
    // Converting NaN or infinity to int is undefined in C++, so the style must bound the
    // coordinates before it caches them.
    for (const juce::Point<int> point : cable.GetStyle().GetCachedPoints()) {
        EXPECT_LE(std::abs(point.x), 1000000);
        EXPECT_LE(std::abs(point.y), 1000000);
    }
    editor.removeChildComponent(&cable.GetStyle());
}

// A dark panel with two jacks, the cable's style above it.
class JackPanel : public juce::Component {
  public:
    explicit JackPanel(std::vector<juce::Point<int>> jacks) : mJacks(std::move(jacks)) {}
    void paint(juce::Graphics& g) override
    {
        // The pixel checks look for this colour where no tube may be.
        g.fillAll(juce::Colour(0xff2c3e50));
        for (const juce::Point<int> jack : mJacks) {
            const juce::Point<float> c = jack.toFloat();
            g.setColour(juce::Colour(0xff95a5a6));
            g.fillEllipse(c.x - 12.0f, c.y - 12.0f, 24.0f, 24.0f);
            g.setColour(juce::Colour(0xff101418));
            g.fillEllipse(c.x - 6.0f, c.y - 6.0f, 12.0f, 12.0f);
        }
    }

  private:
    std::vector<juce::Point<int>> mJacks;
};

TEST(CableStyle, ASaggingCableHangsAsAShadedTube)
{
    CablePhysics physics;
    JackPanel panel({{60, 50}, {340, 50}});
    panel.setBounds(0, 0, 400, 170);
    Cable cable("Cable Input 1", 60, 50, 340, 50, &physics);
    CableStyle& style = cable.GetStyle();
    style.SetCableColour(juce::Colour(0xffe67e22));
    // By the two-thirds rule the tube is 10.7 pixels wide and reaches 5.3 from its centre line, so
    // 4 below the centre is still rim and 12 below is panel.
    style.SetWidth(16);
    panel.addAndMakeVisible(style);
    for (int now = 1000; now <= 6000; now += 40) {
        cable.Step(now);
        if (style.HasMoved(cable.GetPoints()))
            style.UpdateGeometry(cable.GetPoints());
    }
    const juce::Image snapshot = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    WriteSnapshot(snapshot, "cable_sagging");

    const juce::Point<int> bottom = style.GetCachedPoints()[kN / 2];
    // The bottom of the loop, five times larger, shows the shading.
    WriteSnapshot(panel.createComponentSnapshot({bottom.x - 40, bottom.y - 16, 80, 32}, true, 5.0f),
                  "cable_sagging_detail");
    EXPECT_GT(bottom.y, 100) << "it hangs";
    EXPECT_LT(bottom.y, 150);
    // This match also needs an opaque style: at the 0.8 of an inactive pointer the panel's colour
    // would mix in.
    EXPECT_TRUE(Near(snapshot.getPixelAt(bottom.x, bottom.y), style.GetShade(255), 6)) << "the light core";
    const juce::Colour rim = snapshot.getPixelAt(bottom.x, bottom.y + 4);
    EXPECT_LT(rim.getBrightness(), snapshot.getPixelAt(bottom.x, bottom.y).getBrightness() - 0.1f) << "a darker rim";
    EXPECT_GT(rim.getRed(), rim.getBlue() + 40) << "in the cable's colour";
    EXPECT_TRUE(Near(snapshot.getPixelAt(200, 50), juce::Colour(0xff2c3e50), 4)) << "nothing on the straight line";
    EXPECT_TRUE(Near(snapshot.getPixelAt(bottom.x, bottom.y + 12), juce::Colour(0xff2c3e50), 4)) << "below the tube";
    panel.removeChildComponent(&style);
}

TEST(CableStyle, ADraggedCableHangsFromItsJackToThePointer)
{
    // What the cable editor does on a drag from a jack: one reset, then the
    // free end to each pointer position, stepped every 25 ms in between.
    CablePhysics physics;
    JackPanel panel({{60, 40}, {340, 40}});
    panel.setBounds(0, 0, 400, 170);
    Cable cable("Current Cable", 0, 0, 0, 0, &physics);
    CableStyle& style = cable.GetStyle();
    style.SetCableColour(juce::Colour(0xff3498db));
    style.SetWidth(16);
    panel.addAndMakeVisible(style);
    // Both ends start on the jack, so the cable begins folded with length 0 and is drawn out by
    // the pointer.
    cable.Reset(60, 40, 60, 40);
    int now = 1000;
    // Without this the first step would count from 0 and run 100 iterations; now the 25 ms steps
    // run 2 each.
    cable.mLastStepTime = now;
    for (int x = 60; x <= 260; x += 4) {
        const juce::Point<int> pointer(x, 40 + (x - 60) / 4);
        // Moved before the step and the update, so the geometry drawn in this pass ends at this
        // pass's pointer.
        cable.MoveFreeEnd(pointer.x, pointer.y);
        cable.mPointerDown = true;
        cable.Step(now += 25);
        if (style.HasMoved(cable.GetPoints()))
            style.UpdateGeometry(cable.GetPoints());
        // Exact, because the ends are not movable and the simulation leaves them where they were
        // put.
        ASSERT_EQ(cable.GetPoints().back().mX, pointer.x);
        ASSERT_EQ(cable.GetPoints().back().mY, pointer.y);
        ASSERT_EQ(cable.GetPoints().front().mX, 60.0);
        ASSERT_EQ(cable.GetPoints().front().mY, 40.0);
    }
    // One more second with the pointer still, 80 iterations, lets the sag form.
    for (int i = 0; i < 40; ++i) {
        cable.Step(now += 25);
        if (style.HasMoved(cable.GetPoints()))
            style.UpdateGeometry(cable.GetPoints());
    }
    const juce::Image snapshot = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    WriteSnapshot(snapshot, "cable_dragged");
    const juce::Point<int> end = style.GetCachedPoints().back();
    EXPECT_EQ(end, juce::Point<int>(260, 90));
    EXPECT_TRUE(Near(snapshot.getPixelAt(end.x, end.y), style.GetShade(255), 6)) << "the end under the pointer";
    const juce::Point<int> middle = style.GetCachedPoints()[kN / 2];
    // 65 is halfway between the end heights 40 and 90.
    EXPECT_GT(middle.y, 65 + 20) << "sagging below the straight line";
    EXPECT_TRUE(Near(snapshot.getPixelAt(middle.x, middle.y), style.GetShade(255), 6));
    panel.removeChildComponent(&style);
}

} // namespace
