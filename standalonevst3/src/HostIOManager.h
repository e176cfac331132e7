#pragma once
// The program's audio and MIDI devices: a JUCE device manager with the audio
// streamer as its audio callback and as the callback of every enabled MIDI
// input. It reads the device keys of the settings file once, opens an output
// device at start-up (the preferred set-up, then the type's default device)
// and enables the MIDI inputs the settings name. Without any device the
// program runs silent: StartDefault answers false with a record and the
// caller opens the settings. Message thread; the audio thread only meets the
// streamer, and only through its command queue.
#include "HostStreamer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace Norvane::JuceNorvaneLib {
class IStandaloneHost;
}

namespace Norvane::Standalone {

class Vst3Plugin;

class HostIOManager {
  public:
    static constexpr const char* kKeyType = "AudioDeviceOutputType";
    static constexpr const char* kKeyName = "AudioDeviceOutputName";
    static constexpr const char* kKeySampleRate = "AudioDeviceOutputSampleRate";
    static constexpr const char* kKeyBufferSize = "AudioDeviceOutputBufferSize";
    static constexpr const char* kKeyOutputChannels = "OutputChannels";
    static constexpr const char* kMidiKeyPrefix = "MidiDevice";

    // Opens no audio device.
    HostIOManager(juce::PropertiesFile* settings, Vst3Plugin* plugin, JuceNorvaneLib::IStandaloneHost* host);
    ~HostIOManager();
    HostIOManager(const HostIOManager&) = delete;
    HostIOManager& operator=(const HostIOManager&) = delete;

    void LoadPreferences();
    // False, with a record, when no output device could be opened.
    bool StartDefault();
    // Posts CONNECT; always true.
    bool ConnectPlugin();
    // Always true; notify passes the name on to the host's listeners.
    bool EnableMidiDevice(const std::string& name, bool enable, bool notify);
    // Device changes, each bracketed by DISCONNECT and RECONNECT; a refused
    // change puts the previous value back. The value in effect afterwards
    // (the empty text when even the previous one could not be restored).
    int SetNewBufferSize(int size);
    int SetNewSampleRate(int rate);
    std::string SetDeviceOutput(const std::string& name);
    std::string SetNewDeviceType(const std::string& type);
    void PrintCurrentDeviceSetup();
    bool HasOpenDevice() const { return mAudioDeviceManager.getCurrentAudioDevice() != nullptr; }
    // Writes the current device and the enabled MIDI inputs into the settings.
    void SavePreferences();

    juce::AudioDeviceManager& GetAudioDeviceManager() { return mAudioDeviceManager; }
    HostStreamer& GetStreamer() { return mStreamer; }
    juce::PropertiesFile* GetSettings() const { return mSettings; }
    const juce::String& GetPreferredType() const { return mPreferredType; }
    const juce::String& GetPreferredName() const { return mPreferredName; }
    int GetPreferredSampleRate() const { return mPreferredSampleRate; }
    int GetPreferredBufferSize() const { return mPreferredBufferSize; }
    const juce::BigInteger& GetPreferredChannels() const { return mPreferredChannels; }

    // A rate or size key: its leading integer, -1 for 0, a missing value or no number.
    static int ReadPreferredInt(const juce::String& value);
    // The names the MidiDevice keys want, from the key MidiDevice_1 on in the
    // file's key order (from the first key when it is absent).
    static juce::StringArray WantedMidiInputs(const juce::StringPairArray& values);

  private:
    void CopySetupToStreamer();

    juce::AudioDeviceManager mAudioDeviceManager;
    JuceNorvaneLib::IStandaloneHost* mHost;
    juce::PropertiesFile* mSettings;
    HostStreamer mStreamer;
    juce::String mPreferredType;
    juce::String mPreferredName;
    juce::BigInteger mPreferredChannels;
    int mPreferredSampleRate = 0;
    int mPreferredBufferSize = 0;
};

} // namespace Norvane::Standalone
