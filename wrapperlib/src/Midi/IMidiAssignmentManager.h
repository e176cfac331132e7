#pragma once
// The MIDI assignment service as the controller, the processor and the user
// interface reach it: the model, plus seven questions that each implementer
// answers for its side.
#include "Midi/MidiConfigManager.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class IMidiAssignmentManager : public MidiConfigManager {
  public:
    ~IMidiAssignmentManager() override = default;

    virtual bool IsAftertouch(int controller) = 0;
    virtual bool IsPitchBend(int controller) = 0;
    // The table matches the host-facing MIDI CC helper parameters.
    virtual bool CheckMIDIAssignmentConfig(int channels, int controllers) = 0;
    virtual bool IsMIDIAssignModeOn() = 0;
    virtual uint32_t GetMIDIAssignParamId() = 0;
    virtual uint32_t GetMIDIAssignmentChangedParamId() = 0;
    virtual std::string GetParamName(int paramId) = 0;
};

inline constexpr uint32_t kMidiAssignParamId = 0x80000001u;
inline constexpr uint32_t kMidiAssignmentChangedParamId = 0x80000004u;

} // namespace Norvane::JuceNorvaneLib
