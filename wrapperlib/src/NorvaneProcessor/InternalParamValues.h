#pragma once
// The processor-side values of one slot's internal parameters (those the host
// never sees), one per internal descriptor of the slot's table, starting from
// the descriptors' defaults. Written from controller messages and engine
// loading on the control thread; the audio thread does not touch it.
#include "Params/ParamValue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Norvane::WrapperLib {

class InstrumentParamDesc;

class InternalParamValues {
  public:
    // One value per internal descriptor, copied from each default.
    bool Init(const InstrumentParamDesc& desc);
    void Clear();
    bool IsLoaded() const { return mLoaded; }
    size_t GetCount() const { return mValues.size(); }

    // Ids are slot-local: the internal index with bit 31 set.
    // Null for an id that is not internal or lies beyond the store.
    ParamValue* GetValue(uint32_t inParamId);
    // Writes the bytes into the value in its own type. An index beyond the
    // store throws std::out_of_range and writes nothing.
    bool SetValue(uint32_t inParamId, int32_t inDataByteSize, const void* inData);

  private:
    std::vector<ParamValue> mValues;
    bool mLoaded = false;
};

} // namespace Norvane::WrapperLib
