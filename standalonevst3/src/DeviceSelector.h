#pragma once
// The audio and MIDI settings panel, the content of the "Audio MIDI Settings"
// dialog: device type, output device, output channel pair, buffer size and
// sample rate, the MIDI inputs, the driver's control panel and a test tone.
// Each choice is carried out by the device manager with its own fall-backs;
// the panel shows the outcome as a message, refreshes its choices from the
// device that is actually open and keeps the device keys in the settings.
// While a change leaves no device open nobody else hands the device
// manager's DISCONNECT/RECONNECT to the plug-in, so the panel drains the
// streamer's commands every 200 ms (and only while no device is open) until
// a device works again or the panel is hidden. Message thread.
#include "SelectorList.h"

#include "DeclarativeUI/SmartComponent.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::Standalone {

class HostIOManager;

// The test-tone button's own face: a dark gradient, lighter under the mouse.
class AntiBufferOverrunTextButton : public juce::TextButton {
  public:
    using juce::TextButton::TextButton;
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
};

class DeviceSelector : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                       public juce::ComboBox::Listener,
                       public juce::Button::Listener {
  public:
    static constexpr int kWidth = 300;
    static constexpr int kWaitPeriodMs = 200;
    static constexpr const char* kNotConnected = " - Not connected - ";
    static constexpr const char* kFailedSetup = "Failed to change the audio setup.";
    static constexpr const char* kFailedTryAnother = "Failed to change the audio setup: please try another one";
    static constexpr const char* kFailedUsingLast =
        "Failed to change the audio setup: using last working device by default ";

    DeviceSelector(HostIOManager* manager, juce::PropertiesFile* settings);
    ~DeviceSelector() override;

    // A second, different manager is a programming error (an assertion record).
    void SetHostIOManager(HostIOManager* manager);
    void RefreshDeviceChoices();
    void RefreshDeviceSettings();
    virtual void UpdateLayout();
    void ShowMessage(const juce::String& text);
    void SaveDevicePreferences();

    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void visibilityChanged() override;
    void PaintComponent(juce::Graphics& g) override;

    // The buffer-size texts the device's sizes give: "512 samples (11.6 ms)".
    static juce::String BufferSizeText(int size, double sampleRate);
    // The sizes listed: all of fewer than 5, else the powers of two and the current one.
    static juce::Array<int> ListedBufferSizes(const juce::Array<int>& sizes, int current);

    bool IsWaitingForDevice() const { return mWaitingForDevice; }
    int GetDrainCount() const { return mDrains; }
    juce::ComboBox& GetTypeBox() { return mTypeBox; }
    juce::ComboBox& GetOutputBox() { return mOutputBox; }
    juce::ComboBox& GetBufferBox() { return mBufferBox; }
    juce::ComboBox& GetRateBox() { return mRateBox; }
    juce::Label& GetMessage() { return mMessage; }
    juce::Label& GetMidiLabel() { return mMidiLabel; }
    juce::Label& GetOutputLabel() { return mOutputLabel; }
    MidiDeviceSelectorList& GetMidiList() { return mMidiList; }
    OutputChanSelectorList& GetOutputList() { return mOutputList; }
    juce::TextButton& GetControlPanelButton() { return mControlPanel; }
    juce::TextButton& GetTestToneButton() { return mTestTone; }
    juce::TextButton& GetOkButton() { return mOk; }

  private:
    // The wait loop's step: drains the streamer's commands while no device is open.
    class WaitTimer : public juce::Timer {
      public:
        explicit WaitTimer(DeviceSelector& panel) : mPanel(panel) {}
        void timerCallback() override { mPanel.WaitStep(); }

      private:
        DeviceSelector& mPanel;
    };

    void WaitStep();
    void StopWaiting();
    void SetUpLabel(juce::Label& label, const char* text);

    juce::PropertiesFile* mSettings;
    bool mWaitingForDevice = false;
    juce::ComboBox mTypeBox{"Device Types"};
    juce::ComboBox mOutputBox{"Output Channels"};
    juce::ComboBox mBufferBox{"Buffer Sizes"};
    juce::ComboBox mRateBox{"Sample Rates"};
    juce::Label mMessage;
    juce::Label mDeviceLabel;
    juce::Label mBufferLabel;
    juce::Label mRateLabel;
    juce::Label mMidiLabel;
    juce::Label mOutputLabel;
    MidiDeviceSelectorList mMidiList;
    OutputChanSelectorList mOutputList;
    juce::TextButton mControlPanel{"Show Control Panel"};
    juce::TextButton mOk{"OK"};
    AntiBufferOverrunTextButton mTestTone{"Play Test Tone"};
    HostIOManager* mManager = nullptr;
    WaitTimer mWaitTimer{*this};
    int mDrains = 0;
};

} // namespace Norvane::Standalone
