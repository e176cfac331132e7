#pragma once
// The stand-in engine's own file formats and flavour numbers, shared by the
// engine and by the tool that writes its resource packs and preset blobs.
//
// Pack and blob layout (little-endian):
//   +0  4-byte magic
//   +4  uint32 flavour tag (4 tine, 1 reed, 5 clavichord: the first number of the registration)
//   +8  uint32 pair count
//   +12 count x { int32 index, float value }
//   zero padding up to the declared size
// A preset blob's indexes are engine parameters 0..63; a pack's are resource
// keys (0 or more).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Norvane::ModelEngine {

constexpr uint32_t kTineTag = 4;
constexpr uint32_t kReedTag = 1;
constexpr uint32_t kClavichordTag = 5;

constexpr char kPackMagic[4] = {'V', 'l', 'R', 's'};
constexpr char kTinePresetMagic[4] = {'T', 'n', 'P', 's'};
constexpr char kReedPresetMagic[4] = {'R', 'd', 'V', 'r'};
constexpr char kClavichordStateMagic[4] = {'C', 'c', 'n', 'K'};

constexpr size_t kHeaderSize = 12;
constexpr size_t kPairSize = 8;

struct FormatHeader {
    char mMagic[4];
    uint32_t mTag;
    uint32_t mCount;
};

// Reads the header of data[0, size); false when it does not fit or the pairs
// it announces do not fit in size.
inline bool ReadHeader(const uint8_t* data, size_t size, FormatHeader& header)
{
    if (!data || size < kHeaderSize)
        return false;
    std::memcpy(header.mMagic, data, 4);
    std::memcpy(&header.mTag, data + 4, 4);
    std::memcpy(&header.mCount, data + 8, 4);
    return header.mCount <= (size - kHeaderSize) / kPairSize;
}

inline void ReadPair(const uint8_t* data, uint32_t i, int32_t& index, float& value)
{
    const uint8_t* pair = data + kHeaderSize + size_t(i) * kPairSize;
    std::memcpy(&index, pair, 4);
    std::memcpy(&value, pair + 4, 4);
}

inline bool SameMagic(const char* a, const char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

} // namespace Norvane::ModelEngine
