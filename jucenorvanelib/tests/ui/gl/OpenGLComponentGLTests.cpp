// Components drawn through OpenGL on the virtual display's software renderer:
// an OpenGL-rendered panel's texture quad, its cached picture and texture
// over the context's life, the instrument-screen adapter's announcement of
// the context, software snapshots of the panel, and the drawing routines
// (arc bands, texture quads, texture-to-texture copies) read back from a
// frame buffer. Pixels are read inside render passes.
#include "GLTestKit.h"
#include "ImageProbes.h"

#include "widgets/ACachedComponentImage.h"
#include "widgets/OpenGLDrawing.h"
#include "widgets/OpenGLRenderedSmartComponent.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using namespace juce::gl;

const juce::Colour kPanelColour(0xff2f6fb0);
const juce::Colour kCorner(0xffe8b030);
const juce::Colour kRed(0xffd03030);
const juce::Colour kBlue(0xff3050e0);

// Counts its draws.
class CountingPanel : public OpenGLRenderedSmartComponent {
  public:
    CountingPanel() : OpenGLRenderedSmartComponent("panel") {}
    ~CountingPanel() override { EndLife(); }
    void RenderOpenGLContent() override
    {
        ++mDraws;
        OpenGLRenderedSmartComponent::RenderOpenGLContent();
    }
    std::atomic<int> mDraws{0};
};

// Counts the context notifications it hears.
class Listener : public SmartComponent {
  public:
    Listener() : SmartComponent("listener") {}
    ~Listener() override { EndLife(); }
    void OpenGLContextCreated() override { ++mCreated; }
    std::atomic<int> mCreated{0};
};

// The view with an OpenGL-rendered 120 x 90 captioned panel (an amber
// square in its top-left corner).
class GLPanel : public GLView {
  protected:
    void Populate() override
    {
        mPanel = new CountingPanel();
        mPanel->mBgColour = kPanelColour;
        mPanel->SetTextColour(juce::Colours::white);
        mPanel->SetText("Cutoff");
        Adopt(*mView, mPanel, {30, 40, 120, 90});
        auto* corner = new SmartComponent("corner");
        corner->mBgColour = kCorner;
        Adopt(*mPanel, corner, {0, 0, 30, 20});
    }

    CountingPanel* mPanel = nullptr;
};

TEST_F(GLPanel, QuadShowsThePanelUpright)
{
    START_OPENGL_OR_SKIP();
    ASSERT_NE(mPanel->GetCachedImage(), nullptr);
    EXPECT_NE(mPanel->GetTextureID(), 0u);
    const juce::Image frame = ReadView();
    WriteSnapshot(frame, "gl_panel_quad");
    ASSERT_EQ(frame.getWidth(), 240);
    EXPECT_TRUE(SameRGB(frame.getPixelAt(110, 100), kPanelColour)) << frame.getPixelAt(110, 100).toString();
    // The corner square is at the panel's top-left: the texture is not upside down.
    EXPECT_TRUE(SameRGB(frame.getPixelAt(40, 48), kCorner)) << frame.getPixelAt(40, 48).toString();
    EXPECT_TRUE(SameRGB(frame.getPixelAt(40, 122), kPanelColour)) << frame.getPixelAt(40, 122).toString();
    // The panel covers its own area only.
    EXPECT_FALSE(SameRGB(frame.getPixelAt(160, 100), kPanelColour, 20));
    EXPECT_FALSE(SameRGB(frame.getPixelAt(110, 135), kPanelColour, 20));
}

TEST_F(GLPanel, TextureIsUploadedOnlyWhenThePictureChanges)
{
    START_OPENGL_OR_SKIP();
    const int uploads = mPanel->GetTextureUploads();
    EXPECT_GE(uploads, 1);
    // Passes with nothing new in the panel draw the texture as it is.
    const int draws = mPanel->mDraws.load();
    ASSERT_TRUE(WaitForFrames(3));
    EXPECT_GT(mPanel->mDraws.load(), draws);
    EXPECT_EQ(mPanel->GetTextureUploads(), uploads);

    // A repaint of the panel reaches its picture through JUCE.
    mPanel->mBgColour = kRed;
    mPanel->repaint();
    EXPECT_TRUE(SameRGB(ReadView().getPixelAt(110, 100), kRed));
    EXPECT_EQ(mPanel->GetTextureUploads(), uploads + 1);

    // A frame JUCE renders without painting components: the view takes the
    // message lock itself, and the picture is brought up to date.
    mPanel->mBgColour = kBlue;
    mPanel->GetCachedImage()->invalidateAll();
    const int before = mPanel->mDraws.load();
    mView->GetOpenGLContext()->triggerRepaint();
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return mPanel->GetTextureUploads() == uploads + 2; }, 5000));
    EXPECT_GT(mPanel->mDraws.load(), before);

    // A resize: a full snapshot and a new upload at the new size.
    mPanel->setSize(100, 60);
    ASSERT_TRUE(WaitForFrames());
    EXPECT_EQ(mPanel->GetTextureUploads(), uploads + 3);
    EXPECT_EQ(mPanel->GetCachedImage()->GetImage().getBounds(), juce::Rectangle<int>(0, 0, 100, 60));
    const juce::Image frame = ReadView();
    EXPECT_TRUE(SameRGB(frame.getPixelAt(120, 90), kBlue));
    EXPECT_FALSE(SameRGB(frame.getPixelAt(140, 120), kBlue, 20));
}

TEST_F(GLPanel, CachedPictureAndTextureFollowTheContext)
{
    START_OPENGL_OR_SKIP();
    ACachedComponentImage* first = mPanel->GetCachedImage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mPanel->getCachedComponentImage(), first);

    // A second notification replaces the picture (JUCE deletes the first).
    mPanel->OpenGLContextCreated();
    EXPECT_NE(mPanel->GetCachedImage(), first);
    EXPECT_EQ(mPanel->getCachedComponentImage(), mPanel->GetCachedImage());
    ASSERT_TRUE(WaitForFrames());
    EXPECT_TRUE(mPanel->GetCachedImage()->GetImage().isValid());

    // Never rendered (hidden): a picture but no texture.
    auto* hidden = new OpenGLRenderedSmartComponent("hidden");
    Adopt(*mView, hidden, {160, 20, 40, 40});
    hidden->setVisible(false);
    hidden->OpenGLContextCreated();
    ASSERT_TRUE(WaitForFrames());
    EXPECT_NE(hidden->GetCachedImage(), nullptr);
    EXPECT_EQ(hidden->GetTextureID(), 0u);

    // Outside a pass that holds the message lock the picture is left alone:
    // the rendering thread draws what the texture has.
    mPanel->GetCachedImage()->invalidateAll();
    mView->GetOpenGLContext()->executeOnGLThread([&](juce::OpenGLContext&) { mPanel->RenderOpenGLContent(); }, true);
    EXPECT_FALSE(mPanel->GetCachedImage()->GetInvalidAreas().isEmpty());

    // Deleted on the message thread with a texture (no context current
    // there): the texture is left to its context, the view renders on.
    auto* transient = new OpenGLRenderedSmartComponent("transient");
    Adopt(*mView, transient, {160, 100, 40, 40});
    transient->OpenGLContextCreated();
    ASSERT_TRUE(WaitForFrames());
    EXPECT_NE(transient->GetTextureID(), 0u);
    delete mView->ReleaseChildComponent("transient");
    ASSERT_TRUE(WaitForFrames());

    // Closing (the context is current): picture and texture go.
    mView->DetachOpenGLContext();
    EXPECT_EQ(mPanel->GetCachedImage(), nullptr);
    EXPECT_EQ(mPanel->getCachedComponentImage(), nullptr);
    EXPECT_EQ(mPanel->GetTextureID(), 0u);
    EXPECT_EQ(hidden->GetCachedImage(), nullptr);
}

TEST_F(GLPanel, AdapterAnnouncesTheContextOnceAtItsFirstPass)
{
    // One adapter there when the context starts, one added afterwards.
    auto* early = new BaseViewOpenGLAdapter("Slot 1 View Comp");
    Adopt(*mView, early, {160, 10, 70, 50});
    auto* earlyChild = new Listener();
    Adopt(*early, earlyChild, {0, 0, 20, 20});
    START_OPENGL_OR_SKIP();
    EXPECT_TRUE(early->IsContextAnnounced());
    EXPECT_EQ(earlyChild->mCreated.load(), 1);

    auto* late = new BaseViewOpenGLAdapter("Slot 2 View Comp");
    Adopt(*mView, late, {160, 80, 70, 50});
    auto* lateChild = new Listener();
    Adopt(*late, lateChild, {0, 0, 20, 20});
    EXPECT_FALSE(late->IsContextAnnounced());
    ASSERT_TRUE(WaitForFrames(3));
    EXPECT_TRUE(late->IsContextAnnounced());
    EXPECT_EQ(lateChild->mCreated.load(), 1);
    EXPECT_EQ(earlyChild->mCreated.load(), 1);
}

TEST_F(GLPanel, SnapshotOfThePanelIsASoftwarePainting)
{
    START_OPENGL_OR_SKIP();
    // The reader marked the context; the panel alone never does.
    EXPECT_TRUE(mView->GetViewContext().mUsesOpenGL.load());
    EXPECT_FALSE(mPanel->NeedsOpenGLRendering());
    mView->GetViewContext().mUsesOpenGL = false;
    mPanel->InitRenderContext();
    EXPECT_FALSE(mView->GetViewContext().mUsesOpenGL.load());
    mView->GetViewContext().mUsesOpenGL = true;

    const int draws = mPanel->mDraws.load();
    const juce::Image snapshot = mPanel->CreateSnapshot();
    WriteSnapshot(snapshot, "gl_panel_snapshot");
    EXPECT_EQ(mPanel->mDraws.load(), draws) << "no OpenGL read-back for the panel";
    ASSERT_EQ(snapshot.getWidth(), 120);
    EXPECT_TRUE(Near(snapshot.getPixelAt(80, 60), kPanelColour));
    EXPECT_TRUE(Near(snapshot.getPixelAt(5, 5), kCorner));
}

// ---------------------------------------------------------------- routines

// A 96 x 96 frame buffer on the rendering thread of a hosted view's context,
// with a y-down projection over it.
class GLRoutines : public GLPanel {
  protected:
    static constexpr int kSize = 96;

    // Runs draw into the frame buffer and returns what it holds.
    juce::Image Draw(const std::function<void(juce::OpenGLContext&)>& draw)
    {
        juce::Image result;
        mView->GetOpenGLContext()->executeOnGLThread(
            [&](juce::OpenGLContext& gl) {
                juce::OpenGLFrameBuffer target;
                target.initialise(gl, kSize, kSize);
                target.makeCurrentAndClear();
                mView->GetViewContext().ResetRenderState();
                glDisable(GL_SCISSOR_TEST);
                glDisable(GL_BLEND);
                glViewport(0, 0, kSize, kSize);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                draw(gl);
                target.makeCurrentRenderingTarget();
                result = ReadPixels({0, 0, kSize, kSize});
                target.releaseAsRenderingTarget();
            },
            true);
        return result;
    }

    // Top half red, bottom half blue.
    static juce::Image TwoBands()
    {
        juce::Image image(juce::Image::ARGB, kSize, kSize, true);
        juce::Graphics g(image);
        g.fillAll(kBlue);
        g.setColour(kRed);
        g.fillRect(0, 0, kSize, kSize / 2);
        return image;
    }
};

TEST_F(GLRoutines, ArcBands)
{
    START_OPENGL_OR_SKIP();
    const juce::Image bands = Draw([](juce::OpenGLContext&) {
        glOrtho(0.0, kSize, kSize, 0.0, -1.0, 1.0);
        // A plain ring, and a quarter sector below right with a radial gradient.
        DrawGLArcBand(48, {48, 48}, 30.0f, kRed, 40.0f, kRed, 0.0f, 6.2831855f);
        DrawGLArcBand(16, {48, 48}, 0.0f, kBlue, 24.0f, kBlue.withAlpha(0.0f).withBrightness(0.0f), 0.0f, 1.5707964f);
        // An empty range emits nothing.
        DrawGLArcBand(16, {48, 48}, 0.0f, kRed, 48.0f, kRed, 1.0f, 1.0f);
    });
    WriteSnapshot(bands, "gl_arc_bands");
    EXPECT_TRUE(SameRGB(bands.getPixelAt(48 + 35, 48), kRed));
    EXPECT_TRUE(SameRGB(bands.getPixelAt(48, 48 - 35), kRed));
    EXPECT_TRUE(SameRGB(bands.getPixelAt(48 - 25, 48 + 25), kRed));
    EXPECT_TRUE(SameRGB(bands.getPixelAt(48, 48 + 45), juce::Colours::transparentBlack));
    // The sector (y grows downwards, so angles turn clockwise on screen): full
    // blue near the centre, darker outwards, nothing in the other quarters.
    const juce::Colour inner = bands.getPixelAt(50, 50);
    const juce::Colour outer = bands.getPixelAt(48 + 14, 48 + 14);
    EXPECT_GT(inner.getBlue(), 180) << inner.toString();
    EXPECT_LT(outer.getBlue(), inner.getBlue() - 40) << outer.toString();
    EXPECT_EQ(bands.getPixelAt(40, 40).getBlue(), 0);
    EXPECT_EQ(bands.getPixelAt(56, 40).getBlue(), 0);
}

TEST_F(GLRoutines, TextureQuadsAndCopies)
{
    START_OPENGL_OR_SKIP();
    const auto quad = [&](bool flip) {
        return Draw([flip](juce::OpenGLContext&) {
            juce::OpenGLTexture texture;
            texture.loadImage(TwoBands());
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            DrawGLTextureQuad(texture.getTextureID(), {7, 9, kSize, kSize}, flip, true);
            texture.release();
        });
    };
    const juce::Image upright = quad(false);
    const juce::Image flipped = quad(true);
    WriteSnapshot(upright, "gl_texture_quad");
    WriteSnapshot(flipped, "gl_texture_quad_flipped");
    // A picture loaded into a texture shows upright without flip.
    EXPECT_TRUE(SameRGB(upright.getPixelAt(48, 10), kRed)) << upright.getPixelAt(48, 10).toString();
    EXPECT_TRUE(SameRGB(upright.getPixelAt(48, 85), kBlue)) << upright.getPixelAt(48, 85).toString();
    EXPECT_TRUE(SameRGB(flipped.getPixelAt(48, 10), kBlue));
    EXPECT_TRUE(SameRGB(flipped.getPixelAt(48, 85), kRed));

    // Copied into another texture through a frame buffer (the copy flips),
    // then drawn: upside down against the source.
    const juce::Image copied = Draw([](juce::OpenGLContext& gl) {
        GLint screen = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
        juce::OpenGLTexture source;
        source.loadImage(TwoBands());
        GLuint target = 0;
        glGenTextures(1, &target);
        GLuint framebuffer = 0;
        gl.extensions.glGenFramebuffers(1, &framebuffer);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        RenderTextureToTexture(source.getTextureID(), target, framebuffer, {0, 0, kSize, kSize});
        GLint after = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
        EXPECT_EQ(after, screen) << "the frame buffer bound before is bound again";
        glViewport(0, 0, kSize, kSize);
        DrawGLTextureQuad(target, {0, 0, kSize, kSize}, false, true);
        gl.extensions.glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        source.release();
    });
    WriteSnapshot(copied, "gl_texture_copy");
    EXPECT_TRUE(SameRGB(copied.getPixelAt(48, 10), kBlue)) << copied.getPixelAt(48, 10).toString();
    EXPECT_TRUE(SameRGB(copied.getPixelAt(48, 85), kRed)) << copied.getPixelAt(48, 85).toString();
}

} // namespace
