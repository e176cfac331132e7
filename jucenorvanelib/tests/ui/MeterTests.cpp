// The level meter, the touch strip and the lamp over the fake parameter layer:
// the meter's decibel scale, its fall-back and peak animations tick by tick,
// the repaints and allocations of its ticks, strips and segmented peaks, its
// painting and creation errors; the ribbon's drag arithmetic, marker timeout
// and strips without travel; the lamp's two looks.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "RealTimeGuard.h"
#include "UIDrivers.h"

#include "widgets/Led.h"
#include "widgets/Ribbon.h"
#include "widgets/VuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kParam = 7;

SmartComponent* CreateMeter(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return VuMeter::Create(node, name, builder);
}
SmartComponent* CreateRibbon(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return Ribbon::Create(node, name, builder);
}
SmartComponent* CreateLed(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return Led::Create(node, name, builder);
}

// The amplitude whose meter position is p, on the top part of the scale (p >= 0.5).
float AmplitudeAt(float position)
{
    // Inverts the top part of the scale, position = 1 + 0.5 * log10(amplitude), where a factor of
    // ten in amplitude is half the meter. Position 0.6 gives 10^(-0.8), about 0.158, and 0.5 gives
    // 0.1. Below 0.5 the meter has other slopes, so this formula no longer fits there.
    return std::pow(10.0f, (position - 1.0f) / 0.5f);
}

class MeterTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        // Registered before any element is built, because the XML of the meters and lamps refers
        // to the parameter by its name, "Level".
        mBuilder.AddContinuous(kParam, "Level", 0.0f);
    }

    // The default place is an upright meter of 20 by 100, so one hundredth of the scale is one
    // pixel row in the picture tests.
    VuMeter& MakeMeter(const std::string& attributes, const std::string& place = "x=\"0\" y=\"0\" w=\"20\" h=\"100\"")
    {
        return Make<VuMeter>(CreateMeter, "<vumeter param=\"Level\" " + place + " " + attributes + "/>");
    }
    // As another writer (the processor's meter feed) sets it.
    void Feed(float amplitude) { mBuilder.SetValue(2, kParam, amplitude); }
};

// ---------------------------------------------------------------------------
// VU meter

TEST(VuMeterScale, PiecewiseDecibels)
{
    struct Case {
        float mAmplitude;
        float mPosition;
    };
    // The rows mark the bends of the scale: -20 dB sits at 0.5, -30 dB at 0.3, -40 dB at 0.15, -50
    // dB at 0.075 and -60 dB at 0.05. Zero and negative amplitudes, which have no logarithm, give
    // 0. An amplitude above 1 is not clamped: 2.0 gives 1 + 0.5 * 0.30103 = 1.1505.
    const std::vector<Case> cases = {
        {1.0f, 1.0f},  {0.1f, 0.5f},    {0.01f, 0.15f},          {0.0001f, 0.0f},      {0.0f, 0.0f},
        {-1.0f, 0.0f}, {0.001f, 0.05f}, {0.0031622776f, 0.075f}, {0.031622775f, 0.3f}, {2.0f, 1.1505150f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VuMeter::AmplitudeToPosition(c.mAmplitude), c.mPosition, 1e-5f) << c.mAmplitude;
}

TEST_F(MeterTest, DefaultMeterFallsBackToZero)
{
    VuMeter& meter = MakeMeter("");
    EXPECT_TRUE(meter.isTimerRunning());
    // The notification itself performs a fall step as well as taking the new level, so the level
    // reads 0.9 before any tick has run.
    Feed(1.0f);
    EXPECT_NEAR(meter.GetLevel(), 0.9f, 1e-6f) << "raised to 1, lowered by the fall step of 0.1";
    // Each tick raises the level to the parameter again and then lowers it by one step. While the
    // parameter stays at 1 the two cancel out, and the level does not sink below 0.9.
    for (int tick = 0; tick < 5; ++tick) {
        meter.Tick();
        EXPECT_NEAR(meter.GetLevel(), 0.9f, 1e-6f) << "held at 1.0";
    }
    Feed(0.0f);
    float expected = 0.8f;
    EXPECT_NEAR(meter.GetLevel(), expected, 1e-5f);
    // Comparing with 0.05 instead of 0 keeps the rounding left by repeated subtraction from adding
    // a turn. The loop runs eight times, from 0.8 down to about 0.
    while (expected > 0.05f) {
        meter.Tick();
        expected -= 0.1f;
        EXPECT_NEAR(meter.GetLevel(), expected, 1e-5f);
    }
    // The loop compares within a tolerance. These two further ticks must bring the level to
    // exactly zero and the countdown below zero, which is the resting state.
    meter.Tick();
    meter.Tick();
    EXPECT_EQ(meter.GetLevel(), 0.0f);
    EXPECT_LT(meter.GetCountdown(), 0) << "idle";
}

TEST_F(MeterTest, IdleTicksNeitherRepaintNorAllocate)
{
    VuMeter& meter = MakeMeter("bg-color=\"ff30c060\"");
    RepaintCounter& repaints = RepaintCounter::On(meter);
    // The countdown may start at 0 but not higher, so that the single tick below is enough to take
    // it negative.
    ASSERT_LT(meter.GetCountdown(), 1);
    meter.Tick();
    ASSERT_LT(meter.GetCountdown(), 0);
    // Drops the repaints caused by building the meter and by its first tick, so the count covers
    // the idle ticks alone.
    repaints.mCount = 0;
    // The loop goes through timerCallback, the entry JUCE itself calls, so the timer path is
    // measured as a whole.
    const long allocations = AllocationsOf([&] {
        for (int tick = 0; tick < 100; ++tick)
            meter.timerCallback();
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(repaints.mCount, 0);

    Feed(0.0f);
    EXPECT_EQ(repaints.mCount, 0) << "a notification that leaves the level as it was";
    Feed(1.0f);
    EXPECT_EQ(repaints.mCount, 1);
    repaints.mCount = 0;
    // The tick raises to 1 and falls back to 0.9, the same level as after the notification. The
    // repaint must depend on the level that results, not on the steps in between.
    meter.Tick();
    EXPECT_EQ(repaints.mCount, 0) << "held at the same shown level";
}

TEST_F(MeterTest, AMeterAtRestStopsTickingUntilALevelComes)
{
    // Runs the same life cycle in the fall-back mode and in the peak mode. With a tick of 40 ms,
    // the 80 ms of hold and 80 ms of fall are two ticks each, so 40 ticks are plenty for either.
    for (const char* mode : {"", "show-peak=\"1\" time-show-peak=\"80\" time-to-zero=\"80\""}) {
        SCOPED_TRACE(mode);
        VuMeter& meter = MakeMeter(mode);
        Feed(1.0f);
        EXPECT_TRUE(meter.isTimerRunning());
        Feed(0.5f);
        for (int tick = 0; tick < 40; ++tick)
            meter.Tick();
        EXPECT_TRUE(meter.isTimerRunning()) << "a level above zero keeps the meter ticking";
        Feed(0.0f);
        // Leaves the loop as soon as the timer stops, since a stopped timer would deliver no more
        // ticks. The level and the peak must therefore be at zero by the time the meter stops
        // itself.
        for (int tick = 0; tick < 40 && meter.isTimerRunning(); ++tick)
            meter.Tick();
        EXPECT_EQ(meter.GetLevel(), 0.0f);
        EXPECT_EQ(meter.GetPeakLevel(), 0.0f);
        EXPECT_FALSE(meter.isTimerRunning()) << "nothing left to move";
        Feed(0.0f);
        EXPECT_FALSE(meter.isTimerRunning()) << "a zero changes nothing";
        Feed(1.0f);
        EXPECT_TRUE(meter.isTimerRunning());
        // One bound serves both modes: the fall-back mode reads 0.9 after its first step, and the
        // peak mode shows the parameter's own level.
        EXPECT_GT(meter.GetLevel(), 0.5f);
    }
}

TEST_F(MeterTest, StripFramesRepaintOnlyOnAFrameChange)
{
    mPictures->WriteStrip("vu.png", 11, 10, 50);
    // Fall-back is switched off explicitly because a meter without mode attributes has it on. With
    // neither mode there is nothing to animate and no timer is started.
    VuMeter& meter = MakeMeter("fg-image=\"vu.png\" image-nb=\"11\" go-back-to-zero=\"0\"");
    EXPECT_FALSE(meter.isTimerRunning()) << "neither mode: the meter follows notifications only";
    RepaintCounter& repaints = RepaintCounter::On(meter);
    Feed(AmplitudeAt(0.5f));
    EXPECT_EQ(meter.GetLevelFrame(), 5) << "frame 6";
    // The number of repaints for a real frame change is left open. The exact claim is the zero
    // further down, for a move within one frame.
    EXPECT_GE(repaints.mCount, 1);
    repaints.mCount = 0;
    Feed(AmplitudeAt(0.52f));
    EXPECT_EQ(meter.GetLevelFrame(), 5);
    EXPECT_EQ(repaints.mCount, 0) << "the level moved inside the frame shown";
    Feed(1.0f);
    // GetLevelFrame counts from 0 while the strip's colours count from 1, so a full level is index
    // 10 and is drawn in FrameColour(11).
    EXPECT_EQ(meter.GetLevelFrame(), 10) << "frame 11";

    const juce::Image picture = Snapshot(meter);
    EXPECT_TRUE(Near(picture.getPixelAt(5, 25), PictureTree::FrameColour(11), 4));
}

TEST_F(MeterTest, ModesAndTheirTimers)
{
    // The hold test counts 400 ms as ten ticks, so a tick is 40 ms. A fall of 30 ms is over within
    // one step, and that step is already taken by the notification.
    VuMeter& fast = MakeMeter("time-to-zero=\"30\"");
    Feed(1.0f);
    EXPECT_EQ(fast.GetLevel(), 0.0f) << "a fall shorter than a tick shows nothing";

    // Setting show-peak to 0 by hand gives a meter in neither mode, although go-back-to-zero is
    // not mentioned. Its level is then the plain scale position, 0.5 for an amplitude of 0.1, with
    // no fall step taken off.
    VuMeter& following = MakeMeter("show-peak=\"0\"");
    EXPECT_FALSE(following.isTimerRunning());
    Feed(0.1f);
    EXPECT_NEAR(following.GetLevel(), 0.5f, 1e-6f);

    // The conflict needs both attributes written out: show-peak="1" alone is accepted by the peak
    // tests and replaces the fall-back.
    EXPECT_EQ(MakeError(CreateMeter, "<vumeter param=\"Level\" go-back-to-zero=\"1\" show-peak=\"1\"/>"),
              "vumeter: go-back-to-zero and show-peak are exclusive.");
    // The two messages differ by image-nb: without it the file is looked up as a single image,
    // with it as a strip.
    EXPECT_EQ(MakeError(CreateMeter, "<vumeter param=\"Level\" fg-image=\"none.png\"/>"),
              "Can't find image none.png for vumeter W");
    EXPECT_EQ(MakeError(CreateMeter, "<vumeter param=\"Level\" fg-image=\"none.png\" image-nb=\"4\"/>"),
              "Can't find image strip none.png for vumeter W");
}

TEST_F(MeterTest, PeakHoldsThenFallsToTheBar)
{
    VuMeter& meter = MakeMeter("show-peak=\"1\" time-show-peak=\"400\" time-to-zero=\"160\" bg-color=\"ffe0e0e0\"");
    // The jump to 1 starts the hold. The drop to 0.1 right after it moves the bar at once but
    // leaves the peak where it was.
    Feed(1.0f);
    EXPECT_NEAR(meter.GetPeakLevel(), 1.0f, 1e-6f);
    Feed(0.1f);
    EXPECT_NEAR(meter.GetLevel(), 0.5f, 1e-6f) << "the bar follows the parameter";
    std::vector<float> peaks;
    for (int tick = 0; tick < 30; ++tick) {
        meter.Tick();
        peaks.push_back(meter.GetPeakLevel());
    }
    // The hold counts from the jump: ten ticks, of which two have passed.
    for (int tick = 0; tick < 7; ++tick)
        EXPECT_NEAR(peaks[tick], 1.0f, 1e-6f) << "holding, tick " << tick;
    EXPECT_LT(peaks[7], 1.0f) << "falling after the hold";
    EXPECT_NEAR(peaks.back(), 0.5f, 1e-4f) << "down to the bar";
    // The peak must not rise again while it falls; the small margin only absorbs float rounding.
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LE(peaks[i], peaks[i - 1] + 1e-6f);

    // The bar at 0.5 covers the rows from 50 down in a meter of 100. Row 30 lies above it, where a
    // marker still on its way down would show.
    const juce::Image picture = Snapshot(meter);
    EXPECT_TRUE(picture.getPixelAt(10, 30).isTransparent()) << "the peak has reached the bar: no marker";
}

TEST_F(MeterTest, TwoFrameStripDrawsItsSecondFrameAsThePeak)
{
    mPictures->WriteStrip("two.png", 2, 20, 100);
    VuMeter& meter = MakeMeter("fg-image=\"two.png\" image-nb=\"2\" show-peak=\"1\"");
    // The peak is set first, then the level drops while the peak is still held. AmplitudeAt ends
    // at 0.5, so the second amplitude inverts the part from -40 to -30 dB, position = 0.75 + 0.3 *
    // log10(amplitude). For 0.3 that gives 10^(-1.5), about 0.0316.
    Feed(AmplitudeAt(0.6f));
    Feed(std::pow(10.0f, (0.3f - 0.75f) / 0.3f));
    ASSERT_NEAR(meter.GetLevel(), 0.3f, 1e-4f);
    ASSERT_NEAR(meter.GetPeakLevel(), 0.6f, 1e-4f);
    EXPECT_EQ(meter.GetPeakFrame(), 1);
    EXPECT_EQ(meter.GetLevelFrame(), 0);
    const juce::Image picture = Snapshot(meter);
    // Top, middle and bottom rows all show frame 2, so the peak frame covers the whole height and
    // not just the part above the bar.
    for (const int y : {0, 50, 99})
        EXPECT_TRUE(Near(picture.getPixelAt(10, y), PictureTree::FrameColour(2), 4)) << "y " << y;
}

TEST_F(MeterTest, SegmentedPeakStripWithOverlap)
{
    mPictures->WriteStrip("vu.png", 4, 20, 56);
    mPictures->WriteStrip("peak.png", 3, 20, 20);
    VuMeter& meter =
        MakeMeter("fg-image=\"vu.png\" image-nb=\"4\" peak-image=\"peak.png\" peak-image-overlap=\"2\" show-peak=\"1\"",
                  "x=\"0\" y=\"0\" w=\"20\" h=\"56\"");
    const std::vector<VuMeter::PeakSegment>& segments = meter.GetPeakSegments();
    ASSERT_EQ(segments.size(), 3u);
    // Neighbouring segments share 2 pixels, so they stand 20 - 2 = 18 apart, and three of them
    // fill 20 + 2 * 18 = 56, the meter's height. Segment 0 is the lowest, at 56 - 20 = 36, and the
    // last one starts at the top. Offsets and sizes are kept as fractions of the height.
    const float offsets[] = {36.0f / 56.0f, 18.0f / 56.0f, 0.0f};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(segments[k].mOffset, offsets[k], 1e-6f) << k;
        EXPECT_NEAR(segments[k].mSize, 20.0f / 56.0f, 1e-6f) << k;
        EXPECT_TRUE(segments[k].mImage.isValid());
    }
    Feed(1.0f);
    Feed(0.0f);
    // Four bar frames give the peak the indices 0 to 3. The full peak, index 3, belongs to segment
    // 2, which is drawn from frame 3 of the peak strip.
    ASSERT_EQ(meter.GetPeakFrame(), 3);
    const juce::Image picture = Snapshot(meter);
    WriteSnapshot(picture, "vumeter_segmented_peak");
    // The top segment covers rows 0 to 19. Row 5 lies inside it, while row 40 lies outside and
    // shows the bar strip, whose level has gone to zero.
    EXPECT_TRUE(Near(picture.getPixelAt(10, 5), PictureTree::FrameColour(3), 4)) << "segment 2 at the top";
    EXPECT_TRUE(Near(picture.getPixelAt(10, 40), PictureTree::FrameColour(1), 4)) << "the bar's frame 1 below";
}

TEST_F(MeterTest, BarsFillFromTheirOrigin)
{
    const juce::Colour green(0xff30c060);
    // Without the fall-back no step is taken off, so an amplitude of 0.1 fills exactly half: rows
    // 50 to 99, growing up from the bottom edge.
    VuMeter& vertical = MakeMeter("go-back-to-zero=\"0\" bg-color=\"ff30c060\"");
    Feed(0.1f);
    const juce::Image up = Snapshot(vertical);
    EXPECT_TRUE(up.getPixelAt(10, 40).isTransparent());
    EXPECT_TRUE(Near(up.getPixelAt(10, 60), green));
    EXPECT_EQ(InkBounds(up), juce::Rectangle<int>(0, 50, 20, 50));

    VuMeter& across =
        MakeMeter("go-back-to-zero=\"0\" horizontal=\"1\" bg-color=\"ff30c060\"", "x=\"0\" y=\"0\" w=\"200\" h=\"10\"");
    Feed(0.01f);
    // An amplitude of 0.01 is position 0.15, and 0.15 * 200 = 30 pixels. One pixel is allowed for
    // the edge of the fill.
    const juce::Rectangle<int> bar = InkBounds(Snapshot(across));
    EXPECT_EQ(bar.getHeight(), 10);
    EXPECT_NEAR(bar.getWidth(), 30, 1) << "0.15 of the width";
}

// ---------------------------------------------------------------------------
// Ribbon

class RibbonTest : public MeterTest {
  protected:
    // A width of 0 leaves the image attribute present but empty, which still builds a ribbon.
    // Leaving the attribute out is an error, as the last ribbon test shows.
    Ribbon& MakeRibbon(int markerWidth)
    {
        std::string image;
        if (markerWidth > 0)
            image = mPictures->WritePng("marker.png", markerWidth, 30, juce::Colour(0xffffc040));
        // Uses the id that SetUp registered as "Level", under the name the ribbon's XML asks for.
        // Value() looks up by the id, so it reads this parameter.
        mBuilder.AddContinuous(kParam, "Bend", 0.5f);
        return Make<Ribbon>(CreateRibbon, "<ribbon param=\"Bend\" x=\"0\" y=\"0\" w=\"200\" h=\"30\" image=\"" +
                                              std::string(markerWidth > 0 ? "marker.png" : "") + "\"/>");
    }
    // Reads the parameter layer and not the ribbon, so the tests see what was really written.
    float Value() { return mBuilder.Find(kParam)->mValue; }
};

TEST_F(RibbonTest, DragsAroundThePressPoint)
{
    Ribbon& ribbon = MakeRibbon(20);
    ribbon.mouseDown(MakeMouseEvent(ribbon, {50, 10}));
    ribbon.mouseDrag(MakeMouseEvent(ribbon, {140, 10}));
    // The marker's left edge can travel 200 - 20 = 180 pixels, and a drag changes the value by its
    // distance over twice that. From 50 to 140 gives 0.5 + 90 / 360 = 0.75.
    EXPECT_FLOAT_EQ(Value(), 0.75f);
    ribbon.mouseDrag(MakeMouseEvent(ribbon, {0, 10}));
    // The pointer is limited to 0 to 180, while the press point stays at 50. At 0 the value is 0.5
    // - 50 / 360 = 130 / 360. At 199, held to 180, it is 0.5 + 130 / 360 = 310 / 360.
    EXPECT_NEAR(Value(), 130.0f / 360.0f, 1e-6f) << "the pointer is held to the travel";
    ribbon.mouseDrag(MakeMouseEvent(ribbon, {199, 10}));
    EXPECT_FLOAT_EQ(Value(), 310.0f / 360.0f);
    EXPECT_TRUE(ribbon.IsMarkerShown());
    ribbon.mouseUp(MakeMouseEvent(ribbon, {199, 10}));
    // Letting go writes the middle value back, wherever the pointer was, and the marker is still
    // drawn afterwards.
    EXPECT_FLOAT_EQ(Value(), 0.5f);

    const juce::Image picture = Snapshot(ribbon);
    EXPECT_EQ(InkBounds(picture), juce::Rectangle<int>(50, 0, 20, 30)) << "0.5 sits at the press point";
}

TEST_F(RibbonTest, MarkerTimesOutAndTheDragRecentres)
{
    Ribbon& ribbon = MakeRibbon(20);
    ribbon.mouseDown(MakeMouseEvent(ribbon, {50, 10}));
    ribbon.mouseDrag(MakeMouseEvent(ribbon, {60, 10}));
    ASSERT_TRUE(ribbon.isTimerRunning());
    EXPECT_EQ(ribbon.getTimerInterval(), 1000);
    // Fires the callback by hand, so the test does not wait for the second to pass.
    ASSERT_TRUE(FireTimer(ribbon));
    EXPECT_FALSE(ribbon.IsMarkerShown());
    EXPECT_FALSE(ribbon.isTimerRunning());
    EXPECT_TRUE(InkBounds(Snapshot(ribbon)).isEmpty());
    ribbon.mouseDrag(MakeMouseEvent(ribbon, {90, 10}));
    // The timeout drops the press point, and the next drag counts from the middle of the travel,
    // 180 / 2 = 90. Had the press at 50 still applied, the value would be 0.5 + 40 / 360, about
    // 0.61.
    EXPECT_FLOAT_EQ(Value(), 0.5f) << "measured from the middle of the travel";
}

TEST_F(RibbonTest, WithoutTravelNothingIsWritten)
{
    // A marker as wide as the strip leaves a travel of 0, by which no distance can be divided. The
    // second pass has no marker image at all.
    for (const int marker : {200, 0}) {
        SCOPED_TRACE(marker);
        NewGround();
        Ribbon& ribbon = MakeRibbon(marker);
        // Forgets edits made while the ribbon was set up, so those counted below come from the
        // mouse.
        mBuilder.mEdits.clear();
        ribbon.mouseDown(MakeMouseEvent(ribbon, {50, 10}));
        ribbon.mouseDrag(MakeMouseEvent(ribbon, {120, 10}));
        EXPECT_TRUE(mBuilder.mEdits.empty());
        ribbon.mouseUp(MakeMouseEvent(ribbon, {120, 10}));
        // The release still sends the middle value, exactly once, even though the drag wrote
        // nothing.
        ASSERT_EQ(mBuilder.mEdits.size(), 1u);
        EXPECT_FLOAT_EQ(mBuilder.mEdits[0].mValue, 0.5f);
    }
    EXPECT_EQ(MakeError(CreateRibbon, "<ribbon param=\"Bend\"/>"), "Attribute (image) required not defined");
    EXPECT_EQ(MakeError(CreateRibbon, "<ribbon param=\"Bend\" image=\"gone.png\"/>"),
              "Can't find image gone.png for ribbon W");
}

// ---------------------------------------------------------------------------
// LED

TEST(LedAlpha, FollowsTheValue)
{
    EXPECT_EQ(Led::InnerAlpha(0.0f), 0);
    EXPECT_EQ(Led::InnerAlpha(-0.5f), 0);
    // 0.5 * 255 = 127.5 is cut down to 127, not rounded up. Values outside 0 to 1 are held to the
    // ends.
    EXPECT_EQ(Led::InnerAlpha(0.5f), 127);
    EXPECT_EQ(Led::InnerAlpha(1.0f), 255);
    EXPECT_EQ(Led::InnerAlpha(3.0f), 255);
    // NaN needs a rule of its own, since converting it to an integer is undefined in C++. It
    // counts as off.
    EXPECT_EQ(Led::InnerAlpha(std::nanf("")), 0);
}

TEST_F(MeterTest, LedDrawsTwoDiscsOnceNotified)
{
    Led& led = Make<Led>(CreateLed, "<led param=\"Level\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" bg-color=\"ff202020\" "
                                    "fg-color=\"ffff3020\"/>");
    // Both colours are set in the XML, yet the lamp stays blank until a notification arrives.
    // Feeding any value, even 0, is what makes it draw.
    EXPECT_TRUE(InkBounds(Snapshot(led)).isEmpty()) << "nothing before the first value";
    Feed(1.0f);
    const juce::Image lit = Snapshot(led);
    WriteSnapshot(lit, "led_lit");
    EXPECT_EQ(InkBounds(lit), juce::Rectangle<int>(0, 0, 20, 20));
    // The inner disc of 14 from (3, 3): inside at 4 and 15, the outer ring at 2 and 17.
    const juce::Colour red(0xffff3020);
    const juce::Colour ring(0xff202020);
    // The points lie close to the edge of the inner disc, where smoothing mixes both colours,
    // hence the wide tolerance of 40.
    for (const int at : {4, 15}) {
        EXPECT_TRUE(Near(lit.getPixelAt(at, 10), red, 40)) << at;
        EXPECT_TRUE(Near(lit.getPixelAt(10, at), red, 40)) << at;
    }
    for (const int at : {2, 17}) {
        EXPECT_TRUE(Near(lit.getPixelAt(at, 10), ring, 40)) << at;
        EXPECT_TRUE(Near(lit.getPixelAt(10, at), ring, 40)) << at;
    }
    Feed(0.0f);
    EXPECT_TRUE(Near(Snapshot(led).getPixelAt(10, 10), juce::Colour(0xff202020))) << "off: the outer disc shows";
}

TEST_F(MeterTest, LedImageOpacityFollowsTheValue)
{
    mPictures->WritePng("lamp.png", 10, 10, juce::Colours::white);
    Led& led = Make<Led>(CreateLed, "<led param=\"Level\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" image=\"lamp.png\"/>");
    Feed(0.5f);
    const juce::Colour pixel = Snapshot(led).getPixelAt(10, 10);
    // Half of 255 lies between 127 and 128, and the margin of 2 accepts either rounding. The
    // picture is 10 by 10, so a copy at its own size in the corner would end at pixel 9 and leave
    // (10, 10) empty.
    EXPECT_NEAR(pixel.getAlpha(), 128, 2);
    EXPECT_EQ(MakeError(CreateLed, "<led param=\"Level\" image=\"gone.png\"/>"), "Can't find image gone.png for Led W");
}

} // namespace
