#include "QuillonParamStore.h"

#include <cmath>
#include <cstring>

namespace Norvane::Quillon {

namespace {

float WordFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

QuillonParamStore::QuillonParamStore(KelmMapperSet* mappers, ParameterDescriptors_Quillon* descriptors,
                                     KernelGlobals* globals)
    : BaseProduct2KelmParamMapper(mappers, descriptors, globals, QuillonPotardMappingFactory::Instance(),
                                  kOwnCurveCount, true)
{
    // The data parameters start as zero bytes of their nominal size, so that
    // their first data value reuses the buffer.
    for (uint32_t i = 0; i < InternalCount(); ++i) {
        const uint32_t size = DataSize(HostCount() + i);
        if (size != 4) {
            mConvertedInternal[i].SetData(nullptr, size);
            mRawInternal[i].SetData(nullptr, size);
        }
    }
}

bool QuillonParamStore::MapFloat(uint32_t id, float position)
{
    if (id >= HostCount())
        return false;
    if (!ConvertVstParam(id, position))
        return false;
    // The position is what the state chunk saves and GetParameter answers.
    SetRawHost(id, position);
    return true;
}

int32_t QuillonParamStore::SetDataValue(uint8_t flag, uint32_t id, uint32_t size, const void* bytes)
{
    if (!Bound() || id < HostCount() || id - HostCount() >= InternalCount())
        return -1;
    // Every reader of a parameter (the routing, the state chunk) relies on its
    // nominal size, so a value of another size is refused.
    if (size != DataSize(id) || !bytes)
        return -1;
    const uint32_t element = id - HostCount();
    if (size == 4) {
        float position;
        std::memcpy(&position, bytes, 4);
        uint32_t word = 0;
        float asFloat = 0.0f;
        if (!Convert(id, position, word, asFloat))
            return -1;
        mRawInternal[element].SetFloat(position);
        mConvertedInternal[element].SetFloat(asFloat);
        return SetInternalParamSpecialized(flag, id, 4, &word);
    }
    // The product side keeps the bytes too: it is what the state chunk saves.
    mConvertedInternal[element].SetData(bytes, size);
    mRawInternal[element].SetData(bytes, size);
    return SetInternalParamSpecialized(flag, id, size, bytes);
}

float QuillonParamStore::KernelFloat(uint32_t id) const
{
    if (id < HostCount()) {
        const auto word = static_cast<uint32_t>(mConvertedHost[id]);
        const ParameterDescriptor& d = mDescriptors->Descriptor(id);
        return d.mIsDiscrete ? static_cast<float>(static_cast<int32_t>(word)) : WordFloat(word);
    }
    if (id - HostCount() < InternalCount()) {
        const ParamValue& value = mConvertedInternal[id - HostCount()];
        return value.IsFloat() ? value.GetFloat() : 0.0f;
    }
    return 0.0f;
}

uint32_t QuillonParamStore::KernelIndex(uint32_t id) const
{
    if (id < HostCount())
        return static_cast<uint32_t>(mConvertedHost[id]);
    const float value = KernelFloat(id);
    // Internal indexes are kept as floats; anything that is no index reads 0.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
        return 0;
    return static_cast<uint32_t>(value);
}

float QuillonParamStore::PositionOfValue(uint32_t id, float value) const
{
    if (id >= HostCount() + InternalCount())
        return 0.0f;
    const ParameterDescriptor& d = mDescriptors->Descriptor(id);
    if (d.mIsDiscrete) {
        if (d.mValueCount <= 0)
            return 0.0f;
        const float n = static_cast<float>(d.mValueCount);
        const float index = std::fmin(std::fmax(std::floor(value), 0.0f), n - 1.0f);
        return (index + 0.5f) / n;
    }
    const IPotardMapping* curve = Curve(d.mCurveIndex);
    if (!curve || d.mMax == d.mMin)
        return 0.0f;
    const float normalised = std::fmin(std::fmax((value - d.mMin) / (d.mMax - d.mMin), 0.0f), 1.0f);
    return std::fmin(std::fmax(curve->ValueToPosition(normalised), 0.0f), 1.0f);
}

} // namespace Norvane::Quillon
