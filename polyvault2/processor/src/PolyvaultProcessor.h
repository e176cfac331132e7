#pragma once
// The mixer processor of slot 0: four inputs (the stereo outputs of the two
// instrument slots), one stereo output, 216 float parameters, and a state that
// is the table of their values.
#include "BlockRecord.h"
#include "PolyvaultEffectsProcessor.h"
#include "PolyvaultParameters.h"

#include <Processor/IProcessor.h>

#include <memory>

namespace Norvane::MappingTools {
class IPotardMapping;
}

namespace Norvane::Polyvault {

class PolyvaultProcessorFactory final : public Processor::IProcessorFactory {
  public:
    static constexpr const char* kVersion = "?.?.?";
    static constexpr const char* kVendor = "Norvane";
    static constexpr const char* kName = "PolyvaultV2";

    PolyvaultProcessorFactory() : IProcessorFactory(kVersion, kVendor, kName) {}
    uint32_t GetVersion() override { return Processor::kInterfaceVersion; }
    // Null when the processor cannot be built.
    Processor::IProcessor* CreateProcessor() override;
};

// It rests while both slots are silent and every stage sleeps; a skipped
// block runs the stages' own sleeping path, which moves their clocks on.
class PolyvaultProcessor final : public Processor::IProcessor_V3,
                                 public Processor::IProcessorRest,
                                 public Processor::IProcessorSkipRuns {
  public:
    static constexpr uint32_t kStateSize = kParameterCount * sizeof(float); // 864
    static constexpr uint32_t kInputs = 4;
    static constexpr uint32_t kOutputs = 2;
    static constexpr float kMaxSampleRate = 110000.0f;
    static constexpr float kDefaultSampleRate = 44100.0f;

    // creator builds the send-bus modules (the registry's by default).
    // Allocates; throws std::bad_alloc.
    explicit PolyvaultProcessor(SendModuleCreator creator = &CreateSendModule);
    ~PolyvaultProcessor() override;

    bool Process(Processor::ProcessData_V3* data) override;
    bool Setup(float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void* buffer, uint64_t* size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override;

    uint32_t GetVersion() override { return Processor::kInterfaceVersion; }
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool ProcessMidiEvent(const Processor::NorvaneMIDIPacket* packet) override;
    bool Reset() override;
    bool Release() override;

    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count) override;
    uint32_t GetBlockSize(float /*sampleRate*/) override { return kBlockFrames; }
    // Any frame count from 1 to 4096, in pieces of at most 32 frames. False for
    // a missing record or a frame count outside that range.
    bool ProcessBlock(Processor::ProcessData_V3* data) override;

    bool IsResting() override;
    // Any frame count up to 4096, in pieces of 32 frames: a run of skipped
    // blocks is skipped as the same blocks one by one would be.
    void SkipBlock(const Processor::ProcessData_V3* data) override;
    uint32_t GetSkipRunFrames() override { return Processor::kMaxBlockFrames; }

    // Linear gain of a knob position: 0 at 0, -70 dB just above, 0 dB at
    // 70/76, +6 dB at 1.
    float PositionToGain(float position) const;

    PolyvaultEffectsProcessor& Effects() { return *mEffects; }
    const BlockRecord& Block() const { return mBlock; }
    float MasterGain() const { return mMasterGain; }
    const float* Values() const { return mParamValues; }
    // Skipped blocks that found nothing to move on (tests).
    uint64_t StillSkips() const { return mStillSkips; }

  private:
    void BuildParameterNames();
    void BindModuleParameters();
    void ReadInputs(const Processor::ProcessData_V3& data, uint32_t offset, uint32_t frames);
    void WriteOutputs(const Processor::ProcessData_V3& data, uint32_t offset, uint32_t frames, bool silence);
    void Report();
    // The record's header into mBlock.
    void ReadHeader(const Processor::ProcessData_V3& data);

    std::unique_ptr<MappingTools::IPotardMapping> mGainMapping;
    BlockRecord mBlock;
    std::unique_ptr<PolyvaultEffectsProcessor> mEffects;
    Processor::ParamInfo mParamInfos[kParameterCount];
    float mParamValues[kParameterCount] = {};
    float mMasterGain = 0.0f;
    // A parameter was set since the last block: the next one runs.
    bool mChanged = true;
    // The slot inputs of the effects processor hold zeros.
    bool mInputsZero = false;
    // IsResting answered true and only skipped blocks followed; the bus
    // modules it found.
    bool mRestKnown = false;
    ISendModule* mRestModules[PolyvaultEffectsProcessor::kBuses] = {};
    // The last skipped block left every stage as further skipped blocks
    // would; mStillSkips counts the blocks skipped on that ground.
    bool mSkipsSettled = false;
    uint64_t mStillSkips = 0;
    const float mFullWet = 1.0f;
};

} // namespace Norvane::Polyvault
