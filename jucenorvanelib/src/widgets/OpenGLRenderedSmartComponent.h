#pragma once
// Smart components that take part in the view's OpenGL render pass.
//
// OpenGLRenderedSmartComponent paints itself (children included) in software
// into a cached picture, keeps the picture in an OpenGL texture, and draws
// the texture as one quad over its area. It is the base of the overlay
// panels and the skin element "opengl-smartcomponent". Without an OpenGL
// context it paints like any smart component; from the context's creation
// to its closing JUCE's painting of it does nothing and the texture shows it.
// It never marks its view context as holding OpenGL content, so its
// snapshots (which feed its own picture) stay plain software paintings.
//
// BaseViewOpenGLAdapter is the OpenGL-rendered root of an instrument screen
// inside a slot of the main view ("Slot n View Comp"): it shares the main
// view's render context and announces the context to its subtree, at the
// latest at its first render pass when it joins a view whose context exists.
//
// Threads: the render pass and the context-created notification run on the
// view's rendering thread while the message thread is locked (the cached
// picture is painted only then); the closing notification comes on the
// message thread with the context current. Everything else: message thread.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class ACachedComponentImage;

class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent {
  public:
    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    void RenderOpenGLContent() override;
    // A fresh cached picture (replacing any earlier one), then a repaint.
    void OpenGLContextCreated() override;
    // Drops the cached picture and, with its own context current, the texture.
    void OpenGLContextClosing() override;
    // The whole picture is painted again at the next render pass.
    void ResizeSmartComponent() override;
    void RegisterOpenGLUse() override {}
    bool NeedsOpenGLRendering() const override { return false; }

    // Null while no OpenGL context was announced.
    ACachedComponentImage* GetCachedImage() const { return mCachedComponentImage; }
    // 0 while no texture exists.
    GLuint GetTextureID() const { return mTexture ? mTexture->getTextureID() : 0; }
    // Uploads of the picture into the texture so far.
    int GetTextureUploads() const { return mTextureUploads.load(); }

  private:
    // Deletes the texture when the context that made it is current.
    void ReleaseTexture();

    ACachedComponentImage* mCachedComponentImage = nullptr;
    std::unique_ptr<juce::OpenGLTexture> mTexture;
    // The context current when the texture was made (only compared, never used).
    const juce::OpenGLContext* mTextureContext = nullptr;
    std::atomic<int> mTextureUploads{0};
};

class BaseViewOpenGLAdapter : public DeclarativeUI::SmartComponent {
  public:
    explicit BaseViewOpenGLAdapter(const std::string& name);
    ~BaseViewOpenGLAdapter() override;

    // The first pass only: announces the context to the children.
    void RenderOpenGLContent() override;
    void OpenGLContextCreated() override;
    // The next context is announced again.
    void OpenGLContextClosing() override;

    bool IsContextAnnounced() const { return mContextAnnounced.load(); }

  private:
    std::atomic<bool> mContextAnnounced{false};
};

} // namespace Norvane::JuceNorvaneLib
