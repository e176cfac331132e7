#pragma once
// The semi-modular synthesizer's processor: the parameter block (which is
// also the state chunk), the setting of every parameter onto the engine and
// its patch cables, the display texts, the data parameters and the outputs it
// reports, on the legacy adapter's block of 44 frames. One processor per
// instrument slot; it takes no lock and relies on the plug-in to call it from
// one thread at a time.
#include "ILegacyProcessor.h"
#include "ZephonCables.h"
#include "ZephonParamBlock.h"
#include "ZephonSetting.h"
#include "zephon/Engine.h"
#include "zephon/Modules.h"

#include <Processor/IProcessor.h>

#include <memory>

namespace Norvane::Zephon {

class ZephonProcessorFactory : public Processor::IProcessorFactory {
  public:
    ZephonProcessorFactory() : IProcessorFactory("?.?.?", "Norvane", "ZephonV") {}
    Processor::IProcessor* CreateProcessor() override;
};

// The outputs the processor reports after each block, in the order it
// compares them.
inline constexpr int32_t kReportedOutputs = 28;
extern const uint32_t kReportedOutputIds[kReportedOutputs];

class ZephonProcessor : public Legacy::ILegacyProcessor<2, 2, 44> {
  public:
    ZephonProcessor();
    ~ZephonProcessor() override;

    bool Setup(float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override;
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool Reset() override;
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;

    void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t frames,
                      const Processor::ProcessHeader* header) override;
    void StopSound() override;
    void LoadDefaults() override { block_.LoadDefaults(); }
    void GetStateBlock(void** block, uint64_t* size) override;
    void ApplyState() override;
    void PlayNote(int32_t note, int32_t velocity, int32_t channel) override;
    void PolyPressure(int32_t note, int32_t value) override;
    void FormatParameterText(uint32_t id) override;

    // For the tests and the bench.
    ZephonEngine& Engine() { return *engine_; }
    ZephonModules& Modules() { return *modules_; }
    const ZephonParamBlock& Block() const { return block_; }
    const ZephonCommand& Command() const { return command_; }
    const char* ParameterText() const { return mParamText.data(); }
    float Tempo() const { return setting_.Tempo(); }
    bool PresetLoading() const { return setting_.PresetLoading(); }

  private:
    // Why a chunk is refused, or null when it can be loaded.
    const char* ChunkFault(const void* data, uint64_t size) const;
    float OutputValue(int32_t k);

    ZephonParamBlock block_;
    ZephonCommand command_;
    std::unique_ptr<ZephonEngine> engine_;
    std::unique_ptr<ZephonModules> modules_;
    EngineCommandSink sink_;
    EngineCablePatch patch_;
    ZephonSetting setting_;
    int32_t initResult_ = 1;
    bool engineReady_ = false;
    bool blockInProgress_ = false;
    float clockLatch_ = 0.0f;
    Processor::ParameterPacket outputs_[kReportedOutputs] = {};
    float reported_[kReportedOutputs] = {};
    Processor::ParamDataPacket tooltipPacket_ = {};
};

} // namespace Norvane::Zephon
