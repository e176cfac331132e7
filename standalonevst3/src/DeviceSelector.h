#pragma once
// The audio and MIDI settings panel shown in the settings dialog: the output
// device type, the output device, its sample rate and buffer size, the MIDI
// inputs and an "OK" button. Each change goes through the device manager,
// which brackets it with DISCONNECT and RECONNECT; while no audio device
// runs the panel hands those commands over itself, so a change never waits
// for an audio thread that does not exist. Each change is kept in the
// settings file at once; "OK" runs the close action. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Norvane::Standalone {

class HostIOManager;

class DeviceSelector : public juce::Component, private juce::Timer, private juce::ChangeListener {
  public:
    static constexpr int kWidth = 480;
    static constexpr int kRowHeight = 26;
    static constexpr int kBoxHeight = 20;
    static constexpr int kGap = 8;
    static constexpr int kLabelWidth = 150;
    static constexpr const char* kNoDeviceText = "No audio device is open: the program runs without sound.";

    explicit DeviceSelector(HostIOManager& manager);
    ~DeviceSelector() override;

    void SetCloseAction(std::function<void()> action) { mClose = std::move(action); }
    void resized() override;
    void paint(juce::Graphics& g) override;

    juce::TextButton& GetOkButton() { return mOk; }
    juce::Label& GetStatus() { return mStatus; }
    juce::ComboBox& GetTypeBox() { return mType; }
    juce::ComboBox& GetDeviceBox() { return mDevice; }
    juce::ComboBox& GetRateBox() { return mRate; }
    juce::ComboBox& GetBufferBox() { return mBuffer; }
    size_t GetMidiInputCount() const { return mMidiInputs.size(); }

  private:
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void Refresh();
    void UpdateLayoutHeight();
    juce::Label& AddRowLabel(const char* text);

    HostIOManager& mManager;
    std::vector<std::unique_ptr<juce::Label>> mLabels;
    juce::ComboBox mType;
    juce::ComboBox mDevice;
    juce::ComboBox mRate;
    juce::ComboBox mBuffer;
    juce::Label mMidiTitle;
    juce::Label mNoMidi;
    std::vector<std::unique_ptr<juce::ToggleButton>> mMidiInputs;
    juce::Label mStatus;
    juce::TextButton mOk{"OK"};
    std::function<void()> mClose;
    bool mRefreshing = false;
};

} // namespace Norvane::Standalone
