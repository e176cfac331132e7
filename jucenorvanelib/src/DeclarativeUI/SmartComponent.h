#pragma once
// The base of every widget and container a skin declares: a JUCE component
// that is also a drawable (its background, outline and caption) and a table
// of named signals and slots. On top of the component it keeps
//   - a list of named children it owns, each with its bounds relative to this
//     component (or absolute, scaled with the interface), so children follow
//     a resize;
//   - a set of listeners told of clicks, mouse events, resizes, moves,
//     visibility changes and deletion, which may refuse a visibility change;
//   - image attributes (attribute name -> image file) loaded through the image
//     manager, among them "bg-image" and "bg-image-hover";
//   - a layered paint routine, a cached snapshot painted while an animation
//     runs, and an off-screen frame image that replaces the painting;
//   - further drawables declared in its skin element;
//   - fifteen standard signals and nineteen standard slots, made on demand;
//   - the hooks the UI builder calls while and after it builds the interface,
//     and the hooks of the view's OpenGL render pass.
//
// Threads: message thread, except the OpenGL hooks (RenderOpenGL,
// RenderOpenGLContent, OpenGLContextCreated, OpenGLContextClosing), which run
// on the view's rendering thread while the message thread is held (JUCE's
// message lock during component painting, or the message thread waiting on a
// blocking GL job): they read the tree but never change it.
#include "DeclarativeUI/Drawable.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class OpenGLViewContext;

class SmartComponent : public juce::Component, public ADrawable, public Slots, public Signals {
  public:
    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;
    SmartComponent(const SmartComponent&) = delete;
    SmartComponent& operator=(const SmartComponent&) = delete;

    // ------------------------------------------------------------ toolkit
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // Asks every listener first; any refusal leaves everything unchanged.
    void setVisible(bool visible) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    // ------------------------------------------------------------ own hooks
    // The OpenGL render pass over this component and its visible smart
    // children; origin is this component's top-left in the render target.
    virtual void RenderOpenGL(juce::Point<int> origin);
    // Called by the builder once every child of the component exists.
    virtual void UpdateAfterChildrenLoading() {}
    // Called once the whole interface is built.
    virtual void InitAfterAllGUILoaded(SmartComponent* rootView) {}
    // Called last by the builder.
    virtual void InitAsynchronouslyAtTheEnd() {}
    // The layers: frame image alone, or background, background image,
    // outline, caption, drawables, foreground.
    virtual void PaintComponent(juce::Graphics& g);
    // The skin editor's highlight.
    virtual void PaintOverChildren(juce::Graphics& g);
    // OpenGL-rendered widgets draw themselves here.
    virtual void RenderOpenGLContent() {}
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    virtual bool IsOpenGLRendered() const { return mOpenGLRendered; }
    // Takes the render context of the nearest smart ancestor, then RegisterOpenGLUse.
    virtual void InitRenderContext();
    virtual void RegisterOpenGLUse();
    virtual void UpdateDrawablesBounds();
    // Re-places the children, then fires "HeightChanged" and "WidthChanged".
    virtual void ResizeSmartComponent();
    virtual void UpdateScale();
    virtual void SetResizeMode(bool followsParentSize, bool scaledAbsoluteBounds);
    virtual void SetSkin(const std::string& skin);
    virtual void UpdateSkin();
    virtual void SetResolutionName(const std::string& name) {}
    virtual void SetComponentSize(int width, int height);
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    // Height of the user area of the display under the top-left corner, minus
    // this component's y in its parent.
    virtual int GetScreenSpaceBelow();
    // The interface scale of the render context, 1 without one.
    virtual float GetScale() const;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateOnColorChanged() {}
    virtual void Open(const std::string& unused);
    virtual void Close(const std::string& unused);
    // value <= 0 closes, otherwise opens.
    virtual void OpenOrClose(int value);
    // value <= 0 opens, otherwise closes.
    virtual void CloseOrOpen(int value);
    virtual const juce::Colour& GetHoverColour() const { return mHoverColour; }
    // Opened in the browser on a press; the cursor becomes the pointing hand.
    virtual void SetUrl(const std::string& url);
    virtual bool ShouldSaveBounds() const { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { mShouldSaveBounds = save; }
    // The mouse is over this component itself (not a child), or mForceHover.
    virtual bool IsHovered() const;
    // The release of `event` lies on this component or a child of it, or
    // mForceHover. Judged at the event's own position, not the pointer's: a
    // busy message thread handles a quick click after the pointer moved on.
    bool IsReleasedOver(const juce::MouseEvent& event);
    // Shows the component as hovered whatever the mouse does (hardware focus).
    void SetForceHover(bool hovered)
    {
        mForceHover = hovered;
        repaint();
    }
    // This component or a visible descendant of the child list draws through OpenGL.
    virtual bool NeedsOpenGLRendering() const;
    // Takes the image's size for a width or height that is not positive yet.
    virtual void FitToImage(const std::string& attribute);

    // The caption: stored and the text signals fired only when it changes.
    void SetText(const std::string& text) override;

    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    // ------------------------------------------------------------ children
    // Takes ownership; the relative bounds come from the child's bounds and
    // this component's size, the absolute ones when the child uses the scale.
    void AddChildComponent(SmartComponent* child);
    // Removes the first entry of that name and hands its child over undeleted.
    SmartComponent* ReleaseChildComponent(const std::string& name);
    void ClearChildComponents();
    SmartComponent* GetChildComponentAt(unsigned index) const;
    // The first entry of that name, else (recursive) the first found in the
    // children's subtrees, in list order.
    SmartComponent* GetChildComponent(std::string name, bool recursive, int depth);
    // The child added last: the previous sibling of the next one.
    SmartComponent* GetChildByStoredName();
    size_t GetChildComponentCount() const { return mChildren.size(); }
    // New relative bounds (against the drawable part's size) and absolute bounds.
    void SetChildRelBounds(const SmartComponent* child, int x, int y, int width, int height);

    // ------------------------------------------------------------ listeners
    // Ordered by address; a second registration of the same listener counts once.
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    bool HasListener(const ISmartComponentListener* listener) const;

    // ------------------------------------------------------------ drawables, images
    void AddDrawable(std::unique_ptr<IDrawable> drawable);
    const std::vector<std::unique_ptr<IDrawable>>& GetDrawables() const { return mDrawables; }
    // Locates the image (skin and size folders substituted) and records it
    // under the attribute, or renames the existing entry. False for an empty
    // name or an image the manager cannot find.
    bool LoadImageStripAttribute(const std::string& attribute, const std::string& imageName, bool warnWhenMissing);
    // The same for a numbered image series (frame 1 is looked for).
    bool SetImageStripAttribute(const std::string& attribute, const std::string& imageName);
    void RemoveBackgroundImage();
    // The cached image of the attribute (reloaded once when not cached); null
    // without an entry or when the image does not load.
    juce::Image* GetImageAttribute(const std::string& attribute);
    bool GetImageAttributeSize(const std::string& attribute, int& width, int& height) const;
    // Frame (from 1) of the attribute's image series; null image without an entry.
    juce::Image GetImageStripAttribute(const std::string& attribute, int frame);
    // File name of the "bg-image" entry.
    std::string GetImageAttributeValue() const;
    const std::vector<std::pair<std::string, std::string>>& GetImageAttributes() const { return mImageAttributes; }

    // "Component <name> (x:..,y:..)(w:..,h:..)" and the parent's name and size.
    std::string DescribeMouseEvent(int x, int y) const;

    // ------------------------------------------------------------ snapshots
    // The component at the scale of its display, OpenGL content included.
    juce::Image CreateSnapshot();
    // Clears the scaled area of target and draws the component's area into it.
    void PaintIntoImage(juce::Image& target, juce::Rectangle<int> area);
    // Physical pixels per logical pixel of snapshots: the scale of the display
    // under the component's top-left corner.
    float GetSnapshotScale() const;
    // Renders the snapshot of a component frozen with mUseCachedImage and
    // mRefreshCachedImage; otherwise passes the walk to the visible children.
    virtual void RefreshCache();
    void CreateOffscreenImage();
    void ReleaseOffscreenImage();
    // Draws the OpenGL-rendered descendants of area into g (blocking job on
    // the rendering thread). Nothing without an active render context.
    void RenderOpenGLSnapshot(juce::Graphics& g, juce::Rectangle<int> area);

    // ------------------------------------------------------------ skin
    // Reads the common attributes of a component element onto the component
    // and places it; throws CException on a skin error.
    static void GetSmartComponentAttribute(const XmlNode* node, SmartComponent* component, UIBuilderContext& context);
    // A copy of the same kind (image, full or line drawable); null for null.
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* source);

    OpenGLViewContext* GetRenderContext() const { return mRenderContext; }
    void SetRenderContext(OpenGLViewContext* context) { mRenderContext = context; }
    bool IsUsingScale() const { return mUsingScale; }
    bool IsResizing() const { return mIsResizing; }
    bool ClicksOnMouseDown() const { return mClickOnMouseDown; }

    // ------------------------------------------------------------ fields
    bool mEditHighlight = false;
    bool mUseCachedImage = false;
    bool mRefreshCachedImage = false;
    bool mAncestorCached = false;
    juce::Image mCachedImage;
    juce::Colour mDisableColour;
    juce::Colour mForegroundColour = NoColour;
    juce::Colour mHoverColour;
    juce::Colour mTextDisableColour = NoColour;
    bool mBgGradient = false;
    bool mFgGradient = false;
    std::string mUrl;
    bool mCheckOwnBounds = true;
    bool mShouldSaveBounds = true;
    bool mOpenGLRendered = false;
    bool mForceHover = false;
    // The visibility last asked of setVisible, also when a listener refused it.
    bool mWantedVisible = true;
    bool mNoAlphaHitTest = false;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    std::unique_ptr<juce::DropShadowEffect> mDropShadow;
    std::vector<std::pair<std::string, std::string>> mImageAttributes;
    std::unique_ptr<juce::Image> mFrameImage;
    std::unique_ptr<juce::Graphics> mFrameGraphics;
    std::vector<std::unique_ptr<IDrawable>> mDrawables;
    bool mClickOnMouseDown = false;
    // The builder's debug flags (bits 0 to 2).
    uint8_t mDebugFlags = 0;

  protected:
    // Every listener alive at the start, in address order, while this
    // component lives; a listener removed meanwhile is skipped.
    template <typename Call> void NotifyListeners(Call call);
    // Fires a standard signal when it exists.
    template <typename Sig, typename... A> static void Fire(const std::unique_ptr<Signal<Sig>>& signal, A&&... args)
    {
        if (signal)
            (*signal)(std::forward<A>(args)...);
    }

    // The nearest smart ancestor in the toolkit's parent chain.
    SmartComponent* FindSmartAncestor() const;
    void UpdateAncestorCached();

    OpenGLViewContext* mRenderContext = nullptr;
    bool mIsResizing = true;
    bool mUsingScale = false;
    std::string mLastChildName;

    // The standard signals, in their table order.
    std::unique_ptr<Signal<void(const std::string&)>> mComponentChangedSignal;
    std::unique_ptr<Signal<void(const std::string&)>> mMouseDownSignal;
    std::unique_ptr<Signal<void()>> mMouseDownVoidSignal;
    std::unique_ptr<Signal<void()>> mMouseUpVoidSignal;
    std::unique_ptr<Signal<void()>> mMouseDoubleClickVoidSignal;
    std::unique_ptr<Signal<void()>> mIsVisibleSignal;
    std::unique_ptr<Signal<void()>> mIsNotVisibleSignal;
    std::unique_ptr<Signal<void(int)>> mVisibilityChangedSignal;
    std::unique_ptr<Signal<void()>> mSwitchToVisibleSignal;
    std::unique_ptr<Signal<void()>> mSwitchToNotVisibleSignal;
    std::unique_ptr<Signal<void(int)>> mHeightChangedSignal;
    std::unique_ptr<Signal<void(int)>> mWidthChangedSignal;
    std::unique_ptr<Signal<void(int)>> mComponentDraggedYSignal;
    std::unique_ptr<Signal<void(const std::string&)>> mTextChangedSignal;
    std::unique_ptr<Signal<void()>> mTextChangedVoidSignal;

  private:
    struct ChildEntry {
        std::string mName;
        SmartComponent* mChild = nullptr;
        // Deleted with the entry only while alive: a child destroyed elsewhere
        // is not destroyed twice.
        LifeWatch mChildLife;
        double mRelX = 0.0, mRelY = 0.0, mRelWidth = 0.0, mRelHeight = 0.0;
        double mAbsX = 0.0, mAbsY = 0.0, mAbsWidth = 0.0, mAbsHeight = 0.0;

        SmartComponent* Get() const { return mChildLife.IsAlive() ? mChild : nullptr; }
    };

    static void DeleteChild(ChildEntry& entry);
    friend class ISmartComponentListener;
    // A listener in its destructor leaves.
    void ForgetListener(const ISmartComponentListener* listener, const std::string& name);
    void NotifyVisibility(bool showing);
    void MouseLog(const char* kind, const juce::MouseEvent& event) const;
    template <typename Sig> void MakeSignal(std::unique_ptr<Signal<Sig>>& signal, const std::string& name);
    void ColourSlot(const std::string& name, juce::Colour SmartComponent::*field);
    int ImageAttributeIndex(const std::string& attribute) const;

    std::vector<ChildEntry> mChildren;
    std::map<ISmartComponentListener*, LifeWatch> mListeners;
};

template <typename Call> void SmartComponent::NotifyListeners(Call call)
{
    if (mListeners.empty())
        return;
    const std::vector<std::pair<ISmartComponentListener*, LifeWatch>> snapshot(mListeners.begin(), mListeners.end());
    const LifeWatch self = GetLifeWatch();
    for (const auto& [listener, life] : snapshot) {
        if (!self.IsAlive())
            return;
        if (!life.IsAlive())
            continue;
        const auto found = mListeners.find(listener);
        if (found == mListeners.end() || !found->second.IsAlive())
            continue;
        call(listener);
    }
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
