#pragma once
// A voice: one sounding note of a program. The state word holds its number,
// key, velocity, program, free bit, state and legato bit. Module creation,
// initialisation and release are hooks that the module wiring fills.

#include "KernelTypes.h"

#include <cstdint>

namespace Norvane {

struct KernelGlobals;

enum VoiceState : uint32_t {
    kVoiceFree = 1,
    kVoiceStopped = 2,
    kVoiceReady = 3,
    kVoiceFinished = 4,
    kVoiceBegins = 5,
    kVoiceSounding = 6,
    kVoiceReleaseAsked = 7,
    kVoiceReleased = 8,
    kVoiceDelayedStart = 9,
    kVoiceDelayedDue = 10,
};

class Voice {
  public:
    virtual ~Voice() = default;
    virtual int32_t Process() { return 0; }

    uint32_t Index() const { return flags & 0x1F; }
    uint32_t Key() const { return (flags >> 5) & 0x7F; }
    uint32_t Velocity() const { return (flags >> 12) & 0x7F; }
    uint32_t ProgramIndex() const { return (flags >> 19) & 0x1F; }
    bool FreeBit() const { return (flags >> 24) & 1; }
    uint32_t State() const { return (flags >> 25) & 0xF; }
    bool Legato() const { return (flags >> 29) & 1; }

    void SetKey(uint32_t key) { flags = (flags & ~(0x7Fu << 5)) | (key & 0x7F) << 5; }
    void SetVelocity(uint32_t velocity) { flags = (flags & ~(0x7Fu << 12)) | (velocity & 0x7F) << 12; }
    void SetProgramIndex(uint32_t program) { flags = (flags & ~(0x1Fu << 19)) | (program & 0x1F) << 19; }
    void SetFreeBit(bool set) { flags = set ? flags | 1u << 24 : flags & ~(1u << 24); }
    void SetState(uint32_t state) { flags = (flags & ~(0xFu << 25)) | (state & 0xF) << 25; }
    void SetLegato(bool set) { flags = set ? flags | 1u << 29 : flags & ~(1u << 29); }

    // The voice's initial word: its number, no program, free, state 1.
    void Reset(uint32_t index)
    {
        flags = (index & 0x1F) | kNoProgram << 19 | 1u << 24 | kVoiceFree << 25;
        options = 0;
        blockCounter = 0;
    }

    // Starts the voice for a program: note and velocity, modules created and
    // initialised, state ready.
    int32_t Start(uint32_t note, uint32_t velocity, uint32_t programIndex, bool releaseOption, bool startOption);
    // Re-keys a voice that already belongs to a program; its modules keep their state.
    int32_t Restart(uint32_t note, uint32_t velocity, uint32_t programIndex, bool releaseOption);
    // Releases the modules: state stopped, free bit set, no program.
    void Stop();

    uint32_t flags = 0;
    uint32_t options = 0; // bit 16 release requested, bit 17 start option
    uint8_t deferredNote = 0;
    uint8_t deferredVelocity = 0;
    uint32_t blockCounter = 0;
    bool delayedStart = false;
    KernelGlobals* globals = nullptr;
    float* controlBuffer = nullptr;
    float* audioBuffer = nullptr;

  protected:
    virtual int32_t CreateModules() { return 0; }
    virtual int32_t InitModules(bool keepState) { return 0; }
    virtual void ReleaseModules() {}
};

} // namespace Norvane
