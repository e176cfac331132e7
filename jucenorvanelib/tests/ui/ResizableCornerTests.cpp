// The resizable corner on a built skin: uniform and vertical resizing, the
// scaled minimum, the screen's bottom as the height limit, the scaled
// unlimited maximum, and following the parent's corner.
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/ResizableCornerComponent.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Each test gets a started GUI framework and a fresh builder. The skin puts a 16 x 16 corner flush
// with the lower right of a 1000 x 600 parent: 984 + 16 = 1000 and 584 + 16 = 600. Those two
// numbers are the base that every expected size below is worked out from.
class ResizableCornerTest : public ::testing::Test {
  protected:
    void SetUp() override { StartGuiFramework(); }
    void TearDown() override
    {
        // The builder has to go while the framework still runs. Left to the fixture's destructor,
        // it would be destroyed after TearDown and so after StopGuiFramework.
        mBuilder.reset();
        StopGuiFramework();
    }
    // The attributes are pasted into the corner's element as they stand. The result is null if no
    // component is titled Corner or if it has another type, and it is only good as long as the
    // current mBuilder.
    ResizableCornerComponent* Build(const std::string& attributes)
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="1000" h="600">
    <smartcomponent title="Top" x="0" y="0" w="1000" h="600">
      <resizablecornercomponent title="Corner" x="984" y="584" w="16" h="16" )" +
                                 attributes + R"(/>
    </smartcomponent>
  </components>
</rootnode>)";
        EXPECT_TRUE(mBuilder->BuildUI(mFolder.Write("corner_gui.xml", skin), "", true)) << mBuilder->GetErrorText();
        return dynamic_cast<ResizableCornerComponent*>(mBuilder->FindComponent("Corner"));
    }
    SmartComponent* Top() { return mBuilder->FindComponent("Top"); }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
};

TEST_F(ResizableCornerTest, UniformKeepsTheAspectAndTheCornerFollows)
{
    ResizableCornerComponent* corner = Build("mode=\"uniform\"");
    ASSERT_NE(corner, nullptr);
    corner->StartResize();
    // Only the width is dragged. The height follows from the starting aspect: 1100 * 600 / 1000 =
    // 660.
    corner->ResizeBy(100, 0);
    EXPECT_EQ(Top()->getBounds(), juce::Rectangle<int>(0, 0, 1100, 660));
    EXPECT_EQ(corner->getPosition(), juce::Point<int>(1100 - corner->getWidth(), 660 - corner->getHeight()));
}

TEST_F(ResizableCornerTest, ModesOtherThanTheTwoNamesResizeFreely)
{
    ResizableCornerComponent* corner = Build("mode=\"vertical\"");
    corner->StartResize();
    // In vertical mode the 100 across is ignored and only the 40 down counts: 600 + 40 = 640.
    corner->ResizeBy(100, 40);
    EXPECT_EQ(Top()->getBounds().getWidth(), 1000);
    EXPECT_EQ(Top()->getBounds().getHeight(), 640);

    // Replacing the builder destroys the first skin, so the old corner pointer must not be used
    // again before Build returns a new one.
    mBuilder = std::make_unique<SkinTestBuilder>();
    // The mode name is matched with its case. "Uniform" is not "uniform", so both axes move on
    // their own, to 1100 and 550.
    corner = Build("mode=\"Uniform\"");
    EXPECT_FALSE(corner->IsUniform());
    corner->StartResize();
    corner->ResizeBy(100, -50);
    EXPECT_EQ(Top()->getBounds().getWidth(), 1100);
    EXPECT_EQ(Top()->getBounds().getHeight(), 550);
}

TEST_F(ResizableCornerTest, LimitsScaleWithTheInterfaceAndSaturate)
{
    ResizableCornerComponent* corner = Build("min-width=\"800\"");
    // 1500 is 1.5 times the base width, so the minimum of 800 becomes 1200. The drag asks for 1500
    // - 600 = 900 and is held at 1200.
    Top()->setSize(1500, 600);
    corner->StartResize();
    corner->ResizeBy(-600, 0);
    EXPECT_EQ(Top()->getWidth(), 1200);

    // At twice the base width the unlimited maximum stays positive.
    Top()->setSize(2000, 600);
    corner->StartResize();
    EXPECT_GT(corner->GetConstraint().mMaxHeight, 0);
    // A maximum that had wrapped below zero would clamp the height; 600 + 100 = 700 shows that it
    // does not.
    corner->ResizeBy(0, 100);
    EXPECT_EQ(Top()->getHeight(), 700);
}

TEST_F(ResizableCornerTest, HeightStopsAtTheDisplaysUserArea)
{
    // The minimum is set higher than an ordinary display, so this also shows that the display's
    // bottom edge wins over the minimum height.
    ResizableCornerComponent* corner = Build("min-height=\"5000\"");
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    corner->StartResize();
    corner->ResizeBy(0, 100000);
    EXPECT_EQ(Top()->getHeight(), display->userArea.getBottom());
}

TEST(ResizableCornerConstrain, AspectFitsWithinTheLimits)
{
    ResizableCornerComponent::Constraint limits;
    limits.mAspect = 2.0;
    limits.mMaxHeight = 300;
    int width = 800, height = 500;
    // Width and height are passed in as the wanted size and changed in place. The height is cut
    // from 500 to 300, and the aspect of 2.0 then gives 300 * 2 = 600 for the width.
    ResizableCornerComponent::ConstrainSize(limits, {0, 0, 400, 200}, width, height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 300);
}

} // namespace
