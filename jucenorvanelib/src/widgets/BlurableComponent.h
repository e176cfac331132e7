#pragma once
// A container ("blurable-component") that can show a blurred picture of
// itself in place of its content. The sliding tabbed group smears its pages
// with it while they move. Mode 0 is no blur, 1 a horizontal blur, 2 a
// vertical one, 3 horizontal then vertical; the amount is the blur's reach in
// pixels.
//
// Switching the blur on stops the component and its children taking clicks
// and asks for a snapshot; the next cache refresh (posted at once to the
// message thread) takes it, with the children, and hides the children that
// were showing, so the OpenGL pass draws the snapshot through the view's blur
// programs. Amount changes blur the same snapshot again. Switching it off
// gives the clicks back and shows those children again. Without an active
// OpenGL context no snapshot is taken: the content paints unblurred.
//
// Threads: SetBlur and the cache refresh run on the message thread, which
// publishes the mode, the amount and the snapshot (atomics and a picture
// swapped under a short lock); the render pass reads only those. The textures
// and the frame buffer belong to the rendering thread; they are released when
// the context closes (with it current) and made again in the next one.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class BlurableComponent : public DeclarativeUI::SmartComponent, private juce::AsyncUpdater {
  public:
    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    virtual void SetBlur(int mode, float amount);
    int GetBlurMode() const { return mMode.load(); }
    float GetBlurAmount() const { return mAmount.load(); }

    // Takes the snapshot asked for, then the base refresh.
    void RefreshCache() override;
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    // Hidden children count: the blur hides them.
    bool NeedsOpenGLRendering() const override;
    // Nothing while the snapshot stands in for the content.
    void PaintComponent(juce::Graphics& g) override;

    bool IsSnapshotNeeded() const { return mSnapshotNeeded.load(); }
    // The snapshot the render pass will show; null while none is published.
    juce::Image GetSnapshot() const;
    // Rendering thread (or with its context current); 0 while none exists.
    GLuint GetSnapshotTextureID() const { return mSnapshotTexture ? mSnapshotTexture->getTextureID() : 0; }
    GLuint GetIntermediateTextureID() const { return mIntermediateTexture; }
    GLuint GetFramebufferID() const { return mFramebuffer; }
    int GetSnapshotUploads() const { return mSnapshotUploads.load(); }

  private:
    void handleAsyncUpdate() override;
    // The render pass can draw through OpenGL now.
    bool IsOpenGLActive() const;
    void ReleaseGLObjects();

    // Message thread.
    bool mSavedInterceptsClicks = true;
    bool mSavedChildrenClicks = true;
    std::vector<juce::Component::SafePointer<juce::Component>> mHiddenChildren;

    // Published to the render pass.
    std::atomic<int32_t> mMode{0};
    std::atomic<float> mAmount{0.0f};
    std::atomic<bool> mSnapshotNeeded{false};
    std::atomic<uint32_t> mSnapshotGeneration{0};
    mutable std::mutex mSnapshotMutex;
    juce::Image mSnapshot;

    // Rendering thread.
    uint32_t mUploadedGeneration = 0;
    std::unique_ptr<juce::OpenGLTexture> mSnapshotTexture;
    const juce::OpenGLContext* mGLObjectsContext = nullptr;
    GLuint mIntermediateTexture = 0;
    GLuint mFramebuffer = 0;
    std::atomic<int> mSnapshotUploads{0};
};

} // namespace Norvane::JuceNorvaneLib
