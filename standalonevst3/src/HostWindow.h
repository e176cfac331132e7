#pragma once
// The standalone program's one top-level window. It carries the hosted
// plug-in's editor (embedded into its X11 window), offers the commands
// "Settings" (Ctrl + ",") and "About", opens the audio and MIDI settings
// dialog (one at a time, through the interface's presenter: nothing here
// runs a nested loop), keeps itself inside the screen's user area after a
// resize and runs the 10 ms timer that hands what MIDI controllers changed
// over to the plug-in's controller. Closing it quits the program.
// Message thread only.
#include "Vst3Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace Norvane::JuceNorvaneLib {
class NorvaneDialog;
}

namespace Norvane::Standalone {

class HostIOManager;
class DeviceSelector;

class HostWindow : public juce::DocumentWindow,
                   public juce::MenuBarModel,
                   public juce::Button::Listener,
                   public juce::ApplicationCommandTarget,
                   public IPluginWindow {
  public:
    enum CommandIds : int { kCommandSettings = 1, kCommandAbout = 2 };
    static constexpr int kDispatchPeriodMs = 10;
    static constexpr const char* kSettingsTitle = "Audio MIDI Settings";

    class DispatchGUIMessageTimer : public juce::Timer {
      public:
        void timerCallback() override;
        Vst3Plugin* mPlugin = nullptr;
    };

    HostWindow(const juce::String& name, juce::PropertiesFile* settings);
    ~HostWindow() override;

    // IPluginWindow
    juce::Component& GetWindowComponent() override { return *this; }
    void SetPlugin(Vst3Plugin* plugin) override;

    // Opens the settings at once when no audio device is open.
    void SetDeviceManager(HostIOManager* manager);
    // Opens the settings dialog unless one is open; returns at once.
    void ShowSettings();
    void ShowAboutBox();
    bool IsSettingsOpen() const { return mSettingsDialog != nullptr; }
    JuceNorvaneLib::NorvaneDialog* GetSettingsDialog() const { return mSettingsDialog.get(); }
    DeviceSelector* GetDeviceSelector() const { return mSelector.get(); }
    juce::ApplicationCommandManager& GetCommandManager() { return *mCommandManager; }
    DispatchGUIMessageTimer& GetDispatchTimer() { return mDispatchTimer; }
    // What closing the window does; by default the application's quit request.
    void SetQuitAction(std::function<void()> action) { mQuitAction = std::move(action); }

    // The window's new top-left corner: inside the user area, its title bar
    // (of the given height) included. Unchanged when it already fits.
    static juce::Point<int> ScreenCheckedPosition(juce::Rectangle<int> window, juce::Rectangle<int> userArea,
                                                  int titleBarHeight);

    // juce::DocumentWindow
    void closeButtonPressed() override;
    void resized() override;

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override { return {}; }
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    // juce::Button::Listener
    void buttonClicked(juce::Button*) override {}

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

  private:
    void CheckScreenPosition();
    int NativeTitleBarHeight() const;
    void CloseSettings();

    Vst3Plugin* mPlugin = nullptr;
    HostIOManager* mDeviceManager = nullptr;
    std::unique_ptr<JuceNorvaneLib::NorvaneDialog> mSettingsDialog;
    std::unique_ptr<DeviceSelector> mSelector;
    juce::PropertiesFile* mSettings;
    std::unique_ptr<juce::ApplicationCommandManager> mCommandManager;
    DispatchGUIMessageTimer mDispatchTimer;
    std::function<void()> mQuitAction;
    bool mCheckingScreen = false;
};

} // namespace Norvane::Standalone
