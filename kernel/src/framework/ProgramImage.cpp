/*
 * Builds the default parameter records and moves them between two banks and the working pair. The
 * constructor fills all of them with the same defaults; afterwards Switch alone copies bank
 * contents into the working pair. Banks are reached through pointers, so two program blocks can
 * change places without moving their bytes.
 */
#include "ProgramImage.h"

#include "KernelTypes.h"

#include <cstring>

namespace Norvane {

// The jump from 576 to 2520 leaves room for the connection table: from byte 600, 80 records of 24
// bytes end exactly at 2520.
const uint16_t kProgramSlotOffsets[19] = {192,  208,  240,  288,  360,  400,  424,  496,  536, 576,
                                          2520, 2536, 2576, 2624, 2656, 2712, 2744, 2824, 2888};
const uint16_t kGlobalSlotOffsets[5] = {0, 32, 80, 112, 128};

namespace {
void Put32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, 4);
}
void PutFloat(uint8_t* p, float value)
{
    std::memcpy(p, &value, 4);
}
} // namespace

void ProgramImage::InitialiseGlobal(uint8_t* record)
{
    std::memset(record, 0, kGlobalBytes);
    // The Multi record (slot 20 at byte 32): voice mode 1, polyphony 16.
    uint8_t* multi = record + kGlobalSlotOffsets[1];
    Put32(multi + 32, 0x01200100);
    Put32(multi + 36, 0x05000000);
    PutFloat(multi + 40, 1.0f);
    PutFloat(record + 96, 0.0f);
    PutFloat(record + 100, 1.0f);
    PutFloat(record + 104, 1.0f);
}

void ProgramImage::InitialiseProgram(uint8_t* block)
{
    std::memset(block, 0, kProgramBytes);
    // The table of block offsets by slot, then the connection records, each
    // marked unused by -1 in its first 8 bytes.
    for (int slot = 0; slot < 19; ++slot) {
        // Offsets, unlike addresses, stay right when Switch copies the block elsewhere.
        const uint64_t offset = kProgramSlotOffsets[slot];
        std::memcpy(block + 8 * slot, &offset, 8);
    }
    for (int i = 0; i < kKernelConnectionCapacity; ++i)
        std::memset(block + kProgramConnectionsOffset + 24 * i, 0xFF, 8);
}

ProgramImage::ProgramImage(uint8_t* workingGlobal, uint8_t* workingProgram)
    : mWorkingGlobal(workingGlobal), mWorkingProgram(workingProgram)
{
    for (int bank = 0; bank < 2; ++bank) {
        mBankGlobal[bank] = mGlobals[bank];
        mBankProgram[bank] = mPrograms[bank];
        InitialiseGlobal(mGlobals[bank]);
        InitialiseProgram(mPrograms[bank]);
    }
    InitialiseGlobal(mWorkingGlobal);
    InitialiseProgram(mWorkingProgram);
}

void ProgramImage::Switch(int32_t which)
{
    if (which == 0) {
        mCurrentBank = 1 - mCurrentBank;
        std::memcpy(mWorkingGlobal, mBankGlobal[mCurrentBank], kGlobalBytes);
        // All 3000 bytes are copied, including the back reference at 592, so one written just into
        // the working block is replaced here.
        std::memcpy(mWorkingProgram, mBankProgram[mCurrentBank], kProgramBytes);
        return;
    }
    if (which < 0)
        return;
    // The bank number and the global records stay as they are. Every positive value does the same,
    // and a negative one does nothing.
    uint8_t* current = mBankProgram[mCurrentBank];
    mBankProgram[mCurrentBank] = mBankProgram[1 - mCurrentBank];
    mBankProgram[1 - mCurrentBank] = current;
    std::memcpy(mWorkingProgram, mBankProgram[mCurrentBank], kProgramBytes);
}

} // namespace Norvane
