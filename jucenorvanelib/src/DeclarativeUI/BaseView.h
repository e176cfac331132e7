#pragma once
// The host of a skin's root view: the plug-in view's component. It paints a
// translucent red veil over an interface that failed to build. When the skin
// asks for the debug toolbar ("debugtoolbar" among its shared components) the
// view shows it across its top, with the root view below it; the toolbar's
// component mover then listens to every component of the builder. The
// toolbar's "Rebuild" rebuilds the interface about 100 ms after the click
// (clicks in between restart the wait, so a burst of clicks gives one
// rebuild); its "Save" writes the mover's selected position into the skin.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/DebugToolbar.h"

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class UIBuilder;
class ViewComp;

class BaseView : public SmartComponent, public ISmartComponentListener {
  public:
    static constexpr int kRebuildDelayMs = 100;
    static constexpr juce::uint32 kFailedVeil = 0x5cff0000;

    BaseView(UIBuilder* builder, ViewComp* viewComp, bool guiLoaded);
    ~BaseView() override;

    // The red veil while the interface is not built.
    void PaintOverChildren(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateScale() override;
    // The plug-in view rebuilds its interface here.
    virtual void Rebuild() {}
    // Height of the debug toolbar while it is shown, else 0.
    virtual int GetShownToolbarHeight() const;

    // On: the toolbar across the view's top, its buttons reporting to this
    // view, its mover on every component of the builder. Off: removed, the
    // mover on none.
    void ShowDebugToolbar(bool on);
    bool IsDebugToolbarShown() const { return mDebugToolbarShown; }
    DebugToolbar& GetDebugToolbar() { return mDebugToolbar; }

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    // A component of the window lost the keyboard focus: taken back right
    // after a click that gave it (see KeepHeldFocus).
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    ViewComp* GetViewComp() const { return mViewComp.Get(); }
    void SetViewComp(ViewComp* viewComp);
    UIBuilder* GetBuilder() const { return mBuilder; }
    void SetBuilder(UIBuilder* builder) { mBuilder = builder; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    void SetGuiLoaded(bool loaded);

    // Calls Rebuild once its deadline (on the interface's steady clock) has
    // passed; starting it again moves the deadline.
    class RebuildHelper : public juce::Timer {
      public:
        void Start(BaseView* target);
        void timerCallback() override;
        bool IsPending() const { return isTimerRunning(); }

      private:
        WatchedPointer<BaseView> mTarget;
        int64_t mDueAt = 0;
    };
    RebuildHelper& GetRebuildHelper() { return mRebuildHelper; }

  protected:
    // The view may go first: the pointer then reads null.
    WatchedPointer<ViewComp> mViewComp;
    UIBuilder* mBuilder = nullptr;
    bool mGuiLoaded;
    bool mDebugToolbarShown = false;
    DebugToolbar mDebugToolbar;
    RebuildHelper mRebuildHelper;

  private:
    void SaveSelectedBounds();
    // An attached view follows the toolbar's coming and going.
    void PlaceViewBelowToolbar();
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
