#include "Midi/MidiOutputPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Norvane::WrapperLib {

namespace {

class JuceMidiOutputPort : public IMidiOutputPort {
  public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> output) : mOutput(std::move(output)) {}
    void SendMessageNow(const juce::MidiMessage& message) override { mOutput->sendMessageNow(message); }

  private:
    std::unique_ptr<juce::MidiOutput> mOutput;
};

} // namespace

std::vector<std::string> JuceMidiOutputPorts::GetOutputNames()
{
    std::vector<std::string> names;
    for (const juce::MidiDeviceInfo& device : juce::MidiOutput::getAvailableDevices())
        names.push_back(device.name.toStdString());
    return names;
}

std::unique_ptr<IMidiOutputPort> JuceMidiOutputPorts::OpenOutput(int index)
{
    const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiOutput::getAvailableDevices();
    if (index < 0 || index >= devices.size())
        return nullptr;
    std::unique_ptr<juce::MidiOutput> output = juce::MidiOutput::openDevice(devices[index].identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceMidiOutputPort>(std::move(output));
}

} // namespace Norvane::WrapperLib
