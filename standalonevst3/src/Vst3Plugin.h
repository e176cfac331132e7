#pragma once
// The one plug-in instance the standalone program hosts: its component and
// edit controller (from the loader), the component handler with the edit
// buffers, and the editor view in the main window. It restores the plug-in's
// last state at start-up and saves it when destroyed, follows the view's
// resize requests as its IPlugFrame (and offers it the program's run loop),
// and turns MIDI controllers into parameter edits through IMidiMapping.
//
// Message thread for everything but GetInputParameterChanges and
// MidiCCToParameter, which the audio callback calls.
#include "GuiParamQueue.h"
#include "RunLoop.h"
#include "Vst3PluginHandler.h"
#include "Vst3PluginLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Norvane::Standalone {

class Vst3Plugin;

// What the hosted instance needs of the window that shows the editor.
class IPluginWindow {
  public:
    virtual ~IPluginWindow() = default;
    virtual juce::Component& GetWindowComponent() = 0;
    // Hands over the instance; the window starts its dispatch timer.
    virtual void SetPlugin(Vst3Plugin* plugin) = 0;
};

class Vst3Plugin : public Steinberg::IPlugFrame {
  public:
    static constexpr const char* kViewName = "Polyvault 3";
    static constexpr const char* kProcessorStateFile = "lastpresetp.pref";
    static constexpr const char* kControllerStateFile = "lastpresetc.pref";
    static constexpr int kMaxDispatchPerCall = 129;

    // Owns the loader; creates and initialises the plug-in through it,
    // activates its buses and sizes the edit buffers.
    explicit Vst3Plugin(std::unique_ptr<Vst3PluginLoader> loader);
    virtual ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // Handler, connection, state restore. True when component and controller were connected.
    bool InitController();
    void SetPluginWindow(IPluginWindow* window);
    // Tells the view it leaves its window (the window is going); once.
    void DetachView();
    // DetachView, then lets the view go while its parent window still exists:
    // the editor's own window, a child of the host's, is closed by the editor
    // instead of vanishing with its parent.
    void ReleaseView();
    void AdjustViewRect(Steinberg::ViewRect& rect) const;
    // Audio thread: swaps the edit buffers, gives the one the processor reads.
    Steinberg::Vst::IParameterChanges* GetInputParameterChanges();
    // Audio thread: controller 0-127, 128 channel pressure, 129 pitch bend.
    void MidiCCToParameter(int channel, int controller, double value);
    // Message thread: what MIDI controllers set, to the controller.
    void DispatchParamsToController();

    Steinberg::Vst::IComponent* GetComponent() const { return mComponent; }
    Steinberg::Vst::IEditController* GetController() const { return mController; }
    Vst3PluginHandler* GetHandler() const { return mHandler; }
    Steinberg::IPlugView* GetView() const { return mView; }
    ::Norvane::Vst3Host::RunLoop& GetRunLoop() { return mRunLoop; }

    // The folder of the state files (the per-user temporary folder), with "/".
    static std::string StateFolder();
    // Display scale and title-bar height for AdjustViewRect; JUCE's by default.
    void SetDisplayMetrics(std::function<double()> scale, std::function<int()> titleBarHeight);

  private:
    void AttachComponents();
    void AttachView(juce::Component& component);
    // After the view threw: let it go, so nothing later calls into it.
    void DropFailedView();
    bool ConnectAndRestore();
    bool SaveStates();
    int TitleBarHeight() const;
    // One step of the tear-down: what the plug-in throws is logged, and the next step runs.
    static void ShutDownStep(const char* step, const std::function<void()>& run);

    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    std::unique_ptr<Vst3PluginLoader> mLoader;
    Vst3PluginHandler* mHandler = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    IPluginWindow* mWindow = nullptr;
    bool mResizing = false;
    bool mViewAttached = false;
    // False while a state file the plug-in refused could not be kept aside:
    // the states are then not written over it at close.
    bool mStatesReplaceable = true;
    GuiParamQueue mGuiParamQueue;

    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    ::Norvane::Vst3Host::RunLoop mRunLoop;
    std::unique_ptr<juce::Timer> mRunLoopPump;
    std::function<double()> mDisplayScale;
    std::function<int()> mTitleBarHeight;
};

} // namespace Norvane::Standalone
