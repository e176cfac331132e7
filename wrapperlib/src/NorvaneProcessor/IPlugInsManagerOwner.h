#pragma once
// What the processor-library manager reads from its owner, the processor
// component's parameter state, when it binds a slot's parameters to a new
// engine and pushes their current values. Control thread only.
#include <cstdint>

namespace Norvane::WrapperLib {

class InstrumentParamDesc;

class IPlugInsManagerOwner {
  public:
    virtual ~IPlugInsManagerOwner() = default;

    // The parameter table of the instrument on the slot. Throws
    // std::out_of_range when the slot holds no instrument.
    virtual InstrumentParamDesc& GetSlotParamDesc(uint32_t slot) = 0;
    // Global id of the slot's internal parameter "PresetLoading", -1 when the
    // slot's table does not declare it.
    virtual int32_t GetPresetLoadingParamId(uint32_t slot) const = 0;
    // Current normalized value of a host-visible parameter.
    virtual float GetVstParameterValue(uint32_t globalId) = 0;
    // Stored bytes of an internal or data parameter; false when there are none.
    virtual bool GetParamData(uint32_t globalId, uint32_t& size, const void*& data) = 0;
};

} // namespace Norvane::WrapperLib
