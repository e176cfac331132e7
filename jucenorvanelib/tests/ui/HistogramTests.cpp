// The harmonic bars over fake parameters: the draw, line, reset and scale
// tools with the modifier choice, the restrictions, the shifted display of
// phases, the preset shapes, the grow-in animation, the creation errors and
// the painting of plain, restricted and signed bars kept as snapshots.
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/Histogram.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Bar i belongs to parameter kFirstId + i, while the names count from one: bar 3 is id 43 and is
// called "Harmonic4". Make, Sent and the SetValue calls rely on this offset.
constexpr int32_t kFirstId = 40;
const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

// Holds the parameters and the XML for one histogram. Tests drive it with Stroke or by slot name,
// then compare two views of the result: GetValues() for what the bars show, and Sent() for what
// reached the parameter. The histogram itself is a local of each test, so it is destroyed before
// the builder and the document held here.
class HistogramTest : public ::testing::Test {
  protected:
    HistogramTest()
    {
        for (int i = 0; i < 16; ++i)
            mBuilder.AddContinuous(kFirstId + i, "Harmonic" + std::to_string(i + 1));
    }

    // 160 x 100: bars of 10 pixels, values in hundredths of the height.
    std::unique_ptr<Histogram> Make(const std::string& attributes = {}, int params = 16)
    {
        // The number of parameter children is independent of the bars-count attribute, which lets
        // CreationErrors make the two disagree.
        std::string list;
        for (int i = 1; i <= params; ++i)
            list += "<multiple_params param=\"Harmonic" + std::to_string(i) + "\"/>";
        // The document stays in mXml after the call. A second Make replaces it, so a histogram
        // made earlier has to work without its node from then on, as in SignedBarsAndReset.
        mXml = std::make_unique<XmlFromString>("<histogram x=\"0\" y=\"0\" w=\"160\" h=\"100\" bg-color=\"ff101820\" "
                                               "fg-color=\"ff40c0e0\" " +
                                               attributes + ">" + list + "</histogram>");
        // Ownership is taken before the common attributes are read, so an exception from that step
        // still frees the histogram. The width and height come from that step.
        // UpdateAfterChildrenLoading is not called here; ShiftedPhases calls it itself.
        std::unique_ptr<Histogram> histogram(Histogram::Create(mXml->Root(), "Harmonics", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), histogram.get(), mBuilder.GetContext());
        return histogram;
    }

    // Press, drags through the points, release.
    void Stroke(Histogram& histogram, const std::vector<juce::Point<int>>& points, juce::ModifierKeys mods = kLeft)
    {
        // The list must hold at least one point, because front() and back() are read unchecked. A
        // single point gives a press and a release with no drag between them.
        histogram.mouseDown(MakeMouseEvent(histogram, points.front(), mods));
        for (size_t i = 1; i < points.size(); ++i)
            histogram.mouseDrag(MakeMouseEvent(histogram, points[i], mods, 1, true));
        histogram.mouseUp(MakeMouseEvent(histogram, points.back(), mods));
    }
    // Reads the value stored in the fake parameter, which differs from the bar shown when a shift
    // is set. The bar must be 0 to 15, since the result of Find is dereferenced directly.
    float Sent(int bar) { return mBuilder.Find(kFirstId + bar)->mValue; }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(HistogramTest, Tools)
{
    // One histogram goes through all the sections below, and each section starts from the bars the
    // previous one left. Reordering them changes the expected numbers.
    auto histogram = Make();
    // The line from bar 2 at 0.2 to bar 6 at 0.6, drawn either way.
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchTool", 1));
    for (const bool leftwards : {false, true}) {
        // With bars of 10 pixels, x 25 falls in bar 2 and x 65 in bar 6. With a height of 100, y
        // 80 means 1 - 0.8 = 0.2 and y 40 means 0.6, so the bars between rise by 0.1 each.
        const juce::Point<int> a{25, 80}, b{65, 40};
        Stroke(*histogram, leftwards ? std::vector<juce::Point<int>>{b, a} : std::vector<juce::Point<int>>{a, b});
        for (int bar = 2; bar <= 6; ++bar) {
            EXPECT_NEAR(histogram->GetValues()[static_cast<size_t>(bar)], 0.1f * static_cast<float>(bar), 1e-6f)
                << bar << (leftwards ? " leftwards" : "");
            EXPECT_NEAR(Sent(bar), 0.1f * static_cast<float>(bar), 1e-6f) << bar;
        }
    }
    // Bar 7 is the first one past the end of the line and has to keep its initial zero.
    EXPECT_EQ(histogram->GetValues()[7], 0.0f);

    // Draw: every bar passed takes the height under the pointer.
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchTool", 0));
    // The jump from x 15 to x 500 does not fill the bars it skips: bars 2 and 3 keep 0.2 and 0.3
    // from the line, and the scale section below depends on that. The last point lies outside on
    // both axes and is clamped to bar 15 and height 0.
    Stroke(*histogram, {{5, 10}, {15, 20}, {500, 150}});
    EXPECT_FLOAT_EQ(histogram->GetValues()[0], 0.9f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[1], 0.8f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[15], 0.0f) << "a point outside is clamped to the last bar and the bottom";

    // Scale: up by the whole height doubles every bar not at zero; bars at zero stay.
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchTool", 3));
    // The pointer stays at x 80, over bar 8, yet bars 0, 2 and 3 change: scaling depends on the
    // vertical movement and not on the bar under the pointer. Bar 0 would reach 1.8 and is cut to
    // 1.
    Stroke(*histogram, {{80, 100}, {80, 0}});
    EXPECT_NEAR(histogram->GetValues()[2], 0.4f, 1e-5f) << "0.2 doubled";
    EXPECT_NEAR(histogram->GetValues()[3], 0.6f, 1e-5f) << "0.3 doubled";
    EXPECT_FLOAT_EQ(histogram->GetValues()[0], 1.0f) << "0.9 doubled, clamped";
    EXPECT_FLOAT_EQ(histogram->GetValues()[7], 0.0f);

    // Tool 4: the right button resets the range, Shift draws the line, Alt scales, else draw.
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchTool", 4));
    // At y 0 the draw and line tools would give 1, so zeros in bars 2 to 6 show that the reset
    // ignores the pointer's height. Those bars were above zero after the scaling.
    Stroke(*histogram, {{25, 0}, {65, 0}}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    for (int bar = 2; bar <= 6; ++bar)
        EXPECT_EQ(histogram->GetValues()[static_cast<size_t>(bar)], 0.0f) << bar;
    // The stroke goes straight from bar 2 to bar 6. Plain drawing would skip bar 4, so its 0.4,
    // halfway between 0.2 and 0.6, can only come from the line.
    Stroke(*histogram, {{25, 80}, {65, 40}}, kLeft.withFlags(juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(histogram->GetValues()[4], 0.4f, 1e-6f);
    // The press alone is enough to draw: x 105 is bar 10 and y 30 is 0.7.
    Stroke(*histogram, {{105, 30}}, kLeft);
    EXPECT_FLOAT_EQ(histogram->GetValues()[10], 0.7f);
}

TEST_F(HistogramTest, Restrictions)
{
    auto histogram = Make();
    // The lists hold bar indices, which are one less than the harmonic number, so the odd
    // harmonics appear as even indices. The empty list of mode 0 stands for no restriction and is
    // handled by the test on mode below.
    const std::vector<std::vector<int>> editable = {{},                          // 0: every bar
                                                    {0, 2, 4, 6, 8, 10, 12, 14}, // 1: odd harmonics
                                                    {1, 3, 5, 7, 9, 11, 13, 15}, // 2: even harmonics
                                                    {0, 1, 3, 7, 15},            // 3: harmonics 1, 2, 4, 8, 16
                                                    {2, 5, 11}};                 // 4: harmonics 3, 6, 12
    // The slot Reset has to clear closed bars too. Mode 0 leaves all sixteen at 0.5, and mode 1
    // then expects bar 1 at 0 although drawing can't touch it.
    for (int mode = 0; mode <= 4; ++mode) {
        ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchRestriction", mode));
        ASSERT_TRUE(CallSlot<void()>(*histogram, "Reset"));
        std::vector<juce::Point<int>> stroke;
        // One point in the middle of each bar, because drawing does not fill the bars between
        // distant points. No tool is chosen here, so the histogram's initial tool does the
        // drawing.
        for (int x = 5; x < 160; x += 10)
            stroke.push_back({x, 50});
        Stroke(*histogram, stroke);
        for (int bar = 0; bar < 16; ++bar) {
            const bool open = mode == 0 || std::find(editable[static_cast<size_t>(mode)].begin(),
                                                     editable[static_cast<size_t>(mode)].end(),
                                                     bar) != editable[static_cast<size_t>(mode)].end();
            EXPECT_EQ(histogram->GetValues()[static_cast<size_t>(bar)], open ? 0.5f : 0.0f)
                << "mode " << mode << " bar " << bar;
        }
    }
    // The shapes ignore the restriction.
    ASSERT_TRUE(CallSlot<void()>(*histogram, "SawtoothHarmonics"));
    // Mode 4 is still active from the last pass of the loop, yet harmonic 2, closed in that mode,
    // must receive 1/2.
    for (int bar = 0; bar < 16; ++bar)
        EXPECT_FLOAT_EQ(Sent(bar), 1.0f / static_cast<float>(bar + 1)) << bar;
}

TEST_F(HistogramTest, Shapes)
{
    auto histogram = Make();
    struct Case {
        const char* mSlot;
        std::vector<float> mFirst;
    };
    // Sawtooth is 1/n, triangle 1/n² and square 1/n, the last two on odd harmonics only. The zeros
    // matter because each shape follows another on the same bars: sawtooth leaves harmonic 2 at
    // 0.5 and triangle has to write it back to 0. TrianglePhases stays last, since the check after
    // the loop reads its seventh bar.
    const Case cases[] = {{"SineHarmonics", {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                          {"SawtoothHarmonics", {1.0f, 0.5f, 1.0f / 3, 0.25f, 0.2f, 1.0f / 6}},
                          {"TriangleHarmonics", {1.0f, 0.0f, 1.0f / 9, 0.0f, 1.0f / 25, 0.0f}},
                          {"SquareHarmonics", {1.0f, 0.0f, 1.0f / 3, 0.0f, 0.2f, 0.0f}},
                          {"TrianglePhases", {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CallSlot<void()>(*histogram, c.mSlot)) << c.mSlot;
        for (size_t bar = 0; bar < c.mFirst.size(); ++bar) {
            EXPECT_FLOAT_EQ(histogram->GetValues()[bar], c.mFirst[bar]) << c.mSlot << " bar " << bar;
            EXPECT_FLOAT_EQ(Sent(static_cast<int>(bar)), c.mFirst[bar]) << c.mSlot << " bar " << bar;
        }
    }
    EXPECT_FLOAT_EQ(histogram->GetValues()[6], 0.5f) << "harmonic 7 of the triangle phases";
    EXPECT_TRUE(mBuilder.mEdits.back().mFlag) << "the shapes write with notification";
}

TEST_F(HistogramTest, ShiftedPhases)
{
    // Set before the histogram is made, so that the last check can show the initial value being
    // picked up: 0.875 - 0.5 = 0.375.
    mBuilder.Find(kFirstId + 3)->mValue = 0.875f;
    auto histogram = Make("shift=\"0.5\"");
    // Height 0.25 plus the shift of 0.5 gives the 0.75 that is sent. It also leaves bar 0 above
    // zero, which the next section needs.
    Stroke(*histogram, {{5, 75}});
    EXPECT_FLOAT_EQ(Sent(0), 0.75f) << "drawn at 0.25, sent shifted";
    EXPECT_FLOAT_EQ(histogram->GetValues()[0], 0.25f) << "shown as drawn";
    EXPECT_FALSE(mBuilder.mEdits.back().mFlag) << "drawing writes without notification";

    // A parameter at 0.5 shows as 1 for a bar above zero, else as 0.
    mBuilder.SetValue(2, kFirstId, 0.5f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[0], 1.0f);
    // Bar 0 stands at 0.25 from the stroke and bar 1 at 0 when the same 0.5 arrives. The shifted
    // value is a whole turn that fits either end of the bar, so the bar's previous height decides.
    mBuilder.SetValue(2, kFirstId + 1, 0.5f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[1], 0.0f);
    mBuilder.SetValue(2, kFirstId + 2, 0.9f);
    EXPECT_NEAR(histogram->GetValues()[2], 0.4f, 1e-6f);
    histogram->UpdateAfterChildrenLoading();
    EXPECT_FLOAT_EQ(histogram->GetValues()[3], 0.375f) << "the bars show their parameters once built";
}

TEST_F(HistogramTest, SignedBarsAndReset)
{
    // This histogram stays in use after the second Make below has replaced mXml.
    auto histogram = Make("signed=\"1\"");
    EXPECT_TRUE(histogram->IsSigned());
    EXPECT_EQ(histogram->GetZeroValue(), 0.5f);
    // Only "1" switches the sign on here; "2" is read as unsigned and raises no error.
    EXPECT_FALSE(Make("signed=\"2\"")->IsSigned());
    ASSERT_TRUE(CallSlot<void()>(*histogram, "Reset"));
    EXPECT_EQ(histogram->GetValues(), std::vector<float>(16, 0.0f)) << "the bottom, not the zero value";
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchTool", 2));
    // The stroke goes from bar 2 to bar 4 and bar 3 is checked, so the tool covers the bars
    // between two points. The height 0.9 of the pointer has no influence.
    Stroke(*histogram, {{25, 10}, {45, 10}});
    EXPECT_EQ(histogram->GetValues()[3], 0.5f) << "the range tool sets the zero value";

    // The four values cover the cases around the middle: full up, no height, full down, and part
    // of the way up.
    mBuilder.SetValue(2, kFirstId + 0, 1.0f);
    mBuilder.SetValue(2, kFirstId + 1, 0.5f);
    mBuilder.SetValue(2, kFirstId + 2, 0.0f);
    mBuilder.SetValue(2, kFirstId + 3, 0.75f);
    const juce::Image picture = histogram->createComponentSnapshot(histogram->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "histogram_signed");
    const juce::Colour bar(0xff40c0e0);
    // The full column behind each bar carries a tint of one tenth of the bar colour. An empty spot
    // inside a bar's column is therefore compared with this mix and not with the background.
    const juce::Colour column = juce::Colour(0xff101820).overlaidWith(bar.withAlpha(0.1f));
    EXPECT_TRUE(Near(picture.getPixelAt(5, 20), bar)) << "1 fills the upper half";
    EXPECT_TRUE(Near(picture.getPixelAt(5, 80), column)) << "and not the lower";
    EXPECT_TRUE(Near(picture.getPixelAt(15, 20), column)) << "0.5 has no height";
    EXPECT_TRUE(Near(picture.getPixelAt(15, 80), column));
    EXPECT_TRUE(Near(picture.getPixelAt(25, 80), bar)) << "0 fills the lower half";
    EXPECT_TRUE(Near(picture.getPixelAt(35, 40), bar)) << "0.75 a quarter up";
    EXPECT_TRUE(Near(picture.getPixelAt(35, 20), column));
    // Bar 10 starts at x 101, so x 100 lies in a gap where only the zero line can leave the bar
    // colour.
    EXPECT_TRUE(Near(picture.getPixelAt(100, 50), bar)) << "the zero line in the middle";
}

TEST_F(HistogramTest, PaintsBars)
{
    auto histogram = Make();
    ASSERT_TRUE(CallSlot<void()>(*histogram, "SawtoothHarmonics"));
    ASSERT_TRUE(CallSlot<void(int)>(*histogram, "SwitchRestriction", 1));
    juce::Component holder;
    holder.setSize(160, 100);
    holder.addAndMakeVisible(*histogram);
    TestWindow window("histogram", holder, {60, 400});
    const juce::Image picture = histogram->createComponentSnapshot(histogram->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "histogram_sawtooth_odd");
    const juce::Colour ground(0xff101820), bar(0xff40c0e0);
    const juce::Colour column = ground.overlaidWith(bar.withAlpha(0.1f));
    // Three layers lie on top of each other here: the ground, the column tint, then the bar at
    // half strength because harmonic 2 is closed in mode 1.
    const juce::Colour restricted = column.overlaidWith(bar.withAlpha(0.5f));
    // Bar i starts at 1 + 10 i and is 8 pixels wide.
    EXPECT_TRUE(Near(picture.getPixelAt(0, 50), ground)) << "the gap before bar 0";
    EXPECT_TRUE(Near(picture.getPixelAt(4, 5), bar)) << "harmonic 1 at full height";
    // Harmonic 2 is 0.5 high and fills y 50 to the bottom, so 60 is inside and 40 above it.
    // Harmonic 3 starts near y 67, which puts 70 inside and 60 above.
    EXPECT_TRUE(Near(picture.getPixelAt(14, 60), restricted)) << "harmonic 2, restricted, at half height";
    EXPECT_TRUE(Near(picture.getPixelAt(14, 40), column));
    EXPECT_TRUE(Near(picture.getPixelAt(24, 70), bar)) << "harmonic 3 at a third";
    EXPECT_TRUE(Near(picture.getPixelAt(24, 60), column));
    EXPECT_TRUE(Near(picture.getPixelAt(9, 50), ground)) << "the gap after bar 0";
    EXPECT_TRUE(Near(picture.getPixelAt(100, 99), bar)) << "the zero line at the bottom";
    // The holder does not own the histogram. The locals go in reverse order, window and holder
    // first, so the histogram is detached here while all of them still exist.
    holder.removeChildComponent(histogram.get());
}

TEST_F(HistogramTest, GrowInAnimation)
{
    auto histogram = Make();
    // The shape supplies the heights that the animation grows towards: Animate sets the bars to
    // zero and keeps these as targets.
    ASSERT_TRUE(CallSlot<void()>(*histogram, "SawtoothHarmonics"));
    int triggered = 0;
    const auto watch = WatchSignal<void()>(*histogram, "AnimationTriggered", [&] { ++triggered; });
    ASSERT_TRUE(CallSlot<void()>(*histogram, "Animate"));
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(histogram->isTimerRunning());
    EXPECT_EQ(histogram->getTimerInterval(), 50);
    EXPECT_EQ(histogram->GetValues(), std::vector<float>(16, 0.0f)) << "the bars start from zero";
    ASSERT_TRUE(CallSlot<void()>(*histogram, "Animate"));
    EXPECT_EQ(triggered, 1) << "a second Animate while running does nothing";

    // The first tick shows step 0, so three ticks reach step 2. Bar 0 has the target 1 and
    // therefore shows the ease itself, 8 x 0.0016 = 0.0128.
    FireTimer(*histogram);
    FireTimer(*histogram);
    FireTimer(*histogram);
    // Step 2: t = 0.2, e = 8 x 0.2^4.
    EXPECT_NEAR(histogram->GetValues()[0], 8.0f * 0.0016f, 1e-6f);
    // A change meanwhile becomes the bar's target and restarts the steps.
    mBuilder.SetValue(2, kFirstId + 1, 0.9f);
    EXPECT_EQ(histogram->GetAnimationStep(), 0);
    EXPECT_FLOAT_EQ(histogram->GetAnimationTargets()[1], 0.9f);
    int ticks = 0;
    // Only calls that returned true are counted; the call that ends the loop is not.
    while (FireTimer(*histogram))
        ++ticks;
    EXPECT_EQ(ticks, 11) << "the ease reaches 1 at the tenth tick, the eleventh finishes";
    EXPECT_FLOAT_EQ(histogram->GetValues()[0], 1.0f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[1], 0.9f);
    EXPECT_FLOAT_EQ(histogram->GetValues()[15], 1.0f / 16.0f);
}

TEST_F(HistogramTest, CreationErrors)
{
    EXPECT_EQ(ThrownMessage([&] { Make("bars-count=\"16\"", 12); }),
              "Histogram: The number of bars is different from the number of parameters");
    EXPECT_EQ(ThrownMessage([&] { Make("", 12); }),
              "Histogram: The number of bars is different from the number of parameters")
        << "16 bars by default";
    EXPECT_EQ(ThrownMessage([&] { Make("bars-count=\"4\"", 4); }), "<no exception>");
    // With neither a parameter nor a bar, the missing parameter is reported first. The case below
    // passes a parameter to get as far as the bars-count check.
    EXPECT_EQ(ThrownMessage([&] { Make("bars-count=\"0\"", 0); }), "No parameter passed to component: Harmonics");
    mXml = std::make_unique<XmlFromString>("<histogram bars-count=\"0\" param=\"Harmonic1\"/>");
    // Create hands over a raw pointer. The delete only runs if no exception comes, so a failing
    // expectation doesn't leak the histogram.
    EXPECT_EQ(ThrownMessage([&] { delete Histogram::Create(mXml->Root(), "Harmonics", mBuilder); }),
              "Histogram: bars-count must be at least 1 (0)");
    // The text is that of the standard library's number conversion, passed on without the
    // component's name.
    EXPECT_EQ(ThrownMessage([&] { Make("shift=\"phase\""); }), "stof");
}

} // namespace
