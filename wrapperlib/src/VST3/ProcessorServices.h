#pragma once
// The narrow interfaces through which the processor component reaches the
// parts of the plug-in built elsewhere: the MIDI assignment service and the
// hardware controller configuration, and the preset loader of the featured
// initial preset. The component works without them: each step that needs a
// missing one is skipped.
#include "VST3/ControllerServices.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Norvane::JuceNorvaneLib {
class PresetData;
}

namespace Norvane::WrapperLib {

// The MIDI-learn record carried by internal parameter 0x80000004 (24 bytes).
struct MidiLearnRecord {
    int32_t mTarget;     // global parameter id
    int32_t mController; // -1 = none
    int32_t mChannel;
    float mMinimum;
    float mMaximum;
    uint8_t mRelative;
    uint8_t mPadding[3];
};
static_assert(sizeof(MidiLearnRecord) == 24);

// Parameter name of slot 0 -> its global id, -1 when unknown.
using SlotParamResolver = std::function<int32_t(const std::string&)>;

class IProcessorMidiService {
  public:
    virtual ~IProcessorMidiService() = default;
    // The table the process-data manager reads on the audio thread.
    virtual IMidiAssignmentTable* GetTable() = 0;
    virtual bool LoadFromFile(const std::string& path) = 0;
    virtual void SetCurrentController(const std::string& name) = 0;
    virtual void SetTakeOverMode(int32_t mode) = 0;
    virtual void ApplyMidiLearn(const MidiLearnRecord& record) = 0;
    // Loads the hardware controllers' MIDI configuration and answers the
    // described controller whose device is connected, or an empty text.
    // Throws on a file that cannot be loaded.
    virtual std::string LoadControllerConfiguration(const std::string& path, const SlotParamResolver& resolver) = 0;
    virtual void LoadPrefMidiForSlot(uint32_t slot, const std::string& productLabel) = 0;
    // False while the system's MIDI outputs are still being looked up: the
    // hardware configuration waits for them (it is looked at again then).
    virtual bool IsHardwareListKnown() { return true; }
};

} // namespace Norvane::WrapperLib
