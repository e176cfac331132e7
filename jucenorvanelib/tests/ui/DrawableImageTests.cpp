// The image drawable on a resource folder of its own: the picture stretched
// into its relative bounds, the overlay colour, names that do not resolve, and
// the picture looked up at every draw (reloaded when the cache lacks it,
// following a skin change).
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "UITestKit.h"

#include "DeclarativeUI/DrawableImage.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The alpha of ff matters: a pixel wholly covered by one of these reads back as the colour itself,
// so probes can compare it directly.
const juce::Colour kRed(0xffff0000);
const juce::Colour kBlue(0xff0000ff);
const juce::Colour kGrey(0xff808080);

// A 4 x 2 picture, its left half in one colour and its right half in another.
juce::Image Halves(juce::Colour left, juce::Colour right)
{
    // Image::clear sets pixels without blending, so each half holds exactly the given colour. The
    // two 2 x 2 squares together cover the 4 x 2 picture.
    juce::Image picture = BlankImage(4, 2);
    picture.clear({0, 0, 2, 2}, left);
    picture.clear({2, 0, 2, 2}, right);
    return picture;
}

// NorvaneImageManager is a singleton that outlives each fixture, so the cache is emptied both
// before and after every test. Tests write their pictures through mPictures, read a drawable with
// Read and probe what Paint returns.
class DrawableImageTest : public ::testing::Test {
  protected:
    DrawableImageTest() : mResources(mPictures.Root())
    {
        mPictures.WritePng("bitmap/halves.png", Halves(kRed, kBlue));
        NorvaneImageManager::GetInstance().ClearCache();
        // With this constant, bg-image="PICTURE" and the path written out lead to the same file.
        mContext.mConstants = {{"PICTURE", "bitmap/halves.png"}};
    }
    ~DrawableImageTest() override
    {
        NorvaneImageManager::GetInstance().ClearCache();
        // The skin belongs to the same singleton. A test that calls SetSkin leaves it changed, so
        // it is set back here for the tests that follow.
        NorvaneImageManager::GetInstance().SetSkin("");
    }

    // A drawable read from <drawable-image .../> in a 200 x 100 widget.
    DrawableImage Read(const std::string& attributes)
    {
        // The XML is held in a member so that a test can read the same element again through
        // mXml->Root() after this returns. The next call replaces it, which ends the life of the
        // earlier element.
        mXml = std::make_unique<XmlFromString>("<drawable-image " + attributes + "/>");
        DrawableImage drawable("Picture");
        // The size has to be known before the attributes are read: x, y, w and h are given in
        // pixels of this 200 x 100 widget but kept relative to it.
        drawable.SetSize(200, 100);
        DrawableImage::GetDrawableImageAttribute(mXml->Root(), drawable, mContext);
        return drawable;
    }
    static juce::Image Paint(ADrawable& drawable)
    {
        // The image is as large as the area last given to SetSize, so pixel coordinates in the
        // tests are widget coordinates.
        juce::Image image = BlankImage(drawable.mAreaWidth, drawable.mAreaHeight);
        juce::Graphics g(image);
        drawable.Draw(g);
        return image;
    }
    // An exact comparison with no tolerance. The loops run over the size of a, so both images are
    // expected to be equally large.
    static int DifferingPixels(const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
        return count;
    }

    // Declared ahead of mResources, whose initialiser calls Root() on it: members are built in
    // declaration order and destroyed in reverse, so the tree exists for as long as mResources
    // does.
    PictureTree mPictures;
    ScopedResourcesFolder mResources;
    UIBuilderContext mContext;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(DrawableImageTest, WithoutPictureItDrawsLikeAPlainDrawable)
{
    const std::string attributes = R"(x="20" y="10" w="100" h="50" bg-color="ff808080" border-color="ff00ff00"
                                      text="Label" rounded-corners-size="6")";
    DrawableImage image = Read(attributes);
    EXPECT_TRUE(image.mImagePath.empty());
    ADrawable plain("Picture");
    plain.SetSize(200, 100);
    // The same element is read a second time, now by the base class's reader, so both drawables
    // get identical attributes and a difference can only come from the image class.
    ADrawable::GetDrawableAttribute(mXml->Root(), plain, mContext, false);
    const juce::Image painted = Paint(image);
    // Two blank images would also be equal, so the comparison below means something only if there
    // is ink.
    EXPECT_FALSE(InkBounds(painted).isEmpty());
    EXPECT_EQ(DifferingPixels(painted, Paint(plain)), 0);
}

TEST_F(DrawableImageTest, ThePictureFillsItsRelativeBounds)
{
    DrawableImage drawable = Read(R"(x="50" y="25" w="100" h="50" bg-image="PICTURE")");
    EXPECT_EQ(drawable.mImagePath, mPictures.Path("bitmap/halves.png"));
    juce::Image image = Paint(drawable);
    EXPECT_EQ(InkBounds(image), juce::Rectangle<int>(50, 25, 100, 50)) << "half the width and half the height";
    // The 4 x 2 picture is enlarged 25 times to 100 x 50, so its halves meet at x 100. The probes
    // at 60 and 140 lie 40 pixels to either side, clear of blending at the seam.
    EXPECT_TRUE(Near(image.getPixelAt(60, 30), kRed));
    EXPECT_TRUE(Near(image.getPixelAt(140, 70), kBlue));
    WriteSnapshot(image, "drawable_image");

    // Nothing is read again: x 50 of 200 was kept as a quarter and w 100 as a half, which give 100
    // and 200 at the new width of 400.
    drawable.SetSize(400, 200);
    EXPECT_EQ(InkBounds(Paint(drawable)), juce::Rectangle<int>(100, 50, 200, 100));
}

TEST_F(DrawableImageTest, OverlayColourOverThePicture)
{
    DrawableImage bare = Read(R"(bg-image="bitmap/halves.png")");
    const juce::Image picture = Paint(bare);
    DrawableImage invisible = Read(R"(bg-image="bitmap/halves.png" fg-color="00ff0000")");
    EXPECT_EQ(invisible.mFgColour, juce::Colour(0x00ff0000));
    EXPECT_EQ(DifferingPixels(Paint(invisible), picture), 0) << "alpha 0 is no overlay";
    DrawableImage shaded = Read(R"(bg-image="bitmap/halves.png" fg-color="80000000" border-color="ffffffff")");
    const juce::Image image = Paint(shaded);
    // The probe is in the red half. Black at alpha 80 hex lets about half of the red 255 through,
    // roughly 127, so the limits 100 and 160 tell a single overlay from none or an opaque one.
    EXPECT_LT(image.getPixelAt(50, 50).getRed(), 160);
    EXPECT_GT(image.getPixelAt(50, 50).getRed(), 100);
    // An overlay painted after the outline would darken this white to about half.
    EXPECT_TRUE(Near(image.getPixelAt(0, 50), juce::Colours::white)) << "the outline over both";
}

TEST_F(DrawableImageTest, NamesThatDoNotResolve)
{
    // The capture starts before the read, because the search for the picture happens while the
    // attributes are parsed.
    LogCapture log;
    DrawableImage drawable = Read(R"(bg-image="bitmap/missing.png" bg-color="ff808080")");
    EXPECT_TRUE(drawable.mImagePath.empty());
    for (const std::string& line : log.Lines())
        EXPECT_TRUE(line.find("missing.png") == std::string::npos || line.find("| info") != std::string::npos)
            << "only the search's trace: " << line;
    // The unresolved name costs only the picture: the grey background still covers the whole area,
    // with no tolerance.
    EXPECT_EQ(CountDiffering(Paint(drawable), {0, 0, 200, 100}, kGrey, 0), 0);

    // SetImage has three outcomes here: a name that resolves returns true and stores its path, one
    // that does not returns false and stores nothing, and an empty name returns true and removes
    // the picture.
    EXPECT_TRUE(drawable.SetImage("bitmap/halves.png"));
    const std::string found = drawable.mImagePath;
    EXPECT_FALSE(drawable.SetImage("bitmap/missing.png"));
    EXPECT_EQ(drawable.mImagePath, found) << "kept";
    EXPECT_TRUE(drawable.SetImage(""));
    EXPECT_TRUE(drawable.mImagePath.empty());

    DrawableImage copy(Read(R"(bg-image="bitmap/halves.png" fg-color="80000000")"));
    // The earlier path came from SetImage and this one from the attribute; both ways must resolve
    // the name alike.
    EXPECT_EQ(copy.mImagePath, found);
    EXPECT_EQ(copy.mFgColour, juce::Colour(0x80000000));
}

TEST_F(DrawableImageTest, APictureMissingFromTheCacheIsLoadedAtDrawTime)
{
    DrawableImage drawable = Read(R"(bg-image="bitmap/halves.png" bg-color="ff808080" text="Caption")");
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    images.ClearCache();
    // If the picture were still cached, the draw below would not show that a missing one is
    // loaded, so the test stops here in that case.
    ASSERT_EQ(images.FindCachedImage(drawable.mImagePath), nullptr);
    // Grey at this pixel would mean that only the background was drawn.
    EXPECT_TRUE(Near(Paint(drawable).getPixelAt(10, 10), kRed));
    EXPECT_NE(images.FindCachedImage(drawable.mImagePath), nullptr);
    const size_t cached = images.GetCachedImageCount();
    Paint(drawable);
    EXPECT_EQ(images.GetCachedImageCount(), cached) << "loaded once";

    // Gone from the disk and the cache: the rest is still drawn.
    std::filesystem::remove(mPictures.Path("bitmap/halves.png"));
    // Both copies have to go: with the file removed but the cache kept, the picture could still be
    // drawn from memory.
    images.ClearCache();
    const juce::Image image = Paint(drawable);
    EXPECT_TRUE(Near(image.getPixelAt(10, 10), kGrey));
    // The rectangle is the middle of the widget, and its pixels that are not grey can only come
    // from the text.
    EXPECT_GT(CountDiffering(image, {60, 30, 80, 40}, kGrey), 10) << "the caption";
}

TEST_F(DrawableImageTest, EveryDrawShowsTheCurrentSkinsPicture)
{
    // Both skins hold a picture of the same name, so the colour alone tells which folder was used.
    mPictures.WritePng("Dark/face.png", 4, 2, kRed);
    mPictures.WritePng("Light/face.png", 4, 2, kBlue);
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    images.SetSkin("Dark");
    DrawableImage drawable = Read(R"(bg-image="__SKIN__/face.png")");
    ASSERT_FALSE(drawable.mImagePath.empty());
    EXPECT_TRUE(Near(Paint(drawable).getPixelAt(100, 50), kRed));
    images.SetSkin("Light");
    // The drawable is neither read again nor given a new picture between the two paints, and the
    // cache is not cleared. The change to blue therefore shows that the skin is applied when
    // drawing, not fixed when the attribute was parsed.
    EXPECT_TRUE(Near(Paint(drawable).getPixelAt(100, 50), kBlue));
}

} // namespace
