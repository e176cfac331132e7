#pragma once
// A container that shows one of its child widgets (the attached component) in
// a scrolling viewport and lets the user zoom it (element
// "zoomablecomponent"). Ctrl+drag up or down stretches it horizontally,
// Ctrl+Shift+drag vertically ("button-combos" 0: every drag zooms
// horizontally); a plain drag scrolls horizontally; Ctrl+double-click undoes
// every zoom; child buttons "h_zoom_in" and "h_zoom_out" zoom by 10 %. The
// attached component is never smaller than the container.
//
// Signal "IsScrolling" (int): 1 on every scroll, 0 half a second after the
// last. Slot "ChildDraggedY" (int y): scrolls towards y every 20 ms while a
// child is dragged near an edge.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Button;

// A viewport that tells its listeners when its visible area changes.
class NorvaneViewport : public juce::Viewport {
  public:
    class IListener {
      public:
        virtual void VisibleAreaChanged(const juce::Rectangle<int>& area) = 0;

      protected:
        ~IListener() = default;
    };

    using juce::Viewport::Viewport;
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;

  private:
    std::set<IListener*> mListeners;
};

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::Timer,
                          public NorvaneViewport::IListener {
  public:
    enum class Axis { kHorizontal, kVertical };

    struct Options {
        std::string mAttached;
        std::string mController;
        bool mZooming = true;
        bool mStretchWidth = false;
        bool mShowVertical = true;
        bool mShowHorizontal = true;
        bool mScrollWithoutBar = true;
        int mScrollbarWidth = 0;
        bool mButtonCombos = true;
        bool mScrollXOnDrag = true;
        bool mUseKeyboard = true;
    };

    // Throws CException for a missing "attached_comp" or a bad boolean or
    // "show-scrollbar" value.
    static ZoomableComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                     DeclarativeUI::UIBuilder& builder);

    ZoomableComponent(const std::string& name, const Options& options);
    ~ZoomableComponent() override;

    void Zoom(Axis axis, double factor, juce::Point<int> anchor);
    void SetScrollbarWidth(int thickness);
    void ChildDraggedY(int y);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void ResizeSmartComponent() override;
    void UpdateScale() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void timerCallback() override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;

    NorvaneViewport& GetViewport() { return mViewport; }
    DeclarativeUI::SmartComponent* GetAttached() const { return mAttached.get(); }
    bool IsZoomDragging() const { return mZoomDragging; }
    bool IsScrolling() const { return mScrolling; }

  private:
    juce::Point<int> WindowPosition(const juce::MouseEvent& event) const;

    Options mOptions;
    NorvaneViewport mViewport{"Viewport"};
    std::unique_ptr<DeclarativeUI::SmartComponent> mAttached;
    juce::Component* mMouseSource = nullptr;
    bool mZoomDragging = false;
    juce::Point<float> mMouseDownScreen;
    juce::Point<int> mLastPosition{-1, -1};
    int mDraggedY = 0;
    Button* mZoomIn = nullptr;
    Button* mZoomOut = nullptr;
    double mReferenceAspect = -1.0;
    double mLastAspect = -1.0;
    double mScrollbarRatio = -1.0;
    // The attached component's width over this container's; 0 until known.
    double mWidthRatio = 0.0;
    bool mScrolling = false;
    DeclarativeUI::Signal<void(int)> mIsScrolling;
};

} // namespace Norvane::JuceNorvaneLib
