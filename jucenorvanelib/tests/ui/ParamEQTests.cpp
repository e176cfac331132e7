// The parametric EQ editor over the fake parameter layer: the response and
// its curve, the pins and what dragging them writes, the selection, the
// grid labels and the skin errors.
#include "ElementFixture.h"
#include "ImageProbes.h"

#include "widgets/ParamEQEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// Builds an event in the component's own coordinates. The last argument marks it as dragged only
// when the press point and the current point differ, so passing the same point twice gives a plain
// press.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
                       juce::ModifierKeys mods = kLeft, int clicks = 1)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, clicks, down != at);
}

// Plays a whole gesture of press, one single move and release, all relative to the pin's centre.
// The width serves for both axes, so the pin has to be square. Handlers are called directly,
// without a message loop.
void DragPin(DraggablePoint& pin, juce::Point<int> by, juce::ModifierKeys mods = kLeft)
{
    const juce::Point<int> down(pin.getWidth() / 2, pin.getWidth() / 2);
    pin.mouseDown(Event(pin, down, down, mods));
    pin.mouseDrag(Event(pin, down, down + by, mods));
    pin.mouseUp(Event(pin, down, down + by, mods));
}

// Ids 500 ... 517 and the selection at 518, in the order the editor takes them.
constexpr int32_t kFirst = 500;
// The position in this table is the offset from kFirst, and the tests use it as a bare number: 7
// to 10 are the P2 band, 12 is the P3 gain, 18 the selection. Shelves take three entries and peaks
// four, so inserting a role shifts every later index.
const char* const kRoles[] = {"LS_Freq", "LS_Gain", "LS_On",   "P1_Freq", "P1_Gain", "P1_Q",    "P1_On",
                              "P2_Freq", "P2_Gain", "P2_Q",    "P2_On",   "P3_Freq", "P3_Gain", "P3_Q",
                              "P3_On",   "HS_Freq", "HS_Gain", "HS_On",   "Band"};

class ParamEQTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int i = 0; i < 18; ++i) {
            const std::string role = kRoles[i];
            // Gains start flat at 0.5 and the bands start switched on. The integer division gives
            // each band its own rising frequency: P1 at index 3 gets 0.2, P2 at 7 gets 0.3, and HS
            // at 15 gets 0.6. Only the Q entries fall through to 0.4.
            const float value = role.find("Gain") != std::string::npos ? 0.5f
                                : role.find("On") != std::string::npos ? 1.0f
                                : role.find("Freq") != std::string::npos ? 0.1f * static_cast<float>(i / 3 + 1)
                                                                         : 0.4f;
            mBuilder.AddContinuous(kFirst + i, "EQ_" + role, value);
        }
        // Five items lie 0.25 apart in the normalised range, so band 2 reads as 0.5 and band 3 as
        // 0.75.
        mBuilder.AddDiscrete(kFirst + 18, "EQ_Band", {"LS", "P1", "P2", "P3", "HS"}, 0.0f);
    }

    // Names only the first ids parameters: 19 is the full set, 18 leaves out the selection, and 17
    // is one too few.
    std::string Xml(int ids, const std::string& attributes = "") const
    {
        std::string xml = "<param-eq x=\"0\" y=\"0\" w=\"401\" h=\"201\" color=\"ff3fc1c9\" " + attributes + ">";
        for (int i = 0; i < ids; ++i)
            xml += std::string("<multiple_params param=\"EQ_") + kRoles[i] + "\"/>";
        return xml + "</param-eq>";
    }
    ParamEQ& MakeEQ(int ids = 19, const std::string& attributes = "")
    {
        return Make<ParamEQ>(ParamEQ::Create, Xml(ids, attributes));
    }
    float Value(int index) { return mBuilder.Find(kFirst + index)->mValue; }
    void Set(int index, float value) { mBuilder.SetValue(0, kFirst + index, value); }

    // Replays the recorded edits in order with a count of open gestures per parameter. An id not
    // seen before counts as 0, so a write ahead of its begin fails, and so does a gesture without
    // its end. Clear mEdits first to judge one gesture alone.
    void ExpectBracketed()
    {
        std::map<int32_t, int> open;
        for (const FakeEdit& edit : mBuilder.mEdits) {
            if (edit.mKind == FakeEdit::kBeginEdit)
                ++open[edit.mParamId];
            else if (edit.mKind == FakeEdit::kEndEdit)
                --open[edit.mParamId];
            else if (edit.mKind == FakeEdit::kSetValue)
                EXPECT_GT(open[edit.mParamId], 0) << "a write outside a gesture on " << edit.mParamId;
        }
        for (const auto& [id, count] : open)
            EXPECT_EQ(count, 0) << "gesture left open on " << id;
    }
};

TEST_F(ParamEQTest, FlatBandsGiveAStraightLineAtZeroDecibelsFromOneEvaluation)
{
    ParamEQ& eq = MakeEQ();
    // The plot is 200 pixels high at the bottom of the 201 pixel element, so 0 dB lies at 201 -
    // 100 = 101.
    const float zero = static_cast<float>(eq.getHeight()) - 200.0f / 2.0f;
    EXPECT_FLOAT_EQ(eq.GainToY(0.0f), zero);
    ASSERT_FALSE(eq.GetCurvePoints().empty());
    for (const juce::Point<float>& p : eq.GetCurvePoints())
        ASSERT_FLOAT_EQ(p.y, zero);
    EXPECT_EQ(eq.GetFillPath().getBounds().getHeight(), 0.0f) << "no area";

    // The counter is cumulative, so only the difference around ComputeCurve counts. With flat
    // bands one result has to serve all columns.
    const int before = eq.GetResponseEvaluations();
    eq.ComputeCurve();
    EXPECT_EQ(eq.GetResponseEvaluations() - before, 1);
    // A bent curve is evaluated per column.
    Set(8, 0.8f);
    const int bent = eq.GetResponseEvaluations();
    eq.ComputeCurve();
    EXPECT_GT(eq.GetResponseEvaluations() - bent, 300);
}

TEST_F(ParamEQTest, TheResponseTables)
{
    ParamEQ& eq = MakeEQ();
    struct Case {
        const char* mWhat;
        int mGainIndex;
        float mGain;
        int mBand;
        double mDb;
    } cases[] = {
        {"a peak at gain 1 is +20 dB at its centre", 8, 1.0f, 2, 20.0},
        {"a peak at gain 0 is -20 dB at its centre", 8, 0.0f, 2, -20.0},
        {"a peak at 0.5 is flat", 8, 0.5f, 2, 0.0},
    };
    // The cases share one editor and run in order. The last one puts the gain back to 0.5, so no
    // band bends the response afterwards.
    for (const Case& c : cases) {
        Set(c.mGainIndex, c.mGain);
        // The response is a linear amplitude: 10 reads as +20 dB, 0.1 as -20 dB and 1 as 0 dB.
        const double db = 20.0 * std::log10(eq.GetTotalResponse(eq.BandFrequency(c.mBand)));
        EXPECT_NEAR(db, c.mDb, 0.05) << c.mWhat;
    }
    // Far beyond the plot: clamped to the edges.
    EXPECT_FLOAT_EQ(eq.GainToY(45.0f), 1.0f);
    // The plot spans y = 1 at the top to y = 201 at the bottom, and the two edges are the limits.
    EXPECT_FLOAT_EQ(eq.GainToY(-45.0f), 201.0f);

    // A band that is off does not bend the curve and hides its pin.
    Set(8, 1.0f);
    Set(10, 0.0f);
    EXPECT_FALSE(eq.GetPin(2).isVisible());
    // With its gain at 1 this band would give 10 here. Switched off it contributes a factor of 1,
    // as do the other bands, which are flat.
    EXPECT_NEAR(eq.GetTotalResponse(eq.BandFrequency(2)), 1.0, 1e-9);
    Set(10, 0.3f);
    EXPECT_TRUE(eq.GetPin(2).isVisible()) << "an on value is rounded up";

    // The frequency follows a curve, not a straight line: 0.5 gives a tenth of the span, 20 + 0.1
    // * 19980 = 2018. An input above 1 stops at the top of the range.
    EXPECT_FLOAT_EQ(ParamEQ::NormToFrequency(0.5f), 2018.0f);
    EXPECT_FLOAT_EQ(ParamEQ::NormToFrequency(1.5f), 20000.0f);
    EXPECT_FLOAT_EQ(ParamEQ::NormToAmplitude(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(ParamEQ::NormToQ(0.2f), 2.0f);
}

TEST_F(ParamEQTest, AMappedBandPlacesItsPinInItsRange)
{
    // The mapping and the value are set before the editor exists, so the pin has to be placed
    // correctly at creation.
    mBuilder.Find(kFirst + 7)->mMapping = Norvane::MappingTools::Mapping(200.0f, 2000.0f);
    mBuilder.Find(kFirst + 7)->mValue = 0.5f;
    ParamEQ& eq = MakeEQ();
    // The same curve runs inside the band's own range: 1998 / 19980 is 0.1, so the band sits at
    // 200 + 180 = 380 Hz and not at the middle, 1100 Hz.
    const float f = 200.0f + 1800.0f * (2018.0f - 20.0f) / 19980.0f;
    EXPECT_FLOAT_EQ(eq.BandFrequency(2), f);
    EXPECT_EQ(eq.GetPin(2).GetCentre().x, eq.FrequencyToX(f));
    EXPECT_EQ(eq.GetPin(2).GetCentre().y, 1 + 100);

    mBuilder.mEdits.clear();
    // The move goes far past the left edge, so the frequency stops at 0. Vertically the pin goes
    // from 101 to 151, which is 150 of 200 pixels below the top and leaves a gain of 0.25.
    DragPin(eq.GetPin(2), {-400, 50});
    EXPECT_FLOAT_EQ(Value(7), 0.0f) << "the far left writes 0";
    EXPECT_NEAR(Value(8), 1.0f - 150.0f / 200.0f, 1e-6);
    ExpectBracketed();
    EXPECT_FLOAT_EQ(Value(18), 0.5f) << "the pressed band is selected";
    EXPECT_TRUE(eq.GetPin(2).mRinged);
}

TEST_F(ParamEQTest, RightDragsSetTheQOfPeaksOnlyAndDoubleClicksResetTheGain)
{
    ParamEQ& eq = MakeEQ();
    const float shelfFrequency = Value(0);
    // Pin 0 is a shelf and has no Q, so a right drag must leave both its frequency and its gain
    // alone.
    DragPin(eq.GetPin(0), {0, -100}, kRight);
    EXPECT_FLOAT_EQ(Value(0), shelfFrequency);
    EXPECT_FLOAT_EQ(Value(1), 0.5f);

    mBuilder.mEdits.clear();
    DragPin(eq.GetPin(2), {0, -100}, kRight);
    // Q starts at 0.4, and 100 of 200 pixels add 0.5. The second drag would reach 1.4 and stops at
    // 1.
    EXPECT_NEAR(Value(9), 0.9f, 1e-6) << "half the plot up raises Q by 0.5";
    DragPin(eq.GetPin(2), {0, -100}, kRight);
    EXPECT_FLOAT_EQ(Value(9), 1.0f) << "clamped";
    ExpectBracketed();

    Set(12, 0.9f);
    DraggablePoint& pin = eq.GetPin(3);
    pin.mouseDoubleClick(Event(pin, {5, 5}, {5, 5}, kRight, 2));
    EXPECT_FLOAT_EQ(Value(12), 0.9f);
    // Clearing here limits the bracket check to the edits of the left double click.
    mBuilder.mEdits.clear();
    pin.mouseDoubleClick(Event(pin, {5, 5}, {5, 5}, kLeft, 2));
    EXPECT_FLOAT_EQ(Value(12), 0.5f);
    ExpectBracketed();
    // Band 2 still has its changed Q, but at a gain of 0.5 that does not bend the curve.
    EXPECT_FLOAT_EQ(eq.GetCurvePoints().front().y, eq.GainToY(0.0f)) << "flat again";
}

TEST_F(ParamEQTest, WithoutTheSelectionParameterPressesMarkNothing)
{
    ParamEQ& eq = MakeEQ(18);
    // An empty offset presses and releases on the spot, which would select the band if the
    // parameter were there.
    DragPin(eq.GetPin(1), {});
    EXPECT_FALSE(eq.GetPin(1).mRinged);
    EXPECT_EQ(eq.GetSelectedBand(), -1);

    NewGround();
    ParamEQ& selecting = MakeEQ(19);
    // The selection changes from outside this time, without a press, and the ring has to follow:
    // 0.75 is the fourth of five items, band 3.
    Set(18, 0.75f);
    EXPECT_EQ(selecting.GetSelectedBand(), 3);
    EXPECT_TRUE(selecting.GetPin(3).mRinged);
}

TEST_F(ParamEQTest, SkinErrors)
{
    EXPECT_EQ(MakeError(ParamEQ::Create, Xml(17)), "param-eq W needs 18 parameters, 17 given");
    // Eighteen parameters are enough, since the selection is optional, so the attribute is what
    // raises the error here and below.
    EXPECT_EQ(MakeError(ParamEQ::Create, Xml(18, "freq-lines=\"0\"")),
              "mNumGridLines must be greater than 0. widgets/ParamEQEditor");
    EXPECT_EQ(MakeError(ParamEQ::Create, Xml(18, "pin-image=\"no_such_pin.png\"")),
              "Can't find image no_such_pin.png for param-eq ");
}

// Decimals are cut, not rounded: 19992 is 19.992K and reads 19.9K, and 130.19 reads 130.1. A whole
// number shows no decimal, and the K form already applies at 1000.
TEST_F(ParamEQTest, FrequencyLabels)
{
    struct Case {
        float mFrequency;
        const char* mText;
    } cases[] = {{12.0f, "12"}, {19992.0f, "19.9K"}, {20000.0f, "20K"}, {130.19f, "130.1"}, {1000.0f, "1K"}};
    for (const Case& c : cases)
        EXPECT_EQ(ParamEQ::FormatFrequencyValue(c.mFrequency), c.mText) << c.mFrequency;
}

TEST_F(ParamEQTest, TheGridCurveAndPinsOnScreen)
{
    Set(1, 0.7f);
    Set(8, 0.85f);
    Set(12, 0.3f);
    ParamEQ& eq = MakeEQ(19, "freq-lines=\"1\" dB-lines=\"3\" fontsize=\"12\" text-color=\"ffc9d3dc\"");
    // The snapshot covers just the editor's bounds, so image pixels and editor coordinates are the
    // same.
    const juce::Image image = mGround->createComponentSnapshot(eq.getBounds(), true, 1.0f);
    WriteSnapshot(image, "param_eq");
    const juce::Colour ground(0xff202428);
    const int zeroY = static_cast<int>(eq.GainToY(0.0f));
    EXPECT_FALSE(Near(image.getPixelAt(350, zeroY), ground, 2)) << "the 0 dB line";
    const juce::Point<int> peak = eq.GetPin(2).GetCentre();
    // A gain of 0.85 puts the pin at y = 31, so the probe halfway to the 0 dB line at 101 is y =
    // 66, inside the filled area.
    EXPECT_FALSE(Near(image.getPixelAt(peak.x, (peak.y + zeroY) / 2), ground, 2)) << "the fill under the peak";
    EXPECT_TRUE(Near(image.getPixelAt(peak.x, 5), ground, 2)) << "above the peak";

    // No steps: only the 0 dB line, and nothing breaks.
    NewGround();
    ParamEQ& bare = MakeEQ(19, "dB-lines=\"0\" draw-glow=\"1\"");
    const juce::Image plain = mGround->createComponentSnapshot(bare.getBounds(), true, 1.0f);
    WriteSnapshot(plain, "param_eq_no_steps");
    // zeroY comes from the first editor and holds here because both have the same height.
    EXPECT_FALSE(Near(plain.getPixelAt(390, zeroY), ground, 2)) << "the 0 dB line";
}

} // namespace
