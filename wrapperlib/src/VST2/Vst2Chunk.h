#pragma once
// The VST2 chunk of the adapter: the component's state and the controller's
// state in one block, each with its size. Layout (little-endian):
//   0  "NV2C"  four bytes
//   4  uint32  format version (1)
//   8  uint64  component state size C
//  16  C bytes component state
//  16+C uint64 controller state size K
//  24+C K bytes controller state; the chunk ends there.
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

struct Vst2ChunkParts {
    std::vector<uint8_t> mComponent;
    std::vector<uint8_t> mController;
};

class Vst2Chunk {
  public:
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderSize = 16;
    // Larger chunks are refused, like larger processor states.
    static constexpr uint64_t kMaxSize = 128ull * 1024 * 1024;

    static std::vector<uint8_t> Pack(const std::vector<uint8_t>& component, const std::vector<uint8_t>& controller);
    // False, with the reason, for anything but a whole chunk of this layout;
    // out is then left as it was.
    static bool Unpack(const void* data, int64_t size, Vst2ChunkParts& out, std::string& error);
};

} // namespace Norvane::WrapperLib
