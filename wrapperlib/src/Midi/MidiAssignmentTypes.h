#pragma once
// Records of the MIDI assignment model: one position of the 16 x 130 table,
// a named configuration of all positions, the takeover state of a position
// and the change record that the controller sends to the processor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Norvane::JuceNorvaneLib {

enum TakeoverMode : int32_t {
    kTakeoverNone = 0,
    kTakeoverHook = 1,
    kTakeoverScale = 2,
    kTakeoverLegacyRelative = 3,
    kTakeoverGlobal = 4,
};

// Words of the configuration file, by TakeoverMode; null outside 0..4.
const char* TakeoverModeWord(int32_t mode);
// False when the word is none of the five (matched exactly).
bool TakeoverModeFromWord(const std::string& word, int32_t& mode);

struct MidiCCAssignment {
    uint8_t assigned = 0;
    int32_t paramId = 0;
    int32_t relative = 0;
    uint8_t min = 0; // steps of 1/127
    uint8_t max = 0;
    int32_t takeover = kTakeoverNone;

    // The parameter that the position drives, -1 when none.
    int32_t EffectiveTarget() const { return assigned != 0 ? paramId : -1; }
};

struct MidiAssignmentConfig {
    static constexpr int32_t kNbChannels = 16;
    static constexpr int32_t kNbControllersPerChannel = 130; // 128 aftertouch, 129 pitch bend
    static constexpr int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    static constexpr size_t kNameCapacity = 128; // zero-terminated

    char name[kNameCapacity] = {};
    MidiCCAssignment assignments[kNbAssignableControllers] = {};

    std::string Name() const { return std::string(name); }
    void SetName(const std::string& text);
};

// The form in which a configuration name is stored and looked up: cut at the
// first zero byte and to at most 127 bytes, without splitting a UTF-8 sequence.
std::string NormalizeMidiConfigName(const std::string& name);

// Table index of a position, or -1 outside the table.
inline int32_t MidiPositionIndex(int32_t controller, int32_t channel)
{
    if (controller < 0 || controller >= MidiAssignmentConfig::kNbControllersPerChannel || channel < 0 ||
        channel >= MidiAssignmentConfig::kNbChannels)
        return -1;
    return channel * MidiAssignmentConfig::kNbControllersPerChannel + controller;
}

struct TakeoverState {
    float lastIncoming = -1.0f;
    float lastParam = -1.0f;
    int32_t pickedUp = 0;
};

// Sent by the controller as the 24-byte data value of the internal parameter
// "ParamIdMidiAssignmentChanged" (little-endian).
struct MidiAssignmentChange {
    int32_t paramId = -1;
    int32_t controller = -1; // -1: unassign the parameter
    int32_t channel = -1;
    float min = 0.0f;
    float max = 1.0f;
    uint8_t relative = 0;
    uint8_t padding[3] = {};

    // {-1, -1, -1, 0, 1, 0}: widgets refresh their learn labels.
    static MidiAssignmentChange Refresh() { return {}; }
};
static_assert(sizeof(MidiAssignmentChange) == 24);
static_assert(offsetof(MidiAssignmentChange, paramId) == 0);
static_assert(offsetof(MidiAssignmentChange, controller) == 4);
static_assert(offsetof(MidiAssignmentChange, channel) == 8);
static_assert(offsetof(MidiAssignmentChange, min) == 12);
static_assert(offsetof(MidiAssignmentChange, max) == 16);
static_assert(offsetof(MidiAssignmentChange, relative) == 20);

// Reads a change from a data value; false unless it holds exactly 24 bytes.
bool DecodeMidiAssignmentChange(const void* bytes, size_t size, MidiAssignmentChange& out);

// From a parameter name to its global identifier; 0xFFFFFFFF when unknown.
using ParamNameResolver = std::function<uint32_t(const std::string&)>;
inline constexpr uint32_t kUnknownParamId = 0xFFFFFFFFu;

} // namespace Norvane::JuceNorvaneLib
