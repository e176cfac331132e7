// The keyboard level-scaling display and the segment meter built from
// fixture skins: the four shapes on each side, types without a shape, the
// break point's text, the parameter count; the meter's lit bars by value and
// its exclusive modes; and a rendered strip of both (PNG beside the program).
#include "OperonSkinFixture.h"

#include "LevelScalingDisplay.h"

#include <cmath>

namespace {

using namespace Norvane::Test;
using Norvane::Operon::OperonOriginalLevelScaling;
using Norvane::Operon::OperonVuMeter;

// The path's height at x, read from its flattened lines (NaN when it never
// reaches x).
float YAt(const juce::Path& path, float x)
{
    juce::PathFlatteningIterator it(path, {}, 0.05f);
    while (it.next()) {
        const float x1 = it.x1;
        const float x2 = it.x2;
        if ((x1 <= x && x <= x2) || (x2 <= x && x <= x1)) {
            if (x1 == x2)
                return it.y2;
            return it.y1 + (it.y2 - it.y1) * (x - x1) / (x2 - x1);
        }
    }
    return std::nanf("");
}

class DisplayTest : public OperonSkin {
  protected:
    void SetUp() override
    {
        OperonSkin::SetUp();
        AddParams();
    }
    void AddParams()
    {
        mBuilder->AddDiscrete(1, "Break", {"C1", "C2", "C3", "C4"});
        // Five items: the last one has no shape.
        mBuilder->AddDiscrete(2, "LeftType", {"0", "1", "2", "3", "4"});
        mBuilder->AddDiscrete(3, "RightType", {"0", "1", "2", "3", "4"});
        mBuilder->AddContinuous(4, "Level");
    }
    static std::string Scaling(const std::string& title, int x, int y)
    {
        return "<operonoriginallvlscl title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(y) +
               "\" w=\"200\" h=\"100\" bg-color=\"ff3c4454\" fg-color=\"ff8fd0ff\" text-color=\"ffd8dce4\""
               " fontsize=\"13\" bold=\"1\">" +
               Params({"Break", "LeftType", "RightType"}) + "</operonoriginallvlscl>";
    }
    static std::string Meter(const std::string& title, int x, const std::string& extra = {})
    {
        return "<operonvumeter title=\"" + title + "\" x=\"" + std::to_string(x) +
               "\" y=\"0\" w=\"30\" h=\"120\" bg-color=\"ff11141a\" fg-color=\"ff7fcf6a\" param=\"Level\" " + extra +
               "/>";
    }
    void SetType(int32_t id, int type) { mBuilder->SetValue(0, id, (static_cast<float>(type) + 0.5f) / 5.0f); }
};

TEST_F(DisplayTest, EachSideTakesItsFourShapes)
{
    ASSERT_TRUE(Build(Scaling("Scl", 0, 0))) << mBuilder->GetErrorText();
    auto* display = Component<OperonOriginalLevelScaling>("Scl");
    ASSERT_NE(display, nullptr);
    // Height at a quarter of the way to the centre: lines at 3/4 and 1/4 of
    // the height, ellipses at 1 - sqrt(3)/4 and sqrt(3)/4.
    const struct {
        int mType;
        float mY;
    } rows[] = {{0, 75.0f}, {1, 100.0f - 43.30127f}, {2, 43.30127f}, {3, 25.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mType);
        SetType(2, row.mType);
        SetType(3, row.mType);
        EXPECT_EQ(display->LeftType(), row.mType);
        EXPECT_EQ(display->RightType(), row.mType);
        const juce::Path path = display->CurvePath();
        EXPECT_NEAR(YAt(path, 50.0f), row.mY, 0.3f);
        EXPECT_NEAR(YAt(path, 150.0f), row.mY, 0.3f);
        EXPECT_NEAR(YAt(path, 100.0f), 50.0f, 0.3f);
        const float edge = row.mType >= 2 ? 0.0f : 100.0f;
        EXPECT_NEAR(path.getBounds().getX(), 0.0f, 0.01f);
        EXPECT_NEAR(path.getBounds().getRight(), 200.0f, 0.01f);
        EXPECT_NEAR(YAt(path, 0.0f), edge, 0.3f);
        EXPECT_NEAR(YAt(path, 200.0f), edge, 0.3f);
    }
    // A falling left side with a rising right one: top-left, centre, bottom-right.
    SetType(2, 2);
    SetType(3, 1);
    const juce::Path path = display->CurvePath();
    EXPECT_NEAR(YAt(path, 0.0f), 0.0f, 0.3f);
    EXPECT_NEAR(YAt(path, 100.0f), 50.0f, 0.3f);
    EXPECT_NEAR(YAt(path, 200.0f), 100.0f, 0.3f);
    // A type without a shape leaves the previous one.
    SetType(2, 4);
    SetType(3, 4);
    EXPECT_EQ(display->LeftType(), 2);
    EXPECT_EQ(display->RightType(), 1);
}

TEST_F(DisplayTest, TheBreakPointIsWrittenAndTheStrokeFollowsTheHeight)
{
    ASSERT_TRUE(Build(Scaling("Scl", 0, 0))) << mBuilder->GetErrorText();
    auto* display = Component<OperonOriginalLevelScaling>("Scl");
    mBuilder->SetValue(0, 1, 2.5f / 4.0f);
    EXPECT_EQ(display->GetText(), "C3");
    EXPECT_FLOAT_EQ(display->StrokeWidth(), 4.0f);
    display->setSize(400, 150);
    display->ResizeSmartComponent();
    EXPECT_FLOAT_EQ(display->StrokeWidth(), 6.0f);
}

TEST_F(DisplayTest, TheScalingNeedsExactlyThreeParameters)
{
    for (const auto& params : {Params({"Break", "LeftType"}), Params({"Break", "LeftType", "RightType", "Level"})}) {
        Reset();
        AddParams();
        EXPECT_FALSE(Build("<operonoriginallvlscl title=\"Scl\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">" + params +
                           "</operonoriginallvlscl>"));
        EXPECT_NE(mBuilder->GetErrorText().find("[Operon Orig Lvl Scl] Incorrect nb of parameters"), std::string::npos)
            << mBuilder->GetErrorText();
    }
}

TEST_F(DisplayTest, TheMeterLightsRoundedBarsAndRefusesExclusiveModes)
{
    ASSERT_TRUE(Build(Meter("Meter", 0))) << mBuilder->GetErrorText();
    auto* meter = Component<OperonVuMeter>("Meter");
    ASSERT_NE(meter, nullptr);
    const struct {
        float mValue;
        int mBars;
    } rows[] = {{0.0f, 0}, {0.03f, 0}, {0.04f, 1}, {0.5f, 8}, {0.7f, 11}, {1.0f, 15}};
    for (const auto& row : rows) {
        mBuilder->SetValue(0, 4, row.mValue);
        EXPECT_EQ(meter->LitBars(), row.mBars) << row.mValue;
    }

    Reset();
    AddParams();
    ASSERT_TRUE(Build(Meter("Peak", 0, "show-peak=\"1\""))) << mBuilder->GetErrorText();
    Reset();
    AddParams();
    EXPECT_FALSE(Build(Meter("Both", 0, "show-peak=\"1\" go-back-to-zero=\"1\"")));
    EXPECT_NE(mBuilder->GetErrorText().find("vumeter: go-back-to-zero and show-peak are exclusive."), std::string::npos)
        << mBuilder->GetErrorText();
}

TEST_F(DisplayTest, TheDisplaysRender)
{
    std::string components =
        "<smartcomponent title=\"Strip\" x=\"0\" y=\"0\" w=\"940\" h=\"140\" bg-color=\"ff181c24\">";
    for (int i = 0; i < 4; ++i)
        components += Scaling("Scl" + std::to_string(i), 10 + i * 210, 20);
    components += Meter("Meter", 860) + "</smartcomponent>";
    ASSERT_TRUE(Build(components, {}, 940, 140)) << mBuilder->GetErrorText();
    mBuilder->SetValue(0, 1, 2.5f / 4.0f);
    mBuilder->SetValue(0, 4, 0.6f);
    // Each display shows one left/right pair; they share the parameters, so
    // the pairs are set one display at a time through their own paint.
    UI::SmartComponent* strip = mBuilder->FindComponent("Strip");
    juce::Image image(juce::Image::ARGB, 940, 140, true);
    {
        juce::Graphics g(image);
        strip->paintEntireComponent(g, true);
        const int pairs[4][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
        for (int i = 0; i < 4; ++i) {
            SetType(2, pairs[i][0]);
            SetType(3, pairs[i][1]);
            auto* display = Component<OperonOriginalLevelScaling>("Scl" + std::to_string(i));
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(display->getPosition());
            g.reduceClipRegion(display->getLocalBounds());
            g.fillAll(juce::Colour(0xff181c24));
            display->paintEntireComponent(g, true);
        }
    }
    const juce::File png(std::string(PV_TEST_BINARY_DIR) + "/operon_displays.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    // The meter's lowest bar is lit in its colour, its top bar is not.
    const juce::Colour low = image.getPixelAt(875, static_cast<int>(0.975f * 120 - 0.95f * 120 / 30));
    const juce::Colour top = image.getPixelAt(875, static_cast<int>(0.975f * 120 - 0.95f * 120 * 29 / 30));
    EXPECT_GT(low.getGreen(), 150) << low.toString();
    EXPECT_LT(top.getGreen(), 60) << top.toString();
}

} // namespace
