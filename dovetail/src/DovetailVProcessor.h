#pragma once
// The west-coast synthesizer behind the processor interface: one engine held
// by value, its parameters, data parameters and MIDI, one engine run per
// block, and the output parameters and data packets handed back.
#include "Dovetail.h"
#include "DovetailInspection.h"

#include <Processor/IProcessor.h>

#include <cstdint>

namespace Norvane::Processor {

class DovetailVProcessorFactory : public IProcessorFactory {
  public:
    DovetailVProcessorFactory();
    uint32_t GetVersion() override { return kInterfaceVersion; }
    // Null when the engine cannot be built (memory, worker thread).
    IProcessor* CreateProcessor() override;
};

class DovetailVProcessor : public IProcessor_V3, public IDovetailInspection, public IProcessorRest {
  public:
    static constexpr uint32_t kOutputDataCapacity = 64;
    static constexpr uint32_t kMaxMidiEvents = DovetailEngine::EngineMidiQueue::kMaxEvents;
    static constexpr float kMinSampleRate = 44100.0f;
    static constexpr float kMaxSampleRate = 192000.0f;
    // Longest wait of an offline block for the worker's preparation.
    static constexpr int kOfflineWaitMs = 5000;

    DovetailVProcessor();
    ~DovetailVProcessor() override;

    // IProcessor
    bool Process(ProcessData_V3* data) override;
    bool Setup(float* sampleRate) override;
    bool Initialize(IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void* buffer, uint64_t* size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override;
    // IProcessor_V2
    uint32_t GetVersion() override { return kInterfaceVersion; }
    uint32_t GetParameterCount() override { return DovetailEngine::kProcessorParameterCount; }
    bool ProcessMidiEvent(const NorvaneMIDIPacket* packet) override;
    bool Reset() override;
    bool Release() override;
    // IProcessor_V3
    bool BeginBlock() override;
    bool EndParameterChanges() override;
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(NorvaneMIDIPacket** list, int32_t* count) override;
    uint32_t GetBlockSize(float sampleRate) override;
    bool ProcessBlock(ProcessData_V3* data) override;
    // IProcessorRest
    bool IsResting() override;
    void SkipBlock(const ProcessData_V3* data) override;
    // IDovetailInspection
    uint32_t GetExecutionOrder(int32_t* kinds, uint32_t capacity) override;
    uint32_t GetOrderComputationCount() override;

    DovetailEngine::Dovetail& GetEngine() { return mEngine; }
    bool IsReady() const { return mReady; }
    float GetSampleRate() const { return mSampleRate; }

  private:
    void AppendOutputData(uint32_t id, uint64_t size, const uint8_t* data);
    // Runs the engine over the block in pieces that start at the frames of
    // its MIDI events (one run when they all sit at its start).
    bool ProcessAtEventFrames(dsp::BlockContext& block);
    // The engine's block record for a host record (outputs and inputs aside).
    static void FillBlock(const ProcessData_V3& data, dsp::BlockContext& block);

    uint64_t mOutDataCount = 0;
    ParamDataPacket mOutData[kOutputDataCapacity];
    uint8_t mGravityState[DovetailEngine::kGravityStateSize] = {};
    DovetailEngine::EngineMidiQueue mMidiQueue;
    // The frame of each queued event within the block.
    uint32_t mMidiOffsets[kMaxMidiEvents] = {};
    DovetailEngine::EngineMidiQueue mPieceQueue;
    DovetailEngine::Dovetail mEngine;
    bool mReady = false;
    char mToolTipText[DovetailEngine::kToolTipTextSize] = {};
    bool mToolTipPending = false;
    // The rate of the last accepted Setup (44100 Hz before): Reset keeps it.
    float mSampleRate = kMinSampleRate;
};

} // namespace Norvane::Processor
