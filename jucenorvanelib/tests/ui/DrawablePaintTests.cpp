// Drawables painted into images with the software renderer, checked by probe
// pixels and by the bounds of what they painted: fill and unset colours,
// corner flags and the open tab, outline thickness, the bevel and its pressed
// shadow, gradients, pixel snapping, text justification and layouts, and the
// font following the component's height.
#include "ImageProbes.h"
#include "UITestKit.h"

#include "DeclarativeUI/Drawable.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::Colour kRed(0xffff0000);
const juce::Colour kGreen(0xff00ff00);
const juce::Colour kBlue(0xff0000ff);
const juce::Colour kWhite(0xffffffff);

// The image takes its size from the last SetSize, so a test that resizes the drawable has to paint
// again to see the effect.
juce::Image Paint(ADrawable& drawable)
{
    juce::Image image = BlankImage(drawable.mAreaWidth, drawable.mAreaHeight);
    juce::Graphics g(image);
    drawable.Draw(g);
    return image;
}

// DrawBackground is called directly because hover and gradient are arguments there, while Draw
// takes only the graphics context.
juce::Image PaintBackground(ADrawable& drawable, bool over, bool gradient)
{
    juce::Image image = BlankImage(drawable.mAreaWidth, drawable.mAreaHeight);
    juce::Graphics g(image);
    drawable.DrawBackground(g, false, over, NoColour, gradient);
    return image;
}

ADrawable Filled(int width, int height, juce::Colour colour)
{
    ADrawable drawable("D");
    drawable.SetSize(width, height);
    drawable.mBgColour = colour;
    return drawable;
}

// Only alpha is looked at, not colour. Together with Empty this leaves a gap from 40 to 200 for
// partly covered edge pixels, which count as neither, so the two are not each other's opposite.
bool Painted(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha() > 200;
}
bool Empty(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha() < 40;
}

TEST(DrawablePaintTest, FillAndUnsetColours)
{
    ADrawable drawable = Filled(40, 20, kRed);
    EXPECT_EQ(CountDiffering(Paint(drawable), {0, 0, 40, 20}, kRed, 0), 0) << "every pixel filled";

    // Two forms of unset are tried: NoColour and a red whose alpha is 0. The second shows that
    // alpha decides, not the colour channels.
    for (const juce::Colour unset : {NoColour, juce::Colour(0x00ff0000)}) {
        drawable.mBgColour = unset;
        EXPECT_TRUE(InkBounds(Paint(drawable)).isEmpty()) << unset.toString();
    }

    // Without a background the outline and the text are still drawn.
    drawable.mBgColour = NoColour;
    drawable.mBorder = true;
    drawable.mBorderColour = kGreen;
    // Outline thickness is a fraction of the width, so this asks for 2 pixels at a width of 40.
    drawable.mBorderThickness = 2.0f / 40.0f;
    drawable.SetText("Hi");
    drawable.SetTextColour(kBlue);
    const juce::Image image = Paint(drawable);
    EXPECT_TRUE(Near(image.getPixelAt(0, 10), kGreen));
    EXPECT_GT(40 * 20 - CountDiffering(image, {8, 3, 24, 14}, kBlue, 60), 0) << "blue text in the middle";
}

TEST(DrawablePaintTest, CornerFlagsRoundTheirCorners)
{
    // Each flag tells whether that corner is cut away, and so whether its probe pixel must be
    // empty.
    struct Case {
        const char* mFlags;
        bool mTopLeft, mTopRight, mBottomLeft, mBottomRight;
    };
    // Letters add up instead of naming one corner: "t" rounds both top corners and "l" both left
    // ones, so "tl" rounds three and leaves only the bottom right square.
    const Case cases[] = {
        {"t", true, true, false, false},   {"b", false, false, true, true}, {"l", true, false, true, false},
        {"r", false, true, false, true},   {"tl", true, true, true, false}, {"a", true, true, true, true},
        {"0", false, false, false, false},
    };
    for (const Case& c : cases) {
        ADrawable drawable = Filled(60, 40, kRed);
        drawable.mCorners = ADrawable::GetCornerFromAttribute(c.mFlags, "drawable");
        drawable.SetCornerSize(12.0f);
        const juce::Image image = Paint(drawable);
        // With a radius of 12 the arc's centre is at (12, 12). The middle of pixel (1, 1) is about
        // 14.8 away from it, outside the arc, so the pixel is empty when the corner is rounded and
        // filled when it is square.
        EXPECT_EQ(Empty(image, 1, 1), c.mTopLeft) << c.mFlags;
        EXPECT_EQ(Empty(image, 58, 1), c.mTopRight) << c.mFlags;
        EXPECT_EQ(Empty(image, 1, 38), c.mBottomLeft) << c.mFlags;
        EXPECT_EQ(Empty(image, 58, 38), c.mBottomRight) << c.mFlags;
        // These probes lie between the corners, so they stay filled whichever flags are given.
        EXPECT_TRUE(Painted(image, 30, 20) && Painted(image, 30, 1) && Painted(image, 1, 20)) << c.mFlags;
    }
}

TEST(DrawablePaintTest, OpenTabHasNoBottomEdgeNorBottomCorners)
{
    ADrawable tab = Filled(60, 40, kRed);
    tab.mCorners = kCornerAll;
    // This opens the tab. All four corners are still asked for, but the bottom two are then drawn
    // square.
    tab.mBorderBottom = false;
    tab.SetCornerSize(12.0f);
    const juce::Image filled = Paint(tab);
    EXPECT_TRUE(Empty(filled, 1, 1) && Empty(filled, 58, 1));
    EXPECT_TRUE(Painted(filled, 0, 39) && Painted(filled, 59, 39)) << "square at the bottom";

    // The fill is removed so that the pixels checked below can come only from the outline.
    tab.mBgColour = NoColour;
    tab.mBorder = true;
    tab.mBorderColour = kGreen;
    tab.mBorderThickness = 2.0f / 60.0f;
    const juce::Image outline = Paint(tab);
    EXPECT_TRUE(Painted(outline, 0, 30) && Painted(outline, 59, 30) && Painted(outline, 30, 0));
    // Rows 38 and 39 are the ones a 2 pixel bottom edge would cover.
    EXPECT_TRUE(Empty(outline, 30, 39) && Empty(outline, 30, 38)) << "no bottom edge";

    // mBorderBottom is still false here: opening the bottom takes effect only when there are
    // rounded corners.
    tab.mCorners = 0;
    const juce::Image closed = Paint(tab);
    EXPECT_TRUE(Painted(closed, 30, 39) && Painted(closed, 30, 38)) << "a plain rectangle stays closed";
}

TEST(DrawablePaintTest, RadiusLargerThanTheTabIsLimitedToItsHalves)
{
    ADrawable tab = Filled(60, 20, kRed);
    tab.mCorners = kCornerAll;
    tab.mBorderBottom = false;
    // The radius is larger than the whole 60 x 20 tab, so unless it is limited the arcs would cut
    // across each other and past the bottom edge.
    tab.SetCornerSize(200.0f);
    const juce::Image image = Paint(tab);
    EXPECT_TRUE(Painted(image, 30, 1)) << "the top meets in the middle";
    EXPECT_TRUE(Painted(image, 0, 19) && Painted(image, 59, 19)) << "the sides reach the bottom";
    EXPECT_TRUE(Empty(image, 2, 2));
}

TEST(DrawablePaintTest, OutlineThicknessFollowsTheWidth)
{
    ADrawable drawable("Frame");
    drawable.SetSize(100, 50);
    drawable.mBorder = true;
    drawable.mBorderColour = kGreen;
    drawable.mBorderThickness = 0.04f;
    juce::Image image = Paint(drawable);
    // 0.04 of the width of 100 is 4 pixels, columns 0 to 3. The top edge has the same thickness,
    // rows 0 to 3, although the height is only 50.
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(image.getPixelAt(x, 25), kGreen)) << x;
    EXPECT_TRUE(Empty(image, 4, 25));
    EXPECT_TRUE(Near(image.getPixelAt(50, 3), kGreen) && Empty(image, 50, 4));

    drawable.SetSize(200, 50);
    image = Paint(drawable);
    // The same fraction of the new width of 200 is 8 pixels, so column 7 is the last one painted.
    EXPECT_TRUE(Near(image.getPixelAt(7, 25), kGreen));
    EXPECT_TRUE(Empty(image, 8, 25));
}

TEST(DrawablePaintTest, BevelShowsItsPressedShadowWithoutAnOutline)
{
    ADrawable bevel = Filled(60, 40, kWhite);
    bevel.mCorners = kCornerAll;
    bevel.SetCornerSize(6.0f);
    // An outline colour is set while mBorder is left alone, so any blue that appeared would mean
    // the bevel draws a frame nobody asked for.
    bevel.mGradOutlineColour = kBlue;
    const juce::Image up = Paint(bevel);
    // Six columns are left out on each side, the width of the corner radius, so the cut corners do
    // not count as differences.
    EXPECT_EQ(CountDiffering(up, {6, 0, 48, 40}, kWhite, 2), 0) << "no frame without an outline";

    bevel.mGradDown = true;
    const juce::Image down = Paint(bevel);
    const juce::Colour shadow = down.getPixelAt(30, 2);
    EXPECT_LT(shadow.getBrightness(), 0.95f) << "a shadow just inside the top";
    EXPECT_LT(down.getPixelAt(57, 20).getBrightness(), 0.95f) << "and inside the right side";
    EXPECT_TRUE(Near(down.getPixelAt(30, 30), kWhite, 2)) << "but not further in";
    EXPECT_TRUE(Near(down.getPixelAt(3, 20), kWhite, 2)) << "nor on the left";
    // A blue frame colour would lower red and leave blue high, whereas a grey shadow lowers both
    // about equally.
    EXPECT_LT(std::abs(shadow.getRed() - shadow.getBlue()), 8) << "grey, no frame colour";

    // With an outline the bevel strokes: first colour on top, the darker one
    // at the bottom; pressed, the other way round.
    bevel.mBorder = true;
    bevel.mBorderThickness = 2.0f / 60.0f;
    bevel.mGradDown = false;
    juce::Image framed = Paint(bevel);
    // The bevel's second colour is its first at 0.4 of the brightness.
    const juce::Colour dark = kBlue.withMultipliedBrightness(0.4f);
    EXPECT_TRUE(Near(framed.getPixelAt(30, 0), kBlue, 12));
    EXPECT_TRUE(Near(framed.getPixelAt(30, 39), dark, 12));
    bevel.mGradDown = true;
    framed = Paint(bevel);
    EXPECT_TRUE(Near(framed.getPixelAt(30, 39), kBlue, 12));
    // When pressed, the left side carries the first colour as well as the bottom.
    EXPECT_TRUE(Near(framed.getPixelAt(0, 20), kBlue, 12));
}

TEST(DrawablePaintTest, GradientEndsAndTheirSwaps)
{
    ADrawable drawable = Filled(20, 100, kBlue);
    drawable.mGradientColour = kRed;
    // The gradient size is a fraction of the height; 1 lets the colours run from the top row to
    // the bottom row.
    drawable.mGradientSize = 1.0f;
    struct Case {
        bool mInvertDirection, mInvertHover, mOver;
        juce::Colour mTop, mBottom;
    };
    // Inverting the direction swaps the ends at all times, inverting on hover only while the mouse
    // is over. With both set and the mouse over, the two swaps cancel out and blue is on top
    // again.
    const Case cases[] = {
        {false, false, false, kBlue, kRed}, {true, false, false, kRed, kBlue}, {false, true, true, kRed, kBlue},
        {false, true, false, kBlue, kRed},  {true, true, true, kBlue, kRed},
    };
    for (const Case& c : cases) {
        drawable.mGradInvertDirection = c.mInvertDirection;
        drawable.mGradInvertHover = c.mInvertHover;
        const juce::Image image = PaintBackground(drawable, c.mOver, true);
        // The middle of the first and last rows is half a pixel away from the gradient's ends, so
        // their colours are slightly mixed and need a tolerance.
        EXPECT_TRUE(Near(image.getPixelAt(10, 0), c.mTop, 8)) << c.mInvertDirection << c.mInvertHover << c.mOver;
        EXPECT_TRUE(Near(image.getPixelAt(10, 99), c.mBottom, 8)) << c.mInvertDirection << c.mInvertHover << c.mOver;
    }

    drawable.mGradInvertDirection = drawable.mGradInvertHover = false;
    // At half size the fade covers y 50 to 100. Row 25 is above it and still pure blue, while row
    // 75 is halfway through and clearly mixed.
    drawable.mGradientSize = 0.5f;
    juce::Image half = PaintBackground(drawable, false, true);
    EXPECT_TRUE(Near(half.getPixelAt(10, 25), kBlue, 2)) << "the gradient runs over the lower half";
    EXPECT_FALSE(Near(half.getPixelAt(10, 75), kBlue, 30));

    // No length: the colour of the upper end, as a very short gradient gives.
    drawable.mGradientSize = 0.0f;
    EXPECT_EQ(CountDiffering(PaintBackground(drawable, false, true), {0, 0, 20, 100}, kBlue, 0), 0);
    // The upper end is meant after the swap: with the direction inverted, the whole fill turns red
    // instead of blue.
    drawable.mGradInvertDirection = true;
    EXPECT_EQ(CountDiffering(PaintBackground(drawable, false, true), {0, 0, 20, 100}, kRed, 0), 0);

    // Without its own colours the gradient brightens and darkens the fill.
    ADrawable grey = Filled(20, 100, juce::Colour(0xff808080));
    grey.mGradientSize = 1.0f;
    const juce::Image shaded = PaintBackground(grey, false, true);
    // The lower end must come out lighter than the upper one, though only the fill colour was set
    // on this drawable.
    EXPECT_GT(shaded.getPixelAt(10, 99).getBrightness(), shaded.getPixelAt(10, 0).getBrightness() + 0.05f);
}

TEST(DrawablePaintTest, ListedDrawableFollowsItsComponentAndSnapsToPixels)
{
    ADrawable drawable("Listed");
    drawable.SetSize(100, 50);
    // The bounds are kept as fractions of 100 x 50: x 0.1, y 0.2, width 0.2 and height 0.2. At 200
    // x 100 they give 20, 20, 40 and 20.
    drawable.SetRelBounds(10, 10, 20, 10);
    drawable.mBgColour = kRed;
    drawable.SetSize(200, 100);
    juce::Image image = Paint(drawable);
    EXPECT_EQ(InkBounds(image), juce::Rectangle<int>(20, 20, 40, 20));

    // At x 2/3 of a pixel the fill starts on the pixel's left edge, whole.
    drawable.SetSize(300, 100);
    // Set at a width of 300, these become 1/300 and 100/300. At 200 wide the fill then runs from x
    // 0.67 to 67.33, so neither edge falls on a pixel boundary.
    drawable.SetRelBounds(1, 0, 100, 100);
    drawable.SetSize(200, 100);
    image = Paint(drawable);
    EXPECT_EQ(image.getPixelAt(0, 50).getAlpha(), 255);
    // The right edge at 67.33 lies inside pixel 67, which is filled whole; there is no partly
    // transparent column at either end.
    EXPECT_EQ(image.getPixelAt(67, 50).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(68, 50).getAlpha(), 0);

    // Twice as many device pixels: the device pixel that holds the edge.
    juce::Image doubled = BlankImage(400, 200);
    {
        juce::Graphics g(doubled);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        drawable.Draw(g);
    }
    // At double scale the edges are at device x 1.33 and 134.67, so pixels 1 to 134 are filled.
    // Snapping before scaling would have filled 0 to 135 instead.
    EXPECT_EQ(doubled.getPixelAt(0, 100).getAlpha(), 0);
    EXPECT_EQ(doubled.getPixelAt(1, 100).getAlpha(), 255);
    EXPECT_EQ(doubled.getPixelAt(134, 100).getAlpha(), 255);
    EXPECT_EQ(doubled.getPixelAt(135, 100).getAlpha(), 0);
}

// The drawable is given text but no background or outline, so the ink bounds measured in these
// tests are those of the text.
class DrawableTextTest : public ::testing::Test {
  protected:
    DrawableTextTest() : mDrawable("Caption")
    {
        mDrawable.SetSize(200, 40);
        mDrawable.SetText("Wm");
    }
    // Every call paints afresh, so a member changed between two calls shows up in the second one.
    juce::Rectangle<int> Ink() { return InkBounds(Paint(mDrawable)); }

    ADrawable mDrawable;
};

TEST_F(DrawableTextTest, JustificationPlacesTheInk)
{
    struct Case {
        const char* mJustify;
        int mLeftMax, mRightMin, mTopMax, mBottomMin;
    };
    // Bounds: ink left at most, right at least, top at most, bottom at least.
    const Case cases[] = {
        {"l", 5, 0, 40, 0},    {"r", 200, 194, 40, 0}, {"t", 200, 0, 6, 0},
        {"b", 200, 0, 40, 33}, {"tl", 5, 0, 6, 0},     {"br", 200, 194, 40, 33},
    };
    for (const Case& c : cases) {
        mDrawable.mJustification = ADrawable::GetJustificationFromAttribute(c.mJustify, "Caption");
        const juce::Rectangle<int> ink = Ink();
        // An empty rectangle at the origin would pass the left and top limits, so a missing text
        // has to stop the test first.
        ASSERT_FALSE(ink.isEmpty()) << c.mJustify;
        EXPECT_LE(ink.getX(), c.mLeftMax) << c.mJustify;
        EXPECT_GE(ink.getRight(), c.mRightMin) << c.mJustify;
        EXPECT_LE(ink.getY(), c.mTopMax) << c.mJustify;
        EXPECT_GE(ink.getBottom(), c.mBottomMin) << c.mJustify;
    }
    mDrawable.mJustification = 36;
    const juce::Rectangle<int> centred = Ink();
    // The middle of the 200 x 40 area is (100, 20). The tolerances allow for ink that does not
    // fill its line evenly.
    EXPECT_NEAR(centred.getCentreX(), 100, 3);
    EXPECT_NEAR(centred.getCentreY(), 20, 4);

    // A text box of its own: 50 pixels from the left, 50 wide.
    mDrawable.mJustification = juce::Justification::centredLeft;
    mDrawable.mTextX = 0.25f;
    mDrawable.mTextW = 0.25f;
    const juce::Rectangle<int> boxed = Ink();
    EXPECT_GE(boxed.getX(), 50);
    EXPECT_LE(boxed.getX(), 54);
}

TEST_F(DrawableTextTest, HiddenEmptyRotatedAndUpperCase)
{
    mDrawable.mTextDisplay = false;
    EXPECT_TRUE(Ink().isEmpty());
    mDrawable.mTextDisplay = true;
    mDrawable.SetText("");
    EXPECT_TRUE(Ink().isEmpty());

    // A square area gives the text the same room lying flat and turned.
    mDrawable.SetSize(120, 120);
    mDrawable.SetText("Rotated text");
    const juce::Rectangle<int> flat = Ink();
    // The rotation is in radians, here a quarter turn, so the long side of the ink must change
    // from horizontal to vertical.
    mDrawable.mTextRotation = 1.5707964f;
    const juce::Rectangle<int> upright = Ink();
    EXPECT_GT(flat.getWidth(), flat.getHeight() * 3);
    EXPECT_GT(upright.getHeight(), upright.getWidth() * 3);
    EXPECT_NEAR(upright.getCentreY(), 60, 4) << "about the middle of the box";

    // The rotation is undone first, so that the two images compared below differ only in how their
    // capitals came about.
    mDrawable.mTextRotation = 0.0f;
    // The accented letters are spelled as UTF-8 bytes. A hex escape runs on as long as hex digits
    // follow, so it matters that the next character, t, is not one.
    mDrawable.SetText("mixed Case \xc3\xa9t\xc3\xa9");
    mDrawable.mUppercase = 1;
    const juce::Image upper = Paint(mDrawable);
    mDrawable.mUppercase = 0;
    // This is the expected result written by hand: ASCII letters in capitals, the accented ones as
    // they were. With mUppercase off it is drawn unchanged.
    mDrawable.SetText("MIXED CASE \xc3\xa9T\xc3\xa9");
    const juce::Image written = Paint(mDrawable);
    // Without ink in the image, finding no differing pixel below would prove nothing.
    EXPECT_FALSE(InkBounds(upper).isEmpty());
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            differing += upper.getPixelAt(x, y) != written.getPixelAt(x, y);
    EXPECT_EQ(differing, 0) << "ASCII letters only; the accented ones stay";
}

TEST_F(DrawableTextTest, MultilineAlignsTheGlyphBox)
{
    mDrawable.SetSize(100, 90);
    mDrawable.SetFont(juce::Font(15.0f));
    mDrawable.SetText("One Two Three Four Five");
    mDrawable.mTextMultiline = true;
    mDrawable.mJustification = ADrawable::GetJustificationFromAttribute("b", "Caption");
    const juce::Rectangle<int> bottom = Ink();
    // A single line at font height 15 could not produce ink taller than 25.
    EXPECT_GT(bottom.getHeight(), 25) << "wrapped on several lines";
    EXPECT_GE(bottom.getBottom(), 84);
    EXPECT_LE(bottom.getRight(), 100);
    mDrawable.mJustification = ADrawable::GetJustificationFromAttribute("t", "Caption");
    const juce::Rectangle<int> top = Ink();
    EXPECT_LE(top.getY(), 5);
    // Justification only moves the block: the same wrapping at the top and at the bottom gives the
    // same ink height.
    EXPECT_EQ(top.getHeight(), bottom.getHeight());
    mDrawable.mJustification = 36;
    // The area is 90 high, so centred text has its middle near 45.
    EXPECT_NEAR(Ink().getCentreY(), 45, 4);
}

TEST_F(DrawableTextTest, FittedTextKeepsToItsLines)
{
    mDrawable.SetSize(60, 30);
    mDrawable.SetFont(juce::Font(20.0f));
    mDrawable.SetText("A long caption that will not fit");
    mDrawable.mTextFitted = true;
    mDrawable.mFittedMaxLines = 1;
    const juce::Rectangle<int> squeezed = Ink();
    // The caption is far too long for 60 pixels at font height 20, so staying within the width
    // shows that fitting took effect.
    EXPECT_LE(squeezed.getRight(), 60);
    EXPECT_LT(squeezed.getHeight(), 20) << "one line";

    // Lines broken in the text cannot be joined: the font shrinks to 8.
    mDrawable.SetText("One\nTwo");
    mDrawable.mFittedMaxLines = 2;
    const juce::Rectangle<int> twoLines = Ink();
    mDrawable.mFittedMaxLines = 1;
    const juce::Rectangle<int> shrunk = Ink();
    // Two lines are allowed and the text has two, so the font can stay near its height of 20 and
    // the ink is taller than 28.
    EXPECT_GT(twoLines.getHeight(), 28);
    // With one line allowed, the text still takes two, but at font height 8: about 16 in all,
    // which the limits 17 and 10 enclose.
    EXPECT_LT(shrunk.getHeight(), 17);
    EXPECT_GT(shrunk.getHeight(), 10) << "two lines of the smallest height";
}

TEST_F(DrawableTextTest, FontFollowsTheHeightWhenAsked)
{
    mDrawable.SetSize(100, 20);
    mDrawable.SetText("Hg");
    // The font is set while the component is 20 high, and that height becomes the reference for
    // later scaling.
    mDrawable.SetFont(juce::Font(15.0f));
    const float points = mDrawable.GetFont().getHeightInPoints();
    const int inkHeight = Ink().getHeight();
    mDrawable.SetSize(100, 40);
    // The height went from 20 to 40, so the font doubles without another SetFont. The width stays
    // at 100 throughout, which leaves the height as the only cause.
    EXPECT_NEAR(mDrawable.GetFont().getHeightInPoints(), 2.0f * points, 1e-3f);
    EXPECT_NEAR(Ink().getHeight(), 2 * inkHeight, 2);

    mDrawable.mResizeFont = false;
    // Clearing the flag brings the first size back without a new SetFont or SetSize, so the
    // scaling has not overwritten the font as it was set.
    EXPECT_NEAR(mDrawable.GetFont().getHeightInPoints(), points, 1e-3f);
    EXPECT_NEAR(Ink().getHeight(), inkHeight, 1);
}

} // namespace
