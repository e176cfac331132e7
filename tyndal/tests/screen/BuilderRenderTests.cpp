// The screen's element hook: the five names build their widgets, any other
// name (also in another letter case) ends the skin build with the framework's
// error, and a node without title is refused. The five widgets together on
// one screen render to a PNG beside the test program.
#include "TyndalSkinFixture.h"

#include "AdditiveWaveformDisplay.h"
#include "KeyboardRangeSelector.h"
#include "KeyboardRuler.h"
#include "TimeSliceLine.h"
#include "TimeSliceSelector.h"

#include "math/mapping/PotardMappingUtils.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace {

using namespace Norvane::Test;
namespace Tyndal = Norvane::Tyndal;

// Covers two separate refusals: a titled element whose name is unknown, and a known element
// without a title. The title is looked up before the name is compared, so the elements in the loop
// carry one in order to reach the name comparison.
TEST_F(TyndalSkin, OtherNamesAndLetterCasesFailWithTheFrameworksError)
{
    // Four names differ from a real one only in letter case, "kbdrulers" has one letter too many,
    // and "ruler" lacks the start.
    for (const char* name : {"KbdRuler", "KBDRULER", "additivewaveformdisplay", "TimeSliceLine", "kbdrulers", "ruler"}) {
        SCOPED_TRACE(name);
        // The hook is asked for the name and builds nothing.
        Reset({name});
        // The bound parameter exists, so a missing binding cannot be the cause of the failed
        // build.
        mBuilder->AddContinuous(1, "P");
        EXPECT_FALSE(Build(std::string("<") + name + " title=\"X\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" param=\"P\"/>"));
        EXPECT_NE(mBuilder->GetErrorText().find("Node not existing"), std::string::npos) << mBuilder->GetErrorText();
    }
    Reset();
    mBuilder->AddContinuous(1, "P");
    // The name is right this time, so the error must come from the title check and has to mention
    // the attribute.
    EXPECT_FALSE(Build("<AdditiveWaveformDisplay x=\"0\" y=\"0\" w=\"10\" h=\"10\" param=\"P\"/>"));
    EXPECT_NE(mBuilder->GetErrorText().find("title"), std::string::npos) << mBuilder->GetErrorText();
}

// All five widgets on one panel, with values that exercise every part of their drawing.
class ScreenRender : public TyndalSkin {
  protected:
    void SetUp() override
    {
        // The base fixture goes first, as everything below works on its mBuilder.
        TyndalSkin::SetUp();
        // Key k has id 1 + k. The id blocks in this method are spaced so that they don't overlap,
        // and the test below addresses parameters by these numbers.
        for (int k = 0; k < 128; ++k)
            mBuilder->AddContinuous(1 + k, "Key" + std::to_string(k));
        for (int i = 0; i < 4; ++i)
            AddSteps(200 + i, "Corner" + std::to_string(i), 128);
        for (int j = 0; j < 24; ++j) {
            mBuilder->AddContinuous(300 + j, "Amp" + std::to_string(j + 1));
            mBuilder->AddContinuous(330 + j, "Phase" + std::to_string(j + 1));
        }
        // 1/12 is the normalised position of step 1 when 13 steps run from 0 to 12.
        AddSteps(400, "Partial", 13, 1.0f / 12.0f);
        AddSteps(401, "SliceSel", 51);
        // Each run needs consecutive ids, because the skin binds just its first member, such as
        // SliceOn0, and the selector computes the other flag ids by adding the slice number.
        for (int s = 0; s < 51; ++s) {
            mBuilder->AddDiscrete(500 + s, "SliceOn" + std::to_string(s), {"off", "on"});
            mBuilder->AddContinuous(600 + s, "Delay" + std::to_string(s)).mMapping =
                Norvane::MappingTools::Mapping(0.0f, 10.0f);
            mBuilder->AddContinuous(700 + s, "Time" + std::to_string(s)).mMapping =
                Norvane::MappingTools::Mapping(0.0f, 10.0f);
        }
        // One data parameter for each of 51 slices times 12 partials: ids 1000 to 1611, which stay
        // below the next block at 1700.
        for (int i = 0; i < 51 * 12; ++i)
            mBuilder->AddData(1000 + i, "Frame" + std::to_string(i), 448);
        for (int p = 0; p < 12; ++p) {
            mBuilder->AddContinuous(1700 + p, "PlaySlice" + std::to_string(p + 1));
            mBuilder->AddContinuous(1720 + p, "PlayFrac" + std::to_string(p + 1));
            mBuilder->AddContinuous(1740 + p, "PartialSel" + std::to_string(p + 1));
        }
    }
    static std::string Screen()
    {
        std::vector<std::string> keys;
        for (int k = 0; k < 128; ++k)
            keys.push_back("Key" + std::to_string(k));
        // The rulers take the 128 keys first and the four corners after them, so the order of this
        // list matters.
        std::vector<std::string> ruler = keys;
        for (int i = 0; i < 4; ++i)
            ruler.push_back("Corner" + std::to_string(i));
        // All 24 amplitudes come before the 24 phases, although their ids lie in two separate
        // blocks; the binding goes by name.
        std::vector<std::string> wave;
        for (int j = 1; j <= 24; ++j)
            wave.push_back("Amp" + std::to_string(j));
        for (int j = 1; j <= 24; ++j)
            wave.push_back("Phase" + std::to_string(j));
        // The order inside each Params list is part of the binding: the selector, for example,
        // takes SliceSel as the selection and SliceOn0 as the first flag. Both rulers bind the
        // same parameters and differ in style, so the test can drive them with the same values.
        return R"(<smartcomponent title="Screen" x="0" y="0" w="1280" h="400" bg-color="ff14161c">
  <AdditiveWaveformDisplay title="Wave" x="20" y="16" w="600" h="150" bg-color="ff1c2028" fg-color="ff60ffa0">)" +
               Params(wave) + R"(</AdditiveWaveformDisplay>
  <timesliceline title="Line" x="660" y="60" w="600" h="60" max_time="30">)" +
               Params({"Partial", "SliceSel", "SliceOn0", "Delay0", "Time0", "Frame0", "PlaySlice1", "PlayFrac1",
                       "PartialSel1"}) +
               R"(</timesliceline>
  <timesliceselector title="Sel" x="1180" y="16" w="60" h="28" text-color="ffe0e4ec" fontsize="16" bg-color="ff262c38">)" +
               Params({"SliceSel", "SliceOn0"}) + R"(</timesliceselector>
  <kbdrangeselector title="Range" x="0" y="190" w="1280" h="80" fg-color="ffffa040">)" +
               Params({"Corner0", "Corner1", "Corner2", "Corner3"}) + R"(</kbdrangeselector>
  <kbdruler title="Ruler" x="0" y="280" w="1280" h="50" bg-color="ff101018" fg-color="ff40e0ff" keyboard_height="0.4">)" +
               Params(ruler) + R"(</kbdruler>
  <kbdruler title="Velocity" x="0" y="340" w="1280" h="50" bg-color="ff101018" fg-color="ffff70c0" style="velocity">)" +
               Params(ruler) + R"(</kbdruler>
</smartcomponent>)";
    }
};

TEST_F(ScreenRender, AllWidgetsRenderWithoutBlankAreas)
{
    // The test can't go on without the components, so a failed build stops it here and prints the
    // builder's error.
    ASSERT_TRUE(Build(Screen(), 1280, 400)) << mBuilder->GetErrorText();
    auto* wave = Component<Tyndal::AdditiveWaveformDisplay>("Wave");
    auto* line = Component<Tyndal::TimeSliceLine>("Line");
    auto* range = Component<Tyndal::KeyboardRangeSelector>("Range");
    auto* ruler = Component<Tyndal::KeyboardRuler>("Ruler");
    auto* velocity = Component<Tyndal::KeyboardRuler>("Velocity");
    // Stops before a null pointer is used; a wrong widget type or title shows up here.
    ASSERT_TRUE(wave && line && range && ruler && velocity && Component<Tyndal::TimeSliceSelector>("Sel"));
    // A bright sawtooth-like partial set.
    for (int j = 0; j < 6; ++j)
        Set(300 + j, 1.0f / static_cast<float>(j + 1));
    // Four slices with delays.
    const float delays[] = {0.0f, 0.2f, 0.0f, 0.1f};
    const float times[] = {0.0f, 0.3f, 0.4f, 0.5f};
    // Starts at 1, so slice 0 keeps its delay and time untouched; the first entry of both arrays
    // is just a filler that keeps the index equal to the slice number.
    for (int s = 1; s < 4; ++s) {
        Set(600 + s, delays[s]);
        Set(700 + s, times[s]);
    }
    // Turns on slices 0 to 3 and leaves the other flags alone, which is where the count of 4
    // points below comes from.
    for (int s = 0; s < 4; ++s)
        Set(500 + s, 1.0f);
    // 1/51 is the lower edge of the second of 51 equal parts. The added 0.001 keeps float rounding
    // from landing below that edge: 51 times the sum is about 1.051.
    Set(1700, 1.0f / 51.0f + 0.001f);
    Set(1720, 0.4f);
    EXPECT_EQ(line->GetPointCount(), 4);
    // A zone from key 36 to 84 with fades.
    const int corners[] = {36, 48, 72, 84};
    // A corner has 128 steps, so key k sits at k / 127; key 36 becomes about 0.283. The corners
    // are set from the lowest to the highest: the fades run from 36 to 48 and from 72 to 84.
    for (int i = 0; i < 4; ++i)
        Set(200 + i, static_cast<float>(corners[i]) * (1.0f / 127.0f));
    // Key ids start at 1, hence 1 + k; this touches nine keys, 48 to 72.
    for (int k = 48; k <= 72; k += 3)
        Set(1 + k, 0.8f);
    // Announces an edit of Corner1 before its value changes, then moves that corner from key 48 to
    // 50.
    CallSlot<void(int)>(*ruler, "kbdruler_beginEdit", 201);
    Set(201, 50.0f / 127.0f);
    // Runs over the whole keyboard with rising values and replaces the 0.8 set above on keys 54,
    // 63 and 72.
    for (int k = 0; k < 128; k += 9)
        Set(1 + k, static_cast<float>(k) / 127.0f);
    // The edit has to begin before the value is set: the velocity ruler then highlights the key
    // the edited corner stands on, here 45.
    CallSlot<void(int)>(*velocity, "kbdruler_beginEdit", 200);
    Set(200, 45.0f / 127.0f);
    EXPECT_EQ(velocity->GetHighlightedKey(), 45);

    UI::SmartComponent* screen = mBuilder->FindComponent("Screen");
    ASSERT_NE(screen, nullptr);
    // At scale 1.0 one image pixel equals one component unit, so the widgets' bounds inside the
    // screen can be used directly as pixel coordinates below.
    const juce::Image shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 1.0f);
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/tyndal_screen.png");
    // A JUCE file stream appends to an existing file, so a picture from an earlier run has to go
    // first.
    png.deleteFile();
    {
        // The block ends the stream's life and so flushes the PNG before the pixel checks; the
        // picture is there to look at even when one of them fails.
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
    }
    // Every widget drew something other than the panel's background.
    const juce::Colour panel(0xff14161cu);
    for (const juce::Rectangle<int> area :
         {wave->getBounds(), line->getBounds(), range->getBounds(), ruler->getBounds(), velocity->getBounds()}) {
        int drawn = 0;
        // Looks at every second pixel in both directions, one in four: the 600 by 60 line area
        // gives 300 * 30 = 9000 samples.
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                drawn += shot.getPixelAt(x, y) != panel ? 1 : 0;
        EXPECT_GT(drawn, 50) << area.toString();
    }
    // The waveform stays inside its own area: its edge rows show the background.
    EXPECT_EQ(shot.getPixelAt(wave->getX() + 300, wave->getY()), juce::Colour(0xff1c2028u));
}

} // namespace

namespace {

// The shipped screen over a parameter table with the content file's names,
// the runs the time-slice line reads laid out consecutively, under strict
// parameter names: every bound name must exist.
class ShippedSkin : public TyndalSkin {
  protected:
    void SetUp() override
    {
        TyndalSkin::SetUp();
        mBuilder->mStrictNames = true;
        // The curve is fetched by its registry key and shared by all the delay and time mappings
        // below; the registry keeps owning it.
        Norvane::MappingTools::IPotardMapping* curve =
            Norvane::MappingTools::GetPotardMapping("TyndalTable(Tyndal30_000)");
        // Counts up through the parameters whose ids don't matter to the widgets. The order still
        // counts for the test: coefficient and phase alternate from id 2, so PartialCCoeff_k has
        // id 2 * k.
        int32_t id = 1;
        mBuilder->AddContinuous(id++, "OverallVolume", 1.0f);
        for (int k = 1; k <= 24; ++k) {
            mBuilder->AddContinuous(id++, "PartialCCoeff_" + std::to_string(k));
            mBuilder->AddContinuous(id++, "PartialCPhase_" + std::to_string(k));
        }
        for (const char* name : {"PartialKBDEnvStart", "PartialKBDEnvIn", "PartialKBDEnvOut", "PartialKBDEnvEnd",
                                 "PartialXFadeStart", "PartialXFadeIn", "PartialXFadeOut", "PartialXFadeEnd"})
            AddSteps(id++, name, 128);
        for (int k = 0; k < 128; ++k)
            mBuilder->AddContinuous(id++, "TyndalKeyVelocity " + std::to_string(k));
        AddSteps(id++, "PartialSelected", 13, 1.0f / 12.0f);
        AddSteps(kFrameSelected, "FrameSelected", 51);
        // The three runs start 100 apart and hold 51 ids each, so they stay consecutive without
        // touching.
        for (int f = 0; f <= 50; ++f) {
            mBuilder->AddDiscrete(kEnable + f, "FrameEnable " + std::to_string(f), {"Off", "On"});
            mBuilder->AddContinuous(kDelay + f, "FrameDelay " + std::to_string(f)).mMapping =
                Norvane::MappingTools::Mapping(0.0f, 30.0f, 4, -1, curve);
            mBuilder->AddContinuous(kTime + f, "FrameSpliceTime " + std::to_string(f)).mMapping =
                Norvane::MappingTools::Mapping(0.0f, 30.0f, 4, -1, curve);
        }
        for (int p = 1; p <= 12; ++p) {
            // The frames of one partial lie side by side, 51 per partial: partial 2, frame 3 has
            // id 4000 + 51 + 3 = 4054.
            for (int f = 0; f <= 50; ++f)
                mBuilder->AddData(4000 + 51 * (p - 1) + f, "Partial " + std::to_string(p) + " Frame " + std::to_string(f),
                                  448);
            mBuilder->AddContinuous(5000 + p - 1, "PartialPlayFrame " + std::to_string(p));
            mBuilder->AddContinuous(5100 + p - 1, "PartialPlayFraction " + std::to_string(p));
            mBuilder->AddContinuous(5200 + p - 1, "PartialFrameSelected " + std::to_string(p));
        }
    }
    static constexpr int32_t kFrameSelected = 2999;
    static constexpr int32_t kEnable = 3000;
    static constexpr int32_t kDelay = 3100;
    static constexpr int32_t kTime = 3200;
};

TEST_F(ShippedSkin, BuildsAndRenders)
{
    // Loads the skin from the resource folder; with strict names a single parameter missing from
    // SetUp fails the build.
    ASSERT_TRUE(mBuilder->BuildUI(std::string(PV_DATA_RESOURCES) + "/Tyndal Zorv_gui.xml", "", true))
        << mBuilder->GetErrorText();
    auto* line = Component<Tyndal::TimeSliceLine>("Tyndal Slices");
    auto* wave = Component<Tyndal::AdditiveWaveformDisplay>("Tyndal Waveform");
    ASSERT_TRUE(line && wave && Component<Tyndal::KeyboardRuler>("Tyndal Keys") &&
                Component<Tyndal::KeyboardRangeSelector>("Tyndal Zone") &&
                Component<Tyndal::TimeSliceSelector>("Tyndal Slice"));
    // The line reads its times through the delay parameter's table curve.
    const Norvane::MappingTools::IPotardMapping* curve = line->GetTimeMapping().mCurve;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetName(), "TyndalTable(Tyndal30_000)");
    // A few slices: 1 s and 2 s apart, the second with a 0.5 s delay.
    Set(kTime + 1, curve->ValueToPosition(1.0f));
    Set(kDelay + 2, curve->ValueToPosition(0.5f));
    Set(kTime + 2, curve->ValueToPosition(1.5f));
    for (int f = 0; f <= 2; ++f)
        Set(kEnable + f, 1.0f);
    ASSERT_EQ(line->GetPointCount(), 3);
    const int w = line->getWidth();
    // The line spans 30 s, so 1 s lies a thirtieth of its width from the left edge.
    EXPECT_EQ(Tyndal::TimeSliceLine::Centre(*line->GetPoint(1)), static_cast<int>(std::lround(w / 30.0f)));
    EXPECT_NEAR(line->GetSliceTime(2).mDelay, 0.5f, 1e-4f);
    // Dragging a point writes the time through the curve.
    const int to = Tyndal::TimeSliceLine::Centre(*line->GetPoint(1)) + 20;
    line->DragPoint(line->GetPoint(1), to);
    // Turns the pixel back into seconds: at a width of 600, pixel 40 would be 2 s. The point must
    // also stay exactly where it was dropped, although its time went through the curve and back.
    EXPECT_NEAR(curve->PositionToValue(Value(kTime + 1)), static_cast<float>(to) * 30.0f / static_cast<float>(w), 1e-3f);
    EXPECT_EQ(Tyndal::TimeSliceLine::Centre(*line->GetPoint(1)), to);
    // Ids 2, 4 and so on to 12 are the first six coefficients; the phases between them are left
    // alone.
    for (int k = 0; k < 6; ++k)
        Set(2 + 2 * k, 1.0f / static_cast<float>(k + 1));
    // Looked up by name because the counter in SetUp handed out these ids.
    Set(mBuilder->FindId("PartialKBDEnvIn"), 40.0f / 127.0f);
    Set(mBuilder->FindId("PartialKBDEnvOut"), 80.0f / 127.0f);
    Set(mBuilder->FindId("PartialKBDEnvEnd"), 100.0f / 127.0f);
    Set(mBuilder->FindId("PartialXFadeEnd"), 1.0f);
    Set(mBuilder->FindId("PartialXFadeOut"), 1.0f);
    Set(mBuilder->FindId("TyndalKeyVelocity 60"), 0.7f);

    UI::SmartComponent* root = &mBuilder->mView;
    // The view needs its size before the snapshot, which covers the same 1000 by 532 area.
    root->setSize(1000, 532);
    const juce::Image shot = root->createComponentSnapshot(juce::Rectangle<int>(0, 0, 1000, 532), true, 1.0f);
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/tyndal_shipped_screen.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
}

} // namespace
