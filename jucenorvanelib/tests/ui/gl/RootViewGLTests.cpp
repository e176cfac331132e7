// The root view on the virtual display: the OpenGL context of a hosted view
// (only with a version of 2 or more; the same program runs a second time
// with Mesa told to report 1.4, and then the view paints), its render pass,
// the clip and viewport stacks, the shader programs and the blur, the
// off-screen image, and snapshots of the hosted view in both cases.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/ViewComp.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using namespace juce::gl;

const juce::Colour kRed(0xffd03030);
const juce::Colour kGreen(0xff20c040);
const juce::Colour kBlue(0xff3050e0);

// The major version this run expects: Mesa's override when the test runs
// with one, else what the virtual display's software renderer offers.
int ExpectedMajorVersion()
{
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    return override ? ParseGLMajorVersion(override) : 4;
}

// A widget drawn through OpenGL: it fills its clip with green and counts its
// frames. Without an active context it paints blue instead.
class GLProbe : public SmartComponent {
  public:
    explicit GLProbe(const std::string& name) : SmartComponent(name) { mOpenGLRendered = true; }
    ~GLProbe() override { EndLife(); }

    void RenderOpenGLContent() override
    {
        glClearColor(kGreen.getFloatRed(), kGreen.getFloatGreen(), kGreen.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++mFrames;
    }
    void PaintComponent(juce::Graphics& g) override
    {
        if (!mRenderContext || !mRenderContext->IsActive())
            g.fillAll(kBlue);
    }
    void OpenGLContextCreated() override { ++mCreated; }
    void OpenGLContextClosing() override { ++mClosing; }

    std::atomic<int> mFrames{0};
    std::atomic<int> mCreated{0};
    std::atomic<int> mClosing{0};
};

// A base view in a window, holding a 400 x 300 view: a red panel on the left,
// a GL probe and a plain child on the right.
class HostedView : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mView = std::make_unique<ViewComp>("View Component");
        mView->setBounds(0, 0, 400, 300);
        mPanel = AddChild("panel", {0, 0, 200, 300});
        mPanel->mBgColour = kRed;
        mProbe = new GLProbe("probe");
        mProbe->setBounds(220, 20, 100, 100);
        mView->addAndMakeVisible(mProbe);
        mView->AddChildComponent(mProbe);
        mProbe->InitRenderContext();
        mLabel = AddChild("label", {220, 150, 160, 40});
        mLabel->mBgColour = juce::Colour(0xff404850);
        mLabel->SetText("Cutoff 1.2 kHz");
        mLabel->SetTextColour(juce::Colours::white);
        mBase = std::make_unique<BaseView>(nullptr, mView.get(), true);
        mBase->setBounds(0, 0, 400, 300);
        mView->AttachToHostComponent(mBase.get());
        mWindow = std::make_unique<TestWindow>("hosted view", *mBase, juce::Point<int>{20, 20});
        RunDispatchLoopFor(50);
    }
    void TearDown() override
    {
        mWindow.reset();
        mBase.reset();
        mView.reset();
    }

    SmartComponent* AddChild(const std::string& name, juce::Rectangle<int> bounds)
    {
        auto* child = new SmartComponent(name);
        child->setBounds(bounds);
        child->UpdateDrawablesBounds();
        mView->addAndMakeVisible(child);
        mView->AddChildComponent(child);
        child->InitRenderContext();
        return child;
    }

    // Creates the context and waits for the version report.
    void StartOpenGL(LogCapture& log)
    {
        mView->InitRenderContext();
        ASSERT_TRUE(RunDispatchLoopUntil([&] { return log.Contains("Found OpenGl version : "); }, 15000)) << log.All();
    }

    // Runs f on the rendering thread while the message thread waits.
    template <typename F> void OnRenderThread(F f)
    {
        ASSERT_NE(mView->GetOpenGLContext(), nullptr);
        mView->GetOpenGLContext()->executeOnGLThread([&](juce::OpenGLContext&) { f(); }, true);
    }

    std::unique_ptr<ViewComp> mView;
    std::unique_ptr<BaseView> mBase;
    std::unique_ptr<TestWindow> mWindow;
    SmartComponent* mPanel = nullptr;
    SmartComponent* mLabel = nullptr;
    GLProbe* mProbe = nullptr;
};

TEST(RootViewTest, UnhostedViewMakesNoContext)
{
    ViewComp view("View Component");
    view.setBounds(0, 0, 100, 100);
    view.InitRenderContext();
    EXPECT_EQ(view.GetOpenGLContext(), nullptr);
    EXPECT_EQ(view.GetRenderContext(), &view.GetViewContext());
    EXPECT_EQ(view.mBgColour, juce::Colour(0xee2a2a2a));
    EXPECT_TRUE(view.isOpaque());
}

TEST(RootViewTest, VersionTexts)
{
    struct Case {
        const char* mText;
        int mMajor;
    };
    for (const Case& c : std::vector<Case>{{"4.5 (Compatibility Profile) Mesa 22.3.6", 4},
                                           {"1.4 Mesa", 1},
                                           {"12.0", 12},
                                           {"OpenGL ES 3.2", 0},
                                           {"", 0},
                                           {nullptr, 0}})
        EXPECT_EQ(ParseGLMajorVersion(c.mText), c.mMajor) << (c.mText ? c.mText : "null");
}

TEST_F(HostedView, VersionDecidesBetweenOpenGLAndPainting)
{
    LogCapture log;
    StartOpenGL(log);
    const int major = ExpectedMajorVersion();
    EXPECT_TRUE(log.Contains("Found OpenGl version : " + std::to_string(major))) << log.All();
    if (major < 2) {
        EXPECT_EQ(mView->GetOpenGLContext(), nullptr);
        return;
    }
    ASSERT_NE(mView->GetOpenGLContext(), nullptr);
    // Renders: the probe draws in the render pass of painted frames.
    mView->repaint();
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return mProbe->mFrames.load() > 0; }, 5000));

    // The tree heard of the context once, in a pass that may walk it.
    EXPECT_EQ(mProbe->mCreated.load(), 1);

    // Suspended, the pass stops at its first step.
    SlotOf<void(int)>(*mView, "SetOpenGLRendering")(1);
    EXPECT_FALSE(mView->IsRenderingOn());
    mProbe->mFrames = 0;
    mView->repaint();
    RunDispatchLoopFor(300);
    EXPECT_EQ(mProbe->mFrames.load(), 0);
    SlotOf<void(int)>(*mView, "SetOpenGLRendering")(0);
    mView->repaint();
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return mProbe->mFrames.load() > 0; }, 5000));

    mView->DetachOpenGLContext();
    EXPECT_EQ(mView->GetOpenGLContext(), nullptr);
    EXPECT_EQ(mProbe->mClosing.load(), 1);
}

TEST_F(HostedView, SnapshotMatchesItsProbes)
{
    LogCapture log;
    StartOpenGL(log);
    const bool gl = ExpectedMajorVersion() >= 2;
    mView->repaint();
    RunDispatchLoopFor(100);
    const juce::Image snapshot = mView->CreateSnapshot();
    WriteSnapshot(snapshot, gl ? "hosted_view_gl" : "hosted_view_painted");
    ASSERT_EQ(snapshot.getWidth(), 400);
    EXPECT_TRUE(Near(snapshot.getPixelAt(100, 150), kRed)) << snapshot.getPixelAt(100, 150).toString();
    EXPECT_TRUE(Near(snapshot.getPixelAt(270, 70), gl ? kGreen : kBlue)) << snapshot.getPixelAt(270, 70).toString();
    // Outside the children the view's own background (an opaque view's
    // snapshot has no alpha: over black).
    EXPECT_TRUE(Near(snapshot.getPixelAt(350, 250), juce::Colours::black.overlaidWith(juce::Colour(0xee2a2a2a))))
        << snapshot.getPixelAt(350, 250).toString();
}

TEST_F(HostedView, FrozenComponentRefreshesWhilePaintedOnTheRenderingThread)
{
    LogCapture log;
    StartOpenGL(log);
    // The whole view frozen: its refresh runs in the first paint, which with a
    // context happens on the rendering thread.
    mView->mUseCachedImage = true;
    mView->mRefreshCachedImage = true;
    mView->repaint();
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !mView->mRefreshCachedImage; }, 5000));
    ASSERT_TRUE(mView->mCachedImage.isValid());
    EXPECT_TRUE(Near(mView->mCachedImage.getPixelAt(100, 150), kRed));
    // Frozen, the probe's OpenGL pass is skipped.
    mProbe->mFrames = 0;
    mView->repaint();
    RunDispatchLoopFor(200);
    EXPECT_EQ(mProbe->mFrames.load(), 0);
    mView->mUseCachedImage = false;
}

TEST_F(HostedView, ClipAndViewportStacks)
{
    LogCapture log;
    StartOpenGL(log);
    if (ExpectedMajorVersion() < 2)
        GTEST_SKIP() << "no OpenGL context in this run";
    OpenGLViewContext& context = mView->GetViewContext();
    using Box = std::array<GLint, 4>;
    const auto read = [](GLenum what) {
        Box box{};
        glGetIntegerv(what, box.data());
        return box;
    };
    std::vector<Box> scissors, viewports;
    OnRenderThread([&] {
        const float saved = context.mDisplayScale;
        context.mDisplayScale = 2.0f;
        context.PushClipBounds({0, 0, 100, 100});
        context.PushClipBounds({50, 50, 100, 100});
        scissors.push_back(read(GL_SCISSOR_BOX));
        viewports.push_back(read(GL_VIEWPORT));
        context.PopClipBounds();
        scissors.push_back(read(GL_SCISSOR_BOX));
        viewports.push_back(read(GL_VIEWPORT));
        context.PushClipBounds({300, 300, 10, 10});
        EXPECT_TRUE(context.GetTopClip().isEmpty());
        context.PopClipBounds();
        context.PopClipBounds();
        // The root's rectangle once the stacks are empty; a further pop does nothing.
        scissors.push_back(read(GL_SCISSOR_BOX));
        context.PopClipBounds();
        EXPECT_TRUE(context.IsClipStackEmpty());
        context.mDisplayScale = saved;
    });
    EXPECT_EQ(scissors, (std::vector<Box>{{100, 100, 100, 100}, {0, 0, 200, 200}, {0, 0, 800, 600}}));
    EXPECT_EQ(viewports, (std::vector<Box>{{100, 100, 200, 200}, {0, 0, 200, 200}}));
}

TEST_F(HostedView, ShaderProgramsCompileOnce)
{
    LogCapture log;
    StartOpenGL(log);
    if (ExpectedMajorVersion() < 2)
        GTEST_SKIP() << "no OpenGL context in this run";
    OpenGLViewContext& context = mView->GetViewContext();
    OnRenderThread([&] {
        ASSERT_TRUE(context.UseShaderProgram(3));
        juce::OpenGLShaderProgram* first = context.GetShaderProgram(3);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->getLastError().isEmpty()) << first->getLastError();
        ASSERT_TRUE(context.UseShaderProgram(3));
        EXPECT_EQ(context.GetShaderProgram(3), first);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), first->getProgramID());
        for (const int32_t index : {1, 2}) {
            ASSERT_TRUE(context.UseShaderProgram(index));
            EXPECT_TRUE(context.GetShaderProgram(index)->getLastError().isEmpty())
                << context.GetShaderProgram(index)->getLastError();
        }
        ASSERT_TRUE(context.UseShaderProgram(0));
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(context.GetCurrentProgram(), 0);
        EXPECT_FALSE(context.UseShaderProgram(4));
        EXPECT_FALSE(context.UseShaderProgram(-1));
        EXPECT_EQ(context.GetCurrentProgram(), 0);
        EXPECT_EQ(context.GetShaderProgram(0), nullptr);
    });
}

// Draws a 16 x 16 texture with one lit line through a blur program into a
// frame buffer of the same size and returns the red channel along the blur.
std::vector<int> BlurredLine(OpenGLViewContext& context, juce::OpenGLContext& gl, int program, float blurSize,
                             float bloom)
{
    constexpr int kSize = 16;
    juce::Image source(juce::Image::ARGB, kSize, kSize, true);
    for (int i = 0; i < kSize; ++i)
        source.setPixelAt(program == 1 ? 8 : i, program == 1 ? i : 8, juce::Colours::white);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (source.getPixelAt(x, y).getAlpha() == 0)
                source.setPixelAt(x, y, juce::Colours::black);
    juce::OpenGLTexture texture;
    texture.loadImage(source);
    juce::OpenGLFrameBuffer target;
    target.initialise(gl, kSize, kSize);
    target.makeCurrentAndClear();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    texture.bind();
    context.UseShaderProgram(program);
    juce::OpenGLShaderProgram* shader = context.GetShaderProgram(program);
    const GLuint id = shader->getProgramID();
    glUniform1i(glGetUniformLocation(id, "texture0"), 0);
    glUniform1f(glGetUniformLocation(id, program == 1 ? "width" : "height"), static_cast<float>(kSize));
    glUniform1f(glGetUniformLocation(id, "blurSize"), blurSize);
    glUniform1f(glGetUniformLocation(id, "bloom"), bloom);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    context.UseShaderProgram(0);
    std::vector<juce::PixelARGB> pixels(kSize * kSize);
    target.readPixels(pixels.data(), {0, 0, kSize, kSize});
    target.releaseAsRenderingTarget();
    texture.unbind();
    glDisable(GL_TEXTURE_2D);
    std::vector<int> line;
    for (int i = 0; i < kSize; ++i)
        line.push_back(pixels[static_cast<size_t>(program == 1 ? 4 * kSize + i : i * kSize + 4)].getRed());
    return line;
}

TEST_F(HostedView, BlurPrograms)
{
    LogCapture log;
    StartOpenGL(log);
    if (ExpectedMajorVersion() < 2)
        GTEST_SKIP() << "no OpenGL context in this run";
    OpenGLViewContext& context = mView->GetViewContext();
    juce::OpenGLContext& gl = *mView->GetOpenGLContext();
    // radius 4: two steps of two texels each side, every tap weighing 1/5,
    // the side taps also (cos(i / 3 / pi) + 1) / 2.
    const auto weight = [](int i) { return (std::cos(i / 3.0 / 3.141592653589793) + 1.0) * 0.5 / 5.0; };
    for (const int program : {1, 2}) {
        SCOPED_TRACE(program);
        std::vector<int> sharp, blurred;
        OnRenderThread([&] {
            sharp = BlurredLine(context, gl, program, 0.0f, 1.0f);
            blurred = BlurredLine(context, gl, program, 4.0f, 1.0f);
        });
        // Without a radius only the centre texel, weighted by the bloom. (The
        // lit line may come back one row off: images and textures count rows
        // from opposite ends.)
        const auto lit = std::max_element(sharp.begin(), sharp.end());
        const int centre = static_cast<int>(lit - sharp.begin());
        ASSERT_TRUE(centre == 7 || centre == 8) << centre;
        std::vector<int> line(16, 0);
        line[static_cast<size_t>(centre)] = 255;
        EXPECT_EQ(sharp, line);
        std::vector<int> expected(16, 0);
        expected[static_cast<size_t>(centre)] = juce::roundToInt(255.0 / 5.0);
        for (const int i : {1, 2})
            expected[static_cast<size_t>(centre - 2 * i)] = expected[static_cast<size_t>(centre + 2 * i)] =
                juce::roundToInt(255.0 * weight(i));
        ASSERT_EQ(blurred.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(blurred[i], expected[i], 2) << "texel " << i;
    }
}

TEST_F(HostedView, OffscreenImageOnlyGrows)
{
    OpenGLViewContext& context = mView->GetViewContext();
    context.mRootView = mView.get();
    context.mUsesOpenGL = false;
    context.UpdateOffscreenImage();
    EXPECT_FALSE(context.GetOffscreenImage().isValid());
    context.mUsesOpenGL = true;
    mView->setSize(800, 600);
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 800, 600));
    mView->setSize(1000, 600);
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 1000, 600));
    mView->setSize(800, 600);
    EXPECT_EQ(context.GetOffscreenImage().getBounds(), juce::Rectangle<int>(0, 0, 1000, 600));
    // The host follows the view.
    EXPECT_EQ(mBase->getBounds().getWidth(), 800);
}

} // namespace
