#pragma once
// The sampling workstation behind the processor interface: a thin adapter
// that owns the engine, forwards parameter traffic and MIDI to it, hands out
// its output lists and adds the two tooltip parameters of the screen. It keeps
// no state chunk: the parameters are the whole state.
#include "Palmyre.h"

#include <Processor/IProcessor.h>

#include "BlockContext.h"

#include <atomic>

namespace Norvane::PalmyreEngine {

class PalmyreProcessor : public Processor::IProcessor_V3, public Processor::IProcessorRest {
  public:
    static constexpr uint32_t kParameterCount = Id::kTotalCount;
    static constexpr uint32_t kBlockSize = kEngineBlock;
    // The longest an offline block waits for the voices' samples.
    static constexpr int kOfflineWaitMs = 5000;

    PalmyreProcessor();
    ~PalmyreProcessor() override;

    const Processor::ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(Processor::ProcessData_V3* data) override;
    bool Setup(float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* handler, bool legacyInfo) override;
    bool Terminate() override { return true; }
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
    bool Reset() override { return true; }
    bool Release() override { return true; }

    bool BeginBlock() override;
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(Processor::ParameterPacket** list, int32_t* count) override;
    bool GetOutputParamData(Processor::ParamDataPacket** list, int32_t* count) override;
    bool GetOutputMidiEvents(Processor::NorvaneMIDIPacket** list, int32_t* count) override;
    uint32_t GetBlockSize(float sampleRate) override;
    bool ProcessBlock(Processor::ProcessData_V3* data) override;

    // The engine rests (see Palmyre::IsResting) and no parameter, data or
    // MIDI has reached it since its last block.
    bool IsResting() override;
    void SkipBlock(const Processor::ProcessData_V3* data) override;
    // With true (the default) ProcessBlock itself skips the engine blocks in
    // which it rests; false runs every block, the reference tests compare
    // against.
    void SetRestShortcut(bool on) { mRestShortcut = on; }

    // Data size of an engine or processor parameter that is a data block; 0
    // for float parameters.
    static uint64_t DataSize(uint32_t id);

    Palmyre& GetEngine() { return mEngine; }
    const dsp::EventList& GetBlockEvents() const { return mMidiEvents; }

  private:
    Palmyre mEngine;
    dsp::EventList mMidiEvents;
    dsp::EventList mNoEvents; // for the later pieces of a long record
    char mToolTipText[Palmyre::kTooltipSize] = {};
    bool mToolTipPending = false;
    Processor::ParamDataPacket mToolTipPacket{};
    // Raised by every parameter, data parameter and MIDI event (from any
    // thread) once the engine has it, taken by the next engine block that
    // runs: a block that misses a change made during it sees the flag next.
    std::atomic<bool> mTouched{true};
    void Touch() { mTouched.store(true, std::memory_order_release); }
    bool mRestShortcut = true;

    // The engine block records of a host record, 32 frames each.
    template <class F> void ForEachEngineBlock(const Processor::ProcessData_V3& data, uint32_t numOutputs, F f);
};

} // namespace Norvane::PalmyreEngine

namespace Norvane::Processor {

class PalmyreProcessorFactory : public IProcessorFactory {
  public:
    PalmyreProcessorFactory();
    uint32_t GetVersion() override { return kInterfaceVersion; }
    IProcessor* CreateProcessor() override;
};

} // namespace Norvane::Processor
