#pragma once
// Base of a processor that plays an instrument model of the outside modelled-
// instrument engine. Each object binds the engine library, registers, hands
// over the two resource packs and creates its own engine instance; every
// message then goes through the engine's one entry. The base holds the 45
// engine parameters (names, engine indexes, curves), the rate set-up, the
// rendering of stereo blocks and the loading of engine state blobs.
//
// With the engine library or its entry missing no message is sent: the
// processor still answers the interface, reads 0 and renders silence.
//
// Resting: the base counts the frames the engine has rendered as silence
// since its last note; it rests once they cover a while and the derived
// processor says its own stages would keep silence silent. A skipped block
// still renders the engine, whose clocks and tails the base cannot reach.
//
// Threads: construction, Setup, Reset and destruction on the plug-in's
// message thread while no block runs on the slot; SetParameter, MIDI and
// ProcessBlock on the audio thread one after the other. The base takes no lock:
// the plug-in keeps the two apart (its audio hold and the slot's try-lock).
#include "AudioEngineLibrary.h"
#include "math/mapping/Mapping.h"

#include <Processor/IProcessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Norvane::Processor {

class VelmoraAbstractProcessor : public IProcessor_V3, public IProcessorRest {
  public:
    static constexpr uint32_t kEngineParameterCount = 45;
    static constexpr int32_t kBlockSize = 32;
    static constexpr int32_t kMaxFrames = 2048;
    static constexpr uint32_t kPolyphonyId = 43;
    static constexpr int32_t kRateIndex = 47;
    static constexpr int32_t kBlockSizeIndex = 49;
    static constexpr int32_t kVoiceCountIndex = 44;
    static constexpr std::array<int32_t, 12> voiceCountTable = {1, 2, 4, 8, 16, 24, 32, 48, 64, 96, 128, 256};

    struct EngineParameter {
        const char* name;
        int32_t index;
        float minimum;
        float maximum;
        const char* curve;
    };
    static const std::array<EngineParameter, kEngineParameterCount>& EngineParameters();

    VelmoraAbstractProcessor();
    ~VelmoraAbstractProcessor() override;

    // IProcessor
    bool Process(ProcessData_V3*) override { return false; }
    bool Setup(float* sampleRate) override;
    bool Initialize(IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override { return true; }
    bool SetState(const void*, uint64_t) override { return true; }
    bool GetState(void*, uint64_t*) override { return true; }
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t, void*, uint32_t*) override { return true; }
    bool SetParameterData(uint32_t, const void*, uint32_t*) override { return true; }
    bool GetParameterInfo(uint32_t id, ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, ParamInfo* info) override;
    // IProcessor_V2
    uint32_t GetVersion() override { return kInterfaceVersion; }
    uint32_t GetParameterCount() override { return kEngineParameterCount; }
    bool Reset() override { return true; }
    bool Release() override { return true; }
    // IProcessor_V3
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(ParameterPacket**, int32_t*) override { return true; }
    bool GetOutputParamData(ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(NorvaneMIDIPacket**, int32_t*) override { return true; }
    uint32_t GetBlockSize(float) override { return kBlockSize; }
    // Renders the record's frame count (at most kMaxFrames) into the engine
    // output buffers.
    bool ProcessBlock(ProcessData_V3* data) override;

    // IProcessorRest
    bool IsResting() override { return mEngineQuietFrames >= kEngineQuietFrames && StagesResting(); }
    // The base renders the engine for the record's frames and drops them.
    void SkipBlock(const ProcessData_V3* data) override;
    // Frames the engine's output must have stayed silent before the processor rests.
    static constexpr int64_t kEngineQuietFrames = 2048;

    // This class's own operations.
    virtual int32_t SendControl();
    virtual bool SetSampleRate(float rate);
    virtual void LoadResourcePacks() = 0;
    virtual void RestoreDefaultState() = 0;
    virtual void BuildParameterCurves();
    // Reads the engine's value first and writes only a changed one.
    virtual void SetEngineParameter(int32_t index, float value);
    virtual float PositionToValue(uint32_t id, float position);
    virtual float ValueToPosition(uint32_t id, float value);
    virtual void FillParameterName(uint32_t id, ParamInfo* info);

    // The engine's value at an index (0 without an engine).
    float ReadEngineParameter(int32_t index);
    // Brings the engine to the block's rate when it runs at another. The rate
    // the engine was last found at is kept, so a block at the same rate asks
    // the engine nothing; whatever may change the engine's settings wholesale
    // (a state load, a new instance) or its rate forgets it.
    void FollowSampleRate(float rate);
    void LoadEngineState(const void* blob, int32_t size, int32_t flag);
    static void TraceCallback(int32_t type, const char* id, const char* message);

    bool HasEngine() const { return mInstance != nullptr; }
    AudioEngineInstance* GetEngineInstance() { return mInstance.get(); }
    const AudioEngineLibrary& GetEngineLibrary() const { return mLibrary; }
    static int32_t LiveInstances() { return sLiveInstances.load(); }
    bool IsStarted() const { return mStarted; }

  protected:
    // Whether what the derived processor adds after the engine turns a
    // silent engine block into a silent output with nothing held.
    virtual bool StagesResting() { return true; }
    // A note reached the engine: it may sound from the next block.
    void EngineWoken() { mEngineQuietFrames = 0; }
    // The engine's output of the last ProcessBlock lies below the silence
    // floor.
    bool EngineChunkQuiet() const { return mEngineQuietFrames > 0; }
    // Binds the library, registers, loads both packs and creates the instance.
    // Run by the derived constructor once its own members are set.
    void SetUpEngine(const void* pack0, int32_t size0, const void* pack1, int32_t size1);
    void SetCurve(uint32_t id, float minimum, float maximum, const char* curve);

    alignas(16) float mEngineOutput[2][kMaxFrames] = {};
    float* mEngineChannels[2] = {nullptr, nullptr};
    std::vector<MappingTools::Mapping> mCurves;
    bool mStarted = false;
    int32_t mFormatSampleRate = 0;
    uint64_t mChannelCount = 2;
    uint64_t mPolyphonyIndex = 0;

  private:
    AudioEngineLibrary mLibrary;
    std::unique_ptr<AudioEngineInstance> mInstance;
    bool mCounted = false;
    int64_t mEngineQuietFrames = 0;
    // The rate the engine was last found at; NaN when not known.
    float mEngineRate = std::numeric_limits<float>::quiet_NaN();
    static std::atomic<int32_t> sLiveInstances;
};

} // namespace Norvane::Processor
