/*
 * Opens and changes the audio output device, switches the MIDI inputs and keeps the streamer
 * supplied with the set-up in use. The constructor registers the streamer and reads the settings;
 * StartDefault then opens a device, and ConnectPlugin posts the command for the plug-in. Later
 * device changes share one pattern: post DISCONNECT, change the device, fall back if refused, copy
 * the resulting set-up to the streamer and post RECONNECT. Commands are only queued here and take
 * effect when the streamer's queue is drained. MIDI inputs are looked up by name on each use,
 * because the settings hold names and the device manager wants identifiers.
 */
#include "HostIOManager.h"

#include "HostCommandLine.h"
#include "VST3/StandaloneHost.h"

#include "CLog.h"

#include <algorithm>

namespace Norvane::Standalone {

HostIOManager::HostIOManager(juce::PropertiesFile* settings, Vst3Plugin* plugin, JuceNorvaneLib::IStandaloneHost* host,
                             DeviceTypes deviceTypes, std::unique_ptr<MidiPorts> ports)
    : mHost(host), mSettings(settings), mPorts(ports ? std::move(ports) : std::make_unique<MidiPorts>())
{
    // Has to come before the device manager is first asked for its types: JUCE scans the system's
    // types only while its list is empty.
    for (auto& type : deviceTypes)
        mAudioDeviceManager.addAudioDeviceType(std::move(type));
    mStreamer.SetPendingPlugin(plugin);
    mStreamer.SetJackMidiInput(&mJackMidi);
    mAudioDeviceManager.addAudioCallback(&mStreamer);
    LoadPreferences();
}

HostIOManager::~HostIOManager()
{
    NV_LOG_LOC("exit", kLogDebug, "In : ");
    // The device manager holds plain pointers to the streamer, which is declared after it and so
    // destroyed first; both kinds of callback must be gone before that. The JACK input is not in
    // this list: it is detached from the streamer, then closed.
    for (const juce::MidiDeviceInfo& info : mPorts->Available())
        mAudioDeviceManager.removeMidiInputDeviceCallback(info.identifier, &mStreamer);
    mAudioDeviceManager.removeAudioCallback(&mStreamer);
    mStreamer.SetJackMidiInput(nullptr);
    mJackMidi.Close();
    mStreamer.PostCommand(HostStreamer::DISCONNECT);
    NV_LOG_LOC("exit", kLogDebug, "Out : ");
}

int HostIOManager::ReadPreferredInt(const juce::String& value)
{
    // LeadingInteger does not skip blanks, hence the trim. " 44100.0" gives 44100. The -1 for "no
    // preference" is no valid rate or size, so JUCE picks one itself.
    const int read = LeadingInteger(value.trimStart().toStdString());
    return read == 0 ? -1 : read;
}

juce::StringArray HostIOManager::WantedMidiInputs(const juce::StringPairArray& values)
{
    // With the keys MidiDevice_2, MidiDevice_1, MidiDevice_3 in this order the search starts at
    // the second, so the name under MidiDevice_2 is not wanted. Other keys in between are skipped,
    // and a name found twice counts once.
    const juce::StringArray& keys = values.getAllKeys();
    int start = keys.indexOf(juce::String(kMidiKeyPrefix) + "_1");
    if (start < 0)
        start = 0;
    juce::StringArray wanted;
    for (int i = start; i < keys.size(); ++i) {
        if (keys[i].upToFirstOccurrenceOf("_", false, false) != kMidiKeyPrefix)
            continue;
        const juce::String name = values.getAllValues()[i];
        if (name.isNotEmpty())
            wanted.addIfNotAlreadyThere(name);
    }
    return wanted;
}

void HostIOManager::LoadPreferences()
{
    NV_LOG_LOC("init", kLogDebug, "In : ");
    juce::StringPairArray values;
    if (mSettings)
        values = mSettings->getAllProperties();
    mPreferredType = values[kKeyType];
    mPreferredName = values[kKeyName];
    mPreferredSampleRate = ReadPreferredInt(values[kKeySampleRate]);
    mPreferredBufferSize = ReadPreferredInt(values[kKeyBufferSize]);
    // The value is a bit mask written in decimal: "3" sets bits 0 and 1, the first two outputs,
    // and "12" sets bits 2 and 3. Zero means no preference in StartDefault.
    mPreferredChannels = 0;
    const juce::String channels = values[kKeyOutputChannels].trim();
    if (channels.isNotEmpty())
        mPreferredChannels.parseString(channels, 10);

    const juce::StringArray wanted = WantedMidiInputs(values);
    const juce::Array<juce::MidiDeviceInfo> inputs = GetMidiInputs();
    // Every listed input is switched, so those the settings do not name are turned off. Names
    // match exactly.
    for (const juce::MidiDeviceInfo& info : inputs)
        EnableMidiDevice(info.name.toStdString(), wanted.contains(info.name), true);
    for (const juce::String& name : wanted)
        if (std::none_of(inputs.begin(), inputs.end(), [&](const juce::MidiDeviceInfo& i) { return i.name == name; }))
            NV_LOG("init", kLogWarning, "HOST MIDI device not found, left out: ", name);

    // A set-up without device names makes JUCE close whatever is open, so the check keeps a
    // repeated load from silencing a running device.
    if (!HasOpenDevice()) {
        juce::AudioDeviceManager::AudioDeviceSetup empty;
        mAudioDeviceManager.setAudioDeviceSetup(empty, true);
    }
    NV_LOG_LOC("init", kLogDebug, "Out : ");
}

bool HostIOManager::StartDefault()
{
    NV_LOG_LOC("init", kLogDebug, "In : ");
    NV_LOG("init", kLogDebug, "HOST First try with preferred options...");
    const juce::OwnedArray<juce::AudioIODeviceType>& types = mAudioDeviceManager.getAvailableDeviceTypes();
    // The set-up record has no field for the type, and JUCE looks the device name up within the
    // current type, so the type is chosen first. A preferred type that is not offered leaves the
    // current one.
    if (mPreferredType.isNotEmpty())
        for (const juce::AudioIODeviceType* type : types)
            if (type->getTypeName() == mPreferredType) {
                mAudioDeviceManager.setCurrentAudioDeviceType(mPreferredType, true);
                break;
            }

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = mPreferredName;
    setup.sampleRate = mPreferredSampleRate;
    setup.bufferSize = mPreferredBufferSize;
    setup.useDefaultInputChannels = false;
    setup.inputChannels = 0;
    if (!mPreferredChannels.isZero()) {
        setup.outputChannels = mPreferredChannels;
        setup.useDefaultOutputChannels = false;
    }
    auto copyToStreamer = [this] { CopySetupToStreamer(); };
    // No input channels and two outputs are asked for. An empty device name is filled in with the
    // type's default device, so a first run without settings can already succeed here.
    juce::String error = mAudioDeviceManager.initialise(0, 2, nullptr, false, {}, &setup);
    copyToStreamer();
    // No error text and still no device: the system offers none.
    if (error.isEmpty() && !HasOpenDevice())
        error = "no audio output device available";
    if (error.isNotEmpty()) {
        NV_LOG("init", kLogWarning, "HOST First try failed: ret=", error);
        NV_LOG("init", kLogWarning, "HOST Second try with default device...");
        // Without a preferred set-up JUCE chooses device, rate and size itself, which gets past a
        // saved device that is gone or refuses its old values.
        error = mAudioDeviceManager.initialise(0, 2, nullptr, false);
        copyToStreamer();
        if (error.isEmpty() && !HasOpenDevice())
            error = "no audio output device available";
        if (error.isNotEmpty()) {
            NV_LOG("init", kLogWarning, "HOST Second try failed: ret=", error);
            NV_LOG("init", kLogWarning, "HOST Unable to connect to default devices. Aborting...");
            NV_LOG("init", kLogWarning, "HOST no audio device is open: the program runs without sound");
            return false;
        }
    }
    NV_LOG("init", kLogNotice, "HOST Device [type : ", mAudioDeviceManager.getCurrentAudioDeviceType(),
           "] successfully initialised");
    return true;
}

void HostIOManager::CopySetupToStreamer()
{
    // Size and rate are read from the open device, so the streamer gets what really runs rather
    // than what was asked for. Without a device the streamer keeps its last set-up.
    if (juce::AudioIODevice* device = mAudioDeviceManager.getCurrentAudioDevice()) {
        juce::AudioDeviceManager::AudioDeviceSetup current = mAudioDeviceManager.getAudioDeviceSetup();
        current.bufferSize = device->getCurrentBufferSizeSamples();
        current.sampleRate = device->getCurrentSampleRate();
        mStreamer.SetDeviceSetup(current);
    }
}

int HostIOManager::SetNewBufferSize(int size)
{
    NV_LOG_LOC("init", kLogNotice, "New size = ", size);
    mStreamer.PostCommand(HostStreamer::DISCONNECT);
    // A copy of the whole set-up: only the size is altered, so device, rate and channels stay as
    // they are, and the same copy serves to go back.
    juce::AudioDeviceManager::AudioDeviceSetup setup = mAudioDeviceManager.getAudioDeviceSetup();
    const int previous = setup.bufferSize;
    setup.bufferSize = size;
    int result = size;
    const juce::String error = mAudioDeviceManager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty()) {
        NV_LOG("init", kLogWarning, "HOST Failed setting new buffer size ", error);
        setup.bufferSize = previous;
        if (mAudioDeviceManager.setAudioDeviceSetup(setup, true).isNotEmpty())
            NV_LOG("init", kLogError, "juce::String::empty == mAudioDeviceManager.setAudioDeviceSetup(s,true)");
        result = previous;
    } else {
        NV_LOG("init", kLogDebug, "HOST New buffer size setted successfully");
    }
    // Copied before RECONNECT is posted, so the streamer already holds the new values when it
    // reaches that command.
    CopySetupToStreamer();
    mStreamer.PostCommand(HostStreamer::RECONNECT);
    return result;
}

int HostIOManager::SetNewSampleRate(int rate)
{
    NV_LOG_LOC("init", kLogNotice, "New samplerate = ", rate);
    mStreamer.PostCommand(HostStreamer::DISCONNECT);
    juce::AudioDeviceManager::AudioDeviceSetup setup = mAudioDeviceManager.getAudioDeviceSetup();
    const int previousRate = static_cast<int>(setup.sampleRate);
    const int previousSize = setup.bufferSize;
    setup.sampleRate = rate;
    // An empty error text alone does not prove that a device is open, hence the second test.
    bool done = mAudioDeviceManager.setAudioDeviceSetup(setup, true).isEmpty() && HasOpenDevice();
    if (done) {
        NV_LOG("init", kLogWarning, "HOST New sample rate ", rate, " setted successfully");
    } else {
        NV_LOG("init", kLogWarning, "HOST Failed setting new sample rate ", rate, " with buffer size ", previousSize);
        // A size of 0 lets JUCE take the device's default. If 96000 is refused with 512 samples,
        // it is tried again with a size the device prefers; only then are the old rate and 512
        // both put back.
        setup.bufferSize = 0;
        done = mAudioDeviceManager.setAudioDeviceSetup(setup, true).isEmpty() && HasOpenDevice();
        if (done) {
            NV_LOG("init", kLogWarning, "HOST New sample rate setted successfully by adapting bufferSize ",
                   mAudioDeviceManager.getAudioDeviceSetup().bufferSize);
        } else {
            NV_LOG("init", kLogWarning, "HOST Restore previous sample rate ", previousRate, " and buffer size ",
                   previousSize);
            setup.sampleRate = previousRate;
            setup.bufferSize = previousSize;
            if (mAudioDeviceManager.setAudioDeviceSetup(setup, true).isNotEmpty()) {
                NV_LOG("init", kLogWarning, "HOST plus de callback audio ...");
                // Last resort when even the old values are refused: open any device through
                // StartDefault, then apply the old set-up once more. Adding the streamer again
                // below is harmless, as JUCE ignores a callback it already has.
                StartDefault();
                if (mAudioDeviceManager.setAudioDeviceSetup(setup, true).isNotEmpty())
                    NV_LOG("init", kLogWarning, "HOST audio device setup still failing - No more idea...");
                mAudioDeviceManager.addAudioCallback(&mStreamer);
            }
        }
    }
    CopySetupToStreamer();
    mStreamer.PostCommand(HostStreamer::RECONNECT);
    return done ? rate : previousRate;
}

std::string HostIOManager::SetDeviceOutput(const std::string& name)
{
    NV_LOG_LOC("init", kLogNotice, "setDeviceOutput = ", name);
    mStreamer.PostCommand(HostStreamer::DISCONNECT);
    juce::AudioDeviceManager::AudioDeviceSetup setup = mAudioDeviceManager.getAudioDeviceSetup();
    const juce::String previous = setup.outputDeviceName;
    setup.outputDeviceName = juce::String(name);
    std::string result = name;
    const juce::String error = mAudioDeviceManager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty()) {
        NV_LOG("init", kLogWarning, "HOST Failed setting device output ", error);
        // If "B" is refused while "A" was in use, "A" is opened again and returned, so the caller
        // can tell a refusal by comparing the answer with its request.
        setup.outputDeviceName = previous;
        if (mAudioDeviceManager.setAudioDeviceSetup(setup, true).isNotEmpty()) {
            // Reconnected all the same: otherwise the plug-in would stay off
            // after any later device that opens.
            NV_LOG("init", kLogWarning, "HOST previous device output cannot be restored either: ", previous);
            mStreamer.PostCommand(HostStreamer::RECONNECT);
            return {};
        }
        result = previous.toStdString();
    } else {
        NV_LOG("init", kLogDebug, "HOST device output setted successfully");
        PrintCurrentDeviceSetup();
    }
    CopySetupToStreamer();
    mStreamer.PostCommand(HostStreamer::RECONNECT);
    return result;
}

std::string HostIOManager::SetNewDeviceType(const std::string& type)
{
    NV_LOG_LOC("init", kLogNotice, " setNewDeviceType = ", type);
    // The outgoing set-up is stored first. If the new type opens no device, CopySetupToStreamer
    // below changes nothing and the streamer keeps this one.
    mStreamer.SetDeviceSetup(mAudioDeviceManager.getAudioDeviceSetup());
    mStreamer.PostCommand(HostStreamer::DISCONNECT);
    const juce::String previous = mAudioDeviceManager.getCurrentAudioDeviceType();
    mAudioDeviceManager.setCurrentAudioDeviceType(juce::String(type), true);
    // setCurrentAudioDeviceType returns nothing and ignores a name it does not know, so the
    // outcome is read back. This compares the type only: the answer can be the new type with no
    // device open, which HasOpenDevice tells.
    const bool done = mAudioDeviceManager.getCurrentAudioDeviceType() == juce::String(type);
    if (!done) {
        mAudioDeviceManager.setCurrentAudioDeviceType(previous, true);
        if (mAudioDeviceManager.getCurrentAudioDeviceType() != previous) {
            NV_LOG("init", kLogWarning, "HOST previous device type cannot be restored either: ", previous);
            mStreamer.PostCommand(HostStreamer::RECONNECT);
            return {};
        }
    }
    NV_LOG("init", kLogNotice, "HOST Changed device type. Connecting...");
    CopySetupToStreamer();
    mStreamer.PostCommand(HostStreamer::RECONNECT);
    return done ? type : previous.toStdString();
}

bool HostIOManager::ConnectPlugin()
{
    NV_LOG_LOC("init", kLogNotice);
    mStreamer.PostCommand(HostStreamer::CONNECT);
    return true;
}

juce::Array<juce::MidiDeviceInfo> HostIOManager::GetMidiInputs() const
{
    juce::Array<juce::MidiDeviceInfo> inputs = mPorts->Available();
    if (mJackMidi.IsServerRunning())
        inputs.add(juce::MidiDeviceInfo(JackMidiInput::kInputName, kJackMidiIdentifier));
    return inputs;
}

juce::String HostIOManager::MidiIdentifierOf(const juce::String& name) const
{
    // The first match wins: of two inputs with the same name the earlier one is meant, and a
    // system input comes before the JACK one.
    for (const juce::MidiDeviceInfo& info : GetMidiInputs())
        if (info.name == name)
            return info.identifier;
    return {};
}

bool HostIOManager::IsMidiInputEnabled(const juce::String& name) const
{
    // An unlisted name gives an empty identifier and so counts as not enabled; this includes the
    // JACK input once its server has stopped.
    const juce::String identifier = MidiIdentifierOf(name);
    if (identifier == kJackMidiIdentifier)
        return mJackMidi.IsOpen();
    return identifier.isNotEmpty() && mPorts->IsEnabled(mAudioDeviceManager, identifier);
}

bool HostIOManager::EnableMidiDevice(const std::string& name, bool enable, bool notify)
{
    // The device manager switches inputs by identifier; the settings name them.
    const juce::String identifier = MidiIdentifierOf(juce::String(name));
    if (identifier.isEmpty()) {
        NV_LOG("init", kLogWarning, "HOST MIDI device not found, left out: ", name);
        return true;
    }
    if (identifier == kJackMidiIdentifier) {
        if (!enable) {
            mJackMidi.Close();
            NV_LOG("init", kLogDebug, "HOST MIDI device DISABLE:  ", name);
        } else if (mJackMidi.Open()) {
            NV_LOG("init", kLogDebug, "HOST MIDI device ENABLE:  ", name, " (", mJackMidi.GetPortName(), ")");
            if (notify && mHost)
                mHost->NotifyListeners(name);
        }
        return true;
    }
    if (enable) {
        // Enabled before the callback is added, because JUCE accepts a callback for a named input
        // only while that input is enabled. Enabling twice does not register the streamer twice.
        mPorts->SetEnabled(mAudioDeviceManager, identifier, true);
        mAudioDeviceManager.addMidiInputDeviceCallback(identifier, &mStreamer);
        NV_LOG("init", kLogDebug, "HOST MIDI device ENABLE:  ", name);
        if (notify && mHost)
            mHost->NotifyListeners(name);
    } else {
        // The streamer's registration may stay: a disabled input delivers nothing, and enabling it
        // again replaces the entry.
        mPorts->SetEnabled(mAudioDeviceManager, identifier, false);
        NV_LOG("init", kLogDebug, "HOST MIDI device DISABLE:  ", name);
    }
    return true;
}

void HostIOManager::PrintCurrentDeviceSetup()
{
    juce::AudioIODevice* device = mAudioDeviceManager.getCurrentAudioDevice();
    if (!device)
        return;
    const juce::AudioDeviceManager::AudioDeviceSetup setup = mAudioDeviceManager.getAudioDeviceSetup();
    // The active channels are printed in binary with the highest first: "11" is the first pair,
    // "1100" the second.
    NV_LOG_LOC("init", kLogDebug, "Current Audio Device = ", mAudioDeviceManager.getCurrentAudioDeviceType(), " : ",
               device->getActiveOutputChannels().toString(2));
    NV_LOG("init", kLogDebug, "buffer size: ", setup.bufferSize, " sample rate : ", setup.sampleRate);
}

} // namespace Norvane::Standalone
