#pragma once
// A program: one patch loaded into the kernel, with its connection table, its
// note list and its controller inputs. This base holds what the kernel core
// reads and writes; starting, processing and stopping its modules are the
// virtual operations that the module wiring fills.

#include "ConnectionManager.h"
#include "NoteList.h"
#include "SignalPool.h"

#include <cstdint>

namespace Norvane {

struct KernelGlobals;
struct KernelModule;

// Resource needs of a program beyond its voices (signal items and module
// instances), reserved by the kernel when the program gets ready.
struct ResourceNeeds {
    uint16_t counts[3] = {};
};

class Program {
  public:
    static constexpr uint32_t kFlagStopped = 1u << 8;
    static constexpr uint32_t kFlagRunning = 1u << 9;
    static constexpr uint32_t kFlagFading = 1u << 10;

    explicit Program(const SlotCatalogue& catalogue = TineSlotCatalogue());
    virtual ~Program() = default;

    virtual void OnInitialised(uint32_t programIndex) {}
    // Creates the program's modules, binds their signals and initialises them.
    virtual int32_t Start();
    virtual void OnStarted() {}
    virtual void OnStopping(uint32_t programIndex) {}
    virtual void GetInputBuffers(float** left, float** right) { *left = *right = nullptr; }
    virtual void GetOutputBuffers(float** left, float** right)
    {
        *left = outputLeft;
        *right = outputRight;
    }
    virtual int32_t Query() { return 0; }
    virtual void AddResourceNeeds(uint32_t kind, ResourceNeeds& needs) {}
    // Processes the program modules of one stage; stage 1 applies the fade,
    // stage 0 runs the performance module's per-block update.
    virtual int32_t Process(uint32_t stage);
    // Releases the program's modules; nothing when the program is not running.
    void Stop(uint32_t programIndex);
    // Loads the connection table from the program block (count records at
    // byte 600), sorted by key, rebuilds and recounts the fans. True when the rebuild succeeded.
    bool RefreshConnections(int32_t count);
    // Fan-in and fan-out counts of the module blocks below slot 19 from the table.
    int32_t RecountFans();
    // Moves the manager's table into connectionTable when it reads it from
    // elsewhere (the slot-9 record of the module area, where loads decode), so
    // that clearing or swapping the area leaves the running table alone.
    void KeepConnections();
    // The program's parameter block of a slot (program slots 0-18).
    uint8_t* SlotBlock(uint32_t slot) const;
    // A notification with one integer; all notes off passes 0.
    virtual void Notify(int32_t value) {}
    // The program's module of a slot, null when the slot holds none.
    virtual void* GetModuleAtSlot(uint32_t slot);

    // Inputs of the performance module, called by the kernel's MIDI handling.
    // The base keeps the controller bytes and hands each applied value to
    // ApplyPerformanceInput.
    enum PerformanceInput { kModulation = 0, kFoot = 1, kPairStep = 2, kBend = 3, kPressure = 4, kSlotEight = 5 };
    void ControlChange(uint32_t controller, uint32_t value);
    virtual void ApplyPerformanceInput(PerformanceInput input, double value) {}
    virtual void PolyPressure(uint32_t key, float value) {}
    // Whether the performance module (slot 8) is there and takes inputs.
    virtual bool PerformanceInputsEnabled() const { return false; }

    void Init(uint32_t programIndex, KernelGlobals* kernelGlobals);
    uint32_t ProgramIndex() const { return flags & 0xF; }

    uint32_t flags = 0;
    uint8_t optionByte = 0;
    ModuleManager manager;
    NoteList notes;
    float fadeGain = 1.0f;
    float channelPressure = -0.5f;
    KernelGlobals* globals = nullptr;
    uint8_t controllerMsb[3] = {};
    uint8_t controllerLsb[3] = {};
    uint8_t halfReceived = 0; // bit 1 MSB of the CC 16/48 pair, bit 2 its LSB

    static constexpr int kModules = 18;
    static constexpr int kFixed = 5;
    // The program's working module area (the kernel's program block).
    uint8_t* programBlock = nullptr;
    // Where the program block keeps its back reference to the program.
    static constexpr uint32_t kBackReferenceOffset = 592;
    void WriteBackReference();
    // The program's own connection table, the one its manager reads.
    ModuleConnection connectionTable[kKernelConnectionCapacity];
    KernelModule* modules[kModules] = {};
    SignalItem* signals[kKernelConnectionCapacity] = {};
    // Modules the instrument program owns itself, null-terminated.
    KernelModule* fixedModules[kFixed + 1] = {};
    KernelModule* fixedCopy[kFixed + 1] = {};
    // The program's two shared signals: pool items while the program is set
    // up, else both read the shared silent block.
    SignalItem* sharedItems[2] = {};
    const float* sharedSignals[2] = {};
    alignas(16) float outputLeft[kKernelBlockFrames] = {};
    alignas(16) float outputRight[kKernelBlockFrames] = {};
};

} // namespace Norvane
