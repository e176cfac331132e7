#pragma once
// The processor's rest check over a block's output: whether any sample is at
// or above a level in size. The samples are compared as bits with the sign
// cleared, so that a NaN (whose bits are above every number's) counts as loud
// and no sample needs a branch; four samples share a vector, the last few of
// a block that is not a whole number of vectors are looked at one by one.
#include <cstdint>
#include <cstring>

namespace Norvane::Pelloran {

inline bool AnyReaches(const float* x, int32_t frames, float level)
{
    uint32_t floorBits = 0;
    std::memcpy(&floorBits, &level, sizeof(floorBits));
    using U4 = uint32_t __attribute__((vector_size(16)));
    const U4 magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    const U4 floor4 = {floorBits, floorBits, floorBits, floorBits};
    U4 loud = {};
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        U4 bits;
        std::memcpy(&bits, x + i, sizeof(bits));
        loud |= reinterpret_cast<U4>((bits & magnitude) >= floor4);
    }
    uint32_t tail = 0;
    for (; i < frames; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, x + i, sizeof(bits));
        tail |= (bits & 0x7fffffffu) >= floorBits ? 1u : 0u;
    }
    return (loud[0] | loud[1] | loud[2] | loud[3] | tail) != 0;
}

} // namespace Norvane::Pelloran
