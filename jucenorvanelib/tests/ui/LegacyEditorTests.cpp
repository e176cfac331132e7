// The axis labels and curve smoothing of the point editors, and the editors
// of the older piano screens: the curve editor, the parameter-bound velocity
// curve editor and the four-band equaliser.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/EditorFunctions.h"
#include "widgets/HollinMultiPointEnvelopEditor.h"
#include "widgets/quillon/QuillonNoteCurveEditor.h"
#include "widgets/ParamEQEditor.h"
#include "dialogs/OkCancelDialog.h"
#include "widgets/Button.h"
#include "widgets/vestrin1/BrowsableVelocityEditor.h"
#include "widgets/vestrin1/DeprecatedBasicCurveEditor.h"
#include "widgets/vestrin1/DeprecatedParamEq.h"
#include "widgets/vestrin1/DeprecatedVelocityCurveEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Tests the older editors by feeding them hand-made mouse events and parameter changes, then
// reading back their points, curve data, painted pixels and the edits they sent. Event makes the
// mouse events, and ExpectBracketed goes through the recorded edits to check that writes lie
// inside gestures. The fixtures register their parameters first, because the editors get them by
// their place in a list of ids, and the indices in the tests rest on that order. The curve
// browser's fixture builds on the velocity editor's and adds profile files on disk. The last test
// builds the instrument gallery and checks the editors together in a window.
const juce::ModifierKeys kLeftButton(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRightButton(juce::ModifierKeys::rightButtonModifier);

// Both positions are relative to the component, which is also the event's originator. The event
// counts as a drag when the two positions differ, so a press passes the same point twice. Press
// time and event time are equal and the click count is 1.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at,
                       juce::ModifierKeys mods = kLeftButton)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, down != at);
}

// Every write inside a BeginEdit/EndEdit pair of its parameter, every pair closed.
void ExpectBracketed(const std::vector<FakeEdit>& edits)
{
    // Counts the open gestures of each parameter. A parameter not seen before starts at 0, so a
    // write with no BeginEdit ahead of it fails the check for more than 0.
    std::map<int32_t, int> open;
    for (const FakeEdit& edit : edits) {
        if (edit.mKind == FakeEdit::kBeginEdit)
            ++open[edit.mParamId];
        else if (edit.mKind == FakeEdit::kEndEdit)
            --open[edit.mParamId];
        else if (edit.mKind == FakeEdit::kSetValue)
            EXPECT_GT(open[edit.mParamId], 0) << "a write outside a gesture on " << edit.mParamId;
    }
    // Every parameter touched must be back at 0, which finds a BeginEdit that was never ended.
    for (const auto& [id, count] : open)
        EXPECT_EQ(count, 0) << "gesture left open on " << id;
}

// ================================================================ shared functions

TEST(AxisLabel, CutToOneDecimalAndThousands)
{
    // Digits are cut, not rounded: 999.99 gives 999.9 and not 1K, and 23.59 gives 23.5. From 1000
    // on the value is divided first, so 1204.197 becomes 1.204 and then 1.2K. A decimal of 0 is
    // dropped, as in 10.05, which gives 10.
    const struct {
        double mValue;
        const char* mText;
    } cases[] = {
        {12.0, "12"},     {130.105, "130.1"}, {1204.197, "1.2K"}, {20000.0, "20K"}, {-20.0, "-20"},
        {0.0, "0"},       {999.99, "999.9"},  {1000.0, "1K"},     {23.59, "23.5"},  {10.05, "10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeValue(c.mValue), c.mText) << c.mValue;
}

TEST(CurveSmoothing, MeansOverTheNearestNeighboursKeepingTheEnds)
{
    // Seven values, so that index 3 is three places from both ends. Its mean still covers only two
    // neighbours on each side, which shows the largest half-width; nearer the ends the window
    // shrinks to stay symmetrical.
    const std::vector<float> input{0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f, 5.0f};
    const std::vector<float> out = SmoothCurveValues(input);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_FLOAT_EQ(out.front(), 0.0f);
    EXPECT_FLOAT_EQ(out.back(), 5.0f);
    EXPECT_FLOAT_EQ(out[1], 10.0f / 3.0f);     // half-width 1: 0, 10, 0
    EXPECT_FLOAT_EQ(out[2], 20.0f / 5.0f);     // half-width 2: 0, 10, 0, 10, 0
    EXPECT_FLOAT_EQ(out[3], 30.0f / 5.0f);     // 10, 0, 10, 0, 10
    EXPECT_FLOAT_EQ(out[5], 15.0f / 3.0f);     // 0, 10, 5
    // Up to two values there are only ends, and these come back unchanged.
    EXPECT_TRUE(SmoothCurveValues({}).empty());
    EXPECT_EQ(SmoothCurveValues({3.0f}), std::vector<float>{3.0f});
    EXPECT_EQ(SmoothCurveValues({1.0f, 4.0f}), (std::vector<float>{1.0f, 4.0f}));
}

// ================================================================ equaliser

constexpr int32_t kEq = 6780;
// The order is a contract: role i gets the id kEq + i and the i-th place in the element's list.
// Tests use the bare index, for example 0 to 2 for band 1's frequency, gain and switch, 3 and 5
// for band 2's frequency and Q, 12 and 13 for band 4's gain and switch. The outer bands have no Q.
const char* const kEqRoles[] = {"B1_Freq", "B1_Gain", "B1_On", "B2_Freq", "B2_Gain", "B2_Q", "B2_On",
                                "B3_Freq", "B3_Gain", "B3_Q",  "B3_On", "B4_Freq", "B4_Gain", "B4_On"};

// Registers the fourteen parameters and makes the editor from an element that lists them in the
// same order. The editor is made by each test, since the attributes differ.
class LegacyEQTest : public ElementTest {
  protected:
    void SetUp() override
    {
        // The base fixture comes first, as the parameters are added to its builder.
        ElementTest::SetUp();
        for (int i = 0; i < 14; ++i) {
            const std::string role = kEqRoles[i];
            // Gains start at 0.5, which is 0 dB, and every switch is off, so a new editor shows a
            // flat curve until a test changes something.
            const float value = role.find("Gain") != std::string::npos ? 0.5f
                                : role.find("On") != std::string::npos ? 0.0f
                                                                       : 0.5f;
            mBuilder.AddContinuous(kEq + i, std::string("LEQ_") + role, value);
        }
    }
    // The attributes go before the closing bracket of the opening tag; the parameter children
    // always follow in the order of kEqRoles.
    std::string Xml(const std::string& attributes = "") const
    {
        std::string xml = "<param-eq x=\"0\" y=\"0\" w=\"400\" h=\"200\" color=\"ffe0c060\" fg-color=\"ff60a0e0\" " +
                          attributes + ">";
        for (const char* role : kEqRoles)
            xml += std::string("<multiple_params param=\"LEQ_") + role + "\"/>";
        return xml + "</param-eq>";
    }
    DeprecatedParamEQ& MakeEQ(const std::string& attributes = "")
    {
        return Make<DeprecatedParamEQ>(DeprecatedParamEQ::Create, Xml(attributes));
    }
    // Takes the bare index into kEqRoles, not a parameter id, as does Set.
    float Value(int index) { return mBuilder.Find(kEq + index)->mValue; }
    void Set(int index, float value) { mBuilder.SetValue(0, kEq + index, value); }
    // The curve's level in dB at a recorded y.
    static double DbAt(const DeprecatedParamEQ& eq, float y)
    {
        // Undoes the drawing's scale: the plot ends 14 pixels above the bottom edge and spans 80
        // dB. At its lower edge the result is -40, halfway up 0, and at the top 40.
        const double p = eq.PlotHeight();
        return (eq.getHeight() - 14 - y) * 80.0 / p - 40.0;
    }
};

TEST_F(LegacyEQTest, GridLabelsAndTheFlatCurveOnScreen)
{
    DeprecatedParamEQ& eq = MakeEQ();
    EXPECT_EQ(eq.XFromFrequency(12.0), 35) << "the axis starts at the left margin";
    // The eleven-line grid's labels.
    const double ratio = 20000 / 12;
    // Computed here independently of the editor. The ratio is a division of whole numbers, 1666,
    // and the exponent runs over elevenths, so the last line, i = 10, stays below the top of the
    // axis at about 10185 Hz, or 10.1K.
    std::vector<std::string> labels;
    for (int i = 0; i < 11; ++i)
        labels.push_back(FormatTimeValue(12.0 * std::pow(ratio, i / 11.0)));
    EXPECT_EQ(labels[0], "12");
    EXPECT_EQ(labels[1], "23.5");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "1.3K"), labels.end());
    EXPECT_EQ(labels[10], "10.1K");

    // Every band at 0 dB: a flat line through the middle, one evaluation.
    ASSERT_FALSE(eq.GetCurvePoints().empty());
    // All points are compared with the first one exactly, without a tolerance: a flat response
    // must not pick up rounding from column to column.
    const float middle = eq.GetCurvePoints().front().y;
    EXPECT_NEAR(DbAt(eq, middle), 0.0, 0.5);
    for (const juce::Point<float>& p : eq.GetCurvePoints())
        ASSERT_EQ(p.y, middle);
    // Counts only what this one call adds. A flat curve must not cost one evaluation per column.
    const int before = eq.GetResponseEvaluations();
    eq.ComputeCurve();
    EXPECT_EQ(eq.GetResponseEvaluations() - before, 2) << "the start and one column";

    // Painted: the curve colour on the middle line, grid lines in its half alpha, labels under the plot.
    const juce::Image picture = Snapshot(eq);
    WriteSnapshot(picture, "legacy_param_eq_flat");
    // Column 200 is the centre of the 400 pixel width, away from the labels at the left.
    const int y = static_cast<int>(middle);
    const juce::Colour at = picture.getPixelAt(200, y);
    // Of the element's two colours only ffe0c060 has so much red, 224 against 96, so the threshold
    // of 150 tells the curve from anything drawn in the other one.
    EXPECT_GT(at.getRed(), 150) << "the curve is drawn at the middle";
    // The labels are looked for outside the plot: the 14 rows below it and the 33 columns left of
    // the margin at 35. Counting differing pixels avoids depending on the exact glyphs.
    EXPECT_GT(CountDiffering(picture, {0, 186, 400, 14}, juce::Colour(0xff202428)), 20) << "frequency labels";
    EXPECT_GT(CountDiffering(picture, {0, 0, 33, 186}, juce::Colour(0xff202428)), 20) << "dB labels";
}

TEST_F(LegacyEQTest, BoostedLowShelfLiftsTheLeftEnd)
{
    DeprecatedParamEQ& eq = MakeEQ();
    // Lowest frequency, full gain, then the switch of band 1. A gain position of 1 stands for 20
    // dB, as the left end of the curve shows.
    Set(0, 0.0f);
    Set(1, 1.0f);
    Set(2, 1.0f);
    ASSERT_FALSE(eq.GetCurvePoints().empty());
    EXPECT_NEAR(DbAt(eq, eq.GetCurvePoints().front().y), 20.0, 1.5);
    EXPECT_NEAR(DbAt(eq, eq.GetCurvePoints().back().y), 0.0, 0.5) << "the high end is untouched";
    // The high shelf at exactly 0 dB and the low shelf at 0 dB are both neutral.
    Set(1, 0.5f);
    // Index 13 switches on band 4 and index 12 puts its gain in the middle. Both shelves are now
    // active at 0 dB, so the linear magnitude must be 1 at a low and at a high frequency.
    Set(13, 1.0f);
    Set(12, 0.5f);
    EXPECT_NEAR(eq.ResponseMagnitude(100.0), 1.0, 1e-9);
    EXPECT_NEAR(eq.ResponseMagnitude(10000.0), 1.0, 1e-9);
}

TEST_F(LegacyEQTest, BandRangeKeepsTheHandleBetweenItsLimits)
{
    DeprecatedParamEQ& eq = MakeEQ("min2=\"200\" max2=\"2000\"");
    // The limits are compared as pixels, the same unit as the handle's position, so rounding is
    // the same on both sides.
    const int lo = eq.XFromFrequency(200.0);
    const int hi = eq.XFromFrequency(2000.0);
    for (const float position : {0.0f, 0.25f, 0.5f, 1.0f}) {
        Set(3, position);
        // Bands are numbered from 1 here, while Set takes the parameter index: 3 is band 2's
        // frequency. The ends 0 and 1 are the positions most likely to leave the range.
        const int x = eq.BandFrequencyToX(2);
        EXPECT_GE(x, lo) << position;
        EXPECT_LE(x, hi) << position;
    }
}

TEST_F(LegacyEQTest, PickingAndDragging)
{
    DeprecatedParamEQ& eq = MakeEQ();
    // Switches on the bands the test will grab, band 1 and band 2.
    Set(2, 1.0f);
    Set(6, 1.0f);
    // The limit is a squared distance: 5 pixels to the side are 25 and within 30, while 6 pixels
    // are 36 and outside.
    EXPECT_EQ(eq.PickLimit(), 30);
    const int x = eq.BandFrequencyToX(1);
    // The handle's height for a gain of 0.5, halfway down the plot.
    const int y = eq.Top() + static_cast<int>(0.5f * static_cast<float>(eq.PlotHeight()));
    EXPECT_EQ(eq.HitTestBands(x + 5, y), 1) << "25 is within the limit";
    EXPECT_EQ(eq.HitTestBands(x + 6, y), -1) << "36 is not";

    // A right-button drag on the low shelf writes nothing.
    mBuilder.mEdits.clear();
    eq.mouseDown(Event(eq, {x, y}, {x, y}, kRightButton));
    eq.mouseDrag(Event(eq, {x, y}, {x + 40, y - 40}, kRightButton));
    eq.mouseUp(Event(eq, {x, y}, {x + 40, y - 40}, kRightButton));
    // Band 1 has no Q for the right button to change, so frequency and gain must both stay and no
    // band may remain selected.
    EXPECT_EQ(Value(0), 0.5f);
    EXPECT_EQ(Value(1), 0.5f);
    ExpectBracketed(mBuilder.mEdits);
    EXPECT_EQ(eq.GetSelectedBand(), -1);

    // A left drag moves the band's frequency and gain, inside one gesture.
    mBuilder.mEdits.clear();
    eq.mouseDown(Event(eq, {x, y}, {x, y}));
    EXPECT_EQ(eq.GetSelectedBand(), 1);
    // Ends at the top edge of the plot, where the gain position is exactly 1. The horizontal part
    // is only checked for its direction.
    eq.mouseDrag(Event(eq, {x, y}, {x + 60, eq.Top()}));
    eq.mouseUp(Event(eq, {x, y}, {x + 60, eq.Top()}));
    EXPECT_GT(Value(0), 0.5f);
    EXPECT_FLOAT_EQ(Value(1), 1.0f);
    ExpectBracketed(mBuilder.mEdits);

    // A right drag down on a peak lowers its Q; a miss grabs nothing.
    const int px = eq.BandFrequencyToX(2);
    const int py = eq.Top() + static_cast<int>(0.5f * static_cast<float>(eq.PlotHeight()));
    mBuilder.mEdits.clear();
    eq.mouseDown(Event(eq, {px, py}, {px, py}, kRightButton));
    eq.mouseDrag(Event(eq, {px, py}, {px, py + 40}, kRightButton));
    eq.mouseUp(Event(eq, {px, py}, {px, py + 40}, kRightButton));
    // Index 5 is band 2's Q and index 3 its frequency: the right button changes the first and must
    // leave the second alone, although the press hit the handle.
    EXPECT_LT(Value(5), 0.5f);
    EXPECT_EQ(Value(3), 0.5f) << "the frequency stays";
    ExpectBracketed(mBuilder.mEdits);
    mBuilder.mEdits.clear();
    eq.mouseDown(Event(eq, {5, 5}, {5, 5}));
    // (5, 5) lies in the margin, far from every handle. The miss must not even open a gesture, so
    // no edit at all is recorded.
    EXPECT_EQ(eq.GetSelectedBand(), -1);
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(LegacyEQTest, RefusedAttributesAndUnboundParameters)
{
    // The first case gives one limit without the other. The others give values that would make the
    // scale or the grid impossible: a lowest frequency of 0 on a logarithmic axis, a range of no
    // width, and no lines.
    const struct {
        const char* mAttributes;
        const char* mError;
    } cases[] = {
        {"min-freq=\"20\"", "One of the attributes (freq-min or freq-max) is not defined"},
        {"min-freq=\"0\" max-freq=\"2000\"", "min-freq"},
        {"min-freq=\"500\" max-freq=\"500\"", "min-freq"},
        {"dB-lines=\"0\"", "dB-lines"},
        {"freq-lines=\"0\"", "freq-lines"},
    };
    for (const auto& c : cases)
        EXPECT_NE(MakeError(DeprecatedParamEQ::Create, Xml(c.mAttributes)).find(c.mError), std::string::npos)
            << c.mAttributes;

    // Ids of -1 keep their defaults and are never touched; the gain drag writes the bound ones only.
    std::vector<int32_t> ids(14, -1);
    // Only band 1's frequency and switch are bound. Its gain has no parameter, so a drag that
    // wrote the gain as well would show up in the edits.
    ids[0] = kEq;
    ids[2] = kEq + 2;
    Set(2, 1.0f);
    // Constructed directly, not through Create, so the sizing and loading steps that follow have
    // to be done by hand, with the bounds first.
    DeprecatedParamEQ eq("Sparse", DeprecatedParamEQ::Attributes{}, &mBuilder, ids);
    eq.setBounds(0, 0, 400, 200);
    eq.UpdateAfterChildrenLoading();
    eq.ResizeSmartComponent();
    // Positions the editor uses when there is no parameter to read, as with band 1's gain and band
    // 4's frequency.
    EXPECT_FLOAT_EQ(eq.GetBandGainPosition(1), 0.6f);
    EXPECT_FLOAT_EQ(eq.GetBandFrequencyPosition(4), 0.7f);
    const int x = eq.BandFrequencyToX(1);
    // The handle sits at the default gain of 0.6, measured from the bottom, which is 0.4 of the
    // plot height from the top.
    const int y = eq.Top() + static_cast<int>(0.4f * static_cast<float>(eq.PlotHeight()));
    mBuilder.mEdits.clear();
    eq.mouseDown(Event(eq, {x, y}, {x, y}));
    eq.mouseDrag(Event(eq, {x, y}, {x + 30, y}));
    eq.mouseUp(Event(eq, {x, y}, {x + 30, y}));
    for (const FakeEdit& edit : mBuilder.mEdits)
        EXPECT_EQ(edit.mParamId, kEq) << "only the bound frequency";
    ExpectBracketed(mBuilder.mEdits);
}

// The row rule: the instrument slots of the legacy product get the legacy editor.
TEST(LegacyRows, ParamEqInTheLegacyProductsInstrumentSlots)
{
    // The same skin is built for several slots and products; only these two decide which class the
    // element becomes.
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"200\">"
                                     "<param-eq title=\"Eq\" x=\"0\" y=\"0\" w=\"400\" h=\"200\">"
                                     "<multiple_params param=\"Row_Eq\"/></param-eq></components></rootnode>");
    // Both conditions must hold: slots 1 and 2 of the named product give the legacy editor, while
    // slot 0 of that product and slot 1 of another don't.
    const struct {
        int32_t mSlot;
        const char* mProduct;
        bool mLegacy;
    } cases[] = {{1, "Vestrin", true}, {2, "Vestrin", true}, {0, "Vestrin", false}, {1, "Other", false}};
    for (const auto& c : cases) {
        SkinTestBuilder builder(c.mSlot);
        // The skin names the parameter without a slot, so its id must be the global one of the
        // slot being built.
        builder.AddContinuous(GlobalParamId(c.mSlot, kEq), "Row_Eq", 0.5f);
        builder.BuildUI(skin, c.mProduct, false);
        // The result of BuildUI isn't tested. A component that is missing casts to null and counts
        // as not legacy, and the error text is printed if that is wrong.
        EXPECT_EQ(dynamic_cast<DeprecatedParamEQ*>(builder.FindComponent("Eq")) != nullptr, c.mLegacy)
            << c.mSlot << " " << c.mProduct << " " << builder.GetErrorText();
    }
}

// ================================================================ curve and velocity editors

TEST(LegacyCurveEditor, ClicksDragsAndRemovals)
{
    // Built without parameters, so only the handles' geometry is tested. The last argument is the
    // gap between a handle's centre and its line, here 0.
    DeprecatedBasicCurveEditor editor("Curve", false, true, true, 0);
    editor.setBounds(0, 0, 300, 200);
    editor.UpdateAfterChildrenLoading();
    ASSERT_EQ(editor.GetPointCount(), 2);
    EXPECT_EQ(editor.GetPointSize(), 40) << "no bg-image: 40-pixel handles";
    // Positions are top-left corners. With 40-pixel handles in 300 by 200 they run from 0 to 260
    // and from 0 to 160, so the default curve goes from the bottom left to the top right.
    EXPECT_EQ(editor.GetPoint(0).getPosition(), juce::Point<int>(0, 160));
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(260, 0));

    // A click becomes the centre of a new handle, inserted in x order.
    editor.mouseDown(Event(editor, {150, 100}, {150, 100}));
    ASSERT_EQ(editor.GetPointCount(), 3);
    // Half a handle, 20, is taken off the click: (150, 100) gives (130, 80).
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(130, 80));
    editor.mouseDown(Event(editor, {150, 60}, {150, 60}));
    ASSERT_EQ(editor.GetPointCount(), 4);
    EXPECT_EQ(editor.GetPoint(2).getY(), 40) << "an equal x goes after the existing point";

    // The fixed ends move only vertically; an inner point stops at its neighbour's x.
    editor.OnPointDragged(0, {80, 20});
    // The x of 80 is ignored for the first point, and for the last one the x of 10; its y of 500
    // is held at 160, the lowest place a handle still fits.
    EXPECT_EQ(editor.GetPoint(0).getPosition(), juce::Point<int>(0, 20));
    editor.OnPointDragged(3, {10, 500});
    EXPECT_EQ(editor.GetPoint(3).getPosition(), juce::Point<int>(260, 160));
    editor.OnPointDragged(1, {290, 70});
    // Point 1 is dragged far past point 2 but stops at its x. Points never change places, so an
    // index keeps its meaning during a drag.
    EXPECT_EQ(editor.GetPoint(1).getX(), editor.GetPoint(2).getX());

    // A right click removes inner points only.
    editor.OnPointPressed(0, Event(editor.GetPoint(0), {1, 1}, {1, 1}, kRightButton));
    editor.OnPointPressed(3, Event(editor.GetPoint(3), {1, 1}, {1, 1}, kRightButton));
    EXPECT_EQ(editor.GetPointCount(), 4);
    editor.OnPointPressed(1, Event(editor.GetPoint(1), {1, 1}, {1, 1}, kRightButton));
    EXPECT_EQ(editor.GetPointCount(), 3);
    // After a removal the later points must be renumbered, since a handle's own index is what
    // identifies it in the callbacks.
    for (int i = 0; i < editor.GetPointCount(); ++i)
        EXPECT_EQ(editor.GetPoint(i).GetIndex(), i);

    // Resized to twice the height: handles follow, even-sized.
    editor.setBounds(0, 0, 600, 400);
    // 40 pixels at a height of 200 become 80 at 400, and the last handle's left edge is then 600 -
    // 80 = 520.
    EXPECT_EQ(editor.GetPoint(0).getWidth(), 80);
    EXPECT_EQ(editor.GetPoint(2).getX(), 520);
}

TEST(LegacyCurveEditor, GapsAndZeroSizes)
{
    // Loaded at zero size: later sizes do not divide by zero.
    DeprecatedBasicCurveEditor empty("Empty", false, false, false, 0);
    // Loading comes before the first bounds here, so the points are created while the width and
    // height are both 0.
    empty.UpdateAfterChildrenLoading();
    empty.setBounds(0, 0, 300, 200);
    ASSERT_EQ(empty.GetPointCount(), 2);
    // A position scaled by a division by 0 would leave infinity or NaN in the path, and isFinite
    // would then be false.
    EXPECT_TRUE(empty.GetStrokePath().getBounds().isFinite());

    // The same default curve with a gap of 10 pixels around each centre. There must still be a
    // line to draw between the far-apart ends.
    DeprecatedBasicCurveEditor editor("Gapped", false, false, false, 10);
    editor.setBounds(0, 0, 300, 200);
    editor.UpdateAfterChildrenLoading();
    ASSERT_EQ(editor.GetPointCount(), 2);
    EXPECT_FALSE(editor.GetStrokePath().isEmpty());
    const juce::Rectangle<float> bounds = editor.GetStrokePath().getBounds();
    EXPECT_GT(bounds.getX(), 0.0f) << "the segment starts a gap away from the first centre";
    // Every pair on one spot: the previous drawing stays.
    const juce::Path before = editor.GetStrokePath();
    // With both handles on one spot there is no direction from which to measure the gap.
    // UpdateCurve then has no segment and must keep the old path instead of clearing it.
    editor.GetPoint(1).setTopLeftPosition(editor.GetPoint(0).getPosition());
    editor.UpdateCurve();
    EXPECT_EQ(editor.GetStrokePath().getBounds(), before.getBounds());
}

// The ids are consecutive: 128 notes from here, then the count, then eight pairs of x and y. Point
// i therefore has its x at kVelCount + 1 + 2 * i and its y right after it.
constexpr int32_t kVel = 6750;
constexpr int32_t kVelCount = kVel + 128;

// Registers the 145 parameters and makes the editor with all of them; its stored curve has two
// points, bottom left and top right.
class LegacyVelocityTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        for (int i = 0; i < 128; ++i)
            mBuilder.AddContinuous(kVel + i, "LVel_Note" + std::to_string(i), 0.0f);
        // Nine values from 0 to 8, so a count n is stored as n / 8. The 0.25 here means two
        // points.
        mBuilder.AddDiscrete(kVelCount, "LVel_Count", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 0.25f);
        for (int i = 0; i < 16; ++i)
            mBuilder.AddContinuous(kVelCount + 1 + i, "LVel_P" + std::to_string(i), i == 2 ? 1.0f : 0.0f);
        // Index 2 above and index 3 here are the x and y of the second point, (1, 1). The first
        // point's pair stays at (0, 0). Written straight into the parameter, as no editor exists
        // yet.
        mBuilder.Find(kVelCount + 1 + 3)->mValue = 1.0f;
    }
    // The number of point ids can be chosen so that a test can ask for an incomplete list. The
    // notes and the count are always there and in the order the editor expects.
    std::string Xml(int pointIds, const std::string& attributes = "") const
    {
        std::string xml = "<velocitycurveeditor x=\"0\" y=\"0\" w=\"300\" h=\"200\" fg-color=\"ff60c0e0\" " +
                          attributes + ">";
        for (int i = 0; i < 128; ++i)
            xml += "<multiple_params param=\"LVel_Note" + std::to_string(i) + "\"/>";
        xml += "<multiple_params param=\"LVel_Count\"/>";
        for (int i = 0; i < pointIds; ++i)
            xml += "<multiple_params param=\"LVel_P" + std::to_string(i) + "\"/>";
        return xml + "</velocitycurveeditor>";
    }
    DeprecatedVelocityCurveEditor& MakeEditor(const std::string& attributes = "")
    {
        return Make<DeprecatedVelocityCurveEditor>(DeprecatedVelocityCurveEditor::Create, Xml(16, attributes));
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }
};

TEST_F(LegacyVelocityTest, EightPairsAllowEightPointsAndEveryEditWrites)
{
    DeprecatedVelocityCurveEditor& editor = MakeEditor();
    // Sixteen point ids make eight pairs, and that sets the limit.
    EXPECT_EQ(editor.GetMaximumPoints(), 8);
    ASSERT_EQ(editor.GetPointCount(), 2);
    mBuilder.mEdits.clear();
    // Two points plus seven clicks would make nine, so the last click must add nothing. The clicks
    // lie 30 pixels apart, which keeps each new handle at an x of its own.
    for (int i = 0; i < 7; ++i)
        editor.mouseDown(Event(editor, {40 + 30 * i, 100}, {40 + 30 * i, 100}));
    EXPECT_EQ(editor.GetPointCount(), 8) << "the ninth click adds nothing";
    // The count is stored as 8 / 8.
    EXPECT_FLOAT_EQ(Value(kVelCount), 1.0f);
    ExpectBracketed(mBuilder.mEdits);
    // The third point's pair: x of its left edge over 260, y upward over 160.
    const DeprecatedBasicCurveEditor::DeprecatedBasicPoint& third = editor.GetPoint(2);
    // Point 2 has its pair at kVelCount + 1 + 4 and the one after it. The ranges are the size less
    // one handle, 300 - 40 and 200 - 40, and y is turned round because pixels count downward.
    EXPECT_FLOAT_EQ(Value(kVelCount + 5), static_cast<float>(third.getX()) / 260.0f);
    EXPECT_FLOAT_EQ(Value(kVelCount + 6), 1.0f - static_cast<float>(third.getY()) / 160.0f);

    // A right press on an end removes nothing but writes again; on an inner point it removes it.
    mBuilder.mEdits.clear();
    editor.OnPointPressed(0, Event(editor.GetPoint(0), {1, 1}, {1, 1}, kRightButton));
    EXPECT_EQ(editor.GetPointCount(), 8);
    EXPECT_FALSE(mBuilder.mEdits.empty());
    editor.OnPointPressed(3, Event(editor.GetPoint(3), {1, 1}, {1, 1}, kRightButton));
    EXPECT_EQ(editor.GetPointCount(), 7);
    EXPECT_FLOAT_EQ(Value(kVelCount), 7.0f / 8.0f);
    ExpectBracketed(mBuilder.mEdits);
}

TEST_F(LegacyVelocityTest, ParametersMoveThePointsAndTheCountRebuilds)
{
    DeprecatedVelocityCurveEditor& editor = MakeEditor();
    // Loaded from the parameters: point 1 at the top-right.
    EXPECT_EQ(editor.GetPoint(1).getPosition(), juce::Point<int>(260, 0));
    mBuilder.mEdits.clear();
    // The offset 1 + 1 is the y of point 0. A value of 0.25 gives (1 - 0.25) * 160 = 120.
    mBuilder.SetValue(0, kVelCount + 1 + 1, 0.25f);
    EXPECT_EQ(editor.GetPoint(0).getY(), 120) << "y = 0.25 from the bottom";
    // A count of 1, or the current one, changes nothing; 5 rebuilds five points.
    mBuilder.SetValue(0, kVelCount, 1.0f / 8.0f);
    EXPECT_EQ(editor.GetPointCount(), 2);
    mBuilder.SetValue(0, kVelCount, 5.0f / 8.0f);
    ASSERT_EQ(editor.GetPointCount(), 5);
    // The stored pairs of points 2 to 4 are all 0, so they sit at the bottom, y 160. Their x isn't
    // 0 but 260, the x of point 1 before them.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(editor.GetPoint(i).getPosition(), juce::Point<int>(260, 160)) << i;
    // Writing back here would answer every outside change with an edit of its own.
    EXPECT_TRUE(mBuilder.mEdits.empty()) << "changes from elsewhere write nothing back";
}

TEST_F(LegacyVelocityTest, SetPointsClampsAndRefusesBadLists)
{
    DeprecatedVelocityCurveEditor& editor = MakeEditor();
    editor.SetPoints({{0.0f, 0.0f}, {0.5f, 0.75f}, {1.3f, -1.0f}});
    ASSERT_EQ(editor.GetPointCount(), 3);
    // 1.3 is held at 1 and -1 at 0, which is x 260 and y 160 in pixels.
    EXPECT_EQ(editor.GetPoint(2).getPosition(), juce::Point<int>(260, 160));
    const auto points = editor.GetPoints();
    EXPECT_FLOAT_EQ(points[1].first, 0.5f);
    EXPECT_FLOAT_EQ(points[1].second, 0.75f);
    // SetPoints also writes to the parameters, with the new count stored as 3 / 8.
    EXPECT_FLOAT_EQ(Value(kVelCount), 3.0f / 8.0f);

    // Both refusals are exceptions: an empty list, and nine points where eight pairs exist. The
    // check comes before any change, so the three points from above remain.
    EXPECT_NE(ThrownMessage([&] { editor.SetPoints({}); }).find("empty"), std::string::npos);
    EXPECT_NE(ThrownMessage([&] { editor.SetPoints(std::vector<std::pair<float, float>>(9, {0.5f, 0.5f})); })
                  .find("Trying to load too many points"),
              std::string::npos);
    EXPECT_EQ(editor.GetPointCount(), 3) << "a refused list changes nothing";

    // An editor no larger than its handles writes 0.
    editor.setBounds(0, 0, 30, 30);
    // At 30 by 30 a handle has no room to move, so the range to divide by isn't positive. The pair
    // of point 0 must then be written as 0.
    editor.SendPointsToParameters();
    EXPECT_EQ(Value(kVelCount + 1), 0.0f);
    EXPECT_EQ(Value(kVelCount + 2), 0.0f);
}

TEST_F(LegacyVelocityTest, IdListsAreChecked)
{
    // Three point ids are one pair and a half, so the list can't be split into points.
    EXPECT_NE(MakeError(DeprecatedVelocityCurveEditor::Create, Xml(3)).find("Wrong number of curve parameters"),
              std::string::npos);
    // A hundred ids don't even cover the 128 notes and the count.
    std::string few = "<velocitycurveeditor x=\"0\" y=\"0\" w=\"300\" h=\"200\">";
    for (int i = 0; i < 100; ++i)
        few += "<multiple_params param=\"LVel_Note" + std::to_string(i) + "\"/>";
    few += "</velocitycurveeditor>";
    EXPECT_NE(MakeError(DeprecatedVelocityCurveEditor::Create, few).find("Wrong number of curve parameters"),
              std::string::npos);
}

TEST_F(LegacyVelocityTest, PlayedVelocitiesDrawFadingLines)
{
    DeprecatedVelocityCurveEditor& editor = MakeEditor();
    // A value of 0 and one above 1 are not played velocities: neither starts a line or the timer.
    mBuilder.SetValue(0, kVel + 3, 0.0f);
    mBuilder.SetValue(0, kVel + 4, 1.5f);
    EXPECT_EQ(editor.GetGlowCounter(4), 0);
    EXPECT_FALSE(editor.isTimerRunning());
    mBuilder.SetValue(0, kVel + 60, 0.5f);
    // The counter is set to 20 by the value's arrival and goes down by one with each timer tick.
    EXPECT_EQ(editor.GetGlowCounter(60), 20);
    EXPECT_TRUE(editor.isTimerRunning());

    const juce::Image picture = Snapshot(editor);
    WriteSnapshot(picture, "legacy_velocity_curve");
    // The line at the middle of the x range, from the curve (the diagonal) down.
    const int x = 130 + 20;
    // A velocity of 0.5 is drawn at 0.5 * 260 plus half a handle, x 150. The curve crosses there
    // at about mid-height, so y 190 is well below it. The skin's ff60c0e0 has a red of only 96, so
    // more than 180 can't be that colour alone.
    const juce::Colour below = picture.getPixelAt(x, 190);
    EXPECT_GT(below.getRed(), 180);
    EXPECT_GT(below.getBlue(), 180);
    // Called directly instead of waiting: twenty ticks use up the counter, and with no line left
    // the timer must stop itself.
    for (int tick = 0; tick < 20; ++tick)
        editor.timerCallback();
    EXPECT_EQ(editor.GetGlowCounter(60), 0);
    EXPECT_FALSE(editor.isTimerRunning());
}

TEST(LegacyRows, VelocityEditorInTheLegacyProductsInstrumentSlots)
{
    SkinFolder folder;
    const std::string skin =
        folder.Write("main_gui.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"200\">"
                                     "<velocitycurveeditor title=\"Vel\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" "
                                     "param=\"Row_Vel\"/>"
                                     "</components></rootnode>");
    // One parameter is too few for the legacy editor, so the build is expected to fail. The
    // message is the proof of which editor was chosen, as no component is left to look at.
    SkinTestBuilder legacy(1);
    legacy.AddContinuous(GlobalParamId(1, kVel), "Row_Vel", 0.5f);
    legacy.BuildUI(skin, "Vestrin", false);
    EXPECT_NE(legacy.GetErrorText().find("Wrong number of curve parameters"), std::string::npos)
        << "the legacy editor was asked for: " << legacy.GetErrorText();
    SkinTestBuilder other(1);
    other.AddContinuous(GlobalParamId(1, kVel), "Row_Vel", 0.5f);
    other.BuildUI(skin, "Other", false);
    // The newer editor may refuse the single parameter as well, so the message alone isn't enough.
    // The folder in the reported location tells the two apart.
    EXPECT_EQ(other.GetErrorText().find("Velocity curve editor - Wrong number of curve parameters(" +
                                        std::string("jucenorvanelib/src/widgets/vestrin1")),
              std::string::npos)
        << "the newer editor refuses the list with its own location: " << other.GetErrorText();
}

// ================================================================ velocity-curve browser

class VelocityBrowserTest : public LegacyVelocityTest {
  protected:
    // Assembles the browser by hand, as a skin would: the editor and the list button are its
    // children, with names that begin with its own. Each child is added twice, to JUCE for display
    // and to the browser's own child list. The editor is loaded before the browser, and the
    // parameters before both.
    void SetUp() override
    {
        LegacyVelocityTest::SetUp();
        mBrowser = std::make_unique<BrowsableVelocityEditor>("B");
        mBrowser->setBounds(0, 0, 300, 240);
        auto* editor = new DeprecatedVelocityCurveEditor("B Editor", &mBuilder, Ids(), false, false, false, 0);
        editor->setBounds(0, 0, 300, 200);
        mBrowser->addAndMakeVisible(editor);
        mBrowser->AddChildComponent(editor);
        editor->UpdateAfterChildrenLoading();
        auto* button = new Button("B List Button", false);
        button->setBounds(0, 210, 100, 24);
        mBrowser->addAndMakeVisible(button);
        mBrowser->AddChildComponent(button);
        mBrowser->UpdateAfterChildrenLoading();
        mEditor = editor;
        mUser = VelocityCurveFiles::UserFolder();
    }
    // The browser goes first because its editor holds a pointer to the base fixture's builder. The
    // user folder is removed so that saved curves don't reach the next test; the error_code form
    // doesn't throw if the folder was never made.
    void TearDown() override
    {
        mBrowser.reset();
        std::error_code error;
        std::filesystem::remove_all(mUser, error);
        LegacyVelocityTest::TearDown();
    }
    // The same sequence as the element's children, 128 notes, the count and 16 point values, as
    // consecutive ids.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < 128 + 1 + 16; ++i)
            ids.push_back(kVel + i);
        return ids;
    }
    // The factory folder isn't made in SetUp. It appears with the first file written here, which
    // the listing test uses to have a state without it.
    void WriteFactory(const std::string& name, const std::string& text)
    {
        mPictures->WriteBytes("resources/vel_profiles/Factory/" + name, text);
    }
    static std::string Curve(const std::string& points)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode>" + points + "</rootnode>";
    }
    // A file that doesn't exist gives an empty string, so a failed save shows up as missing text
    // in the test that reads it.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<BrowsableVelocityEditor> mBrowser;
    // Points to the browser's child and is valid only until mBrowser is reset.
    DeprecatedVelocityCurveEditor* mEditor = nullptr;
    std::string mUser;
    // Stands in for the user when a menu is open: AnswerMenu takes the id of the chosen entry, or
    // 0 for a dismissal.
    ScriptedPresenter mPresenter;
};

TEST_F(VelocityBrowserTest, ListingNeedsTheFactoryFolderAndTheExactExtension)
{
    // The path is used for creating and deleting folders, so the test stops here if it is empty.
    ASSERT_FALSE(mUser.empty()) << "the tests' data root";
    std::filesystem::create_directories(mUser);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the list is read.
    std::ofstream(mUser + "/mine.vel") << Curve("<velocity-curve-point x=\"0\" y=\"0\"/>");
    mBrowser->RefreshCurveList();
    EXPECT_TRUE(mBrowser->GetCurveNames().empty()) << "no factory folder, nothing listed";

    WriteFactory("hard.vel", Curve("<velocity-curve-point x=\"0\" y=\"0\"/><velocity-curve-point x=\"1\" y=\"1\"/>"));
    WriteFactory("soft.VEL", Curve("<velocity-curve-point x=\"0\" y=\"0\"/>"));
    WriteFactory("notes.txt", "text");
    mBrowser->RefreshCurveList();
    // soft.VEL is left out because the extension is compared with its case, and notes.txt because
    // it is another type. Factory curves come before the user's own, and the flags follow the same
    // order.
    EXPECT_EQ(mBrowser->GetCurveNames(), (std::vector<std::string>{"hard", "mine"}));
    EXPECT_EQ(mBrowser->GetUserFlags(), (std::vector<bool>{false, true}));
}

TEST_F(VelocityBrowserTest, SaveAsWritesTheUserFileAndLoadingClamps)
{
    WriteFactory("clamped.vel", Curve("<velocity-curve-point x=\"0\" y=\"0\"/>"
                                      "<velocity-curve-point x=\"1.5\" y=\"-0.2\"/>"));
    // The default curve saved as "soft" through the menu and the dialog.
    mBrowser->OpenMenu();
    ASSERT_NE(mBrowser->GetOpenMenu(), nullptr);
    // Entry ids start at 1 and the save entry comes after the curves: with one curve listed it is
    // 2.
    EXPECT_EQ(mBrowser->GetOpenMenu()->GetSaveAsId(), 2);
    ASSERT_TRUE(mPresenter.AnswerMenu(2));
    OkCancelDialog* dialog = mBrowser->GetSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->GetEditor(0)->setText("soft", true);
    // JUCE's triggerClick only posts the click, so the message loop has to run before the file can
    // be there.
    dialog->GetOkButton()->triggerClick();
    RunDispatchLoopFor(50);
    const std::string saved = ReadText(mUser + "/soft.vel");
    EXPECT_NE(saved.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<rootnode>"), std::string::npos);
    // Points are saved as positions from 0 to 1 with six decimals, not as pixels, so a file
    // doesn't depend on the editor's size.
    EXPECT_NE(saved.find("<velocity-curve-point x=\"0.000000\" y=\"0.000000\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<velocity-curve-point x=\"1.000000\" y=\"1.000000\"/>"), std::string::npos) << saved;

    // Loading from the menu: x 1.5 becomes 1, y -0.2 becomes 0.
    mBrowser->OpenMenu();
    // Id 1 is the first curve, clamped, whose index in the list is 0.
    ASSERT_TRUE(mPresenter.AnswerMenu(1));
    EXPECT_EQ(mBrowser->GetCurrentCurveName(), "clamped");
    EXPECT_EQ(mBrowser->GetSelectedIndex(), 0);
    const auto points = mEditor->GetPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[1].first, 1.0f);
    EXPECT_FLOAT_EQ(points[1].second, 0.0f);

    // Saving under an existing name replaces the file.
    mEditor->SetPoints({{0.0f, 0.5f}, {1.0f, 0.5f}});
    mBrowser->OpenMenu();
    // The id is asked for again instead of reusing 2: the list now holds soft as well, so the save
    // entry has moved.
    ASSERT_TRUE(mPresenter.AnswerMenu(mBrowser->GetOpenMenu()->GetSaveAsId()));
    mBrowser->GetSaveDialog()->GetEditor(0)->setText("soft", true);
    mBrowser->GetSaveDialog()->GetOkButton()->triggerClick();
    RunDispatchLoopFor(50);
    // 0.5 doesn't occur in the first version of the file, so finding it proves that the file was
    // written again.
    EXPECT_NE(ReadText(mUser + "/soft.vel").find("y=\"0.500000\""), std::string::npos);
}

TEST_F(VelocityBrowserTest, BadFilesAreRefusedAndLogged)
{
    // Set before any file is loaded, so that the errors looked for below do reach the log.
    const ScopedLogThresholds thresholds("description error\n");
    WriteFactory("good.vel", Curve("<velocity-curve-point x=\"0\" y=\"0.2\"/><velocity-curve-point x=\"1\" y=\"0.9\"/>"));
    // Each file fails for a different reason: XML that breaks off, no points, an x that isn't a
    // number, 70 KiB of otherwise harmless blanks, and nine points for eight places.
    WriteFactory("broken.vel", "<rootnode><velocity-curve-point x=\"0\"");
    WriteFactory("empty.vel", Curve(""));
    WriteFactory("nan.vel", Curve("<velocity-curve-point x=\"abc\" y=\"0\"/>"));
    WriteFactory("big.vel", Curve(std::string(70 * 1024, ' ')));
    WriteFactory("many.vel", [] {
        std::string points;
        for (int i = 0; i < 9; ++i)
            points += "<velocity-curve-point x=\"0.5\" y=\"0.5\"/>";
        return Curve(points);
    }());
    WriteFactory("good.txt", Curve("<velocity-curve-point x=\"0.5\" y=\"0.5\"/>"));
    mBrowser->LoadProfile("good", false, 0);
    ASSERT_EQ(mBrowser->GetCurrentCurveName(), "good");
    // The curve every refused file is compared with. It comes from a file, so it differs from the
    // default curve and a silent reset would be noticed.
    const auto before = mEditor->GetPoints();
    EXPECT_EQ(before.size(), 2u) << "only good.vel is read, never good.txt";
    for (const char* name : {"broken", "empty", "nan", "big", "many"}) {
        // A new capture for every file, so a message from the one before can't satisfy the check.
        LogCapture log;
        mBrowser->LoadProfile(name, false, 3);
        EXPECT_TRUE(log.Contains("[XML] Error on parse midi config file ")) << name;
        // A refusal clears the name and sets the index to -1, whatever index was passed, here 3.
        // Only the curve itself stays, so the browser no longer claims that it is showing a file.
        EXPECT_EQ(mBrowser->GetCurrentCurveName(), "") << name;
        EXPECT_EQ(mBrowser->GetSelectedIndex(), -1) << name;
        EXPECT_EQ(mEditor->GetPoints(), before) << name << ": the curve stays";
    }
    // Names that would leave the folder are never opened.
    mBrowser->LoadProfile("../Factory/good", false, 0);
    // The path leads back to good.vel, which exists and loaded above. The empty name therefore
    // shows that the name was refused and not that a file was missing.
    EXPECT_EQ(mBrowser->GetCurrentCurveName(), "");
}

TEST_F(VelocityBrowserTest, DeleteThroughTheRowZoneAndDismissal)
{
    WriteFactory("hard.vel", Curve("<velocity-curve-point x=\"0\" y=\"0\"/>"));
    std::filesystem::create_directories(mUser);
    std::ofstream(mUser + "/mine.vel") << Curve("<velocity-curve-point x=\"0\" y=\"0\"/>");
    // A file of the same name elsewhere stays.
    WriteFactory("mine.vel", Curve("<velocity-curve-point x=\"0\" y=\"0\"/>"));

    mBrowser->OpenMenu();
    VelocityCurvePopupMenu* menu = mBrowser->GetOpenMenu();
    ASSERT_NE(menu, nullptr);
    // hard and mine from the factory, then the user's mine. The two of the same name differ only
    // in their folder and their user flag.
    ASSERT_EQ(menu->GetItemCount(), 3u);
    VelocityCurvePopupItem& row = menu->GetItem(2);
    ASSERT_TRUE(row.IsUser());
    // A press left of the mark does not delete; on the mark it does.
    row.mouseDown(Event(row, {row.getWidth() / 2, 5}, {row.getWidth() / 2, 5}));
    EXPECT_FALSE(menu->mDeleteRequested);
    // Three pixels from the right edge, inside the zone that marks a row for deletion.
    const int x = row.getWidth() - 3;
    row.mouseDown(Event(row, {x, 5}, {x, 5}));
    EXPECT_TRUE(menu->mDeleteRequested);
    // The row at index 2 has id 3. The same answer would load the curve if the delete request
    // weren't set, so the press has to come first.
    ASSERT_TRUE(mPresenter.AnswerMenu(3));
    EXPECT_FALSE(std::filesystem::exists(mUser + "/mine.vel"));
    EXPECT_TRUE(std::filesystem::exists(mPictures->Root() + "/resources/vel_profiles/Factory/mine.vel"));
    // The menu is shown again without the row; dismissing it does nothing.
    ASSERT_EQ(mBrowser->GetOpenMenu(), menu);
    EXPECT_EQ(menu->GetItemCount(), 2u);
    // With two curves left the save entry moves from 4 to 3, the id the deleted row had before.
    EXPECT_EQ(menu->GetSaveAsId(), 3);
    const auto before = mEditor->GetPoints();
    // 0 is the answer of a dismissed menu: no dialog, no loaded curve and no name.
    ASSERT_TRUE(mPresenter.AnswerMenu(0));
    EXPECT_EQ(mBrowser->GetSaveDialog(), nullptr);
    EXPECT_EQ(mEditor->GetPoints(), before);
    EXPECT_EQ(mBrowser->GetCurrentCurveName(), "");
}

// ================================================================ gallery

TEST(LegacyGallery, TheInstrumentGalleryShowsTheLegacyEditors)
{
    StartGuiFramework();
    SkinFolder folder;
    const GallerySkin gallery = WriteGallerySkin(folder);
    // Slot 2 and the product name together select the legacy editors, and the parameters must
    // carry the ids of that slot.
    SkinTestBuilder instrument(2);
    AddInstrumentGalleryParameters(instrument, 2);
    ASSERT_TRUE(instrument.BuildUI(gallery.mInstrument, "Vestrin", false)) << instrument.GetErrorText();
    auto* velocity = dynamic_cast<DeprecatedVelocityCurveEditor*>(instrument.FindComponent("GalleryLegacyCurves Editor"));
    auto* eq = dynamic_cast<DeprecatedParamEQ*>(instrument.FindComponent("GalleryLegacyEQ"));
    // Both casts must succeed before the pointers are used; a null here means that the newer
    // editor was built or the component is missing.
    ASSERT_TRUE(velocity && eq);
    EXPECT_NE(dynamic_cast<BrowsableVelocityEditor*>(instrument.FindComponent("GalleryLegacyCurves")), nullptr);
    // Four stored points, and handles sized by the skin's picture instead of the 40 pixels used
    // without one.
    EXPECT_EQ(velocity->GetPointCount(), 4);
    EXPECT_EQ(velocity->GetPointSize(), 14) << "the handle picture's width";
    // A note played at 0.6 shows its line.
    instrument.SetValue(2, GlobalParamId(2, 6752), 0.6f);
    // The organ's cursor a little way in and the mouse over its decay.
    auto* organEditor = dynamic_cast<HollinMultiPointEnvelopEditor*>(instrument.FindComponent("GalleryOrgan"));
    ASSERT_NE(organEditor, nullptr);
    // Moves the editor's animation on by hand, before the window and its message loop come into
    // play.
    for (int tick = 0; tick < 30; ++tick)
        organEditor->timerCallback();
    organEditor->UpdateLabels(120, 60);
    // Declared before the window that shows it, so the window is destroyed first.
    juce::Component host;
    instrument.mView.AttachToHostComponent(&host);
    TestWindow window("instrument gallery", host, {40, 40});
    // Gives the window time to be laid out and painted before the picture is taken.
    RunDispatchLoopFor(100);
    const juce::Image snapshot = instrument.mView.CreateSnapshot();
    WriteSnapshot(snapshot, "instrument_gallery");
    const juce::Colour panel(0xff1c232b);
    // Counts pixels that differ from the panel's colour in each editor's area. The limits are far
    // below the area's size, 37400 and 80000 pixels, so they detect an editor that wasn't painted
    // without fixing its exact look.
    EXPECT_GT(CountDiffering(snapshot, {10, 70, 220, 170}, panel), 2000) << "the velocity curve and its fill";
    EXPECT_GT(CountDiffering(snapshot, {245, 60, 400, 200}, panel), 4000) << "the equaliser's grid and curve";
    auto* organ = dynamic_cast<HollinMultiPointEnvelopEditor*>(instrument.FindComponent("GalleryOrgan"));
    ASSERT_NE(organ, nullptr);
    EXPECT_EQ(organ->GetLastActive(), 3);
    EXPECT_TRUE(organ->GetPoint(1).isVisible());
    auto* quillon = dynamic_cast<QuillonNoteCurveEditor*>(instrument.FindComponent("GalleryQuillon"));
    ASSERT_NE(quillon, nullptr);
    EXPECT_EQ(quillon->GetPointCount(), 4) << "the stored curve";
}

} // namespace
