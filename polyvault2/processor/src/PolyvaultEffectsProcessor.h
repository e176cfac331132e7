#pragma once
// Everything the mixer makes sound with: two slot strips, two send buses with
// the module of their chosen effect type each, the master stage, the output
// fader, ten meters and the buffers of one 32-frame block.
//
// A bus holds only the module of its chosen type. Reset builds it; a type
// chosen between blocks is built by the processor's worker thread and handed
// to the audio thread by pointer, and the bus plays dry until it arrives. An
// offline block builds it at once, so renders do not depend on the worker.
#include "BlockRecord.h"
#include "MasterStage.h"
#include "HandOver.h"
#include "WakeSignal.h"
#include "SendEffectTypes.h"

#include <SilentStage.h>

#include <Processor/IProcessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Norvane::Polyvault {

class PolyvaultEffectsProcessor {
  public:
    static constexpr int kSlots = 2;
    static constexpr int kBuses = 2;
    static constexpr int kMeters = 10;
    static constexpr uint32_t kParameterCount = 216;

    enum Buffer {
        kSlot1Input,
        kSlot2Input,
        kSlot1Post,
        kSlot2Post,
        kBus1Input,
        kBus2Input,
        kBus1Output,
        kBus2Output,
        kMaster,
        kBufferCount
    };

    // Meter n (1 to 10) is Meters()[n - 1].
    enum Meter {
        kMeterMasterLeft,
        kMeterMasterRight,
        kMeterBus1Left,
        kMeterBus1Right,
        kMeterBus2Left,
        kMeterBus2Right,
        kMeterSlot1Left,
        kMeterSlot1Right,
        kMeterSlot2Left,
        kMeterSlot2Right,
    };

    // Modules are built with creator (the registry's by default) when a bus
    // chooses their type. Starts the worker thread; throws std::bad_alloc or
    // std::system_error.
    explicit PolyvaultEffectsProcessor(SendModuleCreator creator = &CreateSendModule);
    ~PolyvaultEffectsProcessor();
    PolyvaultEffectsProcessor(const PolyvaultEffectsProcessor&) = delete;
    PolyvaultEffectsProcessor& operator=(const PolyvaultEffectsProcessor&) = delete;

    // Start-up state at 44100 Hz; parameters must be bound again afterwards.
    void Reset();
    // A rate of 0 or less (or NaN) is ignored.
    void SetSampleRate(float sampleRate);
    // Where a module parameter's value is read when no other location is
    // given: the mixer's table of kParameterCount values.
    void SetValueTable(float* values) { mValueTable = values; }
    // Binds one parameter of a bus module (bus 0 or 1), or of the output
    // fader for "smoothFader", and names descriptor id "Send<bus+1>_<module>_<name>".
    // Throws std::runtime_error for an unknown module, a bus other than 0 and
    // 1, or an id outside the table.
    void BindBusParameter(int32_t bus, const char* moduleId, const char* parameterName, uint32_t id,
                          const float* location, Processor::ParamInfo* descriptors);
    // Binds the master stage's named parameter and names descriptor 215 "MasterVolume".
    void BindMasterVolume(const char* name, const float* location, Processor::ParamInfo* descriptors);
    // Every effect state back to its start (the vocal filters keep theirs),
    // meters and master stage cleared, fader level 0, slot strips back at
    // their start levels. Allocates nothing.
    void ClearState();
    // Resets the module of the bus's current type (types 1 to 12).
    void ResetModule(int32_t bus);
    // One block of block.frames frames (1 to 32) from the slot inputs to the
    // master buffer. Allocates, locks and throws nothing, except that an
    // offline block builds a chosen module that has not arrived yet.
    void ProcessBlock(const BlockRecord& block);
    // Worker thread's turn, also callable from tests: frees the modules the
    // buses gave up and builds the ones they asked for. True when it did
    // something.
    bool RunWorker();

    // Mixing fields, written by the mixer's parameter setter. Index [slot][bus].
    int32_t mPrePost[kSlots][kBuses];
    float mSlotGainTarget[kSlots];
    float mSlotGain[kSlots];
    float mSlotPan[kSlots];
    float mSlotPanGain[kSlots][2];
    // Set by Reset and ClearState: the strip stands at its settings from its
    // next block on.
    bool mSlotSettle[kSlots] = {false, false};
    float mSendLevel[kSlots][kBuses];
    float mReturnGain[kBuses];
    uint8_t mBypass[kBuses];
    int32_t mEffectType[kBuses];

    float* Channel(Buffer buffer, int channel) { return mChannels[buffer][channel]; }
    float* const* Channels(Buffer buffer) { return mChannels[buffer]; }
    // The bus's module when it holds one of the type; null otherwise.
    ISendModule* Module(int32_t bus, int32_t type) const;
    const PeakMeter& GetMeter(int meter) const { return mMeters[meter]; }
    SynthOutput& Output() { return mOutput; }
    SmoothFader& Fader() { return mFader; }
    float RampStep() const { return mRampStep; }
    float FadeTime() const { return mFadeTime; }
    // The vocal filter's published pad point of a bus; false when it has none.
    bool GetVocalFilterPoint(int32_t bus, float* x, float* y) const;
    // True while the bus's module skips its blocks: its input and everything
    // it holds have fallen below the silence floor.
    bool BusAsleep(int32_t bus) const { return mBusSleep[bus].IsAsleep(); }
    // True when a block like the last one (rate and tempo), with silent slot
    // inputs and no setting changed, would be skipped whole: the strips stand
    // at their settings, every bus module is asleep and the output stage
    // holds nothing. modules[bus] is set to the bus's active module (or
    // null). Changes nothing.
    bool Resting(const BlockRecord& block, ISendModule** modules) const;
    // One block of silence while Resting holds and nothing changed: the
    // state the block would have left, without checking again.
    void SkipResting(const BlockRecord& block, ISendModule* const* modules);
    // True when SkipResting would leave every stage as it stands, however
    // many frames: no bus module to move on, the output stage and the fader
    // at the end of their glides, every meter at 0. Its skipped blocks then
    // need not run at all.
    bool SkipChangesNothing(const ISendModule* const* modules) const;
    // Whether a block with this header may be skipped at all.
    bool MayRest(const BlockRecord& block) const;
    // Off by default only in tests that compare against a twin that never skips.
    void SetSleepAllowed(bool allowed) { mSleepAllowed = allowed; }

  private:
    void ProcessStrip(int slot, int32_t frames);
    void ProcessBus(int bus, const BlockRecord& block);
    // The whole block skipped when both slots are silent and every stage is
    // asleep or holds nothing; false (nothing done) otherwise.
    bool SkipSilentBlock(const BlockRecord& block);
    // Parts of the test above: sleeping allowed and a block that can sleep,
    // both strips standing still, and the bus with its module in place and
    // asleep (or none; module is set to it).
    bool StripsSettled() const;
    bool BusMayRest(int bus, ISendModule*& module) const;
    // The state a silent block leaves on skipped stages (modules of the buses).
    void MoveOnSilent(ISendModule* const* modules, int32_t frames);
    // The module of type for bus, prepared, at the rate and with the bindings
    // the buses' modules have. Under the bus's hand-over mutex.
    std::unique_ptr<ISendModule> BuildModule(int bus, uint32_t type);
    void WorkerLoop();

    struct Binding {
        std::string name;
        int32_t id;
        const float* source;
    };

    alignas(64) float mStorage[kBufferCount][2][kBlockFrames];
    float* mChannels[kBufferCount][2];
    float* mValueTable = nullptr;
    SendModuleCreator mCreator;
    HandOver<ISendModule> mModules[kBuses];
    // Per bus and type, the parameter bindings a new module takes.
    std::vector<Binding> mBindings[kBuses][kEffectTypeCount];
    // The rate set before the last Reset and the one set after it (0 when
    // none): a new module goes through the same calls as one built at the start.
    float mRateBeforePrepare = 0.0f;
    float mRateAfterPrepare = 0.0f;
    bool mPrepared = false;
    // The worker sleeps until a block leaves it a module to build or to free.
    WakeSignal mWorkerWake;
    std::atomic<bool> mWorkerStop{false};
    std::thread mWorker;
    // Per bus: asleep or not, the type it slept with, and the frames its
    // input and output have both been silent for.
    dsp::SilentStage mBusSleep[kBuses];
    int32_t mBusSleepType[kBuses] = {};
    int64_t mBusQuietFrames[kBuses] = {};
    bool mSleepAllowed = true;
    SynthOutput mOutput;
    PeakMeter mMeters[kMeters];
    SmoothFader mFader;
    float mFadeTime = 0.05f;
    float mRampStep = 0.0f;
};

} // namespace Norvane::Polyvault
