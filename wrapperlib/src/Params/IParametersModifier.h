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

    bool mInitialised = false;
    std::array<std::array<int32_t, kReservedInternalCount>, kSlotCount> mReservedInternalIds;
    std::array<std::array<int32_t, kReservedVstCount>, kSlotCount> mReservedVstIds;
    std::array<std::array<int32_t, kReservedInterfaceCount>, kSlotCount> mReservedInterfaceIds;
    std::array<std::array<int32_t, kMidiControllerCount>, kSlotCount> mMidiControllerIds;
    InstrumentParamDescProxy mParamDescriptors;
};

} // namespace Norvane::WrapperLib
