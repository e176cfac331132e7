// The chunk a VST2 host hands back to the adapter: the component's and the
// controller's state in one block. A chunk that unpacks packs to the same bytes.
#include "FuzzSupport.h"
#include "VST2/Vst2Chunk.h"

#include <cstdlib>
#include <cstring>

using namespace Norvane::WrapperLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    Vst2ChunkParts parts;
    std::string error;
    if (!Vst2Chunk::Unpack(data, static_cast<int64_t>(size), parts, error))
        return 0;
    const std::vector<uint8_t> packed = Vst2Chunk::Pack(parts.mComponent, parts.mController);
    if (packed.size() != size || std::memcmp(packed.data(), data, size) != 0)
        std::abort();
    return 0;
}
