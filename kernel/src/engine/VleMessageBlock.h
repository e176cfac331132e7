#pragma once
// The wire interface of the outside modelled-instrument engine: one exported
// entry, the message codes, and the caller-owned block that carries every
// call's fields. Both sides of the call (the engine holder and the engine
// libraries) include this header, so the offsets are checked at compile time.
//
//   int vle_callback(int32_t code, void* instance, VleMessageBlock* block)
//
// The answer is 0 when the call is accepted; any other answer means refused,
// and a refused call changes nothing. Instance is null for the global codes
// (42, 43, 44, 45). The block is owned by the caller and reused from call to
// call; fields a call does not name are 0. The engine keeps no pointer into the
// block nor into anything it points to once the call returns.
#include <cstddef>
#include <cstdint>

extern "C" {

// Trace output of the engine: type 0 debug, 1 warning, 2 error.
typedef void (*VleTraceCallback)(int32_t type, const char* id, const char* message);

struct VleMessageBlock {
    void* mPointer0 = nullptr;    // +0x00 vendor text; pack or blob; float*[2] of Render; status record; handle out
    void* mPointer8 = nullptr;    // +0x08 processor name (registration)
    void* mPointer10 = nullptr;   // +0x10 version text (registration)
    uint8_t mReserved18[8] = {};  // +0x18
    float mValue = 0.0f;          // +0x20 parameter value; note velocity 0..1
    uint8_t mReserved24[12] = {}; // +0x24
    int32_t mInt30 = 0;           // +0x30 registration value; byte size; parameter index; note; rate; frames
    int32_t mInt34 = 0;           // +0x34 registration value; load flag; channel count; realtime flag
    int32_t mInt38 = 0;           // +0x38 registration value
    int32_t mInt3c = 0;           // +0x3c
    int32_t mInt40 = 0;           // +0x40 block size of the audio format
    uint8_t mReserved44[4] = {};  // +0x44
    VleTraceCallback mTrace = nullptr; // +0x48 trace callback (registration)
    uint8_t mReserved50[8] = {};       // +0x50 read by the clavichord's codes only
};

typedef int (*VleCallback)(int32_t code, void* instance, VleMessageBlock* block);

} // extern "C"

static_assert(offsetof(VleMessageBlock, mPointer0) == 0x00);
static_assert(offsetof(VleMessageBlock, mPointer8) == 0x08);
static_assert(offsetof(VleMessageBlock, mPointer10) == 0x10);
static_assert(offsetof(VleMessageBlock, mValue) == 0x20);
static_assert(offsetof(VleMessageBlock, mInt30) == 0x30);
static_assert(offsetof(VleMessageBlock, mInt34) == 0x34);
static_assert(offsetof(VleMessageBlock, mInt38) == 0x38);
static_assert(offsetof(VleMessageBlock, mInt3c) == 0x3c);
static_assert(offsetof(VleMessageBlock, mInt40) == 0x40);
static_assert(offsetof(VleMessageBlock, mTrace) == 0x48);
static_assert(sizeof(VleMessageBlock) == 0x58);

namespace Norvane {

// Bytes of the block that the tine and reed codes read; the clavichord's
// codes may read the whole block.
constexpr size_t kVleBlockReadSize = 0x50;
constexpr size_t kVleClavichordBlockReadSize = sizeof(VleMessageBlock);

enum VleCode : int32_t {
    kVleRegisterHost = 42,    // global. +0 vendor, +8 name, +0x10 version, +0x30/+0x34/+0x38 numbers, +0x48 trace
    kVleReleaseAll = 43,      // global, no block. Frees the shared caches while no instance lives
    kVleLoadResource = 44,    // global. +0 pack, +0x30 byte size
    kVleCreateInstance = 45,  // global. Handle written at +0 (null when refused)
    kVleDestroyInstance = 46, // instance, no block
    kVleSetAudioFormat = 47,  // instance. +0x30 rate, +0x34 channels (2), +0x40 frames; reed: +0x38 1, +0x3c 32
    kVleStop = 48,            // instance, no block. Resets every voice
    kVleGetParameter = 49,    // instance. +0x30 index 0..63; value out at +0x20
    kVleSetParameter = 50,    // instance. +0x30 index 0..63, +0x20 value
    kVleLoadPreset = 54,      // instance. +0 blob, +0x30 byte size, +0x34 flag (0 defaults + pairs, 1 pairs)
    kVleGetStatus = 55,       // instance. +0 48-byte status record; 1 written at offset 4
    kVleControl = 56,         // instance, no field. Damps every voice quickly
    kVleNoteOn = 57,          // instance. +0x30 note 0..127, +0x20 velocity 0..1 (0 is a note-off)
    kVleNoteOff = 58,         // instance. +0x30 note 0..127
    kVleRender = 59,          // instance. +0 float*[2], +0x30 frames 1..2048, +0x34 realtime flag
};

constexpr int32_t kVleAccepted = 0;
constexpr int32_t kVleMaxFrames = 2048;
constexpr int32_t kVleParameterCount = 64;
constexpr int32_t kVleStatusRecordSize = 48;

} // namespace Norvane
