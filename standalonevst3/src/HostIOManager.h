#pragma once
// The program's audio and MIDI devices: a JUCE device manager with the audio
// streamer as its audio callback and as the callback of every enabled MIDI
// input, and the program's own MIDI input on JACK (JackMidiInput.h), listed
// after the system's inputs while a JACK server runs. It reads the device
// keys of the settings file once, opens an output device at start-up (the
// preferred set-up, then the type's default device) and enables the MIDI
// inputs the settings name. Without any device the
// program runs silent: StartDefault answers false with a record and the
// caller opens the settings. Message thread; the audio thread only meets the
// streamer, and only through its command queue.
#include "HostStreamer.h"
#include "JackMidiInput.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class IStandaloneHost;
}

namespace Norvane::Standalone {

class Vst3Plugin;

class HostIOManager {
  public:
    // The system's MIDI inputs and their switching; tests put in their own
    // list, since not every machine has a MIDI system.
    class MidiPorts {
      public:
        virtual ~MidiPorts() = default;
        virtual juce::Array<juce::MidiDeviceInfo> Available() const { return juce::MidiInput::getAvailableDevices(); }
        virtual void SetEnabled(juce::AudioDeviceManager& devices, const juce::String& identifier, bool enable)
        {
            devices.setMidiInputDeviceEnabled(identifier, enable);
        }
        virtual bool IsEnabled(const juce::AudioDeviceManager& devices, const juce::String& identifier) const
        {
            return devices.isMidiInputDeviceEnabled(identifier);
        }
    };
    using DeviceTypes = std::vector<std::unique_ptr<juce::AudioIODeviceType>>;

    static constexpr const char* kKeyType = "AudioDeviceOutputType";
    static constexpr const char* kKeyName = "AudioDeviceOutputName";
    static constexpr const char* kKeySampleRate = "AudioDeviceOutputSampleRate";
    static constexpr const char* kKeyBufferSize = "AudioDeviceOutputBufferSize";
    static constexpr const char* kKeyOutputChannels = "OutputChannels";
    static constexpr const char* kMidiKeyPrefix = "MidiDevice";
    // The identifier of the JACK MIDI input in the list of inputs.
    static constexpr const char* kJackMidiIdentifier = "jack-midi-input";

    // Opens no audio device. Device types given here are the only ones the
    // manager offers (the system's are then not scanned); without ports the
    // system's MIDI inputs are used.
    HostIOManager(juce::PropertiesFile* settings, Vst3Plugin* plugin, JuceNorvaneLib::IStandaloneHost* host,
                  DeviceTypes deviceTypes = {}, std::unique_ptr<MidiPorts> ports = {});
    ~HostIOManager();
    HostIOManager(const HostIOManager&) = delete;
    HostIOManager& operator=(const HostIOManager&) = delete;

    void LoadPreferences();
    // False, with a record, when no output device could be opened.
    bool StartDefault();
    // Posts CONNECT; always true.
    bool ConnectPlugin();
    // Always true; notify passes the name on to the host's listeners. A name
    // the system does not list is logged and left alone.
    bool EnableMidiDevice(const std::string& name, bool enable, bool notify);
    // Device changes, each bracketed by DISCONNECT and RECONNECT; a refused
    // change puts the previous value back. The value in effect afterwards
    // (the empty text when even the previous one could not be restored; the
    // plug-in is reconnected all the same, for the next device that opens).
    int SetNewBufferSize(int size);
    int SetNewSampleRate(int rate);
    std::string SetDeviceOutput(const std::string& name);
    std::string SetNewDeviceType(const std::string& type);
    void PrintCurrentDeviceSetup();
    bool HasOpenDevice() const { return mAudioDeviceManager.getCurrentAudioDevice() != nullptr; }
    // The MIDI inputs the system lists now (and the JACK input while a JACK
    // server runs), and whether the named one is enabled.
    juce::Array<juce::MidiDeviceInfo> GetMidiInputs() const;
    bool IsMidiInputEnabled(const juce::String& name) const;

    juce::AudioDeviceManager& GetAudioDeviceManager() { return mAudioDeviceManager; }
    HostStreamer& GetStreamer() { return mStreamer; }
    JackMidiInput& GetJackMidiInput() { return mJackMidi; }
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
    juce::String MidiIdentifierOf(const juce::String& name) const;

    juce::AudioDeviceManager mAudioDeviceManager;
    JuceNorvaneLib::IStandaloneHost* mHost;
    juce::PropertiesFile* mSettings;
    // Looked at while the list is read (mutable); the streamer drains it.
    mutable JackMidiInput mJackMidi;
    HostStreamer mStreamer;
    juce::String mPreferredType;
    juce::String mPreferredName;
    juce::BigInteger mPreferredChannels;
    int mPreferredSampleRate = 0;
    int mPreferredBufferSize = 0;
    std::unique_ptr<MidiPorts> mPorts;
};

} // namespace Norvane::Standalone
