#pragma once
// The plug-in view handed to the host by createView, and the root component
// of the interface inside it.
//
// JucedBaseView is at once the VST3 view (reference counted; it keeps the
// host's parent window and plug frame and tells its controller when it is
// attached or removed) and the component that becomes a child window of the
// host's X11 window. It has a fixed size: it always reports the size of its
// JucedViewComp and refuses host-driven resizing; the interface resizes
// itself and asks the host to follow through the plug frame. While attached,
// the host's run loop (the frame's) drives the plug-in's messages: a timer
// and handlers on the framework's file descriptors (the X display connection
// among them), so input and painting wait for no tick. Everything stops in
// removed; a view whose controller terminated shows nothing.
//
// JucedViewComp is the root of the built skin: it carries the signals and
// slots the skin talks to the view through, and fits the interface height to
// the screen every 100 ms.
//
// Message thread only (each host entry holds it, PluginMessageThread.h).
#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/ViewComp.h"
#include "VST3/HostRunLoop.h"
#include "VST3/PluginMessageThread.h"
#include "VST3/StandaloneHost.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <climits>
#include <memory>
#include <optional>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
struct Resolution;
}

namespace Norvane::WrapperLib {

class BaseController;
class JucedUIBuilder;
class JucedViewComp;
class JucedBaseView;

// Follows the window's place: the screen space below it and its display's
// scale change only when the host's window moves, which the view is not told
// of. A quarter of a second is soon enough for that and wakes an idle
// editor's message thread less often.
class SizeUpdaterTimer : public juce::Timer {
  public:
    static constexpr int kIntervalMs = 250;
    explicit SizeUpdaterTimer(JucedViewComp* view) : mView(view) {}
    void timerCallback() override;

  private:
    JucedViewComp* mView;
};

class JucedViewComp : public JuceNorvaneLib::DeclarativeUI::ViewComp, private PluginMessageThread::HandOverWatch {
  public:
    static constexpr float kMinimumHeightAtScale1 = 1150.0f;
    static constexpr int kHostBarHeight = 68;
    static constexpr float kFittedMinimum = 500.0f;

    explicit JucedViewComp(const std::string& name);
    ~JucedViewComp() override;

    // The owner the interface sits in (null detaches); inside a JucedBaseView
    // the size timer runs.
    void SetParentView(juce::Component* owner);
    JucedBaseView* GetOwnerView() const;
    bool HasSizeTimer() const { return mSizeTimer != nullptr; }
    bool IsSizeTimerRunning() const { return mSizeTimer && mSizeTimer->isTimerRunning(); }
    // The size timer runs only while the view is attached to a host window.
    void PauseSizeTimer();
    void ResumeSizeTimer();

    void UpdateSize();
    int GetScreenSpaceBelow() override;
    // Keeps the owner sized to the interface and asks the host to follow.
    void UpdateHostBounds() override;
    // The display scale is applied again at the next size update.
    void CheckOpenGLVersion();
    void RequestOptimize() { mOptimizeRequested = true; }
    // Called when building the interface finished.
    void FireGuiLoaded() { mGuiLoaded(); }
    void FireSlotBuildGuiFailed(int slot) { mSlotBuildGuiFailed(slot); }
    void FireOpenGuiSlot(int tab) { mOpenGuiSlot(tab); }
    void FireSetAudioSettingsEnabled(int on) { mSetAudioSettingsEnabled(on); }
    bool CanOptimize() const { return mCanOptimize; }
    // The height the skin asked for.
    int WantedHeight() const;

  private:
    // The OpenGL thread reads the framework's message thread: its context
    // goes for a hand-over of the role between two host threads and comes back after it.
    void BeforeHandOver() override;
    void AfterHandOver() override;

    std::unique_ptr<SizeUpdaterTimer> mSizeTimer;
    bool mRenderAfterHandOver = false;
    JuceNorvaneLib::DeclarativeUI::Signal<void()> mGuiLoaded;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mOpenGuiSlot;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mSlotBuildGuiFailed;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mCanOptimizeSize;
    JuceNorvaneLib::DeclarativeUI::Signal<void(int)> mSetAudioSettingsEnabled;
    int32_t mRecordedLimit = INT_MAX;
    float mRecordedScale = 0.0f;
    bool mOptimizeRequested = false;
    bool mCanOptimize = false;
};

class JucedBaseView : public Steinberg::Vst::EditorView,
                      public Steinberg::IPlugViewContentScaleSupport,
                      public JuceNorvaneLib::DeclarativeUI::BaseView,
                      public JuceNorvaneLib::StandaloneHostNotifier {
  public:
    JucedBaseView(BaseController* controller, Steinberg::ViewRect* rect, JucedUIBuilder* builder,
                  JucedViewComp* viewComp, bool guiLoaded);
    ~JucedBaseView() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    // Keys the host passes on while it holds the window system's focus go to
    // the field that shows the caret (the component that had the focus last);
    // a key that reached the window itself is answered as consumed once.
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    // The view is not resizable by the host: it changes its size itself (the
    // window sizes of the skin) and asks the host to follow. A host that
    // resizes it anyway gets the window size of the nearest width (all sizes
    // keep the skin's aspect), which the view then takes.
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return EditorView::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override;

    // The controller is terminating: the view lives on for the host but shows nothing.
    void DetachFromController();
    bool IsDetached() const { return mController == nullptr; }
    BaseController* GetController() const { return mController; }

    void SetStandaloneHost(JuceNorvaneLib::IStandaloneHost* host) override;

    virtual void OpenMidiAssignDialog(int32_t paramId, juce::Component* clicked);
    virtual void CloseMidiAssignDialog();
    virtual void OnEndEditFromGui(int32_t, juce::Component*) {}
    virtual void OnBeginEditFromGui(int32_t, juce::Component*) {}
    virtual void OnParamChangedFromGui(int32_t, juce::Component*) {}
    virtual void OpenAboutBox();
    void Rebuild() override;

    // A key the interface consumed is answered once to the host's onKeyDown.
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void MarkKeyConsumed() { mKeyConsumed = true; }
    bool IsKeyConsumed() const { return mKeyConsumed; }

    Steinberg::IPlugFrame* GetFrame() const { return plugFrame; }
    bool IsPumpAttached() const { return mFramePump.IsAttached(); }
    size_t GetWatchedDescriptorCount() const { return mFramePump.GetWatchedDescriptorCount(); }
    float GetContentScale() const { return mContentScale; }
    // Inside onSize: the view takes the host's size and does not ask for it again.
    bool IsTakingHostSize() const { return mTakingHostSize; }
    // The size the host last gave the view.
    Steinberg::ViewRect GetHostRect() const { return rect; }
    // The host refused a size the view asked for: the view takes the window
    // size of the host's size again.
    void TakeHostSize(const Steinberg::ViewRect& size);
    void NoteHostSize(const Steinberg::ViewRect& size);

  private:
    JucedViewComp* ViewCompOf() const;
    void StartRendering();

    // The OpenGL rendering starts once the host's run loop runs the messages
    // (its thread reads the framework's message thread, which must not change
    // under it, PluginMessageThread.h) and a little after the window showed
    // its first picture: making the context holds the display connection for
    // some 100 ms, in which the message thread waits at its next use of the
    // display, and a re-opened window would stay blank that long. A window
    // that shows nothing for a while starts rendering all the same.
    class RenderingStart : public juce::Timer {
      public:
        static constexpr int kIntervalMs = 5;
        static constexpr juce::uint32 kAfterFirstPaintMs = 100;
        static constexpr juce::uint32 kFirstPaintWaitMs = 500;
        explicit RenderingStart(JucedBaseView& view) : mView(view) {}
        void Restart();
        void timerCallback() override;

      private:
        JucedBaseView& mView;
        juce::uint32 mAttachedAt = 0;
        std::optional<juce::uint32> mPaintedAt;
    };
    void paintOverChildren(juce::Graphics& g) override;
    // The window size whose width is nearest to width; null without sizes.
    const JuceNorvaneLib::DeclarativeUI::Resolution* NearestWindowSize(int width) const;

    BaseController* mController;
    bool mKeyConsumed = false;
    bool mKeyDownPending = false;
    // The host's key that went down and was taken, until it comes up.
    int mRoutedKeyDown = 0;
    float mContentScale = 1.0f;
    bool mTakingHostSize = false;
    HostRunLoopPump mFramePump;
    // Painted (on the message thread, or by the rendering thread holding the
    // message lock) since the last attach.
    bool mPaintedSinceAttach = false;
    RenderingStart mRenderingStart{*this};
};

} // namespace Norvane::WrapperLib
