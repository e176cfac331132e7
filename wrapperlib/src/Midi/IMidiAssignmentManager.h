#pragma once
// What the audio path asks of the MIDI-assignment service: the assignment of
// a (channel, controller) pair in the selected and in the fallback MIDI
// configuration, and the takeover of a controller value. The processor
// component's MIDI configuration implements it; the process-data manager
// calls it on the audio thread, so it must neither wait nor allocate.
#include <array>
#include <cstdint>

namespace Norvane::JuceNorvaneLib {

inline constexpr uint32_t kMidiChannels = 16;
inline constexpr uint32_t kMidiAssignableControllers = 130;
inline constexpr uint32_t kMidiAssignmentCount = kMidiChannels * kMidiAssignableControllers; // 2080

struct MidiAssignment {
    static constexpr int32_t kKindRelative = 1;

    bool mAssigned = false;
    int32_t mParamId = -1; // target global parameter id; -1 = none
    int32_t mKind = 0;
    uint8_t mMin = 0;      // 0..127
    uint8_t mMax = 127;    // 0..127
    int32_t mTakeOverMode = 0;
};

using MidiAssignmentTable = std::array<MidiAssignment, kMidiAssignmentCount>;

// Entry of (channel, controller) in an assignment table; false when either is
// out of range.
inline bool MidiAssignmentIndex(uint32_t channel, uint32_t controller, uint32_t& index)
{
    if (channel >= kMidiChannels || controller >= kMidiAssignableControllers)
        return false;
    index = channel * kMidiAssignableControllers + controller;
    return true;
}

class IMidiAssignmentManager {
public:
    virtual ~IMidiAssignmentManager() = default;

    virtual const MidiAssignmentTable& GetSelectedAssignments() const = 0;
    virtual const MidiAssignmentTable& GetFallbackAssignments() const = 0;
    // Applies a controller value with a takeover mode (0 none, 1 hook,
    // 2 scale, 3 transforms newValue in place). True when value now holds the
    // value to use.
    virtual bool ApplyMidiControllerValue(uint32_t controller, uint32_t channel, int32_t takeOverMode,
                                          float& newValue, float& value) = 0;
};

} // namespace Norvane::JuceNorvaneLib
