/*
 * Sets up the parameter blocks with empty connection slots, finds records in them, and copies
 * finished edits into the current copy.
 */
#include "QuillonGlobals.h"

#include <cstring>

namespace Norvane::Quillon {

QuillonKernelGlobals::QuillonKernelGlobals()
{
    // Unconnected control outputs read a control-shaped item with base 0.5.
    silentControl.owner = this;
    silentControl.flags = SignalItem::kShapeControl << 16;
    silentControl.base = 0.5f;
    // Every connection slot starts empty: its first eight bytes all ones.
    for (uint8_t* block : programBlocks) {
        uint8_t* area = block + RecordOffset(Id::ConnectionArea) + 4 * kConnectionAreaFirstWord;
        for (int i = 0; i < kMaxConnections; ++i)
            std::memset(area + 24 * i, 0xFF, 8);
    }
}

uint8_t* QuillonKernelGlobals::Record(uint32_t id, bool edit)
{
    if (id >= static_cast<uint32_t>(kModuleIds))
        return nullptr;
    return (id < static_cast<uint32_t>(kFirstGlobalId) ? ProgramBlock(edit) : GlobalBlock(edit)) + RecordOffset(id);
}

// Copying rather than swapping keeps index 0 current, so pointers into the current blocks remain
// usable.
void QuillonKernelGlobals::CommitBlocks()
{
    std::memcpy(globalBlocks[0], globalBlocks[1], kGlobalBlockBytes);
    std::memcpy(programBlocks[0], programBlocks[1], kProgramBlockBytes);
}

void WriteRecordHeader(uint8_t* record, const void* owner, uint32_t id, uint8_t channel)
{
    const ModuleInfo* info = ModuleInfoOf(id);
    if (!record || !info)
        return;
    // Widened to 64 bits so that eight bytes are written whatever the pointer size.
    const uint64_t ownerWord = reinterpret_cast<uintptr_t>(owner);
    std::memcpy(record, &ownerWord, 8);
    // Envelope instance 1 gives 1 << 12 | 6 << 16 = 0x61000.
    const uint32_t counts = (static_cast<uint32_t>(info->instance) & 0xF) << 12 | static_cast<uint32_t>(info->kind) << 16;
    std::memcpy(record + 8, &counts, 4);
    record[12] = 1;
    record[13] = info->scope;
    record[14] = static_cast<uint8_t>(id);
    record[15] = channel;
}

} // namespace Norvane::Quillon
