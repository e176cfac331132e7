// The time rulers: creation and its errors, zoom bounds, the follower slot,
// drags in and below the band, the tick-step table and the band's painting;
// the synced ruler's labels, step levels, level choice by width, the
// controlled ruler's resolution table and its painting with grid lines.
#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/StepLevels.h"
#include "widgets/SyncedTimeRuler.h"
#include "widgets/TimeRuler.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

class TimeRulerTest : public ::testing::Test {
  protected:
    // Builds the ruler that the element's name asks for and returns it as W, or null when the made
    // object is not a W. The caller owns the result; the holder only refers to it, and a JUCE
    // component leaves its parent when it is deleted.
    template <typename W = TimeRuler>
    std::unique_ptr<W> Make(const std::string& element, int width = 400, int height = 40)
    {
        std::string placed = element;
        // Placement goes in before the first space, right after the element name, so the element
        // needs at least one attribute. "<timeruler max_time=..." becomes "<timeruler x=... h=...
        // max_time=...".
        placed.insert(placed.find(' '),
                      " x=\"0\" y=\"0\" w=\"" + std::to_string(width) + "\" h=\"" + std::to_string(height) + "\"");
        mXml = std::make_unique<XmlFromString>(placed);
        std::unique_ptr<SmartComponent> made;
        if (std::string(mXml->Root()->name()) == "timeruler")
            made.reset(TimeRuler::Create(mXml->Root(), "Ruler", mBuilder));
        else
            made.reset(SyncedTimeRulerControlled::Create(mXml->Root(), "Ruler", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), made.get(), mBuilder.GetContext());
        // The size has to be known before UpdateAfterChildrenLoading, which applies the default
        // zoom to the visible width and works out the band's share of the height.
        made->setBounds(0, 0, width, height);
        made->UpdateAfterChildrenLoading();
        mHolder.setSize(width, height);
        mHolder.addAndMakeVisible(*made);
        return std::unique_ptr<W>(dynamic_cast<W*>(made.release()));
    }
    // Runs only Create, without reading general attributes or placing the ruler, so a message can
    // come from nowhere else. The result "built" stands for no exception and matches none of the
    // expected errors.
    std::string CreateError(const std::string& element)
    {
        mXml = std::make_unique<XmlFromString>(element);
        try {
            std::unique_ptr<SmartComponent> made;
            if (std::string(mXml->Root()->name()) == "timeruler")
                made.reset(TimeRuler::Create(mXml->Root(), "Ruler", mBuilder));
            else
                made.reset(SyncedTimeRulerControlled::Create(mXml->Root(), "Ruler", mBuilder));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "built";
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
    juce::Component mHolder;
};

TEST_F(TimeRulerTest, CreationErrors)
{
    const struct {
        const char* mElement;
        const char* mError;
    } cases[] = {
        {R"(<timeruler ruler_height="20"/>)", "Time Ruler - undefined max time value"},
        {R"(<timeruler max_time="10"/>)", "Time Ruler - undefined ruler height"},
        {R"(<timeruler max_time="10" ruler_height="20" max-zoom-factor="4" min-time-interval="1"/>)",
         "TimeRuler 'Ruler': max-zoom-factor and min-time-interval are mutually exclusive."},
        {R"(<timeruler max_time="10" ruler_height="20" zoom_reset="yes"/>)",
         "Invalid argument for attribute zoom_reset in node timeruler: required 0 or 1 instead of : yes"},
        {R"(<syncedtimeruler length="16" resolution="16"/>)", "Time Ruler - undefined ruler height"},
        {R"(<syncedtimeruler ruler_height="20" resolution="16"/>)", "Synced Time Ruler - undefined length"},
        {R"(<syncedtimeruler ruler_height="20" length="16"/>)", "Synced Time Ruler - undefined resolution"},
        {R"(<syncedtimeruler ruler_height="20" length="16" resolution="5"/>)",
         "Synced Time Ruler - unsupported resolution 5 (4, 6, 8, 12, 16, 24 or 32)"},
        {R"(<syncedtimeruler ruler_height="20" length="16" resolution="0"/>)",
         "Synced Time Ruler - unsupported resolution 0 (4, 6, 8, 12, 16, 24 or 32)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreateError(c.mElement).rfind(c.mError, 0), 0u) << CreateError(c.mElement);
    // Compared whole: "stof" is the entire message that std::stof throws with in the GNU library
    // when the text holds no number.
    EXPECT_EQ(CreateError(R"(<timeruler max_time="ten" ruler_height="20"/>)"), "stof") << "not a number";
}

TEST_F(TimeRulerTest, ZoomBounds)
{
    auto ruler = Make(R"(<timeruler max_time="10" ruler_height="20" min-time-interval="0.5" default_zoom="0.5"/>)");
    // The bound follows from the shortest visible interval: 10 / 0.5 = 20. The band fraction below
    // is 20 of 40 pixels.
    EXPECT_EQ(ruler->GetMaxZoomFactor(), 20);
    EXPECT_FLOAT_EQ(ruler->GetDefaultZoom(), 1.0f) << "below 1 becomes 1";
    EXPECT_FLOAT_EQ(ruler->GetRulerFraction(), 0.5f);
    // ApplyZoom multiplies the present zoom and then limits it. From 1, a factor of 100 stops at
    // 20, making 400 * 20 = 8000 pixels; from there 0.001 gives 0.02, which is raised to 1.
    ruler->ApplyZoom(100.0f);
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 20.0f);
    EXPECT_EQ(ruler->getWidth(), 8000);
    ruler->ApplyZoom(0.001f);
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 1.0f);
    EXPECT_EQ(ruler->getWidth(), 400);
    EXPECT_EQ(ruler->getX(), 0);

    // A shorter time lowers the bound and the zoom with it.
    ruler->ApplyZoom(16.0f);
    // The bound becomes 4 / 0.5 = 8, and the present zoom of 16 has to come down with it, or the
    // ruler would show less than the minimum interval.
    ruler->SetMaxValue(4.0f);
    EXPECT_EQ(ruler->GetMaxZoomFactor(), 8);
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 8.0f);

    auto plain = Make(R"(<timeruler max_time="10" ruler_height="20" max-zoom-factor="4"/>)");
    plain->ApplyZoom(10.0f);
    EXPECT_FLOAT_EQ(plain->GetZoom(), 4.0f);

    // A ruler without a height yet takes its whole height as the band.
    mXml = std::make_unique<XmlFromString>(R"(<timeruler max_time="10" ruler_height="20"/>)");
    std::unique_ptr<TimeRuler> flat(TimeRuler::Create(mXml->Root(), "Flat", mBuilder));
    // Zero height would make the band fraction a division by zero; the expected answer is a
    // fraction of 1.
    flat->setBounds(0, 0, 100, 0);
    flat->UpdateAfterChildrenLoading();
    EXPECT_FLOAT_EQ(flat->GetRulerFraction(), 1.0f);
}

TEST_F(TimeRulerTest, FollowersAndResets)
{
    auto ruler = Make(R"(<timeruler max_time="10" ruler_height="20" zoom_reset="1" default_zoom="2"/>)");
    EXPECT_EQ(ruler->getWidth(), 800) << "the default zoom once the children are loaded";
    int emitted = 0;
    std::pair<double, double> last;
    const auto watch = WatchSignal<void(double, double)>(*ruler, "ZoomChanged", [&](double v, double s) {
        ++emitted;
        last = {v, s};
    });
    // The arguments are the visible share and the start, both as fractions of the whole: 400 / 0.5
    // = 800 pixels wide, shifted by 0.25 * 800 = 200 to the left. Emitting here would send linked
    // rulers round in a loop.
    ASSERT_TRUE(CallSlot<void(double, double)>(*ruler, "NewZoom", 0.5, 0.25));
    EXPECT_EQ(ruler->getWidth(), 800);
    EXPECT_EQ(ruler->getX(), -200);
    EXPECT_EQ(emitted, 0) << "a follower emits nothing";

    // A visible share of 0.25 means zoom 4, so 1600 pixels. It also becomes the new default, which
    // the double click below returns to.
    ASSERT_TRUE(CallSlot<void(double)>(*ruler, "AutoZoom", 0.25));
    EXPECT_EQ(ruler->getWidth(), 1600);
    EXPECT_EQ(ruler->getX(), 0);
    EXPECT_FLOAT_EQ(ruler->GetDefaultZoom(), 4.0f);

    ruler->ApplyZoom(2.0f);
    ruler->mouseDoubleClick(MakeMouseEvent(*ruler, {10, 10}));
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 4.0f) << "back to the default zoom";
    // Only the double click emits; ApplyZoom in code does not. The signal carries 1 / 4 = 0.25 as
    // the visible share and 0 as the start.
    EXPECT_EQ(emitted, 1);
    EXPECT_DOUBLE_EQ(last.first, 0.25);
    EXPECT_DOUBLE_EQ(last.second, 0.0);

    ruler->SetAutoZoomReset(true);
    int resets = 0;
    const auto resetWatch = WatchSignal<void()>(*ruler, "AutoZoomReset", [&] { ++resets; });
    ruler->ApplyZoom(2.0f);
    ruler->mouseDoubleClick(MakeMouseEvent(*ruler, {10, 10}));
    EXPECT_EQ(resets, 1);
    // The zoom is 4 * 2 = 8 and stays there. With automatic reset the double click only sends
    // AutoZoomReset and leaves the change to whoever listens.
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 8.0f) << "others reset it instead";

    // An outside resize keeps the zoom over the new visible width.
    ruler->ResetZoom(2.0f);
    // A size set from outside is taken as the new visible width, not as the zoomed one: 800
    // becomes visible, and zoom 2 widens the ruler to 1600.
    ruler->setSize(ruler->getWidth(), 60);
    EXPECT_EQ(ruler->GetVisibleWidth(), 800);
    EXPECT_EQ(ruler->getWidth(), 1600);
}

TEST_F(TimeRulerTest, Drags)
{
    auto ruler = Make(R"(<timeruler max_time="10" ruler_height="20"/>)");
    int emitted = 0;
    const auto watch = WatchSignal<void(double, double)>(*ruler, "ZoomChanged", [&](double, double) { ++emitted; });
    const auto drag = [&](juce::Point<int> at) { ruler->mouseDrag(MakeMouseEvent(*ruler, at, {}, 1, true)); };

    // Below the band nothing starts.
    ruler->mouseDown(MakeMouseEvent(*ruler, {100, 30}));
    drag({100, 38});
    EXPECT_EQ(emitted, 0);
    ruler->mouseUp(MakeMouseEvent(*ruler, {100, 38}));

    // In the band: under half its height only the signal, then zoom 1 % per pixel.
    ruler->mouseDown(MakeMouseEvent(*ruler, {100, 2}));
    // Six pixels down from y = 2 is less than half the band (10), so the zoom is left alone though
    // the signal is already sent.
    drag({100, 8});
    EXPECT_EQ(emitted, 1);
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 1.0f);
    // Reaches exactly 10 pixels. Zoom counts from here and not from the press, so it does not jump
    // when the threshold is passed.
    drag({100, 12});
    EXPECT_FLOAT_EQ(ruler->GetZoom(), 1.0f) << "the threshold step does not zoom";
    // Twenty pixels past the threshold at 1 % each give 1.2, so 480 pixels. To keep the pressed
    // point at 100 in place, the ruler moves to 100 - 100 * 1.2 = -20.
    drag({100, 32});
    EXPECT_NEAR(ruler->GetZoom(), 1.2f, 1e-5f);
    EXPECT_EQ(ruler->getWidth(), 480);
    EXPECT_EQ(ruler->getX(), -20) << "around the pressed point";
    ruler->mouseUp(MakeMouseEvent(*ruler, {100, 32}));

    // Horizontal movement scrolls and never leaves the parent uncovered.
    for (const int dx : {-30, -500, 900}) {
        ruler->mouseDown(MakeMouseEvent(*ruler, {200, 5}));
        ruler->mouseDrag(MakeMouseEvent(*ruler, {200 + dx, 6}, {}, 1, true));
        ruler->mouseUp(MakeMouseEvent(*ruler, {200 + dx, 6}));
        EXPECT_LE(ruler->getX(), 0) << dx;
        EXPECT_GE(ruler->getRight(), ruler->GetVisibleWidth()) << dx;
    }
    EXPECT_EQ(ruler->getX(), 0);
}

TEST(TimeRulerSteps, Table)
{
    const struct {
        float mLabelWidth, mPixelsPerUnit, mStep, mLabelStep;
        bool mSparse;
    } cases[] = {
        {60.0f, 80.0f, 0.5f, 1.0f, true},                                         // 800 pixels for 10
        {60.0f, 20.0f, 5.0f, 10.0f, false},                                       // 200 pixels for 10
        {20.0f, 1000.0f, 0.125f, 0.25f, false}, {60.0f, 0.01f, 1.0f, 1.0f, true}, // nothing qualifies
        {60.0f, 0.04f, 1000.0f, 1000.0f, true},
    };
    for (const auto& c : cases) {
        const TimeRuler::TickSteps steps = TimeRuler::ComputeTickSteps(c.mLabelWidth, c.mPixelsPerUnit);
        EXPECT_FLOAT_EQ(steps.mStep, c.mStep) << c.mPixelsPerUnit;
        EXPECT_FLOAT_EQ(steps.mLabelStep, c.mLabelStep) << c.mPixelsPerUnit;
        EXPECT_EQ(steps.mSparse, c.mSparse) << c.mPixelsPerUnit;
    }
    // Decimals follow the value: two by default, three when the value needs them, none for whole
    // numbers.
    EXPECT_EQ(TimeRuler::FormatTime(0.125f), "0.125");
    EXPECT_EQ(TimeRuler::FormatTime(0.5f), "0.50");
    EXPECT_EQ(TimeRuler::FormatTime(10.0f), "10");
}

TEST_F(TimeRulerTest, PaintsTheBand)
{
    auto ruler = Make(R"(<timeruler max_time="10" ruler_height="20" bg-color="ff202830" fg-color="ffe0e8f0"
                                    fontsize="11"/>)");
    const juce::Image picture = ruler->createComponentSnapshot(ruler->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "timeruler");
    const juce::Colour ground(0xff202830), fg(0xffe0e8f0);
    // Tick spacing depends on the width of a label in the font at hand, so the steps are computed
    // again here instead of fixing pixel columns that would change with the font. The scale is 400
    // pixels / 10 units = 40.
    const float labelWidth = std::ceil(ruler->GetFont().getStringWidthFloat("10.250000"));
    const TimeRuler::TickSteps steps = TimeRuler::ComputeTickSteps(labelWidth, 40.0f);
    // Every tick starts at the top; the band's last row under the ticks is ground.
    int ticks = 0;
    // Counts foreground pixels along row 1, so each tick must be one pixel wide and no label may
    // reach that high. The tick at the end value would fall on column 400, just outside the
    // picture; a step of 1 therefore gives 10 ticks, not 11.
    for (int x = 0; x < 400; ++x)
        ticks += Near(picture.getPixelAt(x, 1), fg) ? 1 : 0;
    EXPECT_EQ(ticks, static_cast<int>(10.0f / steps.mStep)) << "one per step below the end";
    EXPECT_TRUE(Near(picture.getPixelAt(0, 1), fg));
    EXPECT_TRUE(Near(picture.getPixelAt(static_cast<int>(steps.mStep * 40.0f), 2), fg));
    EXPECT_TRUE(Near(picture.getPixelAt(3, 1), ground));
    EXPECT_EQ(picture.getPixelAt(100, 30).getAlpha(), 0) << "nothing below the band";
}

TEST(SyncedTimeRulerLevels, LabelsAndLevels)
{
    const struct {
        int32_t mResolution, mStep;
        const char* mLabel;
        int32_t mLevel;
    } cases[] = {
        {16, 5, "1.2.2", 3}, {16, 16, "2", 0}, {16, 4, "1.2", 1}, {12, 3, "1.2", 1},   {12, 1, "1.1.2", 3},
        {24, 2, "1.1.2", 3}, {24, 1, "", 4},   {24, 6, "1.2", 1}, {8, 2, "1.2", 1},    {8, 3, "", 2},
        {4, 1, "1.2", 1},    {6, 3, "", 1},    {6, 1, "", 1},     {32, 4, "1.1.3", 3}, {32, 34, "2.1.2", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncedTimeRuler::FormatStepLabel(c.mStep, c.mResolution), c.mLabel)
            << c.mResolution << " step " << c.mStep;
        EXPECT_EQ(SyncedTimeRuler::StepLevel(c.mStep, c.mResolution), c.mLevel) << c.mResolution << " step " << c.mStep;
    }

    const struct {
        int32_t mResolution, mSteps, mWidth;
        StepLevelFlags mLevels;
    } ticks[] = {
        {16, 64, 600, {true, false, false, false, false}}, {16, 64, 685, {true, false, false, false, false}},
        {16, 64, 686, {true, true, false, false, false}},  {16, 64, 2743, {true, true, false, true, false}},
        {8, 16, 686, {true, true, true, false, false}},    {32, 32, 1400, {true, true, false, true, true}},
        {32, 32, 1000, {true, true, false, true, false}},
    };
    for (const auto& t : ticks) {
        StepLevelFlags levels{};
        ComputeStepTickLevels(levels, t.mResolution, t.mSteps, t.mWidth);
        EXPECT_EQ(levels, t.mLevels) << t.mResolution << " x " << t.mSteps << " on " << t.mWidth;
    }
    EXPECT_EQ(CountSubdivisionSteps(64, 16), 64);
    EXPECT_EQ(CountSubdivisionSteps(64, 12), 64);
    // Two steps make one sixteenth at 32 and at 24, and the half step left over from 33 is
    // dropped, giving 16. At 8 a step is longer than a sixteenth, so there are none.
    EXPECT_EQ(CountSubdivisionSteps(33, 32), 16);
    EXPECT_EQ(CountSubdivisionSteps(33, 24), 16);
    EXPECT_EQ(CountSubdivisionSteps(33, 8), 0);
}

TEST_F(TimeRulerTest, SyncedRulerFollowsItsWidth)
{
    auto ruler = Make<SyncedTimeRuler>(R"(<syncedtimeruler ruler_height="20" length="64" resolution="16"/>)", 600);
    EXPECT_FLOAT_EQ(ruler->GetMaxTime(), 64.0f);
    EXPECT_EQ(ruler->GetMaxZoomFactor(), 16);
    // Sixteen beats on 600 pixels are 37.5 apart, too close for the beat level to show.
    EXPECT_FALSE(ruler->GetTickLevels()[1]);
    // The small addition keeps float rounding from landing just below 686, which truncation would
    // turn into 685, one pixel short of the width where beats appear.
    ruler->ApplyZoom(686.0f / 600.0f + 1e-4f);
    EXPECT_EQ(ruler->getWidth(), 686);
    EXPECT_TRUE(ruler->GetTickLevels()[1]) << "zooming in shows the beats";
}

TEST_F(TimeRulerTest, ControlledRulerResolutions)
{
    mBuilder.AddDiscrete(7, "Rate", {"1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2", "1/1"}, 0.0f);
    auto ruler =
        Make<SyncedTimeRulerControlled>(R"(<syncedtimeruler ruler_height="20" length="128" param="Rate"/>)", 400);
    ASSERT_TRUE(ruler);
    // The starting value 0 selects "1/32", so the 128 steps of the element are four bars. That
    // number of bars is what stays fixed when the rate changes.
    EXPECT_EQ(ruler->GetResolution(), 32);
    EXPECT_FLOAT_EQ(ruler->GetMaxTime(), 128.0f);
    const struct {
        int32_t mIndex, mResolution;
        float mSteps;
    } cases[] = {{4, 8, 32.0f}, {2, 16, 64.0f}, {6, 4, 16.0f}, {8, 4, 16.0f} /* kept to the table */};
    for (const auto& c : cases) {
        // Aims at the middle of each ninth, away from the borders between items: index 4 gives 4.5
        // / 9 = 0.5.
        mBuilder.SetValue(2, 7, (static_cast<float>(c.mIndex) + 0.5f) / 9.0f);
        EXPECT_EQ(ruler->GetResolution(), c.mResolution) << c.mIndex;
        // Four bars at the new resolution: 4 * 8 = 32 steps, 4 * 16 = 64, 4 * 4 = 16. The zoom
        // bound must not move with them.
        EXPECT_FLOAT_EQ(ruler->GetMaxTime(), c.mSteps) << c.mIndex;
        EXPECT_EQ(ruler->GetMaxZoomFactor(), 32);
    }
}

TEST_F(TimeRulerTest, SyncedRulerPaintsTicksAndGrid)
{
    const std::string element = R"(<syncedtimeruler ruler_height="20" length="16" resolution="4"
                                   bg-color="ff202830" fg-color="ffe0e8f0" fontsize="11"/>)";
    auto ruler = Make<SyncedTimeRuler>(element, 720, 60);
    // Checked first because the pixel columns below rely on the beats being shown: 720 / 16 = 45
    // pixels per step, and at resolution 4 each step is a beat.
    ASSERT_TRUE(ruler->GetTickLevels()[1]);
    const juce::Image picture = ruler->createComponentSnapshot(ruler->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "syncedtimeruler");
    const juce::Colour fg(0xffe0e8f0);
    EXPECT_TRUE(Near(picture.getPixelAt(0, 2), fg)) << "bar tick";
    EXPECT_TRUE(Near(picture.getPixelAt(45, 2), fg)) << "beat tick at 45 pixels a step";
    // Row 40 lies below the 20-pixel band, where only grid lines are drawn. A bar is 4 * 45 = 180
    // pixels. The tolerance covers 8-bit alpha, in which one half has to become 127 or 128 of 255.
    EXPECT_NEAR(picture.getPixelAt(180, 40).getFloatAlpha(), 0.5f, 0.01f) << "bar grid line";
    EXPECT_NEAR(picture.getPixelAt(45, 40).getFloatAlpha(), 0.4f, 0.01f) << "beat grid line";
    // Column 22 is between the lines at 0 and 45, so it proves that the area under the band is
    // otherwise left transparent.
    EXPECT_EQ(picture.getPixelAt(22, 40).getAlpha(), 0);

    // A band as tall as the widget leaves no room for grid lines.
    auto full = Make<SyncedTimeRuler>(R"(<syncedtimeruler ruler_height="60" length="16" resolution="4"
                                          fg-color="ffe0e8f0"/>)",
                                      720, 60);
    const juce::Image band = full->createComponentSnapshot(full->getLocalBounds(), true, 1.0f);
    // Column 45 is a beat, where a grid line would show if one were drawn. No background colour is
    // set, so an untouched pixel keeps alpha 0.
    EXPECT_EQ(band.getPixelAt(45, 50).getAlpha(), 0);
    EXPECT_TRUE(Near(band.getPixelAt(0, 2), fg));
}

} // namespace
