// The FM screen's tempo-synced multi-segment envelope editor built from a
// fixture skin: 384 pixels (one pixel a tick) between two insets of 32 (the
// points' ring radius; step 0 stands at x = 32), five points 8 steps apart at
// 16 steps per bar, a grid of 48 steps. Step positions and the shared grid
// flags for each resolution, snapping to the lines shown, a click landing on
// a line, the grid length raised and written back, the last point inside the
// grid, the loop end kept before it, the edited rate on ticks, and the
// darkened area after the grid.
#include "OperonSkinFixture.h"

#include "SyncedOperonMultiSegmentEnvelope.h"

#include "widgets/StepLevels.h"

#include <cmath>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::StepLevelFlags;
using Norvane::Operon::SyncedOperonMultiSegmentEnvelope;

constexpr int kMax = 6;
constexpr int32_t kCount = 20;
constexpr int32_t kSustain = 22;
constexpr int32_t kLoopStart = 23;
constexpr int32_t kDisplay = 24;
constexpr int32_t kRate = 25;
constexpr int32_t kGridLength = 26;
constexpr int32_t kResolution = 27;
constexpr int32_t kLastInGrid = 28;
constexpr int kLengthItems = 125; // 4 ... 128 steps
constexpr int kResolutionItems = 10;
constexpr int kInset = 32;

float Item(int index, int items)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(items);
}

class SyncedMultiSegmentTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParams();
    }
    void AddParams(bool loopDisplay = true)
    {
        std::vector<std::string> items;
        for (int i = 0; i < kMax; ++i)
            items.push_back(std::to_string(i + 1));
        std::vector<std::string> lengths;
        for (int i = 0; i < kLengthItems; ++i)
            lengths.push_back(std::to_string(i + 4));
        std::vector<std::string> resolutions;
        for (int i = 0; i < kResolutionItems; ++i)
            resolutions.push_back(std::to_string(i));
        for (int i = 0; i < kMax; ++i) {
            mBuilder->AddContinuous(2 * i, "X" + std::to_string(i), i == 0 ? 0.0f : 0.125f);
            mBuilder->AddContinuous(2 * i + 1, "Y" + std::to_string(i), i == 1 ? 1.0f : 0.5f);
        }
        mBuilder->AddDiscrete(kCount, "EnvelopLastActivePointIndex", items, Item(4, kMax));
        mBuilder->AddDiscrete(21, "Env1 Edited Point", items);
        mBuilder->AddDiscrete(kSustain, "Env1 Sustain Point", items, Item(2, kMax));
        mBuilder->AddDiscrete(kLoopStart, "Env1 Loop Start", items, Item(1, kMax));
        mBuilder->AddDiscrete(kDisplay, "Env1 Display Sust Point", {"off", "on"}, loopDisplay ? 0.75f : 0.25f);
        mBuilder->AddContinuous(kRate, "Env1 Edited Rate");
        mBuilder->AddDiscrete(kGridLength, "Env1 Grid Length", lengths, Item(44, kLengthItems));
        mBuilder->AddDiscrete(kResolution, "Env1 Grid Resolution", resolutions, Item(2, kResolutionItems));
        mBuilder->AddDiscrete(kLastInGrid, "Env1 Last Point In Grid", items, 0.0f);
    }
    SyncedOperonMultiSegmentEnvelope* BuildEditor(int width = 384)
    {
        std::vector<std::string> names;
        for (int i = 0; i < kMax; ++i) {
            names.push_back("X" + std::to_string(i));
            names.push_back("Y" + std::to_string(i));
        }
        for (const char* name : {"EnvelopLastActivePointIndex", "Env1 Edited Point", "Env1 Sustain Point",
                                 "Env1 Loop Start", "Env1 Display Sust Point", "Env1 Edited Rate", "Env1 Grid Length",
                                 "Env1 Grid Resolution", "Env1 Last Point In Grid"})
            names.push_back(name);
        const std::string w = std::to_string(width + 2 * kInset);
        const std::string skin = R"(<smartcomponent title="Panel" x="0" y="0" w=")" + w +
                                 R"(" h="160" bg-color="ff11141a">
            <syncedoperonmultisegment title="Env" x="0" y="0" w=")" +
                                 w + R"(" h="160" index="1" max-points="6" min-points="2"
             has-tension="0" segment-color="ff8fd0ff" display-color="ff7fcf6a" hl-color="ffe6d45a"
             pin-color="ffd8dce4" loop-color="40d8dce4">)" +
                                 Params(names) + "</syncedoperonmultisegment></smartcomponent>";
        if (!Build(skin, {}, width + 2 * kInset, 160)) {
            ADD_FAILURE() << mBuilder->GetErrorText();
            return nullptr;
        }
        auto* editor = Component<SyncedOperonMultiSegmentEnvelope>("Env");
        if (editor) {
            editor->mTreatAsShowing = true;
            EXPECT_EQ(editor->InsetX(), kInset);
        }
        return editor;
    }
    int IndexOf(int32_t id, int items) { return std::clamp(static_cast<int>(Value(id) * items), 0, items - 1); }
};

TEST_F(SyncedMultiSegmentTest, PointsStandOnTheirSteps)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPointCount(), 5);
    EXPECT_EQ(editor->GetStepsPerBar(), 16);
    EXPECT_EQ(editor->GetTotalSteps(), 64);
    EXPECT_EQ(editor->GetGridLength(), 48);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(editor->GetPointCentre(i).x, kInset + 48 * i) << i;
    EXPECT_EQ(editor->GridEndX(), kInset + 288);
}

TEST_F(SyncedMultiSegmentTest, StepOfXForEachResolution)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    const struct {
        int mResolution;
        int mStepsPerBar;
        int mX;
        double mStep;
    } rows[] = {
        {0, 32, 3, 1.0},
        {0, 32, 383, 127.666667},
        {0, 32, 384, 128.0},
        {0, 32, 1000, 128.0}, // capped
        {1, 24, 5, 1.25},
        {1, 24, 4, 1.0},
        {2, 16, 7, 1.0 /* 1.17 within 0.2 */},
        {2, 16, 8, 1.333333},
        {2, 16, 9, 1.5},
        {3, 12, 100, 12.5},
        {4, 8, 36, 3.0},
        {5, 6, 64, 4.0},
        {6, 4, 40, 1.666667},
        {7, 20, 10, 2.0 /* 2.08 */},
        {8, 20, 24, 5.0},
        {9, 20, 384, 80.0}, // past the table: as 7
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mResolution) + " at " + std::to_string(row.mX));
        mBuilder->SetValue(0, kResolution, Item(row.mResolution, kResolutionItems));
        EXPECT_EQ(editor->GetStepsPerBar(), row.mStepsPerBar);
        EXPECT_EQ(editor->GetTotalSteps(), 4 * row.mStepsPerBar);
        EXPECT_NEAR(editor->StepOfX(kInset + row.mX), row.mStep, 1e-5);
    }
}

TEST_F(SyncedMultiSegmentTest, GridFlagsFollowTheRoomPerLine)
{
    const struct {
        int mStepsPerBar;
        int mWidth;
        StepLevelFlags mFlags;
    } rows[] = {
        {16, 600, {true, false, false, false, false}}, // 16 beats need 480 pixels of 420
        {16, 1000, {true, true, false, false, false}},
        {8, 1000, {true, true, false, true, false}}, // sub-beats need 960 of 700: level 3 with the beats
        {6, 800, {true, true, false, true, false}},
        {8, 2000, {true, true, true, false, false}},
        {6, 1400, {true, true, true, false, false}},
        {4, 800, {true, true, false, true, false}}, // no subdivision count: level 3 with the beats
        {20, 800, {true, true, false, true, false}},
        {12, 3000, {true, true, false, true, false}},
        {32, 3000, {true, true, false, true, false}},
        {32, 6000, {true, true, false, true, true}},
        {24, 1000, {true, true, false, false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mStepsPerBar) + " x " + std::to_string(row.mWidth));
        StepLevelFlags flags{};
        Norvane::JuceNorvaneLib::UpdateGridFlags(flags, row.mStepsPerBar, 4 * row.mStepsPerBar, row.mWidth);
        EXPECT_EQ(flags, row.mFlags);
    }
    EXPECT_EQ(Norvane::JuceNorvaneLib::BarLengthForGrid(33, 24), 16);
    EXPECT_EQ(Norvane::JuceNorvaneLib::BarLengthForGrid(64, 12), 64);
    EXPECT_EQ(Norvane::JuceNorvaneLib::BarLengthForGrid(64, 20), 0);

    // The editor's flags are the shared function's for its width.
    auto* editor = BuildEditor(1000);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetGridFlags(), (StepLevelFlags{true, true, false, false, false}));
    editor->setSize(600 + 2 * kInset, 160);
    EXPECT_EQ(editor->GetGridFlags(), (StepLevelFlags{true, false, false, false, false}));
}

TEST_F(SyncedMultiSegmentTest, SnappingGoesToTheNearestShownLine)
{
    // 384 pixels: only bar lines (every 16 steps, 96 pixels).
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetGridFlags(), (StepLevelFlags{true, false, false, false, false}));
    const struct {
        int mX;
        double mSnapped;
    } bars[] = {
        {40, 0.0},    {48, 0.0} /* a tie: the lower line */,           {54, 96.0}, {150, 192.0},
        {383, 384.0}, {400, 384.0} /* past the end: the right edge */, {-10, 0.0},
    };
    for (const auto& row : bars)
        EXPECT_DOUBLE_EQ(editor->SnapXToGrid(kInset + row.mX), kInset + row.mSnapped) << row.mX;

    // 768 pixels: beat lines every 4 steps.
    Reset();
    AddParams();
    editor = BuildEditor(768);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetGridFlags(), (StepLevelFlags{true, true, false, false, false}));
    const struct {
        int mStep;
        int mSnapped;
    } beats[] = {{1, 0}, {2, 0}, {3, 4}, {6, 4}, {7, 8}, {62, 60}, {63, 64}, {70, 64}, {-3, 0}};
    for (const auto& row : beats)
        EXPECT_EQ(editor->SnapStepToVisibleLine(row.mStep), row.mSnapped) << row.mStep;
}

TEST_F(SyncedMultiSegmentTest, SnappingForEachResolution)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    const struct {
        int mResolution;
        int mWidth;
        int mStep;
        int mSnapped;
    } rows[] = {
        {4, 2000, 3, 3},                  // 8 per bar, sub-beats shown
        {4, 1000, 3, 2}, {4, 1000, 1, 0}, // beats only: ties go down
        {5, 1400, 5, 5}, {5, 600, 4, 6},  // 6 per bar: every step is a beat; bars only
        {7, 800, 7, 7},  {7, 600, 9, 0},  // 20 per bar
        {0, 6000, 3, 3}, {0, 3000, 3, 2}, // 32 per bar: the finest level hidden
        {1, 1000, 4, 6}, {3, 3000, 5, 5}, {3, 1000, 5, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mResolution) + " x " + std::to_string(row.mWidth) + " step " +
                     std::to_string(row.mStep));
        editor->setSize(row.mWidth + 2 * kInset, 160);
        mBuilder->SetValue(0, kResolution, Item(row.mResolution, kResolutionItems));
        EXPECT_EQ(editor->SnapStepToVisibleLine(row.mStep), row.mSnapped);
        const double perStep = row.mWidth * 0.25 / editor->GetStepsPerBar();
        EXPECT_DOUBLE_EQ(editor->SnapXToGrid(kInset + static_cast<int>(std::lround(row.mStep * perStep))),
                         kInset + row.mSnapped * perStep);
    }
}

TEST_F(SyncedMultiSegmentTest, AClickAddsThePointOnAGridLine)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    // Step 50 is nearest to the bar line at 48 steps (288 pixels).
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    editor->mouseDown(MakeMouseEvent(*editor, {kInset + 300, 80}, left));
    editor->mouseUp(MakeMouseEvent(*editor, {kInset + 300, 80}));
    ASSERT_EQ(editor->GetPointCount(), 6);
    EXPECT_EQ(editor->GetPointCentre(5).x, kInset + 288);
    EXPECT_NEAR(Value(10), 16.0f / 64.0f, 1e-6f);
}

TEST_F(SyncedMultiSegmentTest, TheGridLengthFollowsTheLastPoint)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    Norvane::JuceNorvaneLib::DraggablePoint* last = editor->GetPoint(4);
    const juce::MouseEvent event = MakeMouseEvent(*last, {0, 0});
    // Past the grid: the length is raised to the point's step, rounded up.
    editor->PointDragged(last, 4, kInset + 329, 80, event);
    // Step 54.83 is within 0.2 of 55: the point lands on it.
    EXPECT_EQ(editor->GetPointCentre(4).x, kInset + 330);
    EXPECT_EQ(editor->GetGridLength(), 55);
    EXPECT_EQ(IndexOf(kGridLength, kLengthItems), 51);
    EXPECT_EQ(editor->GridEndX(), kInset + 330);
    // Back inside: the length stays.
    editor->PointDragged(last, 4, kInset + 200, 80, event);
    EXPECT_EQ(editor->GetGridLength(), 55);
    // A length past the four bars is written back as the four bars.
    mBuilder->SetValue(0, kGridLength, Item(124, kLengthItems));
    EXPECT_EQ(editor->GetGridLength(), 64);
    EXPECT_EQ(IndexOf(kGridLength, kLengthItems), 60);
    EXPECT_EQ(editor->GridEndX(), kInset + 384);
    // A length shorter than the envelope is raised again.
    mBuilder->SetValue(0, kGridLength, Item(0, kLengthItems));
    EXPECT_EQ(editor->GetGridLength(), 34);
    EXPECT_EQ(IndexOf(kGridLength, kLengthItems), 30);
}

TEST_F(SyncedMultiSegmentTest, TheLastPointInTheGridIsWrittenAndBoundsTheLoop)
{
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop display" : "sustain display");
        Reset();
        AddParams(loop);
        auto* editor = BuildEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetLastPointInGrid(), 4);
        mBuilder->SetValue(0, kGridLength, Item(40, kLengthItems));
        EXPECT_NEAR(Value(kLastInGrid), 4.0f / 5.0f, 1e-6f);
        // The loop end stays before the last point inside the grid.
        mBuilder->SetValue(0, kSustain, Item(4, kMax));
        EXPECT_EQ(editor->GetLoopEnd(), 3);
        EXPECT_EQ(IndexOf(kSustain, kMax), 3);
        if (!loop) {
            EXPECT_EQ(editor->GetSustainMarkedPoint(), 3);
        }
        // Every write stays inside 0 ... 1.
        for (const int32_t id : {kSustain, kLoopStart, kGridLength, kLastInGrid, kRate}) {
            EXPECT_GE(Value(id), 0.0f) << id;
            EXPECT_LE(Value(id), 1.0f) << id;
        }
    }
}

TEST_F(SyncedMultiSegmentTest, TheEditedRateIsReadOnTicks)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    editor->SetSelectedPoint(2, true);
    mBuilder->SetValue(0, kRate, 0.1f);
    EXPECT_NEAR(editor->Duration(2), 38.0f / 384.0f, 1e-6f);
    EXPECT_NEAR(editor->Duration(3), 0.125f + (0.125f - 38.0f / 384.0f), 1e-6f);
}

// The editor with its darkened area past the grid length (PNG beside the
// test program).
TEST_F(SyncedMultiSegmentTest, TheAreaAfterTheGridIsDarkened)
{
    auto* editor = BuildEditor();
    ASSERT_NE(editor, nullptr);
    UI::SmartComponent* panel = mBuilder->FindComponent("Panel");
    const juce::Image shot = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    EXPECT_LT(shot.getPixelAt(kInset + 350, 10).getBrightness(),
              shot.getPixelAt(kInset + 250, 10).getBrightness());
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_synced_mseg.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
}

} // namespace
