/*
 * Carries software-painted pictures into the OpenGL pass and passes context changes down the
 * component tree. In the first class the cached picture pointer is the switch: context creation
 * sets it, the render pass does nothing without it, and closing clears it before the texture goes.
 * The second class draws nothing itself; an atomic flag makes sure that creation and the first
 * render pass do not both announce the same context.
 */
#include "widgets/OpenGLRenderedSmartComponent.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "widgets/ACachedComponentImage.h"
#include "widgets/OpenGLDrawing.h"

namespace Norvane::JuceNorvaneLib {

using namespace juce::gl;

namespace {

constexpr int32_t kTextureShader = 3;

} // namespace

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    EndLife();
    ReleaseTexture();
    // Left alone, the texture dies with its context; deleting JUCE's object
    // would call its release with another context current.
    if (mTexture && mTexture->getTextureID() != 0)
        (void)mTexture.release();
}

// Success shows in the texture ID, which JUCE sets back to 0. The destructor relies on this to see
// whether the texture is still there.
void OpenGLRenderedSmartComponent::ReleaseTexture()
{
    if (!mTexture || mTexture->getTextureID() == 0)
        return;
    if (juce::OpenGLContext::getCurrentContext() != mTextureContext)
        return;
    mTexture->release();
    mTextureContext = nullptr;
}

void OpenGLRenderedSmartComponent::RenderOpenGLContent()
{
    ACachedComponentImage* cached = mCachedComponentImage;
    if (!cached)
        return;
    // The picture is painted from the component tree, which holds still only
    // while the message thread is locked; otherwise the texture shows what it has.
    const bool changed = juce::MessageManager::existsAndIsLockedByCurrentThread() && cached->Update();
    if (!cached->GetImage().isValid())
        return;
    if (!mTexture)
        mTexture = std::make_unique<juce::OpenGLTexture>();
    // A missing texture is loaded even when the picture has not changed, as after a context was
    // closed and created again. Otherwise an unchanged picture costs no upload.
    if (mTexture->getTextureID() == 0 || changed) {
        mTexture->loadImage(cached->GetImage());
        mTextureContext = juce::OpenGLContext::getCurrentContext();
        ++mTextureUploads;
    }
    DeclarativeUI::OpenGLViewContext* context = GetRenderContext();
    if (context && context->UseShaderProgram(kTextureShader))
        if (juce::OpenGLShaderProgram* program = context->GetShaderProgram(context->GetCurrentProgram()))
            program->setUniform("texture0", 0);
    // White leaves the texture's colours as they are; a colour left from earlier drawing could
    // tint them.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawGLTextureQuad(mTexture->getTextureID(), getLocalBounds(), false, false);
    if (context)
        context->UseShaderProgram(0);
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    auto* cached = new ACachedComponentImage(this);
    mCachedComponentImage = cached;
    // The component takes ownership and deletes the picture it held before. The member already
    // points to the new one by then.
    setCachedComponentImage(cached);
    repaint();
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    ACachedComponentImage* cached = mCachedComponentImage;
    mCachedComponentImage = nullptr;
    // If another picture has been installed meanwhile, ours is already deleted, so the pointer is
    // compared and not followed.
    if (cached && getCachedComponentImage() == cached) {
        setCachedComponentImage(nullptr);
        repaint();
    }
    ReleaseTexture();
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mCachedComponentImage)
        mCachedComponentImage->invalidateAll();
}

BaseViewOpenGLAdapter::BaseViewOpenGLAdapter(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

BaseViewOpenGLAdapter::~BaseViewOpenGLAdapter()
{
    EndLife();
}

void BaseViewOpenGLAdapter::RenderOpenGLContent()
{
    // The children install cached pictures and repaint: only in a pass that
    // holds the message lock (not in a snapshot's job).
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
        return;
    // The exchange returns the old value, so one pass alone gets through. A pass turned away above
    // leaves the flag unset and a later one can still announce.
    if (!mContextAnnounced.exchange(true))
        SmartComponent::OpenGLContextCreated();
}

void BaseViewOpenGLAdapter::OpenGLContextCreated()
{
    // Set before the children are told, so that the next render pass does not tell them again.
    mContextAnnounced = true;
    SmartComponent::OpenGLContextCreated();
}

void BaseViewOpenGLAdapter::OpenGLContextClosing()
{
    mContextAnnounced = false;
    SmartComponent::OpenGLContextClosing();
}

} // namespace Norvane::JuceNorvaneLib
