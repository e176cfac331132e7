#pragma once
// The expander synth's processor: a thin adapter from the processor
// interface to the expander kernel. It owns the parameter table, the
// preset generator, the kernel with its modules, and the product mapper
// over the parameter store; it queues MIDI for the kernel, runs one
// 32-frame kernel block per call, keeps the 4,788-byte state chunk and hands
// the kernel's notices to the host as output parameters.
#include "Processor/IProcessor.h"
#include "Quillon2KelmParamMapper.h"
#include "QuillonKelmPresetGenerator.h"
#include "QuillonParameterDescriptors.h"
#include "QuillonSoftwareAudioKernel.h"
#include "WrapperlibV1Processor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Norvane::Quillon {

using Processor::IProcessor;
using Processor::IProcessorFactory;
using Processor::ParamDataPacket;
using Processor::ParameterPacket;
using Processor::ParamInfo;
using Processor::ProcessData_V3;

class CastorQuillonProcessor : public Processor::WrapperlibV1Processor, public Processor::IProcessorSkipRuns {
  public:
    static constexpr uint32_t kParameterCount = 364;
    static constexpr uint32_t kHostCount = 162;
    static constexpr uint32_t kStateBytes = 4788;
    static constexpr uint32_t kFloatBlockBytes = 4 * kHostCount;
    static constexpr uint32_t kDataBlockBytes = 4108;
    static constexpr uint32_t kProgramTriggerId = 168;
    static constexpr uint32_t kFirstBoardId = 224;
    static constexpr uint32_t kTooltipTextId = 361;
    static constexpr uint32_t kTooltipUpdateId = 362;
    static constexpr uint32_t kPresetLoadingId = 363;
    static constexpr uint32_t kPanicId = 160;
    static constexpr int32_t kQueueCapacity = 256;
    static constexpr uint32_t kReplyBytes = 256;
    static const Processor::WrapperlibV1Layout kLayout;

    CastorQuillonProcessor();
    ~CastorQuillonProcessor() override;

    bool Setup(float* sampleRate) override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void* buffer, uint64_t* size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override;
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool ProcessMidiEvent(const Processor::NorvaneMIDIPacket* packet) override;
    bool ProcessBlock(ProcessData_V3* data) override;
    // The block as run, its output copied nowhere, the kernel told that it
    // rests (its settled stages leave their samples out) unless the block
    // brings a rate or a seed. A run of whole kernel blocks (up to
    // GetSkipRunFrames) is skipped as the same blocks one by one would be.
    void SkipBlock(const ProcessData_V3* data) override;
    uint32_t GetSkipRunFrames() override { return Processor::kMaxBlockFrames; }
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override;
    bool ReceiveKernelMessage(const uint8_t* message) override;
    bool InterceptParameter(uint32_t id, float value);

    QuillonSoftwareAudioKernel* Kernel() const { return mQKernel.get(); }
    Quillon2KelmParamMapper* Mapper() const { return mQMapper.get(); }
    int32_t QueuedOutputs() const { return mQueueCount; }

  protected:
    // The kernel rests, nothing waits for it, and its output has been silent
    // since the last event for longer than its output stage (and the chorus,
    // when heard) holds anything.
    bool KernelResting() override;

  private:
    // Frames of silent output, after the last event, before the processor rests.
    static constexpr int32_t kQuietFrames = 4096;
    // The block: rate, seed, messages, the kernel's block into outputs.
    bool Run(const ProcessData_V3& data, float* const* outputs, uint32_t outputCount, bool skipped = false);

    struct KernelHost : QuillonKernelHost {
        CastorQuillonProcessor* owner = nullptr;
        void PostNotification(const uint32_t* words, uint32_t bytes) override;
    };
    void Queue(uint32_t id, float value);
    bool SetParameterUnguarded(uint32_t id, float value);
    bool ApplyState(const uint8_t* floats, const uint8_t* data, uint32_t dataBytes);

    ParameterDescriptors_Quillon mTable;
    QuillonKelmPresetGenerator mPresetGenerator;
    KernelHost mKernelHost;
    std::unique_ptr<QuillonSoftwareAudioKernel> mQKernel;
    std::unique_ptr<Quillon2KelmParamMapper> mQMapper;
    ParameterPacket mQueue[kQueueCapacity];
    int32_t mQueueCount = 0;
    bool mParametersPending = false;
    int32_t mLastLit = -1;
    ParamDataPacket mReplyPacket;
    uint8_t mReply[kReplyBytes] = {};
    bool mDataPending = false;
    // Messages the mapper had sent by the end of the last block.
    uint32_t mSentAtLastBlock = 0;
    // A seed a restored state brings, taken by the next block (0: none).
    std::atomic<uint32_t> mPendingSeed{0};
    // Frames the program's output has stayed silent since the last event.
    int32_t mOutputQuietFrames = 0;
    // Whether the program's output buffers held only zeros when last looked
    // at: which buffers they were and how many writes they had had.
    bool mOutputSilent = false;
    bool mSilenceKnown = false;
    const float* mSilenceLeft = nullptr;
    const float* mSilenceRight = nullptr;
    uint32_t mSilenceWrites = 0;
};

class CastorQuillonProcessorFactory : public IProcessorFactory {
  public:
    CastorQuillonProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "CastorQuillon") {}
    uint32_t GetVersion() override { return 3; }
    IProcessor* CreateProcessor() override;
};

} // namespace Norvane::Quillon
