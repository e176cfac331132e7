// The time-slice line: positions from delays and times, add, insert, drag,
// delete, store and paste with the parameter writes checked, the partial
// switch and the play dot, and the refused nodes.
#include "TyndalSkinFixture.h"

#include "TimeSliceLine.h"

#include <algorithm>

namespace {

using namespace Norvane::Test;
using Norvane::Tyndal::TimeSliceLine;

constexpr int32_t kPartial = 10;
constexpr int32_t kSelected = 11;
constexpr int32_t kFlag = 100;
constexpr int32_t kDelay = 200;
constexpr int32_t kTime = 300;
constexpr int32_t kFrame = 1000; // + 51 (partial - 1) + slice
constexpr int32_t kPlaySlice = 2000;
constexpr int32_t kPlayFraction = 2100;
constexpr int32_t kPartialSelected = 2200;

class TimeSliceTest : public TyndalSkin {
  protected:
    void SetUp() override
    {
        TyndalSkin::SetUp();
        AddParams();
    }
    void Fresh()
    {
        Reset();
        AddParams();
    }
    void AddParams()
    {
        AddSteps(kPartial, "Partial", 13, 1.0f / 12.0f);
        AddSteps(kSelected, "SliceSel", 51);
        for (int s = 0; s < 51; ++s) {
            const std::string n = std::to_string(s);
            mBuilder->AddDiscrete(kFlag + s, "SliceOn" + n, {"off", "on"});
            // Delays and times run over 0..10 s: the longest slice is a third of the line.
            mBuilder->AddContinuous(kDelay + s, "Delay" + n).mMapping = Norvane::MappingTools::Mapping(0.0f, 10.0f);
            mBuilder->AddContinuous(kTime + s, "Time" + n).mMapping = Norvane::MappingTools::Mapping(0.0f, 10.0f);
        }
        for (int i = 0; i < 51 * 12; ++i)
            mBuilder->AddData(kFrame + i, "Frame" + std::to_string(i), 448);
        for (int p = 0; p < 12; ++p) {
            const std::string n = std::to_string(p + 1);
            mBuilder->AddContinuous(kPlaySlice + p, "PlaySlice" + n);
            mBuilder->AddContinuous(kPlayFraction + p, "PlayFrac" + n);
            mBuilder->AddContinuous(kPartialSelected + p, "PartialSel" + n);
        }
    }
    TimeSliceLine* Make(const std::string& maxTime = "max_time=\"30\"", int parameters = 9)
    {
        const std::vector<std::string> names{"Partial", "SliceSel", "SliceOn0", "Delay0",    "Time0",
                                             "Frame0",  "PlaySlice1", "PlayFrac1", "PartialSel1"};
        if (!Build("<timesliceline title=\"Line\" x=\"0\" y=\"0\" w=\"600\" h=\"60\" " + maxTime + ">" +
                   Params(std::vector<std::string>(names.begin(), names.begin() + parameters)) + "</timesliceline>"))
            return nullptr;
        auto* line = Component<TimeSliceLine>("Line");
        return line;
    }
    // Enables slices 0..count-1 with (delay, time) in seconds for slices 1 on.
    void Slices(const std::vector<std::pair<float, float>>& times)
    {
        for (size_t s = 1; s <= times.size(); ++s) {
            Set(kDelay + static_cast<int32_t>(s), times[s - 1].first / 10.0f);
            Set(kTime + static_cast<int32_t>(s), times[s - 1].second / 10.0f);
        }
        for (size_t s = 0; s <= times.size(); ++s)
            Set(kFlag + static_cast<int32_t>(s), 1.0f);
    }
    std::vector<int> Centres(TimeSliceLine& line)
    {
        std::vector<int> xs;
        for (int i = 0; i < line.GetPointCount(); ++i)
            xs.push_back(TimeSliceLine::Centre(*line.GetPoint(i)));
        return xs;
    }
    void FillFrame(int32_t id, uint8_t byte)
    {
        const std::vector<uint8_t> bytes(448, byte);
        mBuilder->SetData(0, id, bytes.data(), bytes.size());
    }
    size_t DataWritesTo(int32_t id) const
    {
        return static_cast<size_t>(std::count_if(mBuilder->mEdits.begin(), mBuilder->mEdits.end(), [id](const FakeEdit& e) {
            return e.mKind == FakeEdit::kSetData && e.mParamId == id;
        }));
    }
};

TEST_F(TimeSliceTest, PositionsFromDelaysAndTimes)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}});
    ASSERT_EQ(line->GetPointCount(), 2);
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 100}));
    ASSERT_EQ(line->GetAnchorCount(), 1);
    EXPECT_EQ(TimeSliceLine::Centre(*line->GetAnchor(0)), 40);
    EXPECT_TRUE(line->GetAnchor(0)->isVisible());
    EXPECT_EQ(line->GetPoint(1)->GetCentre().y, 30);
    // A slice without delay hides its anchor.
    Set(kDelay + 1, 0.0f);
    EXPECT_FALSE(line->GetAnchor(0)->isVisible());
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 60}));
}

TEST_F(TimeSliceTest, DragKeepsPointsBetweenTheirNeighbours)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}, {0.0f, 1.0f}});
    ASSERT_EQ(Centres(*line), (std::vector<int>{0, 100, 120}));
    // Left of its anchor: the delay shrinks to the distance, the time is 0.
    line->DragPoint(line->GetPoint(1), 20);
    EXPECT_FLOAT_EQ(Value(kDelay + 1), 0.1f);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.0f);
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 20, 40}));
    // Beyond the next point's centre: stops there.
    line->DragPoint(line->GetPoint(1), 300);
    EXPECT_EQ(TimeSliceLine::Centre(*line->GetPoint(1)), 40);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.1f);
    // The last point beyond delay + longest time: stops at 10 s.
    line->DragPoint(line->GetPoint(2), 590);
    EXPECT_FLOAT_EQ(Value(kTime + 2), 1.0f);
    EXPECT_EQ(TimeSliceLine::Centre(*line->GetPoint(2)), 240);
    // The first point never moves.
    line->DragPoint(line->GetPoint(0), 50);
    EXPECT_EQ(TimeSliceLine::Centre(*line->GetPoint(0)), 0);
    // The anchor changes only the delay of the following slice.
    line->DragPoint(line->GetAnchor(0), 10);
    EXPECT_FLOAT_EQ(Value(kDelay + 1), 0.05f);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.1f);
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 30, 230}));
}

TEST_F(TimeSliceTest, AddAppendsAndInserts)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}});
    // At or left of the first point: nothing.
    const size_t edits = mBuilder->mEdits.size();
    line->AddSliceAt(0);
    line->AddSliceAt(-5);
    EXPECT_EQ(mBuilder->mEdits.size(), edits);
    // Right of the last point: appended with the distance as its time.
    line->AddSliceAt(300);
    EXPECT_FLOAT_EQ(Value(kFlag + 2), 1.0f);
    EXPECT_FLOAT_EQ(Value(kDelay + 2), 0.0f);
    EXPECT_FLOAT_EQ(Value(kTime + 2), 1.0f);
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 100, 300}));
    EXPECT_EQ(line->GetSelectedSlice(), 2);
    EXPECT_FLOAT_EQ(Value(kSelected), 2.0f / 50.0f);
    EXPECT_FLOAT_EQ(Value(kPartialSelected + 0), 0.04f);
    // Between points 0 and 1: slice 1 moves up with its frame, the click splits its span.
    FillFrame(kFrame + 1, 0x11);
    FillFrame(kFrame + 2, 0x22);
    line->AddSliceAt(50);
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 50, 100, 300}));
    EXPECT_FLOAT_EQ(Value(kDelay + 1), 0.0f);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.25f);
    EXPECT_FLOAT_EQ(Value(kDelay + 2), 0.0f);
    EXPECT_FLOAT_EQ(Value(kTime + 2), 0.25f);
    EXPECT_FLOAT_EQ(Value(kTime + 3), 1.0f);
    EXPECT_EQ(mBuilder->Find(kFrame + 2)->mData, std::vector<uint8_t>(448, 0x11));
    EXPECT_EQ(mBuilder->Find(kFrame + 3)->mData, std::vector<uint8_t>(448, 0x22));
    EXPECT_EQ(line->GetSelectedSlice(), 1);
    // With slice 50 enabled nothing more is added.
    Set(kFlag + 50, 1.0f);
    const size_t before = mBuilder->mEdits.size();
    line->AddSliceAt(500);
    EXPECT_EQ(mBuilder->mEdits.size(), before);
}

TEST_F(TimeSliceTest, DeleteRemovesTheSelectedSlice)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}, {0.0f, 5.0f}});
    ASSERT_EQ(Centres(*line), (std::vector<int>{0, 100, 200}));
    FillFrame(kFrame + 2, 0x33);
    // Slice 0 never goes.
    line->SelectSlice(0, true);
    CallSlot<void()>(*line, "DeleteSlice");
    EXPECT_EQ(line->GetPointCount(), 3);
    // A middle slice: the later ones move down, the span is kept.
    line->PressPoint(line->GetPoint(1));
    EXPECT_EQ(line->GetSelectedSlice(), 1);
    CallSlot<void()>(*line, "DeleteSlice");
    EXPECT_FLOAT_EQ(Value(kFlag + 2), 0.0f);
    EXPECT_FLOAT_EQ(Value(kDelay + 1), 0.2f);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.8f);
    EXPECT_EQ(mBuilder->Find(kFrame + 1)->mData, std::vector<uint8_t>(448, 0x33));
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 200}));
    EXPECT_EQ(line->GetSelectedSlice(), 0);
    // The last slice: only its flag is cleared.
    line->SelectSlice(1, true);
    CallSlot<void()>(*line, "DeleteSlice");
    EXPECT_FLOAT_EQ(Value(kFlag + 1), 0.0f);
    EXPECT_FLOAT_EQ(Value(kTime + 1), 0.8f);
    EXPECT_EQ(line->GetPointCount(), 1);
}

TEST_F(TimeSliceTest, StoreAndPaste)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}, {0.0f, 5.0f}});
    FillFrame(kFrame + 1, 0x44);
    // Pasting an empty clipboard writes nothing.
    line->SelectSlice(2, true);
    CallSlot<void()>(*line, "PasteSlice");
    EXPECT_EQ(DataWritesTo(kFrame + 2), 0u);
    line->SelectSlice(1, true);
    CallSlot<void()>(*line, "StoreSlice");
    EXPECT_EQ(line->GetClipboardCount(), 448u);
    line->SelectSlice(2, true);
    CallSlot<void()>(*line, "PasteSlice");
    EXPECT_EQ(DataWritesTo(kFrame + 2), 1u);
    EXPECT_EQ(mBuilder->Find(kFrame + 2)->mData, std::vector<uint8_t>(448, 0x44));
    // The slice keeps its own times.
    EXPECT_FLOAT_EQ(Value(kTime + 2), 0.5f);
    // Resetting puts every partial's selection and the slice back to 0.
    Set(kPartialSelected + 5, 0.3f);
    CallSlot<void()>(*line, "ResetSelectedSlice");
    EXPECT_FLOAT_EQ(Value(kPartialSelected + 5), 0.0f);
    EXPECT_EQ(line->GetSelectedSlice(), 0);
}

TEST_F(TimeSliceTest, PartialSwitchAndPlayDot)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    int frameChanges = 0;
    Connect<void()>(*line, "FramChanged", [&] { ++frameChanges; });
    Slices({{2.0f, 3.0f}, {0.0f, 5.0f}});
    EXPECT_EQ(line->GetPartial(), 1);
    // Partial 2 remembers slice 2.
    Set(kPartialSelected + 1, 0.04f);
    Set(kPartial, 2.0f / 12.0f);
    EXPECT_EQ(line->GetPartial(), 2);
    EXPECT_EQ(line->GetSelectedSlice(), 2);
    EXPECT_EQ(frameChanges, 1);
    // The play position of another partial is not shown.
    Set(kPlaySlice + 0, 1.0f / 51.0f);
    Set(kPlayFraction + 0, 0.5f);
    EXPECT_EQ(line->GetPlaySlice(), 0);
    EXPECT_EQ(line->GetPlayFraction(), 0.0f);
    Set(kPlaySlice + 1, 1.0f / 51.0f + 0.001f);
    Set(kPlayFraction + 1, 0.25f);
    EXPECT_EQ(line->GetPlaySlice(), 1);
    EXPECT_FLOAT_EQ(line->PlayDot().getCentreX(), 125.0f);
    EXPECT_FLOAT_EQ(line->PlayDot().getWidth(), 24.0f);
    // On the last point there is no next one: no dot.
    Set(kPlaySlice + 1, 2.0f / 51.0f + 0.001f);
    EXPECT_TRUE(line->PlayDot().isEmpty());
}

TEST_F(TimeSliceTest, PartialZeroReadsAndWritesNoPartialEntry)
{
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    Slices({{2.0f, 3.0f}});
    Set(kPlayFraction + 11, 0.7f);
    Set(kPartial, 0.0f);
    EXPECT_EQ(line->GetPartial(), 0);
    line->SelectSlice(1, true);
    // Entry 790 + 0 is partial 12's play fraction: left alone.
    EXPECT_FLOAT_EQ(Value(kPlayFraction + 11), 0.7f);
    // Partial 0's frame entries would be the time parameters: nothing stored or pasted.
    CallSlot<void()>(*line, "StoreSlice");
    EXPECT_EQ(line->GetClipboardCount(), 0u);
    const size_t edits = mBuilder->mEdits.size();
    CallSlot<void()>(*line, "PasteSlice");
    EXPECT_EQ(mBuilder->mEdits.size(), edits);
}

TEST_F(TimeSliceTest, RefusedNodes)
{
    EXPECT_EQ(Make(""), nullptr);
    EXPECT_NE(mBuilder->GetErrorText().find("[TimeSliceLine] missing mandatory max_time attribute"), std::string::npos)
        << mBuilder->GetErrorText();
    for (const char* bad : {"max_time=\"0\"", "max_time=\"-4\""}) {
        Fresh();
        EXPECT_EQ(Make(bad), nullptr) << bad;
        EXPECT_NE(mBuilder->GetErrorText().find("max_time must be above 0"), std::string::npos)
            << mBuilder->GetErrorText();
    }
    Fresh();
    EXPECT_EQ(Make("max_time=\"30\"", 8), nullptr);
    EXPECT_NE(mBuilder->GetErrorText().find("TimeSliceLine"), std::string::npos) << mBuilder->GetErrorText();
}

} // namespace

namespace {

TEST_F(TimeSliceTest, OpensOnTheParametersAsTheyStandWithoutWriting)
{
    Set(kDelay + 1, 0.2f);
    Set(kTime + 1, 0.3f);
    Set(kFlag + 0, 1.0f);
    Set(kFlag + 1, 1.0f);
    Set(kSelected, 1.0f / 50.0f);
    Set(kPlayFraction + 0, 0.5f);
    mBuilder->mEdits.clear();
    auto* line = Make();
    ASSERT_NE(line, nullptr) << mBuilder->GetErrorText();
    EXPECT_EQ(Centres(*line), (std::vector<int>{0, 100}));
    EXPECT_EQ(line->GetSelectedSlice(), 1);
    EXPECT_FLOAT_EQ(line->PlayDot().getCentreX(), 50.0f);
    EXPECT_TRUE(mBuilder->mEdits.empty());
}

} // namespace
