// The parameter-bound multi-segment envelope editor: the edited point and its
// coordinates, the clamped "Edited X", the link and zero rules of the end
// points, randomness, the phase dot, straight segments without tension, the
// "ShowRandom" slot, and the parameter lists it refuses.
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/BasicMultiPointEnvelopEditor.h"
#include "widgets/EditorFunctions.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int kMax = 4;
constexpr int32_t kX = 300; // X of point k at 300 + 2k, Y at 301 + 2k
constexpr int32_t kTension = 320;
constexpr int32_t kCount = 330;
constexpr int32_t kEditedPoint = 331;
constexpr int32_t kEditedX = 332;
constexpr int32_t kEditedY = 333;
constexpr int32_t kLink = 334;
constexpr int32_t kBipolar = 335;
constexpr int32_t kPhase = 336;
constexpr int32_t kPhasePosition = 337;
constexpr int32_t kRandY1 = 338;
constexpr int32_t kRandY4 = 339;

const char* const kNamed[] = {"EnvelopLastActivePointIndex",
                              "Env Edited Point",
                              "Env Edited X",
                              "Env Edited Y",
                              "Env LinkFirstAndLast",
                              "Env Bipolar",
                              "Env Feedback Current Phase",
                              "Env Current Phase Position",
                              "RandY1",
                              "RandY4"};

class MultiSegmentTest : public ::testing::Test {
  protected:
    MultiSegmentTest()
    {
        const float points[kMax][2] = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}};
        for (int k = 0; k < kMax; ++k) {
            mBuilder.AddContinuous(kX + 2 * k, "Env X" + std::to_string(k + 1), points[k][0]);
            mBuilder.AddContinuous(kX + 1 + 2 * k, "Env Y" + std::to_string(k + 1), points[k][1]);
        }
        for (int k = 0; k + 1 < kMax; ++k)
            mBuilder.AddContinuous(kTension + k, "Env T" + std::to_string(k + 1), 0.5f);
        const std::vector<std::string> four = {"1", "2", "3", "4"};
        mBuilder.AddDiscrete(kCount, kNamed[0], four, 1.0f);
        mBuilder.AddDiscrete(kEditedPoint, kNamed[1], four, 0.0f);
        mBuilder.AddContinuous(kEditedX, kNamed[2]);
        mBuilder.AddContinuous(kEditedY, kNamed[3]);
        mBuilder.AddContinuous(kLink, kNamed[4]);
        mBuilder.AddContinuous(kBipolar, kNamed[5]);
        mBuilder.AddDiscrete(kPhase, kNamed[6], four, 0.0f);
        mBuilder.AddContinuous(kPhasePosition, kNamed[7]);
        mBuilder.AddContinuous(kRandY1, kNamed[8], 0.3f);
        mBuilder.AddContinuous(kRandY4, kNamed[9], 0.0f);
    }

    BasicMultiPointEnvelopEditor* Make(const std::string& attributes = "", bool tension = true, bool named = true,
                                       const std::string& maxPoints = "4")
    {
        const int points = kMax;
        std::string params;
        for (int k = 0; k < points; ++k)
            params += "<multiple_params param=\"Env X" + std::to_string(k + 1) + "\"/><multiple_params param=\"Env Y" +
                      std::to_string(k + 1) + "\"/>";
        if (tension)
            for (int k = 0; k + 1 < kMax; ++k)
                params += "<multiple_params param=\"Env T" + std::to_string(k + 1) + "\"/>";
        for (const char* name : kNamed)
            if (named)
                params += std::string("<multiple_params param=\"") + name + "\"/>";
        mXml = std::make_unique<XmlFromString>(
            "<multisegment x=\"0\" y=\"0\" w=\"400\" h=\"200\" segment-color=\"ff3fc1c9\" max-points=\"" + maxPoints +
            "\" " + attributes + ">" + params + "</multisegment>");
        mEditor.reset(BasicMultiPointEnvelopEditor::Create(mXml->Root(), "Seg", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), mEditor.get(), mBuilder.GetContext());
        mEditor->UpdateAfterChildrenLoading();
        return mEditor.get();
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
    void Drag(int point, int x, int y)
    {
        DraggablePoint* handle = mEditor->GetPoint(point);
        mEditor->PointDragged(handle, point, x, y, MakeMouseEvent(*handle, {0, 0}));
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    std::unique_ptr<BasicMultiPointEnvelopEditor> mEditor;
};

TEST_F(MultiSegmentTest, PointsSitBetweenTheMarginsAndEditsReachTheSetter)
{
    BasicMultiPointEnvelopEditor* editor = Make();
    ASSERT_EQ(editor->GetPointCount(), 4);
    // Point side 64, margin 32, usable height 136.
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(100, 32));
    EXPECT_EQ(editor->GetPointCentre(2), juce::Point<int>(240, 100));
    EXPECT_EQ(editor->GetPointCentre(3), juce::Point<int>(400, 168));

    mBuilder.mEdits.clear();
    Drag(2, 200, 66);
    EXPECT_FLOAT_EQ(Value(kX + 4), 0.5f);
    EXPECT_FLOAT_EQ(Value(kX + 5), 0.75f);
    for (const FakeEdit& edit : mBuilder.mEdits)
        EXPECT_FALSE(edit.mFlag) << edit.mParamId;

    // The count parameter down one step takes the point before the last.
    mBuilder.SetValue(0, kCount, 0.5f);
    EXPECT_EQ(editor->GetPointCount(), 3);
}

TEST_F(MultiSegmentTest, TheEditedPointAndAClampedEditedX)
{
    BasicMultiPointEnvelopEditor* editor = Make();
    mBuilder.SetValue(0, kEditedPoint, 1.0f / 3.0f);
    EXPECT_EQ(editor->GetSelectedPoint(), 1);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.25f);
    EXPECT_FLOAT_EQ(Value(kEditedY), 1.0f);

    // Beyond the next point: held at its X and written back.
    mBuilder.SetValue(0, kEditedX, 0.9f);
    EXPECT_FLOAT_EQ(editor->ModelX(1), 0.6f);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.6f);
    EXPECT_FLOAT_EQ(Value(kX + 2), 0.6f);
    mBuilder.SetValue(0, kEditedX, 0.4f);
    EXPECT_FLOAT_EQ(Value(kX + 2), 0.4f);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.4f);

    // An edited point outside the points is answered with the selection.
    mBuilder.SetValue(0, kCount, 0.5f);
    mBuilder.SetValue(0, kEditedPoint, 1.0f);
    EXPECT_FLOAT_EQ(Value(kEditedPoint), 1.0f / 3.0f);

    // Hovering a point makes it the edited point until the pointer leaves.
    DraggablePoint* hovered = editor->GetPoint(2);
    editor->PointEntered(hovered, 2, MakeMouseEvent(*hovered, {0, 0}));
    EXPECT_FLOAT_EQ(Value(kEditedPoint), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.6f);
    editor->PointExited(hovered, 2, MakeMouseEvent(*hovered, {0, 0}));
    EXPECT_FLOAT_EQ(Value(kEditedPoint), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.4f);

    // Bending a segment selects its left point.
    editor->OnSegmentTensionChanged(0);
    EXPECT_EQ(editor->GetSelectedPoint(), 0);
    EXPECT_FLOAT_EQ(Value(kEditedPoint), 0.0f);
    EXPECT_FLOAT_EQ(Value(kEditedX), 0.0f);
}

TEST_F(MultiSegmentTest, AnEditedPointOfFewerThanTwoValuesWritesZero)
{
    mBuilder.mParameters.erase(kEditedPoint);
    mBuilder.AddContinuous(kEditedPoint, kNamed[1], 0.5f);
    BasicMultiPointEnvelopEditor* editor = Make();
    editor->SetSelectedPoint(2, true);
    EXPECT_EQ(Value(kEditedPoint), 0.0f);
    mBuilder.mParameters[kEditedPoint].mItemNames = {"only"};
    editor->SetSelectedPoint(1, true);
    EXPECT_EQ(Value(kEditedPoint), 0.0f);
}

TEST_F(MultiSegmentTest, LinkedEndsShareTheirLevel)
{
    BasicMultiPointEnvelopEditor* editor = Make("link-first-last=\"1\"");
    EXPECT_FALSE(editor->CanRemoveLastPoint());
    Drag(3, 400, 100);
    EXPECT_FLOAT_EQ(Value(kX + 7), 0.5f);
    EXPECT_FLOAT_EQ(Value(kX + 1), 0.5f) << "the first point follows the last";
    EXPECT_EQ(editor->GetPointCentre(0).y, 100);
    Drag(0, 0, 168);
    EXPECT_FLOAT_EQ(Value(kX + 7), 0.0f);

    // A model change of one end moves the other.
    mBuilder.SetValue(0, kX + 1, 1.0f);
    EXPECT_FLOAT_EQ(editor->ModelY(3), 1.0f);
    EXPECT_FLOAT_EQ(Value(kX + 7), 1.0f);
}

TEST_F(MultiSegmentTest, TheLinkParameterCopiesTheFirstLevelOnce)
{
    BasicMultiPointEnvelopEditor* editor = Make();
    mBuilder.SetValue(0, kX + 1, 0.8f);
    EXPECT_FLOAT_EQ(editor->ModelY(3), 0.0f) << "not linked yet";
    mBuilder.SetValue(0, kLink, 1.0f);
    EXPECT_TRUE(editor->IsLinkFirstLast());
    EXPECT_FLOAT_EQ(Value(kX + 7), 0.8f);
    EXPECT_FLOAT_EQ(Value(kRandY4), 0.3f) << "and its vertical randomness";
    mBuilder.SetValue(0, kLink, 0.0f);
    EXPECT_FALSE(editor->IsLinkFirstLast());
    EXPECT_FLOAT_EQ(editor->ModelY(3), 0.8f) << "unlinking moves nothing";

    // Inverted: on means not linked.
    mEditor.reset();
    mBuilder.SetValue(0, kLink, 1.0f);
    editor = Make("invert-link-param=\"1\"");
    mBuilder.SetValue(0, kLink, 0.0f);
    EXPECT_TRUE(editor->IsLinkFirstLast());
}

TEST_F(MultiSegmentTest, ZeroedEndsStayOnTheBaseline)
{
    BasicMultiPointEnvelopEditor* editor = Make("zero-first-last=\"1\"");
    EXPECT_FALSE(editor->CanRemoveLastPoint());
    Drag(0, 0, 50);
    Drag(3, 400, 50);
    EXPECT_FLOAT_EQ(Value(kX + 1), 0.0f);
    EXPECT_FLOAT_EQ(Value(kX + 7), 0.0f);
    mBuilder.SetValue(0, kBipolar, 1.0f);
    EXPECT_TRUE(editor->IsBipolar());
    EXPECT_FLOAT_EQ(Value(kX + 1), 0.5f);
    EXPECT_FLOAT_EQ(Value(kX + 7), 0.5f);
    EXPECT_EQ(editor->GetPointCentre(3).y, 100);

    // "Edited Y" moves an inner point and is held on an end.
    mBuilder.SetValue(0, kEditedPoint, 2.0f / 3.0f);
    mBuilder.SetValue(0, kEditedY, 0.9f);
    EXPECT_FLOAT_EQ(Value(kX + 5), 0.9f);
    mBuilder.SetValue(0, kEditedPoint, 0.0f);
    mBuilder.SetValue(0, kEditedY, 0.9f);
    EXPECT_FLOAT_EQ(Value(kEditedY), 0.5f);
    EXPECT_FLOAT_EQ(Value(kX + 1), 0.5f);
}

TEST_F(MultiSegmentTest, ThePhaseDotRunsOnTheBentSegment)
{
    BasicMultiPointEnvelopEditor* editor = Make();
    juce::Point<float> centre;
    EXPECT_FALSE(editor->GetPhaseDotCentre(centre)) << "phase 0 draws no dot";
    mBuilder.SetValue(0, kTension + 1, 0.75f);
    mBuilder.SetValue(0, kPhase, 0.5f);
    mBuilder.SetValue(0, kPhasePosition, 0.5f);
    ASSERT_TRUE(editor->GetPhaseDotCentre(centre));
    EXPECT_FLOAT_EQ(centre.x, 170.0f);
    EXPECT_FLOAT_EQ(centre.y, InterpolateCurveSegment(100.0f, 32.0f, 240.0f, 100.0f, 170.0f, 5.0f));
    mBuilder.SetValue(0, kPhasePosition, 1.0f);
    ASSERT_TRUE(editor->GetPhaseDotCentre(centre));
    EXPECT_EQ(centre, juce::Point<float>(240.0f, 100.0f));
    mBuilder.SetValue(0, kPhase, 1.0f);
    EXPECT_TRUE(editor->GetPhaseDotCentre(centre));
    mBuilder.SetValue(0, kCount, 0.5f);
    EXPECT_FALSE(editor->GetPhaseDotCentre(centre)) << "the phase's point is gone";
}

TEST_F(MultiSegmentTest, WithoutTensionSegmentsAreStraightAndHandleless)
{
    BasicMultiPointEnvelopEditor* editor = Make("has-tension=\"0\"", false);
    ASSERT_NE(editor->GetSegment(0), nullptr);
    EXPECT_NE(dynamic_cast<BasicMultiPointEnvelopEditor::NotBendableSegment*>(editor->GetSegment(0)), nullptr);
    bool clicks = true;
    bool childClicks = true;
    editor->GetSegment(0)->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);
    EXPECT_EQ(editor->GetModelSegmentTension(1), 0.5f);
    // The name after the points is the point count, not a tension.
    mBuilder.SetValue(0, kCount, 0.5f);
    EXPECT_EQ(editor->GetPointCount(), 3);
}

TEST_F(MultiSegmentTest, TheShowRandomSlotRebuildsOnlyOnAChange)
{
    BasicMultiPointEnvelopEditor* editor = Make();
    TypedEntry slot;
    ASSERT_TRUE(editor->GetSlot("ShowRandom", slot));
    const auto show = boost::any_cast<std::function<void(int)>>(slot.mContent);
    const DraggablePoint* before = editor->GetPoint(0);
    show(0);
    EXPECT_EQ(editor->GetPoint(0), before);
    EXPECT_EQ(editor->GetMarker(0), nullptr);
    show(1);
    EXPECT_TRUE(editor->IsShowingRandom());
    ASSERT_NE(editor->GetMarker(0), nullptr);
    EXPECT_FLOAT_EQ(editor->GetMarker(0)->mRandomY, 0.3f);
}

TEST_F(MultiSegmentTest, ListsTooShortAreRefused)
{
    EXPECT_EQ(ThrownMessage([&] { Make("", false, false); }),
              "BasicMultiPointEnvelopEditor needs 11 point and segment parameters, the list has 8");
    EXPECT_EQ(ThrownMessage([&] { Make("has-tension=\"0\"", false, false); }), "<no exception>");
    EXPECT_EQ(ThrownMessage([&] { Make("min-points=\"1\"", true, true, "1"); }),
              "BasicMultiPointEnvelopEditor needs at least 2 points");
}

} // namespace
