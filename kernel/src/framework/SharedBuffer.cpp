/*
 * Keeps long delay lines in two memory banks and moves one block of samples through each line per
 * call of Transfer. Initialise must succeed before a line can be taken. AllocateLine pairs a free
 * record with a free half of a bank, and mBankHalves keeps one bit per half taken. A record with
 * length 0 is free, and Transfer passes over it.
 */
#include "SharedBuffer.h"

#include "KernelGlobals.h"

#include <cstring>
#include <new>

namespace Norvane {

namespace {
constexpr uint32_t kBankSamples = SharedBuffer::kBankBytes / sizeof(float);
constexpr uint32_t kBadBank = 0x230024;
constexpr uint32_t kNoFreeLine = 0x23001C;
constexpr uint32_t kBankFull = 0x230025;
} // namespace

bool SharedBuffer::Initialise(KernelGlobals* globals, const float* silentBlock)
{
    mGlobals = globals;
    mSilent = silentBlock;
    // A repeated call keeps the memory it has and just resets the records.
    if (!mMemory && !mMemory.Allocate(2 * static_cast<size_t>(kBankSamples)))
        return false;
    mBanks[0] = mMemory.get();
    mBanks[1] = mMemory.get() + kBankSamples;
    mBankHalves[0] = mBankHalves[1] = 0;
    for (SharedLine& line : mLines)
        line = SharedLine{};
    mReady = true;
    return true;
}

void SharedBuffer::Release()
{
    // Line records keep their buffer pointers until the next Initialise, so mReady has to hold
    // Transfer back.
    mReady = false;
    mMemory.Release();
    mBanks[0] = mBanks[1] = nullptr;
}

int32_t SharedBuffer::AllocateLine(uint32_t bank)
{
    if (bank > 1 || !mBanks[bank]) {
        if (mGlobals)
            mGlobals->Fail(kBadBank);
        return -1;
    }
    int32_t line = -1;
    for (int32_t i = 0; i < kLines; ++i)
        if (mLines[i].length == 0) {
            line = i;
            break;
        }
    if (line < 0) {
        if (mGlobals)
            mGlobals->Fail(kNoFreeLine);
        return -1;
    }
    // Two lines fit in one bank; a third would overlap them.
    const uint32_t half = (mBankHalves[bank] & 1) == 0 ? 0 : (mBankHalves[bank] & 2) == 0 ? 1 : 2;
    // Mask 0 or 2 gives half 0, mask 1 gives half 1, and mask 3 gives 2, which is refused.
    if (half >= kLinesPerBank) {
        if (mGlobals)
            mGlobals->Fail(kBankFull);
        return -1;
    }
    SharedLine& record = mLines[line];
    record = SharedLine{};
    record.buffer = mBanks[bank] + half * (kLineBytes / sizeof(float));
    // Only the new line's own memory is cleared: the other line of the bank keeps sounding.
    std::memset(record.buffer, 0, kLineBytes);
    record.length = record.secondLength = kLineSamples;
    record.id = ((static_cast<uint32_t>(line) << 16 | bank) << 8) | 2;
    mBankHalves[bank] |= 1u << half;
    return line;
}

void SharedBuffer::ReleaseLine(int32_t line)
{
    if (line < 0 || line >= kLines || mLines[line].length == 0)
        return;
    SharedLine& record = mLines[line];
    const uint32_t bank = (record.id >> 8) & 0xFF;
    if (bank < 2 && mBanks[bank]) {
        // The distance from the bank's start tells the half: 480,000 samples in is half 1. After
        // Release the banks are null and this step is skipped.
        const uint32_t half =
            static_cast<uint32_t>((record.buffer - mBanks[bank]) / static_cast<ptrdiff_t>(kLineBytes / sizeof(float)));
        mBankHalves[bank] &= ~(1u << half);
    }
    record = SharedLine{};
    record.id = 0xFF;
}

void SharedBuffer::Transfer()
{
    if (!mReady || mDisabled)
        return;
    constexpr uint32_t n = kKernelBlockFrames;
    for (SharedLine& line : mLines) {
        if (line.length == 0 || !line.buffer)
            continue;
        const uint32_t length = line.length;
        // A silent line takes in the silent block instead of its input until the write position
        // reaches the buffer's end, 15,000 blocks from position 0.
        const float* source = line.silent && mSilent ? mSilent : line.input;
        // Write 32 samples at the write position, split at the end of the buffer.
        const uint32_t w = line.writePosition % length;
        const uint32_t first = n < length - w ? n : length - w;
        // Writing comes before reading, so a delay below 30 already returns samples of this same
        // block.
        std::memcpy(line.buffer + w, source, first * sizeof(float));
        std::memcpy(line.buffer, source + first, (n - first) * sizeof(float));
        // Read 32 samples from the tap, which may lie before the start and wrap.
        const int64_t tap = static_cast<int64_t>(w) - static_cast<int64_t>(line.delay) - 2;
        // The remainder of a negative tap is negative, hence the added length. Position 0 with
        // delay 0 gives tap -2 and r 479,998: two samples come from the end and 30 from the start.
        const uint32_t r = static_cast<uint32_t>(((tap % length) + length) % length);
        const uint32_t readFirst = n < length - r ? n : length - r;
        std::memcpy(line.output, line.buffer + r, readFirst * sizeof(float));
        std::memcpy(line.output + readFirst, line.buffer, (n - readFirst) * sizeof(float));
        if (line.silent && w + n >= length)
            line.silent = false;
        line.writePosition = (w + n) % length;
    }
}

} // namespace Norvane
