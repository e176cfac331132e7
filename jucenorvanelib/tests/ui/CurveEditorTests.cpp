// The basic curve editor (points kept in order, constraints, the gapped line,
// adding and removing) and the velocity curve over the fake parameter layer:
// what it writes, that every write sits inside a gesture, the count
// parameter, and the fading note bars.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "UIDrivers.h"

#include "widgets/BasicCurveEditor.h"
#include "widgets/VelocityCurveEditor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// Declared ahead of Event, whose default argument needs it.
const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// Builds a mouse event by hand. Both positions are in the component's own coordinates, and press
// and event share one time stamp, so a press looks like a single click of no length. The last
// argument marks the event as dragged once `at` differs from `down`.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
                       juce::ModifierKeys mods = kLeft)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, down != at);
}

// A press at `down` on the editor, dragged to `to`, released there.
void DragOnEditor(juce::Component& editor, juce::Point<int> down, juce::Point<int> to)
{
    // The handlers are called directly, without JUCE's hit testing, so the editor gets the press
    // even where a point lies on top. With `down` equal to `to` this is a plain click, though
    // mouseDrag still runs once.
    editor.mouseDown(Event(editor, down, down));
    editor.mouseDrag(Event(editor, down, to));
    editor.mouseUp(Event(editor, down, to));
}

// A press on the point, dragged by `by` (editor pixels), released.
void DragPoint(DraggablePoint& point, juce::Point<int> by, juce::ModifierKeys mods = kLeft)
{
    // The width serves for both axes because a point is square. The release repeats the local
    // position of the drag although the point may have moved with it by then, and the tests expect
    // `by` to count only once.
    const juce::Point<int> down(point.getWidth() / 2, point.getWidth() / 2);
    point.mouseDown(Event(point, down, down, mods));
    point.mouseDrag(Event(point, down, down + by, mods));
    point.mouseUp(Event(point, down, down + by, mods));
}

// Copies the centres in index order, so a whole layout can be compared in one expectation and the
// result stays as it was when the editor changes later.
std::vector<juce::Point<int>> Centres(const BasicCurveEditor& editor)
{
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < editor.GetPointCount(); ++i)
        centres.push_back(editor.GetPoint(i).GetCentre());
    return centres;
}

class CurveEditorTest : public ElementTest {
  protected:
    // The attributes are pasted unchanged into the element, so a caller passes complete
    // name="value" pairs. The editor sits at (10, 10) on its ground, but the tests work in the
    // editor's own coordinates, where the first column is x 0.
    BasicCurveEditor& MakeCurve(const std::string& attributes, int w = 200, int h = 100)
    {
        return Make<BasicCurveEditor>(BasicCurveEditor::Create, "<basiccurveeditor x=\"10\" y=\"10\" w=\"" +
                                                                     std::to_string(w) + "\" h=\"" +
                                                                     std::to_string(h) + "\" " + attributes + "/>");
    }
};

// ================================================================ the basic editor

TEST_F(CurveEditorTest, StartPointsFollowTheFixedAxes)
{
    // Without the flags the second point starts at x 1, right beside the first. Only
    // lastxaxisfixed sends it to the right edge, which is x 200 at the default width.
    BasicCurveEditor& free = MakeCurve("");
    EXPECT_EQ(Centres(free), (std::vector<juce::Point<int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(free.GetPoint(0).getWidth(), BasicCurveEditor::kDefaultPointSize);
    EXPECT_EQ(free.GetPoint(0).getName(), "W0");
    EXPECT_EQ(free.GetPoint(1).getName(), "W1");

    NewGround();
    BasicCurveEditor& fixed = MakeCurve("firstxaxisfixed=\"1\" lastxaxisfixed=\"1\" seqxaxisconstraint=\"1\"");
    EXPECT_EQ(Centres(fixed), (std::vector<juce::Point<int>>{{0, 1}, {200, 0}}));
    EXPECT_TRUE(fixed.HasSeqXAxisConstraint());

    NewGround();
    // Tries a nonzero value other than 1 as well as 0, since a plain "not zero" test would take
    // the 2 for on.
    BasicCurveEditor& notOne = MakeCurve("firstxaxisfixed=\"2\" lastxaxisfixed=\"0\"");
    EXPECT_EQ(Centres(notOne), (std::vector<juce::Point<int>>{{0, 1}, {1, 0}})) << "only 1 turns a flag on";
}

TEST_F(CurveEditorTest, PointsStayInOrderBetweenTheirNeighbours)
{
    // With both ends fixed the curve starts as (0, 1) and (200, 0), so a click at x 100 falls
    // between them and becomes index 1.
    BasicCurveEditor& curve = MakeCurve("firstxaxisfixed=\"1\" lastxaxisfixed=\"1\"");
    // A click adds a point and the same press drags it.
    DragOnEditor(curve, {100, 50}, {120, 40});
    ASSERT_EQ(curve.GetPointCount(), 3);
    EXPECT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(120, 40));

    // A second click at the x of the inner point goes after it.
    curve.mouseDown(Event(curve, {120, 80}, {120, 80}));
    curve.mouseUp(Event(curve, {120, 80}, {120, 80}));
    // The new point shares x 120 with point 1 and still lands behind it. On equal x the later
    // point comes last, which keeps the order of the points well defined.
    ASSERT_EQ(curve.GetPointCount(), 4);
    EXPECT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(120, 40));
    EXPECT_EQ(curve.GetPoint(2).GetCentre(), juce::Point<int>(120, 80));
    for (int i = 0; i < curve.GetPointCount(); ++i)
        EXPECT_EQ(curve.GetPoint(i).GetIndex(), i) << "renumbered";

    // Dragged far left, the last inner point stops at its left neighbour, and below the bottom at the edge.
    DragPoint(curve.GetPoint(2), {-100, 100});
    // The drag asks for (120 - 100, 80 + 100) = (20, 180). The x is held at 120, the place of
    // point 1, and the y at 100, the height of the editor.
    EXPECT_EQ(curve.GetPoint(2).GetCentre(), juce::Point<int>(120, 100));
    // The fixed ends keep their x.
    DragPoint(curve.GetPoint(0), {50, 10});
    DragPoint(curve.GetPoint(3), {-50, 10});
    // Point 0 was asked to go from (0, 1) to (50, 11) and point 3 from (200, 0) to (150, 10). Only
    // the y part of such a move takes effect.
    EXPECT_EQ(curve.GetPoint(0).GetCentre().x, 0);
    EXPECT_EQ(curve.GetPoint(3).GetCentre().x, 200);
    EXPECT_EQ(curve.GetPoint(0).GetCentre().y, 11);
}

TEST_F(CurveEditorTest, RightClickRemovesInnerPointsOnlyAndTheMaximumHolds)
{
    BasicCurveEditor& curve = MakeCurve("firstxaxisfixed=\"1\" lastxaxisfixed=\"1\"");
    // Two clicks without movement give the inner points 1 and 2 between the fixed ends.
    DragOnEditor(curve, {60, 50}, {60, 50});
    DragOnEditor(curve, {140, 50}, {140, 50});
    ASSERT_EQ(curve.GetPointCount(), 4);
    // An empty move makes this a right click on the point. DragPoint may go on using its reference
    // afterwards because an end point is not removed.
    DragPoint(curve.GetPoint(0), {}, kRight);
    DragPoint(curve.GetPoint(3), {}, kRight);
    EXPECT_EQ(curve.GetPointCount(), 4) << "the ends stay";
    // Only the press is sent here. The press alone removes the point, and DragPoint would go on
    // sending events to a point that is no longer in the curve.
    curve.GetPoint(1).mouseDown(Event(curve.GetPoint(1), {5, 5}, {5, 5}, kRight));
    ASSERT_EQ(curve.GetPointCount(), 3);
    // The former point 2 moves down to index 1 and the right end from 3 to 2, so the indices stay
    // without a hole.
    EXPECT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(140, 50));
    EXPECT_EQ(curve.GetPoint(1).GetIndex(), 1);
    EXPECT_EQ(curve.GetPoint(2).GetIndex(), 2);

    // A right click on the background adds nothing; at 32 points a left click adds nothing either.
    curve.mouseDown(Event(curve, {30, 30}, {30, 30}, kRight));
    EXPECT_EQ(curve.GetPointCount(), 3);
    // The count also supplies the x: at 3 points the click is at x 20, at 31 points at x 160. The
    // loop ends only because each click adds a point; an editor that refused one below 32 would
    // hang the test here.
    while (curve.GetPointCount() < 32)
        DragOnEditor(curve, {5 + curve.GetPointCount() * 5, 20}, {5 + curve.GetPointCount() * 5, 20});
    // x 190 is to the right of every inner point, so only the maximum can be what stops this
    // click.
    DragOnEditor(curve, {190, 20}, {190, 20});
    EXPECT_EQ(curve.GetPointCount(), 32);
}

TEST_F(CurveEditorTest, GapsScaleWithTheHeightAndCoincidentPointsDrawNothing)
{
    BasicCurveEditor& curve = MakeCurve("firstxaxisfixed=\"1\" lastxaxisfixed=\"1\" gap-size=\"4\"", 200, 100);
    // The height doubles from 100 to 200, so the gap of 4 becomes 4 x 200 / 100 = 8 pixels.
    curve.setSize(200, 200);
    // Flat line from (0, 20) to (200, 20).
    curve.ConstrainPoint(0, 0, 20);
    // The arguments are the index, then x and y. Equal heights make the line horizontal, so the
    // gaps show fully in the left and right bounds.
    curve.ConstrainPoint(1, 200, 20);
    curve.RebuildCurve();
    const juce::Rectangle<float> bounds = curve.GetLinePath().getBounds();
    // The gap is taken off at both ends: 0 + 8 on the left and 200 - 8 = 192 on the right.
    EXPECT_FLOAT_EQ(bounds.getX(), 8.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 192.0f);

    // Both ends at one place: no segment, the path stays as it was.
    BasicCurveEditor& same = (NewGround(), MakeCurve("gap-size=\"4\""));
    // Moves point 1 from (1, 0) onto point 0 at (0, 1). A segment of length zero has no direction
    // along which a gap could be cut.
    same.ConstrainPoint(1, 0, 1);
    // Held by value, so the rebuild cannot change what it is compared with.
    const juce::Path before = same.GetLinePath();
    same.RebuildCurve();
    EXPECT_EQ(same.GetLinePath().getBounds(), before.getBounds());
}

TEST_F(CurveEditorTest, ResizeScalesPointsAndTheirPlaces)
{
    // The resize below multiplies x by 400 / 200 = 2 and y by 150 / 100 = 1.5, which takes the
    // inner point from (100, 50) to (200, 75).
    BasicCurveEditor& curve = MakeCurve("firstxaxisfixed=\"1\" lastxaxisfixed=\"1\"", 200, 100);
    DragOnEditor(curve, {100, 50}, {100, 50});
    curve.setSize(400, 150);
    EXPECT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(200, 75));
    // The point size follows the height factor 1.5 and not the width factor 2. An even width has a
    // whole number as its half, so the centre falls on a pixel position.
    EXPECT_EQ(curve.GetPoint(1).getWidth(), 76) << "75 made even";
    EXPECT_EQ(curve.GetPoint(2).GetCentre().x, 400);
}

// ================================================================ the velocity curve

class VelocityCurveTest : public CurveEditorTest {
  protected:
    // The notes take ids 1000 to 1127, the count 2000 and the points 2001 to 2008, so the ranges
    // do not overlap.
    static constexpr int32_t kNoteId = 1000;
    static constexpr int32_t kCountId = 2000;
    static constexpr int32_t kPointId = 2001;
    static constexpr int kPairs = 4;

    void SetUp() override
    {
        CurveEditorTest::SetUp();
        for (int note = 0; note < 128; ++note)
            mBuilder.AddContinuous(kNoteId + note, "Vel_Note" + std::to_string(note));
        std::vector<std::string> counts;
        for (int i = 0; i <= kPairs; ++i)
            counts.push_back(std::to_string(i));
        // Five choices, "0" to "4", stored as count / kPairs. The default 2 / 4 = 0.5 therefore
        // means two points, and 1.0 means four.
        mBuilder.AddDiscrete(kCountId, "Vel_Count", counts, 2.0f / kPairs);
        // Point i keeps its x at kPointId + 2 i and its y at kPointId + 2 i + 1. The offsets in
        // the tests follow from this: kPointId + 3 is the height of point 1.
        for (int i = 0; i < 2 * kPairs; ++i)
            mBuilder.AddContinuous(kPointId + i, "Vel_Point" + std::to_string(i));
        // The multi-param name in Xml holds this key in the place where the note parameters carry
        // their number.
        mBuilder.GetContext().mConstants["PARAM_IDX"] = "0";
    }

    // Lists the count parameter first and then x and y of each point in turn. `pairs` is free so
    // that a test can build a skin with too few entries. At 254 x 127 a step of 1/127 is two
    // pixels across and one pixel down.
    std::string Xml(int pairs, const std::string& attributes = "") const
    {
        std::string xml = "<velocitycurveeditor x=\"0\" y=\"0\" w=\"254\" h=\"127\" fg-color=\"ff3fc1c9\" "
                          "multi-param=\"Vel_NotePARAM_IDX\" param-idx-min=\"0\" param-idx-max=\"127\" " +
                          attributes + "><multiple_params param=\"Vel_Count\"/>";
        for (int i = 0; i < 2 * pairs; ++i)
            xml += "<multiple_params param=\"Vel_Point" + std::to_string(i) + "\"/>";
        return xml + "</velocitycurveeditor>";
    }
    VelocityCurveEditor& MakeVelocity(const std::string& attributes = "firstxaxisfixed=\"1\" lastxaxisfixed=\"1\"")
    {
        return Make<VelocityCurveEditor>(VelocityCurveEditor::Create, Xml(kPairs, attributes));
    }
    // The id must have been registered in SetUp, because the result of Find is used without a
    // check.
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }

    // Every write lies inside a gesture of its parameter, and every gesture is closed.
    void ExpectBracketed()
    {
        // Counts open gestures per parameter, so gestures on several parameters may overlap. The
        // record has to begin while no gesture is open, which is why the tests clear mEdits before
        // they act. A parameter that was never begun starts at 0 and fails at its first write.
        std::map<int32_t, int> open;
        for (const FakeEdit& edit : mBuilder.mEdits) {
            if (edit.mKind == FakeEdit::kBeginEdit)
                ++open[edit.mParamId];
            else if (edit.mKind == FakeEdit::kEndEdit)
                --open[edit.mParamId];
            else if (edit.mKind == FakeEdit::kSetValue) {
                EXPECT_GT(open[edit.mParamId], 0) << "a write outside a gesture on " << edit.mParamId;
                EXPECT_FALSE(edit.mFlag) << "written without notification";
            }
        }
        // A count below zero fails as well, so a gesture ended twice is caught too.
        for (const auto& [id, count] : open)
            EXPECT_EQ(count, 0) << "gesture left open on " << id;
    }
};

TEST_F(VelocityCurveTest, WrongNumberOfPointParametersIsASkinError)
{
    // Replacing zero characters inserts the text, here a fifth point parameter before the closing
    // tag. The position comes from a second Xml(2) string, which fits because both strings are
    // equal.
    EXPECT_EQ(MakeError(VelocityCurveEditor::Create,
                        Xml(2).replace(Xml(2).find("</velocity"), 0, "<multiple_params param=\"Vel_Point4\"/>")),
              "Velocity curve editor - Wrong number of curve parameters");
    // The same error is expected when the element has no multiple_params at all.
    EXPECT_EQ(MakeError(VelocityCurveEditor::Create,
                        "<velocitycurveeditor w=\"10\" h=\"10\" multi-param=\"Vel_NotePARAM_IDX\" "
                        "param-idx-min=\"0\" param-idx-max=\"127\"/>"),
              "Velocity curve editor - Wrong number of curve parameters");
}

TEST_F(VelocityCurveTest, APointAtTheMiddleWrites64Of127InOneGesture)
{
    VelocityCurveEditor& curve = MakeVelocity();
    EXPECT_EQ(curve.GetMaximumPoints(), kPairs);
    // Drops whatever was recorded while the editor was built, so the check below sees only the
    // stroke.
    mBuilder.mEdits.clear();
    DragOnEditor(curve, {100, 100}, {127, 63});
    ASSERT_EQ(curve.GetPointCount(), 3);
    ASSERT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(127, 63));
    // 127 / 254 and 1 - 63.5 / 127 are both 63.5 / 127, rounded away from zero.
    EXPECT_FLOAT_EQ(Value(kPointId + 2), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Value(kPointId + 3), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(Value(kCountId), 3.0f / kPairs);
    EXPECT_FLOAT_EQ(Value(kPointId + 0), 0.0f);
    // Adding a point in the middle pushes the right end from index 1 to 2. Its x must now be
    // written at offset 4, which is why a single new point makes more than its own two parameters
    // change.
    EXPECT_FLOAT_EQ(Value(kPointId + 4), 1.0f);
    ExpectBracketed();
    EXPECT_EQ(curve.GetPointCount(), 3) << "its own writes never reset the points";
}

TEST_F(VelocityCurveTest, RightClicksWriteEveryPointEvenWhenNothingIsRemoved)
{
    VelocityCurveEditor& curve = MakeVelocity();
    DragOnEditor(curve, {127, 63}, {127, 63});
    mBuilder.mEdits.clear();
    // The left end cannot be removed, yet the right press still writes the whole curve.
    curve.GetPoint(0).mouseDown(Event(curve.GetPoint(0), {5, 5}, {5, 5}, kRight));
    EXPECT_EQ(curve.GetPointCount(), 3);
    int writes = 0;
    for (const FakeEdit& edit : mBuilder.mEdits)
        writes += edit.mKind == FakeEdit::kSetValue ? 1 : 0;
    // One write for the count and an x and a y for each of the three points, 7 in all.
    EXPECT_EQ(writes, 1 + 2 * 3);
    ExpectBracketed();

    mBuilder.mEdits.clear();
    curve.GetPoint(1).mouseDown(Event(curve.GetPoint(1), {5, 5}, {5, 5}, kRight));
    EXPECT_EQ(curve.GetPointCount(), 2);
    EXPECT_FLOAT_EQ(Value(kCountId), 2.0f / kPairs);
    ExpectBracketed();

    // Dragging a point directly is one gesture from press to release.
    mBuilder.mEdits.clear();
    // With the inner point gone, index 1 is the right end at (254, 0). Moved down by 127 it
    // reaches the bottom edge, and 1 - 127 / 127 = 0 is its new height.
    DragPoint(curve.GetPoint(1), {0, 127});
    EXPECT_FLOAT_EQ(Value(kPointId + 3), 0.0f);
    ExpectBracketed();
}

TEST_F(VelocityCurveTest, TheCountAndPointParametersPlaceThePoints)
{
    // Stored: four points, the inner ones at (0.25, 0.5) and (0.5, 0.75).
    const float stored[] = {0.0f, 0.0f, 0.25f, 0.5f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        mBuilder.Find(kPointId + i)->mValue = stored[i];
    // The values are put in place before the editor is made, so this first layout has to come from
    // reading the parameters and not from a change.
    mBuilder.Find(kCountId)->mValue = 1.0f;
    VelocityCurveEditor& curve = MakeVelocity();
    // Heights count from the bottom and fractions are cut off: 0.25 x 254 = 63.5 gives x 63, and
    // (1 - 0.75) x 127 = 31.75 gives y 31.
    EXPECT_EQ(Centres(curve),
              (std::vector<juce::Point<int>>{{0, 127}, {63, 63}, {127, 31}, {254, 0}}));

    // A count of 1 or 0 leaves the points; a count of 2 resets to two points.
    for (const float count : {0.25f, 0.0f}) {
        // 0.25 x 4 = 1 and 0 x 4 = 0 are both below the two ends that a curve needs.
        mBuilder.SetValue(0, kCountId, count);
        EXPECT_EQ(curve.GetPointCount(), 4) << count;
    }
    mBuilder.SetValue(0, kCountId, 0.5f);
    EXPECT_EQ(curve.GetPointCount(), 2);
    // From 2 to 4: the new points go right after the first and then where the parameters hold them.
    mBuilder.SetValue(0, kCountId, 1.0f);
    // The inner points come back to their old places because the point parameters kept their
    // values while the curve had only two points.
    EXPECT_EQ(Centres(curve),
              (std::vector<juce::Point<int>>{{0, 127}, {63, 63}, {127, 31}, {254, 0}}));
    // A moved point parameter moves its point; the last point's x stays at the right edge.
    mBuilder.SetValue(0, kPointId + 6, 0.5f);
    mBuilder.SetValue(0, kPointId + 3, 1.0f);
    // Offset 3 is the height of point 1, and 1.0 puts it at the top edge. Offset 6 is the x of
    // point 3, where 0.5 would mean x 127, but the fixed end holds it at 254.
    EXPECT_EQ(curve.GetPoint(1).GetCentre(), juce::Point<int>(63, 0));
    EXPECT_EQ(curve.GetPoint(3).GetCentre().x, 254);
}

TEST_F(VelocityCurveTest, PlayedNotesFadeInTwentyTicks)
{
    // With the default count of two, offset 3 is the height of the right end, so the curve reaches
    // the top there and leaves room for a tall bar.
    mBuilder.Find(kPointId + 3)->mValue = 1.0f;
    VelocityCurveEditor& curve = MakeVelocity();
    mBuilder.SetValue(0, kNoteId + 60, 1.0f);
    mBuilder.SetValue(0, kNoteId + 61, 1.5f);
    EXPECT_EQ(curve.GetActivity(60), VelocityCurveEditor::kFullActivity);
    EXPECT_EQ(curve.GetActivity(61), 0) << "outside (0, 1]";
    EXPECT_TRUE(curve.isTimerRunning());

    // At velocity 1.0 the bar stands at the right edge (less half a point) from the curve down.
    const juce::Image lit = mGround->createComponentSnapshot(curve.getBounds(), true, 1.0f);
    WriteSnapshot(lit, "velocity_curve");
    // The bar moves within the width less one point of 50 pixels, starting half a point in: (254 -
    // 50) x 1.0 + 25 = 229.
    const int bx = (254 - 50) + 25;
    // Three pixels to the left, at the same height, there is only the fill, so the difference in
    // brightness comes from the bar.
    EXPECT_GT(lit.getPixelAt(bx, 100).getBrightness(), lit.getPixelAt(bx - 3, 100).getBrightness() + 0.3f)
        << "the bar, light grey over the fill";
    mBuilder.SetValue(0, kNoteId + 60, 0.0f);
    EXPECT_EQ(curve.GetActivity(60), VelocityCurveEditor::kFullActivity) << "a release changes nothing";

    // The ticks are called by hand, so the test does not wait for the timer. Each takes one off,
    // and 19 of 20 leave 1.
    for (int tick = 0; tick < 19; ++tick)
        curve.timerCallback();
    EXPECT_EQ(curve.GetActivity(60), 1);
    EXPECT_TRUE(curve.isTimerRunning());
    curve.timerCallback();
    EXPECT_EQ(curve.GetActivity(60), 0);
    // The timer stops on the tick that brings the last lit note to 0, not one tick later.
    EXPECT_FALSE(curve.isTimerRunning());
}

TEST_F(VelocityCurveTest, TheCurveGlowsInTheForegroundColour)
{
    // 0.75 x 4 = 3 points, so the six values below are three x and y pairs.
    mBuilder.Find(kCountId)->mValue = 0.75f;
    const float stored[] = {0.0f, 0.0f, 0.5f, 0.8f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        mBuilder.Find(kPointId + i)->mValue = stored[i];
    VelocityCurveEditor& curve = MakeVelocity();
    const juce::Image image = mGround->createComponentSnapshot(curve.getBounds(), true, 1.0f);
    WriteSnapshot(image, "velocity_curve_glow");
    // On the line from (0, 127) to (127, 25), at x 64: y about 76.
    EXPECT_TRUE(Near(image.getPixelAt(64, 76), juce::Colour(0xff3fc1c9), 40)) << "the line";
    EXPECT_FALSE(Near(image.getPixelAt(64, 110), juce::Colour(0xff202428), 2)) << "the fill under it";
    // At x 30 the line is near y 103, so y 20 is far above it and must show almost the plain
    // background.
    EXPECT_TRUE(Near(image.getPixelAt(30, 20), juce::Colour(0xff202428), 6)) << "above the curve";
}

} // namespace
