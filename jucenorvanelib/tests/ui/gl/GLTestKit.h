#pragma once
// The OpenGL test kit: a 240 x 200 view hosted in a window on the virtual
// display's software renderer, its context started on demand (tests skip
// where the display offers no OpenGL 2), and a reader that copies the view's
// area of the frame buffer inside a render pass, after its siblings drew.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/ViewComp.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace Norvane::Test {

using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using namespace juce::gl;

inline bool SameRGB(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return Near(a.withAlpha(1.0f), b.withAlpha(1.0f), tolerance);
}

// The current frame buffer's area (OpenGL window coordinates), as a top-down image.
inline juce::Image ReadPixels(juce::Rectangle<int> area)
{
    std::vector<juce::PixelARGB> rows(static_cast<size_t>(area.getWidth() * area.getHeight()));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(area.getX(), area.getY(), area.getWidth(), area.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x) {
            const auto* rgba = reinterpret_cast<const uint8_t*>(&rows[static_cast<size_t>(y * area.getWidth() + x)]);
            image.setPixelAt(x, area.getHeight() - 1 - y, juce::Colour(rgba[0], rgba[1], rgba[2]));
        }
    return image;
}

// Added last to a view, it reads the view's area of the frame buffer after
// its siblings have rendered, when armed.
class PixelReader : public SmartComponent {
  public:
    PixelReader() : SmartComponent("reader") { mOpenGLRendered = true; }
    ~PixelReader() override { EndLife(); }

    void RenderOpenGL(juce::Point<int> origin) override
    {
        mOrigin = origin;
        SmartComponent::RenderOpenGL(origin);
    }
    void RenderOpenGLContent() override
    {
        ++mFrames;
        if (!mArmed)
            return;
        const auto* view = getParentComponent();
        const float scale = mRenderContext->mDisplayScale.load();
        const juce::Rectangle<int> window(mOrigin.x, mRenderContext->mTargetHeight - mOrigin.y - view->getHeight(),
                                          view->getWidth(), view->getHeight());
        juce::Image read = ReadPixels((window.toFloat() * scale).getSmallestIntegerContainer());
        const std::scoped_lock lock(mMutex);
        mImage = read;
        mArmed = false;
    }

    std::atomic<bool> mArmed{false};
    std::atomic<int> mFrames{0};
    std::mutex mMutex;
    juce::Image mImage;

  private:
    juce::Point<int> mOrigin;
};

inline void Adopt(SmartComponent& parent, SmartComponent* child, juce::Rectangle<int> bounds)
{
    child->setBounds(bounds);
    child->UpdateDrawablesBounds();
    parent.addAndMakeVisible(child);
    parent.AddChildComponent(child);
    child->InitRenderContext();
}

// The view (its own, unless a derived fixture points mView at one before
// SetUp), its host and window; Populate adds the test's components before the
// view is hosted.
class GLView : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        if (!mView) {
            mOwnedView = std::make_unique<ViewComp>("View Component");
            mView = mOwnedView.get();
        }
        mView->setBounds(0, 0, 240, 200);
        mView->mBgColour = juce::Colour(0xff101418);
        Populate();
        mBase = std::make_unique<BaseView>(nullptr, mView, true);
        mBase->setBounds(0, 0, 240, 200);
        mView->AttachToHostComponent(mBase.get());
        mWindow = std::make_unique<TestWindow>("OpenGL view", *mBase, juce::Point<int>{30, 30});
        RunDispatchLoopFor(50);
    }
    void TearDown() override
    {
        if (mView)
            mView->DetachOpenGLContext();
        mWindow.reset();
        mBase.reset();
        mOwnedView.reset();
    }
    virtual void Populate() {}

    // Starts the context; false when the display offers no OpenGL 2.
    bool StartOpenGL()
    {
        LogCapture log;
        mView->InitRenderContext();
        EXPECT_TRUE(RunDispatchLoopUntil([&] { return log.Contains("Found OpenGl version : "); }, 15000)) << log.All();
        if (!mView->GetOpenGLContext())
            return false;
        mReader = new PixelReader();
        Adopt(*mView, mReader, {0, 0, 1, 1});
        return WaitForFrames();
    }

    // Repaints the view and waits for passes of the reader.
    bool WaitForFrames(int frames = 2)
    {
        for (int i = 0; i < frames; ++i) {
            const int before = mReader->mFrames.load();
            mView->repaint();
            if (!RunDispatchLoopUntil([&] { return mReader->mFrames.load() > before; }, 5000))
                return false;
        }
        return true;
    }

    juce::Image ReadView()
    {
        mReader->mArmed = true;
        mView->repaint();
        EXPECT_TRUE(RunDispatchLoopUntil([&] { return !mReader->mArmed.load(); }, 5000));
        const std::scoped_lock lock(mReader->mMutex);
        return mReader->mImage;
    }

    ViewComp* mView = nullptr;
    std::unique_ptr<ViewComp> mOwnedView;
    std::unique_ptr<BaseView> mBase;
    std::unique_ptr<TestWindow> mWindow;
    PixelReader* mReader = nullptr;
};

#define START_OPENGL_OR_SKIP()                                                                                         \
    if (!StartOpenGL())                                                                                                \
    GTEST_SKIP() << "no OpenGL context on this display"

} // namespace Norvane::Test
