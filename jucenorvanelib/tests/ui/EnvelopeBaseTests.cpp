// The bent-segment function, the draggable point and its marker, and the
// multi-point envelope base through an envelope whose model is a table of
// fake parameters.
#include "EditorBaseDoubles.h"
#include "ImageProbes.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/DraggablePoint.h"
#include "widgets/EditorFunctions.h"
#include "widgets/IMultiPointEnvelopeEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// An event on component at `at`, the button having gone down at `down`.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                       int clicks = 1)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The last argument tells JUCE whether the mouse moved since the press, derived here from the
    // two points. Both are in the component's own coordinates, so the drag offset is at - down.
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, clicks, down != at);
}

// The release events below often carry no modifiers at all, so whatever depends on the button or a
// key has to be remembered from the press or the drag.
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys kLeftShift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kLeftCtrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// ================================================================ the curve

TEST(CurveSegment, ShapesOfTheBend)
{
    // Rows read x0, y0, x1, y1, x, bend, expected. The straight row gives 2 + 2 * 0.25 = 2.5. Bend
    // 2 at the middle gives about 0.269 and bend -2 about 0.731, which add up to 1. A large
    // positive bend stays near y0 until the end and a negative one leaves it at once, so y0 and y1
    // are the fitting fallbacks when the formula yields no finite result.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* mWhat;
        float mX0, mY0, mX1, mY1, mX, mBend, mExpected;
    } cases[] = {
        {"bend 0 is the straight line", 0.0f, 2.0f, 10.0f, 4.0f, 2.5f, 0.0f, 2.5f},
        {"a vertical segment with a bend gives the mean", 3.0f, 2.0f, 3.0f, 6.0f, 3.0f, 4.0f, 4.0f},
        {"a vertical straight segment gives the mean too", 3.0f, 2.0f, 3.0f, 6.0f, 3.0f, 0.0f, 4.0f},
        {"bend 2 follows e^2t - 1 normalised", 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 2.0f,
         static_cast<float>(std::expm1(1.0) / std::expm1(2.0))},
        {"bend -2 mirrors it", 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -2.0f,
         static_cast<float>(std::expm1(-1.0) / std::expm1(-2.0))},
        {"an overflowing bend gives y0 for a positive bend", 0.0f, 1.0f, 1.0f, 5.0f, 0.5f, 1000.0f, 1.0f},
        {"a NaN result gives y1 for a negative bend", 0.0f, 1.0f, 1.0f, 5.0f, nan, -1.0f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(InterpolateCurveSegment(c.mX0, c.mY0, c.mX1, c.mY1, c.mX, c.mBend), c.mExpected, 1e-5f) << c.mWhat;
}

// ================================================================ points

struct Reported {
    // One call received by the owner. The position is in the owner's coordinates, not the point's.
    std::string mKind;
    int mIndex;
    int mX;
    int mY;
};

// Only records the calls and never moves the point. That lets the tests tell what a point reports
// from what it does to itself. Its 200 by 100 size is the range to which reported centres are
// clamped.
class RecordingOwner : public UI::SmartComponent, public DraggablePoint::Owner {
  public:
    RecordingOwner() : SmartComponent("owner") { setSize(200, 100); }
    void PointDragged(DraggablePoint*, int index, int x, int y, const juce::MouseEvent&) override
    {
        mCalls.push_back({"dragged", index, x, y});
    }
    void PointReleased(DraggablePoint*, int index, int x, int y) override
    {
        mCalls.push_back({"released", index, x, y});
    }
    void PointPressed(DraggablePoint*, int index, int x, int y, const juce::MouseEvent&) override
    {
        mCalls.push_back({"pressed", index, x, y});
    }
    void PointEntered(DraggablePoint*, int index, const juce::MouseEvent&) override
    {
        // This callback carries no position, so zeros fill the fields.
        mCalls.push_back({"entered", index, 0, 0});
    }
    std::vector<Reported> mCalls;
};

TEST(DraggablePoint, PressDragAndReleaseReportClampedCentres)
{
    RecordingOwner owner;
    // A 26-pixel point centred on (50, 60) has its own centre at (13, 13), which is why the
    // presses below use that spot.
    DraggablePoint point("P", &owner, 3, {50, 60}, 26);
    owner.addAndMakeVisible(point);
    EXPECT_EQ(point.GetCentre(), juce::Point<int>(50, 60));
    EXPECT_FLOAT_EQ(point.GetRelativeX(), 0.25f);
    EXPECT_FLOAT_EQ(point.GetRelativeY(), 0.6f);

    point.mouseDown(Event(point, {13, 13}, {13, 13}));
    point.mouseDrag(Event(point, {13, 13}, {33, 3}));     // 20 right, 10 up
    // The offset of (500, -106) would put the centre at (550, -46). Each axis is clamped on its
    // own, to 200 and 0.
    point.mouseDrag(Event(point, {13, 13}, {513, -93}));  // past the top right corner
    point.mouseDrag(Event(point, {13, 13}, {-300, 300})); // past the bottom left corner
    point.mouseUp(Event(point, {13, 13}, {-300, 300}));
    ASSERT_EQ(owner.mCalls.size(), 5u);
    // Every drag is measured from the centre at the press: 50 + 20 and 60 - 10 give (70, 50). The
    // release reports where the point really is, still (50, 60), because this owner ignored the
    // drags.
    const Reported expected[] = {{"pressed", 3, 50, 60},
                                 {"dragged", 3, 70, 50},
                                 {"dragged", 3, 200, 0},
                                 {"dragged", 3, 0, 100},
                                 {"released", 3, 50, 60}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(owner.mCalls[i].mKind, expected[i].mKind) << i;
        EXPECT_EQ(owner.mCalls[i].mIndex, 3) << i;
        EXPECT_EQ(owner.mCalls[i].mX, expected[i].mX) << i;
        EXPECT_EQ(owner.mCalls[i].mY, expected[i].mY) << i;
    }
    EXPECT_EQ(point.GetCentre(), juce::Point<int>(50, 60)) << "the owner moves the point, not the point itself";
}

TEST(DraggablePoint, WithoutOwnerTheMouseIsIgnored)
{
    UI::SmartComponent area("area");
    area.setSize(100, 100);
    // A null owner is allowed: each handler must check it before calling back, and hovering must
    // not start the timer.
    DraggablePoint point("P", nullptr, 0, {50, 50}, 26);
    area.addAndMakeVisible(point);
    point.mouseEnter(Event(point, {13, 13}, {13, 13}));
    point.mouseDown(Event(point, {13, 13}, {13, 13}));
    point.mouseDrag(Event(point, {13, 13}, {40, 40}));
    point.mouseUp(Event(point, {13, 13}, {40, 40}));
    point.mouseDoubleClick(Event(point, {13, 13}, {13, 13}));
    point.mouseExit(Event(point, {13, 13}, {13, 13}));
    EXPECT_FALSE(point.isTimerRunning());
    EXPECT_EQ(point.GetCentre(), juce::Point<int>(50, 50));
    // The maker returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    const std::unique_ptr<DraggablePoint> made(MakeCurveEditorPoint("C", nullptr, 0, {0, 0}));
    EXPECT_EQ(made->getWidth(), 26);
}

TEST(DraggablePoint, HoverAnimationStepsEveryTwentyMilliseconds)
{
    RecordingOwner owner;
    DraggablePoint point("P", &owner, 0, {50, 50}, 26);
    owner.addAndMakeVisible(point);
    point.setSize(52, 52); // twice the nominal size: the bounds double
    // The resting dot is 0.4 of the width, here 52 * 0.4. The hovered dot grows to 0.6 of it,
    // 31.2.
    EXPECT_FLOAT_EQ(point.GetDotDiameter(), 20.8f);

    // Set before the enter and cleared before the exit, so that the growing and shrinking do not
    // hinge on where the real pointer is.
    point.mForceHover = true;
    point.mouseEnter(Event(point, {1, 1}, {1, 1}));
    ASSERT_EQ(owner.mCalls.size(), 1u);
    EXPECT_EQ(owner.mCalls[0].mKind, "entered");
    EXPECT_TRUE(point.isTimerRunning());
    EXPECT_EQ(point.getTimerInterval(), DraggablePoint::kAnimationMs);
    EXPECT_EQ(DraggablePoint::kAnimationMs, 20);
    // Ticks are fired by hand, which keeps the count exact and the test free of real waiting.
    FireTimer(point);
    EXPECT_FLOAT_EQ(point.GetDotDiameter(), 21.8f);
    // Starts at 1 for the tick just fired. The way from 20.8 to 31.2 is 10.4 pixels, so ten whole
    // steps reach 30.8 and the eleventh is cut short at the limit.
    int ticks = 1;
    while (FireTimer(point))
        ++ticks;
    EXPECT_EQ(ticks, 11) << "one pixel a tick up to 31.2, then stopped";
    EXPECT_FLOAT_EQ(point.GetDotDiameter(), 31.2f);

    point.mForceHover = false;
    point.mouseExit(Event(point, {1, 1}, {1, 1}));
    // The loop ends only if the timer stops itself once the dot is back at its resting size.
    while (FireTimer(point))
        ;
    EXPECT_FLOAT_EQ(point.GetDotDiameter(), 20.8f);
}

TEST(DraggablePoint, ShapesAndMarkerWedges)
{
    RecordingOwner owner;
    DraggablePoint point("P", &owner, 0, {50, 50}, 26);
    owner.addAndMakeVisible(point);
    point.mColour = juce::Colours::orange;
    point.mRinged = true;
    const juce::Image round = point.createComponentSnapshot(point.getLocalBounds(), false, 1.0f);
    EXPECT_GT(round.getPixelAt(13, 13).getAlpha(), 0) << "the dot";
    // Row 2 is 11 pixels above the centre while the dot's radius is about 5, so only the ring can
    // colour this pixel.
    EXPECT_GT(round.getPixelAt(13, 2).getAlpha(), 0) << "the ring";
    point.mShape = 2;
    const juce::Image none = point.createComponentSnapshot(point.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(CountDiffering(none, none.getBounds(), juce::Colours::transparentBlack, 0), 0);
    // The shape goes back to the drawn one first, so the empty picture that follows is due to
    // mHoverOnly alone.
    point.mShape = 0;
    point.mHoverOnly = true;
    const juce::Image hidden = point.createComponentSnapshot(point.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(CountDiffering(hidden, hidden.getBounds(), juce::Colours::transparentBlack, 0), 0);

    std::unique_ptr<RandomnessMarker> marker(MakeRandomnessMarker("M", 2, {100, 50}));
    // setSize keeps the top left corner, so the centre has to be set again after it.
    marker->setSize(100, 100);
    marker->setCentrePosition(100, 50);
    // Both start as true, the opposite of what is expected, so the marker must really have
    // switched them off. A marker that took clicks would block the point beneath it.
    bool clicks = true, childClicks = true;
    marker->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);
    marker->mColour = juce::Colours::white;
    marker->mHighlighted = true;
    // A random amount is scaled by the marker's 100 pixels, and its pair of wedges is drawn only
    // when the result exceeds this size.
    marker->mPointSize = 20;
    marker->mRandomY = 0.8f; // 80 pixels: above the point size
    marker->mRandomX = 0.1f; // 10 pixels: not above it
    const juce::Image wedges = marker->createComponentSnapshot(marker->getLocalBounds(), false, 1.0f);
    WriteSnapshot(wedges, "randomness_marker");
    EXPECT_GT(wedges.getPixelAt(50, 20).getAlpha(), 0) << "upper wedge";
    EXPECT_GT(wedges.getPixelAt(50, 80).getAlpha(), 0) << "lower wedge";
    EXPECT_EQ(wedges.getPixelAt(20, 50).getAlpha(), 0) << "no left wedge";
    EXPECT_EQ(wedges.getPixelAt(80, 50).getAlpha(), 0) << "no right wedge";
}

// ================================================================ envelope

constexpr int32_t kFirst = 500;
// Also the scale of the point count, which is stored as count / kMax: three points are 3 / 8 =
// 0.375.
constexpr int kMax = 8;

class EnvelopeBase : public ::testing::Test {
  protected:
    // Points at absolute X; in relative mode the parameters hold the differences.
    TableEnvelope& Make(const std::vector<TableEnvelope::Point>& points, bool relative = false, int minPoints = 2,
                        bool constrained = true)
    {
        // A copy, since the caller's points stay absolute. The differences are taken from the last
        // point backwards so that each one still sees its predecessor's absolute X: 0, 0.25, 0.5,
        // 0.75 become 0, 0.25, 0.25, 0.25.
        std::vector<TableEnvelope::Point> stored = points;
        if (relative)
            for (size_t k = stored.size(); k-- > 1;)
                stored[k].mX -= stored[k - 1].mX;
        // The parameters must exist before the envelope is built on them. A test that calls Make
        // again clears the table first, so that the same ids can be added afresh.
        TableEnvelope::AddParameters(mTable, kFirst, kMax, stored);
        // This destroys the envelope of an earlier Make, so references to it or to its points end
        // here.
        mEnvelope = std::make_unique<TableEnvelope>("Env", mTable, kFirst, kMax);
        mEnvelope->SetColour(juce::Colour(0xff3fc1c9));
        mEnvelope->SetRelativeMode(relative);
        mEnvelope->SetMinPoints(minPoints);
        mEnvelope->SetConstrainedLastPoint(constrained);
        mEnvelope->setBounds(0, 0, 400, 200);
        // Comes last because the points are laid out from the mode, the limits and the bounds set
        // above.
        mEnvelope->UpdateAfterChildrenLoading();
        return *mEnvelope;
    }
    int CentreX(int point) const { return mEnvelope->GetPointCentre(point).x; }

    FakeParameterTable mTable;
    // Declared after the table, so it is destroyed before the table it refers to.
    std::unique_ptr<TableEnvelope> mEnvelope;
};

// Four points at 0, 100, 200 and 400 pixels; the usable height is 136 from y 32.
const std::vector<TableEnvelope::Point> kFour = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}};

TEST_F(EnvelopeBase, PointsAreLaidOutFromTheModel)
{
    TableEnvelope& env = Make(kFour);
    ASSERT_EQ(env.GetPointCount(), 4);
    EXPECT_EQ(env.GetPoint(1)->getName(), "Point 1");
    EXPECT_EQ(env.GetSegment(2)->getName(), "Segment 2");
    // Y runs upwards in the model and downwards in pixels: 0 lies at 32 + 136 = 168, 1 at 32, and
    // 0.5 at 100.
    EXPECT_EQ(env.GetPointCentre(0), juce::Point<int>(0, 168));
    EXPECT_EQ(env.GetPointCentre(1), juce::Point<int>(100, 32));
    EXPECT_EQ(env.GetPointCentre(2), juce::Point<int>(200, 100));
    EXPECT_EQ(env.GetPointCentre(3), juce::Point<int>(400, 168));
    EXPECT_EQ(env.GetSegmentIndexAtX(100), 1) << "at a centre: that point";
    EXPECT_EQ(env.GetSegmentIndexAtX(99), 0);
    // 160 is 40 pixels from point 2 and 60 from point 1.
    EXPECT_EQ(env.GetNearestPointIndex(160), 2);
    EXPECT_TRUE(env.GetPoint(0)->mRinged) << "point 0 is selected";
    // These sizes explain the event positions used below: (32, 32) is the middle of a point and
    // (13, 19) the middle of a segment handle.
    EXPECT_EQ(env.GetPoint(0)->getWidth(), 64);
    EXPECT_EQ(env.GetSegment(0)->getWidth(), 26);
    EXPECT_EQ(env.GetSegment(0)->getHeight(), 38);
    EXPECT_EQ(env.PixelToY(32), 1.0f);
    EXPECT_EQ(env.PixelToY(168), 0.0f);
    // The result must be a plain 0 rather than a division by a zero or negative height.
    EXPECT_EQ(IMultiPointEnvelopeEditor::PixelToYWithin(10, 32, 0), 0.0f) << "no usable height";
    EXPECT_EQ(IMultiPointEnvelopeEditor::PixelToYWithin(10, 32, -8), 0.0f);
}

TEST_F(EnvelopeBase, PointCountsStayWithinTheirBounds)
{
    {
        // The model holds two points, so the third comes from the minimum alone.
        TableEnvelope& env = Make({{0.0f, 0.0f}, {1.0f, 0.0f}}, false, 3);
        EXPECT_EQ(env.GetPointCount(), 3) << "min-points above the model's count";
    }
    {
        // A preset's count beyond max-points.
        mTable.mParameters.clear();
        Make(kFour);
        // The value asks for 40 points where the envelope holds 8. CreatePoints has to limit the
        // count itself, since a stored value cannot be relied on to fit.
        mTable.SetValue(0, kFirst, 40.0f / kMax);
        mEnvelope->CreatePoints(false);
        EXPECT_EQ(mEnvelope->GetPointCount(), kMax);
        // A caller that uses the returned index must check for -1 first.
        EXPECT_EQ(mEnvelope->AddPoint(50, 50, 0.5f, 0.5f, true), -1) << "full";
        EXPECT_EQ(mEnvelope->GetPointCount(), kMax);
    }
    {
        mTable.mParameters.clear();
        TableEnvelope& env = Make(kFour, false, 4);
        env.RemovePoint(1, true);
        EXPECT_EQ(env.GetPointCount(), 4) << "at min-points";
        // The minimum is lowered so that the refusals below are due to the index and the protected
        // last point, not to the count.
        env.SetMinPoints(2);
        env.RemovePoint(-1, true);
        env.RemovePoint(4, true);
        env.RemovePoint(3, true);
        EXPECT_EQ(env.GetPointCount(), 4) << "a negative index, one past the end and the protected last point";
        // A refused removal must not write anything either, or the host would see an edit that
        // changed nothing.
        EXPECT_TRUE(env.mSent.empty());
        env.RemovePoint(1, true);
        EXPECT_EQ(env.GetPointCount(), 3);
        EXPECT_EQ(env.GetPointCentre(1), juce::Point<int>(200, 100)) << "the next point took its slot";
        // 3 / 8 is stored. Multiplying by kMax gives the count back, with a tolerance for the
        // float.
        EXPECT_NEAR(mTable.Find(kFirst)->mValue * kMax, 3.0f, 1e-5f) << "the count was written";
    }
}

TEST_F(EnvelopeBase, RightButtonRemovesOnRelease)
{
    TableEnvelope& env = Make(kFour);
    DraggablePoint& first = *env.GetPoint(0);
    first.mouseDown(Event(first, {32, 32}, {32, 32}, kRight));
    // The release carries no button, so the right press has to be remembered from mouseDown.
    first.mouseUp(Event(first, {32, 32}, {32, 32}, {}));
    EXPECT_EQ(env.GetPointCount(), 4) << "the first point stays";

    DraggablePoint& second = *env.GetPoint(1);
    second.mouseDown(Event(second, {32, 32}, {32, 32}, kRight));
    EXPECT_EQ(env.GetPointCount(), 4) << "not on the press";
    // The point may be destroyed by its own release, so `second` is not touched after this line.
    second.mouseUp(Event(second, {32, 32}, {32, 32}, {}));
    EXPECT_EQ(env.GetPointCount(), 3);

    // Fetched only now: after the removal the last of the three points has index 2.
    DraggablePoint& last = *env.GetPoint(2);
    last.mouseDown(Event(last, {32, 32}, {32, 32}, kRight));
    last.mouseUp(Event(last, {32, 32}, {32, 32}, {}));
    EXPECT_EQ(env.GetPointCount(), 3) << "the protected last point stays";
}

TEST_F(EnvelopeBase, BackgroundPressInsertsAndDragsAPoint)
{
    TableEnvelope& env = Make(kFour);
    mTable.SetValue(0, env.TensionId(0), 0.8f);
    // Writing the table alone does not move the envelope; CreatePoints makes it read the model
    // again.
    env.CreatePoints(false);
    env.mSent.clear();
    // X 50 lies between point 0 at 0 and point 1 at 100, so the new point takes index 1 and splits
    // segment 0 in two. Every later point moves up one slot.
    env.mouseDown(Event(env, {50, 120}, {50, 120}));
    ASSERT_EQ(env.GetPointCount(), 5);
    EXPECT_EQ(env.GetSelectedPoint(), 1);
    EXPECT_EQ(env.GetPointCentre(1).x, 50);
    EXPECT_FLOAT_EQ(env.ModelTension(0), 0.8f) << "the left part keeps the tension";
    // A tension is stored from 0 to 1 with the straight line in the middle, so 0.5 means no bend.
    EXPECT_FLOAT_EQ(env.ModelTension(1), 0.5f) << "the right part is straight";
    EXPECT_EQ(env.GetPointCentre(2), juce::Point<int>(100, 32)) << "the old point 1 moved up a slot";
    EXPECT_NEAR(mTable.Find(kFirst)->mValue * kMax, 5.0f, 1e-5f);

    // The press landed on the editor, so JUCE keeps sending it the drags. It must pass them on to
    // the point it has just made.
    env.mouseDrag(Event(env, {50, 120}, {80, 100}));
    EXPECT_EQ(env.GetPointCentre(1), juce::Point<int>(80, 100)) << "the new point follows the editor's drag";
    env.mouseUp(Event(env, {50, 120}, {80, 100}, {}));
    // 80 of the 400 pixels.
    EXPECT_NEAR(mTable.Find(env.XId(1))->mValue, 0.2f, 1e-5f);

    env.SetPointsEnabled(false);
    env.mouseDown(Event(env, {300, 120}, {300, 120}));
    EXPECT_EQ(env.GetPointCount(), 5) << "not editable";
    EXPECT_FALSE(env.GetPoint(0)->isVisible());
}

TEST_F(EnvelopeBase, DraggingInRelativeMode)
{
    const std::vector<TableEnvelope::Point> even = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.0f}};
    // The last point is left free here; a constrained one would stay at the right edge and could
    // not show the shift.
    TableEnvelope& env = Make(even, true, 2, false);
    ASSERT_EQ(CentreX(3), 300);
    DraggablePoint& point = *env.GetPoint(1);
    point.mouseDown(Event(point, {32, 32}, {32, 32}));
    point.mouseDrag(Event(point, {32, 32}, {82, 32}));
    EXPECT_EQ(CentreX(1), 150);
    EXPECT_EQ(CentreX(2), 200) << "without Shift the others stay in place";
    EXPECT_EQ(CentreX(3), 300);
    // Point 1 now stands at 150 and point 2 has to stay at 200, so point 2's stored difference
    // shrinks from 0.25 to 50 / 400 = 0.125. Without that write the following points would move
    // along.
    EXPECT_NEAR(mTable.Find(env.XId(2))->mValue, 0.125f, 1e-5f) << "the next point's relative X was written";
    point.mouseUp(Event(point, {32, 32}, {82, 32}, {}));

    // A fresh press, so the offsets now count from 150, 200 and 300.
    point.mouseDown(Event(point, {32, 32}, {32, 32}, kLeftShift));
    point.mouseDrag(Event(point, {32, 32}, {62, 32}, kLeftShift));
    EXPECT_EQ(CentreX(1), 180);
    EXPECT_EQ(CentreX(2), 230) << "with Shift the following points move along";
    EXPECT_EQ(CentreX(3), 330);
    // The offset of 368 would take the last point to 668. The whole group is held back to the 100
    // pixels that point 3 has left, which puts point 1 at 150 + 100 = 250 and keeps the distances.
    point.mouseDrag(Event(point, {32, 32}, {400, 32}, kLeftShift));
    EXPECT_EQ(CentreX(3), 400) << "the last point stops at the edge";
    EXPECT_EQ(CentreX(1), 250);
}

TEST_F(EnvelopeBase, AbsoluteDragStaysBetweenNeighbours)
{
    TableEnvelope& env = Make(kFour);
    DraggablePoint& point = *env.GetPoint(2);
    point.mouseDown(Event(point, {32, 32}, {32, 32}));
    // Unclamped, the centre would be at (-132, 568). X stops at point 1's 100 and Y at the bottom
    // of the usable height, 168.
    point.mouseDrag(Event(point, {32, 32}, {-300, 500}));
    EXPECT_EQ(env.GetPointCentre(2), juce::Point<int>(100, 168)) << "not left of point 1, not below the bottom";
    DraggablePoint& last = *env.GetPoint(3);
    last.mouseDown(Event(last, {32, 32}, {32, 32}));
    last.mouseDrag(Event(last, {32, 32}, {-100, 32}));
    EXPECT_EQ(env.GetPointCentre(3).x, 400) << "the constrained last point keeps the right edge";
}

TEST_F(EnvelopeBase, HandleDragBendsLogarithmically)
{
    struct Case {
        const char* mWhat;
        float mLeftY, mRightY;
        juce::ModifierKeys mMods;
        float mExpected;
    } cases[] = {
        {"ascending, 10 px up", 0.2f, 0.8f, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
         static_cast<float>(std::expm1(-0.2))},
        {"descending, 10 px up", 0.8f, 0.2f, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
         static_cast<float>(std::expm1(0.2))},
        {"ascending with Ctrl: ten times finer", 0.2f, 0.8f, kLeftCtrl, static_cast<float>(std::expm1(-0.02))},
    };
    // Ten pixels change ln(t + 1) by 0.2, or by 0.02 with Ctrl. Moving up lowers the bend on an
    // ascending segment and raises it on a descending one, so in both cases the curve bulges the
    // way the mouse goes. From t = 0 the first row ends at e^-0.2 - 1, about -0.181.
    for (const Case& c : cases) {
        mTable.mParameters.clear();
        TableEnvelope& env = Make({{0.0f, c.mLeftY}, {0.5f, c.mRightY}, {1.0f, 0.0f}});
        auto& handle = *env.GetSegment(0);
        handle.mouseDown(Event(handle, {13, 19}, {13, 19}, c.mMods));
        handle.mouseDrag(Event(handle, {13, 19}, {13, 9}, c.mMods));
        EXPECT_NEAR(handle.GetTension(), c.mExpected, 1e-5f) << c.mWhat;
        // The model stores (t + 10) / 20, so -0.181 becomes about 0.491.
        EXPECT_NEAR(env.ModelTension(0), (c.mExpected + 10.0f) / 20.0f, 1e-6f) << c.mWhat;
        EXPECT_NEAR(env.Value(env.TensionId(0)), env.ModelTension(0), 1e-6f) << c.mWhat << ": written while dragging";
        handle.mouseUp(Event(handle, {13, 19}, {13, 9}, {}));
    }

    // Steps are proportional in ln(t + 1): from t = e - 1, two steps up and
    // one down on an ascending segment.
    mTable.mParameters.clear();
    TableEnvelope& env = Make({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.0f}});
    auto& handle = *env.GetSegment(0);
    // Chosen so that ln(t + 1) is exactly 1, which makes the expected exponents easy to follow.
    handle.SetTension(static_cast<float>(std::expm1(1.0)));
    handle.mouseDown(Event(handle, {13, 19}, {13, 19}));
    handle.mouseDrag(Event(handle, {13, 19}, {13, 9}));
    EXPECT_NEAR(handle.GetTension(), std::expm1(0.8), 1e-4);
    handle.mouseDrag(Event(handle, {13, 19}, {13, -1}));
    EXPECT_NEAR(handle.GetTension(), std::expm1(0.6), 1e-4);
    // The net way from the press counts: 24 is 5 pixels below 19, so the exponent is 1 + 0.1,
    // whatever the drags in between did.
    handle.mouseDrag(Event(handle, {13, 19}, {13, 24}));
    EXPECT_NEAR(handle.GetTension(), std::expm1(1.1), 1e-4);
}

TEST_F(EnvelopeBase, TensionIsClampedAndEncoded)
{
    TableEnvelope& env = Make({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.0f}});
    auto& handle = *env.GetSegment(0);
    handle.mouseDown(Event(handle, {13, 19}, {13, 19}));
    // 4981 pixels down would raise the exponent by nearly 100, so the result has to be cut to the
    // limit of 10.
    handle.mouseDrag(Event(handle, {13, 19}, {13, 5000}));
    EXPECT_FLOAT_EQ(handle.GetTension(), 10.0f);
    EXPECT_FLOAT_EQ(env.ModelTension(0), 1.0f) << "(t + max) / (2 max)";
    handle.mouseDrag(Event(handle, {13, 19}, {13, -5000}));
    // On the positive side the bend is e^u - 1, which approaches -1 however far the mouse goes up.
    // A single long drag therefore cannot reach the lower limit.
    EXPECT_NEAR(handle.GetTension(), -1.0f, 1e-5f) << "from the positive side the bend goes down to -1";
    // The bend is now negative, and from that side another 200 pixels up carry it on to -10.
    handle.mouseDrag(Event(handle, {13, 19}, {13, -5200}));
    EXPECT_FLOAT_EQ(handle.GetTension(), -10.0f);
    EXPECT_FLOAT_EQ(env.ModelTension(0), 0.0f);
}

TEST_F(EnvelopeBase, DoubleClickStraightensAtOnceEvenWhenWritingOnRelease)
{
    TableEnvelope& env = Make({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.0f}});
    mTable.SetValue(0, env.TensionId(0), 0.9f);
    env.CreatePoints(false);
    env.SetSetValueOnMouseUp(true);
    auto& handle = *env.GetSegment(0);
    // 0.9 * 20 - 10 = 8, the stored value turned back into a bend.
    EXPECT_FLOAT_EQ(handle.GetTension(), 8.0f);
    const int changes = env.GetPathChangeCount();

    env.mSent.clear();
    handle.mouseDown(Event(handle, {13, 19}, {13, 19}));
    handle.mouseDrag(Event(handle, {13, 19}, {13, 9}));
    EXPECT_TRUE(env.mSent.empty()) << "written on release only";
    handle.mouseUp(Event(handle, {13, 19}, {13, 9}, {}));
    ASSERT_EQ(env.mSent.size(), 1u);
    // Only the write to the parameter waits for the release; the curve itself is rebuilt with the
    // drag.
    EXPECT_GT(env.GetPathChangeCount(), changes);

    env.mSent.clear();
    // No press or release surrounds this call, so a write held back for the release would be lost.
    // Straightening has to write by itself.
    handle.mouseDoubleClick(Event(handle, {13, 19}, {13, 19}, {}, 2));
    EXPECT_FLOAT_EQ(handle.GetTension(), 0.0f);
    EXPECT_FLOAT_EQ(env.ModelTension(0), 0.5f);
    ASSERT_EQ(env.mSent.size(), 1u);
    // A sent entry pairs a kind with an index, here the tension of segment 0.
    EXPECT_EQ(env.mSent[0], std::make_pair('T', 0));
    EXPECT_FLOAT_EQ(env.Value(env.TensionId(0)), 0.5f);
}

TEST_F(EnvelopeBase, ThePathChangesOnlyWithTheCurve)
{
    TableEnvelope& env = Make(kFour);
    // Tests compare with a count taken here because building the envelope has already changed the
    // path.
    const int changes = env.GetPathChangeCount();
    // None of these three calls alters the curve's data, so the rebuilt path is equal to the old
    // one and must not count as a change.
    env.RebuildPath();
    env.UpdateSegment(1);
    env.SetBipolar(false);
    EXPECT_EQ(env.GetPathChangeCount(), changes);
    env.SetBipolar(true);
    EXPECT_EQ(env.GetPathChangeCount(), changes + 1) << "the baseline moved";
    const juce::Rectangle<float> bounds = env.GetPath().getBounds();
    // The outline runs 5 pixels past each side of the 400-pixel editor, which keeps the stroke of
    // its closing edges out of view.
    EXPECT_FLOAT_EQ(bounds.getX(), -5.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 405.0f);
}

TEST_F(EnvelopeBase, EqualXGivesVerticalLinesOnly)
{
    // All three points share x = 200. Sampling a bent segment by its width has nothing to step
    // over here, and dividing by that width would fail.
    TableEnvelope& env = Make({{0.5f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}}, false, 2, false);
    for (int k = 0; k < 2; ++k) {
        // A strong bend makes sure that the curved branch is tried; straight segments could pass
        // without it.
        env.GetSegment(k)->SetTension(6.0f);
        env.RebuildPath();
    }
    int lines = 0;
    for (juce::Path::Iterator it(env.GetPath()); it.next();)
        lines += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;
    // (-5, y0), point 0, points 1 and 2, and the two closing corners.
    EXPECT_EQ(lines, 6);
}

TEST_F(EnvelopeBase, PointCountFollowsTheModel)
{
    TableEnvelope& env = Make(kFour);
    // The new slots are filled before the count goes up, because SetPointCount places the added
    // points from what the model holds at that moment.
    mTable.SetValue(0, env.XId(3), 0.75f);
    mTable.SetValue(0, env.YId(3), 0.5f);
    mTable.SetValue(0, env.XId(4), 1.0f);
    mTable.SetValue(0, env.YId(4), 0.0f);
    env.SetPointCount(5);
    ASSERT_EQ(env.GetPointCount(), 5);
    EXPECT_EQ(env.GetPointCentre(3), juce::Point<int>(300, 100));
    env.SetPointCount(99);
    EXPECT_EQ(env.GetPointCount(), kMax) << "never beyond max-points";
    env.SetPointCount(3);
    EXPECT_EQ(env.GetPointCount(), 3);
    // Points past the count are gone, so GetPoint answers null and callers must check for it.
    EXPECT_EQ(env.GetPoint(3), nullptr);
}

TEST_F(EnvelopeBase, SkinAttributes)
{
    TestUIBuilder builder;
    // A fresh envelope for each text, so an attribute read in one case cannot satisfy the next.
    const auto errorOf = [&](const std::string& xml) {
        XmlFromString doc(xml);
        TableEnvelope env("Env", mTable, kFirst, kMax);
        return ThrownMessage([&] { env.InitFromXml(nullptr, doc.Root(), builder.GetContext()); });
    };
    EXPECT_EQ(errorOf(R"(<e max-points="4"/>)"), "Attribute (segment-color) required not defined");
    EXPECT_EQ(errorOf(R"(<e segment-color="ff00ff00"/>)"), "Attribute (max-points) required not defined");
    // Only the attribute's name is looked for, since the wording of a range error is free to
    // change. The two cases are a maximum of 0 and a minimum above the maximum.
    EXPECT_NE(errorOf(R"(<e segment-color="ff00ff00" max-points="0" min-points="0"/>)").find("max-points"),
              std::string::npos);
    EXPECT_NE(errorOf(R"(<e segment-color="ff00ff00" max-points="3" min-points="4"/>)").find("max-points"),
              std::string::npos);

    XmlFromString doc(R"(<e segment-color="ff102030" max-points="6" min-points="3" max-tension="4"
                            constrained-last-point="0" set-value-on-mouse-up="1"/>)");
    TableEnvelope env("Env", mTable, kFirst, kMax);
    // InitFromXml needs no parameters: the table is still empty in this test.
    env.InitFromXml(nullptr, doc.Root(), builder.GetContext());
    EXPECT_FLOAT_EQ(env.GetMaxTension(), 4.0f);
    EXPECT_TRUE(env.IsSetValueOnMouseUp());
}

TEST_F(EnvelopeBase, AZeroHeightAtLoadingDrawsAtTheDesignedWidths)
{
    TableEnvelope::AddParameters(mTable, kFirst, kMax, kFour);
    TableEnvelope env("Env", mTable, kFirst, kMax);
    env.SetColour(juce::Colours::white);
    env.SetGlow(false);
    // Line widths scale with the height. A height of 0 at loading gives no reference to scale
    // from, so the later resize must neither divide by it nor blow up the stroke.
    env.setBounds(0, 0, 400, 0);
    env.UpdateAfterChildrenLoading();
    env.setSize(400, 200);
    // Points and handles would add their own lit pixels to the column measured below; the glow is
    // off for the same reason.
    env.SetPointsEnabled(false);
    const juce::Image image = env.createComponentSnapshot(env.getLocalBounds(), true, 1.0f);
    // The rising segment from (0, 168) to (100, 32) at x = 50: a 3-pixel stroke.
    int lit = 0;
    for (int y = 90; y < 110; ++y)
        lit += image.getPixelAt(50, y).getFloatAlpha() > 0.9f ? 1 : 0;
    // The segment rises 136 pixels over 100, so a 3-pixel stroke covers about 3 * 1.69 = 5 rows of
    // one column. The bounds leave room for its softened edges.
    EXPECT_GE(lit, 2);
    EXPECT_LE(lit, 6);
}

TEST_F(EnvelopeBase, PaintsAGlowingCurve)
{
    std::vector<TableEnvelope::Point> shape = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.35f, 0.6f}, {0.7f, 0.5f}, {1.0f, 0.0f}};
    TableEnvelope& env = Make(shape);
    env.SetShowRandom(true);
    // Builds the points again now that the random display is on; the random amounts for point 2
    // are set after that.
    env.CreatePoints(false);
    env.SetModelRandom(2, 0.9f, 0.9f);
    env.mBgColour = juce::Colour(0xff161b21);
    env.UpdateDrawablesBounds();
    mTable.SetValue(0, env.TensionId(2), 0.75f);
    env.SetPointCount(5);
    // Matches the 0.75 written to the model: 0.75 * 20 - 10 = 5. Handle and parameter have to
    // agree, or a later reload would change the curve.
    env.GetSegment(2)->SetTension(5.0f);
    env.OnSegmentTensionChanged(2);
    env.UpdateSegment(2);
    env.SetSelectedPoint(2, true);
    // Column 200 lies between points 2 and 3, which stand at 140 and 280. The curve there runs
    // between rows 86 and 100, so row 190 is well below it and row 8 well above.
    const juce::Image image = env.createComponentSnapshot(env.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "envelope_base");
    // The curve's colour on the segment from point 0 to point 1, the fill under it.
    EXPECT_FALSE(Near(image.getPixelAt(200, 190), juce::Colour(0xff161b21), 2)) << "the fill";
    EXPECT_TRUE(Near(image.getPixelAt(200, 8), juce::Colour(0xff161b21), 6)) << "above the curve";
}

} // namespace
