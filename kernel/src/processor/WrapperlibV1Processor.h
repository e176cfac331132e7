#pragma once
// The framework processor: adapts a software audio kernel of the older
// processor generation to the processor interface. Parameter changes go
// through the product-to-kernel mapper, MIDI packets become kernel events,
// the kernel runs once per 32-frame block, and the state is one chunk of the
// raw host and internal values. An instrument class derives from it, builds
// the descriptors, the mapper and the kernel, and sets the three pointers.
//
// Threads: no lock of its own. The host's slot handler keeps state loads,
// set-up and reset away from the audio block.
//
// Resting: the processor answers the host's rest questions for its kernel.
// It rests when no event waits for the next block and the instrument says
// its kernel rests; a skipped block takes the record's tempo and rate as a
// run one does, then the instrument's skipped kernel block.

#include "AudioThreadIOCommunicator.h"
#include "Processor/IProcessor.h"
#include "SoftwareAudioKernel.h"

#include <cstdint>
#include <memory>

namespace Norvane::Processor {

class BaseParameterDescriptors;
class BaseProduct2KelmParamMapper;

using KernelEvent = Norvane::KernelMidiPacket;

struct KernelEventList {
    static constexpr int32_t kCapacity = 1024;
    KernelEventList();
    KernelEventList(const KernelEventList&) = delete;
    KernelEventList& operator=(const KernelEventList&) = delete;
    // False (and nothing stored) when the list is full.
    bool Append(uint8_t status, uint8_t data1, uint8_t data2);
    void Clear();

    std::unique_ptr<KernelEvent[]> events;
    int32_t count = 0;
    int32_t capacity = kCapacity;
};

// What differs between the products that use this class.
struct WrapperlibV1Layout {
    uint32_t hostCount = 88;
    uint32_t internalCount = 147;
    uint32_t panicId = 86;
    uint32_t presetLoadingId = 106;
    // Internal ids from the first one up to this one are read back; the rest read 0.
    uint32_t lastReadableInternalId = 105;
    // Where the processor's read-only resources lie, under the data root.
    // Null: the processor adds no resource folder and loads no log configuration.
    const char* resourcesFolder = "Norvane/Corvell V/resources";
    // Above the table's last id: no parameter raises the preset-loading handshake.
    static constexpr uint32_t kNoPresetLoading = 0xFFFFFFFFu;

    uint32_t ParameterCount() const { return hostCount + internalCount; }
    uint32_t StateBytes() const { return 32 + 4 * ParameterCount(); }
};

class WrapperlibV1Processor : public IProcessor_V3, public IProcessorRest {
  public:
    static constexpr uint32_t kBlockFrames = 32;
    static constexpr uint32_t kMaxStateBlockBytes = 100000;

    explicit WrapperlibV1Processor(const WrapperlibV1Layout& layout = WrapperlibV1Layout());
    ~WrapperlibV1Processor() override;

    bool Process(ProcessData_V3*) override { return false; }
    bool Setup(float* sampleRate) override;
    bool Initialize(IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override { return Release(); }
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void* buffer, uint64_t* size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return true; }
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    uint32_t GetVersion() override { return kInterfaceVersion; }
    uint32_t GetParameterCount() override { return mLayout.ParameterCount(); }
    bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) override;
    bool Reset() override { return true; }
    bool Release() override { return true; }
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count) override;
    uint32_t GetBlockSize(float) override { return kBlockFrames; }
    bool ProcessBlock(ProcessData_V3* data) override;
    // 28: a message the kernel forwards through the communicator.
    virtual bool ReceiveKernelMessage(const uint8_t* message) = 0;

    // Declared after slot 28, which they must not move.
    bool IsResting() override;
    void SkipBlock(const ProcessData_V3* data) override;

    // Starts the kernel's program: message 33 with program byte 0x80, then
    // message 35 (program ready) with program byte 0x81.
    void StartKernel(SpecifiedAudioThreadIOCommunicator& communicator, SoftwareAudioKernel* kernel);

    SpecifiedAudioThreadIOCommunicator& Communicator() { return mCommunicator; }
    const KernelEventList& Events() const { return mEvents; }
    bool OutputPending() const { return mOutputPending; }
    const WrapperlibV1Layout& Layout() const { return mLayout; }
    // Live processors of this library.
    static int LiveCount();

  protected:
    void ClearOutputPending() { mOutputPending = false; }
    // Whether the instrument's kernel, given no event, would write only
    // silence in its next block (false: never skipped).
    virtual bool KernelResting() { return false; }
    // The kernel's skipped block: whatever keeps time in it moves on.
    virtual void SkipKernelBlock(bool) {}

    WrapperlibV1Layout mLayout;
    SpecifiedAudioThreadIOCommunicator mCommunicator;
    bool mOutputPending = false;
    BaseParameterDescriptors* mDescriptors = nullptr;
    BaseProduct2KelmParamMapper* mMapper = nullptr;
    SoftwareAudioKernel* mKernel = nullptr;
    KernelEventList mEvents;

  private:
    bool SetParameterUnchecked(uint32_t id, float value);
};

} // namespace Norvane::Processor
