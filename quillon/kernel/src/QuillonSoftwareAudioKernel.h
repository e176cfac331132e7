#pragma once
// The expander synth's software audio kernel: the framework's kernel base
// (message ring, MIDI intake, sustain queue, part states, note assignment and
// voice allocation) configured with this revision's capacities, over its own
// catalogue, pools, delay memory, one QuillonProgram and 32 QuillonVoices.
// Everything a block needs is built at construction; ProcessKernelBlock
// allocates nothing, takes no lock and runs 32 frames.

#include "KernelBase.h"
#include "QuillonGlobals.h"
#include "QuillonPools.h"
#include "QuillonProgram.h"
#include "QuillonVoice.h"
#include "SoftwareAudioKernel.h"

#include <cstdint>
#include <memory>

namespace Norvane::Quillon {

// The processor side that the kernel notifies (the audio-thread communicator).
class QuillonKernelHost {
  public:
    virtual ~QuillonKernelHost() = default;
    // A note notification of `bytes` bytes; posted on the audio thread.
    virtual void PostNotification(const uint32_t* words, uint32_t bytes) = 0;
    // The constructor stores the kernel back into its host.
    virtual void SetKernel(class QuillonSoftwareAudioKernel* kernel) {}
};

struct QuillonKernelOptions {
    size_t moduleMemoryBytes = 8192000;
};

class QuillonSoftwareAudioKernel : public KernelBase {
  public:
    static constexpr uint32_t kRingWords = 0x80000;
    static constexpr uint32_t kChangeReportConnection = 0x20000;
    enum Setting { kChorusOn = 0, kOverdriveOn = 1, kDelayOn = 2, kSustain = 3, kMidiChannel = 4, kRenderOff = 5 };

    static KernelConfig Config();
    explicit QuillonSoftwareAudioKernel(QuillonKernelHost* host = nullptr,
                                        const QuillonKernelOptions& options = QuillonKernelOptions());
    ~QuillonSoftwareAudioKernel() override;

    // Builds the stores, voices and program; 0, or -1 with one of the three
    // texts printed and the kernel left failed (it then renders silence).
    int32_t PostConstruct();
    // Throws std::runtime_error "Unknown error in SoftwareAudioKernel PreDestruct" on a failure.
    void PreDestruct();

    // One block of 32 frames; no record: messages and states only.
    // `resting`: a block the host skipped while the kernel rests (see
    // QuillonProgram::ProcessPhase); its outputs are not heard.
    int32_t ProcessKernelBlock(KernelBlockRecord* record, bool resting = false);
    int32_t AssignNote(uint32_t word, uint32_t program);
    int32_t MustDeferMessage(uint32_t word) const;
    void WriteGlobalModuleHeaders();
    int32_t ApplyKernelMessage(uint32_t header);
    int32_t SetKernelSetting(uint32_t number, uint32_t value);
    void HandleMidiMessage(const KernelMidiPacket& packet);
    const float* GetProgramOutputBuffers(uint32_t channel) const;
    int32_t DispatchVoices();
    void ReleaseFinishedVoices() { StepVoices(); }
    int32_t TransferInputEvents();
    // Appends a word to the input event queue; false (0x4F0053) when full.
    bool AppendInputEvent(uint32_t word);

    // Live changes of the running program's table; the voices follow.
    int32_t AddConnectionLive(const ModuleConnection& descriptor, uint8_t position = 255);
    int32_t RemoveConnectionLive(int32_t index);

    QuillonKernelGlobals& QGlobals() { return mQGlobals; }
    QuillonProgram& MainProgram() { return mProgram; }
    QuillonVoice& VoiceRef(uint32_t v) { return mQuillonVoices[v & 31]; }
    QuillonModulePools& Pools() { return *mPools; }
    QuillonSignalPool& Signals() { return *mSignals; }
    QuillonDelayMemory& DelayMemory() { return *mDelay; }
    bool Failed() const { return mFailed; }
    // The part runs and takes notes: active, in its running state, unmuted.
    bool Playing() const { return ProgramActive(0) && ProgramState(0) == 11 && !Holding(); }
    bool RenderOff() const { return mRenderOff; }
    uint32_t ReceiveChannel() const { return mReceiveChannel; }
    uint32_t ChangeReport() const { return mChangeReport; }
    bool GlobalHeadersPending() const { return mGlobalHeadersPending; }
    float* Bus(uint32_t channel) { return mBus[channel & 1]; }
    // True when no voice plays or waits to, no note is held or waits, the
    // arpeggiator holds nothing, no message waits and the delay is switched
    // off and faded out (its idle blocks heard as 0): with an output silent
    // for longer than the chorus's line (when it is heard) a block then has
    // nothing left to sound.
    bool Resting();
    // The chorus is switched on or still fading out.
    bool ChorusHeard() const;
    // Frames of the chorus's lines: the longest it holds a sound.
    static constexpr int32_t kChorusLineFrames = 8192;

    // Framework slots.
    void* AllocateOutgoing(uint32_t, uint32_t) override { return nullptr; }
    void EndOfBlockOutgoing() override {}
    void StartOfBlockOutgoing() override {}
    int32_t HandleNote(uint32_t word, int32_t unused) override;
    int32_t AcceptMessage(uint32_t word) override { return MustDeferMessage(word); }
    int32_t ProgramReady(uint32_t program, uint32_t flag, uint32_t data) override;
    int32_t KernelOperation() override { return 0; }
    void TransportStopHook() override {}
    void TransportContinueHook() override {}
    int32_t DrainMidiInput() override { return TransferInputEvents(); }
    Program* CreateProgram() override { return &mProgram; }
    void BlockStartHook() override {}
    void BlockMiddleHook() override {}
    void BlockEndHook() override {}
    int32_t SetUpGlobalModules() override
    {
        WriteGlobalModuleHeaders();
        return 0;
    }
    void* GlobalModuleAtSlot(uint32_t) override { return nullptr; }
    int32_t HandleMessage(uint32_t word) override { return ApplyKernelMessage(word); }
    int32_t ConnectionValueChange(uint32_t operation, uint32_t index, uint32_t value, uint32_t data1) override;
    int32_t LoadModuleBlock(uint32_t scope, uint32_t id, const uint32_t* words, uint32_t byteCount) override;
    int32_t WriteModuleData(uint32_t word, uint32_t payload, const uint32_t* data, uint32_t byteCount,
                            bool direct) override;
    int32_t ModuleSetupStep(uint32_t programIndex) override;
    int32_t ApplyModuleParameters(uint32_t word, const uint32_t* payload, uint32_t count) override;
    int32_t SetUpProgramModules(uint32_t programIndex) override;
    void ModuleSampleRateHook(uint32_t slot, void* module) override;
    int32_t CompleteConnectionChange(uint32_t word, const uint32_t* change) override;
    ProgramSettings ReadProgramSettings(uint32_t programIndex) const override;

  private:
    int32_t FollowSchedule(const int8_t* previousOrder, int previousVoiceCount, int previousProgramCount);
    void AdjustConnectionCounts(const ModuleConnection& connection, int delta);
    void ProcessVoices();
    void CopyProgramOutputs(KernelBlockRecord& record);
    void ReleaseArpeggiatorEvents();
    // The arpeggiator just switched on takes the notes still held.
    void RefeedArpeggiator();
    void ApplyModuleSideEffects(uint32_t kind, uint32_t index, uint32_t oldValue, uint32_t value);

    QuillonKernelGlobals mQGlobals;
    QuillonKernelOptions mOptions;
    QuillonKernelHost* mHost = nullptr;
    std::unique_ptr<std::byte[]> mModuleMemory;
    std::unique_ptr<QuillonSignalPool> mSignals;
    std::unique_ptr<QuillonModulePools> mPools;
    std::unique_ptr<QuillonDelayMemory> mDelay;
    std::unique_ptr<float[]> mVoiceArrays;
    QuillonProgram mProgram;
    QuillonVoice mQuillonVoices[kKernelMaxVoices];
    alignas(16) float mBus[2][kKernelBlockFrames] = {};
    alignas(16) float mSilent[kKernelBlockFrames] = {};
    uint32_t mReceiveChannel = 0;
    bool mRenderOff = false;
    bool mGlobalHeadersPending = true;
    bool mFailed = false;
    bool mDestroyed = false;
    uint32_t mChangeReport = 0;
    uint32_t mPackedCount = 0;
    // Resting found no voice playing or due, and only resting blocks ran
    // since: none can have started, so the voices need not be looked at.
    bool mVoicesQuiet = false;
};

} // namespace Norvane::Quillon
