#pragma once
// The system's MIDI outputs as the MIDI output manager uses them: the list of
// their names in the system's order, opening one by its position in that
// list, and sending a message at once. The JUCE implementation reaches the
// real devices; tests give a recording one.
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class IMidiOutputPort {
  public:
    virtual ~IMidiOutputPort() = default;
    virtual void SendMessageNow(const juce::MidiMessage& message) = 0;
};

class IMidiOutputPorts {
  public:
    virtual ~IMidiOutputPorts() = default;
    virtual std::vector<std::string> GetOutputNames() = 0;
    // Null when the position is out of the list or the device cannot be opened.
    virtual std::unique_ptr<IMidiOutputPort> OpenOutput(int index) = 0;
};

// The system's MIDI outputs through juce::MidiOutput.
class JuceMidiOutputPorts : public IMidiOutputPorts {
  public:
    std::vector<std::string> GetOutputNames() override;
    std::unique_ptr<IMidiOutputPort> OpenOutput(int index) override;
};

} // namespace Norvane::WrapperLib
