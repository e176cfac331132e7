// The step grid over fake data parameters: the note edits of each gesture as
// they reach the grid at mouse up, the track end, the edit slots and
// signals, the model's updates, the creation errors, lengths the engine sends
// that are not plain counts, and the painting (bands, darker key rows,
// velocity alpha) kept as a snapshot.
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/PianoRoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Drives a PianoRoll without real input: mouse events are built by hand and passed to its
// handlers, slots are called by name, and the engine's side is played by setting parameters on the
// fake builder. The parameters are added first, then Make names them and the grid size in an
// element; after that SendState and SendFloats fill the grids, and State and Floats read back what
// the widget wrote. Grids are floats stored row after row, so cell (row, step) is at row * steps +
// step. Pixel positions in the tests follow from the widget size divided by that grid.
enum Id : int32_t { kRunning = 1, kStep, kInStep, kState, kP1, kP2, kTrack, kPoly, kOn };

// Parameter name and role title of every binding the full skin gives.
const std::vector<std::pair<std::string, std::string>> kAllBindings = {{"Roll_Running", "IsRunning"},
                                                                       {"Roll_Step", "PositionPointerCurrentStep"},
                                                                       {"Roll_InStep", "PositionPointerInStep"},
                                                                       {"Roll_State", "SequencerState"},
                                                                       {"Roll_P1", "SequencerParam1State"},
                                                                       {"Roll_P2", "SequencerParam2State"},
                                                                       {"Roll_Track", "TrackLength"},
                                                                       {"Roll_Poly", "SequencerPolyrhythm"},
                                                                       {"Roll_On", "OnOff"}};

// An event at a point, its press at another.
juce::MouseEvent At(juce::Component& component, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys mods)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The press and the event share one time and a click count of 1, and the last argument marks a
    // drag as soon as the two points differ. A release at the press point therefore counts as a
    // plain click.
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, at != down);
}

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

class PianoRollTest : public ::testing::Test {
  protected:
    // Grid parameters for rows x steps; the per-row ones as data.
    void AddParameters(int rows, int steps)
    {
        // Kept for Make and the grid helpers, which must use the same size as the parameters; a
        // state of too few bytes is refused when the widget is created.
        mRows = rows;
        mSteps = steps;
        mBuilder.AddContinuous(kRunning, "Roll_Running");
        mBuilder.AddData(kStep, "Roll_Step", static_cast<size_t>(rows) * 4);
        mBuilder.AddData(kInStep, "Roll_InStep", static_cast<size_t>(rows) * 4);
        // One float of 4 bytes a cell: 4 x 32 cells make 512 bytes.
        for (const auto& [id, name] :
             std::map<int32_t, std::string>{{kState, "Roll_State"}, {kP1, "Roll_P1"}, {kP2, "Roll_P2"}})
            mBuilder.AddData(id, name, static_cast<size_t>(rows) * steps * 4);
        mBuilder.AddData(kTrack, "Roll_Track", static_cast<size_t>(rows) * 4);
        mBuilder.AddContinuous(kPoly, "Roll_Poly");
        // Starts at 1, since a grid that is off is painted inactive.
        mBuilder.AddContinuous(kOn, "Roll_On", 1.0f);
    }

    std::unique_ptr<PianoRoll> Make(const std::string& attributes = {},
                                    const std::vector<std::pair<std::string, std::string>>& bindings = kAllBindings,
                                    int width = 320, int height = 120)
    {
        std::string params;
        // The title gives the role and the name picks the parameter, so a test can leave a role
        // out or point it at another parameter.
        for (const auto& [param, title] : bindings)
            params += "<multiple_params param=\"" + param + "\" title=\"" + title + "\"/>";
        mXml = std::make_unique<XmlFromString>("<pianoroll x=\"0\" y=\"0\" w=\"" + std::to_string(width) + "\" h=\"" +
                                               std::to_string(height) + "\" rows-count=\"" + std::to_string(mRows) +
                                               "\" steps-count=\"" + std::to_string(mSteps) + "\" " + attributes + ">" +
                                               params + "</pianoroll>");
        // Create hands over a bare pointer that the caller owns; the unique_ptr takes it before
        // the next call can throw.
        std::unique_ptr<PianoRoll> roll(PianoRoll::Create(mXml->Root(), "Roll", mBuilder));
        // Done before the widget is returned, as the mouse positions in the tests count on the
        // size given in the element.
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), roll.get(), mBuilder.GetContext());
        return roll;
    }
    std::string MakeError(const std::string& attributes,
                          const std::vector<std::pair<std::string, std::string>>& bindings = kAllBindings)
    {
        return ThrownMessage([&] { Make(attributes, bindings); });
    }

    // Notes as the engine sends them: (row, step) -> length.
    void SendState(const std::map<std::pair<int, int>, float>& notes)
    {
        // Cells not named are sent as 0, so a call replaces the whole grid and removes notes left
        // from an earlier step of the test.
        std::vector<float> grid(static_cast<size_t>(mRows * mSteps), 0.0f);
        for (const auto& [cell, length] : notes)
            grid[static_cast<size_t>(cell.first * mSteps + cell.second)] = length;
        SendFloats(kState, grid);
    }
    void SendFloats(int32_t id, const std::vector<float>& values)
    {
        // The size goes in bytes, not in floats.
        mBuilder.SetData(2, id, values.data(), values.size() * sizeof(float));
    }
    // What the widget last wrote (or the engine sent) to a data parameter.
    std::vector<float> Floats(int32_t id)
    {
        const std::vector<uint8_t>& bytes = mBuilder.Find(id)->mData;
        std::vector<float> values(bytes.size() / sizeof(float));
        // Copied rather than cast, because the parameter keeps plain bytes.
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
        return values;
    }
    float State(int row, int step) { return Floats(kState)[static_cast<size_t>(row * mSteps + step)]; }
    // Counts the recorded data edits of one parameter; taken before and after a gesture, the
    // difference shows how often the grid was sent.
    size_t DataWrites(int32_t id) const
    {
        size_t count = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            count += edit.mKind == FakeEdit::kSetData && edit.mParamId == id ? 1 : 0;
        return count;
    }

    // Hover, press, drag and release with the left button (or as given).
    void Gesture(PianoRoll& roll, juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys releaseKeys = {},
                 juce::ModifierKeys button = kLeft)
    {
        // The hover comes first because the widget picks the gesture from the place under the
        // pointer before the press. The release keys are added to the mouse up alone.
        roll.mouseMove(At(roll, from, from, {}));
        roll.mouseDown(At(roll, from, from, button));
        roll.mouseDrag(At(roll, to, from, button));
        roll.mouseUp(At(roll, to, from, button.withFlags(releaseKeys.getRawFlags())));
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    int mRows = 4;
    int mSteps = 32;
};

// 320 x 120 over 4 x 32: columns of 10 pixels, rows of 30.
TEST_F(PianoRollTest, EditsReachTheGridAtMouseUp)
{
    AddParameters(4, 32);
    auto roll = Make();

    // The start edge of a 4-step note at step 8 dragged to step 10.
    SendState({{{1, 8}, 4.0f}});
    const size_t before = DataWrites(kState);
    // Row 1 covers y 30 to 60 and the note x 80 to 120, so x = 81 is just inside its start.
    roll->mouseMove(At(*roll, {81, 50}, {81, 50}, {}));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kStartEdge);
    roll->mouseDown(At(*roll, {81, 50}, {81, 50}, kLeft));
    roll->mouseDrag(At(*roll, {101, 50}, {81, 50}, kLeft));
    EXPECT_EQ(DataWrites(kState), before) << "nothing is written while dragging";
    // The end stays at step 12, so a start at 10 leaves 12 - 10 = 2 steps.
    EXPECT_FLOAT_EQ(roll->GetEditLength(), 2.0f);
    roll->mouseUp(At(*roll, {101, 50}, {81, 50}, kLeft));
    EXPECT_EQ(DataWrites(kState), before + 1) << "the grid is written once, at mouse up";
    EXPECT_EQ(State(1, 10), 2.0f);
    EXPECT_EQ(State(1, 8), 0.0f);
    EXPECT_EQ(State(1, 9), 0.0f);
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kNone);

    // The same note's start edge dragged left, to step 6.
    SendState({{{1, 8}, 4.0f}});
    Gesture(*roll, {81, 50}, {61, 50});
    // The end is fixed here too: 12 - 6 = 6.
    EXPECT_EQ(State(1, 6), 6.0f);
    EXPECT_EQ(State(1, 8), 0.0f);
    // Step 11 is the last one covered by a note of 6 steps from step 6.
    EXPECT_EQ(roll->FindNoteStart(1, 11), 6);

    // The end edge of a 2-step note at step 4 dragged to step 8.
    SendState({{{0, 4}, 2.0f}});
    roll->mouseMove(At(*roll, {58, 10}, {58, 10}, {}));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kEndEdge);
    Gesture(*roll, {58, 10}, {85, 10});
    // x = 85 lies in step 8, which is included: 8 - 4 + 1 = 5.
    EXPECT_EQ(State(0, 4), 5.0f);

    // A note moved so that it would end past the last step stays.
    SendState({{{1, 28}, 4.0f}});
    // Grabbed in step 29 and released in step 31, the note would start at 30 and end at 34, past
    // the 32 steps.
    Gesture(*roll, {295, 50}, {315, 50});
    EXPECT_EQ(State(1, 28), 4.0f);
    // The direct call answers true for the same move although the grid stays as it was, so the
    // result alone does not tell that a note has moved.
    EXPECT_TRUE(roll->MoveNote(1, 28, 1, 30, false));
    EXPECT_EQ(roll->GetState().At(1, 28), 4.0f);
    EXPECT_EQ(roll->GetState().At(1, 30), 0.0f);

    // A note moved one row down onto another note removes that note.
    SendState({{{1, 4}, 2.0f}, {{2, 8}, 4.0f}});
    roll->mouseMove(At(*roll, {45, 50}, {45, 50}, {}));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kMove);
    // The pointer is in the note's first step, so the target is the cell under it: x = 105 is step
    // 10, y = 80 is row 2. The moved note needs steps 10 and 11, which the note from 8 to 11 also
    // covers.
    Gesture(*roll, {45, 50}, {105, 80});
    EXPECT_EQ(State(2, 10), 2.0f);
    EXPECT_EQ(State(2, 8), 0.0f) << "the note under the target is gone";
    EXPECT_EQ(State(1, 4), 0.0f) << "the source moved";

    // Alt on release keeps the source: a copy.
    SendState({{{1, 4}, 2.0f}});
    // Alt is absent during press and drag; its state at mouse up decides.
    Gesture(*roll, {45, 50}, {105, 80}, juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_EQ(State(2, 10), 2.0f);
    EXPECT_EQ(State(1, 4), 2.0f);
}

TEST_F(PianoRollTest, ClicksDrawAndEraseNotes)
{
    AddParameters(4, 32);
    mBuilder.AddData(kP1, "Roll_P1", 4 * 32 * 4);
    auto roll = Make("param1-default-val=\"0.25\" edit=\"1\"");
    SendState({});
    // x = 35 is step 3 and y = 15 is row 0.
    Gesture(*roll, {35, 15}, {35, 15});
    EXPECT_EQ(State(0, 3), 1.0f) << "a click on an empty cell draws a one-step note";
    EXPECT_FLOAT_EQ(Floats(kP1)[3], 0.25f) << "with the default value";
    EXPECT_EQ(roll->GetSelectedCell(), (PianoRoll::Cell{0, 3})) << "\"edit\" selects it";
    Gesture(*roll, {35, 15}, {35, 15}, {}, kRight);
    EXPECT_EQ(State(0, 3), 0.0f) << "a right click erases it";
    // A default cell stands for no selection; erasing the selected note clears it.
    EXPECT_EQ(roll->GetSelectedCell(), PianoRoll::Cell{});

    // A right drag across the row erases every note it passes.
    SendState({{{1, 2}, 1.0f}, {{1, 6}, 3.0f}, {{1, 20}, 2.0f}});
    roll->mouseDown(At(*roll, {5, 45}, {5, 45}, kRight));
    // Steps of 10 pixels from x = 5 put one drag event in the middle of each of the 32 columns, so
    // no note is jumped over.
    for (int x = 5; x < 320; x += 10)
        roll->mouseDrag(At(*roll, {x, 45}, {5, 45}, kRight));
    roll->mouseUp(At(*roll, {315, 45}, {5, 45}, kRight));
    for (int step = 0; step < 32; ++step)
        EXPECT_EQ(State(1, step), 0.0f) << step;
}

TEST_F(PianoRollTest, TrackEndAndPolyrhythm)
{
    AddParameters(4, 32);
    auto roll = Make();
    LogCapture log;
    // No track length has been sent yet, and the end handle is found at the right edge, at the
    // full 32 steps.
    roll->mouseMove(At(*roll, {318, 15}, {318, 15}, {}));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kTrackEnd);
    // x = 200 is the boundary of step 20.
    Gesture(*roll, {318, 15}, {200, 15});
    EXPECT_EQ(Floats(kTrack), std::vector<float>(4, 20.0f)) << "without polyrhythm every row takes the length";
    EXPECT_TRUE(log.Contains("[PianoRoll Row 0]: Moving Track Length to 20"));
    // 0 and 32 are both still allowed; a length past the grid or a row outside it is refused. The
    // accepted 32 reaches the four rows, which is where the polyrhythm check below starts from.
    EXPECT_TRUE(roll->SetTrackLength(0, 0));
    EXPECT_TRUE(roll->SetTrackLength(0, 32));
    EXPECT_FALSE(roll->SetTrackLength(0, 33));
    EXPECT_FALSE(roll->SetTrackLength(4, 8));

    // With polyrhythm only the dragged row changes.
    mBuilder.SetValue(2, kPoly, 1.0f);
    ASSERT_TRUE(roll->IsPolyrhythm());
    // y = 75 is row 2, and x = 120 gives 12 steps.
    Gesture(*roll, {318, 75}, {120, 75});
    EXPECT_EQ(Floats(kTrack), (std::vector<float>{32.0f, 32.0f, 12.0f, 32.0f}));
    // Polyrhythm off: every row takes the longest, written at once.
    SendFloats(kTrack, {4.0f, 9.0f, 12.0f, 7.0f});
    // Switching the flag off makes the widget itself write the lengths: the largest of 4, 9, 12
    // and 7.
    mBuilder.SetValue(2, kPoly, 0.0f);
    EXPECT_EQ(Floats(kTrack), std::vector<float>(4, 12.0f));
}

TEST_F(PianoRollTest, SlotsAndSignals)
{
    AddParameters(4, 32);
    auto roll = Make("show-selected-step=\"0\"");
    std::vector<std::string> infos;
    std::vector<int> noteOns;
    std::vector<double> lengths;
    std::vector<double> values1;
    std::vector<int> steps;
    // The connections are declared after the vectors their handlers fill, so they end before the
    // vectors do.
    const auto w1 = WatchSignal<void(const std::string&)>(*roll, "CurrentEditedStepInfo",
                                                          [&](const std::string& text) { infos.push_back(text); });
    const auto w2 = WatchSignal<void(int)>(*roll, "CurrentEditedNoteOn", [&](int on) { noteOns.push_back(on); });
    const auto w3 =
        WatchSignal<void(double)>(*roll, "CurrentEditedLength", [&](double length) { lengths.push_back(length); });
    const auto w4 =
        WatchSignal<void(double)>(*roll, "CurrentEditedParam1", [&](double value) { values1.push_back(value); });
    const auto w5 = WatchSignal<void(int)>(*roll, "CurrentStepChanged", [&](int step) { steps.push_back(step); });

    // A press on a note reports its first step while dragging.
    SendState({{{2, 5}, 8.0f}});
    std::vector<float> p1(4 * 32, 0.0f);
    p1[2 * 32 + 5] = 0.75f;
    SendFloats(kP1, p1);
    // x = 85 is step 8, inside the note that covers steps 5 to 12; the hovered cell is still the
    // note's first one.
    roll->mouseMove(At(*roll, {85, 75}, {85, 75}, {}));
    EXPECT_EQ(roll->GetHoveredCell(), (PianoRoll::Cell{2, 5}));
    roll->mouseDown(At(*roll, {85, 75}, {85, 75}, kLeft));
    roll->mouseDrag(At(*roll, {85, 75}, {85, 75}, kLeft));
    // Stops the test before back() is used on an empty vector.
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), "[2,5]");
    EXPECT_EQ(noteOns.back(), 1);
    // Lengths go out as a share of the row: 8 of 32 steps is 0.25.
    EXPECT_DOUBLE_EQ(lengths.back(), 0.25);
    EXPECT_DOUBLE_EQ(values1.back(), 0.75);

    // The length slot on the hovered note: 0.1 of 32 steps is 3.2, not rounded.
    ASSERT_TRUE(CallSlot<void(int, float)>(*roll, "CurrentEditedLengthChanged", 0, 0.1f));
    EXPECT_FLOAT_EQ(State(2, 5), 3.2f);
    ASSERT_TRUE(CallSlot<void(int, float)>(*roll, "CurrentEditedParam1Changed", 0, 0.5f));
    EXPECT_FLOAT_EQ(Floats(kP1)[2 * 32 + 5], 0.5f);
    // Fills a whole row with one value; cells 96 to 127 are row 3.
    ASSERT_TRUE(CallSlot<void(double, int)>(*roll, "Param1TrackChanged", 0.125, 3));
    const std::vector<float> track = Floats(kP1);
    EXPECT_EQ(std::vector<float>(track.begin() + 3 * 32, track.end()), std::vector<float>(32, 0.125f));
    EXPECT_TRUE(CallSlot<void(double, int)>(*roll, "Param1TrackChanged", 0.9, 4)) << "a row outside: nothing";

    // After a release with "show-selected-step" off the edit cell is cleared: [0,0].
    SendState({{{0, 0}, 2.0f}, {{2, 5}, 8.0f}});
    // The note at (0,0) gives the signals something to report once the edit cell is cleared: it is
    // on, and its length of 2 goes out as 2 / 32.
    Gesture(*roll, {85, 75}, {85, 75});
    EXPECT_EQ(infos.back(), "[0,0]");
    EXPECT_EQ(noteOns.back(), 1);
    EXPECT_DOUBLE_EQ(lengths.back(), 2.0 / 32.0);

    // The playback position.
    SendFloats(kStep, {7.0f, 3.0f, 3.0f, 3.0f});
    // The rows carry different positions, and the signal gives the one of row 0.
    EXPECT_EQ(steps, std::vector<int>{7});
    SendFloats(kStep, {7.0f, 3.0f, 3.0f, 3.0f});
    EXPECT_EQ(steps.size(), 1u) << "an unchanged position says nothing";

    // Parameter drags: up raises the note's value on all its steps.
    SendState({{{1, 4}, 3.0f}});
    SendFloats(kP1, std::vector<float>(4 * 32, 0.5f));
    // The note spans y 30 to 60, so y = 32 is within its top 7.5 pixels.
    roll->mouseMove(At(*roll, {55, 32}, {55, 32}, {}));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kParam1Drag) << "the top quarter of a note";
    roll->mouseDown(At(*roll, {55, 32}, {55, 32}, kLeft));
    // 25 pixels up add 0.1, so 0.5 becomes 0.6 on steps 4 to 6, and step 7 behind the note keeps
    // its value.
    roll->mouseDrag(At(*roll, {55, 7}, {55, 32}, kLeft));
    roll->mouseUp(At(*roll, {55, 7}, {55, 32}, kLeft));
    for (int step = 4; step < 7; ++step)
        EXPECT_FLOAT_EQ(Floats(kP1)[static_cast<size_t>(32 + step)], 0.6f) << step;
    EXPECT_FLOAT_EQ(Floats(kP1)[32 + 7], 0.5f);
    // With Shift the band drags parameter 2, down lowering it.
    SendFloats(kP2, std::vector<float>(4 * 32, 0.5f));
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    // Shift has to be down at the hover already, because that is where the gesture is chosen.
    roll->mouseMove(At(*roll, {55, 32}, {55, 32}, shift));
    EXPECT_EQ(roll->GetGesture(), PianoRoll::kParam2Drag);
    roll->mouseDown(At(*roll, {55, 32}, {55, 32}, kLeft.withFlags(shift.getRawFlags())));
    // 50 pixels down take off 0.2, on the same scale of 250 pixels for a change of 1.
    roll->mouseDrag(At(*roll, {55, 82}, {55, 32}, kLeft.withFlags(shift.getRawFlags())));
    roll->mouseUp(At(*roll, {55, 82}, {55, 32}, kLeft.withFlags(shift.getRawFlags())));
    EXPECT_FLOAT_EQ(Floats(kP2)[32 + 4], 0.3f);
    EXPECT_FLOAT_EQ(Floats(kP1)[32 + 4], 0.6f);
}

TEST_F(PianoRollTest, ModelUpdates)
{
    AddParameters(4, 32);
    // Built over a running sequence: it is shown at once, and nothing is written back.
    const std::vector<float> grid = [] {
        std::vector<float> cells(4 * 32, 0.0f);
        cells[2 * 32 + 6] = 3.0f;
        return cells;
    }();
    // Written straight into the fake parameter before the widget exists, so there is no update for
    // it to receive; it has to read the value itself.
    std::memcpy(mBuilder.Find(kState)->mData.data(), grid.data(), grid.size() * sizeof(float));
    mBuilder.Find(kRunning)->mValue = 1.0f;
    auto roll = Make();
    roll->UpdateAfterChildrenLoading();
    EXPECT_EQ(roll->GetState().At(2, 6), 3.0f);
    EXPECT_TRUE(roll->IsRunning());
    // Taking over the engine's values must not produce edits; one here would mean the sequence is
    // echoed back.
    EXPECT_TRUE(mBuilder.mEdits.empty());
    SendState({{{0, 2}, 4.0f}});
    roll->mouseMove(At(*roll, {21, 15}, {21, 15}, {}));
    roll->mouseDown(At(*roll, {21, 15}, {21, 15}, kLeft));
    // The gesture is left open, with no mouse up, when the new grid arrives.
    roll->mouseDrag(At(*roll, {51, 15}, {21, 15}, kLeft));
    SendState({{{3, 3}, 1.0f}});
    EXPECT_EQ(roll->GetEditCell(), PianoRoll::Cell{}) << "a new grid from the engine cancels the gesture";
    EXPECT_EQ(roll->GetEditLength(), 0.0f);

    // A switch need not be at 1: 0.7 still reads as running, while 0.2 below reads as off.
    mBuilder.SetValue(2, kRunning, 0.7f);
    EXPECT_TRUE(roll->IsRunning());
    mBuilder.SetValue(2, kOn, 0.2f);
    EXPECT_FALSE(roll->IsOn());
}

TEST_F(PianoRollTest, ValueParametersForPositionAndLength)
{
    // The size is set by hand, as AddParameters would register position and length as data.
    mRows = 2;
    mSteps = 16;
    mBuilder.AddContinuous(kRunning, "Roll_Running");
    mBuilder.AddContinuous(kStep, "Roll_Step");
    mBuilder.AddContinuous(kInStep, "Roll_InStep");
    mBuilder.AddData(kState, "Roll_State", 2 * 16 * 4);
    std::vector<std::string> lengths;
    for (int i = 1; i <= 16; ++i)
        lengths.push_back(std::to_string(i));
    mBuilder.AddDiscrete(kTrack, "Roll_Track", lengths);
    // Parameters 1 and 2, polyrhythm and on/off are left out; the widget is made without them.
    auto roll = Make({}, {kAllBindings[0], kAllBindings[1], kAllBindings[2], kAllBindings[3], kAllBindings[6]});
    std::vector<int> steps;
    const auto watch = WatchSignal<void(int)>(*roll, "CurrentStepChanged", [&](int step) { steps.push_back(step); });
    // With 16 steps this is 0.4 x 15 = 6.
    mBuilder.SetValue(2, kStep, 0.4f);
    EXPECT_EQ(roll->GetCurrentSteps(), std::vector<float>(2, 6.0f)) << "value x (steps - 1) on every row";
    EXPECT_EQ(steps, std::vector<int>{6});
    // Half of the range lands on index 8 of the sixteen entries, hence length 9.
    mBuilder.SetValue(2, kTrack, 0.5f);
    EXPECT_EQ(roll->GetTrackLengths(), std::vector<float>(2, 9.0f)) << "index k means length k + 1";
    // The track end at 9 x 20 pixels dragged to the boundary of step 5.
    Gesture(*roll, {178, 10}, {100, 10});
    // Columns are 320 / 16 = 20 pixels wide here, so x = 100 is length 5 and 4 / 15 is written.
    EXPECT_NEAR(mBuilder.Find(kTrack)->mValue, 4.0f / 15.0f, 1e-6f) << "written back as (length - 1) / (steps - 1)";
}

TEST_F(PianoRollTest, CreationErrors)
{
    AddParameters(4, 32);
    // Half the steps: 256 bytes where 4 x 32 x 4 = 512 are expected.
    mBuilder.AddData(20, "Roll_SmallState", 4 * 16 * 4);
    // Two floats for four rows, where 16 bytes are expected.
    mBuilder.AddData(21, "Roll_SmallTrack", 8);
    const auto without = [](const std::string& title) {
        std::vector<std::pair<std::string, std::string>> bindings;
        for (const auto& binding : kAllBindings)
            if (binding.second != title)
                bindings.push_back(binding);
        return bindings;
    };
    auto replaced = [](const std::string& title, const std::string& param) {
        std::vector<std::pair<std::string, std::string>> bindings = kAllBindings;
        for (auto& binding : bindings)
            if (binding.second == title)
                binding.first = param;
        return bindings;
    };
    // One role is missing, but the message lists the whole mandatory set.
    EXPECT_EQ(MakeError({}, without("IsRunning")),
              "Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
              "PositionPointerInStep, SequencerState");
    EXPECT_EQ(MakeError({}, replaced("SequencerState", "Roll_SmallState")),
              "Piano Roll : Parameter SequencerState expected size is 512");
    // Polyrhythm is still bound here, and it cannot do without the track lengths.
    EXPECT_EQ(MakeError({}, without("TrackLength")), "Piano Roll Polyrhythm : Parameter TrackLength mandatory");
    EXPECT_EQ(MakeError({}, replaced("TrackLength", "Roll_SmallTrack")),
              "Piano Roll : Parameter TrackLength expected size is 16");
    // A copy, as kAllBindings is constant. The extra entry reuses a real parameter, so the title
    // alone is what gets refused.
    auto unsupported = kAllBindings;
    unsupported.emplace_back("Roll_On", "Tempo");
    EXPECT_EQ(MakeError({}, unsupported), "Roll : unsupported parameter Tempo");
    // Counts below 1 are refused before any grid is sized.
    mXml = std::make_unique<XmlFromString>("<pianoroll rows-count=\"0\"><multiple_params param=\"Roll_State\" "
                                           "title=\"SequencerState\"/></pianoroll>");
    // IsRunning and the two position roles are absent from this element as well, yet the count is
    // what is reported, so it is checked first. The pointer from Create is the caller's to delete,
    // should no error be thrown.
    EXPECT_EQ(ThrownMessage([&] { delete PianoRoll::Create(mXml->Root(), "Roll", mBuilder); }),
              "Piano Roll : rows-count must be at least 1 (0)");
    mXml = std::make_unique<XmlFromString>("<pianoroll steps-count=\"-3\"><multiple_params param=\"Roll_State\" "
                                           "title=\"SequencerState\"/></pianoroll>");
    EXPECT_EQ(ThrownMessage([&] { delete PianoRoll::Create(mXml->Root(), "Roll", mBuilder); }),
              "Piano Roll : steps-count must be at least 1 (-3)");
}

TEST_F(PianoRollTest, LengthsThatAreNoCountsReadAsZeroOrStopAtTheRowEnd)
{
    AddParameters(4, 32);
    auto roll = Make();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN, a negative and an infinite length go into row 0, and a finite one far longer than its
    // row goes into row 1, two steps before the end.
    SendState({{{0, 3}, nan}, {{0, 8}, -2.0f}, {{0, 12}, inf}, {{1, 30}, 1.0e9f}});
    EXPECT_EQ(roll->LengthAt(0, 3), 0.0f);
    EXPECT_EQ(roll->LengthAt(0, 8), 0.0f);
    EXPECT_EQ(roll->LengthAt(0, 12), 0.0f);
    EXPECT_EQ(roll->FindNoteStart(0, 4), -1);
    EXPECT_EQ(roll->FindNoteStart(1, 31), 30) << "a huge length covers the rest of its row";
    EXPECT_EQ(roll->FindNoteStart(2, 0), -1) << "and nothing of the next row";

    // A value drag on the huge note writes no further than the row's end.
    SendFloats(kP1, std::vector<float>(4 * 32, 0.5f));
    ASSERT_TRUE(roll->AdjustParam1(1, 30, 0.25f));
    EXPECT_FLOAT_EQ(roll->GetParam1().At(1, 31), 0.75f);
    // Cell (2,0) comes right after (1,31) in the grid, index 64 after 63, so a write past the
    // row's end would show here.
    EXPECT_FLOAT_EQ(roll->GetParam1().At(2, 0), 0.5f);
    // Either answer from MoveNote will do, as long as the note does not turn up at step 31.
    EXPECT_FALSE(roll->MoveNote(1, 30, 1, 31, false) && roll->GetState().At(1, 31) != 0.0f)
        << "the huge note does not fit one step later";

    // Refused edits outside the grid.
    EXPECT_FALSE(roll->CreateNote(4, 0));
    EXPECT_FALSE(roll->DeleteNote(0, 32));
    EXPECT_FALSE(roll->ResizeNote(1, 30, 32));
    EXPECT_FALSE(roll->MoveNoteStart(-1, 2, 3));
    EXPECT_EQ(roll->FindNoteStart(-1, 0), -1);
}

TEST_F(PianoRollTest, PaintsKeyRowsNotesAndVelocity)
{
    // 320 x 240 pixels over 12 x 16 cells makes each cell 20 x 20.
    AddParameters(12, 16);
    auto roll = Make("color-key-rows=\"1\" show-param-in-step=\"1\" show-param1-as-note=\"1\" "
                     "show-param2-as-velocity=\"1\" bg-dark=\"ff4c4c4c\" bg-light=\"ff545454\" "
                     "steps-color=\"ffe0a020\" text-color=\"ff101010\" fontsize=\"11\"",
                     kAllBindings, 320, 240);
    // Notes of 4 steps at full and at a quarter velocity, named by parameter 1.
    SendState({{{0, 4}, 4.0f}, {{2, 4}, 4.0f}, {{6, 8}, 3.2f}});
    std::vector<float> p1(12 * 16, 0.0f), p2(12 * 16, 0.0f);
    // Parameter 1 holds a note number over 127, set at the first step of its note: 60, 64 and 67.
    p1[0 * 16 + 4] = 60.0f / 127.0f;
    p1[2 * 16 + 4] = 64.0f / 127.0f;
    p1[6 * 16 + 8] = 67.0f / 127.0f;
    p2[0 * 16 + 4] = 1.0f;
    p2[2 * 16 + 4] = 0.25f;
    p2[6 * 16 + 8] = 0.6f;
    SendFloats(kP1, p1);
    SendFloats(kP2, p2);
    mBuilder.SetValue(2, kRunning, 1.0f);
    // Step 12 puts the playback line at x = 240, and a track of 14 steps ends at x = 280.
    SendFloats(kStep, std::vector<float>(12, 12.0f));
    SendFloats(kTrack, std::vector<float>(12, 14.0f));
    mBuilder.SetValue(2, kPoly, 1.0f);

    juce::Component ground;
    ground.setSize(320, 240);
    // Passed by reference, the child stays owned by roll; the parent just shows it.
    ground.addAndMakeVisible(*roll);
    TestWindow window("pianoroll", ground, {60, 60});
    const juce::Image picture = roll->createComponentSnapshot(roll->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "pianoroll_key_rows_velocity");

    // 16 steps of 20 pixels, 12 rows of 20: band 0 is steps 0..3, band 1 steps 4..7.
    const juce::Colour dark(0xff4c4c4c), light(0xff545454);
    // The band colours on the rows of black keys: 63 in place of 76 and 70 in place of 84 in the
    // three colour channels.
    const juce::Colour darker(0xff3f3f3f), lighter(0xff464646);
    for (int row = 0; row < 12; ++row) {
        // The pattern of black keys going down one octave from B.
        const bool black = row == 1 || row == 3 || row == 5 || row == 8 || row == 10;
        EXPECT_EQ(PianoRoll::IsBlackKeyRow(row), black) << row;
        // These rows hold the notes, which are probed separately below.
        if (row == 0 || row == 2 || row == 6)
            continue;
        // x = 10 is step 0 in the first band, x = 90 is step 4 in the second.
        EXPECT_TRUE(Near(picture.getPixelAt(10, row * 20 + 10), black ? darker : dark)) << "row " << row;
        EXPECT_TRUE(Near(picture.getPixelAt(90, row * 20 + 10), black ? lighter : light)) << "row " << row;
    }
    // The notes: opaque at velocity 1, a quarter over the band at 0.25.
    EXPECT_TRUE(Near(picture.getPixelAt(150, 16), juce::Colour(0xffe0a020))) << "velocity 1";
    // A velocity of 0.25 gives alpha 63 of 255. The note lies on steps 4 to 7, so the colour under
    // it is that of the light band.
    const juce::Colour quarter = light.interpolatedWith(juce::Colour(0xffe0a020), 63.0f / 255.0f);
    EXPECT_TRUE(Near(picture.getPixelAt(150, 56), quarter, 4)) << "velocity 0.25";
    // The names: ink of the text colour in the note's top-left.
    EXPECT_GT(CountDiffering(picture, {82, 41, 30, 14}, quarter, 40), 5) << "E3 written in the quarter-velocity note";
    // Twelve names an octave, starting at -2: 127 is ten octaves and 7 semitones up, so G8.
    EXPECT_EQ(PianoRoll::NoteName(0), "C-2");
    EXPECT_EQ(PianoRoll::NoteName(60), "C3");
    EXPECT_EQ(PianoRoll::NoteName(127), "G8");
    // A 3.2-step note is drawn 3.15 columns wide: up to x = 160 + 63.
    EXPECT_FALSE(Near(picture.getPixelAt(222, 136), dark, 8));
    // x = 224 is still in step 11 but past the note's edge at 223, so the band must show again.
    EXPECT_TRUE(Near(picture.getPixelAt(224, 136), light, 4) || Near(picture.getPixelAt(224, 136), dark, 4));
    // The track end at 14 steps, the inactive area after it, the playback line at step 12.
    EXPECT_TRUE(Near(picture.getPixelAt(280, 190), juce::Colour(0xffffffff))) << "track end";
    // y = 190 is row 9, which has no note and is not a black key row; x = 300 is in step 15.
    EXPECT_TRUE(Near(picture.getPixelAt(300, 190), juce::Colour(0xff404040))) << "past the track end";
    EXPECT_TRUE(Near(picture.getPixelAt(240, 190), juce::Colour(0xffff4040))) << "playback line";

    // Off: the whole grid inactive.
    mBuilder.SetValue(2, kOn, 0.0f);
    // Taken again from the same widget: notes, track end and playback line must be gone too, as
    // the count covers the whole picture.
    const juce::Image off = roll->createComponentSnapshot(roll->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(CountDiffering(off, off.getBounds(), juce::Colour(0xff404040), 2), 0);
    // Taken out before the test ends, because ground was declared after roll and is destroyed
    // first.
    ground.removeChildComponent(roll.get());
}

} // namespace
