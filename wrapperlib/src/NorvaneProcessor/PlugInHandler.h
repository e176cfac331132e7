#pragma once
// One engine instance in one slot: owns the engine, initializes it and reads
// its parameter table, guards processing against termination, routes blocks
// straight to the engine (level 1) or through the rebufferizer (levels 2 and
// 3), converts discrete values between host and engine form, and serves the
// engine as its IProcessorHandler.
#include "NorvaneProcessor/Rebufferizer.h"
#include "Params/ParamDescriptor.h"

#include <Processor/IProcessor.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::WrapperLib {

// The parts of a parameter descriptor that packet building and the discrete
// scalings read.
struct ParamScaling {
    std::string_view mName = {};
    bool mDiscrete = false;
    size_t mItemCount = 0;                                  // host values of a discrete parameter
    std::span<const int32_t> mDiscreteProcessorValues = {}; // engine value of each item
    int32_t mEngineParamId = -1;                            // bound engine parameter id
};

// The scaling view of a descriptor; it refers to the descriptor's own storage.
ParamScaling ParamScalingOf(const ParamDescriptor& desc);

// Interface level of an engine: 0 without engine, 1 when it is not an
// IProcessor_V2, otherwise the level its information record reports.
uint32_t GetInterfaceLevel(Processor::IProcessor* engine);

// The host's copy of an engine's information record: all six fields for
// engines of level 2 and above outside legacy-information mode, otherwise
// only the first three.
Processor::ProcessorInfo GetProcessorInfo(Processor::IProcessor* engine, bool legacyInfo);

// What the host keeps of one engine parameter record: the fields of
// Processor::ParamInfo, with the name in a string of its own length instead
// of the record's fixed 256 bytes (engines report tens of thousands).
struct EngineParamInfo {
    EngineParamInfo() = default;
    explicit EngineParamInfo(const Processor::ParamInfo& info);
    // The same as the record, name included (read up to its terminator).
    bool Matches(const Processor::ParamInfo& info) const;

    std::string mName; // empty = unusable parameter
    float mMin = 0.0f;
    float mMax = 1.0f;
    uint32_t mValuesNb = 0;
    int32_t mKind = 0;
    uint32_t mType = Processor::ParamInfo::kType_Float;
    uint64_t mDataSize = 0;
};

// The parameter table an engine reports, by id and by name. Every instance of
// one engine reports the same table, so instances share one copy.
struct EngineParamTable {
    std::map<uint32_t, EngineParamInfo> mInfos;
    std::map<std::string, uint32_t> mIds;
    // The ids in the order the engine reported them.
    std::vector<uint32_t> mOrder;
    // No id was reported twice: only then is the table shared.
    bool mShareable = true;
};

class PlugInHandler : public Processor::IProcessorHandler {
  public:
    // Creates the engine from the factory (none without factory). Not initialized.
    PlugInHandler(const std::string& name, Processor::IProcessorFactory* factory);
    ~PlugInHandler() override;
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // IProcessorHandler, called by the engine.
    void Log(const char* text, int32_t type) override;
    // Writes the bytes, whole and in binary, to a new uniquely named file in
    // the product's "tmp" folder.
    void DumpBinary(const uint8_t* data, uint64_t size) override;

    // Audio thread. Never waits: a handler whose termination or state load
    // holds the lock skips the block.
    virtual bool Process(Processor::ProcessData_V3* record);
    // Audio thread, after Process: the block wrote nothing but zeros to the
    // record's outputs and feedback channels, because its engine rested.
    bool WroteSilence() const { return mWroteSilence; }
    // Audio thread, before Process: the record's inputs hold only zeros.
    // Both hints hold for the next Process call only.
    void SetInputsSilent() { mInputsSilentHint = true; }
    // Audio thread, before Process: the record's outputs hold only zeros.
    void SetOutputsZero() { mOutputsZeroHint = true; }
    // Engine blocks skipped because the engine rested, since Initialize.
    uint64_t GetSkippedBlocks() const { return mRebufferizer.GetSkippedBlocks(); }
    virtual bool SetupProcessing(float* sampleRate);
    // Control thread, no block running: the values gathered for the engine
    // block still open are dropped (Rebufferizer::DropParameterPackets).
    void DropPendingParameters();
    virtual bool Initialize(bool legacyInfo);
    // Waits for a block in progress to end.
    virtual bool Terminate();
    // Waits for a block in progress to end, like Terminate: the engine's own
    // state load is covered by no hold of the processor.
    virtual bool SetState(const void* data, uint64_t size);
    virtual bool GetState(void** buffer, uint64_t* size);
    virtual bool SetParameter(uint32_t id, float value);
    virtual bool GetParameter(uint32_t id, float* value);
    virtual bool SetParameterData(uint32_t id, const void* data, uint32_t* size);
    virtual bool GetParameterData(uint32_t id, void* buffer, uint32_t* size);
    virtual const Processor::ProcessorInfo& GetProcessorInfo() const { return mProcessorInfo; }

    // Packet for a normalized host value; discrete values are scaled to the
    // engine's form. Audio thread safe.
    bool CreateParameterPacket(const ParamScaling& desc, float value, Processor::ParameterPacket& packet) const;
    // Discrete host value (0..1) to engine value.
    bool ScaleParamValueToIProcessor(const ParamScaling& desc, float value, const EngineParamInfo& paraminfo,
                                     float& result) const;
    // Engine value back to the normalized host value.
    float ScaleIProcessorValueToParam(const ParamScaling& desc, float engineValue) const;

    bool CreateParameterPacket(const ParamDescriptor& desc, float value, Processor::ParameterPacket& packet) const
    {
        return CreateParameterPacket(ParamScalingOf(desc), value, packet);
    }
    bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value, const EngineParamInfo& paraminfo,
                                     float& result) const
    {
        return ScaleParamValueToIProcessor(ParamScalingOf(desc), value, paraminfo, result);
    }
    float ScaleIProcessorValueToParam(const ParamDescriptor& desc, float engineValue) const
    {
        return ScaleIProcessorValueToParam(ParamScalingOf(desc), engineValue);
    }

    const std::string& GetName() const { return mName; }
    const std::map<std::string, uint32_t>& GetParamIds() const { return Table().mIds; }
    const std::map<uint32_t, EngineParamInfo>& GetParamInfos() const { return Table().mInfos; }
    // The table read at Initialize; an empty one before and after.
    const EngineParamTable& Table() const;
    // Number of handlers holding the same table as this one (itself included).
    long ParamTableUsers() const { return mParamTable.use_count(); }
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }
    Processor::IProcessor* GetProcessor() const { return mProcessor.get(); }
    // Samples by which the slot's output trails its input: the block the
    // rebufferizer runs (levels 2 and 3), 0 for engines processed directly.
    uint32_t GetLatencySamples() const;
    float* const* GetFeedbackChannels() { return mFeedbackChannels.data(); }
    uint32_t GetFeedbackChannelCount() const { return static_cast<uint32_t>(mFeedbackChannels.size()); }

  private:
    std::unique_ptr<Processor::IProcessor> mProcessor;
    Processor::IProcessor_V3* mBlockProcessor = nullptr; // the engine, when it runs block-wise
    std::mutex mMutex;
    std::string mName;
    std::shared_ptr<const EngineParamTable> mParamTable;
    std::atomic<bool> mInitialized{false};
    bool mEngineInitialized = false; // the engine's own Initialize succeeded
    Processor::ProcessorInfo mProcessorInfo;
    Rebufferizer mRebufferizer;
    bool mWroteSilence = false;
    bool mInputsSilentHint = false;
    bool mOutputsZeroHint = false;
    std::vector<float> mFeedbackBuffers; // mFeedbackNumber x kFeedbackFrames
    std::vector<float*> mFeedbackChannels;
};

} // namespace Norvane::WrapperLib
