#pragma once
// The control-side image of the module parameter records: two banks, each a
// global record of 176 bytes and a program block of 3000 bytes, beside the
// working pair that the audio side reads. The mappers write into the current
// bank; Switch brings a bank (or one program block) into the working pair.

#include <cstdint>

namespace Norvane {

class ProgramImage {
  public:
    static constexpr uint32_t kGlobalBytes = 176;
    static constexpr uint32_t kProgramBytes = 3000;

    // The working pair lives in the kernel's module table.
    ProgramImage(uint8_t* workingGlobal, uint8_t* workingProgram);
    ProgramImage(const ProgramImage&) = delete;
    ProgramImage& operator=(const ProgramImage&) = delete;

    // 0: the other bank becomes current and its records are copied over the
    // working pair. k > 0: the program blocks of the two banks change places
    // and the current one is copied over the working program block.
    void Switch(int32_t which);

    int32_t CurrentBank() const { return mCurrentBank; }
    uint8_t* Global(int bank) { return mBankGlobal[bank]; }
    uint8_t* ProgramBlock(int bank) { return mBankProgram[bank]; }
    uint8_t* CurrentGlobal() { return mBankGlobal[mCurrentBank]; }
    uint8_t* CurrentProgramBlock() { return mBankProgram[mCurrentBank]; }
    uint8_t* WorkingGlobal() { return mWorkingGlobal; }
    uint8_t* WorkingProgram() { return mWorkingProgram; }

    // The default contents of a global record and of a program block.
    static void InitialiseGlobal(uint8_t* record);
    static void InitialiseProgram(uint8_t* block);

  private:
    int32_t mCurrentBank = 0;
    uint8_t* mBankGlobal[2];
    uint8_t* mBankProgram[2];
    uint8_t* mWorkingGlobal;
    uint8_t* mWorkingProgram;
    alignas(16) uint8_t mGlobals[2][kGlobalBytes] = {};
    alignas(16) uint8_t mPrograms[2][kProgramBytes] = {};
};

// Byte offsets of the parameter blocks of module slots 0-18 in a program block.
extern const uint16_t kProgramSlotOffsets[19];
// Byte offsets of the global slots 19-23 in the global record.
extern const uint16_t kGlobalSlotOffsets[5];
constexpr uint32_t kProgramConnectionsOffset = 600;
// The module area of a program block, from the first slot's block to the end:
// what a program reset and the set-up step clear.
constexpr uint32_t kProgramModuleAreaStart = 192;

} // namespace Norvane
