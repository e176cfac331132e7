#pragma once
// Words, limits and error codes shared by the kernel of the older processor
// generation. Everything reaches the kernel as 32-bit words; a failed check
// stores a code in the error status word (high 16 bits the operation, low 16
// bits the check) and the operation answers a negative value.

#include <cstdint>

namespace Norvane {

constexpr int kKernelBlockFrames = 32;
constexpr int kKernelMaxVoices = 32;
// Per-program records are arrays of this size; a kernel uses programCount of them.
constexpr int kKernelProgramRecords = 16;
constexpr int kKernelMaxSlots = 32;
constexpr int kKernelMaxInputCounters = 96;
constexpr int kKernelConnectionCapacity = 80;
constexpr uint8_t kNoIndex = 127;
constexpr uint32_t kNoProgram = 31;

// The message word: code in bits 0-6, program byte, two data bytes.
inline uint32_t MessageCode(uint32_t word)
{
    return word & 0x7F;
}
inline uint32_t MessageProgramByte(uint32_t word)
{
    return (word >> 8) & 0xFF;
}
inline uint32_t MessageData1(uint32_t word)
{
    return (word >> 16) & 0xFF;
}
inline uint32_t MessageData2(uint32_t word)
{
    return word >> 24;
}
inline uint32_t MakeMessage(uint32_t code, uint32_t programByte = 0, uint32_t data1 = 0, uint32_t data2 = 0)
{
    return (code & 0xFF) | (programByte & 0xFF) << 8 | (data1 & 0xFF) << 16 | (data2 & 0xFF) << 24;
}
// MIDI words carry the status byte where other messages carry the program byte:
// its high nibble is the status kind, its low nibble a mask of programs.
inline uint32_t MidiStatusKind(uint32_t word)
{
    return (word >> 12) & 0xF;
}
inline uint32_t MidiProgramMask(uint32_t word)
{
    return (word >> 8) & 0xF;
}
inline uint32_t MakeMidiWord(uint32_t code, uint32_t status, uint32_t data1, uint32_t data2 = 0)
{
    return MakeMessage(code, status, data1, data2);
}

inline int BitCount(uint32_t v)
{
    return __builtin_popcount(v);
}

namespace KernelError {
// Message loop.
constexpr uint32_t UnknownMessage = 0x40017;
constexpr uint32_t TruncatedMessage = 0x40019; // declared payload longer than the committed words
constexpr uint32_t IndexOutOfRange = 0x4001A;  // a slot, input, index or program from the ring out of range
constexpr uint32_t ConnectionPushFront = 0x480003;
constexpr uint32_t ProgramStartRetry = 0x3B0003;
constexpr uint32_t ProgramStartState = 0x3B003C;
constexpr uint32_t ProgramStartStateAll = 0x3B003D;
// Voices and notes.
constexpr uint32_t AllocatePushFront = 0x3C0003;
constexpr uint32_t AllocateNotFree0 = 0x3C003E;
constexpr uint32_t AllocateNotFree1 = 0x3C003F;
constexpr uint32_t AllocateNotFree2 = 0x3C0040;
constexpr uint32_t AllocateBudget = 0x3C004F;
constexpr uint32_t ProgramReadyPushFront = 0x460003;
constexpr uint32_t VoiceMode = 0x49004E;
constexpr uint32_t NoteEntryState = 0x30016;
constexpr uint32_t ProgramMessageRoom = 0x360003;
constexpr uint32_t PoolEntryIndex = 0x28002C;
constexpr uint32_t PoolEntryState0 = 0x29002D;
constexpr uint32_t PoolEntryState1 = 0x29002E;
constexpr uint32_t PoolEntryState2 = 0x29002F;
constexpr uint32_t PoolEntryState3 = 0x290030;
constexpr uint32_t CostNegative0 = 0x4B004F;
constexpr uint32_t CostNegative1 = 0x4C004F;
constexpr uint32_t PoolOperation = 0x3D0041;
constexpr uint32_t ModuleParameterPushFront = 0x470003;
constexpr uint32_t MidiRingFull = 0x4E0003;
// Connections.
constexpr uint32_t ConnectionOverflow = 0x70019; // chunked load beyond the capacity
constexpr uint32_t FanRecount = 0x70018;
} // namespace KernelError

} // namespace Norvane
