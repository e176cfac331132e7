// Painting of smart components, probed on snapshots: the hover colour with
// the mouse routed through the window, the frame image, cached snapshots of
// animated components, the edit highlight, components painted over their
// children, and a golden picture of a captioned panel in the product's font.
#include "GoldenImages.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/SmartComponent.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/GuiFramework.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Four clearly different opaque colours, so one probed pixel tells which layer or component was
// painted on top there.
const juce::Colour kGround(0xff202428);
const juce::Colour kPlain(0xff4060a0);
const juce::Colour kHover(0xffe08020);
const juce::Colour kChild(0xff30b050);

// Bounds are relative to the parent. The drawables are fitted after the size and colour are set,
// and the child is linked both as a JUCE child and through AddChildComponent. The returned pointer
// is for further set-up by the test.
SmartComponent* AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds,
                         juce::Colour background)
{
    auto* child = new SmartComponent(name);
    child->setBounds(bounds);
    child->mBgColour = background;
    child->UpdateDrawablesBounds();
    parent.addAndMakeVisible(child);
    parent.AddChildComponent(child);
    return child;
}

// A 240 x 120 ground with a 100 x 60 pad at (20, 20).
class PaintTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mGround.setBounds(0, 0, 240, 120);
        mGround.mBgColour = kGround;
        mGround.UpdateDrawablesBounds();
        mPad = AddChild(mGround, "pad", {20, 20, 100, 60}, kPlain);
        mPad->mHoverColour = kHover;
    }

    // The pad's centre in the ground's coordinates: 20 + 100 / 2 = 70 and 20 + 60 / 2 = 50. It
    // suits snapshots of the ground, not of the pad alone.
    juce::Colour PadCentre(const juce::Image& image) const { return image.getPixelAt(70, 50); }

    SmartComponent mGround{"ground"};
    SmartComponent* mPad = nullptr;
};

// The steps form one sequence: each starts from the mouse position, button and flags left by the
// one before, so they can't be reordered or run alone.
TEST_F(PaintTest, HoverColourOnlyWhileHoveredAndEnabled)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    TestWindow window("hover", mGround);
    // Lets the window's pending messages be handled before the mouse is routed through it.
    RunDispatchLoopFor(50);
    PeerMouse mouse(window);
    struct Step {
        const char* mWhat;
        std::function<void()> mDo;
        juce::Colour mExpected;
    };
    // (200, 100) lies outside the pad, which ends at (120, 80). Disabling drops the hover colour
    // although the mouse is still over the pad, and enabling brings it back without a move. The
    // last step shows that mForceHover works with the mouse gone.
    const std::vector<Step> steps = {
        {"outside",
         [&] {
             mouse.MoveTo(mGround, {200, 100});
         },
         kPlain},
        {"over",
         [&] {
             mouse.MoveTo(*mPad, {30, 20});
         },
         kHover},
        {"over, pressed", [&] { mouse.Press(); }, kHover},
        {"over, released", [&] { mouse.Release(); }, kHover},
        {"over, disabled", [&] { mPad->setEnabled(false); }, kPlain},
        {"over, enabled", [&] { mPad->setEnabled(true); }, kHover},
        {"left", [&] { mouse.Leave(); }, kPlain},
        {"forced", [&] { mPad->mForceHover = true; }, kHover},
    };
    for (const Step& step : steps) {
        step.mDo();
        // Mouse and enablement changes get a turn of the message loop before the snapshot is
        // taken.
        RunDispatchLoopFor(5);
        const juce::Image snapshot = mGround.CreateSnapshot();
        EXPECT_TRUE(Near(PadCentre(snapshot), step.mExpected)) << step.mWhat << ": " << PadCentre(snapshot).toString();
        if (std::string(step.mWhat) == "over")
            WriteSnapshot(snapshot, "smart_component_hover");
    }
}

// Gives the pad a background, a caption, a half-transparent foreground and a drawable, then shows
// that a frame image hides them all.
TEST_F(PaintTest, FrameImageReplacesEveryLayer)
{
    mPad->SetText("Cutoff");
    mPad->mForegroundColour = juce::Colour(0x80ffffff);
    auto frame = std::make_unique<ADrawable>("frame");
    frame->mBgColour = juce::Colours::white;
    mPad->AddDrawable(std::move(frame));
    mPad->UpdateDrawablesBounds();
    // Creates the frame's image and the graphics context that the next line draws with, so it has
    // to come first.
    mPad->CreateOffscreenImage();
    mPad->mFrameGraphics->fillAll(kChild);
    juce::Image snapshot = mGround.CreateSnapshot();
    // Zero differing pixels over the whole pad: text or a foreground tint drawn over the frame
    // would show up in the count.
    EXPECT_EQ(CountDiffering(snapshot, {20, 20, 100, 60}, kChild), 0);
    mPad->ReleaseOffscreenImage();
    snapshot = mGround.CreateSnapshot();
    EXPECT_FALSE(Near(PadCentre(snapshot), kChild));
}

TEST_F(PaintTest, NothingPaintedUnderACachedAncestor)
{
    // Covers (30, 30) to (70, 50) on the ground, since the pad itself starts at (20, 20).
    SmartComponent* inner = AddChild(*mPad, "inner", {10, 10, 40, 20}, kChild);
    // Frozen on a snapshot of another look: the pad and its child paint only it.
    juce::Image frozen = BlankImage(100, 60, kHover);
    mPad->mCachedImage = frozen;
    mPad->mUseCachedImage = true;
    juce::Image snapshot = mGround.CreateSnapshot();
    EXPECT_EQ(CountDiffering(snapshot, {20, 20, 100, 60}, kHover), 0);
    // The child alone paints nothing, not even its background.
    const juce::Image alone = inner->createComponentSnapshot(inner->getLocalBounds());
    EXPECT_EQ(CountDiffering(alone, alone.getBounds(), juce::Colours::transparentBlack), 0);

    // A refresh renders a new snapshot of the live layers before the next paint.
    mPad->mRefreshCachedImage = true;
    // The refresh flag is used up by this paint while cached mode stays on. (40, 40) falls on the
    // inner child and (100, 70) on the bare pad, so the new picture holds both.
    snapshot = mGround.CreateSnapshot();
    EXPECT_FALSE(mPad->mRefreshCachedImage);
    EXPECT_TRUE(mPad->mUseCachedImage);
    EXPECT_TRUE(Near(snapshot.getPixelAt(40, 40), kChild)) << snapshot.getPixelAt(40, 40).toString();
    EXPECT_TRUE(Near(snapshot.getPixelAt(100, 70), kPlain));
    mPad->mUseCachedImage = false;
}

TEST_F(PaintTest, EditHighlightOverTheChildren)
{
    // The child fills the whole pad, so a tint at the centre can only appear if the highlight is
    // painted after the children.
    AddChild(*mPad, "inner", {0, 0, 100, 60}, kChild);
    mPad->mEditHighlight = true;
    const juce::Image snapshot = mGround.CreateSnapshot();
    WriteSnapshot(snapshot, "smart_component_edit_highlight");
    // Red at 0.3 over the child's colour gives roughly (110, 123, 56): for red, 48 * 0.7 + 255 *
    // 0.3.
    const juce::Colour tinted = kChild.overlaidWith(juce::Colours::red.withAlpha(0.3f));
    EXPECT_TRUE(Near(PadCentre(snapshot), tinted)) << PadCentre(snapshot).toString();
    // (20, 50) is the pad's leftmost column, where the highlight is near full red, not a tint. The
    // probe allows a wider tolerance of 40.
    EXPECT_TRUE(Near(snapshot.getPixelAt(20, 50), juce::Colours::red, 40)) << snapshot.getPixelAt(20, 50).toString();
}

// The child takes up the left half of its parent, yet no pixel of it may show, because this kind
// of component paints after its children. It stands clear of the pad, which ends at x = 120.
TEST_F(PaintTest, OverComponentCoversItsChildren)
{
    auto* over = new SmartComponentOver("over");
    over->setBounds(130, 20, 100, 60);
    over->mBgColour = juce::Colour(0xff800080);
    over->UpdateDrawablesBounds();
    mGround.addAndMakeVisible(over);
    mGround.AddChildComponent(over);
    AddChild(*over, "under", {0, 0, 50, 60}, kChild);
    const juce::Image snapshot = mGround.CreateSnapshot();
    EXPECT_EQ(CountDiffering(snapshot, {130, 20, 100, 60}, juce::Colour(0xff800080)), 0);
}

TEST_F(PaintTest, PaintIntoImageReplacesTheArea)
{
    juce::Image target = BlankImage(240, 120, juce::Colours::white);
    // The area spans x 10 to 70 and y 10 to 50 and lands at the same coordinates in the target,
    // not at its origin. So (50, 40) is on the pad, while (80, 60) and (5, 5) are outside and stay
    // white.
    mGround.PaintIntoImage(target, {10, 10, 60, 40});
    // The ground's part at its place, the pad's corner in it; the rest untouched.
    EXPECT_TRUE(Near(target.getPixelAt(12, 12), kGround));
    EXPECT_TRUE(Near(target.getPixelAt(50, 40), kPlain));
    EXPECT_TRUE(Near(target.getPixelAt(80, 60), juce::Colours::white));
    EXPECT_TRUE(Near(target.getPixelAt(5, 5), juce::Colours::white));
}

TEST_F(PaintTest, CaptionedPanelMatchesItsGolden)
{
    // Started before the default font is asked for and stopped at the end. The comparison is an
    // EXPECT, so a mismatch still reaches the stop call.
    StartGuiFramework();
    mPad->SetText("Filter Cutoff");
    mPad->SetTextColour(juce::Colour(0xffe8e8e8));
    mPad->SetFont(ALookAndFeel::GetInstance().GetDefaultFont().withHeight(16.0f));
    mPad->mBorder = true;
    mPad->mBorderColour = juce::Colour(0xffa0a8b0);
    mPad->mBorderThickness = 0.02f;
    const juce::Image snapshot = mGround.CreateSnapshot();
    EXPECT_TRUE(MatchesGolden(snapshot, "captioned_panel", {mPad->GetFont()}, 24, 40));
    StopGuiFramework();
}

} // namespace
