// The LFO display: its layout, the point that moves only when both LFOs
// changed, the trail that collapses after 50 timer ticks, the label angle and
// the trail's alphas, the unpainted centre cross, and the refusal of a node
// with fewer than four parameters.
#include "WendelSkinFixture.h"

#include "ImageProbes.h"
#include "UITestKit.h"

#include <cmath>

namespace {

using namespace Norvane::Test;

constexpr float kPi = 3.14159265358979f;

class GalaxyTest : public WendelSkin {
  protected:
    GalaxyScreen* BuildGalaxy(int size = 200)
    {
        EXPECT_TRUE(Build(Galaxy(size))) << mBuilder->GetErrorText();
        return dynamic_cast<GalaxyScreen*>(mBuilder->FindComponent("Galaxy"));
    }
};

TEST_F(GalaxyTest, LayoutFollowsTheHeight)
{
    GalaxyScreen* galaxy = BuildGalaxy(200);
    ASSERT_NE(galaxy, nullptr);
    EXPECT_FLOAT_EQ(galaxy->GetDotSize(), 2.0f);
    EXPECT_FLOAT_EQ(galaxy->GetMargin(), 8.0f);
    EXPECT_FLOAT_EQ(galaxy->GetInnerSize(), 184.0f);
    EXPECT_FLOAT_EQ(galaxy->GetOffsetX(), 16.0f);
    // The trail starts on the resting point.
    for (const float x : galaxy->GetHistoryX())
        EXPECT_FLOAT_EQ(x, 100.0f);
    galaxy->setSize(300, 100);
    EXPECT_FLOAT_EQ(galaxy->GetInnerSize(), 92.0f);
    EXPECT_FLOAT_EQ(galaxy->GetOffsetX(), 208.0f);
}

TEST_F(GalaxyTest, ThePointMovesOnlyWhenBothLfosChanged)
{
    GalaxyScreen* galaxy = BuildGalaxy(200);
    const std::vector<float> before = galaxy->GetHistoryX();
    // The horizontal LFO alone: nothing moves, the axes are not re-read, the countdown restarts.
    mBuilder->SetValue(1, kAxisY, 0.5f);
    for (int i = 0; i < 10; ++i)
        galaxy->RunTimerStep();
    mBuilder->SetValue(1, kLfoX, 0.75f);
    EXPECT_EQ(galaxy->GetHistoryX(), before);
    EXPECT_FLOAT_EQ(galaxy->GetX(), 0.5f);
    EXPECT_FLOAT_EQ(galaxy->GetAxisY(), 0.0f);
    EXPECT_EQ(galaxy->GetCountdown(), GalaxyScreen::kHistorySize);
    EXPECT_TRUE(galaxy->IsAnimating());

    // Then the vertical one: the point moves and the axes are read.
    mBuilder->SetValue(1, kLfoY, 0.25f);
    EXPECT_FLOAT_EQ(galaxy->GetX(), 0.75f);
    EXPECT_FLOAT_EQ(galaxy->GetY(), 0.75f);
    EXPECT_FLOAT_EQ(galaxy->GetAxisY(), 0.5f);
    EXPECT_FLOAT_EQ(galaxy->GetHistoryX().back(), 184.0f * 0.75f + 8.0f);
    EXPECT_FLOAT_EQ(galaxy->GetHistoryY().back(), 184.0f * 0.75f + 8.0f);
    EXPECT_FLOAT_EQ(galaxy->GetHistoryX()[GalaxyScreen::kHistorySize - 2], before.back());
}

TEST_F(GalaxyTest, TheTrailCollapsesAfterFiftyTicks)
{
    GalaxyScreen* galaxy = BuildGalaxy(200);
    for (int i = 1; i <= 5; ++i) {
        mBuilder->SetValue(1, kLfoX, 0.1f * static_cast<float>(i));
        mBuilder->SetValue(1, kLfoY, 0.9f - 0.1f * static_cast<float>(i));
    }
    const float newestX = galaxy->GetHistoryX().back();
    const float newestY = galaxy->GetHistoryY().back();
    ASSERT_NE(galaxy->GetHistoryX()[GalaxyScreen::kHistorySize - 2], newestX);
    for (int tick = 0; tick < GalaxyScreen::kHistorySize; ++tick)
        galaxy->RunTimerStep();
    for (int32_t i = 0; i < GalaxyScreen::kHistorySize; ++i) {
        EXPECT_FLOAT_EQ(galaxy->GetHistoryX()[static_cast<size_t>(i)], newestX) << i;
        EXPECT_FLOAT_EQ(galaxy->GetHistoryY()[static_cast<size_t>(i)], newestY) << i;
    }
    EXPECT_EQ(galaxy->GetCountdown(), 0);
    EXPECT_TRUE(galaxy->IsAnimating());
    galaxy->RunTimerStep();
    EXPECT_FALSE(galaxy->IsAnimating());
}

TEST_F(GalaxyTest, LabelsTurnWithTheAxesAndTheTrailFades)
{
    struct Case {
        float mAx, mAy, mAngle;
    };
    for (const Case& c : {Case{1.0f, 0.0f, 0.0f}, Case{0.0f, 1.0f, 1.5f * kPi}, Case{0.5f, 0.0f, kPi / 3.0f},
                          Case{0.5f, 0.5f, 2.0f * kPi - kPi / 3.0f}, Case{0.0f, 0.0f, 0.5f * kPi}})
        EXPECT_NEAR(GalaxyScreen::LabelAngle(c.mAx, c.mAy), c.mAngle, 1e-5f) << c.mAx << ", " << c.mAy;

    GalaxyScreen* galaxy = BuildGalaxy(200);
    // Axes at rest: "lfo 1 +" starts right of the centre, on its line.
    const float t = 0.5f * galaxy->GetInnerSize() - std::trunc(0.2f * galaxy->GetInnerSize());
    juce::Point<float> origin;
    galaxy->LabelTransform(t, GalaxyScreen::LabelAngle(1.0f, 0.0f)).transformPoint(origin.x, origin.y);
    EXPECT_NEAR(origin.x, 100.0f + t, 1e-4f);
    EXPECT_NEAR(origin.y, 100.0f, 1e-4f);
    // "lfo 2 +" a quarter turn back: above the centre.
    origin = {};
    galaxy->LabelTransform(t, -0.5f * kPi).transformPoint(origin.x, origin.y);
    EXPECT_LT(origin.y, 100.0f - t + 3.0f);

    EXPECT_FLOAT_EQ(GalaxyScreen::TrailAlpha(0), 0.0f);
    EXPECT_FLOAT_EQ(GalaxyScreen::TrailAlpha(24), 24.0f / 49.0f);
    EXPECT_FLOAT_EQ(GalaxyScreen::TrailAlpha(48), 48.0f / 49.0f);
    EXPECT_FLOAT_EQ(galaxy->TrailThickness(48), 48.0f * 2.0f / 49.0f);
}

TEST_F(GalaxyTest, TheCentreCrossStaysUnpainted)
{
    GalaxyScreen* galaxy = BuildGalaxy(200);
    juce::Image image = BlankImage(200, 200);
    {
        juce::Graphics g(image);
        galaxy->PaintComponent(g);
    }
    const juce::Colour background(0xff10141c);
    // Outside the axes' reach (above and left of the inner square): the cross is not painted.
    for (const auto& [x, y] : {std::pair{99, 2}, std::pair{100, 2}, std::pair{2, 99}, std::pair{2, 100}})
        EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{97, 2}, std::pair{102, 2}, std::pair{2, 97}, std::pair{2, 102}})
        EXPECT_TRUE(Near(image.getPixelAt(x, y), background)) << x << ", " << y;
    // The horizontal axis crosses the centre line in the axis colour.
    EXPECT_TRUE(Near(image.getPixelAt(150, 100), juce::Colour(0xff8fd0ff), 40));
}

TEST_F(GalaxyTest, ANodeNeedsFourParameters)
{
    const std::string three =
        "<multiple_params param=\"LFO1 Out\"/><multiple_params param=\"LFO2 Out\"/><multiple_params param=\"Axis X\"/>";
    EXPECT_FALSE(Build(Galaxy(200, three)));
    EXPECT_NE(mBuilder->GetErrorText().find("[GalaxyScreen] Galaxy needs 4 parameters"), std::string::npos)
        << mBuilder->GetErrorText();
}

} // namespace
