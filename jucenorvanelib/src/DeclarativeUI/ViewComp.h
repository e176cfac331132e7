#pragma once
// The root of a skin's component tree. It lives inside a host component (the
// plug-in window's base view), keeps the host sized to itself, and owns the
// OpenGL side of the interface: a JUCE OpenGL context attached to the host
// (only once the view is hosted, and only while the driver reports OpenGL 2
// or later; otherwise the interface paints as ordinary components), and the
// render context that every SmartComponent of the tree points to.
//
// The OpenGL context is JUCE's default one (a compatibility context: the
// built-in shaders and the widgets use the legacy pipeline); everything calls
// OpenGL through juce::gl.
//
// Threads: message thread, except the juce::OpenGLRenderer callbacks. The
// render pass walks the tree only while the rendering thread holds the
// message lock: JUCE takes it around the pass of a frame that paints
// components; for any other frame the view tries to take it, waiting a short
// bound (the message thread may itself be waiting on the rendering thread),
// and when it cannot, skips the frame and asks for a painted one.
#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class ViewComp : public SmartComponent, public juce::DragAndDropContainer, public juce::OpenGLRenderer {
  public:
    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Hosted only: makes the OpenGL context and attaches it to the host; the
    // version the rendering thread reports decides whether it stays.
    void InitRenderContext() override;
    void ResizeSmartComponent() override;
    void UpdateScale() override;
    void SetResolutionName(const std::string& name) override { mResolutionName = name; }
    const std::string& GetResolutionName() const { return mResolutionName; }
    // Keeps the position; the height is at most the screen space below.
    void SetComponentSize(int width, int height) override;
    // The base value less the window frame around a hosted view.
    int GetScreenSpaceBelow() override;

    // The host keeps its position and takes the view's size (plus its debug
    // toolbar when shown).
    virtual void UpdateHostBounds();

    void AttachToHostComponent(juce::Component* host);
    juce::Component* GetHostComponent() const { return mHostComponent.getComponent(); }
    void DetachOpenGLContext();
    // Message thread, before it waits on the rendering thread: a render pass
    // waiting for the message lock gives up at once.
    void AbortRenderLock();
    juce::OpenGLContext* GetOpenGLContext() const { return mGLContext.get(); }
    OpenGLViewContext& GetViewContext() { return mViewContext; }
    // The major version the rendering thread reported: -1 while unknown, 0
    // when the driver gave no version.
    int GetReportedGLVersion() const { return mReportedGLVersion.load(); }
    bool IsRenderingOn() const { return mRenderingOn.load(); }

    // juce::OpenGLRenderer.
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    bool mMultisampling = false;
    float mFirstWidth = 0.0f;
    int32_t mMaxHeight = 0;

  private:
    // The rendering thread's report, on the message thread.
    void FinishVersionCheck(int major);
    // Height of the host's debug toolbar when it shows one.
    int HostToolbarHeight() const;

    class VersionWatch;
    class RenderLock;

    // The pass over the tree; the message lock is held.
    void RenderPass();
    void RequestPaintedFrame();

    std::string mResolutionName;
    std::unique_ptr<juce::OpenGLContext> mGLContext;
    std::atomic<bool> mRenderingOn{true};
    // The host may go first (after detaching the context): the pointer then reads null.
    juce::Component::SafePointer<juce::Component> mHostComponent;
    bool mInHostUpdate = false;
    OpenGLViewContext mViewContext;
    std::atomic<int> mReportedGLVersion{-1};
    // The tree hears of a new context at the first render pass that may walk it.
    std::atomic<bool> mContextAnnouncePending{false};
    std::atomic<bool> mPaintedFrameRequested{false};
    std::unique_ptr<VersionWatch> mVersionWatch;
    std::unique_ptr<RenderLock> mRenderLock;
};

// The leading integer of an OpenGL version text ("4.5 (Compatibility
// Profile) Mesa ..." gives 4); 0 for null or a text that starts otherwise.
int ParseGLMajorVersion(const char* version);

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
