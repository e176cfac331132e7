#pragma once
// The whole west-coast instrument: four voices of oscillators, gates,
// sequencer, pulser, envelope, random source and mixer; the keyboard, clock,
// note and voltage sequencers, five modulation envelopes, the gravity
// generator and the output section once. It owns every module, the buffers
// that connect them, the patch scheduler, the modulation destinations and the
// parameter dispatch of the 903 engine parameters.
//
// Threads: everything runs on the host's audio thread, except Prepare and the
// information calls, which run while no block does. The only other thread is
// the scheduler's worker, which touches nothing but the scheduler's own data.
#include "DovetailConstants.h"
#include "ModulationDestinations.h"
#include "Scheduler.h"
#include "SharedGenerators.h"

#include <Processor/IProcessor.h>

#include "Module.h"
#include "UnitModule.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace Norvane::DovetailEngine {

class Keyboard;
class KeyboardPreset;
class GravityGenerator;
class VoltageSequencer;
class NoteSequencer;
class OutputSection;
class LowPassGate;

// A stretch of a host block run on its own: the block's buffers from a frame
// on, its song position there, and the events given for that stretch; the
// block's other fields as they are.
class BlockPiece {
public:
    BlockPiece(const dsp::BlockContext& block, float sampleRate);
    dsp::BlockContext& At(uint32_t start, uint32_t frames, const dsp::EventList* events);

private:
    const dsp::BlockContext& mBlock;
    const float* mInputs[2] = {};
    float* mOutputs[2] = {};
    dsp::BlockContext mPiece;
    double mQuartersPerFrame;
};

class Dovetail : public dsp::Module, private IModulationTarget {
  public:
    static constexpr uint32_t kVoiceBufferCount = 25;
    enum VoiceBuffer : uint32_t {
        kSequencerLevel,
        kSequencerPulse,
        kPulserLevel,
        kPulserPulse,
        kEnvelopeOut,
        kRandom1,
        kRandom2,
        kRandom3,
        kRandom4,
        kComplexTwo,
        kComplexOne1,
        kComplexOne2,
        kModulatorOne1,
        kModulationOsc1,
        kModulationOsc2,
        kModulatorOne2,
        kModulatorOne3,
        kGate1Signal,
        kGate2Signal,
        kGate2Input,
        kVoiceMix,
        kKeyFollow,
        kVelocity,
        kKeyPulse,
        kInverterOut,
    };
    enum GlobalBuffer : uint32_t {
        kZero,
        kAuxInput,
        kPreampMain,
        kPreampSide,
        kEnvelopeFollower,
        kPresetVoltage,
        kPressure,
        kWheel,
        kClockOut,
        kNoiseOut,
        kOutputReturn,
        kVoltageSequence,
        kNoteSequence,
        kVoiceSum,
        kGlobalBufferCount
    };
    static constexpr uint32_t kOutputQueueSize = 16;
    static constexpr uint32_t kMaxChannels = 14;

    // Builds every module and starts the scheduler's worker. Throws when a
    // module or the worker cannot be created.
    Dovetail();
    ~Dovetail() override;

    // Parameters (audio thread between blocks, or while no block runs).
    // Refuses a value outside 0..1 or not a number; stores it as the host's
    // value, then dispatches it to the modules.
    bool SetParameter(uint32_t id, float value) override;
    // The host's value, or the module's own for the read-back ids; -1 above 903.
    float GetParameter(uint32_t id) override;
    // Allocates: information calls only.
    std::string GetParameterFullName(uint32_t id) override;
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size);
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size);
    // The tool-tip text of a parameter into a 256-byte buffer (cleared first):
    // the module value with three decimals, empty for stepped slots and ids
    // without a module.
    void GetDisplayText(int32_t id, char* text) const;
    // The dispatch of a value already known to lie in 0..1 (the cache is not
    // written).
    bool Dispatch(uint32_t id, float value);

    // Runs a block: at most 2 inputs and at least / at most 2 outputs; any
    // frame count, in pieces of kEngineBufferFrames. False when a module
    // failed (the outputs are then unspecified).
    bool Process(dsp::BlockContext& block) override;
    void Disconnect() override;

    // Audio thread: true while something the parameters chose is still
    // being prepared by the worker (an insert slot's effect); the blocks
    // meanwhile play without it.
    bool HasPreparationStep();
    // Offline blocks (audio thread, the host waits): waits up to limitMs for
    // the preparation; false when it did not end in time.
    bool FinishPreparation(int limitMs);

    // The output-parameter queue: filled during a block, read and emptied by
    // the processor.
    uint32_t GetOutputParameterCount() const { return static_cast<uint32_t>(mOutputCount); }
    Processor::ParameterPacket* GetOutputParameters() { return mOutputParameters; }
    void ClearOutputParameters() { mOutputCount = 0; }

    // Inspection of the patch and the modules.
    const ExecutionOrder& GetExecutionOrder() const { return mOrder; }
    const Routing& GetAppliedRouting() const { return mAppliedRouting; }
    Scheduler& GetScheduler() { return mScheduler; }
    dsp::UnitModule* GetGlobalModule(int32_t kind) const;
    dsp::UnitModule* GetVoiceModule(int32_t kind, int32_t voice) const;
    ModEnvelopeModule& GetModEnvelope(int32_t n) { return *mEnvelopes[n]; }
    Keyboard& GetKeyboard() { return *mKeyboard; }
    KeyboardPreset& GetKeyboardPreset() { return *mKeyboardPreset; }
    GravityGenerator& GetGravity() { return *mGravity; }
    VoltageSequencer& GetVoltageSequencer() { return *mVoltageSequencer; }
    NoteSequencer& GetNoteSequencer() { return *mNoteSequencer; }
    OutputSection& GetOutputSection() { return *mOutputSection; }
    const ModulationDestinations& GetDestinations() const { return mDestinations; }
    // The buffer wired to input slot of a voice module / to keyboard entry e.
    const float* GetVoiceInput(int32_t kind, int32_t voice, uint32_t slot) const;
    const float* GetKeyboardInput(uint32_t entry) const { return mGlobalInputs[kKeyboard].channels[entry]; }
    const float* GetVoiceBuffer(int32_t voice, uint32_t buffer) const { return mVoiceBuffers[voice][buffer]; }
    const float* GetGlobalBuffer(uint32_t buffer) const { return mGlobalBuffers[buffer]; }
    // Idle voices: a voice that has had no key and an output below -120 dBFS
    // (below kDarkLeakLevel when its gates are dark) for kFreezeSeconds, no
    // change of its settings for kSettleSeconds (its mixer, gates and
    // smoothed settings glide to new values), in a patch
    // where nothing but a key can open it, is frozen: its modules are not run
    // and its mix writes zeros. It resumes from where it stopped (oscillator
    // phases, modulation states) at its next key, at any change of one of its
    // settings or of the patch, or when the auxiliary signal it could pass
    // arrives. Enabled by default.
    static constexpr float kFreezeSeconds = 0.05f;
    static constexpr float kSettleSeconds = 1.0f;
    // Shorter than the freeze's settle wait: a load's first note often comes
    // a second after it, and should find its voices held.
    static constexpr float kUnplayedSettleSeconds = 0.5f;
    static constexpr float kSilenceLevel = 1e-6f;
    // Below kDarkLeakLevel a voice whose gates are dark (no light on their
    // photoresistors; a gate below -120 dBFS counts as dark) counts as
    // silent too: a dark cell's leak fades with its conductance,
    // hyperbolically, and would take seconds more to reach -120 dBFS while
    // adding nothing above -100 dBFS.
    static constexpr float kDarkLeakLevel = 1e-5f;
    // A voice whose every path to its mix passes a dark gate (no light on
    // its photoresistor through the block) while only a key can light one
    // again has ended: what still passes is the cell's fading leak and the
    // circuit's rounding residue, which can hover at -80 to -110 dBFS for
    // as long as it is left. Such a voice freezes kClosedFreezeSeconds after
    // its gates went dark (their light is out before the envelope that
    // drove it has quite ended), whatever that residue's level, once it
    // lies below kClosedCeiling through a block (a dark cell that still
    // passes more is part of the sound).
    static constexpr float kClosedFreezeSeconds = 1.5f;
    static constexpr float kClosedCeiling = 1e-3f;
    // Resting (audio thread, between blocks): true when the next block,
    // given no event, no setting and silent inputs, writes only zeros and
    // moves nothing but what SkipBlock moves: every voice frozen or held, the
    // keyboard, sequencers, envelopes and gravity at rest, the output section
    // silent through and through. Never while freezing is off.
    bool IsResting() const;
    // Stands for such a block: the clock, the noise, the envelope follower
    // and the free modulation oscillators of voices never played run as the
    // block would run them, the keyboard's position and the inserts' sweeps
    // move on. A block that changes the transport's state or tempo runs in
    // full (into scratch outputs), since what follows it may start there.
    void SkipBlock(const dsp::BlockContext& block);

    void SetIdleVoiceFreezing(bool enabled);
    // Whether the voices never played whose modulation oscillators stand at
    // the same state share one oscillator's block (see RunFreeModulation):
    // on by default, off to compare. The count is of the blocks shared.
    void SetModulationSharing(bool enabled)
    {
        ++mEdits;
        mShareModulation = enabled;
        if (!enabled)
            OwnModulationStates();
    }
    uint64_t GetSharedModulationBlocks() const { return mSharedModulationBlocks; }
    bool IsVoiceFrozen(int32_t voice) const { return voice >= 0 && voice < kVoiceCount && mFrozen[voice]; }
    // A voice that has had no key since the engine was reset, in a patch
    // where nothing but a key can reach what it computes (its mixer is muted
    // until its first key), settles and is then held: from its reset state,
    // or from a reset in the first block after the last change of a voice's,
    // the keyboard's or the patch's settings (while they change block after
    // block it runs on from where it stands, following them),
    // it runs for kUnplayedSettleSeconds (its glides, its mix resistor and folder
    // reach where the settings put them), then its modules stop until its
    // first key. What it holds at its first note then depends only on the
    // settings, not on how many blocks passed or when a load's settings
    // arrived; a first key while it settles finishes the settling at once
    // (FinishSettling). While it settles it
    // reads zero for the clock and the auxiliary preamp, which run on their
    // own from the engine's reset. A held voice whose patch lets its own
    // sources matter runs on from where it stands, and so does every voice
    // never played while the auxiliary preamp carries a signal or the
    // envelope follower the patch reads moves: it then settles again from
    // where it stands, not from a reset (unless a setting moved meanwhile).
    // Its modulation oscillator, when what sets its frequency is no voice
    // module's output, runs through the settling and the hold and is never
    // reset by them, so that a slow sweep it drives stands at a first note
    // where it would on an engine that never holds; once a voice has played
    // and every voice stands still, it stands with them (see
    // FreeModulationRests). Part of idle freezing (off when that is off).
    bool IsVoiceHeld(int32_t voice) const
    {
        return voice >= 0 && voice < kVoiceCount && mUnplayed[voice] == Unplayed::kHeld;
    }
    // The module slot an id addresses (voice 0 for per-voice modules); null
    // for the engine-level ids.
    const dsp::ModuleParameter* GetParameterSlot(uint32_t id) const;
    // The owner kind of an id (-1 outside 0..903).
    int32_t GetOwnerKind(uint32_t id) const { return id < kCachedParameterCount ? mOwnerKind[id] : -1; }

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    struct ChannelList {
        float* channels[kMaxChannels] = {};
        uint32_t count = 0;
        void Add(float* buffer) { channels[count++] = buffer; }
    };

    // At the end of a preset load: every state that carries history back to
    // its start, the parameter values kept (audio thread; no allocation).
    void ResetForLoad();
    void CreateModules();
    void WireChannels();
    void InstallCurves();
    void BuildOwnerTable();

    // Runs one module under the block's chain flag.
    bool Run(dsp::UnitModule& module, const ChannelList& inputs, const ChannelList& outputs,
             const EngineMidiQueue* events, EngineMidiQueue* eventsOut, const dsp::BlockContext& host);
    // Takes an order with the routing it was computed for.
    void ApplyRouting(const Scheduler::Result& result);
    // Points the patched inputs at their sources' buffers (audio thread; no
    // allocation).
    void WireRouting(const Routing& routing);
    void FollowVoltagePad();
    void TriggerGravity();
    void AccumulateEnvelopes();
    void AccumulateGravity();
    void AfterGravityKinds(const dsp::BlockContext& block);
    void QueueOutputParameter(uint32_t id, float value);
    // Idle voices (see IsVoiceFrozen).
    void WakeFrozenVoices(int32_t voices, uint32_t frames, bool auxActive);
    void UpdateUnplayedVoices(int32_t voices, const dsp::BlockContext& block, bool auxActive);
    // A voice whose first key comes while it still settles runs the rest of
    // its settling at once, before the key, on the inputs it settles on (see
    // SettleRest), so that its first note starts where a note played after
    // the settling would.
    void FinishSettling(int32_t voice, const dsp::BlockContext& block);
    bool FollowerHeard(uint32_t frames) const;
    // The modulation oscillators of the voices never played, for a block in
    // which they run on (see ModulationRunsUnplayed); false when a voice's
    // oscillator is not wired as it must be.
    bool RunFreeModulation(int32_t voices, const dsp::BlockContext& block);
    // A voice's modulation oscillator that stands on another's state (see
    // mModulationStateFrom) takes it; OwnModulationState also has every
    // voice that stands on this one's take it first. Called before anything
    // outside the sharing runs, resets or prepares an oscillator.
    void TakeModulationState(int32_t voice);
    void OwnModulationState(int32_t voice);
    void OwnModulationStates();
    // Whether two input lists carry the same samples over the frames.
    static bool SameSignals(const ChannelList& a, const ChannelList& b, uint32_t frames);
    bool ModulationRunsUnplayed() const;
    // Once a voice has played and every voice stands still (the played ones
    // frozen, the others held), the free modulation oscillators of the
    // voices never played stand still with them, as a frozen voice's own
    // does; they run on from there at the next key or settling. A chord
    // after the rest thus finds them where the frozen voices' oscillators
    // stand, and a part at rest after its notes costs what it costs before
    // them.
    bool FreeModulationRests(int32_t voices) const;
    void ResetVoice(int32_t voice);
    bool Idle(int32_t voice) const { return mFrozen[voice] || mUnplayed[voice] == Unplayed::kHeld; }
    void ThawVoices();
    void UpdateQuietVoices(int32_t voices, uint32_t frames, bool auxActive);
    bool VoiceTouched(int32_t voice) const;
    bool OnlyKeysOpen(int32_t voice) const;
    // Whether every path of the voice's gates to its mix (each open mixer
    // channel, gate 1's through gate 2 when gate 2 takes its signal) passes
    // a gate that is dark.
    bool GatesClosed(int32_t voice) const;
    bool Gate2TakesGate1(int32_t voice) const;
    bool KeyBoundSource(int32_t source, int32_t voice, int depth) const;
    bool KeyBoundPulser(int32_t voice, int depth) const;
    bool KeyBoundSequencer(int32_t voice, int depth) const;
    bool KeyBoundTrigger(int32_t input, int32_t voice, int depth) const;

    template <class T> T& Voice(int32_t kind, int32_t voice) const
    {
        return static_cast<T&>(*mVoiceModules[4 * kind + voice]);
    }
    bool SetAllVoices(int32_t kind, uint32_t index, float value);
    void SetValueAllVoices(int32_t kind, uint32_t index, float value);

    // IModulationTarget
    bool DispatchModulated(uint32_t id, float value) override { return Dispatch(id, value); }
    float GetCachedValue(uint32_t id) const override { return id < kCachedParameterCount ? mCache[id] : 0.0f; }

    // Built first, destroyed last: its worker stops before anything goes.
    Scheduler mScheduler;
    ModulationDestinations mDestinations;
    std::mt19937 mRandom;

    std::unique_ptr<dsp::UnitModule> mOwned[kKindCount + kKindCount * kVoiceCount];
    dsp::UnitModule* mGlobalModules[kKindCount] = {};
    dsp::UnitModule* mVoiceModules[kKindCount * kVoiceCount] = {};
    bool mPerVoice[kKindCount] = {};
    Keyboard* mKeyboard = nullptr;
    KeyboardPreset* mKeyboardPreset = nullptr;
    GravityGenerator* mGravity = nullptr;
    VoltageSequencer* mVoltageSequencer = nullptr;
    NoteSequencer* mNoteSequencer = nullptr;
    OutputSection* mOutputSection = nullptr;
    ModEnvelopeModule* mEnvelopes[kModEnvelopeCount] = {};

    ChannelList mGlobalInputs[kKindCount];
    ChannelList mGlobalOutputs[kKindCount];
    ChannelList mVoiceInputs[kKindCount * kVoiceCount];
    ChannelList mVoiceOutputs[kKindCount * kVoiceCount];
    // Source table: 17 global entries, then 17 x 4 per-voice entries.
    float* mSources[kRoutingSourceCount * (1 + kVoiceCount)] = {};

    ExecutionOrder mOrder;
    Routing mAppliedRouting;
    Routing mWiredRouting;
    float mCache[kCachedParameterCount] = {};
    int32_t mOwnerKind[kCachedParameterCount] = {};
    int32_t mFirstIdOfKind[kKindCount] = {};
    EngineMidiQueue mKeyboardQueue;
    EngineMidiQueue mHostQueue;
    uint64_t mOutputCount = 0;
    Processor::ParameterPacket mOutputParameters[kOutputQueueSize];
    bool mProcessed[kKindCount] = {};
    // While no voice sounds or can sound but by a key (every voice within
    // the polyphony frozen or never played), and its impacts make no gate,
    // the gravity generator stands still: its projectile holds its place, its modulation its values, and
    // it moves on from there once a voice plays. A first note after a load
    // thus finds it where the load put it however long after the load it
    // comes, and a part at rest costs what it costs without it.
    bool mGravityStands = false;
    bool mChain = true;
    float mSampleRate = 44100.0f;
    bool mFreezing = true;
    // Between the rise and the fall of "PresetLoading".
    bool mPresetLoading = false;
    bool mFrozen[kVoiceCount] = {};
    // Whether the voice has had a key since the engine was reset: only a
    // voice played freezes; one never played settles and is held instead
    // (see IsVoiceHeld), so that what it holds when its first note comes does
    // not depend on when the settings of a load arrived.
    bool mKeyed[kVoiceCount] = {};
    // A voice not yet played: running as any other (played, or its own
    // sources matter), settling from a reset (with the frames left) or held.
    enum class Unplayed : uint8_t { kRunning, kSettling, kHeld };
    Unplayed mUnplayed[kVoiceCount] = {};
    uint32_t mSettleLeft[kVoiceCount] = {};
    // The settings moved in the last block: the voice runs on and is reset
    // (and settles) in the first block without a change.
    bool mResetPending[kVoiceCount] = {};
    bool mPreparationStalled = false;
    // The voice runs because a signal reaches it from outside (the auxiliary
    // preamp, the envelope follower): when that ends it settles from where it
    // stands.
    bool mRunsForOutside[kVoiceCount] = {};
    // From a preset load to the first key after it: never-played voices hold
    // their modulation oscillator too, so the first note finds it at the
    // same phase however long after the load it comes.
    bool mModulationHeldUntilKey = false;
    bool mShareModulation = true;
    // Counts the processed blocks and the calls that set something; the
    // count at the rest check's last full yes (see IsResting).
    uint64_t mEdits = 0;
    mutable uint64_t mRestSeenAt = ~uint64_t(0);
    // The voice whose modulation oscillator's state a voice's stands for,
    // or -1: a voice that takes a leader's block in RunFreeModulation does
    // not copy its state, which stays the leader's until the two part
    // (TakeModulationState). The voice stood on is always an earlier one
    // with a state of its own. Until then the oscillator's own members are
    // stale; nothing reads them but a run, a reset or the sharing.
    int8_t mModulationStateFrom[kVoiceCount] = {-1, -1, -1, -1};
    uint64_t mSharedModulationBlocks = 0;
    // A host setting of a voice module, the keyboard or the patch, a data
    // block, or the wired patch changed since the last block.
    bool mSettingsMoved = false;
    uint32_t mQuietFrames[kVoiceCount] = {};
    // Frames since every path of the voice's gates to its mix went dark.
    uint32_t mClosedFrames[kVoiceCount] = {};
    uint32_t mSettledFrames[kVoiceCount] = {};
    uint32_t mFreezeFrames = 2205;
    uint32_t mClosedFreezeFrames = 66150;
    uint32_t mSettleFrames = 44100;
    uint32_t mUnplayedSettleFrames = 22050;
    // FinishSettling's inputs: the voice's key values as they stood before
    // its key, and the global sources held at their value in the block.
    static constexpr uint32_t kRestBufferCount = 4 + kGlobalBufferCount;
    // Frames each voice has run since its reset (up to the settling time),
    // and the length of the last block.
    uint32_t mRunSinceReset[kVoiceCount] = {};
    uint32_t mLastFrames = 0;
    // Leading frames of the buffers a skipped block clears (the inputs and
    // the returns of the preamplifier and the output section) that hold
    // zeros since the last skipped block; a processed block may write them.
    uint32_t mSkipClearedFrames = 0;
    // The transport of the last block run.
    bool mLastPlaying = false;
    float mLastTempo = 0.0f;
    // The outputs of a skipped block that runs in full.
    alignas(16) float mSkipOutputs[2][kEngineBufferFrames] = {};
    // Gate 2 of a voice whose mixer's channel B is closed computes nothing
    // that reaches the output: it is not run (its output reads zero) and
    // resumes from where it stopped when the channel opens. Decided before
    // the block's modules; a channel that opens during the block (a
    // modulation) runs the gate before the mixer.
    bool mGate2Skipped[kVoiceCount] = {};
    alignas(16) float mRestBuffers[kRestBufferCount][kEngineBufferFrames] = {};

    alignas(16) float mGlobalBuffers[kGlobalBufferCount][kEngineBufferFrames] = {};
    alignas(16) float mVoiceBuffers[kVoiceCount][kVoiceBufferCount][kEngineBufferFrames] = {};
};

} // namespace Norvane::DovetailEngine
