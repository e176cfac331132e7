// The step slider: a continuous parameter and a child count that differs from
// the items fail with their messages, a press on a step child selects that
// step, the style is always a horizontal bar, and the frame spans from the
// first child to the current one.
#include "WendelSkinFixture.h"

#include "ImageProbes.h"
#include "UIDrivers.h"

namespace {

using namespace Norvane::Test;

class StepSliderTest : public WendelSkin {
  protected:
    StepSlider* BuildSteps()
    {
        EXPECT_TRUE(Build(Steps("Osc Octave", 4))) << mBuilder->GetErrorText();
        return dynamic_cast<StepSlider*>(mBuilder->FindComponent("Steps"));
    }
    static void Press(UI::SmartComponent& child, juce::Point<int> at)
    {
        child.mouseDown(MakeMouseEvent(child, at));
        child.mouseUp(MakeMouseEvent(child, at));
    }
};

TEST_F(StepSliderTest, ParameterAndChildrenMustMatch)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {Steps("Osc Level", 4), "[StepSlider] The assigned parameter is not discrete"},
        {Steps("Osc Wave", 4), "[StepSlider] The nb discrete values of the parameter and the nb of children are not equal"},
    };
    for (const auto& [skin, message] : cases) {
        Reset();
        EXPECT_FALSE(Build(skin));
        EXPECT_NE(mBuilder->GetErrorText().find(message), std::string::npos) << mBuilder->GetErrorText();
    }
    Reset();
    EXPECT_TRUE(Build(Steps("Osc Wave", 5))) << mBuilder->GetErrorText();
}

TEST_F(StepSliderTest, PressingAStepSelectsIt)
{
    StepSlider* steps = BuildSteps();
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->GetStyle(), Norvane::JuceNorvaneLib::kHorizontalBar);
    for (const int step : {2, 0, 3, 1}) {
        auto* child = steps->GetChildComponentAt(static_cast<unsigned>(step));
        ASSERT_NE(child, nullptr);
        mBuilder->mEdits.clear();
        Press(*child, {30, 11});
        EXPECT_FLOAT_EQ(Value(kSteps), static_cast<float>(step) / 3.0f) << step;
        EXPECT_EQ(steps->GetCurrentStep(), step);
        // One edit gesture around the write.
        ASSERT_FALSE(mBuilder->mEdits.empty());
        EXPECT_EQ(mBuilder->mEdits.front().mKind, FakeEdit::kBeginEdit);
        EXPECT_EQ(mBuilder->mEdits.back().mKind, FakeEdit::kEndEdit);
    }
}

TEST_F(StepSliderTest, TheFrameSpansFromTheFirstStepToTheCurrentOne)
{
    StepSlider* steps = BuildSteps();
    for (const int step : {0, 2, 3}) {
        mBuilder->SetValue(1, kSteps, static_cast<float>(step) / 3.0f);
        const juce::Rectangle<float> frame = steps->GetFrameBounds();
        EXPECT_FLOAT_EQ(frame.getX(), 0.0f);
        EXPECT_FLOAT_EQ(frame.getY(), 4.0f);
        EXPECT_FLOAT_EQ(frame.getRight(), static_cast<float>(40 * (step + 1))) << step;
        EXPECT_FLOAT_EQ(frame.getBottom(), 30.0f);
    }
    // Painted in the border colour up to the last step's right edge.
    juce::Image image = BlankImage(160, 30);
    {
        juce::Graphics g(image);
        steps->PaintOverChildren(g);
    }
    EXPECT_TRUE(Near(image.getPixelAt(159, 15), juce::Colour(0xffe6d45a), 60));
    EXPECT_TRUE(Near(image.getPixelAt(0, 15), juce::Colour(0xffe6d45a), 60));
    EXPECT_EQ(image.getPixelAt(80, 15).getAlpha(), 0);
}

} // namespace
