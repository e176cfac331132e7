/*
 * Turns a slot-local id into a position in one slot's value vector and reads or writes the value
 * there. Before Init and after Clear the vector is empty, so GetValue returns null and SetValue
 * throws for an internal id.
 */
#include "NorvaneProcessor/InternalParamValues.h"

#include "CLog.h"
#include "Params/InstrumentParamDesc.h"
#include "Params/InstrumentParamDescProxy.h"

#include <stdexcept>

namespace Norvane::WrapperLib {

bool InternalParamValues::Init(const InstrumentParamDesc& desc)
{
    const std::vector<ParamDescriptor>& descriptors = desc.GetInternalDescriptors();
    mValues.resize(descriptors.size());
    // Each element is overwritten, so a second Init leaves no value of the table before it. The
    // loaded flag follows the copies.
    for (size_t i = 0; i < descriptors.size(); ++i)
        mValues[i] = descriptors[i].mData;
    mLoaded = true;
    return true;
}

void InternalParamValues::Clear()
{
    mLoaded = false;
    mValues.clear();
}

ParamValue* InternalParamValues::GetValue(uint32_t inParamId)
{
    if (InternalParamIds::IsInternalParam(inParamId)) {
        const uint32_t index = InternalParamIds::GetParamIndex(inParamId);
        // The pointer aims into the vector: a later Init or Clear can leave it dangling, so it
        // must not be kept across them.
        return index < mValues.size() ? &mValues[index] : nullptr;
    }
    NV_LOG_ASSERT("parameters", InternalParamIds::IsInternalParam(inParamId), "not internal param id");
    return nullptr;
}

bool InternalParamValues::SetValue(uint32_t inParamId, int32_t inDataByteSize, const void* inData)
{
    NV_LOG_ASSERT("parameters", InternalParamIds::IsInternalParam(inParamId), "not internal param id");
    const uint32_t index = InternalParamIds::GetParamIndex(inParamId);
    if (index >= mValues.size())
        throw std::out_of_range("invalid vector<T> subscript");
    ParamValue& value = mValues[index];
    NV_LOG_ASSERT("parameters", static_cast<int>(value.GetDataSize()) >= inDataByteSize, "nbad size");
    NV_LOG_ASSERT("parameters", inData != nullptr, "nbad size");
    // A float is read as 4 bytes: fewer would read past the caller's data.
    if (inDataByteSize < 0 || (value.IsFloat() && inDataByteSize < static_cast<int32_t>(sizeof(float)))) {
        NV_LOG("parameters", kLogError, "internal value ", inParamId, ": ", inDataByteSize, " bytes cannot be stored");
        return false;
    }
    // Negative sizes were turned away above; cast to unsigned here, one would become a huge byte
    // count.
    return value.SetValue(inData, value.GetType(), static_cast<uint64_t>(inDataByteSize));
}

} // namespace Norvane::WrapperLib
