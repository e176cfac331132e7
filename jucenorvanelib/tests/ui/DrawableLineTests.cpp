// The line drawable: end points kept as fractions of the component, the arrow
// attributes, what an unset colour draws, and the area checks.
#include "ImageProbes.h"
#include "UITestKit.h"

#include "DeclarativeUI/DrawableLine.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// One line in a 200 x 100 component is shared by the helpers: Read stores attributes into mLine
// and Paint draws it at its current size. MID lets a coordinate be given by name.
class DrawableLineTest : public ::testing::Test {
  protected:
    DrawableLineTest() : mLine("L")
    {
        mContext.mNumericConstants = {{"MID", 50}};
        // Reading needs the component's size to turn pixels into fractions; without it the reader
        // throws, as FailuresLeaveTheLineUnchanged shows.
        mLine.SetSize(200, 100);
    }

    void Read(const std::string& attributes)
    {
        mXml = std::make_unique<XmlFromString>("<line " + attributes + "/>");
        DrawableLine::GetDrawableLineAttribute(mXml->Root(), mLine, mContext);
    }
    juce::Image Paint()
    {
        juce::Image image = BlankImage(mLine.mAreaWidth, mLine.mAreaHeight);
        juce::Graphics g(image);
        mLine.Draw(g);
        return image;
    }

    UIBuilderContext mContext;
    DrawableLine mLine;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(DrawableLineTest, PointsFollowTheComponent)
{
    Read(R"(x1="0" x2="200" y1="MID" y2="MID" line-color="ff00ff00" line-thickness="2")");
    // Each x is divided by the width and each y by the height: x2 is 200 / 200 = 1 and MID is 50 /
    // 100 = 0.5.
    EXPECT_FLOAT_EQ(mLine.mRelX1, 0.0f);
    EXPECT_FLOAT_EQ(mLine.mRelX2, 1.0f);
    EXPECT_FLOAT_EQ(mLine.mRelY1, 0.5f);
    EXPECT_FLOAT_EQ(mLine.mRelY2, 0.5f);
    EXPECT_FLOAT_EQ(mLine.mThickness, 2.0f);
    EXPECT_FALSE(mLine.mArrow);

    mLine.SetSize(400, 100);
    const juce::Image image = Paint();
    // A thickness of 2 centred on y 50 covers rows 49 and 50. The end point kept as 1.0 now falls
    // at x 400, and the thickness has not grown with the width.
    EXPECT_EQ(InkBounds(image), juce::Rectangle<int>(0, 49, 400, 2));
    EXPECT_TRUE(Near(image.getPixelAt(0, 49), juce::Colour(0xff00ff00)));
    EXPECT_TRUE(Near(image.getPixelAt(399, 50), juce::Colour(0xff00ff00)));
}

TEST_F(DrawableLineTest, PointsAreTruncatedTowardsZero)
{
    Read(R"(x1="10.9" x2="-10.9" y1="10.9" y2="-10.9")");
    // Truncation turns 10.9 into 10 and -10.9 into -10, where rounding down would give -11. The
    // fractions are then 10 / 200 for x and 10 / 100 for y.
    EXPECT_FLOAT_EQ(mLine.mRelX1, 10.0f / 200.0f);
    EXPECT_FLOAT_EQ(mLine.mRelX2, -10.0f / 200.0f);
    EXPECT_FLOAT_EQ(mLine.mRelY1, 0.1f);
    EXPECT_FLOAT_EQ(mLine.mRelY2, -0.1f);
}

TEST_F(DrawableLineTest, ArrowNeedsBothSizes)
{
    Read(R"(x1="0" x2="200" y1="50" y2="50" arrow-width="10" arrow-length="20" line-color="ffffffff")");
    EXPECT_TRUE(mLine.mArrow);
    // The two sizes use different sides of the component: the width is 10 / 200 = 0.05 and the
    // length 20 / 100 = 0.2. At 400 x 200 they become 20 and 40.
    EXPECT_FLOAT_EQ(mLine.mArrowWidth, 0.05f);
    EXPECT_FLOAT_EQ(mLine.mArrowLength, 0.2f);
    mLine.SetSize(400, 200);
    const juce::Rectangle<int> ink = InkBounds(Paint());
    EXPECT_NEAR(ink.getHeight(), 20, 1) << "the head is 20 wide at 400 x 200";
    EXPECT_EQ(ink.getRight(), 400);
    // 40 long: the head's full width is reached 40 pixels before the tip.
    const juce::Image image = Paint();
    // The head narrows evenly from its base at x 360 to the tip at 400. Near 361 it is still about
    // 19 high, and near 390 a quarter of its length is left, so about 5.
    EXPECT_GT(InkBounds(image.getClippedImage({361, 0, 2, 200})).getHeight(), 16);
    EXPECT_LT(InkBounds(image.getClippedImage({390, 0, 2, 200})).getHeight(), 8);

    // A fresh line is needed because mLine already has its arrow set.
    DrawableLine plain("P");
    plain.SetSize(200, 100);
    XmlFromString widthOnly(R"(<line x1="0" x2="200" y1="50" y2="50" arrow-width="10"/>)");
    DrawableLine::GetDrawableLineAttribute(widthOnly.Root(), plain, mContext);
    EXPECT_FALSE(plain.mArrow);
    XmlFromString lengthOnly(R"(<line x1="0" x2="200" y1="50" y2="50" arrow-length="10"/>)");
    DrawableLine::GetDrawableLineAttribute(lengthOnly.Root(), plain, mContext);
    EXPECT_FALSE(plain.mArrow);
}

TEST_F(DrawableLineTest, WithoutColourNothingShows)
{
    Read(R"(x1="0" x2="200" y1="0" y2="100" line-thickness="5")");
    // Even a thick diagonal leaves no ink, so no default colour steps in when line-color is
    // absent.
    EXPECT_TRUE(InkBounds(Paint()).isEmpty());
}

TEST_F(DrawableLineTest, FailuresLeaveTheLineUnchanged)
{
    EXPECT_EQ(ThrownMessage([&] { Read(R"(x1="0" x2="200" y1="50")"); }),
              "Norvane::JuceNorvaneLib::DrawableLine::GetDrawableLineAttribute: Attribute (y2) required not defined");
    // Storing x2 as it was read would have left 200 / 200 = 1 here.
    EXPECT_FLOAT_EQ(mLine.mRelX2, 0.0f) << "nothing stored before every point is read";

    DrawableLine early("Early");
    XmlFromString xml(R"(<line x1="0" x2="10" y1="0" y2="10"/>)");
    EXPECT_EQ(ThrownMessage([&] { DrawableLine::GetDrawableLineAttribute(xml.Root(), early, mContext); }),
              "Parent Component WIDTH of drawable Early is null");
    // The width alone is not enough: y fractions cannot be formed from a height of 0, so
    // SetRelPoints refuses the points.
    early.SetSize(100, 0);
    EXPECT_EQ(ThrownMessage([&] { early.SetRelPoints(0, 10, 0, 10); }),
              "Parent Bounds should be defined before parsing the line");
    // The x values could have been converted, 10 / 100 = 0.1, but the refusal comes before any of
    // them is stored.
    EXPECT_FLOAT_EQ(early.mRelX2, 0.0f);
}

} // namespace
