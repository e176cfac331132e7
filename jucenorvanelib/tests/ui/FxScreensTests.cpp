// The reverb room and the distortion curve over fake parameters: the room's
// rectangles by value table, its fill and outline by probe pixels, the drive
// factor table, the curve's direction and tiles by probe pixels, both
// following their parameters, and both painted and kept as snapshots.
#include "ImageProbes.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/DistortionScreen.h"
#include "widgets/ReverbScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kRoomId = 70;
constexpr int32_t kFillId = 71;
constexpr int32_t kDriveId = 72;

class FxScreensTest : public ::testing::Test {
  protected:
    FxScreensTest()
    {
        mBuilder.AddContinuous(kRoomId, "Reverb_Size", 1.0f);
        mBuilder.AddContinuous(kFillId, "Reverb_Fill", 0.0f);
        mBuilder.AddContinuous(kDriveId, "Dist_Drive", 0.0f);
    }
    template <typename Widget> std::unique_ptr<Widget> Make(const std::string& element)
    {
        mXml = std::make_unique<XmlFromString>(element);
        std::unique_ptr<Widget> widget(Widget::Create(mXml->Root(), "Screen", mBuilder));
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), widget.get(), mBuilder.GetContext());
        return widget;
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(FxScreensTest, ReverbBoxes)
{
    struct Case {
        int mWidth, mHeight;
        float mRoom;
        juce::Rectangle<int> mFront, mBack;
    };
    const std::vector<Case> cases = {
        {100, 50, 1.0f, {0, 5, 90, 45}, {19, 0, 81, 40}},
        // Room 0: half the widget, centred: gw 50, gh 25 at (25, 12).
        {100, 50, 0.0f, {25, 14, 45, 23}, {34, 12, 40, 20}},
        {200, 120, 0.5f, {25, 24, 135, 81}, {53, 15, 121, 72}},
    };
    for (const Case& c : cases) {
        const ReverbScreen::Box box = ReverbScreen::ComputeBox(c.mWidth, c.mHeight, c.mRoom);
        EXPECT_EQ(box.mFront, c.mFront) << c.mWidth << "x" << c.mHeight << " room " << c.mRoom;
        EXPECT_EQ(box.mBack, c.mBack) << c.mWidth << "x" << c.mHeight << " room " << c.mRoom;
    }
}

TEST_F(FxScreensTest, ReverbPainting)
{
    auto screen = Make<ReverbScreen>(R"(<reverb-screen x="0" y="0" w="100" h="50" color="ff40c0e0">
        <multiple_params param="Reverb_Size"/><multiple_params param="Reverb_Fill"/></reverb-screen>)");
    EXPECT_EQ(screen->GetColour(), juce::Colour(0xff40c0e0));
    EXPECT_TRUE(screen->ClicksOnMouseDown());
    // Fill 0: the outline only; the front's left edge is at x 0, its inside empty.
    juce::Image shot = screen->CreateSnapshot();
    WriteSnapshot(shot, "reverb_screen_outline");
    EXPECT_GT(shot.getPixelAt(0, 30).getAlpha(), 60) << "front's left edge";
    EXPECT_EQ(shot.getPixelAt(10, 30).getAlpha(), 0) << "inside the front, unfilled";
    EXPECT_GT(shot.getPixelAt(50, 0).getAlpha(), 60) << "back's top edge";

    // Fill 1: the inside at alpha 0.5 of the colour; the room follows its parameter.
    mBuilder.SetValue(2, kFillId, 1.0f);
    EXPECT_FLOAT_EQ(screen->GetFillAmount(), 1.0f);
    shot = screen->CreateSnapshot();
    WriteSnapshot(shot, "reverb_screen_filled");
    EXPECT_TRUE(Near(shot.getPixelAt(10, 30), juce::Colour(0xff40c0e0).withAlpha(0.5f), 6)) << "fill";
    mBuilder.SetValue(2, kRoomId, 0.0f);
    shot = screen->CreateSnapshot();
    EXPECT_EQ(shot.getPixelAt(10, 30).getAlpha(), 0) << "outside the smaller room";
    EXPECT_TRUE(Near(shot.getPixelAt(30, 30), juce::Colour(0xff40c0e0).withAlpha(0.5f), 6)) << "inside it";
    EXPECT_EQ(ThrownMessage([&] { ReverbScreen("One", juce::Colours::grey, &mBuilder, {kRoomId}); }),
              "ReverbScreen One: a room size and a fill amount parameter are needed");
}

TEST_F(FxScreensTest, DistortionDrive)
{
    struct Case {
        float mValue, mK;
    };
    const std::vector<Case> cases = {{0.0f, 1.0f},  {0.95f, 5.725f}, {1.0f, 6.0f}, {1.5f, 6.0f},
                                     {-0.2f, 1.0f}, {0.5f, 2.6f},    {0.25f, 1.65f}};
    for (const Case& c : cases)
        EXPECT_NEAR(DistortionScreen::DriveFactor(c.mValue), c.mK, 1e-5f) << c.mValue;
}

TEST_F(FxScreensTest, DistortionPainting)
{
    auto screen = Make<DistortionScreen>(
        R"(<distortion-screen x="0" y="0" w="120" h="80" param="Dist_Drive" bg-color="ff1c2630" fg-color="fff39c12"/>)");
    EXPECT_FLOAT_EQ(screen->GetLineWidth(), 3.0f);
    // k = 1: the curve starts near the bottom-left and ends near the top-right.
    EXPECT_GT(DistortionScreen::CurveY(0, 120, 80, 3.0f, 1.0f), 65.0f);
    EXPECT_LT(DistortionScreen::CurveY(119, 120, 80, 3.0f, 1.0f), 16.0f);
    EXPECT_NEAR(DistortionScreen::CurveY(60, 120, 80, 3.0f, 1.0f), 41.5f, 1e-4f) << "the middle";
    juce::Image shot = screen->CreateSnapshot();
    WriteSnapshot(shot, "distortion_screen_k1");
    const juce::Colour tile(0xff1c2630), curve(0xfff39c12);
    EXPECT_TRUE(Near(shot.getPixelAt(5, 5), tile)) << "top-left tile";
    EXPECT_TRUE(Near(shot.getPixelAt(115, 75), tile)) << "bottom-right tile";
    EXPECT_EQ(shot.getPixelAt(60, 10).getAlpha(), 0) << "the vertical gap";
    EXPECT_EQ(shot.getPixelAt(10, 40).getAlpha(), 0) << "the horizontal gap, left of the curve";
    const auto curveRow = [&](const juce::Image& image, int x) {
        for (int y = 0; y < image.getHeight(); ++y)
            if (Near(image.getPixelAt(x, y), curve, 40))
                return y;
        return -1;
    };
    const int leftK1 = curveRow(shot, 2);
    EXPECT_GT(leftK1, 60) << "bottom-left";
    EXPECT_LT(curveRow(shot, 117), 20) << "top-right";

    // Drive 1: k = 6, the curve flattens at the ends sooner: at column 20 it is already near the bottom.
    mBuilder.SetValue(2, kDriveId, 1.0f);
    EXPECT_FLOAT_EQ(screen->GetValue(), 1.0f);
    shot = screen->CreateSnapshot();
    WriteSnapshot(shot, "distortion_screen_k6");
    EXPECT_GT(curveRow(shot, 20), 70);
    EXPECT_LT(curveRow(shot, 100), 10);
}

} // namespace
