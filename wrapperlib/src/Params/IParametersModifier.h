#pragma once
// Parameter access by global id, shared by the edit controller and the
// processor component, which each implement it over their own value store.
//
// Global ids: slot x 60000 + index; bit 31 marks the slot's internal list.
// The processor component's implementation is also called on the audio thread
// by the process-data manager (GetVstParameterValue, SetVstValue with origin
// kOriginAudioPath, GetParamData, SetInternalValue with kOriginAudioPath,
// GetSlotParamValues, the id tables): there it must neither wait nor allocate.
#include <cstdint>
#include <vector>

namespace Norvane::WrapperLib {

class IParametersModifier {
public:
    // Where a value comes from.
    static constexpr int32_t kOriginControllerMessage = 2;
    // Read back from an engine or the audio path: stored, never sent to the engine again.
    static constexpr int32_t kOriginAudioPath = 3;
    static constexpr int32_t kOriginProcessor = 4;

    // Entries of the per-slot id table of the well-known internal names.
    enum InternalEntry : uint32_t {
        kKeyboardNote1 = 0,
        kPresetLoading = 4,
        kStateSynchronisation = 8,
        kSlot1LowNote = 27,
        kSlot2LowNote = 32,
        kLastInternalEntry = 36,
    };
    // Entries of the per-slot id table of the reserved VST names.
    enum VstEntry : uint32_t {
        kVstProgramChange = 0,
        kLastVstEntry = 16,
    };

    virtual ~IParametersModifier() = default;

    // Current normalised value of a VST parameter.
    virtual float GetVstParameterValue(uint32_t globalId) = 0;
    virtual void SetVstValue(uint32_t globalId, float value, int32_t origin) = 0;
    // Stored bytes of an internal or data parameter; false (size 0, data null)
    // when there are none. The bytes stay the store's.
    virtual bool GetParamData(uint32_t globalId, uint32_t& size, const void*& data) = 0;
    virtual bool SetInternalValue(uint32_t globalId, uint32_t size, const void* data, int32_t origin) = 0;

    // Empties the list, then adds the ids of the other slots' parameters that
    // mirror a slot-0 parameter; stays empty for any other id.
    virtual void GetSlotParamValues(uint32_t globalId, std::vector<uint32_t>& mirrors) = 0;

    // The slot's global id of a well-known internal name (entry 0..36) or of a
    // reserved VST name (entry 0..16); -1 when the slot does not declare it.
    virtual int32_t GetInternalParamId(uint32_t slot, uint32_t entry) const = 0;
    virtual int32_t GetVstParamId(uint32_t slot, uint32_t entry) const = 0;
};

} // namespace Norvane::WrapperLib
