#pragma once
// Names the plug-in relies on in every content file, and the name prefixes that
// tie a product parameter to an engine slot. Each list's order is an enumeration.
#include <array>
#include <cstdint>

namespace Norvane::WrapperLib {

// The host product's version, as its factory, its presets and its state give it.
inline constexpr const char* kProductVersionText = "3.2.0.1509";
// The largest state the processor or the controller reads from a host.
inline constexpr int64_t kMaxStateBytes = 64ll * 1024 * 1024;

inline constexpr const char* kMappedPrefix = "__Mapped__";
inline constexpr const char* kHwMappedPrefix = "__HW_Mapped__";
inline constexpr const char* kKeyboardNote = "KeyboardNote";
inline constexpr const char* kNoteColor = "NoteColor";
inline constexpr const char* kSlot = "Slot";
inline constexpr const char* kSlotChoice = "SlotChoice";
inline constexpr const char* kSlotTransfer = "SlotTransfer";
inline constexpr const char* kPanic = "Panic";
inline constexpr const char* kOnlySlot1Prefix = "OnlySlot1_";
inline constexpr const char* kOnlySlot2Prefix = "OnlySlot2_";
inline constexpr const char* kMappingFile = "/mapping.pref.xml";
inline constexpr const char* kSeparator = "-";
inline constexpr const char* kAssignLabel = "Assign";
inline constexpr const char* kDontTransmitToEngine = "DONT_TRANSMIT_TO_ENGINE";
inline constexpr const char* kSameAsVstName = "SAME_AS_VST_NAME";

inline constexpr int32_t kMappedParamCount = 20;
inline constexpr int32_t kMidiHelperChannels = 16;
inline constexpr int32_t kMidiHelperControllers = 130;
inline constexpr int32_t kMidiHelperCount = kMidiHelperChannels * kMidiHelperControllers; // 2080

// Reserved parameters the content loader appends after a file's own ones.
inline constexpr int32_t kReservedVstParamCount = 17;
inline constexpr int32_t kReservedInternalParamCount = 2 * kMappedParamCount + 11; // 51

inline constexpr std::array<const char*, 13> kReservedInternalNames = {
    "__Mapped__0",
    "__HW_Mapped__0",
    "MIDI Controller",
    "Hardware Display",
    "Preview Mode",
    "BrowserFoldCharacteristics",
    "BrowserFoldTypes",
    "BrowserFoldPacks",
    "BrowserFoldVariations",
    "BrowserFoldInstruments",
    "BrowserFoldPlaylists",
    "Hardware ManuvoMk2 Filter Display",
    "ShowLegacy",
};

struct MidiControllerName {
    const char* mName;
    int32_t mController;
};

// VST3 MIDI controller parameters and their controller numbers, in link order.
inline constexpr std::array<MidiControllerName, 14> kMidiControllerNames = {{
    {"VST3_PitchBend", 129},
    {"VST3_AfterTouch", 128},
    {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlSustenutoOnOff", 66},
    {"VST3_CtrlSoftPedalOnOff", 67},
    {"VST3_CtrlExpression", 11},
    {"VST3_CtrlModWheel", 1},
    {"VST3_CtrlBreath", 2},
    {"VST3_CtrlAllNotesOff", 123},
    {"VST3_CtrlAllSoundsOff", 120},
    {"VST3_CtrlOmniModeOff", 124},
    {"VST3_CtrlOmniModeOn", 125},
    {"VST3_CtrlPolyModeOnOff", 126},
    {"VST3_CtrlPolyModeOn", 127},
}};

inline constexpr std::array<const char*, kReservedVstParamCount> kReservedVstNames = {
    "VST_ProgramChange",
    "VST_PresetLoading",
    "Select Preset Timeout",
    "Browse Preset",
    "Validate Preset",
    "Browse Filter",
    "Validate Filter",
    "Select Multi Filter",
    "Clear Filters",
    "Active Filter Preset",
    "Active Filter Category",
    "SendValuesToMIDIController",
    "Previous Preset",
    "Next Preset",
    "Oct Minus",
    "Oct Plus",
    "Select ManuvoMk2 Filter",
};

// Internal parameters the product's own file declares; position 9 has no name.
inline constexpr std::array<const char*, 37> kWellKnownInternalNames = {
    "KeyboardNote1",
    "NoteColor1",
    "SlotChoice1",
    "ControllerTabSelect1",
    "PresetLoading",
    "BuildNumber",
    "PresetMode",
    "EngineLoading",
    "StateSynchronisation",
    "",
    "GUI Size",
    "Anti-aliasing",
    "Mono",
    "MapAssignModeOn",
    "MapControllerTab",
    "Macro Edited",
    "MacroAssignIndex",
    "CurrentMapAssignTargetParamId",
    "FirstPlayableNote",
    "MIDITakeOverMode",
    "Split Mode",
    "Split Point",
    "Bass On/Off",
    "Grey Keys",
    "Lower Split",
    "Upper Split",
    "MIDI Mode",
    "Slot1_LowNote",
    "Slot1_HighNote",
    "Slot1_MidiChannel",
    "Slot1_Transpose",
    "Slot1_TransposeOctave",
    "Slot2_LowNote",
    "Slot2_HighNote",
    "Slot2_MidiChannel",
    "Slot2_Transpose",
    "Slot2_TransposeOctave",
};

// The six internal parameters every content file must declare first.
inline constexpr std::array<const char*, 6> kMandatoryInternalNames = {
    "PluginEnabled",
    "MIDI Assign",
    "CurrentParamIdSelectedForMidiCCAssignment",
    "MIDI Channel",
    "ParamIdMidiAssignmentChanged",
    "CPU",
};

// Characters accepted and refused in user-typed names.
inline constexpr const char* kAcceptedNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr const char* kRefusedNameCharacters = ",;:!?=<>#/\\\"";

} // namespace Norvane::WrapperLib
