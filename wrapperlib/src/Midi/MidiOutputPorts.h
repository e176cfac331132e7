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
    // False while the list is still being looked up (the names are then empty).
    virtual bool IsKnown() { return true; }
};

// The system's MIDI outputs through juce::MidiOutput. The list is looked up
// once per process, on a thread of its own, when it is first asked for: the
// look opens a client of the system's MIDI service, and nobody's start waits
// for it (the names are empty until it is done). A machine without a MIDI
// system (no sequencer device) is not asked at all, so nothing is printed on
// its behalf.
class JuceMidiOutputPorts : public IMidiOutputPorts {
  public:
    std::vector<std::string> GetOutputNames() override;
    std::unique_ptr<IMidiOutputPort> OpenOutput(int index) override;
    bool IsKnown() override { return IsSystemListKnown(); }
    // Starts the look when it has not started; true once it is done.
    static bool IsSystemListKnown();
    // Waits (at most the time given) for the look; tests and tools only.
    static bool WaitForSystemList(int milliseconds);
};

} // namespace Norvane::WrapperLib
