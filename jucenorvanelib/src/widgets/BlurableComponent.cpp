/*
 * Swaps a container's live content for a still picture that is drawn through blur shaders. SetBlur
 * raises mSnapshotNeeded and posts an update; RefreshCache then paints the picture, publishes it
 * under mSnapshotMutex, raises the generation and hides the children. RenderOpenGLContent compares
 * that generation with the one it last uploaded, reloads its texture when they differ, and draws
 * in one pass or two. While mSnapshotNeeded is set, the render pass draws nothing and
 * PaintComponent goes on painting the live content.
 */
#include "widgets/BlurableComponent.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "widgets/OpenGLDrawing.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib {

using namespace juce::gl;

namespace {

constexpr int32_t kBlurXProgram = 1;
constexpr int32_t kBlurYProgram = 2;
constexpr int32_t kLastMode = 3;

// Makes the program current with its blur uniforms; null when it cannot be used.
juce::OpenGLShaderProgram* UseBlurProgram(DeclarativeUI::OpenGLViewContext& context, int32_t index,
                                          const char* sizeName, float size, float blurSize)
{
    // Uniforms are written to the program that is current, so the switch has to succeed before any
    // is set.
    if (!context.UseShaderProgram(index))
        return nullptr;
    juce::OpenGLShaderProgram* program = context.GetShaderProgram(index);
    if (!program)
        return nullptr;
    // The sampler reads texture unit 0, the unit RenderOpenGLContent activates before the two-pass
    // blur.
    program->setUniform("texture0", 0);
    program->setUniform(sizeName, size);
    program->setUniform("blurSize", blurSize);
    program->setUniform("bloom", 1.0f);
    return program;
}

} // namespace

BlurableComponent::BlurableComponent(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

BlurableComponent::~BlurableComponent()
{
    // A posted update must not reach handleAsyncUpdate once destruction has begun.
    cancelPendingUpdate();
    EndLife();
    ReleaseGLObjects();
}

bool BlurableComponent::IsOpenGLActive() const
{
    return mRenderContext && mRenderContext->IsActive();
}

void BlurableComponent::SetBlur(int mode, float amount)
{
    if (mode < 0 || mode > kLastMode) {
        NV_LOG_LOC("gui", kLogError, "Blur mode ", mode, " not valid for ", getName().toStdString());
        return;
    }
    const int32_t previous = mMode.load();
    // Click flags are saved just on the step from no blur to a blur. Saving them again on a change
    // from mode 1 to 3 would record the false, false set here, and switching off would then leave
    // the component deaf to clicks.
    if (previous == 0 && mode != 0) {
        getInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        setInterceptsMouseClicks(false, false);
        if (IsOpenGLActive()) {
            // The flag goes up before mMode is stored below, so a render pass that sees the new
            // mode also sees that the picture is not ready and returns.
            mSnapshotNeeded = true;
            triggerAsyncUpdate();
        }
    } else if (mode == 0) {
        cancelPendingUpdate();
        mSnapshotNeeded = false;
        // Only a blur that was on hands back the clicks it took.
        if (previous != 0)
            setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedChildrenClicks);
        // The children hidden for the snapshot, not those hidden before it.
        std::vector<juce::Component::SafePointer<juce::Component>> hidden;
        // The list is emptied before any child is shown, so a callback from setVisible finds no
        // stale entries. A child deleted during the blur reads as null and is skipped.
        hidden.swap(mHiddenChildren);
        for (juce::Component::SafePointer<juce::Component>& child : hidden)
            if (child)
                child->setVisible(true);
        {
            const std::scoped_lock lock(mSnapshotMutex);
            mSnapshot = juce::Image();
        }
        if (previous != 0)
            repaint();
    }
    mMode = mode;
    // An amount passed with mode 0 is ignored; GetBlurAmount keeps giving the last one used by a
    // blur.
    if (mode != 0 && amount != mAmount.load()) {
        mAmount = amount;
        repaint();
    }
}

void BlurableComponent::handleAsyncUpdate()
{
    RefreshCache();
}

void BlurableComponent::RefreshCache()
{
    // A snapshot paints the tree: the message thread only (a refresh reached
    // from painting elsewhere leaves it to the posted one).
    if (mSnapshotNeeded.load() && juce::MessageManager::getInstance()->isThisTheMessageThread()) {
        // The picture is taken while the children are still visible and the flag is still set.
        // Hiding them or clearing the flag first would leave content out of it.
        const juce::Image snapshot = CreateSnapshot();
        {
            const std::scoped_lock lock(mSnapshotMutex);
            mSnapshot = snapshot;
        }
        // Raised after the picture is stored, so a render pass that reads the new number finds the
        // new picture. The first snapshot gets 1, which differs from the 0 mUploadedGeneration
        // starts with.
        ++mSnapshotGeneration;
        mSnapshotNeeded = false;
        for (size_t i = 0; i < GetChildComponentCount(); ++i) {
            SmartComponent* child = GetChildComponentAt(static_cast<unsigned>(i));
            if (!child || !child->isVisible())
                continue;
            child->setVisible(false);
            // A child that is still visible after the call is not listed, so switching off touches
            // just the children hidden here.
            if (!child->isVisible())
                mHiddenChildren.emplace_back(child);
        }
        repaint();
    }
    SmartComponent::RefreshCache();
}

juce::Image BlurableComponent::GetSnapshot() const
{
    // juce::Image is a reference-counted handle, so the lock covers a cheap copy and not the
    // pixels.
    const std::scoped_lock lock(mSnapshotMutex);
    return mSnapshot;
}

void BlurableComponent::PaintComponent(juce::Graphics& g)
{
    if (mMode.load() != 0 && !mSnapshotNeeded.load() && GetSnapshot().isValid())
        return;
    SmartComponent::PaintComponent(g);
}

void BlurableComponent::RenderOpenGLContent()
{
    const int32_t mode = mMode.load();
    DeclarativeUI::OpenGLViewContext* context = mRenderContext;
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    if (mode == 0 || mSnapshotNeeded.load() || !context || !gl || getWidth() < 1 || getHeight() < 1)
        return;
    // Read before the picture is fetched. If a newer picture is published in between, it is
    // uploaded under the old number and loaded once more on the next pass; the reverse order could
    // mark an old picture as the new one.
    const uint32_t generation = mSnapshotGeneration.load();
    if (!mSnapshotTexture || mSnapshotTexture->getTextureID() == 0 || generation != mUploadedGeneration) {
        const juce::Image snapshot = GetSnapshot();
        if (!snapshot.isValid())
            return;
        if (!mSnapshotTexture)
            mSnapshotTexture = std::make_unique<juce::OpenGLTexture>();
        mSnapshotTexture->loadImage(snapshot);
        // Remembers which context owns the GL names, since ReleaseGLObjects may delete them only
        // while that one is current.
        mGLObjectsContext = gl;
        mUploadedGeneration = generation;
        ++mSnapshotUploads;
    }
    const float amount = mAmount.load();
    const juce::Rectangle<int> bounds = getLocalBounds();
    const auto width = static_cast<float>(bounds.getWidth());
    const auto height = static_cast<float>(bounds.getHeight());
    GLuint source = mSnapshotTexture->getTextureID();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (mode == 3) {
        // In mode 3 the horizontal pass gets half the reach: an amount of 10 gives a blurSize of 6
        // here and 11 in the vertical pass below.
        if (!UseBlurProgram(*context, kBlurXProgram, "width", width, amount * 0.5f + 1.0f))
            return;
        gl->extensions.glActiveTexture(GL_TEXTURE0);
        if (mIntermediateTexture == 0)
            glGenTextures(1, &mIntermediateTexture);
        if (mFramebuffer == 0)
            gl->extensions.glGenFramebuffers(1, &mFramebuffer);
        mGLObjectsContext = gl;
        RenderTextureToTexture(source, mIntermediateTexture, mFramebuffer, bounds);
        source = mIntermediateTexture;
    }
    // Mode 1 ends with the horizontal program; modes 2 and 3 end with the vertical one, which in
    // mode 3 reads the intermediate texture.
    const bool vertical = mode != 1;
    if (UseBlurProgram(*context, vertical ? kBlurYProgram : kBlurXProgram, vertical ? "height" : "width",
                       vertical ? height : width, amount + 1.0f))
        // The copy into the intermediate texture turned it upside down.
        DrawGLTextureQuad(source, bounds, mode == 3, false);
    context->UseShaderProgram(0);
}

void BlurableComponent::ReleaseGLObjects()
{
    // GL names mean something only in the context that made them. When another context or none is
    // current, as can happen in the destructor, they are forgotten without a delete call.
    const bool current = mGLObjectsContext && juce::OpenGLContext::getCurrentContext() == mGLObjectsContext;
    if (current) {
        if (mSnapshotTexture)
            mSnapshotTexture->release();
        if (mIntermediateTexture != 0)
            glDeleteTextures(1, &mIntermediateTexture);
        if (mFramebuffer != 0)
            juce::OpenGLContext::getCurrentContext()->extensions.glDeleteFramebuffers(1, &mFramebuffer);
    } else if (mSnapshotTexture && mSnapshotTexture->getTextureID() != 0) {
        // Without its context current the texture dies with the context;
        // JUCE's object would try to delete it under another one.
        (void)mSnapshotTexture.release();
    }
    mSnapshotTexture.reset();
    // Zeroed names make a second call harmless and have the next render pass create new objects.
    mIntermediateTexture = 0;
    mFramebuffer = 0;
    mGLObjectsContext = nullptr;
    mUploadedGeneration = 0;
}

void BlurableComponent::OpenGLContextClosing()
{
    ReleaseGLObjects();
    SmartComponent::OpenGLContextClosing();
}

bool BlurableComponent::NeedsOpenGLRendering() const
{
    // The component's own flag counts only while it has no children; with children, at least one
    // of them must need OpenGL.
    if (GetChildComponentCount() == 0)
        return IsOpenGLRendered();
    for (size_t i = 0; i < GetChildComponentCount(); ++i)
        if (const SmartComponent* child = GetChildComponentAt(static_cast<unsigned>(i));
            child && child->NeedsOpenGLRendering())
            return true;
    return false;
}

} // namespace Norvane::JuceNorvaneLib
