#pragma once
// Runs the engine slots for one host audio block, from the last slot down to
// slot 0. The instrument slots (1 and 2) write into private stereo buffers of
// 4096 frames, which become the inputs of slot 0, the product's mixer engine,
// which writes the host outputs. With a single slot that engine reads and
// writes the host buses itself. The processing load (1.0 = a block took as
// long as it lasts) is reported to the controller about twice per second.
#include <Processor/IProcessor.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdint>

namespace Norvane::WrapperLib {

class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer {
  public:
    static constexpr uint32_t kMaxFrames = Processor::kMaxBlockFrames;
    static constexpr uint32_t kInstrumentSlots = 2;
    // Internal parameter 5 of slot 0: "CPU".
    static constexpr uint32_t kLoadParamId = 0x80000005;

    PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    // Each is set once, while still unset.
    void SetProcessDataManager(ProcessDataManager* manager);
    void SetPlugInsManager(PlugInsManager* manager);

    // Control thread, processing stopped.
    bool SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }

    // Audio thread. False when a manager is missing or the block is longer
    // than 4096 frames; the host outputs are then not written.
    bool Process(const Steinberg::Vst::ProcessData& data) noexcept;

    float GetCpuLoad() const { return mCpuLoad; }

  private:
    ProcessDataManager* mProcessDataManager = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    alignas(64) float mSlotBuffers[kInstrumentSlots][2][kMaxFrames];
    float* mOutputChannels[2] = {};
    const float* mInputChannels[2 * kInstrumentSlots] = {};
    float mCpuLoad = 0.0f;
    float mLoadSamples = 0.0f;
    float mSampleRate = 44100.0f;
    Processor::ParameterPacket mLoadPacket{kLoadParamId, 0, 0.0f};
};

} // namespace Norvane::WrapperLib
