#include "DeclarativeUI/ViewComp.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/OpenGLAvailability.h"

#include "CLog.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

using namespace juce::gl;

namespace {

constexpr size_t kImageCacheBytes = 31457280;
// A context whose rendering thread has reported nothing this long after its
// host showed never started: the interface paints without it.
constexpr int64_t kVersionReportTimeoutMs = 3000;
constexpr int kVersionPollMs = 50;
// How long a render pass waits for the message lock that JUCE did not take.
constexpr std::chrono::milliseconds kRenderLockWait{30};

} // namespace

int ParseGLMajorVersion(const char* version)
{
    if (!version || !std::isdigit(static_cast<unsigned char>(*version)))
        return 0;
    int major = 0;
    for (const char* c = version; std::isdigit(static_cast<unsigned char>(*c)) && major < 1000; ++c)
        major = major * 10 + (*c - '0');
    return major;
}

// Waits on the message thread for the rendering thread's version report.
class ViewComp::VersionWatch : public juce::Timer {
  public:
    explicit VersionWatch(ViewComp& view) : mView(view) { startTimer(kVersionPollMs); }
    ~VersionWatch() override { stopTimer(); }

    void timerCallback() override { Check(); }

    void Check()
    {
        const int major = mView.mReportedGLVersion.load();
        if (major >= 0) {
            stopTimer();
            mView.FinishVersionCheck(major);
            return;
        }
        const juce::Component* host = mView.mHostComponent.getComponent();
        if (!host || !host->isShowing()) {
            mShownSince = -1;
            return;
        }
        const int64_t now = SteadyMilliseconds();
        if (mShownSince < 0)
            mShownSince = now;
        if (now - mShownSince >= kVersionReportTimeoutMs) {
            stopTimer();
            mView.FinishVersionCheck(0);
        }
    }

  private:
    ViewComp& mView;
    int64_t mShownSince = -1;
};

// JUCE's message lock taken from the rendering thread. JUCE's try-lock
// waits until the message thread serves it or someone aborts it; a watchdog
// thread aborts it after a bound, so a message thread that waits on the
// rendering thread (detaching a context, a blocking job) never waits forever.
class ViewComp::RenderLock {
  public:
    RenderLock() = default;
    ~RenderLock()
    {
        {
            const std::scoped_lock lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        if (mWatchdog.joinable())
            mWatchdog.join();
    }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;

    // Rendering thread.
    bool TryEnter()
    {
        {
            const std::scoped_lock lock(mMutex);
            if (!mWatchdog.joinable())
                mWatchdog = std::thread([this] { Watch(); });
            mDeadline = std::chrono::steady_clock::now() + kRenderLockWait;
        }
        mWake.notify_all();
        const bool locked = mLock.tryEnter();
        const std::scoped_lock lock(mMutex);
        mDeadline.reset();
        return locked;
    }
    void Exit() { mLock.exit(); }
    // Any thread: a waiting TryEnter gives up.
    void Abort()
    {
        const std::scoped_lock lock(mMutex);
        if (mDeadline)
            mLock.abort();
    }

  private:
    void Watch()
    {
        std::unique_lock lock(mMutex);
        while (!mStopping) {
            if (!mDeadline) {
                mWake.wait(lock);
                continue;
            }
            const auto deadline = *mDeadline;
            if (mWake.wait_until(lock, deadline) == std::cv_status::timeout && mDeadline && *mDeadline == deadline) {
                mLock.abort();
                mDeadline.reset();
            }
        }
    }

    juce::MessageManager::Lock mLock;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::optional<std::chrono::steady_clock::time_point> mDeadline;
    bool mStopping = false;
    std::thread mWatchdog;
};

ViewComp::ViewComp(const std::string& name) : SmartComponent(name), mRenderLock(std::make_unique<RenderLock>())
{
    RegisterSlot<void(int)>("SetOpenGLRendering", [this](int value) { mRenderingOn = value == 0; });
    SetRenderContext(&mViewContext);
    mBgColour = juce::Colour(0xee2a2a2a);
    setOpaque(true);
}

ViewComp::~ViewComp()
{
    EndLife();
    mVersionWatch.reset();
    DetachOpenGLContext();
}

void ViewComp::InitRenderContext()
{
    juce::Component* host = mHostComponent.getComponent();
    if (!host)
        return;
    DetachOpenGLContext();
    mReportedGLVersion = -1;
    if (!IsOpenGLAvailable()) {
        FinishVersionCheck(0);
        return;
    }
    mGLContext = std::make_unique<juce::OpenGLContext>();
    mGLContext->setContinuousRepainting(false);
    mGLContext->setImageCacheSize(kImageCacheBytes);
    mGLContext->setRenderer(this);
    mGLContext->setMultisamplingEnabled(mMultisampling);
    if (mMultisampling) {
        juce::OpenGLPixelFormat format(8, 8, 16, 0);
        format.multisamplingLevel = 4;
        mGLContext->setPixelFormat(format);
    }
    mViewContext.mRootView = this;
    mViewContext.mGLContext = mGLContext.get();
    mGLContext->attachTo(*host);
    mVersionWatch = std::make_unique<VersionWatch>(*this);
}

void ViewComp::FinishVersionCheck(int major)
{
    mVersionWatch.reset();
    if (major <= 0) {
        NV_LOG("gui", kLogWarning, "glGetString returned nullptr");
        DetachOpenGLContext();
        return;
    }
    NV_LOG("gui", kLogWarning, "Found OpenGl version : ", major);
    if (major < 2) {
        DetachOpenGLContext();
        return;
    }
    mViewContext.mRenderingReady = true;
    mViewContext.UpdateOffscreenImage();
    if (mHostComponent)
        mHostComponent->repaint();
}

void ViewComp::AbortRenderLock()
{
    mRenderLock->Abort();
}

void ViewComp::DetachOpenGLContext()
{
    mVersionWatch.reset();
    AbortRenderLock();
    mViewContext.mRenderingReady = false;
    if (!mGLContext)
        return;
    mGLContext->detach();
    mGLContext.reset();
    mViewContext.mGLContext = nullptr;
}

int ViewComp::HostToolbarHeight() const
{
    if (const auto* base = dynamic_cast<const BaseView*>(mHostComponent.getComponent()))
        return base->GetShownToolbarHeight();
    return 0;
}

void ViewComp::AttachToHostComponent(juce::Component* host)
{
    mHostComponent = host;
    if (!host)
        return;
    juce::Component::setVisible(true);
    host->addChildComponent(this);
    SmartComponent::setVisible(true);
    setBounds(0, HostToolbarHeight(), getWidth(), getHeight());
    UpdateHostBounds();
}

void ViewComp::UpdateHostBounds()
{
    juce::Component* host = mHostComponent.getComponent();
    if (!host)
        return;
    host->setBounds(host->getX(), host->getY(), getWidth(), getHeight() + HostToolbarHeight());
}

void ViewComp::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mFirstWidth == 0.0f)
        mFirstWidth = static_cast<float>(getWidth());
    if (!mInHostUpdate) {
        mInHostUpdate = true;
        UpdateHostBounds();
        mInHostUpdate = false;
    }
    mViewContext.UpdateOffscreenImage();
}

void ViewComp::UpdateScale()
{
    SmartComponent::UpdateScale();
    if (getWidth() > 0 && getHeight() > 0) {
        const double scale = GetWindowMetrics(getScreenBounds().getCentre()).mScale;
        if (scale > 0.0)
            mViewContext.mDisplayScale = static_cast<float>(scale);
    }
    mViewContext.UpdateOffscreenImage();
}

void ViewComp::SetComponentSize(int width, int height)
{
    mMaxHeight = height;
    setBounds(getX(), getY(), width, std::min(GetScreenSpaceBelow(), height));
}

int ViewComp::GetScreenSpaceBelow()
{
    int space = SmartComponent::GetScreenSpaceBelow();
    if (getParentComponent()) {
        const WindowMetrics metrics = GetWindowMetrics(getScreenPosition());
        space -= 2 * metrics.mPaddedBorder + metrics.mCaptionButtonHeight;
    }
    return space;
}

// ---------------------------------------------------------------------------
// Rendering thread

void ViewComp::newOpenGLContextCreated()
{
    // The context is current here: the only place its version can be read.
    mReportedGLVersion = ParseGLMajorVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    mContextAnnouncePending = true;
    // The message thread takes the report at once rather than at its next
    // poll: the interface's first painted frame waits for it.
    juce::MessageManager::callAsync([this, life = GetLifeWatch()] {
        if (life.IsAlive() && mVersionWatch)
            mVersionWatch->Check();
    });
    // The framework leaves a new context current on its rendering thread
    // until that thread renders a first frame, which makes it current again
    // by itself. A view closed before then is torn down on the message
    // thread: the context cannot be made current there to end it, its
    // destruction waits for a release that never comes, and the driver's
    // memory for it (some 25 MB for the editor) is lost with the thread.
    juce::OpenGLContext::deactivateCurrentContext();
}

void ViewComp::renderOpenGL()
{
    if (!mRenderingOn || !mRenderContext)
        return;
    if (juce::MessageManager::existsAndIsLockedByCurrentThread()) {
        RenderPass();
        return;
    }
    if (!mRenderLock->TryEnter()) {
        RequestPaintedFrame();
        return;
    }
    RenderPass();
    mRenderLock->Exit();
}

void ViewComp::RequestPaintedFrame()
{
    // JUCE takes the lock for a frame that paints components.
    if (!mPaintedFrameRequested.exchange(true))
        juce::MessageManager::callAsync([this, life = GetLifeWatch()] {
            if (!life.IsAlive())
                return;
            mPaintedFrameRequested = false;
            if (mHostComponent)
                mHostComponent->repaint();
        });
}

void ViewComp::RenderPass()
{
    if (mContextAnnouncePending.exchange(false))
        OpenGLContextCreated();
    if (!isVisible())
        return;
    const float scale = mGLContext ? static_cast<float>(mGLContext->getRenderingScale()) : 0.0f;
    if (scale > 0.0f && scale != mViewContext.mDisplayScale.load())
        mViewContext.mDisplayScale = scale;
    const juce::Component* target = mGLContext ? mGLContext->getTargetComponent() : nullptr;
    const int targetHeight = target ? target->getHeight() : getHeight();
    const juce::Point<int> origin = target ? target->getLocalPoint(this, juce::Point<int>()) : juce::Point<int>();
    mViewContext.mTargetHeight = targetHeight;
    mViewContext.ResetRenderState();
    glClear(GL_DEPTH_BUFFER_BIT);
    mViewContext.PushClipBounds({origin.x, targetHeight - origin.y - getHeight(), getWidth(), getHeight()});
    RenderOpenGL(origin);
    mViewContext.PopClipBounds();
    mViewContext.mTargetHeight = 0;
}

void ViewComp::openGLContextClosing()
{
    OpenGLContextClosing();
    mViewContext.ReleaseShaderPrograms();
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
