#pragma once
// The kernel's shared buffer of long delay lines: two banks of 4,505,600
// bytes, each holding two lines of 480,000 samples, and 17 line records. Each
// block, every line takes 32 samples from its input buffer into its circular
// buffer at the write position and gives 32 samples from its read tap
// (write position - delay - 2, wrapped) into its output buffer. The banks are
// allocated once, when the kernel initialises.

#include "KernelTypes.h"
#include "MappedBlock.h"

#include <cstdint>
#include <memory>

namespace Norvane {

struct KernelGlobals;

struct SharedLine {
    float* buffer = nullptr;
    uint32_t length = 0;
    uint32_t id = 0xFF;
    uint32_t delay = 0; // samples between the write position and the read tap, less 2
    uint32_t writePosition = 0;
    bool silent = false;
    uint32_t secondLength = 0;
    alignas(16) float input[kKernelBlockFrames] = {};
    alignas(16) float output[2 * kKernelBlockFrames] = {};
};

class SharedBuffer {
  public:
    static constexpr int kLines = 17;
    static constexpr uint32_t kBankBytes = 4505600;
    static constexpr uint32_t kLineBytes = 1920000;
    static constexpr uint32_t kLineSamples = 480000;
    static constexpr uint32_t kLinesPerBank = 2;

    SharedBuffer() = default;
    // Allocates the banks; false when the memory is not there.
    bool Initialise(KernelGlobals* globals, const float* silentBlock);
    void Release();
    bool Ready() const { return mReady; }
    void SetDisabled(bool disabled) { mDisabled = disabled; }

    // A line in bank 0 or 1, or -1 with the error in the kernel globals.
    int32_t AllocateLine(uint32_t bank);
    void ReleaseLine(int32_t line);
    SharedLine* Line(int32_t line) { return line >= 0 && line < kLines ? &mLines[line] : nullptr; }
    uint32_t LinesTaken(uint32_t bank) const { return bank < 2 ? BitCount(mBankHalves[bank]) : 0; }
    const float* BankStart(uint32_t bank) const { return bank < 2 ? mBanks[bank] : nullptr; }
    // The per-block copy step.
    void Transfer();

  private:
    KernelGlobals* mGlobals = nullptr;
    const float* mSilent = nullptr;
    bool mReady = false;
    bool mDisabled = false;
    // Mapped on its own: lines no program takes cost no resident memory.
    MappedBlock<float> mMemory;
    float* mBanks[2] = {};
    uint32_t mBankHalves[2] = {};
    SharedLine mLines[kLines];
};

} // namespace Norvane
