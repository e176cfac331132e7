#pragma once
// What the controller's and the processor's assignment tables answer alike.
#include "Midi/IMidiAssignmentManager.h"
#include "VST3/ControllerServices.h"

namespace Norvane::WrapperLib {

inline MidiAssignmentEntry ToAssignmentEntry(const JuceNorvaneLib::MidiCCAssignment& position)
{
    MidiAssignmentEntry entry;
    entry.mAssigned = position.assigned != 0;
    entry.mParam = position.paramId;
    entry.mRelative = position.relative;
    entry.mMin = position.min;
    entry.mMax = position.max;
    entry.mTakeOverMode = position.takeover;
    return entry;
}

// First controller and channel assigned to param; false when there is none.
inline bool FindFirstAssignmentOf(const JuceNorvaneLib::IMidiAssignmentManager& manager, int32_t param,
                                  int32_t& outChannel, int32_t& outNumber)
{
    int controller = -1;
    int channel = -1;
    manager.GetMIDICCAssigned(param, controller, channel);
    if (controller < 0)
        return false;
    outChannel = channel;
    outNumber = controller;
    return true;
}

} // namespace Norvane::WrapperLib
