// The curve small view and the curve editor over a fake data parameter of 48
// samples: quantisation, the tracking trail switched off, the tools and their
// preview, the editor's working copy, undo and redo, and the skin errors.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "UIDrivers.h"

#include "widgets/CurveView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

// A left button event in the component's own coordinates. The unnamed namespace keeps it apart
// from the function of the same name in CurveEditorTests.cpp.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), kLeft, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, down != at);
}

constexpr int32_t kCurve = 300;
constexpr int32_t kQuantisation = 301;
constexpr int32_t kTracking = 302;
constexpr int32_t kActive = 303;
// 48 divides evenly by 16, so each quantised step covers exactly three samples.
constexpr int kSamples = 48;

// The y of every vertex of the path, in order.
std::vector<float> VertexYs(const juce::Path& path)
{
    std::vector<float> ys;
    juce::Path::Iterator it(path);
    // Looks only at the start of a sub-path and at straight lines. Curve segments and closing
    // elements add nothing, so the result matches the samples one to one only for a path of
    // straight lines.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            ys.push_back(it.y1);
    return ys;
}

class CurveViewTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        // The size is in bytes: 48 floats of 4 bytes make 192.
        mBuilder.AddData(kCurve, "Lfo_Curve", kSamples * sizeof(float));
        std::vector<float> ramp(kSamples);
        for (int i = 0; i < kSamples; ++i)
            ramp[static_cast<size_t>(i)] = -1.0f + 2.0f * static_cast<float>(i) / (kSamples - 1);
        // Has to come after AddData, because SetCurve looks the parameter up and uses it without a
        // check. The ramp runs from -1 at sample 0 to +1 at sample 47, so nearly every edit shows
        // up as a change.
        SetCurve(ramp);
        // The default 0 selects "off", so the curve is not quantised unless a test asks for it.
        mBuilder.AddDiscrete(kQuantisation, "Lfo_Steps", {"off", "16", "12", "8", "6", "4", "3", "2"}, 0.0f);
        mBuilder.AddContinuous(kTracking, "Lfo_Tracking", 0.0f);
        mBuilder.AddContinuous(kActive, "Lfo_Active", 1.0f);
    }

    // Writes straight into the stored bytes. No edit is recorded by this and no view is told, so a
    // test calls UpdateViewFromModel itself. The block takes the size of the vector, which lets a
    // test store data of a wrong length.
    void SetCurve(const std::vector<float>& samples)
    {
        std::vector<uint8_t>& bytes = mBuilder.Find(kCurve)->mData;
        bytes.resize(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    }
    // Returns a copy, so a result taken before an edit still holds the old curve afterwards.
    std::vector<float> Stored()
    {
        const std::vector<uint8_t>& bytes = mBuilder.Find(kCurve)->mData;
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
    // At a height of 200 the value range from -1 to +1 gives 100 pixels per unit, with 0 at y 100.
    static std::string Xml(const char* element, const std::string& params)
    {
        return std::string("<") + element + " x=\"0\" y=\"0\" w=\"480\" h=\"200\" color=\"ff3fc1c9\">" + params +
               "</" + element + ">";
    }
    CurveEditor& MakeEditor()
    {
        return Make<CurveEditor>(CurveEditor::Create,
                                 Xml("curve-editor", "<multiple_params param=\"Lfo_Curve\" title=\"Curve\"/>"));
    }
    // Counts since mEdits was last cleared. Gesture begins and ends are left out, so the result is
    // the number of times curve data was written.
    int SetDataCount() const
    {
        int count = 0;
        for (const FakeEdit& edit : mBuilder.mEdits)
            count += edit.mKind == FakeEdit::kSetData ? 1 : 0;
        return count;
    }
    // Sample index i sits at x = 10 i + 5 (the nearest index of that pixel is i).
    static juce::Point<int> At(int sample, float value)
    {
        // Sample 10 gives 10 x 480 / 47 = 102.1, so x 102, and sample 47 gives x 480. The value
        // 0.5 gives y 50 and -0.5 gives y 150. Rounding to whole pixels is why drawn values are
        // compared with a tolerance.
        return {static_cast<int>(std::round(sample * 480.0 / 47.0)), static_cast<int>((1.0f - value) * 100.0f)};
    }
};

TEST_F(CurveViewTest, QuantisationIndexOneDrawsSixteenStepsOfThree)
{
    // 1/8 selects the second of the eight choices, "16".
    mBuilder.Find(kQuantisation)->mValue = 1.0f / 8.0f;
    auto& view = Make<CurveSmallView>(
        CurveSmallView::Create, Xml("curve-small-view", "<multiple_params param=\"Lfo_Curve\" title=\"Curve\"/>"
                                                        "<multiple_params param=\"Lfo_Steps\" title=\"Quantization\"/>"));
    view.UpdateViewFromModel(kCurve);
    EXPECT_EQ(view.GetSampleCount(), kSamples);
    EXPECT_EQ(view.GetSteps(), 16);
    const std::vector<float> ys = VertexYs(view.GetCurvePath());
    // The path has one vertex more than there are samples. It comes first, which is why sample i
    // is read at i + 1 below.
    ASSERT_EQ(ys.size(), static_cast<size_t>(kSamples + 1));
    std::vector<float> levels;
    for (int i = 0; i < kSamples; ++i) {
        const float y = ys[static_cast<size_t>(i + 1)];
        // Samples 0, 3, 6 and so on open a new level, and the two after each must repeat it
        // exactly. Sample 0 always adds one, so levels.back() is valid from the first comparison
        // on.
        if (i % 3 == 0)
            levels.push_back(y);
        EXPECT_EQ(y, levels.back()) << "sample " << i << " is read from " << (i / 3) * 3;
    }
    EXPECT_EQ(levels.size(), 16u);
    // Without this a flat line would pass the comparisons inside the loop.
    EXPECT_NE(levels.front(), levels.back());
}

TEST_F(CurveViewTest, TrackingWithActiveOffDrawsNothingAndTheCurveIsRequired)
{
    auto& view = Make<CurveSmallView>(
        CurveSmallView::Create, Xml("curve-small-view", "<multiple_params param=\"Lfo_Curve\" title=\"Curve\"/>"
                                                        "<multiple_params param=\"Lfo_Tracking\" title=\"Tracking\"/>"
                                                        "<multiple_params param=\"Lfo_Active\" title=\"Active\"/>"));
    mBuilder.SetValue(0, kTracking, 100.5f);
    // 1.5 x 23.5 = 35.25, cut to 35. The factor 23.5 is half of 47, the last sample index, so
    // positions from -1 to +1 cover the whole curve.
    EXPECT_EQ(view.GetPlayIndex(), 35) << "(0.5 + 1) x 23.5, direction +1";
    mBuilder.SetValue(0, kActive, 0.0f);
    EXPECT_FALSE(view.IsActive());
    const juce::Image image = Snapshot(view);
    // Looks at every third pixel in both directions and stops at the first one that is not fully
    // transparent.
    bool anything = false;
    for (int x = 0; x < image.getWidth() && !anything; x += 3)
        for (int y = 0; y < image.getHeight() && !anything; y += 3)
            anything = image.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_FALSE(anything);

    // A tracking parameter alone is not enough: an element without a parameter titled "Curve" is
    // an error.
    EXPECT_EQ(MakeError(CurveSmallView::Create,
                        Xml("curve-small-view", "<multiple_params param=\"Lfo_Tracking\" title=\"Tracking\"/>")),
              "Not curve param id for curve-small-view W");
    // Data of another size is refused: nothing drawn, no edit.
    NewGround();
    CurveEditor& editor = MakeEditor();
    // 10 floats are 40 bytes where the editor was made with 192.
    SetCurve(std::vector<float>(10, 0.5f));
    editor.UpdateViewFromModel(kCurve);
    EXPECT_TRUE(editor.GetCurvePath().isEmpty());
    // From here on only the stroke can add to the count, and a complete press, drag and release
    // must leave it at 0.
    mBuilder.mEdits.clear();
    editor.mouseDown(Event(editor, At(5, 0.0f), At(5, 0.0f)));
    editor.mouseDrag(Event(editor, At(5, 0.0f), At(20, 0.5f)));
    editor.mouseUp(Event(editor, At(5, 0.0f), At(20, 0.5f)));
    EXPECT_EQ(SetDataCount(), 0);
}

TEST_F(CurveViewTest, ALineDrawnEitherWayPreviewsTheSameAndKeepsItsLeftEnd)
{
    const std::vector<float> before = Stored();
    std::vector<float> previews[2];
    for (int way = 0; way < 2; ++way) {
        NewGround();
        // The first pass wrote its line into the parameter on release, so the ramp is put back.
        // Otherwise the second preview would start from other samples.
        SetCurve(before);
        CurveEditor& editor = MakeEditor();
        editor.SetTool(CurveEditor::kLine);
        const juce::Point<int> a = At(10, 0.5f);
        const juce::Point<int> b = At(30, -0.5f);
        // The first pass drags from sample 10 to 30 and the second from 30 to 10, over the same
        // two places.
        const juce::Point<int> from = way == 0 ? a : b;
        const juce::Point<int> to = way == 0 ? b : a;
        editor.mouseDown(Event(editor, from, from));
        editor.mouseDrag(Event(editor, from, to));
        // The range is sorted, so its left side is 10 even when the press was at 30.
        EXPECT_EQ(editor.RangeLeft(), 10);
        EXPECT_EQ(editor.RangeRight(), 30);
        EXPECT_EQ(Stored(), before) << "a preview writes nothing";
        EXPECT_FALSE(editor.GetPreviewPath().isEmpty());
        // Copied before the release, while the stroke is still a preview.
        previews[way] = editor.GetScratch();
        editor.mouseUp(Event(editor, from, to));
        const std::vector<float> after = Stored();
        // The line was set to 0.5 at sample 10, but the sample keeps its ramp value of -1 + 20 /
        // 47 = -0.57. The change begins to the right of it.
        EXPECT_FLOAT_EQ(after[10], before[10]) << "the left end keeps its value";
        EXPECT_NEAR(after[30], -0.5f, 0.03f);
        // Sample 20 is halfway between 0.5 and -0.5, so the line passes through 0 there. The ramp
        // had -0.15, which is outside the tolerance.
        EXPECT_NEAR(after[20], 0.0f, 0.03f);
        // Sample 31 is just past the range and must not be touched.
        EXPECT_FLOAT_EQ(after[31], before[31]);
    }
    EXPECT_EQ(previews[0], previews[1]);
}

TEST_F(CurveViewTest, UndoAndRedoFollowTheHistories)
{
    CurveEditor& editor = MakeEditor();
    const std::vector<float> first = Stored();
    EXPECT_EQ(editor.GetUndoCount(), 1u) << "the first view update";
    // The square is drawn from sample 0 to 47, so one stroke covers the whole curve.
    editor.SetTool(CurveEditor::kSquare);
    editor.mouseDown(Event(editor, At(0, 0.0f), At(0, 0.0f)));
    editor.mouseDrag(Event(editor, At(0, 0.0f), At(47, 0.8f)));
    editor.mouseUp(Event(editor, At(0, 0.0f), At(47, 0.8f)));
    const std::vector<float> edited = Stored();
    ASSERT_NE(edited, first);
    // One more than before the stroke: the history holds the curve as first loaded and the curve
    // after the edit.
    EXPECT_EQ(editor.GetUndoCount(), 2u);

    mBuilder.mEdits.clear();
    // The slot is fetched by name and called at once, the way a button in a skin would reach it.
    SlotOf<void()>(editor, "Undo")();
    EXPECT_EQ(Stored(), first);
    ASSERT_FALSE(mBuilder.mEdits.empty());
    // Undo changes the parameter too, so its write has to lie inside a gesture: the begin comes
    // first and the end last.
    EXPECT_EQ(mBuilder.mEdits.front().mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);
    // Nothing older is left, so this second undo must neither empty the history nor change the
    // curve. The redo after it still leads back to the edited curve.
    SlotOf<void()>(editor, "Undo")();
    EXPECT_EQ(Stored(), first) << "the oldest snapshot stays";
    SlotOf<void()>(editor, "Redo")();
    EXPECT_EQ(Stored(), edited);

    // After a new edit, redo re-applies the current curve.
    SlotOf<void(int)>(editor, "SetActive")(CurveEditor::kLine);
    // The slot takes the tool as an int, and the enum value converts to it.
    EXPECT_EQ(editor.GetTool(), CurveEditor::kLine);
    editor.mouseDown(Event(editor, At(5, 0.0f), At(5, 0.0f)));
    editor.mouseDrag(Event(editor, At(5, 0.0f), At(15, -0.9f)));
    editor.mouseUp(Event(editor, At(5, 0.0f), At(15, -0.9f)));
    const std::vector<float> current = Stored();
    // A new edit leaves one entry to redo, which is the curve just drawn. A redo here therefore
    // changes nothing and does not bring back an undone state.
    EXPECT_EQ(editor.GetRedoCount(), 1u);
    SlotOf<void()>(editor, "Redo")();
    EXPECT_EQ(Stored(), current);
}

TEST_F(CurveViewTest, ThePenAndTheEraserEditACopyAndWriteThroughTheController)
{
    CurveEditor& editor = MakeEditor();
    const std::vector<float> before = Stored();
    mBuilder.mEdits.clear();
    editor.SetTool(CurveEditor::kEraser);
    // Taken before the press, so a snapshot made by the press itself would be noticed as well.
    const size_t undoBefore = editor.GetUndoCount();
    editor.mouseDown(Event(editor, At(10, 0.0f), At(10, 0.0f)));
    editor.mouseDrag(Event(editor, At(10, 0.0f), At(15, 0.0f)));
    editor.mouseDrag(Event(editor, At(10, 0.0f), At(20, 0.0f)));
    EXPECT_EQ(Stored(), before) << "nothing behind the controller";
    EXPECT_EQ(SetDataCount(), 0);
    // GetSamples shows the working copy, where sample 12 is already 0 while the stored curve still
    // holds the ramp.
    EXPECT_FLOAT_EQ(editor.GetSamples()[12], 0.0f);
    EXPECT_EQ(editor.GetUndoCount(), undoBefore + 2) << "one snapshot per step that changed the curve";
    editor.mouseUp(Event(editor, At(10, 0.0f), At(20, 0.0f)));
    // The two drag steps stayed in the copy, and the release writes the result once.
    EXPECT_EQ(SetDataCount(), 1);
    EXPECT_FLOAT_EQ(Stored()[15], 0.0f);
    // The stroke ended at sample 20, so 25 keeps its value.
    EXPECT_FLOAT_EQ(Stored()[25], before[25]);

    // A pen stroke writes on every step and adds one snapshot, on release.
    mBuilder.mEdits.clear();
    editor.SetTool(CurveEditor::kPen);
    const size_t undoPen = editor.GetUndoCount();
    editor.mouseDown(Event(editor, At(30, 0.5f), At(30, 0.5f)));
    editor.mouseDrag(Event(editor, At(30, 0.5f), At(35, 0.5f)));
    editor.mouseDrag(Event(editor, At(30, 0.5f), At(40, 0.5f)));
    // One write for each of the two drags and none for the press. The eraser above had none at
    // this stage.
    EXPECT_EQ(SetDataCount(), 2);
    EXPECT_EQ(editor.GetUndoCount(), undoPen);
    editor.mouseUp(Event(editor, At(30, 0.5f), At(40, 0.5f)));
    EXPECT_EQ(editor.GetUndoCount(), undoPen + 1);
    // Sample 38 belongs to the second step, from 35 to 40, so the pen fills in the samples between
    // two mouse positions.
    EXPECT_NEAR(Stored()[38], 0.5f, 0.02f);
    std::map<int32_t, int> open;
    for (const FakeEdit& edit : mBuilder.mEdits) {
        if (edit.mKind == FakeEdit::kBeginEdit)
            ++open[edit.mParamId];
        else if (edit.mKind == FakeEdit::kEndEdit)
            --open[edit.mParamId];
        else
            EXPECT_GT(open[edit.mParamId], 0) << "inside the gesture";
    }
    // Every gesture the pen began on the curve has been ended by the release.
    EXPECT_EQ(open[kCurve], 0);

    // While a range selector holds the handles, drags draw nothing.
    editor.SetDrawingEnabled(false);
    mBuilder.mEdits.clear();
    editor.mouseDown(Event(editor, At(1, 0.9f), At(1, 0.9f)));
    editor.mouseDrag(Event(editor, At(1, 0.9f), At(9, 0.9f)));
    editor.mouseUp(Event(editor, At(1, 0.9f), At(9, 0.9f)));
    EXPECT_EQ(SetDataCount(), 0);
}

TEST_F(CurveViewTest, TheEditorGlowsWithItsPreview)
{
    CurveEditor& editor = MakeEditor();
    editor.SetTool(CurveEditor::kSine);
    editor.mouseDown(Event(editor, At(24, 0.0f), At(24, 0.0f)));
    // The button stays down while the picture is taken, because the preview belongs to a stroke in
    // progress.
    editor.mouseDrag(Event(editor, At(24, 0.0f), At(47, 0.8f)));
    const juce::Image image = mGround->createComponentSnapshot(editor.getBounds(), true, 1.0f);
    WriteSnapshot(image, "curve_editor");
    // x 120 is nearest to sample 12, as 120 x 47 / 480 = 11.75, and the ramp there is -1 + 2 x 12
    // / 47. It is left of sample 24, so the preview does not cover the line.
    EXPECT_TRUE(Near(image.getPixelAt(120, editor.ValueToY(-1.0f + 24.0f / 47.0f)),
                     juce::Colour(0xff3fc1c9), 60))
        << "the curve";
    // The sine makes one full turn over the 23 steps from sample 24 to 47. Sample 30 is 6 steps
    // in, close to the crest, at about 0.8.
    const float sine = 0.8f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 6.0 / 23.0));
    const juce::Colour preview = image.getPixelAt(At(30, 0.0f).x, editor.ValueToY(sine));
    // Red is what tells the preview from the curve, whose colour has only 0x3f = 63 of it.
    EXPECT_GT(preview.getRed(), 150) << "the magenta preview";
    EXPECT_GT(preview.getBlue(), 150) << "the magenta preview";
    editor.mouseUp(Event(editor, At(24, 0.0f), At(47, 0.8f)));
}

} // namespace

namespace {

TEST_F(CurveViewTest, BadParametersAndDataAreLoggedWithTheirPlace)
{
    // Both parameters exist, so it can only be their titles that the view refuses.
    mBuilder.AddContinuous(310, "Lfo_Foo", 0.0f);
    mBuilder.AddContinuous(311, "Lfo_Bar", 0.0f);
    // Set up before the view is made, because the messages come from its constructor.
    LogCapture log;
    auto& view = Make<CurveSmallView>(CurveSmallView::Create,
                                      Xml("curve-small-view", "<multiple_params param=\"Lfo_Curve\" title=\"Curve\"/>"
                                                              "<multiple_params param=\"Lfo_Foo\" title=\"Foo\"/>"
                                                              "<multiple_params param=\"Lfo_Active\" title=\"Active\"/>"
                                                              "<multiple_params param=\"Lfo_Bar\" title=\"Bar\"/>"));
    EXPECT_TRUE(log.Contains("| parameters      | error  | CurveView.cpp:")) << log.All();
    // Two messages show that the constructor goes on after the first bad title. "Active" stands
    // between the two bad ones and causes none.
    EXPECT_EQ(
        log.Count(" [ Norvane::JuceNorvaneLib::CurveSmallView::CurveSmallView ] Invalid param name for curve view"), 2u)
        << log.All();

    // 50 floats are 200 bytes instead of 192, so a block that is too long is refused as well as a
    // short one.
    SetCurve(std::vector<float>(kSamples + 2, 0.0f));
    view.UpdateViewFromModel(kCurve);
    EXPECT_TRUE(log.Contains(" [ Norvane::JuceNorvaneLib::CurveSmallView::IsCurveParamDataValid ] "
                             "Data number incorrectLfo_Curve"))
        << log.All();

    // A remanence block that went missing stops the update, with the function named twice.
    mBuilder.AddData(320, "Lfo_Remanence", 256);
    // Restores the right length, so the curve check passes and the update gets as far as the
    // remanence block.
    SetCurve(std::vector<float>(kSamples, 0.0f));
    NewGround();
    auto& remanent = Make<CurveSmallView>(
        CurveSmallView::Create, Xml("curve-small-view", "<multiple_params param=\"Lfo_Curve\" title=\"Curve\"/>"
                                                        "<multiple_params param=\"Lfo_Remanence\" title=\"Remanence\"/>"));
    // Emptied only after the view was made, so the parameter was bound while its 256 bytes were
    // there. clear() keeps the vector's memory, and shrink_to_fit() asks for it to be given up, so
    // that the block can really have no data behind it.
    mBuilder.Find(320)->mData.clear();
    mBuilder.Find(320)->mData.shrink_to_fit();
    remanent.UpdateViewFromModel(kCurve);
    EXPECT_TRUE(log.Contains(" [ Norvane::JuceNorvaneLib::CurveSmallView::UpdateRemanence ] Data not found for "
                             "parameterNorvane::JuceNorvaneLib::CurveSmallView::UpdateRemanence"))
        << log.All();
}

} // namespace

// The engines keep their recordings in internal data parameters, whose ids
// have bit 31 set: such a curve and remanence are bound like any other.
TEST_F(CurveViewTest, ACurveAndItsTrailsOnInternalParametersAreBound)
{
    // With bit 31 set these int32_t ids are negative. Code that took an id below zero for "no
    // parameter" would drop both bindings.
    constexpr int32_t kInternalCurve = GlobalParamId(0, 7, true);
    constexpr int32_t kInternalTrails = GlobalParamId(0, 8, true);
    mBuilder.AddData(kInternalCurve, "Rec_Curve", kSamples * sizeof(float));
    // Voice 0 played step 30 last, then 20 and 10 before it; the other voices are idle.
    std::vector<float> trails(CurveSmallView::kVoices * 10, -1.0f);
    // The first ten floats belong to voice 0, with the latest step in front. The rest stay at -1,
    // which marks them as idle.
    trails[0] = 30.0f;
    trails[1] = 20.0f;
    trails[2] = 10.0f;
    FakeParameter& remanence = mBuilder.AddData(kInternalTrails, "Rec_Trails", trails.size() * sizeof(float));
    // The block was created with the byte size of `trails`, so copying its full size reads no
    // further than the vector.
    std::memcpy(remanence.mData.data(), trails.data(), remanence.mData.size());
    std::vector<float> ramp(kSamples, 0.5f);
    // A flat curve at 0.5, copied into a block of the same 192 bytes.
    std::memcpy(mBuilder.Find(kInternalCurve)->mData.data(), ramp.data(), ramp.size() * sizeof(float));

    CurveEditor& editor = Make<CurveEditor>(
        CurveEditor::Create, Xml("curve-editor", "<multiple_params param=\"Rec_Curve\" title=\"Curve\"/>"
                                                 "<multiple_params param=\"Rec_Trails\" title=\"Remanence\"/>"));
    editor.UpdateViewFromModel(kInternalCurve);
    EXPECT_EQ(editor.GetSampleCount(), kSamples);
    // A path that is not empty shows that the data passed the size check and was read through the
    // internal id.
    EXPECT_FALSE(editor.GetCurvePath().isEmpty());
    editor.mouseDown(Event(editor, At(5, 0.0f), At(5, 0.0f)));
    editor.mouseDrag(Event(editor, At(5, 0.0f), At(20, -0.5f)));
    editor.mouseUp(Event(editor, At(5, 0.0f), At(20, -0.5f)));
    // No tool is chosen here, and tools differ in how often they write: the pen on each step, the
    // eraser once on release. So the test asks only for more than none.
    EXPECT_GT(SetDataCount(), 0) << "a drawn stroke is written to the internal parameter";
}
