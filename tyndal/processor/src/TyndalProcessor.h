#pragma once
// The digital workstation's processor: one engine from the engine library
// per instance, the engine's parameters followed by 149 of its own (three
// insert-effect slots of 49 parameters, "PresetLoading", "AllNotesOffZero"),
// MIDI, tempo, rate and state forwarded to the engine, and the engine's
// output run through the insert-effect chain in 32-frame blocks.
//
// Without the engine library the processor still exists: it reports no
// parameters, refuses every parameter and state call, renders silence and
// hands out empty lists.
//
// Threads: Setup, Initialize, SetState and the information queries come from
// the message thread; the plug-in's hold and its try-lock keep them apart
// from the block. The block path takes no lock and does not allocate: the
// outgoing lists are fixed arrays reused every block. The engine renders on
// the caller's audio thread. When the host renders offline (an export) the
// engine finishes its tables on that thread at the block start, and Setup and
// SetState finish them on their own thread, so a note right after a load
// sounds from its first block, live as in an export.
#include "CTyndal.h"
#include "FxProcessor.h"
#include "TyndalEngineLibrary.h"

#include <Processor/IProcessor.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Norvane::Tyndal {

inline constexpr uint32_t kEffectParameterCount = 149;
inline constexpr uint32_t kPresetLoadingOffset = 147;
inline constexpr uint32_t kAllNotesOffOffset = 148;
inline constexpr uint32_t kBlockFrames = 32;
inline constexpr int32_t kMaxOutputParameters = 100;
inline constexpr int32_t kMaxOutputData = 100;
inline constexpr int32_t kMaxOutputMidi = 1000;

class Tyndal2ProcessorFactory : public Processor::IProcessorFactory {
  public:
    Tyndal2ProcessorFactory() : IProcessorFactory("1.0.0", "Tyndal Digital", "Tyndal II") {}
    uint32_t GetVersion() override { return Processor::kInterfaceVersion; }
    // Null when memory runs out.
    Processor::IProcessor* CreateProcessor() override;
};

class Tyndal2Processor : public Processor::IProcessor_V3, public Processor::IProcessorRest {
  public:
    Tyndal2Processor();
    ~Tyndal2Processor() override;

    bool Process(Processor::ProcessData_V3* data) override;
    // Refuses 0, negative, infinite and NaN rates.
    bool Setup(float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override;
    // The state is the engine's timbre text; a state the engine refuses, or
    // one larger than the engine's size range, is refused and logged.
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void* buffer, uint64_t* size) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameter(uint32_t id, float value) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterInfo(uint32_t id, Processor::ParamInfo* info) override;
    bool GetParameterInfoByIndex(uint32_t index, uint32_t* id, Processor::ParamInfo* info) override;
    uint32_t GetParameterCount() override { return mParameterCount; }
    bool ProcessMidiEvent(const Processor::NorvaneMIDIPacket* packet) override;
    bool Reset() override;
    bool Release() override;
    bool BeginBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count) override;
    uint32_t GetBlockSize(float /*sampleRate*/) override { return kBlockFrames; }
    bool ProcessBlock(Processor::ProcessData_V3* data) override;
    // Resting: the engine says it rests and every effect slot passes its
    // input on (an effect's tail and its clocks are not tracked here).
    bool IsResting() override;
    void SkipBlock(const Processor::ProcessData_V3* data) override;

    // For tests.
    CTyndal* Engine() const { return mEngine; }
    FxProcessor& Chain() { return *mChain; }
    uint32_t EngineParameterCount() const { return mEngineParameters; }

  private:
    void Log(const char* text) const;
    // Builds what the engine's rate or loaded state needs before the next block.
    void PrepareEngine();
    // The block record's tempo, when it is one, reaches the engine.
    void FollowTempo(const Processor::ProcessData_V3& data);

    uint32_t mParameterCount = 0;
    uint32_t mEngineParameters = 0;
    CTyndal* mEngine = nullptr;
    EngineBlockEntries mEntries;
    std::array<Processor::ParameterPacket, kMaxOutputParameters> mOutParams{};
    std::array<Processor::ParamDataPacket, kMaxOutputData> mOutData{};
    std::array<Processor::NorvaneMIDIPacket, kMaxOutputMidi> mOutMidi{};
    std::array<Processor::ParamInfo, kEffectParameterCount> mEffectInfo{};
    std::array<float, kEffectParameterCount> mEffectValues{};
    std::unique_ptr<FxProcessor> mChain;
    float mSampleRate = 44100.0f;
    int mAllSoundsOff = 0;
};

} // namespace Norvane::Tyndal
