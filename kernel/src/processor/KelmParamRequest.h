#pragma once
// One request of the product mapper to the kernel: a module parameter, a
// kernel parameter, a connection parameter or action, or a raw kernel word.

#include <cstdint>
#include <cstring>

namespace Norvane::Processor {

enum KelmRequestKind : int32_t {
    kKelmModuleParam = 0,
    kKelmKernelParam = 1,
    kKelmConnectionParam = 2,
    kKelmConnectionAction = 3,
    kKelmRawWord = 4,
};

struct KelmParamRequest {
    // Kind 0: the module address (bits 0-15 type, 16-17 slot kind, 18-23
    // instance, 24-31 area selector); kind 1: the kernel parameter number.
    uint32_t target = 0;
    // Kind 0: the module parameter id; kind 1: all bits set.
    uint32_t parameter = 0xFFFFFFFFu;
    // Kind 2: bits 0-3 which value, bits 4-11 the connection field.
    uint32_t connectionParam = 0;
    uint32_t reserved0 = 0;
    // Kind 3: 0 add, 1 remove, and the slot byte.
    int8_t action = 0;
    uint8_t slotByte = 0;
    uint8_t reserved1[6] = {};
    // The low 32 bits hold a float or an integer word.
    uint64_t value = 0;
    int32_t kind = kKelmModuleParam;
    uint32_t reserved2 = 0;

    uint64_t FirstWord() const { return static_cast<uint64_t>(target) | static_cast<uint64_t>(parameter) << 32; }
    uint32_t ValueWord() const { return static_cast<uint32_t>(value); }
    float ValueFloat() const
    {
        const uint32_t w = ValueWord();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    void SetFloat(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        value = w;
    }
    void SetWord(uint32_t w) { value = w; }

    static uint32_t ModuleAddress(uint32_t type, uint32_t slotKind, uint32_t instance, uint32_t area)
    {
        return (type & 0xFFFF) | (slotKind & 0x3) << 16 | (instance & 0x3F) << 18 | (area & 0xFF) << 24;
    }
};
static_assert(sizeof(KelmParamRequest) == 40);

} // namespace Norvane::Processor
