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
#include "ZephonRestOscillators.h"
#include "ZephonSetting.h"
#include "zephon/Engine.h"
#include "zephon/Modules.h"

#include <Processor/IProcessor.h>

#include <memory>
#include <vector>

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
    // Resting: no key down or sounding, no module in use that keeps time of
    // its own (a clock could open a gate within a block), the last blocks
    // silent and the effects' memories silent. The oscillators' drift and
    // edge jitter, which every later note hears, move with the edges of the
    // voices that run at rest, and the filter's look-ahead holds their last
    // samples, so the modules that keep such state go on rendering in a
    // skipped block. The first skipped block of a rest is rendered whole,
    // into a scratch block; when it left the amplifiers and the output stage
    // as they were and their outputs silent, the blocks after it leave those
    // out (see AdvanceAtRest), and the oscillators move without their rings
    // where nothing but the resting filter voices and the amplifier reads
    // them (see RestingOscillators).
    bool IsResting() override { return resting_; }
    void SkipBlock(const Processor::ProcessData_V3* data) override;

    // For the tests and the bench.
    ZephonEngine& Engine() { return *engine_; }
    ZephonModules& Modules() { return *modules_; }
    const ZephonParamBlock& Block() const { return block_; }
    const ZephonCommand& Command() const { return command_; }
    const char* ParameterText() const { return mParamText.data(); }
    float Tempo() const { return setting_.Tempo(); }
    bool PresetLoading() const { return setting_.PresetLoading(); }
    const RestingOscillators& OscillatorRest() const { return *oscillatorRest_; }
    // Which modules a skipped block at rest renders (true) or leaves out.
    // Left out are those out of use with nothing left to clear, envelopes
    // whose voices all stand idle and a stopped sequencer whose state and
    // outputs stood still over the first such block of a rest, each hearing
    // nothing but signals that stand still: they do the same in every block
    // after it. Judged on that first block.
    struct RestPlan {
        bool envelopes[2] = {true, true};
        bool lfo = true, sequencer = true, curves[4] = {true, true, true, true};
        bool noise = true, ring = true, sampleHold = true, switcher = true, follower = true;
        bool reverbReturn = true;
        bool clockGate = false; // the sequencer's gate, when it is left out
    };
    const RestPlan& Plan() const { return restPlan_; }

  private:
    // After a block: whether the next one may be skipped.
    void UpdateRest(const float* left, const float* right, int32_t frames);
    // Anything from outside between blocks may make the engine sound.
    void Wake();
    // A skipped block whose amplifiers and output stage stand still: only the
    // modules that keep state of their own are rendered.
    void AdvanceAtRest();
    // Around a skipped block rendered whole: the state it must leave as it
    // was for the blocks after it to leave the amplifiers and output stage
    // out, and whether it did.
    void KeepRestState();
    bool RestStateKept() const;
    // The host tempo against the stored one, which is held to 1..350: a
    // tempo outside that range re-sends on every block. True when it changed.
    bool FollowTempo(const Processor::ProcessHeader* header);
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
    bool resting_ = false;
    int32_t idleBlocks_ = 0;   // rendered blocks in a row idle and silent
    int64_t quietFrames_ = 0;  // frames of those blocks
    int64_t nextScan_ = 0;     // quiet frames at which the effects are scanned next
    float scratch_[2][kBlockSize] = {}; // where a skipped block renders
    // The bus of a block whose output stage is left out.
    static constexpr float kSilentBus[kBlockSize] = {};
    // The amplifiers and the output stage stood still over a skipped block
    // rendered whole; cleared by anything that wakes the engine.
    bool restSettled_ = false;
    std::vector<unsigned char> restState_; // their state before that block
    // The rest plan: the state kept before its first block and the judging
    // after it.
    void KeepPlanState();
    void JudgeRestPlan();
    RestPlan restPlan_;
    bool restPlanAsked_ = false;
    // The envelopes' and the sequencer's state before that first block, and
    // the value of each sequencer output it had written, which must have
    // held one value throughout (else `sequencerHeld_` is false).
    std::vector<unsigned char> planState_;
    float sequencerValues_[SequencerModule::kOutputs][kVoices] = {};
    bool sequencerHeld_ = false;
    // The last outputs were all reported while the rest plan left the
    // sequencer and the curve generators out.
    bool outputsReportedStill_ = false;
    // The oscillators' phase machines, moved without their rings while the
    // rest allows it; asked once a rest.
    std::unique_ptr<RestingOscillators> oscillatorRest_;
    bool oscillatorRestAsked_ = false;
    // Whether the tracking display may close, for the patch it was judged on.
    uint32_t trackingPatch_ = 0;
    float trackingCloses_ = 1.0f;
};

} // namespace Norvane::Zephon
