// The FM screen's keyboard-scaling curve editor built from a fixture skin
// (635 pixels wide, five per note) with a four-point curve at notes 0,
// 0.25, 0.5 and 1: whole-note snapping, the clamped and rewritten "Edited
// Note", "Edited Level", "Edited Tension" on inner and last points, and an
// out-of-range "Edited Point".
#include "OperonSkinFixture.h"

#include "OperonNoteCurveEditor.h"

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::NoteCurveEditor;
using Norvane::Operon::OperonNoteCurveEditor;

// The ids start at 200 because SetUp gives the 128 note parameters the ids 0 to 127; a lower id
// here would collide with one of them.
constexpr int32_t kData = 200;
constexpr int32_t kPoint = 201;
constexpr int32_t kNote = 202;
constexpr int32_t kLevel = 203;
constexpr int32_t kTension = 204;

class NoteCurveTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        // The base SetUp creates mBuilder, so it has to run before the first parameter is added.
        OperonSkin::SetUp();
        std::vector<std::string> names;
        for (int note = 0; note < 128; ++note) {
            mBuilder->AddContinuous(note, "Note" + std::to_string(note));
            names.push_back("Note" + std::to_string(note));
        }
        mBuilder->AddData(kData, "CurveData", NoteCurveEditor::kBlockSize);
        NoteCurveEditor::CurveBlock block;
        block.mCount = 4;
        // mX[0] is not written and keeps the block's own default; the points must stay in
        // ascending order.
        block.mX[1] = 0.25f;
        block.mX[2] = 0.5f;
        block.mX[3] = 1.0f;
        // The block stores heights upside down: a level is 1 minus mY, so 0.4 here is level 0.6,
        // and writing level 0.8 later leaves 0.2 in the block.
        block.mY = {1.0f, 0.5f, 0.4f, 0.0f};
        const std::vector<uint8_t> bytes = NoteCurveEditor::SerialiseBlock(block);
        mBuilder->SetData(0, kData, bytes.data(), bytes.size());
        std::vector<std::string> items;
        for (int i = 0; i < 8; ++i)
            items.push_back(std::to_string(i));
        // Eight items match max-points="8" in the skin, and the item index is scaled by 7, so
        // point 1 reads back as 1/7.
        mBuilder->AddDiscrete(kPoint, "Op1 Edited Point", items);
        mBuilder->AddContinuous(kNote, "Op1 Edited Note");
        mBuilder->AddContinuous(kLevel, "Op1 Edited Level");
        mBuilder->AddContinuous(kTension, "Op1 Edited Tension");
        for (const char* name :
             {"CurveData", "Op1 Edited Point", "Op1 Edited Note", "Op1 Edited Level", "Op1 Edited Tension"})
            names.push_back(name);
        // An ASSERT that fails in SetUp keeps the test body from running, so the tests can use
        // mEditor without checking it.
        ASSERT_TRUE(Build(R"(<operonnotecurveeditor title="Curve" x="0" y="0" w="635" h="200" max-points="8"
            segment-color="ff8fd0ff" send-to-processor="0">)" +
                              Params(names) + "</operonnotecurveeditor>",
                          {}, 700, 240))
            << mBuilder->GetErrorText();
        mEditor = Component<OperonNoteCurveEditor>("Curve");
        ASSERT_NE(mEditor, nullptr);
        ASSERT_EQ(mEditor->GetPointCount(), 4);
    }
    OperonNoteCurveEditor* mEditor = nullptr;
};

TEST_F(NoteCurveTest, PositionsSnapToWholeNotes)
{
    // Each row goes through pixels: 60.4 notes are pixel 302, which lies nearer to note 60, and
    // 60.6 are pixel 303, which goes to 61. The last two rows give pixels -10 and 650, outside the
    // width, and must stop at notes 0 and 127.
    const struct {
        float mNotes; // the pixel as notes across the width
        int mNote;
    } rows[] = {{60.4f, 60}, {60.6f, 61}, {0.0f, 0}, {127.0f, 127}, {-2.0f, 0}, {130.0f, 127}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(mEditor->PixelToX(static_cast<int>(std::lround(row.mNotes * 5.0f)), 0),
                        static_cast<float>(row.mNote) / 127.0f)
            << row.mNotes;
}

TEST_F(NoteCurveTest, TheEditedNoteIsClampedBetweenItsNeighboursAndRewritten)
{
    // Selecting a point also writes its index, note and level to the parameters, which the next
    // three checks read.
    mEditor->SetSelectedPoint(1, true);
    EXPECT_NEAR(Value(kPoint), 1.0f / 7.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Value(kNote), mEditor->NoteOf(1));
    EXPECT_NEAR(Value(kLevel), 0.5f, 1e-6f);
    const struct {
        float mAsked;
        float mNote;
    } rows[] = {
        {0.3f, 38.0f / 127}, // 190 pixels: note 38
        {0.7f, 63.0f / 127}, // past point 2 (317 pixels): stops on it
        {-0.2f, 0.0f},       // before point 0
    };
    // The rows build on each other: the point starts each one where the row before left it. The
    // editor, the parameter and the data block must then agree on the same note.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mAsked);
        mBuilder->SetValue(0, kNote, row.mAsked);
        EXPECT_FLOAT_EQ(mEditor->NoteOf(1), row.mNote);
        EXPECT_FLOAT_EQ(Value(kNote), row.mNote);
        EXPECT_FLOAT_EQ(mEditor->GetBlock().mX[1], row.mNote);
    }
}

TEST_F(NoteCurveTest, LevelAndTensionFollowTheirParameters)
{
    mEditor->SetSelectedPoint(2, true);
    mBuilder->SetValue(0, kLevel, 0.8f);
    EXPECT_FLOAT_EQ(mEditor->LevelOf(2), 0.8f);
    EXPECT_NEAR(mEditor->GetBlock().mY[2], 0.2f, 1e-6f);
    mBuilder->SetValue(0, kTension, 0.9f);
    EXPECT_FLOAT_EQ(Value(kTension), 0.9f);
    // Tension 0.5 is the neutral middle, so 0.9 gives (0.9 - 0.5) * 2 = 0.8 of the maximum.
    // Segment 2 is the one that runs from point 2 to point 3.
    EXPECT_NEAR(mEditor->GetSegment(2)->GetTension(), 0.8f * mEditor->GetMaxTension(), 1e-5f);

    // The last point has no segment after it: its tension reads 0.5.
    mEditor->SetSelectedPoint(3, true);
    EXPECT_FLOAT_EQ(Value(kTension), 0.5f);
    // The write is answered with 0.5 again, and the segment before the last point must keep its
    // tension of 0.8 of the maximum.
    mBuilder->SetValue(0, kTension, 0.1f);
    EXPECT_FLOAT_EQ(Value(kTension), 0.5f);
    EXPECT_NEAR(mEditor->GetSegment(2)->GetTension(), 0.8f * mEditor->GetMaxTension(), 1e-5f);
}

TEST_F(NoteCurveTest, AnEditedPointPastTheCurveIsAnsweredWithTheCurrentOne)
{
    mEditor->SetSelectedPoint(2, true);
    // Values such as 6.5/8 aim at the middle of an item's slot, here item 6 of eight, so rounding
    // cannot pick a neighbour. The curve has points 0 to 3, so the selection stays at 2 and the
    // parameter is set back to 2/7.
    mBuilder->SetValue(0, kPoint, 6.5f / 8.0f);
    EXPECT_EQ(mEditor->GetSelectedPoint(), 2);
    EXPECT_NEAR(Value(kPoint), 2.0f / 7.0f, 1e-6f);
    mBuilder->SetValue(0, kPoint, 1.5f / 8.0f);
    EXPECT_EQ(mEditor->GetSelectedPoint(), 1);
    EXPECT_FLOAT_EQ(Value(kNote), mEditor->NoteOf(1));
}

} // namespace
