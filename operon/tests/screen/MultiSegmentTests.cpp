// The FM screen's multi-segment envelope editor built from a fixture skin:
// six points with durations of 0.16 of a 500-pixel width inside a 32-pixel
// inset on each side (the points' ring radius); the loop pins and
// the sustain point (dragging, parameter changes, inserts and removals), the
// unipolar-only write-back, the edited rate on the first, an inner and the
// last point, a dragged point's writes, and the four statuses.
#include "OperonSkinFixture.h"

#include "OperonMultiSegmentEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::OperonMultiSegmentEnvelope;

constexpr int kMax = 6;
// The editor is 564 wide: the first point stands 32 pixels in, a duration of 1 spans 500.
constexpr int kInset = 32;
constexpr int32_t kCount = 20;
constexpr int32_t kEdited = 21;
constexpr int32_t kSustain = 22;
constexpr int32_t kLoopStart = 23;
constexpr int32_t kDisplay = 24;
constexpr int32_t kRate = 25;
constexpr int32_t kBipolar = 26;

// The parameter position of an index (the middle of its item).
float Item(int index, int items = kMax)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(items);
}

class MultiSegmentTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParams();
    }
    void AddParams(int points = kMax, bool loopDisplay = true)
    {
        std::vector<std::string> items;
        for (int i = 0; i < kMax; ++i)
            items.push_back(std::to_string(i + 1));
        const float levels[kMax] = {0.0f, 1.0f, 0.6f, 0.6f, 0.3f, 0.0f};
        for (int i = 0; i < kMax; ++i) {
            mBuilder->AddContinuous(2 * i, "X" + std::to_string(i), i == 0 ? 0.0f : 0.16f);
            mBuilder->AddContinuous(2 * i + 1, "Y" + std::to_string(i), levels[i]);
        }
        mBuilder->AddDiscrete(kCount, "EnvelopLastActivePointIndex", items, Item(points - 1));
        mBuilder->AddDiscrete(kEdited, "Env1 Edited Point", items);
        mBuilder->AddDiscrete(kSustain, "Env1 Sustain Point", items, Item(2));
        mBuilder->AddDiscrete(kLoopStart, "Env1 Loop Start", items, Item(1));
        mBuilder->AddDiscrete(kDisplay, "Env1 Display Sust Point", {"off", "on"}, loopDisplay ? 0.75f : 0.25f);
        mBuilder->AddContinuous(kRate, "Env1 Edited Rate");
        mBuilder->AddDiscrete(kBipolar, "Env1 Bipolar Mode", {"uni", "bi"});
    }
    static std::string Editor(const std::string& extra = {})
    {
        std::vector<std::string> names;
        for (int i = 0; i < kMax; ++i) {
            names.push_back("X" + std::to_string(i));
            names.push_back("Y" + std::to_string(i));
        }
        for (const char* name : {"EnvelopLastActivePointIndex", "Env1 Edited Point", "Env1 Sustain Point",
                                 "Env1 Loop Start", "Env1 Display Sust Point", "Env1 Edited Rate", "Env1 Bipolar Mode"})
            names.push_back(name);
        return R"(<smartcomponent title="Panel" x="0" y="0" w="564" h="200" bg-color="ff11141a">
            <smartcomponent title="Behind" x="0" y="0" w="564" h="200"/>
            <operonmultisegment title="Env" x="0" y="0" w="564" h="200" index="1" max-points="6" min-points="2"
             has-tension="0" segment-color="ff8fd0ff" display-color="ff7fcf6a" hl-color="ffe6d45a"
             pin-color="ffd8dce4" loop-color="40d8dce4" )" +
               extra + ">" + Params(names) + "</operonmultisegment></smartcomponent>";
    }
    OperonMultiSegmentEnvelope* BuildEditor(const std::string& extra = {})
    {
        if (!Build(Editor(extra), {}, 564, 200)) {
            ADD_FAILURE() << mBuilder->GetErrorText();
            return nullptr;
        }
        auto* editor = Component<OperonMultiSegmentEnvelope>("Env");
        if (editor)
            editor->mTreatAsShowing = true;
        return editor;
    }
    static int IndexOf(float value) { return std::clamp(static_cast<int>(std::trunc(value * kMax)), 0, kMax - 1); }
    void ExpectLoop(OperonMultiSegmentEnvelope* editor, int start, int end)
    {
        EXPECT_EQ(editor->GetLoopStart(), start);
        EXPECT_EQ(editor->GetLoopEnd(), end);
        // The parameters agree with the editor (written or as they were).
        EXPECT_EQ(IndexOf(Value(kLoopStart)), start);
        EXPECT_EQ(IndexOf(Value(kSustain)), end);
    }
};

TEST_F(MultiSegmentTest, PointsSitAtTheSumOfTheirDurations)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPointCount(), 6);
    ASSERT_EQ(editor->InsetX(), kInset);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(editor->GetPointCentre(i).x, kInset + 80 * i) << i;
    EXPECT_TRUE(editor->IsLoopDisplay());
    EXPECT_EQ(editor->GetLoopStart(), 1);
    EXPECT_EQ(editor->GetLoopEnd(), 2);
    // The start pin's left edge and the end pin's right edge on their points.
    EXPECT_EQ(editor->GetPin(0)->getX(), kInset + 80);
    EXPECT_EQ(editor->GetPin(1)->getRight(), kInset + 160);
    EXPECT_TRUE(editor->GetPin(0)->isVisible());

    // Every point's square (its ring with room for the hover growth) lies
    // inside the editor, the first one on the left edge and a last one a
    // whole width away on the right edge.
    editor->SetSelectedPoint(0, true);
    EXPECT_TRUE(editor->GetPoint(0)->mRinged);
    mBuilder->SetValue(0, 10, 0.36f);
    EXPECT_EQ(editor->GetPointCentre(5).x, kInset + 500);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(editor->getLocalBounds().contains(editor->GetPoint(i)->getBounds()))
            << i << " " << editor->GetPoint(i)->getBounds().toString();
    EXPECT_EQ(editor->GetPoint(0)->getX(), 0);
    EXPECT_EQ(editor->GetPoint(5)->getRight(), 564);
}

TEST_F(MultiSegmentTest, DraggingThePinsKeepsTheLoopOnInnerPoints)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    const struct {
        int mPin;
        int mTargetPoint;
        int mStart;
        int mEnd;
    } rows[] = {
        {1, 5, 1, 4},               // onto the last point: the last-but-one
        {0, 5, 3, 4},               // past the end pin: one point before the end
        {0, 0, 0, 4}, {1, 0, 0, 1}, // the end never reaches the start
        {1, 3, 0, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mPin) + " to " + std::to_string(row.mTargetPoint));
        OperonMultiSegmentEnvelope::LooperPin* pin = editor->GetPin(row.mPin);
        const int anchor = editor->GetPointCentre(row.mTargetPoint).x;
        editor->PinPressed(row.mPin);
        editor->DragPin(row.mPin, row.mPin == 1 ? anchor - pin->getWidth() : anchor);
        editor->PinReleased(row.mPin);
        ExpectLoop(editor, row.mStart, row.mEnd);
        if (row.mPin == 0)
            EXPECT_EQ(pin->getX(), editor->GetPointCentre(row.mStart).x);
        else
            EXPECT_EQ(pin->getRight(), editor->GetPointCentre(row.mEnd).x);
    }
    // A pin that was not pressed does not move.
    editor->DragPin(1, editor->GetPointCentre(4).x);
    EXPECT_EQ(editor->GetLoopEnd(), 3);
}

TEST_F(MultiSegmentTest, LoopParametersAreKeptInsideThePoints)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    const struct {
        int32_t mId;
        int mValue;
        int mStart;
        int mEnd;
    } rows[] = {
        {kLoopStart, 0, 0, 2},
        {kLoopStart, 3, 3, 4}, // at or past the end: the end follows while an inner point is free
        {kLoopStart, 4, 3, 4}, // no inner point after 4: the start is pulled back
        {kSustain, 5, 3, 4},   // the last point: the last-but-one, written back
        {kSustain, 2, 1, 2},   // before the start: the start goes before it
        {kSustain, 3, 1, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mId) + " = " + std::to_string(row.mValue));
        mBuilder->SetValue(0, row.mId, Item(row.mValue));
        EXPECT_EQ(editor->GetLoopStart(), row.mStart);
        EXPECT_EQ(editor->GetLoopEnd(), row.mEnd);
        EXPECT_EQ(editor->GetPin(0)->getX(), editor->GetPointCentre(row.mStart).x);
        EXPECT_EQ(editor->GetPin(1)->getRight(), editor->GetPointCentre(row.mEnd).x);
    }
}

TEST_F(MultiSegmentTest, InsertingAndRemovingShiftTheLoopIndices)
{
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop display" : "sustain display");
        Reset();
        AddParams(5, loop);
        auto* editor = BuildEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->GetPointCount(), 5);
        ExpectLoop(editor, 1, 2);
        if (!loop)
            EXPECT_EQ(editor->GetSustainMarkedPoint(), 2);
        // A click between the first two points inserts point 1.
        ASSERT_EQ(editor->AddPointAt(kInset + 40, 100, true), 1);
        EXPECT_EQ(editor->GetPointCount(), 6);
        ExpectLoop(editor, 2, 3);
        EXPECT_EQ(editor->GetPin(0)->getX(), editor->GetPointCentre(2).x);
        if (!loop)
            EXPECT_EQ(editor->GetSustainMarkedPoint(), 3);
        // The point after the insert keeps its place: its duration shrank.
        EXPECT_EQ(editor->GetPointCentre(2).x, kInset + 80);
        editor->RemovePoint(1, true);
        EXPECT_EQ(editor->GetPointCount(), 5);
        ExpectLoop(editor, 1, 2);
        EXPECT_EQ(editor->GetPointCentre(1).x, kInset + 80);
        // A point after the loop leaves it alone.
        editor->RemovePoint(3, true);
        ExpectLoop(editor, 1, 2);
    }
}

TEST_F(MultiSegmentTest, FewerThanThreePointsHaveNoLoopEnd)
{
    Reset();
    AddParams(2, true);
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPointCount(), 2);
    mBuilder->SetValue(0, kSustain, Item(1));
    // No inner point: the end pin stands off the left edge.
    EXPECT_EQ(editor->GetPin(1)->getRight(), -1);
    editor->PinPressed(1);
    editor->DragPin(1, 300);
    editor->PinReleased(1);
    EXPECT_EQ(editor->GetPin(1)->getRight(), -1);
    EXPECT_GE(Value(kSustain), 0.0f);
    EXPECT_LE(Value(kSustain), 1.0f);
}

TEST_F(MultiSegmentTest, BipolarModeIsRefusedWhileUnipolarOnly)
{
    for (const char* attribute : {"", "unipolar-only=\"1\"", "unipolar-only=\"0\""}) {
        SCOPED_TRACE(attribute);
        Reset();
        AddParams();
        auto* editor = BuildEditor(attribute);
        ASSERT_NE(editor, nullptr);
        const bool refused = std::string(attribute) != "unipolar-only=\"0\"";
        mBuilder->SetValue(0, kBipolar, 0.75f);
        EXPECT_EQ(editor->IsBipolar(), !refused);
        EXPECT_EQ(Value(kBipolar), refused ? 0.0f : 0.75f);
    }
}

TEST_F(MultiSegmentTest, TheEditedRateMovesOnlyTheEditedPoint)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    // The first point has no duration: the rate is written back as 0.
    editor->SetSelectedPoint(0, true);
    mBuilder->SetValue(0, kRate, 0.3f);
    EXPECT_EQ(Value(kRate), 0.0f);
    EXPECT_EQ(editor->Duration(0), 0.0f);

    // An inner point: the next one keeps its place.
    editor->SetSelectedPoint(2, true);
    EXPECT_NEAR(Value(kRate), 0.16f, 1e-6f);
    mBuilder->SetValue(0, kRate, 0.1f);
    EXPECT_NEAR(editor->Duration(2), 0.1f, 1e-6f);
    EXPECT_NEAR(editor->Duration(3), 0.22f, 1e-6f);
    EXPECT_NEAR(Value(4), 0.1f, 1e-6f);
    EXPECT_NEAR(Value(6), 0.22f, 1e-6f);
    EXPECT_EQ(editor->GetPointCentre(3).x, kInset + 240);
    // Past the next point: the next duration reaches 0 and the rate is cut.
    mBuilder->SetValue(0, kRate, 0.5f);
    EXPECT_NEAR(editor->Duration(2), 0.32f, 1e-6f);
    EXPECT_NEAR(editor->Duration(3), 0.0f, 1e-6f);
    EXPECT_NEAR(Value(kRate), 0.32f, 1e-6f);

    // The last point: all durations add up to at most one width.
    editor->SetSelectedPoint(5, true);
    mBuilder->SetValue(0, kRate, 0.9f);
    EXPECT_NEAR(editor->Duration(5), 1.0f - 0.16f - 0.32f - 0.0f - 0.16f, 1e-6f);
    EXPECT_NEAR(Value(kRate), editor->Duration(5), 1e-6f);
}

TEST_F(MultiSegmentTest, DraggingAPointWritesItsClampedDurationAndLevel)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    Norvane::JuceNorvaneLib::DraggablePoint* point = editor->GetPoint(2);
    const juce::MouseEvent event = MakeMouseEvent(*point, {0, 0});
    const struct {
        int mX;
        int mY;
        float mDuration;
        float mLevel;
    } rows[] = {
        {kInset + 120, 100, 0.08f, 0.5f}, // the middle of the usable height is level 0.5
        {kInset + 10, -50, 0.0f, 1.0f},   // before the previous point, above the top
        {kInset + 400, 500, 0.32f, 0.0f}, // past the next point (at 240): stops on it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mX);
        editor->PointDragged(point, 2, row.mX, row.mY, event);
        EXPECT_NEAR(Value(4), row.mDuration, 1e-6f);
        EXPECT_NEAR(Value(5), row.mLevel, 0.01f);
        // The next point keeps its place.
        EXPECT_EQ(editor->GetPointCentre(3).x, kInset + 240);
        EXPECT_NEAR(Value(6) + Value(4), 0.32f, 1e-5f);
    }
}

TEST_F(MultiSegmentTest, StatusesSetOrderPinsMouseAndColours)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    UI::SmartComponent* panel = mBuilder->FindComponent("Panel");
    const struct {
        int mStatus;
        bool mFront;
        bool mEditable;
        juce::uint32 mColour;
        float mAlpha;
    } rows[] = {
        {0, false, false, 0x33e6d45a, 0.1f}, // the fill alpha stays as it was
        {1, true, false, 0xff7fcf6a, 0.2f},
        {2, true, false, 0xffe6d45a, 0.2f},
        {3, true, true, 0xff8fd0ff, 0.1f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mStatus);
        CallSlot<void(int, int)>(*editor, "Status", 0, row.mStatus);
        EXPECT_EQ(editor->GetStatus(), row.mStatus);
        EXPECT_EQ(panel->getIndexOfChildComponent(editor), row.mFront ? panel->getNumChildComponents() - 1 : 0);
        EXPECT_EQ(editor->GetPin(0)->isVisible(), row.mEditable);
        EXPECT_EQ(editor->GetPin(1)->isVisible(), row.mEditable);
        bool self = false;
        bool children = false;
        editor->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, row.mEditable);
        EXPECT_EQ(children, row.mEditable);
        editor->GetPoint(1)->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, row.mEditable);
        EXPECT_EQ(editor->SegmentColour().getARGB(), row.mColour);
        EXPECT_FLOAT_EQ(editor->FillAlpha(), row.mAlpha);
        EXPECT_EQ(editor->IsGlowing(), row.mEditable);
        EXPECT_EQ(editor->IsFilled(), row.mStatus != 0);
    }
    // Another envelope's status is not this one's.
    CallSlot<void(int, int)>(*editor, "Status", 1, 0);
    EXPECT_EQ(editor->GetStatus(), 3);
}

} // namespace

namespace {

// The editor in loop display and in sustain display, one above the other
// (PNG beside the test program).
TEST_F(MultiSegmentTest, TheEditorRendersWithItsLoopAndSustainPoint)
{
    juce::Image sheet(juce::Image::ARGB, 564, 410, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff181c24));
    for (const bool loop : {true, false}) {
        Reset();
        AddParams(6, loop);
        auto* editor = BuildEditor();
        ASSERT_NE(editor, nullptr);
        mBuilder->SetValue(0, kSustain, Item(3));
        UI::SmartComponent* panel = mBuilder->FindComponent("Panel");
        const juce::Image shot = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
        g.drawImageAt(shot, 0, loop ? 0 : 210);
        // The loop region is filled between the pins; the sustain point is ringed.
        if (loop) {
            EXPECT_NE(shot.getPixelAt(200, 190), shot.getPixelAt(300, 190));
        } else {
            EXPECT_EQ(editor->GetSustainMarkedPoint(), 3);
        }
    }
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_mseg.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(sheet, out));
}

} // namespace
