#pragma once
// A filled descriptor table and a parameter store whose routing only records
// what it was handed.

#include "QuillonParamStore.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Norvane::Quillon::Testing {

class RecordingStore : public QuillonParamStore {
  public:
    using QuillonParamStore::QuillonParamStore;

    struct Call {
        uint8_t flag;
        uint32_t id;
        uint32_t size;
        std::vector<uint8_t> bytes;
    };

    int32_t SetVstParamSpecialized(uint8_t flag, uint32_t id, uint64_t value) override
    {
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        calls.push_back({flag, id, 8, {bytes, bytes + 8}});
        return 1;
    }
    int32_t SetInternalParamSpecialized(uint8_t flag, uint32_t id, uint32_t size, const void* data) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        calls.push_back({flag, id, size, {bytes, bytes + size}});
        return 1;
    }

    // Kernel values written directly, as the display texts read them.
    void PutKernelFloat(uint32_t id, float value)
    {
        if (id < HostCount()) {
            uint32_t word;
            std::memcpy(&word, &value, 4);
            mConvertedHost[id] = word;
        } else {
            mConvertedInternal[id - HostCount()].SetFloat(value);
        }
    }
    void PutKernelIndex(uint32_t id, int32_t index)
    {
        if (id < HostCount())
            mConvertedHost[id] = static_cast<uint32_t>(index);
        else
            mConvertedInternal[id - HostCount()].SetFloat(static_cast<float>(index));
    }

    std::vector<Call> calls;
};

// The store only tests the globals pointer for a kernel being attached; it
// never reads through it.
inline KernelGlobals* AttachedKernel()
{
    alignas(64) static unsigned char globals[64];
    return reinterpret_cast<KernelGlobals*>(globals);
}

struct StoreRig {
    StoreRig() { descriptors.Fill(); }
    ParameterDescriptors_Quillon descriptors;
    RecordingStore store{nullptr, &descriptors, AttachedKernel()};
};

inline float AsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

} // namespace Norvane::Quillon::Testing
