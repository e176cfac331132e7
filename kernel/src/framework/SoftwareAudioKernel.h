#pragma once
// The software audio kernel: programs, voices and the module patch over
// KernelBase. The framework processor drives it once per 32-sample block
// through ProcessBlock. Everything a block needs is built by the constructor
// and Initialise; ProcessBlock allocates nothing. A kernel whose Initialise
// failed marks itself failed: its blocks leave the outputs at zero and run no
// module.

#include "KernelBase.h"
#include "ModulePools.h"
#include "SharedBuffer.h"
#include "SignalPool.h"
#include "Wiring.h"

#include <cstdint>
#include <memory>

namespace Norvane {

struct KernelMidiPacket {
    uint8_t type = 18;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t reserved[4] = {};
};
static_assert(sizeof(KernelMidiPacket) == 8);

// What the framework processor hands to a block: its MIDI packets and output blocks of 32 samples.
struct KernelBlockRecord {
    KernelMidiPacket* packets = nullptr;
    int32_t packetCount = 0;
    float** outputs = nullptr;
    int32_t outputCount = 0;
};

// A voice with its own modules, taken from the pools when it starts.
class ModularVoice : public Voice {
  public:
    int32_t Process() override;
    Program* program = nullptr;
    KernelModule* modules[Wiring::kVoiceModules] = {};
    SignalItem* signals[kKernelConnectionCapacity] = {};

  protected:
    int32_t CreateModules() override;
    int32_t InitModules(bool keepState) override;
    void ReleaseModules() override;
};

class SoftwareAudioKernel : public KernelBase {
  public:
    explicit SoftwareAudioKernel(const KernelConfig& config = KernelConfig());
    ~SoftwareAudioKernel() override;

    void* AllocateOutgoing(uint32_t, uint32_t) override { return nullptr; }
    void EndOfBlockOutgoing() override {}
    void StartOfBlockOutgoing() override {}
    void ReleaseHook() override { Shutdown(); }
    int32_t Initialise() override;
    int32_t ProgramReady(uint32_t program, uint32_t flag, uint32_t data) override;
    int32_t KernelOperation() override { return 0; }
    void TransportStopHook() override {}
    void TransportContinueHook() override {}
    int32_t DrainMidiInput() override;
    Program* CreateProgram() override { return &mProgram; }
    void BlockStartHook() override {}
    void BlockMiddleHook() override {}
    void BlockEndHook() override {}
    int32_t SetUpGlobalModules() override { return 0; }
    void* GlobalModuleAtSlot(uint32_t) override { return nullptr; }
    int32_t HandleMessage(uint32_t word) override;
    int32_t SetUpProgramModules(uint32_t programIndex) override;
    int32_t ModuleSetupStep(uint32_t programIndex) override;
    int32_t CompleteConnectionChange(uint32_t word, const uint32_t* change) override;

    // Slots after those of KernelBase.
    virtual void CreateVoices();
    virtual void DeleteVoices() {}
    virtual void SpareOperation() {}
    // The output block of a channel (0 left, 1 right), or null.
    virtual float* OutputBlock(uint32_t channel);
    virtual int32_t ProcessBlock(KernelBlockRecord* record, bool realtime);
    virtual void RenderVoices();
    virtual void ProcessProgram(uint32_t stage);
    virtual void CollectOutputs(KernelBlockRecord& record);
    virtual void ExtendedMessage(uint32_t a, uint32_t b) {}
    virtual void ProcessMidiPackets(KernelMidiPacket* packets, int32_t& count);
    virtual void MidiEvent(const KernelMidiPacket& packet);

    // What the state step reports through the outgoing channel (slot 1):
    // a report number {code, block counter, 1} and a program that settled
    // running or idle {code, block counter}.
    static constexpr uint32_t kStateReportCode = 0x801DB;
    static constexpr uint32_t kSettledReportCode = 0x402DB;

    // Connection changes while the program plays: the module and signal arrays
    // of the program and of every voice follow the table.
    int32_t LiveAddConnection(const ModuleConnection& connection);
    int32_t LiveRemoveConnection(int32_t index);

    // Stops the program and voices and frees the pools; a derived kernel runs
    // it from its own destructor, while its program still exists.
    void Shutdown(bool stopProgram = true);
    // Links (newState bit 0 set) or unlinks the program's two shared signals
    // when bit 0 differs from oldState: 2 after linking, 0 otherwise, -1 on failure.
    int32_t LinkSharedSignals(uint32_t newState, uint32_t oldState);
    bool Failed() const { return mFailed; }
    void SetSuspended(bool suspended) { mSuspended = suspended; }
    bool Suspended() const { return mSuspended; }
    void SetRenderOff(bool off) { mRenderOff = off; }
    void SetChannelFilter(int32_t channel) { mChannelFilter = channel; }
    uint32_t ChangeFlags() const { return mChangeFlags; }
    Program& MainProgram() { return mPrograms[0] ? *mPrograms[0] : mProgram; }
    DelayMemory& Delay() { return *mDelayMemory; }
    SignalPool& Signals() { return *mSignalPool; }
    SharedBuffer& Shared() { return *mSharedBuffer; }

  protected:
    void ReportStateStep(bool report, bool settled);
    void RemapProgramModules(const int8_t* remap, int previousVoiceModules);
    void RemapVoiceModules(ModularVoice& voice, const int8_t* remap);
    bool PlaysProgram(const ModularVoice& voice) const;

    Program mProgram;
    bool mWholePreset = true;
    bool mFailed = false;
    bool mShutDown = false;
    bool mSuspended = false;
    bool mRenderOff = false;
    int32_t mChannelFilter = 0;
    uint32_t mChangeFlags = 0;
    std::unique_ptr<DelayMemory> mDelayMemory;
    std::unique_ptr<SignalPool> mSignalPool;
    std::unique_ptr<ModuleInstancePools> mInstancePools;
    std::unique_ptr<SharedBuffer> mSharedBuffer;
    ModularVoice mModularVoices[kKernelMaxVoices];
};

} // namespace Norvane
