// The blurable container and the OpenGL knob in the view's render pass, on
// the virtual display's software renderer: the blurred snapshot in its three
// modes, the clicks and children it takes and gives back, the release of its
// textures and frame buffer when the context closes and their return in the
// next; the knob at both ends of its range, bipolar in the middle, and with
// the MIDI-learn selection; a sliding tabbed group's pages in mid-slide.
#include "GLTestKit.h"
#include "ImageProbes.h"
#include "SkinTestKit.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/BlurableComponent.h"
#include "widgets/OpenGLSlider.h"
#include "widgets/TabbedGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using Norvane::OpenGLSlider;

const juce::Colour kRed(0xffd03030);
const juce::Colour kBlue(0xff3050e0);
const juce::Colour kYellow(0xffe8d020);
const juce::Colour kDark(0xff252525);
const juce::Colour kLight(0xff373737);

// Tells, when the context closes, whether the page's OpenGL objects still exist.
class ClosingProbe : public SmartComponent {
  public:
    explicit ClosingProbe(const BlurableComponent& page) : SmartComponent("probe"), mPage(page) {}
    ~ClosingProbe() override { EndLife(); }
    void OpenGLContextClosing() override
    {
        for (GLuint texture : mTextures)
            mLeft += texture != 0 && glIsTexture(texture) ? 1 : 0;
        const juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
        mLeft += mFramebuffer != 0 && context && context->extensions.glIsFramebuffer(mFramebuffer) ? 1 : 0;
        mPageIds = mPage.GetSnapshotTextureID() + mPage.GetIntermediateTextureID() + mPage.GetFramebufferID();
        ++mClosings;
    }
    std::array<GLuint, 2> mTextures{};
    GLuint mFramebuffer = 0;
    int mLeft = 0;
    GLuint mPageIds = 1;
    int mClosings = 0;

  private:
    const BlurableComponent& mPage;
};

// A 120 x 80 page (red left half, blue right half, a yellow mark at its top
// left, a small knob at its bottom right) and four 64 x 64 knobs: at 0, at 1, bipolar at 0.5, and one in MIDI learn.
class GLBlurAndKnob : public GLView {
  protected:
    void SetUp() override
    {
#if defined(POLYVAULT_SANITIZER_BUILD)
        // The software OpenGL driver's buffers are reported as leaks from a
        // module unloaded at exit, which no suppression can name.
        GTEST_SKIP() << "the OpenGL pass is checked in the normal build only";
#endif
        mBuilder.AddContinuous(1, "Low", 0.0f);
        mBuilder.AddContinuous(2, "High", 1.0f);
        mBuilder.AddContinuous(3, "Middle", 0.5f);
        mBuilder.AddContinuous(4, "Learn", 0.25f).mMidiAssignable = true;
        GLView::SetUp();
    }

    void Populate() override
    {
        mPage = new BlurableComponent("page");
        Adopt(*mView, mPage, {10, 10, 120, 80});
        const std::pair<const char*, juce::Colour> parts[] = {{"left", kRed}, {"right", kBlue}, {"mark", kYellow}};
        const juce::Rectangle<int> areas[] = {{0, 0, 60, 80}, {60, 0, 60, 80}, {0, 0, 24, 12}};
        for (size_t i = 0; i < 3; ++i) {
            auto* part = new SmartComponent(parts[i].first);
            part->mBgColour = parts[i].second;
            Adopt(*mPage, part, areas[i]);
        }
        mInnerKnob = &AddKnob(R"(param="High" disc_color="ffe8d020")", *mPage, {72, 50, 28, 28});
        mProbe = new ClosingProbe(*mPage);
        Adopt(*mView, mProbe, {0, 0, 1, 1});
        mKnobs[0] = &AddKnob(R"(param="Low" disc_color="ffd03030")", *mView, {10, 110, 64, 64});
        mKnobs[1] = &AddKnob(R"(param="High" disc_color="ffd03030")", *mView, {85, 110, 64, 64});
        mKnobs[2] = &AddKnob(R"(param="Middle" disc_color="ffd03030" bipolar="1")", *mView, {160, 110, 64, 64});
        mKnobs[3] = &AddKnob(R"(param="Learn" disc_color="ffd03030")", *mView, {160, 20, 64, 64});
    }

    OpenGLSlider& AddKnob(const std::string& attributes, SmartComponent& parent, juce::Rectangle<int> bounds)
    {
        mXmls.push_back(std::make_unique<XmlFromString>("<opengl_knob " + attributes + "/>"));
        OpenGLSlider* knob = OpenGLSlider::Create(mXmls.back()->Root(), "knob", mBuilder);
        Adopt(parent, knob, bounds);
        return *knob;
    }

    // Rendering thread: the page's OpenGL objects.
    std::array<GLuint, 3> PageObjects()
    {
        std::array<GLuint, 3> ids{};
        mView->GetOpenGLContext()->executeOnGLThread(
            [&](juce::OpenGLContext&) {
                ids = {mPage->GetSnapshotTextureID(), mPage->GetIntermediateTextureID(), mPage->GetFramebufferID()};
            },
            true);
        return ids;
    }

    // Blurs the page and waits until a pass shows the snapshot.
    juce::Image Blur(int mode, float amount)
    {
        mPage->SetBlur(mode, amount);
        EXPECT_TRUE(RunDispatchLoopUntil([&] { return !mPage->IsSnapshotNeeded(); }, 5000));
        EXPECT_TRUE(WaitForFrames());
        return ReadView();
    }

    // Columns of the page's row 40 (the view's 50) that are neither red nor blue.
    static int MixedColumns(const juce::Image& frame)
    {
        int mixed = 0;
        for (int x = 10; x < 130; ++x) {
            const juce::Colour c = frame.getPixelAt(x, 50);
            mixed += !SameRGB(c, kRed, 6) && !SameRGB(c, kBlue, 6) ? 1 : 0;
        }
        return mixed;
    }

    static bool Clicks(const juce::Component& component)
    {
        bool self = false;
        bool children = false;
        component.getInterceptsMouseClicks(self, children);
        return self || children;
    }

    TestUIBuilder mBuilder;
    std::vector<std::unique_ptr<XmlFromString>> mXmls;
    BlurableComponent* mPage = nullptr;
    OpenGLSlider* mInnerKnob = nullptr;
    ClosingProbe* mProbe = nullptr;
    std::array<OpenGLSlider*, 4> mKnobs{};
};

TEST_F(GLBlurAndKnob, HorizontalBlurOfTheSnapshotAndBack)
{
    START_OPENGL_OR_SKIP();
    const juce::Image sharp = ReadView();
    EXPECT_TRUE(SameRGB(sharp.getPixelAt(68, 50), kRed)) << sharp.getPixelAt(68, 50).toString();
    EXPECT_TRUE(SameRGB(sharp.getPixelAt(72, 50), kBlue));
    EXPECT_EQ(MixedColumns(sharp), 0);

    const juce::Image blurred = Blur(1, 12.0f);
    WriteSnapshot(blurred, "gl_blur_horizontal");
    EXPECT_FALSE(Clicks(*mPage));
    EXPECT_FALSE(mPage->GetChildComponent("left", false, 0)->isVisible());
    EXPECT_GT(MixedColumns(blurred), 6);
    EXPECT_TRUE(SameRGB(blurred.getPixelAt(30, 50), kRed, 8)) << blurred.getPixelAt(30, 50).toString();
    EXPECT_TRUE(SameRGB(blurred.getPixelAt(115, 50), kBlue, 8)) << blurred.getPixelAt(115, 50).toString();
    EXPECT_EQ(mPage->GetSnapshotUploads(), 1);
    // The snapshot holds the children as drawn, the OpenGL knob's arc included.
    const juce::Image snapshot = mPage->GetSnapshot();
    WriteSnapshot(snapshot, "gl_blur_page_snapshot");
    ASSERT_EQ(snapshot.getWidth(), 120);
    EXPECT_TRUE(SameRGB(snapshot.getPixelAt(76, 65), kYellow, 8)) << snapshot.getPixelAt(76, 65).toString();
    EXPECT_TRUE(SameRGB(snapshot.getPixelAt(30, 40), kRed));
    EXPECT_FALSE(mInnerKnob->isVisible());

    // A larger amount blurs the same snapshot further.
    mPage->SetBlur(1, 20.0f);
    ASSERT_TRUE(WaitForFrames());
    const juce::Image wider = ReadView();
    EXPECT_GT(MixedColumns(wider), MixedColumns(blurred));
    EXPECT_EQ(mPage->GetSnapshotUploads(), 1);

    mPage->SetBlur(0, 0.0f);
    EXPECT_TRUE(Clicks(*mPage));
    EXPECT_TRUE(mPage->GetChildComponent("left", false, 0)->isVisible());
    ASSERT_TRUE(WaitForFrames());
    EXPECT_EQ(MixedColumns(ReadView()), 0);

    // Each new blur takes a new snapshot.
    Blur(2, 6.0f);
    EXPECT_EQ(mPage->GetSnapshotUploads(), 2);
}

TEST_F(GLBlurAndKnob, VerticalAndTwoPassBlursStayUpright)
{
    START_OPENGL_OR_SKIP();
    // Vertical: the left and right halves stay apart, the mark's lower edge smears.
    const juce::Image vertical = Blur(2, 10.0f);
    WriteSnapshot(vertical, "gl_blur_vertical");
    EXPECT_EQ(MixedColumns(vertical), 0);
    EXPECT_FALSE(SameRGB(vertical.getPixelAt(20, 22), kYellow, 6));
    EXPECT_FALSE(SameRGB(vertical.getPixelAt(20, 22), kRed, 6));
    mPage->SetBlur(0, 0.0f);

    const juce::Image both = Blur(3, 10.0f);
    WriteSnapshot(both, "gl_blur_two_pass");
    EXPECT_GT(MixedColumns(both), 4);
    // The mark is still at the top left, not turned to the bottom.
    const juce::Colour top = both.getPixelAt(16, 13);
    const juce::Colour bottom = both.getPixelAt(16, 87);
    EXPECT_GT(top.getGreen(), 0x80) << top.toString();
    EXPECT_LT(bottom.getGreen(), 0x60) << bottom.toString();
    const std::array<GLuint, 3> ids = PageObjects();
    EXPECT_NE(ids[1], 0u);
    EXPECT_NE(ids[2], 0u);
}

TEST_F(GLBlurAndKnob, ClosingTheContextReleasesTexturesAndFrameBuffer)
{
    START_OPENGL_OR_SKIP();
    Blur(3, 8.0f);
    const std::array<GLuint, 3> ids = PageObjects();
    ASSERT_NE(ids[0], 0u);
    ASSERT_NE(ids[1], 0u);
    ASSERT_NE(ids[2], 0u);
    mProbe->mTextures = {ids[0], ids[1]};
    mProbe->mFramebuffer = ids[2];

    mView->DetachOpenGLContext();
    ASSERT_EQ(mProbe->mClosings, 1);
    EXPECT_EQ(mProbe->mLeft, 0) << "a texture or the frame buffer outlived the closing";
    EXPECT_EQ(mProbe->mPageIds, 0u);
    EXPECT_EQ(mView->GetViewContext().GetShaderProgram(1), nullptr);
    EXPECT_EQ(mView->GetViewContext().GetShaderProgram(2), nullptr);

    // The next context gets the snapshot again and makes its own objects.
    ASSERT_TRUE(StartOpenGL());
    ASSERT_TRUE(WaitForFrames());
    EXPECT_EQ(mPage->GetSnapshotUploads(), 2);
    const std::array<GLuint, 3> again = PageObjects();
    EXPECT_NE(again[0], 0u);
    EXPECT_NE(again[1], 0u);
    EXPECT_NE(again[2], 0u);
    EXPECT_GT(MixedColumns(ReadView()), 4);
}

TEST_F(GLBlurAndKnob, KnobAtTheEndsBipolarAndInLearn)
{
    START_OPENGL_OR_SKIP();
    MidiAssignable& learn = mKnobs[3]->GetBindings().front().mMidiAssignable;
    ASSERT_TRUE(learn.IsMidiAssignable());
    learn.SetMidiLearnOn(true);
    learn.SetLearnState(true);
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return mKnobs[3]->GetRenderState().mLearnSelection; }, 5000));
    ASSERT_TRUE(WaitForFrames());
    const juce::Image frame = ReadView();
    WriteSnapshot(frame, "gl_knobs");

    // Probes in a knob's pixels: the value arc on the left, the dead zone at
    // the bottom, the start disc, the pointer at the start, the centre disc.
    const auto at = [&](int knob, int x, int y) {
        const juce::Point<int> origin = mKnobs[static_cast<size_t>(knob)]->getPosition();
        return frame.getPixelAt(origin.x + x, origin.y + y);
    };
    for (int knob = 0; knob < 3; ++knob) {
        SCOPED_TRACE(knob);
        EXPECT_TRUE(SameRGB(at(knob, 32, 52), kLight)) << at(knob, 32, 52).toString();
        EXPECT_TRUE(SameRGB(at(knob, 16, 59), kRed, 40)) << at(knob, 16, 59).toString();
    }
    EXPECT_TRUE(SameRGB(at(0, 10, 34), kDark)) << "no value arc at 0";
    EXPECT_TRUE(SameRGB(at(0, 21, 51), kRed, 20)) << at(0, 21, 51).toString();
    EXPECT_TRUE(SameRGB(at(1, 10, 34), kRed)) << "the arc spans the range at 1";
    EXPECT_TRUE(SameRGB(at(1, 54, 34), kRed));
    EXPECT_TRUE(SameRGB(at(2, 10, 34), kDark)) << "no arc in the middle of a bipolar knob";
    EXPECT_TRUE(SameRGB(at(2, 32, 3), kRed, 40)) << at(2, 32, 3).toString();
    EXPECT_FALSE(SameRGB(at(0, 32, 3), kRed, 40)) << "the centre disc is the bipolar knob's";

    // In learn: the colours mixed with the veil, and the selection's black frame.
    const juce::Colour veil = learn.GetOverlayColour().withAlpha(1.0f);
    EXPECT_TRUE(SameRGB(at(3, 54, 34), kDark.interpolatedWith(veil, 0.5f), 4)) << at(3, 54, 34).toString();
    EXPECT_TRUE(SameRGB(at(3, 0, 32), juce::Colours::black)) << at(3, 0, 32).toString();
    EXPECT_FALSE(SameRGB(at(0, 0, 32), juce::Colours::black, 8)) << "the frame is the learning knob's";

    learn.SetMidiLearnOn(false);
    learn.RepaintOwner();
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return !mKnobs[3]->GetRenderState().mLearnSelection; }, 5000));
    ASSERT_TRUE(WaitForFrames());
    const juce::Colour after = ReadView().getPixelAt(160 + 54, 20 + 34);
    EXPECT_TRUE(SameRGB(after, kDark)) << after.toString();
}

} // namespace

namespace {

// A sliding tabbed group over two blurable pages built from a skin: a red
// page with an OpenGL knob, a blue one with a yellow label and a knob.
const char* const kSlidingSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="240" h="200" bg-color="ff101418">
    <smartcomponent title="Pages" x="10" y="10" w="200" h="120">
      <blurable-component title="P0" x="0" y="0" w="200" h="120" bg-color="ffd03030">
        <opengl_knob title="K0" x="120" y="30" w="64" h="64" param="Level" disc_color="ffe8d020"/>
      </blurable-component>
      <blurable-component title="P1" x="0" y="0" w="200" h="120" bg-color="ff3050e0">
        <label title="L1" x="20" y="20" w="60" h="80" bg-color="ffe8d020"/>
        <opengl_knob title="K1" x="120" y="30" w="64" h="64" param="Level" disc_color="ffe8d020"/>
      </blurable-component>
    </smartcomponent>
    <button title="B0" x="10" y="150" w="50" h="24" bg-color="ff34495e" bg-active-color="ff1abc9c"/>
    <button title="B1" x="70" y="150" w="50" h="24" bg-color="ff34495e" bg-active-color="ff1abc9c"/>
  </components>
  <actions>
    <sliding_tabbed_group title="Tabs" time-ms="500" horizontal-sliding="1">
      <controller control="B0" component="P0"/>
      <controller control="B1" component="P1"/>
      <default param="Page"/>
    </sliding_tabbed_group>
  </actions>
</rootnode>)";

class GLSlidingPages : public GLView {
  protected:
    void SetUp() override
    {
#if defined(POLYVAULT_SANITIZER_BUILD)
        GTEST_SKIP() << "the OpenGL pass is checked in the normal build only";
#endif
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        mBuilder->AddDiscrete(1, "Page", {"A", "B"});
        mBuilder->AddContinuous(2, "Level", 0.8f);
        mView = &mBuilder->mView;
        GLView::SetUp();
    }
    void Populate() override
    {
        mBuilt = mBuilder->BuildUI(mFolder.Write("slide_gui.xml", kSlidingSkin), "", true);
    }
    void TearDown() override
    {
        GLView::TearDown();
        mBuilder.reset();
        StopGuiFramework();
    }
    BlurableComponent* Page(int i) const
    {
        return dynamic_cast<BlurableComponent*>(mBuilder->FindComponent("P" + std::to_string(i)));
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    bool mBuilt = false;
};

TEST_F(GLSlidingPages, PagesSlideAsBlurredSnapshotsAndComeBackWhole)
{
    ASSERT_TRUE(mBuilt) << mBuilder->GetErrorText();
    START_OPENGL_OR_SKIP();
    auto* group = dynamic_cast<SlidingTabbedGroupControlled*>(mBuilder->FindAction("Tabs"));
    ASSERT_NE(group, nullptr);
    BlurableComponent* from = Page(0);
    BlurableComponent* to = Page(1);
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(from->isVisible());

    mBuilder->SetValue(0, 1, 1.0f);
    group->stopTimer();
    group->timerCallback();
    ASSERT_TRUE(RunDispatchLoopUntil([&] { return !from->IsSnapshotNeeded() && !to->IsSnapshotNeeded(); }, 5000));
    for (int tick = 1; tick < 5; ++tick)
        group->timerCallback();
    ASSERT_TRUE(WaitForFrames());
    const juce::Image frame = ReadView();
    WriteSnapshot(frame, "gl_sliding_group_mid_slide");
    // The pages' content hides and takes no clicks; the render pass draws them:
    // the old one leaving on the left, the new one entering on the right.
    EXPECT_FALSE(mBuilder->FindComponent("K0")->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("L1")->isVisible());
    EXPECT_TRUE(SameRGB(frame.getPixelAt(13, 120), kRed, 12)) << frame.getPixelAt(13, 120).toString();
    EXPECT_TRUE(SameRGB(frame.getPixelAt(207, 120), kBlue, 12)) << frame.getPixelAt(207, 120).toString();
    // Both snapshots hold their knob (the value arc on its left), the one of
    // the page entering from outside the window too.
    for (const BlurableComponent* page : {from, to}) {
        const juce::Image snapshot = page->GetSnapshot();
        EXPECT_TRUE(SameRGB(snapshot.getPixelAt(130, 64), kYellow, 12)) << snapshot.getPixelAt(130, 64).toString();
    }
    WriteSnapshot(to->GetSnapshot(), "gl_sliding_group_entering_page");
    EXPECT_TRUE(SameRGB(to->GetSnapshot().getPixelAt(50, 60), kYellow, 12)) << "the label";

    for (int tick = 5; tick < 11; ++tick)
        group->timerCallback();
    EXPECT_EQ(to->GetBlurMode(), 0);
    EXPECT_EQ(to->getPosition(), juce::Point<int>(0, 0));
    EXPECT_TRUE(to->isVisible());
    EXPECT_FALSE(from->isVisible());
    EXPECT_TRUE(mBuilder->FindComponent("L1")->isVisible());
    EXPECT_TRUE(mBuilder->FindComponent("K0")->isVisible()) << "shown again, inside its closed page";
    bool self = false;
    bool children = false;
    to->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self || children);
}

} // namespace
