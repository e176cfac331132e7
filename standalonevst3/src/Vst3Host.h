#pragma once
// The core of the standalone program: reads the command line, finds and
// loads the plug-in library, hosts the first processor class of its factory,
// creates the settings file, the device manager and the main window,
// registers itself on the plug-in's controller and view, and tears it all
// down in order. Towards the plug-in it is the VST3 host application (which
// also offers the Linux run loop, served from the program's message loop)
// and the standalone host. The suicide timer ends the program after the
// "--dead-line" time. Message thread only; the reference count is atomic.
#include "HostCommandLine.h"
#include "PluginModule.h"
#include "RunLoop.h"
#include "VST3/StandaloneHost.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Norvane::Standalone {

class HostIOManager;
class HostWindow;
class Vst3Plugin;
class Vst3PluginLoader;

class Vst3Host : public juce::MultiTimer,
                 public Steinberg::Vst::IHostApplication,
                 public JuceNorvaneLib::IStandaloneHost {
  public:
    static constexpr const char* kDisplayName = "Polyvault 3";
    static constexpr const char* kHostName = "Standalone Norvane";
    static constexpr const char* kSettingsFileName = "standalone.pref";
    static constexpr const char* kAudioModuleClass = "Audio Module Class";
    static constexpr int kSuicideTimer = 0;
    // Writes what the audio thread counted (skipped blocks, dropped events).
    static constexpr int kAudioNotesTimer = 1;
    static constexpr int kAudioNotesPeriodMs = 500;

    // Reference count 1, owned by whoever created it; release deletes it.
    Vst3Host();

    // 0 on success, -1 when start-up failed (the reason is logged).
    int commandLineRun(const std::string& commandLine);
    int run();
    int startup();
    // With "--valgrind-test" the first call ends the process at once. When a
    // replaced process exit returns instead, a second call tears down what
    // that exit left.
    void quit();
    void timerCallback(int timerID) override;

    // IHostApplication
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    // IStandaloneHost: 0 opens the settings, 1 enables the named MIDI input.
    int HandleRequest(int code, const char* data) override;

    // Whether the host context answers the Linux run loop (before startup).
    void SetOffersRunLoop(bool offers) { mOffersRunLoop = offers; }
    // What the suicide timer does instead of quitting the JUCE application.
    void SetQuitAction(std::function<void()> action) { mQuitAction = std::move(action); }
    // How "--valgrind-test" ends the process in quit; by default at once, code 0.
    void SetProcessExit(std::function<void(int)> exitProcess) { mExitProcess = std::move(exitProcess); }

    const HostOptions& GetOptions() const { return mOptions; }
    const std::string& GetPluginPath() const { return mOptions.mPluginPath; }
    int GetDeadLine() const { return mOptions.mDeadLine; }
    bool IsValgrindTest() const { return mOptions.mValgrindTest; }
    bool IsFirstStart() const { return mFirstStart; }
    const std::string& GetSettingsPath() const { return mSettingsPath; }
    juce::PropertiesFile* GetSettings() const { return mSettings.get(); }
    HostIOManager* GetDeviceManager() const { return mDeviceManager.get(); }
    HostWindow* GetWindow() const { return mWindow.get(); }
    Vst3Plugin* GetPlugin() const { return mPlugin; }
    ::Norvane::Vst3Host::RunLoop& GetRunLoop() { return mRunLoop; }

    // Where "tmp/standalone.pref" lies: the per-user data folder.
    static std::string SettingsFolder();

  private:
    ~Vst3Host() override;
    void ReadLookAndFeel();
    void RegisterOnPlugin();

    std::atomic<Steinberg::uint32> mRefCount{1};
    std::unique_ptr<juce::PropertiesFile> mSettings;
    std::unique_ptr<HostIOManager> mDeviceManager;
    std::unique_ptr<::Norvane::Vst3Host::PluginModule> mLibrary;
    HostOptions mOptions;
    std::unique_ptr<HostWindow> mWindow;
    Vst3Plugin* mPlugin = nullptr;
    Vst3PluginLoader* mLoader = nullptr;

    std::string mSettingsPath;
    bool mFirstStart = false;
    bool mOffersRunLoop = true;
    ::Norvane::Vst3Host::RunLoop mRunLoop;
    std::unique_ptr<juce::Timer> mRunLoopPump;
    std::function<void()> mQuitAction;
    std::function<void(int)> mExitProcess;
    bool mStoppedAtExit = false;
};

} // namespace Norvane::Standalone
