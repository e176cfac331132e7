#pragma once
// The host of a skin's root view: the plug-in view's component. It paints a
// translucent red veil over an interface that failed to build, and rebuilds
// the interface about 100 ms after its rebuild button is clicked (clicks in
// between restart the wait, so a burst of clicks gives one rebuild).
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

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
    void UpdateScale() override;
    // The plug-in view rebuilds its interface here.
    virtual void Rebuild() {}
    // Height of the debug toolbar while it is shown, else 0.
    virtual int GetShownToolbarHeight() const { return 0; }

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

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
    RebuildHelper mRebuildHelper;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
