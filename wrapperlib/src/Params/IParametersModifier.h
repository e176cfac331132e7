#pragma once
// Parameter access shared by the controller and the processor: reserved-name
// tables per slot, the descriptor proxy, and typed getters and setters that
// each side implements on its own values.
#include "Params/InstrumentParamDescProxy.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

constexpr uint32_t kReservedInternalCount = 37;
constexpr uint32_t kReservedVstCount = 17;
constexpr uint32_t kReservedInterfaceCount = 13;
constexpr uint32_t kMidiControllerCount = 14;

// Entries of the reserved internal table.
enum ReservedInternal : uint32_t {
    kRI_KeyboardNote = 0,
    kRI_NoteColor = 1,
    kRI_SlotChoice = 2,
    kRI_ControllerTabSelect = 3,
    kRI_PresetLoading = 4,
    kRI_BuildNumber = 5,
    kRI_PresetMode = 6,
    kRI_EngineLoading = 7,
    kRI_StateSynchronisation = 8,
    kRI_GuiSize = 10,
    kRI_AntiAliasing = 11,
    kRI_Mono = 12,
    kRI_FirstPlayableNote = 18,
    kRI_MIDITakeOverMode = 19,
    kRI_SplitMode = 20,
    kRI_SplitPoint = 21,
    kRI_BassOnOff = 22,
    kRI_GreyKeys = 23,
    kRI_LowerSplit = 24,
    kRI_UpperSplit = 25,
    kRI_MidiMode = 26,
    kRI_Slot1LowNote = 27,
    kRI_Slot1HighNote = 28,
    kRI_Slot1MidiChannel = 29,
    kRI_Slot1TransposeOctave = 31,
    kRI_Slot2LowNote = 32,
    kRI_Slot2HighNote = 33,
    kRI_Slot2MidiChannel = 34,
    kRI_Slot2TransposeOctave = 36,
};

// Entries of the reserved host table.
enum ReservedVst : uint32_t {
    kRV_ProgramChange = 0,
    kRV_PresetLoading = 1,
    kRV_SelectPresetTimeout = 2,
    kRV_BrowsePreset = 3,
    kRV_ValidatePreset = 4,
    kRV_BrowseFilter = 5,
    kRV_ValidateFilter = 6,
    kRV_SelectMultiFilter = 7,
    kRV_ClearFilters = 8,
    kRV_ActiveFilterPreset = 9,
    kRV_ActiveFilterCategory = 10,
    kRV_SendValuesToController = 11,
    kRV_PreviousPreset = 12,
    kRV_NextPreset = 13,
    kRV_OctMinus = 14,
    kRV_OctPlus = 15,
    kRV_SelectFilterButton = 16,
};

// Entries of the reserved interface table.
enum ReservedInterface : uint32_t {
    kRF_Mapped = 0,
    kRF_HwMapped = 1,
    kRF_MidiController = 2,
    kRF_HardwareDisplay = 3,
    kRF_FilterButtonDisplay = 11,
};

// The mandatory internal parameters of slot 0.
constexpr uint32_t kParamIdPluginEnabled = 0x80000000u;
constexpr uint32_t kParamIdMidiAssign = 0x80000001u;
constexpr uint32_t kParamIdCurrentMidiLearn = 0x80000002u;
constexpr uint32_t kParamIdMidiChannel = 0x80000003u;
constexpr uint32_t kParamIdMidiAssignmentChanged = 0x80000004u;
constexpr uint32_t kParamIdCpu = 0x80000005u;

// Name of an entry of each table.
const char* GetReservedInternalName(uint32_t entry);
const char* GetReservedVstName(uint32_t entry);
const char* GetReservedInterfaceName(uint32_t entry);
const char* GetMidiControllerName(uint32_t entry);
// Length of the run of consecutive parameters an entry stands for (1 for most).
uint32_t GetReservedInternalRunLength(uint32_t entry);
uint32_t GetReservedInterfaceRunLength(uint32_t entry);

class IParametersModifier {
  public:
    explicit IParametersModifier(uint32_t slot = 0);
    virtual ~IParametersModifier() = default;

    virtual float GetVstValue(uint32_t id) = 0;
    virtual void SetVstValue(uint32_t id, float value, int32_t origin) = 0;
    // Size and bytes of the current value (4 and the float for a float value); 0 and null when absent.
    virtual void GetInternalValue(uint32_t id, int32_t& outSize, const void*& outData) = 0;
    virtual bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin) = 0;
    // The parameters of the instrument slots that follow a slot-0 parameter.
    virtual void GetLinkedParamIds(uint32_t id, std::vector<uint32_t>& out);

    // For id >= 0 the host value; for an internal id its float, -1 for data.
    float GetValue(int32_t id);
    void InitSlotParameters(uint32_t slot);
    bool GetReservedVstParamId(uint32_t entry, int32_t& outId, uint32_t slot) const;
    bool GetReservedInterfaceParamId(uint32_t entry, int32_t& outId, uint32_t slot) const;
    // -1 for an entry beyond the table or a slot above 2.
    int32_t GetReservedInternalParamId(uint32_t entry, uint32_t slot) const;
    int32_t GetMidiControllerParamId(uint32_t entry, uint32_t slot) const;
    // Fills the slot's row of the MIDI controller table when an engine is
    // loaded on slot 1 or 2: for each controller, the slot's parameter of the
    // controller's name; else the host parameter that the engine's MIDI file
    // assigns the controller's number to (the user's copies under the data
    // root first, then the one the bundle ships beside the engine); -1 where
    // there is none.
    void LoadMidiControllerLinks(uint32_t slot, const std::string& engineName);
    // Whether id is a slot-0 controller parameter that reaches the
    // instrument slot ("VST3_PitchBend" reaches both slots,
    // "OnlySlot1_VST3_PitchBend" slot 1 only, each unless slot 0's
    // "SlotTransfer<n>_" switch of the controller is off); outEntry receives
    // the controller's entry in the table. No lock, no allocation: the audio
    // thread asks it for every change of a slot-0 parameter.
    bool FindControllerEntry(uint32_t id, uint32_t slot, uint32_t& outEntry);
    // The parameter of the instrument slot that a change of the slot-0
    // controller parameter id drives, or -1 (FindControllerEntry, then the
    // slot's row of the table).
    int32_t GetLinkedControllerParamId(uint32_t id, uint32_t slot, uint32_t* outEntry = nullptr);
    // Slot 0's "Panic" when id is slot 0's plain parameter of the controller
    // entry (the one that reaches both instrument slots), else -1.
    int32_t GetProductPanicFor(uint32_t id, uint32_t entry) const
    {
        return entry < kMidiControllerCount && mControllerParamIds[0][entry] == static_cast<int32_t>(id) &&
                       static_cast<int32_t>(id) != -1
                   ? mProductPanicId
                   : -1;
    }
    // Whether the engine holds its notes for the sustain pedal itself: its
    // MIDI file names the parameter of its pedal. A parameter of the pedal's
    // own name is a modulation source, and the slot holds the notes.
    bool EngineHoldsPedalNotes(uint32_t slot) const { return slot < kSlotCount && mPedalOfItsOwn[slot]; }
    // The value a controller's link gives its target for the controller's
    // value v (0..1): the range of the engine file's assignment, 0..1 for a
    // parameter of the controller's own name.
    float ScaleLinkedControllerValue(uint32_t slot, uint32_t entry, float v) const;

    bool mInitialised = false;
    std::array<std::array<int32_t, kReservedInternalCount>, kSlotCount> mReservedInternalIds;
    std::array<std::array<int32_t, kReservedVstCount>, kSlotCount> mReservedVstIds;
    std::array<std::array<int32_t, kReservedInterfaceCount>, kSlotCount> mReservedInterfaceIds;
    std::array<std::array<int32_t, kMidiControllerCount>, kSlotCount> mMidiControllerIds;
    // The target range of each link, as minimum and maximum, 0..1.
    std::array<std::array<std::array<float, 2>, kMidiControllerCount>, kSlotCount> mMidiControllerRanges;
    std::array<bool, kSlotCount> mPedalOfItsOwn{};
    int32_t mProductPanicId = -1;
    // Slot 0's controller parameters: the plain name, then "OnlySlot1_" and
    // "OnlySlot2_" + the name; and slot 0's "SlotTransfer<n>_" switch per
    // instrument slot n. Filled with slot 0's parameters, -1 where absent.
    std::array<std::array<int32_t, kMidiControllerCount>, 3> mControllerParamIds;
    std::array<std::array<int32_t, kMidiControllerCount>, kSlotCount> mControllerTransferIds;
    InstrumentParamDescProxy mParamDescriptors;
};

} // namespace Norvane::WrapperLib
