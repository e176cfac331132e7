#pragma once
// The kernel-wide record: sample rate and the values derived from it, tempo,
// error status word, fatal flag, block counter, voice map and pressures, the
// controller values of messages 36 and 69, the voice pool, the module table
// and the shared silent block that unconnected inputs read.

#include "KernelTypes.h"
#include "ProgramImage.h"
#include "VoicePool.h"

#include <cstdint>

namespace Norvane {

class KernelBase;
class SignalPool;
struct ModuleInstancePools;
class SharedBuffer;
class DelayMemory;

// The module table: the working global block (records of the global slots)
// and the working program module area, both read by the audio side.
struct KernelModuleTable {
    static constexpr int kGlobalBlockBytes = 176;
    static constexpr int kProgramAreaBytes = 3000;
    alignas(16) uint8_t globalBlock[kGlobalBlockBytes] = {};
    alignas(16) uint8_t programArea[kProgramAreaBytes] = {};
};

struct KernelGlobals {
    KernelGlobals();
    KernelGlobals(const KernelGlobals&) = delete;
    KernelGlobals& operator=(const KernelGlobals&) = delete;
    virtual ~KernelGlobals() = default;
    // The addresses of the last three 32-bit cells.
    virtual uint32_t* Cell0() { return &cells[0]; }
    virtual uint32_t* Cell1() { return &cells[1]; }
    virtual uint32_t* Cell2() { return &cells[2]; }

    void Fail(uint32_t code) { errorStatus = code; }
    void SetSampleRate(float rate);

    int32_t fatal = 0;
    uint32_t errorStatus = 0;
    float tempo = 120.0f;
    float sampleRate = 0.0f;
    float samplePeriod = 0.0f;
    float millisecondsPerSample = 0.0f;
    float blockSeconds = 0.0f;
    float blocksPerSecond = 0.0f;
    int32_t blockCounter = 0;
    int64_t blockMicroseconds = 0;
    int32_t voiceCount = kKernelMaxVoices;
    int32_t voiceProgram[kKernelMaxVoices];
    float voicePressure[kKernelMaxVoices];
    // The smoothed copy of each voice's pressure that the performance module keeps.
    float voiceSmoothed[kKernelMaxVoices];
    float programControllers[2][3] = {};
    float globalController = 0.0f;
    // Settings the global module blocks hand on: the kernel's mode (1: shared
    // program), the transpose of the type-10 block and the two words of the
    // kernel settings block (type 65).
    int32_t sharedMode = 0;
    float globalTranspose = 0.0f;
    uint32_t kernelSettingsWord = 0;
    uint32_t kernelSettingsWord8 = 0;
    // Resource usage kept by the module memory (blocks in use) and the module
    // instance pools, as the resource snapshot reads them.
    uint16_t delayBlocksInUse[2] = {};
    uint16_t poolInUse[3] = {};
    VoicePool voicePool;
    KernelModuleTable moduleTable;
    // The banks behind the working pair of the module table.
    ProgramImage image{moduleTable.globalBlock, moduleTable.programArea};
    alignas(16) float silentBlock[kKernelBlockFrames] = {};
    KernelBase* kernel = nullptr;
    // The pools of the module layer, set by the software audio kernel's Initialise.
    SignalPool* signalPool = nullptr;
    ModuleInstancePools* instancePools = nullptr;
    SharedBuffer* sharedBuffer = nullptr;
    DelayMemory* delayMemory = nullptr;
    // Set while a block is being abandoned after a failure.
    bool aborting = false;
    uint32_t cells[3] = {};
};

} // namespace Norvane
