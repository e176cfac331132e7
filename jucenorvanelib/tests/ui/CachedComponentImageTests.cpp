// The cached picture of a component drawn through OpenGL, on the software
// path: the areas JUCE reports while the picture is installed, the partial
// repaint of only those areas, the full snapshot after a resize, and the
// empty component.
#include "ImageProbes.h"
#include "UITestKit.h"

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/ACachedComponentImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

const juce::Colour kFirst(0xff3060c0);
const juce::Colour kSecond(0xffe0a020);

// Fills itself with mFill and records the clip of every paint.
class PaintRecorder : public SmartComponent {
  public:
    PaintRecorder() : SmartComponent("recorder") {}
    ~PaintRecorder() override { EndLife(); }

    void PaintComponent(juce::Graphics& g) override
    {
        mClips.push_back(g.getClipBounds());
        g.fillAll(mFill);
    }

    juce::Colour mFill = kFirst;
    std::vector<juce::Rectangle<int>> mClips;
};

class CachedComponentImageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mOwner.setBounds(0, 0, 100, 80);
        mOwner.setVisible(true);
        mCached = new ACachedComponentImage(&mOwner);
        mOwner.setCachedComponentImage(mCached);
    }
    void TearDown() override { mOwner.setCachedComponentImage(nullptr); }

    PaintRecorder mOwner;
    ACachedComponentImage* mCached = nullptr;
};

TEST_F(CachedComponentImageTest, RepaintsOnlyTheInvalidAreasOnce)
{
    ASSERT_TRUE(mCached->Update());
    const juce::Image& image = mCached->GetImage();
    ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 100, 80));
    EXPECT_TRUE(Near(image.getPixelAt(50, 40), kFirst));

    mOwner.mClips.clear();
    mOwner.mFill = kSecond;
    // Through JUCE, as a widget's own repaint reaches the picture.
    mOwner.repaint(10, 10, 20, 20);
    mOwner.repaint(60, 40, 30, 30);
    EXPECT_EQ(mCached->GetInvalidAreas().getNumRectangles(), 2);
    EXPECT_TRUE(mCached->Update());
    EXPECT_TRUE(mCached->GetInvalidAreas().isEmpty());
    EXPECT_EQ(mOwner.mClips, (std::vector<juce::Rectangle<int>>{{10, 10, 20, 20}, {60, 40, 30, 30}}));
    EXPECT_TRUE(Near(image.getPixelAt(15, 15), kSecond));
    EXPECT_TRUE(Near(image.getPixelAt(75, 55), kSecond));
    EXPECT_TRUE(Near(image.getPixelAt(50, 5), kFirst)) << "outside the areas the picture keeps what it had";

    mOwner.mClips.clear();
    EXPECT_FALSE(mCached->Update());
    EXPECT_TRUE(mOwner.mClips.empty());
}

TEST_F(CachedComponentImageTest, ResizeTakesAFullSnapshot)
{
    // Not installed: JUCE's own invalidation of a resized component does not
    // reach it, the size alone decides.
    ACachedComponentImage bare(&mOwner);
    ASSERT_TRUE(bare.Update());
    mOwner.mFill = kSecond;
    mOwner.setSize(140, 60);
    ASSERT_TRUE(bare.GetInvalidAreas().isEmpty());
    mOwner.mClips.clear();
    EXPECT_TRUE(bare.Update());
    EXPECT_EQ(bare.GetImage().getBounds(), juce::Rectangle<int>(0, 0, 140, 60));
    EXPECT_EQ(mOwner.mClips, (std::vector<juce::Rectangle<int>>{{0, 0, 140, 60}}));
    EXPECT_TRUE(Near(bare.GetImage().getPixelAt(130, 30), kSecond));
    EXPECT_FALSE(bare.Update());
}

TEST_F(CachedComponentImageTest, EmptyOwnerAndNoOwner)
{
    mOwner.setSize(0, 0);
    EXPECT_TRUE(mCached->invalidateAll());
    EXPECT_TRUE(mCached->GetInvalidAreas().isEmpty());
    // A 0 x 0 component never gets a picture; invalid areas are dropped.
    mCached->invalidate({0, 0, 10, 10});
    mCached->Update();
    EXPECT_FALSE(mCached->GetImage().isValid());
    EXPECT_TRUE(mCached->GetInvalidAreas().isEmpty());

    mOwner.setSize(30, 20);
    EXPECT_TRUE(mCached->invalidateAll());
    EXPECT_EQ(mCached->GetInvalidAreas().getBounds(), juce::Rectangle<int>(0, 0, 30, 20));

    ACachedComponentImage orphan(nullptr);
    orphan.invalidate({0, 0, 5, 5});
    EXPECT_FALSE(orphan.Update());
}

} // namespace
