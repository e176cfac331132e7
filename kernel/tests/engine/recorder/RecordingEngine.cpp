// A test engine that keeps a copy of every message it receives, so the
// holder's tests can check the exact fields of each send.
#include "VleMessageBlock.h"

#include <cstring>

namespace {
int32_t gCode = -1;
void* gInstance = nullptr;
bool gHadBlock = false;
VleMessageBlock gBlock;
int gCount = 0;
int gHandle = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) int vle_callback(int32_t code, void* instance, VleMessageBlock* block)
{
    gCode = code;
    gInstance = instance;
    gHadBlock = block != nullptr;
    std::memset(&gBlock, 0, sizeof(gBlock));
    if (block)
        std::memcpy(&gBlock, block, sizeof(gBlock));
    ++gCount;
    if (code == Norvane::kVleCreateInstance && block)
        block->mPointer0 = &gHandle;
    if (code == Norvane::kVleGetParameter && block)
        block->mValue = 0.625f;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int recorder_last(int32_t* code, void** instance,
                                                                    VleMessageBlock* copy)
{
    *code = gCode;
    *instance = gInstance;
    std::memcpy(copy, &gBlock, sizeof(gBlock));
    return gHadBlock ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int recorder_count()
{
    return gCount;
}
