// The expander's note-curve editor over fake parameters: what a fresh editor
// and a first click write, the processor table, the curve block's round trip
// and its corrupted forms, the point limit and the note glows.
#include "ElementFixture.h"
#include "LogCapture.h"

#include "widgets/NoteCurveEditor.h"
#include "widgets/quillon/QuillonNoteCurveEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// The position is in the component's own coordinates, and the component serves as both the
// receiver and the origin of the event. It counts as a single click without a drag, with the left
// button unless other modifiers are passed.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> at,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, at.toFloat(), now, 1, false);
}

// The 128 notes take the ids 6700 to 6827, so the curve at 6828 follows directly. Adding notes
// would run into it.
constexpr int32_t kNote = 6700;
constexpr int32_t kCurve = 6828;
constexpr int32_t kTable = 6829;

class ExpanderCurveTest : public ElementTest {
  protected:
    // The base class is set up first because the parameters go into its builder. The table's 512
    // bytes are 128 floats of four bytes, one for each note.
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int i = 0; i < 128; ++i)
            mBuilder.AddContinuous(kNote + i, "Q_Note" + std::to_string(i), 0.0f);
        mBuilder.AddData(kCurve, "Q_Curve", 384);
        mBuilder.AddData(kTable, "Q_Table", 512);
    }
    // Lists the notes first, then the curve and the table. The size of 254 by 200 makes positions
    // easy to work out: x 127 is 0.5 and y 50 is 0.25. A smaller note count gives an element with
    // too few parameters.
    std::string Xml(int notes = 128) const
    {
        std::string xml = "<quillon_notecurveeditor x=\"0\" y=\"0\" w=\"254\" h=\"200\" bg-color=\"ffe67e22\" "
                          "fg-color=\"ff566573\">";
        for (int i = 0; i < notes; ++i)
            xml += "<multiple_params param=\"Q_Note" + std::to_string(i) + "\"/>";
        return xml + "<multiple_params param=\"Q_Curve\"/><multiple_params param=\"Q_Table\"/></quillon_notecurveeditor>";
    }
    QuillonNoteCurveEditor& MakeEditor()
    {
        return Make<QuillonNoteCurveEditor>(QuillonNoteCurveEditor::Create, Xml());
    }
    // Decodes what the curve parameter holds now, not the editor's own state, so it shows what was
    // really written. The corrupted flag is dropped; callers compare the fields instead.
    NoteCurveEditor::CurveBlock Block()
    {
        bool corrupted = false;
        const FakeParameter* curve = mBuilder.Find(kCurve);
        return NoteCurveEditor::ParseBlock(curve->mData.data(), static_cast<int32_t>(curve->mData.size()), corrupted);
    }
    float TableAt(int note)
    {
        float value;
        // The parameter holds raw bytes, so the float is copied out rather than read through a
        // cast pointer, which would break the aliasing rules. Note 3, for example, starts at byte
        // 12; the note must be 0 to 127.
        std::memcpy(&value, mBuilder.Find(kTable)->mData.data() + 4 * note, 4);
        return value;
    }
    // Sends the block through the parameter, so the editor takes it in as it would a change from
    // outside rather than by a direct call.
    void Load(const NoteCurveEditor::CurveBlock& block)
    {
        const std::vector<uint8_t> bytes = NoteCurveEditor::SerialiseBlock(block);
        mBuilder.SetData(0, kCurve, bytes.data(), bytes.size());
    }
};

TEST_F(ExpanderCurveTest, TheFirstClickWritesTheBlockAndTheTable)
{
    // Cleared before the editor is made, so the check for no edits covers its creation too.
    mBuilder.mEdits.clear();
    QuillonNoteCurveEditor& editor = MakeEditor();
    ASSERT_EQ(editor.GetPointCount(), 2);
    EXPECT_EQ(editor.GetSegmentCount(), 1);
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "a fresh editor writes nothing";

    // On the 254 by 200 editor this click is x 127/254 = 0.5 and y 50/200 = 0.25. The new point
    // goes between the two ends, which stay at y 0.5.
    editor.mouseDown(Event(editor, {127, 50}));
    const NoteCurveEditor::CurveBlock block = Block();
    ASSERT_EQ(block.mCount, 3);
    EXPECT_FLOAT_EQ(block.mX[0], 0.0f);
    EXPECT_FLOAT_EQ(block.mX[1], 0.5f);
    EXPECT_FLOAT_EQ(block.mX[2], 1.0f);
    EXPECT_FLOAT_EQ(block.mY[0], 0.5f);
    EXPECT_FLOAT_EQ(block.mY[1], 0.25f);
    EXPECT_FLOAT_EQ(block.mY[2], 0.5f);
    // Checked with an assertion that stops the test, since TableAt copies from the data without
    // looking at its size.
    ASSERT_EQ(mBuilder.Find(kTable)->mData.size(), 512u);
    EXPECT_FLOAT_EQ(TableAt(0), 0.5f);
    EXPECT_FLOAT_EQ(TableAt(127), 0.5f);
    // Block y runs downwards while the table runs upwards, so the point at 0.25 peaks at 0.75.
    // Note 63 lies at 63/127 = 0.496, just short of the peak: 0.5 + 0.25 * 0.496 / 0.5 = 0.748.
    // Note 64 mirrors it on the other side.
    EXPECT_NEAR(TableAt(63), 0.748f, 0.001f);
    EXPECT_NEAR(TableAt(64), 0.748f, 0.001f);
}

TEST_F(ExpanderCurveTest, PackConsumePackGivesTheSameBytes)
{
    QuillonNoteCurveEditor& editor = MakeEditor();
    // A curve has one bend fewer than points, since a bend belongs to the segment between two
    // neighbours. The samples cover straight, bent both ways, and points on the borders of the 0
    // to 1 range.
    struct Curve {
        std::vector<std::pair<float, float>> mPoints;
        std::vector<float> mBends;
    } curves[] = {
        {{{0.0f, 0.5f}, {1.0f, 0.5f}}, {0.0f}},
        {{{0.0f, 0.9f}, {0.3f, 0.2f}, {0.7f, 0.6f}, {1.0f, 0.1f}}, {1.5f, -2.0f, 0.0f}},
        {{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {-4.0f, 4.0f}},
    };
    for (const Curve& c : curves) {
        NoteCurveEditor::CurveBlock block;
        block.mCount = static_cast<int32_t>(c.mPoints.size());
        for (size_t i = 0; i < c.mPoints.size(); ++i) {
            block.mX[i] = c.mPoints[i].first;
            block.mY[i] = c.mPoints[i].second;
        }
        for (size_t i = 0; i < c.mBends.size(); ++i)
            block.mTension[i] = c.mBends[i];
        Load(block);
        ASSERT_EQ(editor.GetPointCount(), block.mCount);
        // The first pack sets the reference bytes from the editor's state, so the comparison is
        // between two packs and not with the loaded block.
        editor.PackCurveData();
        // A copy is needed here: the second pack writes to the same parameter, and a reference
        // would end up compared with itself.
        const std::vector<uint8_t> first = mBuilder.Find(kCurve)->mData;
        editor.ConsumeGuiData(first.data(), static_cast<int32_t>(first.size()));
        editor.PackCurveData();
        EXPECT_EQ(mBuilder.Find(kCurve)->mData, first) << block.mCount;
    }
    // A first point at the top-left corner is a point, not an empty entry.
    EXPECT_EQ(editor.GetPoint(0).getY() + editor.GetPointSize() / 2, 0);
}

TEST_F(ExpanderCurveTest, CorruptedBlocksRestoreTheDefaultCurve)
{
    QuillonNoteCurveEditor& editor = MakeEditor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A valid curve that the later cases spoil in one field each, so the field changed is the only
    // reason for a refusal.
    NoteCurveEditor::CurveBlock good;
    good.mCount = 3;
    good.mX = {0.0f, 0.4f, 1.0f};
    good.mY = {0.2f, 0.8f, 0.3f};
    // The short case has 100 bytes where the parameter was declared with 384. A count of 1 fails
    // because a curve needs both its ends.
    const struct {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
    } cases[] = {
        {"short", std::vector<uint8_t>(100, 0)},
        {"count 1", [] {
             NoteCurveEditor::CurveBlock b;
             b.mCount = 1;
             return NoteCurveEditor::SerialiseBlock(b);
         }()},
        {"a position that is not a number", [&] {
             NoteCurveEditor::CurveBlock b = good;
             b.mY[1] = nan;
             return NoteCurveEditor::SerialiseBlock(b);
         }()},
        {"a position outside 0..1", [&] {
             NoteCurveEditor::CurveBlock b = good;
             b.mX[1] = 1.5f;
             return NoteCurveEditor::SerialiseBlock(b);
         }()},
    };
    for (const auto& c : cases) {
        // Threshold and capture live for one round of the loop, so a message logged for one case
        // cannot satisfy the next.
        const ScopedLogThresholds thresholds("preset error\n");
        LogCapture log;
        // Emptied just before the load, so the edits checked below are those made in answer to the
        // bad block.
        mBuilder.mEdits.clear();
        mBuilder.SetData(0, kCurve, c.mBytes.data(), c.mBytes.size());
        EXPECT_TRUE(log.Contains("Note curve editor : corrupted preset data")) << c.mWhat;
        ASSERT_EQ(editor.GetPointCount(), 2) << c.mWhat;
        // The default curve lies at 0.5, which is 100 on an editor 200 high.
        EXPECT_EQ(editor.GetPoint(0).getY() + editor.GetPointSize() / 2, 100) << c.mWhat;
        for (const FakeEdit& edit : mBuilder.mEdits)
            EXPECT_NE(edit.mKind, FakeEdit::kSetData) << c.mWhat << ": nothing written back";
    }
    // A bend that is not a number reads as straight.
    NoteCurveEditor::CurveBlock bent = good;
    // Unlike a bad position, a bad bend does not reject the block: all three points stay, giving
    // two segments, and only this bend becomes 0.
    bent.mTension[0] = nan;
    Load(bent);
    ASSERT_EQ(editor.GetSegmentCount(), 2);
    EXPECT_EQ(editor.GetSegment(0).mBend, 0.0f);
}

TEST_F(ExpanderCurveTest, ThirtyTwoPointsAtMostAndTheEndsStay)
{
    QuillonNoteCurveEditor& editor = MakeEditor();
    // The clicks fall at x 6, 12 and so on up to 240, all different and inside the 254 width. With
    // the two ends already there, 30 of them can add a point and the rest must change nothing.
    for (int i = 0; i < 40; ++i)
        editor.mouseDown(Event(editor, {6 + 6 * i, 80}));
    EXPECT_EQ(editor.GetPointCount(), 32);
    EXPECT_EQ(Block().mCount, 32);
    // The ends keep their x; a right press on them removes nothing.
    editor.MovePoint(0, 100, 10);
    EXPECT_EQ(editor.GetPoint(0).getX(), -30);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // Events for a point use that point's own coordinates, so (2, 2) lies near its corner,
    // wherever it stands in the editor. Indices 0 and 31 are the two ends of the 32 points.
    editor.GetPoint(0).mouseDown(Event(editor.GetPoint(0), {2, 2}, right));
    editor.GetPoint(31).mouseDown(Event(editor.GetPoint(31), {2, 2}, right));
    EXPECT_EQ(editor.GetPointCount(), 32);
    // Index 5 is an inner point, so it can go. Its two neighbouring segments merge into one, which
    // keeps segments at points minus one: 30 for 31.
    editor.GetPoint(5).mouseDown(Event(editor.GetPoint(5), {2, 2}, right));
    EXPECT_EQ(editor.GetPointCount(), 31);
    EXPECT_EQ(editor.GetSegmentCount(), 30);
}

TEST_F(ExpanderCurveTest, NoteGlowsAndTheParameterCount)
{
    QuillonNoteCurveEditor& editor = MakeEditor();
    // A value of 0 must start no glow; the note at 1 below starts its counter at 20.
    mBuilder.SetValue(0, kNote + 10, 0.0f);
    EXPECT_EQ(editor.GetGlowCounter(10), 0);
    mBuilder.SetValue(0, kNote + 60, 1.0f);
    EXPECT_EQ(editor.GetGlowCounter(60), 20);
    EXPECT_TRUE(editor.isTimerRunning());
    // The callback is called by hand, so the test waits for no real timer. Each tick takes one off
    // the counter, and with no glow left after the twentieth the timer stops itself.
    for (int tick = 0; tick < 20; ++tick)
        editor.timerCallback();
    EXPECT_EQ(editor.GetGlowCounter(60), 0);
    EXPECT_FALSE(editor.isTimerRunning());
    // With 100 notes the element names 102 parameters instead of 130.
    EXPECT_NE(MakeError(QuillonNoteCurveEditor::Create, Xml(100)).find("Note curve editor - Wrong number of parameters"),
              std::string::npos);
}

} // namespace
