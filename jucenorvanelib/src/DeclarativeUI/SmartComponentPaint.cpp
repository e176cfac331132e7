// Painting of a SmartComponent (layers, edit highlight, cached snapshots,
// frame image) and its part of the OpenGL render pass.
#include "DeclarativeUI/SmartComponent.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

using namespace juce::gl;

namespace {

// A mouse button is held by a source that is over the component.
bool HeldOver(const juce::Component& component)
{
    // Every input source is asked, so a touch or a second pointer counts like the main mouse. The
    // component must be the one directly under the pointer: a press on one of its children doesn't
    // count.
    for (const juce::MouseInputSource& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &component)
            return true;
    return false;
}

// Leaves out of g the areas of the component and of its visible descendants
// that the OpenGL pass draws whole (widgets marked with the component
// property "openGLOwnsArea"): JUCE lays the painted components over that
// pass, so anything painted there would hide it.
void ExcludeOpenGLAreas(const SmartComponent& component, const juce::Component& painted, juce::Graphics& g)
{
    // An invisible component ends the walk for its whole subtree, so OpenGL widgets below it cut
    // no hole into the painting.
    if (!component.isVisible())
        return;
    if (component.IsOpenGLRendered() && component.getProperties().contains("openGLOwnsArea")) {
        // The bounds are converted into the coordinates of the component being painted, where g
        // works: a direct child at (10, 20) sized 30x40 excludes (10, 20, 30, 40). The whole area
        // is gone after that, so the widget's own children need no visit.
        g.excludeClipRegion(painted.getLocalArea(&component, component.getLocalBounds()));
        return;
    }
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        if (const auto* child = dynamic_cast<const SmartComponent*>(component.getChildComponent(i)))
            ExcludeOpenGLAreas(*child, painted, g);
}

} // namespace

float SmartComponent::GetSnapshotScale() const
{
    const double scale = GetWindowMetrics(getScreenPosition()).mScale;
    // A scale of zero or less falls back to 1, so snapshots never get an empty size from it.
    return scale > 0.0 ? static_cast<float>(scale) : 1.0f;
}

void SmartComponent::UpdateAncestorCached()
{
    // Looks one smart ancestor up and relies on that ancestor's own flag being current, which
    // holds because parents paint and render before their children. Without a smart ancestor the
    // flag keeps its former value.
    if (const SmartComponent* ancestor = FindSmartAncestor())
        mAncestorCached = ancestor->mUseCachedImage || ancestor->mAncestorCached;
}

void SmartComponent::paint(juce::Graphics& g)
{
    // A frozen component renders its new snapshot before it paints.
    if (mUseCachedImage && mRefreshCachedImage)
        RefreshCache();
    UpdateAncestorCached();
    // While frozen, the snapshot is the only thing painted, stretched to the current bounds. If no
    // valid snapshot exists, nothing is painted, rather than the live layers.
    if (mUseCachedImage) {
        if (mCachedImage.isValid())
            g.drawImage(mCachedImage, getLocalBounds().toFloat());
        return;
    }
    // The frozen ancestor's snapshot already contains this component, so painting it again would
    // lay it twice over the same pixels.
    if (mAncestorCached)
        return;
    // A live component has no use for an old snapshot and gives up its hold on the pixels here.
    mCachedImage = juce::Image();
    if (mRenderContext && mRenderContext->mUsesOpenGL && mRenderContext->IsActive()) {
        ExcludeOpenGLAreas(*this, *this, g);
        if (g.isClipEmpty())
            return;
    }
    PaintComponent(g);
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    // Same condition as in paint: a snapshot is taken with the frozen flag lowered, so it already
    // contains this overlay.
    if (!mUseCachedImage && !mAncestorCached)
        PaintOverChildren(g);
}

void SmartComponent::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    if (mFrameImage && mFrameImage->isValid()) {
        // Copies the frame's top left part of width x height pixels one to one, without scaling,
        // unlike the background image below. A valid frame replaces all other layers.
        g.drawImage(*mFrameImage, 0, 0, width, height, 0, 0, width, height);
        return;
    }

    const bool hovered = IsHovered();
    if (hovered && isEnabled())
        DrawBackground(g, isMouseButtonDown(), hovered, GetHoverColour(), mBgGradient);
    else
        DrawBackground(g, false, false, NoColour, mBgGradient);

    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    const std::string background = GetImageAttributeValue();
    if (!background.empty() && NorvaneImageManager::IsSvgFile(background)) {
        if (juce::Drawable* drawable = images.GetDrawable(background)) {
            // Black parts of the SVG take the component's text colour for this draw, so one file
            // can serve differently coloured components.
            const juce::Colour black(0xFF000000);
            drawable->replaceColour(black, mTextColour);
            drawable->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
            drawable->replaceColour(mTextColour, black);
        }
    } else {
        // The hover image needs only the pointer, not an enabled component as the hover colour
        // does. When it is missing or invalid, the normal image is used, stretched over the whole
        // component.
        juce::Image* image = hovered ? GetImageAttribute("bg-image-hover") : nullptr;
        if (!image || !image->isValid())
            image = GetImageAttribute("bg-image");
        if (image && image->isValid())
            g.drawImage(*image, 0, 0, width, height, 0, 0, image->getWidth(), image->getHeight());
    }

    if (mBorder)
        DrawOutline(g, mBorderColour, GetOutlineThickness());
    DrawText(g);
    for (const std::unique_ptr<IDrawable>& drawable : mDrawables)
        drawable->Draw(g);
    // Drawn last, so the foreground colour lies over background, border, text and drawables alike.
    if (mForegroundColour != NoColour)
        DrawBackground(g, HeldOver(*this) && isEnabled(), hovered, mForegroundColour, mFgGradient);
}

void SmartComponent::PaintOverChildren(juce::Graphics& g)
{
    if (!mEditHighlight)
        return;
    const juce::Colour red(0xFFFF0000);
    DrawBackground(g, false, false, red.withAlpha(0.3f), false);
    DrawOutline(g, red, 1.0f);
}

void SmartComponent::RefreshCache()
{
    if (mUseCachedImage && mRefreshCachedImage) {
        // The flag must be down while the snapshot is taken: createComponentSnapshot calls paint,
        // which would otherwise find the component frozen and due for refresh, and call this
        // method again without end. It also makes the children paint themselves into the snapshot
        // instead of holding back for a frozen ancestor.
        mUseCachedImage = false;
        mCachedImage = juce::Image();
        mCachedImage = CreateSnapshot();
        mUseCachedImage = true;
        mRefreshCachedImage = false;
        return;
    }
    // With no refresh due here, the request goes down to the visible children, so frozen
    // components deeper in the tree renew their snapshots.
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)); child && child->isVisible())
            child->RefreshCache();
}

juce::Image SmartComponent::CreateSnapshot()
{
    const float scale = GetSnapshotScale();
    // The image is sized in physical pixels: 200x100 at scale 1.5 gives 300x150. The scale
    // transform below lets the OpenGL part be drawn in the component's logical coordinates.
    juce::Image image = createComponentSnapshot(getLocalBounds(), true, scale);
    if (mRenderContext && image.isValid()) {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        RenderOpenGLSnapshot(g, getLocalBounds());
    }
    return image;
}

void SmartComponent::PaintIntoImage(juce::Image& target, juce::Rectangle<int> area)
{
    if (!target.isValid() || area.isEmpty())
        return;
    const float scale = GetSnapshotScale();
    // The area is widened to whole pixels: (10, 10, 20, 20) at scale 1.25 is (12.5, 12.5, 25, 25)
    // and becomes (12, 12, 26, 26). Clearing it first keeps old pixels from showing through
    // transparent parts of the new ones.
    const juce::Rectangle<int> scaled = (area.toFloat() * scale).getSmallestIntegerContainer();
    target.clear(scaled, NoColour);
    const juce::Image part = createComponentSnapshot(area, true, scale);
    juce::Graphics g(target);
    g.drawImageAt(part, scaled.getX(), scaled.getY());
    if (mRenderContext) {
        g.addTransform(juce::AffineTransform::scale(scale));
        // Puts the OpenGL part at the same rounded corner as the painted part. In the example
        // above, x = 10 maps to (10 - 10 + 12 / 1.25) * 1.25 = 12, not 12.5.
        g.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()) + scaled.getX() / scale,
                                                          static_cast<float>(-area.getY()) + scaled.getY() / scale));
        RenderOpenGLSnapshot(g, area);
    }
}

void SmartComponent::RenderOpenGLSnapshot(juce::Graphics& g, juce::Rectangle<int> area)
{
    OpenGLViewContext* context = mRenderContext;
    if (!context || !context->IsActive() || !context->mUsesOpenGL || !NeedsOpenGLRendering() || area.isEmpty())
        return;
    // Components of a view with a context paint on its rendering thread, into
    // the components' frame buffer: a snapshot taken there (a frozen
    // component's refresh) keeps to the painted layers.
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread() ||
        juce::OpenGLContext::getCurrentContext() != nullptr)
        return;
    juce::OpenGLContext* gl = context->mGLContext;
    const juce::Component* target = gl->getTargetComponent();
    if (!target)
        return;
    // The read-back never exceeds the off-screen image, which follows the view first.
    context->UpdateOffscreenImage();
    const juce::Point<int> origin = target->getLocalPoint(this, juce::Point<int>());
    const juce::Rectangle<int> inTarget = area + origin;
    const int targetHeight = target->getHeight();
    // Stays empty if the job can't create its frame buffer; the snapshot then keeps just its
    // painted layers.
    juce::Rectangle<int> copied;
    // The message thread waits while the job runs: the tree holds still.
    if (context->mRootView)
        context->mRootView->AbortRenderLock();
    // An area reaching outside the window (a page sliding in) is drawn into
    // a frame buffer of its own, which the window's cannot stand in for.
    const bool inWindow = target->getLocalBounds().contains(inTarget);
    // The final argument makes the call block until the job is done, which it must: the lambda
    // uses this function's locals by reference.
    gl->executeOnGLThread(
        [&](juce::OpenGLContext& openGL) {
            if (!inWindow) {
                const float scale = context->mDisplayScale.load();
                const juce::Rectangle<int> physical =
                    (area.withZeroOrigin().toFloat() * scale).getSmallestIntegerContainer();
                juce::OpenGLFrameBuffer own;
                if (!own.initialise(openGL, physical.getWidth(), physical.getHeight()))
                    return;
                own.makeCurrentAndClear();
                // RenderOpenGL flips and clips its children by this logical height, so it has to
                // match the buffer being drawn into. It goes back to 0 after the job, which means
                // no clipping.
                context->mTargetHeight = area.getHeight();
                context->ResetRenderState();
                glDisable(GL_SCISSOR_TEST);
                context->PushClipBounds(area.withZeroOrigin());
                // The negated position brings the area's top left corner to (0, 0) of the separate
                // buffer.
                if (isVisible())
                    RenderOpenGL(-area.getPosition());
                context->PopClipBounds();
                copied = context->ReadBackIntoOffscreenImage(physical);
                own.releaseAsRenderingTarget();
                context->mTargetHeight = 0;
                return;
            }
            context->mTargetHeight = targetHeight;
            // OpenGL counts y from the bottom: in a target 600 high, an area at y = 100 with
            // height 50 ends at 150 and starts at 600 - 150 = 450.
            const juce::Rectangle<int> window(inTarget.getX(), targetHeight - inTarget.getBottom(), inTarget.getWidth(),
                                              inTarget.getHeight());
            context->ResetRenderState();
            // glClear obeys the scissor box, so the test goes off first; otherwise only a leftover
            // clip area would be cleared.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
            context->PushClipBounds(window);
            if (isVisible())
                RenderOpenGL(origin);
            context->PopClipBounds();
            const float scale = context->mDisplayScale.load();
            copied = context->ReadBackIntoOffscreenImage((window.toFloat() * scale).getSmallestIntegerContainer());
            context->mTargetHeight = 0;
        },
        true);
    if (copied.isEmpty())
        return;
    const float scale = context->mDisplayScale.load();
    // Physical pixels are scaled back to logical size, capped at the area because rounding up can
    // overshoot: 101 at scale 1.25 reads back 127 pixels, and 127 / 1.25 rounds to 102.
    g.drawImage(context->GetOffscreenImage(), area.getX(), area.getY(),
                std::min(area.getWidth(), juce::roundToInt(copied.getWidth() / scale)),
                std::min(area.getHeight(), juce::roundToInt(copied.getHeight() / scale)), 0, 0, copied.getWidth(),
                copied.getHeight());
}

void SmartComponent::RenderOpenGL(juce::Point<int> origin)
{
    UpdateAncestorCached();
    // Frozen components and everything below them stay out of the pass; their snapshot stands in
    // for them.
    if (mUseCachedImage || mAncestorCached || !mRenderContext)
        return;
    // Own content comes before the children, so they are drawn over it. origin is this component's
    // position in the render target, and each child adds its own offset to it.
    if (IsOpenGLRendered())
        RenderOpenGLContent();
    OpenGLViewContext& context = *mRenderContext;
    const int targetHeight = context.mTargetHeight;
    for (int i = 0; i < getNumChildComponents(); ++i) {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (!child || !child->isVisible())
            continue;
        const juce::Point<int> position = origin + child->getPosition();
        if (targetHeight <= 0) {
            child->RenderOpenGL(position);
            continue;
        }
        // The child's top-down y is flipped for OpenGL: target height 400, child at y = 30 with
        // height 50 gives 400 - 50 - 30 = 320.
        context.PushClipBounds(
            {position.x, targetHeight - child->getHeight() - position.y, child->getWidth(), child->getHeight()});
        const juce::Rectangle<int> clip = context.GetTopClip();
        // Nothing of the child would show, so its subtree is skipped. Both ways out of the loop
        // body pop the clip pushed above; a missed pop would clip the following siblings wrongly.
        if (clip.getWidth() < 1 || clip.getHeight() < 1) {
            context.PopClipBounds();
            continue;
        }
        // Set anew for each child that draws, so blending and projection left behind by an earlier
        // sibling don't carry over.
        if (child->IsOpenGLRendered()) {
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
        }
        child->RenderOpenGL(position);
        context.PopClipBounds();
    }
}

void SmartComponent::OpenGLContextCreated()
{
    // Unlike the render pass, this reaches invisible children too, which may be shown later while
    // the context is still the same.
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            child->OpenGLContextClosing();
}

void SmartComponent::InitRenderContext()
{
    // The context is handed down from the nearest smart ancestor, so the component must already
    // sit in the tree and the ancestor must have its context first. Without an ancestor the
    // present one is kept.
    const SmartComponent* ancestor = FindSmartAncestor();
    if (!ancestor)
        return;
    mRenderContext = ancestor->mRenderContext;
    RegisterOpenGLUse();
}

void SmartComponent::RegisterOpenGLUse()
{
    // Only ever raised here, never lowered: one component drawing with OpenGL is enough for paint
    // to leave out areas and for snapshots to run the OpenGL job.
    if (mRenderContext && IsOpenGLRendered())
        mRenderContext->mUsesOpenGL = true;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
