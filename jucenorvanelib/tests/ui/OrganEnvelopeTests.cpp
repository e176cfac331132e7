// The tonewheel-organ envelope editor over fake parameters: the points and
// their limits, spare points coming in and going back, the segment handles'
// tensions, the cursor and the labels, and the refused nodes.
#include "ElementFixture.h"
#include "UIDrivers.h"

#include "widgets/HollinMultiPointEnvelopEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Builds a left-button event by default, with both positions relative to the given component. It
// counts as dragged when the two differ, so equal positions make a plain click.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, down != at);
}

constexpr int32_t kPoint = 6790;  // 6790..6794: five points
constexpr int32_t kSegment = 6760; // 6760..6764: five segments
constexpr int32_t kLastActive = 6770;
constexpr int32_t kTrigger = 6771;

// Sets up the fake parameters of a five-point envelope, of which four points are in use and the
// fifth is spare, and builds the editor's XML around them.
class OrganEnvelopeTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            mBuilder.AddData(kPoint + i, "H_P" + std::to_string(i), 8);
            mBuilder.AddContinuous(kSegment + i, "H_S" + std::to_string(i), 0.0f);
        }
        // The last active index is stored as a share of the highest index: 0.75 * 4 = 3, so points
        // 0 to 3 are active.
        mBuilder.AddContinuous(kLastActive, "EnvelopLastActivePointIndex", 0.75f);
        mBuilder.AddContinuous(kTrigger, "H_Trigger", 0.0f);
        // Each pair is a share of the width and a share of the height counted from the bottom. In
        // the 400 x 200 editor, {0.25, 0.75} lies at pixel (100, 50). The last pair is the spare,
        // parked with x = 0.
        const float xy[5][2] = {{0.0f, 0.0f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {1.0f, 0.25f}, {0.0f, 0.0f}};
        for (int i = 0; i < 5; ++i)
            SetPoint(i, xy[i][0], xy[i][1]);
    }
    void SetPoint(int i, float x, float y)
    {
        const float xy[2] = {x, y};
        mBuilder.SetData(0, kPoint + i, xy, sizeof xy);
    }
    // Reads the two floats back from the parameter's raw bytes. They are copied out instead of
    // cast, because a byte buffer promises no alignment for floats.
    std::pair<float, float> Point(int i)
    {
        float xy[2];
        std::memcpy(xy, mBuilder.Find(kPoint + i)->mData.data(), sizeof xy);
        return {xy[0], xy[1]};
    }
    // Lists the parameters in a fixed order: the five points, the five segments, then the last
    // active index. Passing false leaves that last one out, to provoke the refusal.
    std::string Xml(const std::string& attributes = "", bool lastActive = true) const
    {
        std::string xml = "<hollin_multipointenvelopeditor x=\"0\" y=\"0\" w=\"400\" h=\"200\" max-points=\"5\" "
                          "param=\"H_Trigger\" segment-color=\"ff3fc1c9\" " + attributes + ">";
        for (int i = 0; i < 5; ++i)
            xml += "<multiple_params param=\"H_P" + std::to_string(i) + "\"/>";
        for (int i = 0; i < 5; ++i)
            xml += "<multiple_params param=\"H_S" + std::to_string(i) + "\"/>";
        if (lastActive)
            xml += "<multiple_params param=\"EnvelopLastActivePointIndex\"/>";
        return xml + "</hollin_multipointenvelopeditor>";
    }
    HollinMultiPointEnvelopEditor& MakeEditor(const std::string& attributes = "")
    {
        // The parameters got their values before the editor existed, so each id is passed to
        // UpdateViewFromModel by hand.
        auto& editor = Make<HollinMultiPointEnvelopEditor>(HollinMultiPointEnvelopEditor::Create, Xml(attributes));
        for (int i = 0; i < 5; ++i)
            editor.UpdateViewFromModel(kPoint + i);
        for (int i = 0; i < 5; ++i)
            editor.UpdateViewFromModel(kSegment + i);
        editor.UpdateViewFromModel(kLastActive);
        return editor;
    }
};

TEST_F(OrganEnvelopeTest, PointsStayBetweenTheirNeighboursAndTheEndsMoveOnlyVertically)
{
    HollinMultiPointEnvelopEditor& editor = MakeEditor();
    ASSERT_EQ(editor.GetPointCount(), 5);
    EXPECT_EQ(editor.GetLastActive(), 3);
    EXPECT_EQ(editor.GetPoint(2).CentreX(), 200);
    EXPECT_EQ(editor.GetPoint(2).CentreY(), 100);
    EXPECT_FALSE(editor.GetPoint(4).isVisible()) << "the spare";
    EXPECT_EQ(editor.GetPoint(4).CentreX(), 401) << "x = 0 parks a point right of the editor";

    // The x of 450 is held at the 400 of point 3 and stored as 400 / 400 = 1. The y of 40 is
    // stored as 1 - 40 / 200 = 0.8, since the value grows upwards.
    editor.PointDragged(&editor.GetPoint(2), 2, 450, 40);
    EXPECT_EQ(editor.GetPoint(2).CentreX(), 400) << "stops at point 3";
    EXPECT_EQ(editor.GetPoint(2).CentreY(), 40);
    EXPECT_FLOAT_EQ(Point(2).first, 1.0f);
    EXPECT_FLOAT_EQ(Point(2).second, 0.8f);
    // The first point takes the new height but keeps its x of 0; the last active point keeps its
    // 400 in the same way below.
    editor.PointDragged(&editor.GetPoint(0), 0, 120, 30);
    EXPECT_EQ(editor.GetPoint(0).CentreX(), 0);
    EXPECT_EQ(editor.GetPoint(0).CentreY(), 30);
    editor.PointDragged(&editor.GetPoint(3), 3, 100, 170);
    EXPECT_EQ(editor.GetPoint(3).CentreX(), 400);
    EXPECT_EQ(editor.GetPoint(3).CentreY(), 170);
}

TEST_F(OrganEnvelopeTest, SparePointsComeInWithShiftedTensionsAndGoBackParked)
{
    mBuilder.SetValue(0, kSegment + 0, 1.0f);
    mBuilder.SetValue(0, kSegment + 1, 2.0f);
    mBuilder.SetValue(0, kSegment + 2, 3.0f);
    HollinMultiPointEnvelopEditor& editor = MakeEditor();
    // A segment parameter of 10 stands for the greatest tension, so one step of the parameter is a
    // tenth of it.
    const float unit = HollinMultiPointEnvelopEditor::MaxTensionValue() / 10.0f;
    // A click between points 1 (x 100) and 2 (x 200).
    mBuilder.mEdits.clear();
    // The new point becomes number 2 and the old points 2 and 3 move up by one. The segment
    // parameters go from 1, 2, 3 to 1, 2, 0, 3.
    editor.mouseDown(Event(editor, {150, 60}, {150, 60}));
    EXPECT_EQ(editor.GetLastActive(), 4);
    EXPECT_EQ(editor.GetPoint(2).CentreX(), 150);
    EXPECT_NEAR(editor.GetSegment(0).mTension, 1.0f * unit, 1e-5f);
    EXPECT_NEAR(editor.GetSegment(1).mTension, 2.0f * unit, 1e-5f) << "the left half keeps the tension";
    EXPECT_EQ(editor.GetSegment(2).mTension, 0.0f) << "the new right half is straight";
    EXPECT_NEAR(editor.GetSegment(3).mTension, 3.0f * unit, 1e-5f) << "the later ones one place further";
    // All five points are now active: 4 / 4 = 1.
    EXPECT_FLOAT_EQ(mBuilder.Find(kLastActive)->mValue, 1.0f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kSegment + 3)->mValue, 3.0f);
    // No spare left: a click adds nothing.
    editor.mouseDown(Event(editor, {300, 60}, {300, 60}));
    EXPECT_EQ(editor.GetLastActive(), 4);

    // A right press on the ends does nothing; on the new point it parks it.
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    editor.PointPressed(&editor.GetPoint(0), 0, Event(editor.GetPoint(0), {1, 1}, {1, 1}, right));
    editor.PointPressed(&editor.GetPoint(4), 4, Event(editor.GetPoint(4), {1, 1}, {1, 1}, right));
    EXPECT_EQ(editor.GetLastActive(), 4);
    // The later points and tensions move down again: the 3 returns from segment 3 to segment 2,
    // and the freed point becomes the spare at index 4.
    editor.PointPressed(&editor.GetPoint(2), 2, Event(editor.GetPoint(2), {1, 1}, {1, 1}, right));
    EXPECT_EQ(editor.GetLastActive(), 3);
    const HollinDraggablePoint& parked = editor.GetPoint(4);
    EXPECT_FALSE(parked.isVisible());
    EXPECT_EQ(parked.CentreX(), 401);
    EXPECT_EQ(parked.CentreY(), 100) << "where the value label reads 0";
    EXPECT_NEAR(editor.GetSegment(2).mTension, 3.0f * unit, 1e-5f);
    EXPECT_FLOAT_EQ(mBuilder.Find(kLastActive)->mValue, 0.75f);
    // Every write in its own gesture.
    int open = 0;
    // Counts the open gestures through the recorded edits. A value set outside a gesture finds 0
    // and one inside nested gestures finds 2; both fail, even if different parameters are
    // involved.
    for (const FakeEdit& edit : mBuilder.mEdits) {
        if (edit.mKind == FakeEdit::kBeginEdit)
            ++open;
        else if (edit.mKind == FakeEdit::kEndEdit)
            --open;
        else if (edit.mKind == FakeEdit::kSetValue)
            EXPECT_EQ(open, 1);
    }
    EXPECT_EQ(open, 0);
}

TEST_F(OrganEnvelopeTest, HandleAtAQuarterGivesTwoLnThreeAndDoubleClickStraightens)
{
    SetPoint(1, 0.25f, 1.0f);
    SetPoint(2, 0.5f, 0.0f);
    HollinMultiPointEnvelopEditor& editor = MakeEditor();
    // From y 0 (point 1) to y 200 (point 2): a centre at 50 is a quarter of the way.
    editor.MoveSegment(1, 50 - 17);
    EXPECT_NEAR(editor.GetSegment(1).mTension, 2.0f * std::log(3.0f), 1e-5f);
    EXPECT_NEAR(mBuilder.Find(kSegment + 1)->mValue, 10.0f * 2.0f * std::log(3.0f) /
                                                         HollinMultiPointEnvelopEditor::MaxTensionValue(), 1e-5f);
    // A handle between points at one height does not move.
    SetPoint(2, 0.5f, 1.0f);
    // Both points are now at pixel 0. With no height between them, the handle's position has no
    // share from which a tension could be worked out.
    editor.UpdateViewFromModel(kPoint + 2);
    const int before = editor.GetSegment(1).getY();
    editor.MoveSegment(1, 120);
    EXPECT_EQ(editor.GetSegment(1).getY(), before);
    editor.GetSegment(1).mouseDoubleClick(Event(editor.GetSegment(1), {5, 5}, {5, 5}));
    EXPECT_EQ(editor.GetSegment(1).mTension, 0.0f);
    EXPECT_EQ(mBuilder.Find(kSegment + 1)->mValue, 0.0f);
}

TEST_F(OrganEnvelopeTest, CursorAndLabels)
{
    HollinMultiPointEnvelopEditor& editor = MakeEditor();
    auto* xLabel = new DeclarativeUI::SmartComponent("W_XLabel");
    auto* yLabel = new DeclarativeUI::SmartComponent("W_YLabel");
    auto* cursorLabel = new DeclarativeUI::SmartComponent("W_CursorLabel");
    for (auto* label : {xLabel, yLabel, cursorLabel}) {
        mGround->addAndMakeVisible(label);
        mGround->AddChildComponent(label);
    }
    // The labels were created after the editor, so this call comes once they are in the ground.
    editor.UpdateAfterChildrenLoading();
    // Here the editor reacts to the parameter change itself, with no UpdateViewFromModel: the
    // cursor starts at 0 and the timer runs.
    mBuilder.SetValue(0, kTrigger, 1.0f);
    EXPECT_EQ(editor.GetCursorPosition(), 0.0f);
    EXPECT_TRUE(editor.isTimerRunning());
    EXPECT_EQ(editor.getTimerInterval(), 50);
    // Called by hand instead of waiting. One interval of 50 ms moves the cursor 10 * 0.05 = 0.5
    // pixels, and half a pixel of the 400 stands for 40 s / 800 = 50 ms.
    editor.timerCallback();
    EXPECT_FLOAT_EQ(editor.GetCursorPosition(), 0.5f) << "10 pixels per second on 400 pixels over 40 s";
    EXPECT_EQ(cursorLabel->GetText(), "Cursor: 50 ms");
    mBuilder.SetValue(0, kTrigger, 0.0f);
    // A position of -1 means that no cursor is shown, as distinct from 0 at the left edge.
    EXPECT_EQ(editor.GetCursorPosition(), -1.0f);
    EXPECT_FALSE(editor.isTimerRunning());

    editor.mouseMove(Event(editor, {0, 0}, {0, 0}));
    EXPECT_EQ(xLabel->GetText(), "Time: 0 ms");
    EXPECT_EQ(yLabel->GetText(), "Value: 1.00");
    // Half the width is 20 of the 40 seconds. The value label runs from 1 at the top to -1 at the
    // bottom, although the stored share runs from 1 to 0.
    editor.mouseMove(Event(editor, {200, 200}, {200, 200}));
    EXPECT_EQ(xLabel->GetText(), "Time: 20.000 s");
    EXPECT_EQ(yLabel->GetText(), "Value: -1.00");
}

TEST_F(OrganEnvelopeTest, RefusedNodesAndUnknownIds)
{
    // Each refusal is recognised by the name of the parameter or attribute in its message; the
    // rest of the wording is left open.
    EXPECT_NE(MakeError(HollinMultiPointEnvelopEditor::Create, Xml("", false)).find("EnvelopLastActivePointIndex"),
              std::string::npos);
    EXPECT_NE(MakeError(HollinMultiPointEnvelopEditor::Create, Xml("max-tension=\"0\"")).find("max-tension"),
              std::string::npos);
    EXPECT_NE(MakeError(HollinMultiPointEnvelopEditor::Create, Xml("max-x=\"-1\"")).find("max-x"), std::string::npos);
    // Starts again with a fresh ground after the refused nodes, so the valid editor does not share
    // one with them.
    NewGround();
    HollinMultiPointEnvelopEditor& editor = MakeEditor();
    // An id that is not one of the editor's changes nothing; a last-active value above 1 is clamped.
    editor.UpdateViewFromModel(kPoint + 40);
    EXPECT_EQ(editor.GetPointCount(), 5);
    // Written straight into the parameter to get a value beyond the normal range. Clamped to 1 it
    // gives index 4, where 7 * 4 = 28 would lie far outside the five points.
    mBuilder.Find(kLastActive)->mValue = 7.0f;
    editor.UpdateViewFromModel(kLastActive);
    EXPECT_EQ(editor.GetLastActive(), 4);
}

} // namespace
