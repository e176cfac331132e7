/*
 * Packs two state blocks into one framed buffer and splits such a buffer again. Unpacking checks
 * from front to back, each check keeping the next read inside the buffer, and fills the result
 * only after the last one. Sizes and version go through the same pair of byte helpers in both
 * directions, so the format does not depend on the machine's byte order.
 */
#include "VST2/Vst2Chunk.h"

#include <cstring>

namespace Norvane::WrapperLib {

namespace {

constexpr char kMagic[4] = {'N', 'V', '2', 'C'};

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLittle(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    // Widened before the shift, because a promoted int cannot be shifted by 32 or more.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

} // namespace

std::vector<uint8_t> Vst2Chunk::Pack(const std::vector<uint8_t>& component, const std::vector<uint8_t>& controller)
{
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + component.size() + 8 + controller.size());
    out.insert(out.end(), kMagic, kMagic + 4);
    PutLittle(out, kVersion, 4);
    PutLittle(out, component.size(), 8);
    out.insert(out.end(), component.begin(), component.end());
    PutLittle(out, controller.size(), 8);
    out.insert(out.end(), controller.begin(), controller.end());
    return out;
}

bool Vst2Chunk::Unpack(const void* data, int64_t size, Vst2ChunkParts& out, std::string& error)
{
    // Negative sizes must end here, or the unsigned cast below would make them huge.
    if (!data || size <= 0) {
        error = "empty chunk";
        return false;
    }
    const auto total = static_cast<uint64_t>(size);
    if (total > kMaxSize) {
        error = "chunk of " + std::to_string(total) + " bytes is larger than " + std::to_string(kMaxSize);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Two empty states still take 24 bytes; this also keeps the subtraction below from wrapping.
    if (total < kHeaderSize + 8) {
        error = "chunk of " + std::to_string(total) + " bytes is shorter than its header";
        return false;
    }
    if (std::memcmp(bytes, kMagic, 4) != 0) {
        error = "chunk does not start with its mark";
        return false;
    }
    const uint64_t version = GetLittle(bytes + 4, 4);
    if (version != kVersion) {
        error = "chunk format version " + std::to_string(version) + " is not known";
        return false;
    }
    // Compared by subtraction, since adding to a size near 2^64 would wrap. A 40-byte chunk leaves
    // room for at most 16 component bytes.
    const uint64_t componentSize = GetLittle(bytes + 8, 8);
    // Room left after the header for the component bytes and the second size.
    if (componentSize > total - kHeaderSize - 8) {
        error = "component state size " + std::to_string(componentSize) + " runs past the chunk end";
        return false;
    }
    const uint64_t controllerAt = kHeaderSize + componentSize + 8;
    const uint64_t controllerSize = GetLittle(bytes + kHeaderSize + componentSize, 8);
    // Must match exactly, so trailing bytes are refused too: with 40 bytes in total and C = 10,
    // controllerAt is 34 and K must be 6.
    if (controllerSize != total - controllerAt) {
        error = "controller state size " + std::to_string(controllerSize) + " does not match the " +
                std::to_string(total - controllerAt) + " bytes left in the chunk";
        return false;
    }
    out.mComponent.assign(bytes + kHeaderSize, bytes + kHeaderSize + componentSize);
    out.mController.assign(bytes + controllerAt, bytes + total);
    return true;
}

} // namespace Norvane::WrapperLib
