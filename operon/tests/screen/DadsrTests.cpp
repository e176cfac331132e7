// The FM screen's DADSR editor built from a fixture skin (800 x 200, points
// 64 pixels at that height: times in quarters of 200 pixels from x 0, levels
// over 200 - 32 pixels from the bottom edge): time positions at the
// breakpoints, where the points stand at the extremes, the writes of each
// dragged point with their clamps, the edited point of a press, the
// missing-role message, and hit testing by status.
#include "OperonSkinFixture.h"

#include "OperonDadsr.h"

namespace {

using namespace Norvane::Test;
using Norvane::Operon::OperonDadsr;

constexpr int32_t kAttack = 1;
constexpr int32_t kPeak = 2;
constexpr int32_t kDecay = 3;
constexpr int32_t kSustain = 4;
constexpr int32_t kRelease = 5;
constexpr int32_t kDelay = 6;
constexpr int32_t kEdited = 7;
constexpr int32_t kPhase = 8;
constexpr float kQuarter = 800 / 4.0f;
constexpr int kLevelRange = 200 - 64 / 2;

class DadsrTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParams();
    }
    void AddParams()
    {
        mBuilder->AddContinuous(kAttack, "attack", 0.01f);
        mBuilder->AddContinuous(kPeak, "peak", 1.0f);
        mBuilder->AddContinuous(kDecay, "decay", 0.05f);
        mBuilder->AddContinuous(kSustain, "sustain", 0.6f);
        mBuilder->AddContinuous(kRelease, "release", 0.1f);
        mBuilder->AddContinuous(kDelay, "delay");
        mBuilder->AddContinuous(kEdited, "edited_point");
        mBuilder->AddDiscrete(kPhase, "feedback_current_phase", {"0", "1", "2", "3", "4", "5"});
    }
    OperonDadsr* BuildEditor(const std::vector<std::string>& roles)
    {
        const std::string node = R"(<operondadsr title="Dadsr" x="0" y="0" w="800" h="200" index="2"
            bg-color="ff11141a" fg-color="ff8fd0ff" hl-color="ffe6d45a">)" +
                                 Params(roles) + "</operondadsr>";
        if (!Build(node, {}, 800, 200)) {
            ADD_FAILURE() << mBuilder->GetErrorText();
            return nullptr;
        }
        return Component<OperonDadsr>("Dadsr");
    }
    static std::vector<std::string> AllRoles()
    {
        return {"attack", "peak", "decay", "sustain", "release", "delay", "edited_point", "feedback_current_phase"};
    }
    size_t Edits() const { return mBuilder->mEdits.size(); }
};

TEST_F(DadsrTest, TimesTakeTheirPlaceOnTheBreakpointScale)
{
    const struct {
        float mSeconds;
        float mFraction;
    } rows[] = {{0.0f, 0.0f},     {0.05f, 1.0f / 8}, {0.15f, 2.0f / 8}, {0.3f, 3.0f / 8}, {1.5f, 4.0f / 8},
                {3.0f, 5.0f / 8}, {6.0f, 6.0f / 8},  {15.0f, 7.0f / 8}, {30.0f, 1.0f},    {0.1f, 1.5f / 8}};
    for (const auto& row : rows) {
        EXPECT_NEAR(OperonDadsr::TimePosition(row.mSeconds / 30.0f), row.mFraction, 1e-5f) << row.mSeconds;
        EXPECT_NEAR(OperonDadsr::TimeValue(row.mFraction), row.mSeconds / 30.0f, 1e-5f) << row.mSeconds;
    }
    EXPECT_EQ(OperonDadsr::TimePosition(-0.1f), 0.0f);
    EXPECT_EQ(OperonDadsr::TimePosition(1.5f), 0.0f);

    auto* editor = BuildEditor(AllRoles());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPoint(0)->getWidth(), 64);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mSeconds);
        mBuilder->SetValue(0, kAttack, row.mSeconds / 30.0f);
        EXPECT_NEAR(editor->PointCentre(2).x - editor->PointCentre(1).x, kQuarter * row.mFraction, 1.0f);
    }
    // An attack of 3 s: five eighths of a quarter of 800 pixels.
    mBuilder->SetValue(0, kAttack, 0.1f);
    EXPECT_EQ(editor->PointCentre(2).x - editor->PointCentre(1).x, 125);
    // The sustain runs to three quarters; the release follows it.
    mBuilder->SetValue(0, kRelease, 1.0f);
    EXPECT_EQ(editor->PointCentre(4).x, 600);
    EXPECT_EQ(editor->PointCentre(5).x, 800);
}

TEST_F(DadsrTest, ThePointsStandOnTheEdgesTheirValuesGive)
{
    auto* editor = BuildEditor(AllRoles());
    ASSERT_NE(editor, nullptr);
    mBuilder->SetValue(0, kDelay, 0.0f);
    mBuilder->SetValue(0, kPeak, 1.0f);
    mBuilder->SetValue(0, kSustain, 0.0f);
    // The start, the end of the delay and of the release on the bottom edge,
    // a full peak half a point under the top.
    EXPECT_EQ(editor->PointCentre(0), juce::Point<int>(0, 200));
    EXPECT_EQ(editor->PointCentre(1), juce::Point<int>(0, 200));
    EXPECT_EQ(editor->PointCentre(2).y, 200 - kLevelRange);
    EXPECT_EQ(editor->GetPoint(2)->getY(), 0);
    EXPECT_EQ(editor->PointCentre(3).y, 200);
    EXPECT_EQ(editor->PointCentre(5).y, 200);
    // Half the level: half the range above the bottom.
    mBuilder->SetValue(0, kSustain, 0.5f);
    EXPECT_EQ(editor->PointCentre(4).y, 200 - kLevelRange / 2);
    // The geometry follows the height: the points scale with it.
    editor->setSize(800, 100);
    EXPECT_EQ(editor->GetPoint(0)->getWidth(), 32);
    EXPECT_EQ(editor->PointCentre(4).y, 100 - (100 - 16) / 2);
}

TEST_F(DadsrTest, DraggingAPointWritesItsClampedTimeAndLevel)
{
    auto* editor = BuildEditor(AllRoles());
    ASSERT_NE(editor, nullptr);
    const struct {
        int mPoint;
        int mDx; // from the previous point's centre
        int mY;
        int32_t mTimeId;
        float mTime;
        int32_t mLevelId; // -1 for none
        float mLevel;
    } rows[] = {
        {2, 50, 200 - kLevelRange / 2, kAttack, 0.15f / 30.0f, kPeak, 0.5f},
        {2, 1000, -40, kAttack, 1.0f, kPeak, 1.0f},     // past the quarter, above the top
        {3, 2000, 200, kDecay, 1.0f, kSustain, 0.0f},   // the far right of its quarter, on the bottom
        {3, -30, 300, kDecay, 0.0f, kSustain, 0.0f},    // before the previous point, below the bottom
        {5, 100, 0, kRelease, 1.5f / 30.0f, -1, 0.0f}, // the release writes no level
        {1, 25, 0, kDelay, 0.05f / 30.0f, -1, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mPoint);
        const juce::MouseEvent event = MakeMouseEvent(*editor->GetPoint(row.mPoint), {0, 0});
        editor->PointDragged(editor->GetPoint(row.mPoint), row.mPoint, editor->PointCentre(row.mPoint - 1).x + row.mDx,
                             row.mY, event);
        EXPECT_NEAR(Value(row.mTimeId), row.mTime, 2e-4f);
        if (row.mLevelId >= 0) {
            EXPECT_NEAR(Value(row.mLevelId), row.mLevel, 0.01f);
        }
    }
}

TEST_F(DadsrTest, WithoutADelayPointOneWritesNothing)
{
    auto* editor = BuildEditor({"attack", "peak", "decay", "sustain", "release"});
    ASSERT_NE(editor, nullptr);
    const size_t before = Edits();
    const juce::MouseEvent event = MakeMouseEvent(*editor->GetPoint(1), {0, 0});
    editor->PointDragged(editor->GetPoint(1), 1, 150, 100, event);
    editor->PointPressed(editor->GetPoint(1), 1, 150, 100, event);
    EXPECT_EQ(Edits(), before);
}

TEST_F(DadsrTest, PressingAPointWritesTheEditedPointInRange)
{
    auto* editor = BuildEditor(AllRoles());
    ASSERT_NE(editor, nullptr);
    const struct {
        int mPoint;
        float mValue;
    } rows[] = {{1, 0.0f}, {2, 1.0f / 3}, {3, 2.0f / 3}, {5, 1.0f}};
    for (const auto& row : rows) {
        const juce::MouseEvent event = MakeMouseEvent(*editor->GetPoint(row.mPoint), {0, 0});
        editor->PointPressed(editor->GetPoint(row.mPoint), row.mPoint, 0, 0, event);
        EXPECT_NEAR(Value(kEdited), row.mValue, 1e-6f) << row.mPoint;
    }
}

TEST_F(DadsrTest, AMissingRoleIsNamed)
{
    for (const char* missing : {"attack", "peak", "decay", "sustain", "release"}) {
        Reset();
        AddParams();
        std::vector<std::string> roles;
        for (const std::string& role : AllRoles())
            if (role != missing)
                roles.push_back(role);
        EXPECT_FALSE(Build("<operondadsr title=\"Dadsr\" x=\"0\" y=\"0\" w=\"800\" h=\"200\">" + Params(roles) +
                           "</operondadsr>"))
            << missing;
        EXPECT_NE(mBuilder->GetErrorText().find(
                      "ADSR Envelope : unable to find mandatory parameter(s) : attack, peak, decay, sustain, release"),
                  std::string::npos)
            << mBuilder->GetErrorText();
    }
}

TEST_F(DadsrTest, OnlyStatusThreeTakesTheMouseAndOnlyOnAPoint)
{
    auto* editor = BuildEditor(AllRoles());
    ASSERT_NE(editor, nullptr);
    const juce::Point<int> onPoint = editor->PointCentre(2);
    const struct {
        int mStatus;
        bool mHit;
        bool mPointsShown;
    } rows[] = {{3, true, true}, {0, false, false}, {1, false, false}, {2, false, false}, {3, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mStatus);
        // The slot addresses envelope index - 1.
        CallSlot<void(int, int)>(*editor, "adsrenvelope_status", 1, row.mStatus);
        EXPECT_EQ(editor->GetStatus(), row.mStatus);
        EXPECT_EQ(editor->hitTest(onPoint.x, onPoint.y), row.mHit);
        EXPECT_FALSE(editor->hitTest(400, 20));
        EXPECT_EQ(editor->GetPoint(2)->isVisible(), row.mPointsShown);
        EXPECT_FALSE(editor->GetPoint(0)->isVisible());
        EXPECT_FALSE(editor->GetPoint(4)->isVisible());
    }
    CallSlot<void(int, int)>(*editor, "adsrenvelope_status", 0, 0);
    EXPECT_EQ(editor->GetStatus(), 3);
}

} // namespace
