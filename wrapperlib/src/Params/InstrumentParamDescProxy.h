#pragma once
// Maps the three engine slots to the parameter tables of the content loaded in
// them and answers every question about a global parameter id:
//   VST parameter i of slot s:       s * 60000 + i
//   internal parameter i of slot s:  (s * 60000 + i) | 0x80000000
// Lookups by id are safe on the audio thread: they take no lock, allocate nothing
// on success and never throw; a failed lookup logs and gives the neutral result.
#include "Params/InstrumentParamDesc.h"

#include <array>
#include <cstdint>
#include <regex>
#include <string>

namespace Norvane::WrapperLib {

constexpr uint32_t kParamsPerSlot = 60000;
constexpr uint32_t kSlotCount = 3;

namespace InternalParamIds {
inline bool IsInternalParam(uint32_t id)
{
    return (id & kInternalParamBit) != 0;
}
inline uint32_t GetParamIndex(uint32_t id)
{
    return id & ~kInternalParamBit;
}
} // namespace InternalParamIds

// True when id lies among the 2080 MIDI CC helper parameters that start at first.
bool IsMidiHelperParam(uint32_t first, uint32_t id);
// VST index of the helper of channel 0..15 and controller 0..129.
inline uint32_t MidiHelperIndex(uint32_t first, uint32_t channel, uint32_t controller)
{
    return first + channel * 130u + controller;
}

class InstrumentParamDescProxy {
  public:
    InstrumentParamDescProxy();

    bool SetInstrumentIndexForSlot(uint32_t slot, int32_t index);
    int32_t GetInstrumentIndexForSlot(uint32_t slot) const;

    // The slot's table. Throws std::out_of_range ("out of range slot id",
    // "empty slot") after logging; not for the audio thread.
    InstrumentParamDesc& GetInstrumentParamDesc(uint32_t slot);
    const InstrumentParamDesc& GetInstrumentParamDesc(uint32_t slot) const;
    // The slot's table, or null after logging; never throws.
    const InstrumentParamDesc* FindInstrumentParamDesc(uint32_t slot) const noexcept;

    uint64_t GetVstParamCount(uint32_t slot) const noexcept;
    uint64_t GetInternalParamCount(uint32_t slot) const noexcept;
    const ParamDescriptor& GetDescriptor(uint32_t slot, uint32_t localId) const noexcept;
    bool IsInvalidIndex(uint32_t slot, uint32_t index, bool isVst) const noexcept;
    const ParamDescriptor& GetDescriptorFromId(uint32_t globalId) const noexcept;
    bool GetSlotIdFromParamId(uint32_t globalId, uint32_t& slot) const noexcept;
    bool FindParamId(uint32_t slot, const std::string& name, int32_t& localId) const;
    bool GlobalIdFromEngineId(uint32_t slot, int32_t engineId, uint32_t& globalId) const noexcept;
    uint32_t GetFirstMIDICCHelperVstIndex() const noexcept;
    int32_t FindVstIndexForController(int32_t controller, int32_t& index) const;
    std::string SlotPrefixedName(int32_t slot, const std::string& name) const;

    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }
    const std::regex& GetSlotNamePattern() const { return mSlotNamePattern; }

    static uint32_t MakeGlobalId(uint32_t slot, uint32_t localId)
    {
        return (slot * kParamsPerSlot + (localId & ~kInternalParamBit)) | (localId & kInternalParamBit);
    }

  private:
    std::array<int32_t, kSlotCount> mSlotToDescriptorsIndex{-1, -1, -1};
    ParamDescriptor mDefaultDescriptor;
    std::regex mSlotNamePattern;
};

} // namespace Norvane::WrapperLib
