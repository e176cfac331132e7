// The generic multi-point envelope editor over data parameters: the time and
// value labels, the point count followed both ways, point data that is too
// short, drags written to the central setter, the cursor, and the parameter
// lists it refuses.
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/MultiPointEnvelopEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Six points have five segments between them, so the tension loops stop one short of kMax.
constexpr int kMax = 6;
constexpr int32_t kPoint = 200;   // points 200 ... 205
constexpr int32_t kTension = 210; // segments 210 ... 214
constexpr int32_t kCount = 220;

class MultiPointEditorTest : public ::testing::Test {
  protected:
    // The count parameter holds the index of the last active point divided by 5: 2/5 means index 2
    // and so three points. Those three get data here, at x 0, 0.25 and 1; the rest stay unset. The
    // labels carry the editor's name Env as prefix and must be in the parent before Make lets the
    // editor look for them.
    MultiPointEditorTest() : mParent("Panel")
    {
        for (int k = 0; k < kMax; ++k)
            mBuilder.AddData(kPoint + k, "MP_Point" + std::to_string(k + 1), 8);
        for (int k = 0; k + 1 < kMax; ++k)
            mBuilder.AddContinuous(kTension + k, "MP_Tension" + std::to_string(k + 1), 0.5f);
        mBuilder.AddContinuous(kCount, "EnvelopLastActivePointIndex", 2.0f / 5.0f);
        SetPoint(0, 0.0f, 0.5f);
        SetPoint(1, 0.25f, 1.0f);
        SetPoint(2, 1.0f, 0.5f);
        mParent.setSize(600, 300);
        for (const char* label : {"Env_XLabel", "Env_YLabel", "Env_CursorLabel"}) {
            auto* child = new SmartComponent(label);
            child->setBounds(0, 250, 100, 20);
            mParent.AddChildComponent(child);
            mParent.addAndMakeVisible(child);
        }
    }

    // A point is stored as the raw bytes of two floats, x then y, 8 bytes in all.
    void SetPoint(int k, float x, float y)
    {
        const float xy[2] = {x, y};
        mBuilder.SetData(0, kPoint + k, xy, sizeof(xy));
    }
    // The editor takes the parameters by position: all points first, then all tensions, and the
    // count last. Smaller arguments shorten the list while the count stays at its end.
    std::string Params(int points, int tensions) const
    {
        std::string params;
        for (int k = 0; k < points; ++k)
            params += "<multiple_params param=\"MP_Point" + std::to_string(k + 1) + "\"/>";
        for (int k = 0; k < tensions; ++k)
            params += "<multiple_params param=\"MP_Tension" + std::to_string(k + 1) + "\"/>";
        return params + "<multiple_params param=\"EnvelopLastActivePointIndex\"/>";
    }
    // max-points stays at 6 whatever the arguments are, so a short list no longer fits it. The
    // order matters: the attributes give the editor its 400 by 200 size, it then joins the parent
    // that holds the labels, and only after that does UpdateAfterChildrenLoading run. A list that
    // is refused ends in an exception.
    MultiPointEnvelopEditor* Make(int points = kMax, int tensions = kMax - 1)
    {
        mXml = std::make_unique<XmlFromString>(
            "<multipointenvelopeditor x=\"0\" y=\"0\" w=\"400\" h=\"200\" segment-color=\"ff3fc1c9\" max-points=\"6\" "
            "cursor-rate=\"50\">" +
            Params(points, tensions) + "</multipointenvelopeditor>");
        MultiPointEnvelopEditor* editor = MultiPointEnvelopEditor::Create(mXml->Root(), "Env", mBuilder);
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), editor, mBuilder.GetContext());
        mParent.AddChildComponent(editor);
        mParent.addAndMakeVisible(editor);
        editor->UpdateAfterChildrenLoading();
        return editor;
    }
    // Gives (-1, -1) when the parameter is missing or holds fewer than 8 bytes. Real coordinates
    // lie between 0 and 1, so this cannot pass for a written point.
    juce::Point<float> Written(int32_t id)
    {
        const FakeParameter* parameter = mBuilder.Find(id);
        float xy[2] = {-1.0f, -1.0f};
        if (parameter && parameter->mData.size() >= 8)
            std::memcpy(xy, parameter->mData.data(), 8);
        return {xy[0], xy[1]};
    }

    TestUIBuilder mBuilder;
    SmartComponent mParent;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(MultiPointEditorTest, LabelsShowTimeAndValueUnderThePointer)
{
    MultiPointEnvelopEditor* editor = Make();
    ASSERT_NE(editor->GetXLabel(), nullptr);
    ASSERT_NE(editor->GetYLabel(), nullptr);
    // The width of 400 stands for 40 seconds: x 100 is 10 s, and x 80 is 8 s, which is shown in
    // milliseconds. The value falls from 1 at the top to -1 at the bottom, so y 100 in the middle
    // is 0.
    struct Case {
        int mX, mY;
        const char* mTime;
        const char* mValue;
    } cases[] = {
        {100, 0, "Time: 10.000 s", "Value: 1.00"},
        {80, 200, "Time: 8000 ms", "Value: -1.00"},
        {400, 100, "Time: 40.000 s", "Value: 0.00"},
    };
    for (const Case& c : cases) {
        editor->mouseMove(MakeMouseEvent(*editor, {c.mX, c.mY}));
        EXPECT_EQ(editor->GetXLabel()->GetText(), c.mTime);
        EXPECT_EQ(editor->GetYLabel()->GetText(), c.mValue);
    }
}

TEST_F(MultiPointEditorTest, PointsFollowTheirDataAndTheCount)
{
    MultiPointEnvelopEditor* editor = Make();
    ASSERT_EQ(editor->GetPointCount(), 3);
    EXPECT_EQ(editor->GetPointCountParamId(), kCount);
    EXPECT_EQ(editor->GetSegmentParamIds().size(), 5u);
    // x 0.25 of 400 is 100. The data's y counts upwards and the screen's downwards, so y 1 is
    // pixel 0. In the same way (0.5, 0.25) further down lands on (200, 150).
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(100, 0));
    EXPECT_EQ(editor->GetPointCentre(2), juce::Point<int>(401, 100)) << "the last point one pixel right of the width";

    SetPoint(1, 0.5f, 0.25f);
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 150));

    // Two steps up: two points just left of the last one.
    const size_t writes = mBuilder.mEdits.size();
    const int lastLeft = editor->GetPoint(2)->getX();
    // The count rises to index 4, so five points. The old last point becomes number 4 and keeps
    // its place, while the new points 2 and 3 are put in before it.
    mBuilder.SetValue(0, kCount, 4.0f / 5.0f);
    ASSERT_EQ(editor->GetPointCount(), 5);
    EXPECT_EQ(mBuilder.mEdits.size(), writes) << "following the model writes nothing";
    for (int k : {2, 3})
        EXPECT_NEAR(editor->GetPointCentre(k).x, lastLeft, 1) << k;
    EXPECT_EQ(editor->GetPointCentre(4), juce::Point<int>(401, 100));
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 150));

    // Two steps down: the two points before the last go.
    SetPoint(3, 0.75f, 0.0f);
    // Points 2 and 3 are dropped, the one just moved to 0.75 among them. The last point goes back
    // from number 4 to number 2 and is still at the right edge.
    mBuilder.SetValue(0, kCount, 2.0f / 5.0f);
    ASSERT_EQ(editor->GetPointCount(), 3);
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 150));
    EXPECT_EQ(editor->GetPointCentre(2), juce::Point<int>(401, 100));
}

TEST_F(MultiPointEditorTest, ShortOrMissingPointDataReadsAsZero)
{
    MultiPointEnvelopEditor* editor = Make();
    const float x = 0.5f;
    // Only 4 of the 8 bytes are there. The x value is complete, yet both coordinates read as zero:
    // a point counts whole or not at all.
    mBuilder.SetData(0, kPoint + 1, &x, sizeof(x));
    EXPECT_EQ(editor->GetModelPointX(1), 0.0f);
    EXPECT_EQ(editor->GetModelPointY(1), 0.0f);
    mBuilder.SetData(0, kPoint + 1, nullptr, 0);
    EXPECT_EQ(editor->GetModelPointY(1), 0.0f);
    // Index 7 is beyond the six points and also reads as zero instead of failing.
    EXPECT_EQ(editor->GetModelPointX(7), 0.0f) << "a point without parameter";
}

TEST_F(MultiPointEditorTest, EditsReachTheCentralSetter)
{
    MultiPointEnvelopEditor* editor = Make();
    mBuilder.mEdits.clear();
    DraggablePoint* point = editor->GetPoint(1);
    // Pixel 200 of 400 is x 0.5, and pixel 50 of 200 is y 1 - 0.25 = 0.75.
    editor->PointDragged(point, 1, 200, 50, MakeMouseEvent(*point, {0, 0}));
    ASSERT_FALSE(mBuilder.mEdits.empty());
    const FakeEdit& edit = mBuilder.mEdits.back();
    EXPECT_EQ(edit.mKind, FakeEdit::kSetData);
    EXPECT_EQ(edit.mParamId, kPoint + 1);
    EXPECT_FALSE(edit.mFlag);
    EXPECT_EQ(Written(kPoint + 1), juce::Point<float>(0.5f, 0.75f));

    // A click on the background adds a point: the count and the data follow.
    editor->mouseDown(MakeMouseEvent(*editor, {300, 100}, juce::ModifierKeys::leftButtonModifier));
    editor->mouseUp(MakeMouseEvent(*editor, {300, 100}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(editor->GetPointCount(), 4);
    EXPECT_FLOAT_EQ(mBuilder.Find(kCount)->mValue, 3.0f / 5.0f);
    EXPECT_EQ(Written(kPoint + 2), juce::Point<float>(0.75f, 0.5f));
}

TEST_F(MultiPointEditorTest, TheCursorCrossesTheWidthInFortySeconds)
{
    MultiPointEnvelopEditor* editor = Make();
    // The last tension parameter is borrowed as the trigger. At 1 it starts the cursor from 0, and
    // back at 0 it stops the timer and returns the position to -1, the value of a cursor at rest.
    editor->SetTriggerParamId(kTension + 4);
    EXPECT_EQ(editor->GetCursorPosition(), -1.0f);
    mBuilder.SetValue(0, kTension + 4, 1.0f);
    EXPECT_EQ(editor->GetCursorPosition(), 0.0f);
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_EQ(editor->getTimerInterval(), 50);
    // 800 ticks of 50 ms are 40 seconds.
    for (int i = 0; i < 400; ++i)
        editor->timerCallback();
    // The ticks are called by hand, so no real time passes. Each moves the cursor by 400 * 50 /
    // 40000 = 0.5 pixels, and 400 of them reach the middle at 20 seconds.
    EXPECT_NEAR(editor->GetCursorPosition(), 200.0f, 0.01f);
    EXPECT_EQ(editor->GetCursorLabel()->GetText(), "Cursor: 20.000 s");
    mBuilder.SetValue(0, kTension + 4, 0.0f);
    EXPECT_EQ(editor->GetCursorPosition(), -1.0f);
    EXPECT_FALSE(editor->isTimerRunning());
}

TEST_F(MultiPointEditorTest, ListsTooShortAreRefused)
{
    // Points are checked first, then segments, then the total. A full list has 6 + 5 + 1 = 12
    // entries; six points and three tensions with the count make 10, five points and three
    // tensions make 9.
    struct Case {
        int mPoints, mTensions;
        const char* mMessage;
    } cases[] = {
        {0, 0, "MultiPointEnvelopEditor needs at least 2 points"},
        {6, 0, "MultiPointEnvelopEditor needs at least 1 segment"},
        {6, 3, "MultiPointEnvelopEditor needs 6 point and 5 segment parameters and one more, the list has 10"},
        {5, 3, "MultiPointEnvelopEditor needs 6 point and 5 segment parameters and one more, the list has 9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { Make(c.mPoints, c.mTensions); }), c.mMessage) << c.mPoints << c.mTensions;
}

} // namespace
