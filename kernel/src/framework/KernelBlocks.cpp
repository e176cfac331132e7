// The kernel core's writes into module parameter blocks: block loads,
// data records (with the program's connection table), parameter writes and
// the side effects that some module types have on the kernel.

#include "KernelBase.h"
#include "SignalPool.h"
#include "Wiring.h"

#include <cstring>

namespace Norvane {

using namespace ProgramStateBits;

namespace {

// Slots below this index lie in the program's module area and the five from it on lie in the
// global block. ModuleBlock and ModuleBlockBytes must split at the same place, or a size check
// would pass for the wrong block.
constexpr uint32_t kFirstGlobalSlot = 19;
// Spacing of data records inside a block: record r starts at byte r * 116, so record 2 starts at
// byte 232.
constexpr uint32_t kRecordBytes = 116;
constexpr uint32_t kSignalPairMissing = 0x60011;
// Byte sizes of slots 19 to 23, in that order. The bounds checks on global blocks rest on them, so
// they have to fit the spacing of kGlobalSlotOffsets.
constexpr uint16_t kGlobalSlotBytes[5] = {32, 48, 32, 16, 48};

// The index counts 32-bit words, so index 2 reads bytes 8 to 11. The copy through memcpy avoids
// alignment and aliasing trouble on a byte buffer; the caller keeps the index inside the block.
uint32_t Word(const uint8_t* block, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, block + 4 * index, 4);
    return value;
}

void SetWord(uint8_t* block, uint32_t index, uint32_t value)
{
    std::memcpy(block + 4 * index, &value, 4);
}

} // namespace

uint8_t* KernelBase::ModuleBlock(uint32_t kind, uint32_t slot)
{
    if (kind == 0 && slot >= kFirstGlobalSlot && slot < kFirstGlobalSlot + 5)
        return mGlobals->moduleTable.globalBlock + kGlobalSlotOffsets[slot - kFirstGlobalSlot];
    if (kind == 1 && slot < kFirstGlobalSlot)
        return mGlobals->moduleTable.programArea + kProgramSlotOffsets[slot];
    return nullptr;
}

void* KernelBase::ModuleInstance(uint32_t kind, uint32_t slot)
{
    // The variant is asked first. The separate flag lets it answer null as a final result, which a
    // null pointer alone could not tell apart from a slot it does not handle.
    bool handled = false;
    void* module = KernelVariant::ModuleOfSlot(this, kind, slot, &handled);
    if (handled)
        return module;
    if (kind == 0)
        return GlobalModuleAtSlot(slot);
    if (kind == 1 && mPrograms[0])
        return mPrograms[0]->GetModuleAtSlot(slot);
    return nullptr;
}

uint32_t KernelBase::ModuleBlockBytes(uint32_t kind, uint32_t slot) const
{
    if (kind == 0 && slot >= kFirstGlobalSlot && slot < kFirstGlobalSlot + 5)
        return kGlobalSlotBytes[slot - kFirstGlobalSlot];
    // A program slot reaches up to the offset of the next one, and the last slot up to the end of
    // the program image.
    if (kind == 1 && slot < kFirstGlobalSlot)
        return (slot + 1 < kFirstGlobalSlot ? kProgramSlotOffsets[slot + 1] : ProgramImage::kProgramBytes) -
               kProgramSlotOffsets[slot];
    // Size 0 for an unknown slot makes the callers' checks refuse any non-empty write.
    return 0;
}

void KernelBase::RestoreBlockHeader(uint8_t* block, uint32_t kind, uint32_t slot, uint32_t runtimeBits)
{
    KernelGlobals* owner = mGlobals;
    std::memcpy(block, &owner, sizeof(owner));
    const uint32_t type =
        mConfig.catalogue->ValidSlot(static_cast<int>(slot)) ? mConfig.catalogue->slots[slot].type : 0;
    // Word 2 keeps bits 0-11 and takes the type from bit 16 up: type 49 with run-time bits 5 gives
    // 0x00310005.
    SetWord(block, 2, (runtimeBits & 0xFFF) | type << 16);
    block[12] = 1;
    block[13] = static_cast<uint8_t>(kind == 0 ? 2 : 1);
    block[14] = static_cast<uint8_t>(slot);
    block[15] = static_cast<uint8_t>(kind == 0 ? 0 : mProgramNumber);
}

int32_t KernelBase::LoadModuleBlock(uint32_t kind, uint32_t slot, const uint32_t* words, uint32_t byteCount)
{
    uint8_t* block = ModuleBlock(kind, slot);
    if (!block || byteCount > ModuleBlockBytes(kind, slot))
        return Fail(KernelError::IndexOutOfRange);
    // Read before the copy, which may overwrite the header that holds these bits.
    const uint32_t runtime = Word(block, 2) & 0xFFF;
    // Only whole words are copied, so 30 bytes become 28; the block beyond them keeps its old
    // content.
    std::memcpy(block, words, byteCount & ~3u);
    RestoreBlockHeader(block, kind, slot, runtime);
    return 0;
}

int32_t KernelBase::WriteModuleData(uint32_t word, uint32_t payload, const uint32_t* data, uint32_t byteCount,
                                    bool direct)
{
    // The payload word packs the instance in bits 0-7, the flag in bits 16-23 and the record in
    // bits 24-31: 0x02010003 is instance 3, flag 1, record 2.
    const uint32_t kind = MessageData1(word);
    const uint32_t type = MessageData2(word);
    const uint32_t instance = payload & 0xFF;
    const uint32_t flag = (payload >> 16) & 0xFF;
    const uint32_t record = payload >> 24;
    // Messages name the block by (kind, type, instance); kind 1 is the program's area.
    const int slot = mConfig.catalogue->Resolve(kind, type, instance);
    const uint32_t area = kind == 2 ? 0 : 1;
    uint8_t* block = slot < 0 ? nullptr : ModuleBlock(area, static_cast<uint32_t>(slot));
    if (!block)
        return Fail(KernelError::IndexOutOfRange);
    const uint32_t runtime = Word(block, 2) & 0xFFF;
    // The connection branch returns without writing the header again, so for a first record it has
    // to be in place here.
    if (record == 0)
        RestoreBlockHeader(block, area, static_cast<uint32_t>(slot), runtime);

    // Type 49 of the global table, or of the program's area in the shared-program mode.
    if (type == 49 && (area == 0 || mGlobals->sharedMode == 1))
        return WriteSignalPairRecord(area, static_cast<uint32_t>(slot), block, runtime, data, byteCount, record, flag,
                                     direct);

    if (type == 50) {
        Program* program = mPrograms[0];
        if (!program)
            return Fail(KernelError::IndexOutOfRange);
        const auto* units = reinterpret_cast<const uint16_t*>(data);
        const uint32_t unitCount = byteCount / 2;
        const bool first = record == 0;
        // The first chunk starts with three extra units. Without this check the unsigned
        // subtraction below would wrap for a shorter one.
        if (first && unitCount < 3)
            return Fail(KernelError::IndexOutOfRange);
        // A connection takes eight 16-bit units, so a first chunk of 19 units holds (19 - 3) / 8 =
        // 2; a remainder is ignored.
        const int32_t records = static_cast<int32_t>((first ? unitCount - 3 : unitCount) / 8);
        auto* storage =
            reinterpret_cast<ModuleConnection*>(mGlobals->moduleTable.programArea + kProgramConnectionsOffset);
        // Chunks decode into the slot's record; the finished table moves into
        // the program, so a later clear of the module area leaves it alone.
        const int32_t loaded = program->manager.LoadConnections(units, records, flag != 0, first ? 3 : 0, storage);
        // A nonzero flag marks the last chunk. The table moves into the program before the fans
        // are recounted, and a failed recount is answered ahead of the load result.
        if (flag != 0)
            program->KeepConnections();
        if (flag != 0 && RecountFans() < 0)
            return -1;
        return loaded < 0 ? -1 : 0;
    }

    const uint32_t offset = record * kRecordBytes;
    if (offset + byteCount > ModuleBlockBytes(area, static_cast<uint32_t>(slot)))
        return Fail(KernelError::IndexOutOfRange);
    std::memcpy(block + offset, data, byteCount);
    switch (type) {
    case 10:
        // Byte 24 is signed and counts halves: 0xFD is -3 and gives -1.5.
        if (flag && mGlobals->sharedMode == 1)
            mGlobals->globalTranspose = static_cast<int8_t>(block[24]) * 0.5f;
        break;
    case 46:
        // The mode read here decides how later type-49 and type-10 writes are treated.
        if (flag)
            mGlobals->sharedMode = mGlobals->moduleTable.globalBlock[70];
        break;
    case 47:
        // When the low three bits of word 4 are 2, bit 19 is set and bit 20 cleared; for other
        // values the word stays as written.
        if ((Word(block, 4) & 0x7) == 2)
            SetWord(block, 4, (Word(block, 4) | 1u << 19) & ~(1u << 20));
        break;
    case 65:
        mGlobals->kernelSettingsWord = Word(block, 4);
        break;
    default:
        break;
    }
    if (record == 0) {
        // The header comes back over whatever the record wrote; a direct copy clears the fan counts.
        RestoreBlockHeader(block, area, static_cast<uint32_t>(slot), direct ? 0 : runtime);
    }
    return 0;
}

int32_t KernelBase::WriteSignalPairRecord(uint32_t area, uint32_t slot, uint8_t* block, uint32_t runtime,
                                          const uint32_t* data, uint32_t byteCount, uint32_t record, uint32_t flag,
                                          bool direct)
{
    const uint32_t offset = record * kRecordBytes;
    if (offset + byteCount > ModuleBlockBytes(area, slot))
        return Fail(KernelError::IndexOutOfRange);
    block[12] |= 1;
    // A direct write touches the block alone: with no instance, the signal steps below are
    // skipped. The type is compared before the cast because the slot may hold another kind of
    // module.
    auto* module = static_cast<KernelModule*>(direct ? nullptr : ModuleInstance(area, slot));
    auto* pair = module && module->Type() == 49 ? static_cast<SignalPairModule*>(module) : nullptr;
    // A new first record replaces what the instance held.
    if (pair && record == 0)
        Wiring::ReleaseModuleInstance(pair, *mGlobals);
    std::memcpy(block + offset, data, byteCount);
    if (record == 0)
        RestoreBlockHeader(block, area, slot, direct ? 0 : runtime);
    // Only the exact value 1 renews the signals, whereas the connection table accepts any nonzero
    // flag.
    if (!pair || flag != 1)
        return 0;
    // Both items or neither: a half-renewed pair would read a stale signal.
    for (SignalItem*& item : pair->signals)
        if (item && item->FromPool())
            mGlobals->signalPool->Release(item);
    // Allocation follows the release, so the pool can hand out the entries just given back. Both
    // exits below overwrite the two pointers, leaving none to a released item.
    SignalItem* first = mGlobals->signalPool ? mGlobals->signalPool->AllocateAudioItem() : nullptr;
    SignalItem* second = mGlobals->signalPool ? mGlobals->signalPool->AllocateAudioItem() : nullptr;
    if (!first || !second) {
        if (first)
            mGlobals->signalPool->Release(first);
        pair->signals[0] = pair->signals[1] = nullptr;
        return Fail(kSignalPairMissing);
    }
    pair->signals[0] = first;
    pair->signals[1] = second;
    return 0;
}

int32_t KernelBase::ApplyModuleParameters(uint32_t word, const uint32_t* payload, uint32_t count)
{
    const uint32_t area = MessageProgramByte(word) & 0x7F;
    const uint32_t slot = MessageData1(word);
    // The count includes the index word and the terminator, so six words carry four values, the
    // most that the four index bytes can address.
    const uint32_t n = count >= 2 ? count - 2 : 0;
    uint8_t* block = ModuleBlock(area, slot);
    if (!block || n > 4)
        return Fail(KernelError::IndexOutOfRange);
    const uint32_t words = ModuleBlockBytes(area, slot) / 4;
    const uint32_t type = mConfig.catalogue->slots[slot].type;
    // Bits 16-27 are kept from before the writes, to be compared once all values are in.
    const uint32_t multiBefore = Word(mGlobals->moduleTable.globalBlock + 32, 8) & 0x0FFF0000u;
    int32_t result = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = (payload[0] >> (8 * i)) & 0xFF;
        const uint32_t value = payload[1 + i];
        // Words 0-3 are the block's header, written by the kernel alone.
        if (index < 4 || index >= words) {
            // A bad index skips its own value only; the others are still applied and the call
            // answers -1.
            result = Fail(KernelError::IndexOutOfRange);
            continue;
        }
        SetWord(block, index, value);
        switch (type) {
        case 10:
            if (mGlobals->sharedMode == 1)
                mGlobals->globalTranspose = static_cast<int8_t>(block[24]) * 0.5f;
            // Bytes 17, 18 and 20 are derived again after each value, so the result does not
            // depend on whether word 4 or word 6 came first in the message.
            if (block[16] == 1) {
                block[20] = 1;
                block[17] = block[25];
                block[18] = block[26];
            } else {
                block[20] = 0;
            }
            // The word goes to the front of the ring, ahead of messages already waiting. If that
            // fails, the remaining values are not applied.
            if (index == 4) {
                const uint32_t allNotesOff = 0x12D;
                if (PushFrontOrFail(&allNotesOff, 1, KernelError::ModuleParameterPushFront) < 0)
                    return -1;
            }
            break;
        case 47:
            if ((Word(block, 4) & 0x7) == 2)
                SetWord(block, 4, (Word(block, 4) | 1u << 19) & ~(1u << 20));
            break;
        case 65:
            if (index == 4)
                mGlobals->kernelSettingsWord = value;
            else if (index == 8)
                mGlobals->kernelSettingsWord8 = value;
            break;
        default:
            break;
        }
    }
    if (type == 46) {
        // A change of voice mode, its flag or the polyphony restarts the program's voices.
        const uint32_t multiAfter = Word(mGlobals->moduleTable.globalBlock + 32, 8) & 0x0FFF0000u;
        // Comparing only after the loop means that writes which cancel out restart nothing. The
        // steps below turn a state word of 0x113 into 0x40001C: enabled bit off, state 12,
        // countdown 4, loaded bit kept.
        if (multiAfter != multiBefore && ProgramActive(0)) {
            mRecords[0].state &= ~(kEnabled | kVoiceMaskGiven);
            if (Program* p = mPrograms[0]) {
                p->notes.Clear(0);
                p->flags |= Program::kFlagFading;
            }
            SetState(0, 12);
            SetCountdown(0, 4);
        }
    }
    return result;
}

int32_t KernelBase::RecountFans()
{
    Program* program = mPrograms[0];
    // Having no program counts as success, since callers take only a negative answer as failure.
    return program ? program->RecountFans() : 0;
}

} // namespace Norvane
