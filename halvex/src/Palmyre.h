#pragma once
// The sampling-workstation engine: ten instrument voices and a preview voice,
// up to 322 poly voices, effect slots, two mixers, the pattern chain and the
// output lists through which it reports to the host. Nothing is allocated
// while it processes: the effect slots prepare the modules of the types they
// play through the worker, and a voice's poly voices are built there once a
// preset makes the voice playable (see PolyVoiceTable).
#include "EffectSlots.h"
#include "Envelope.h"
#include "HarmonicProfiles.h"
#include "Mixer.h"
#include "Module.h"
#include "ModuleParameter.h"
#include "PalmyreSequencer.h"
#include "ParameterIds.h"
#include "Portamento.h"
#include "SSM2045Filter.h"
#include "SamplePlayer.h"
#include "SampleView.h"
#include "SampleWorker.h"
#include "VoiceGenerator.h"
#include "VoiceParams.h"

#include <Processor/IProcessor.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::PalmyreEngine {

// Bits of a voice's pending-work word.
namespace Work {
inline constexpr uint32_t kLoadSample = 0x01;
inline constexpr uint32_t kReloadSample = 0x02;
inline constexpr uint32_t kWavetable = 0x04;
inline constexpr uint32_t kCompute = 0x08;
inline constexpr uint32_t kAnalyse = 0x10;
inline constexpr uint32_t kClearSegments = 0x20;
inline constexpr uint32_t kScaleSegments = 0x40;
inline constexpr uint32_t kTimeSynthesis = 0x80;
} // namespace Work

// How a poly voice is released: stopped at once, short release, release.
enum ReleaseKind : int { kReleaseStop = 0, kReleaseShort = 1, kReleaseNormal = 2 };

struct HeldNote {
    uint8_t note = 0;
    uint8_t velocity = 0;
    int64_t polyVoice = -1;
};

// A MIDI note-on kept while the samples it needs are prepared. With a voice
// it waits for that voice; without one (a preset was loading) it is routed
// by its channel and the voices' key ranges once the preset is ready.
struct WaitingNote {
    uint64_t arrival = 0; // the engine's frame count when it came
    int32_t voice = -1;
    uint8_t channel = 0;
    uint8_t note = 0;
    uint8_t velocity = 0;
};

// What the engine keeps per voice besides its VoiceParams.
struct VoiceChannel {
    static constexpr uint32_t kMaxHeldNotes = 32;

    std::array<VoiceGenerator, kNumGenerators> generators;
    char audioSamplePath[kPathSize] = {};
    char wavetableVoicePath[kPathSize] = {};
    std::array<HeldNote, kMaxHeldNotes> heldNotes{};
    uint32_t heldCount = 0;
    int64_t currentPolyVoice = -1;
    // Harmonics whose breakpoints were edited since their weights were last
    // rendered, one bit per harmonic.
    uint32_t editedHarmonics = 0;
    int64_t pendingSegments = 0;
    uint32_t changedSources = 0; // 24 bits, one per modulation source
    float lastNote = 0.0f;
    float lastVelocity = 0.0f;
    InsertFx insertFx;
    float mix[2][kEngineBlock] = {};
    float channel[2][kEngineBlock] = {};
};

// One playing unit: its parameter copy, generators and sound units.
struct PolyVoice {
    PolyVoiceParams params;
    std::array<VoiceGenerator, kNumGenerators> generators;
    std::array<VoiceGenerator*, kNumGenerators> generatorRefs{};
    Portamento portamento;
    Vibrato vibrato;
    SamplePlayer players[2];
    SSM2045Filter filters[2];
    Envelope envelope;
    PolyHarmonics harmonics;
    float pitch[kEngineBlock] = {};
    float vibratoBuffer[kEngineBlock] = {};
    float raw[2][kEngineBlock] = {};
    float filtered[2][kEngineBlock] = {};
    float lastEnvelope = 0.0f;
    // The order of note starts: the oldest held poly voice is stolen first.
    uint64_t startOrder = 0;
    float gain = 0.0f;
    int64_t trackedSegment = -1;
    int64_t trackedOffset = 0;
};

// The poly voices by their fixed index: voice k owns k x 32 to k x 32 + 31
// (the preview voice two). Only the first `capacity` of a voice are built;
// the others are empty until the voice needs them.
class PolyVoiceTable {
  public:
    PolyVoice& operator[](size_t p) { return *mSlots[p]; }
    const PolyVoice& operator[](size_t p) const { return *mSlots[p]; }
    bool Has(size_t p) const { return p < kNumPolyVoices && mSlots[p] != nullptr; }
    std::unique_ptr<PolyVoice>& Slot(size_t p) { return mSlots[p]; }

  private:
    std::array<std::unique_ptr<PolyVoice>, kNumPolyVoices> mSlots;
};

// The hand-over of poly voices between the engine and its worker: the
// engine fills it and moves the poly voices it gives up into `retired`, and
// the sample storage of cleared voices into `releasedSamples`, before it
// requests the job; the worker frees those and builds the ones of
// [from, to) of each voice into `built`; the engine takes them when it
// completes the job. Neither touches it while the other may.
struct PolyVoiceBuild {
    std::array<uint32_t, kNumVoices> from{};
    std::array<uint32_t, kNumVoices> to{};
    std::array<std::unique_ptr<PolyVoice>, kNumPolyVoices> built;
    std::array<std::unique_ptr<PolyVoice>, kNumPolyVoices> retired;
    std::array<std::array<std::vector<float>, 2>, kNumInstrumentVoices> releasedSamples;
    std::mt19937* random = nullptr;
    float sampleRate = 0.0f;
    uint32_t blockSize = 0;
    bool prepare = false;
    bool reset = false;
};

class Palmyre : public dsp::Module {
  public:
    static constexpr uint32_t kMaxOutputParameters = 300;
    static constexpr uint32_t kMaxOutputData = 40;
    static constexpr uint32_t kTooltipSize = 256;
    static constexpr uint32_t kMaxWaitingNotes = 64;
    // How long a note may wait for its samples, in seconds of audio.
    static constexpr float kMaxNoteWaitSeconds = 3.0f;

    Palmyre();
    ~Palmyre() override;
    Palmyre(const Palmyre&) = delete;
    Palmyre& operator=(const Palmyre&) = delete;

    // Unhooks every observer registration of the poly voices' units.
    void Disconnect() override;
    // A normalised value (0..1) for an engine parameter; false for ids outside
    // the table, values outside 0..1 or NaN, and ids that take no value.
    bool SetParameter(uint32_t id, float value) override;
    // The normalised value, or -1 for ids without one.
    float GetParameter(uint32_t id) override;
    // The empty text for ids without a name.
    std::string GetParameterFullName(uint32_t id) override;

    // *size: bytes offered. False when the id takes no data or the size does
    // not fit; *size then tells the size expected where there is one.
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size);
    // *size: the buffer's size in, the bytes written out.
    bool GetParameterData(uint32_t id, void* buffer, uint32_t* size);

    // The note handler: note-on and note-off on the instrument voices. A
    // note-on whose voice is still being prepared waits for it (see
    // WaitingNote) unless its note-off comes first.
    bool HandleMidiEvent(uint8_t status, uint8_t data1, uint8_t data2);
    uint32_t GetWaitingNoteCount() const { return mWaitingCount; }

    // Offline rendering: runs the background jobs that the voices are
    // waiting for to their end on the calling thread's time, so that the
    // next block plays what a real-time render would play once its samples
    // are ready. Blocks for at most `limitMs` (then a log record follows and
    // the block is rendered as it is); false when it gave up.
    bool FinishPreparation(int limitMs);
    // For a block known to have nothing to prepare (the engine rests and
    // nothing reached it since): what FinishPreparation would find.
    void NoPreparationNeeded() { mPreparationStalled = false; }
    // A preset is loading or its voices' samples are still being prepared.
    bool IsPreparing() const;
    // The tooltip of a voice parameter; the 256 bytes are cleared first.
    void WriteTooltipText(uint32_t id, char (&text)[kTooltipSize]);

    // Output lists, drained by the processor after every block.
    Processor::ParameterPacket* GetOutputParameters() { return mOutParams.data(); }
    uint64_t GetOutputParameterCount() const { return mOutParamCount; }
    void ClearOutputParameters() { mOutParamCount = 0; }
    Processor::ParamDataPacket* GetOutputData() { return mOutData.data(); }
    uint64_t GetOutputDataCount() const { return mOutDataCount; }
    void ClearOutputData() { mOutDataCount = 0; }

    bool PushOutputParameter(uint32_t id, float value);
    bool PushOutputData(uint32_t id, uint64_t size, const void* address);
    bool PutOutputData(uint32_t id, uint32_t floats, const float* address);
    bool PublishVoiceParameters(uint32_t voice);
    void PublishAddSynthState();

    // Read access for the processor and for tests.
    VoiceParams& GetVoiceParams(uint32_t voice) { return mVoiceParams[voice]; }
    VoiceChannel& GetVoiceChannel(uint32_t voice) { return mVoices[voice]; }
    // The voice's preparation work still to hand out (Work bits).
    uint32_t& GetPendingWork(uint32_t voice) { return mPendingWork[voice]; }
    PolyVoice& GetPolyVoice(uint32_t p) { return mPolyVoices[p]; }
    // Whether poly voice p is built (its voice's capacity reaches it).
    bool HasPolyVoice(uint32_t p) const { return mPolyVoices.Has(p); }
    // Poly voices built for voice k.
    uint32_t GetPolyVoiceCapacity(uint32_t k) const { return k < kNumVoices ? mPolyCapacity[k] : 0u; }
    // Poly voices voice k needs now: its polyphony ("Poly") while it can play
    // (it has a sample or computes its sound), none otherwise; the preview
    // voice always its two.
    uint32_t NeededPolyVoices(uint32_t k) const;
    bool IsPolyVoiceJobPending() const { return mPolyJobPending; }
    // Builds and releases poly voices at once, as set-up does: for callers off
    // the audio thread (tests, tools) that change what the voices need.
    void PreparePolyVoices()
    {
        WaitForTaskJobs();
        ResizePolyVoicesNow();
    }
    MainMixer& GetMainMixer() { return mMainMixer; }
    AuxSendMixer& GetAuxSendMixer() { return mAuxMixer; }
    InsertFx& GetMasterFx(uint32_t i) { return mMasterFx[i]; }
    AuxFx& GetAuxFx() { return mAuxFx; }
    PalmyreChain& GetChain() { return mChain; }
    HarmonicProfiles& GetProfiles() { return *mProfiles; }
    SampleView& GetSampleView(uint32_t i) { return mViews[i]; }
    bool IsReady() const { return mReady; }
    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsWorkPending() const { return mWorkPending; }
    bool IsGated() const { return mPresetLoading || !mReady; }
    uint32_t GetCurrentEditVoice() const { return mEditVoice; }
    uint32_t GetCurrentHarmonic() const { return mEditHarmonic; }
    float GetSampleRate() const { return mSampleRate; }
    float GetMasterMeter(uint32_t side) const { return mMasterMeter[side]; }
    int32_t GetPreviewCountdown() const { return mPreviewCountdown; }

    // Resting (PalmyreRest.cpp). True when the next block, given no MIDI, no
    // parameter change and the same transport, would write only zeros (below
    // -120 dBFS where the output's DC filter still settles) and leave the
    // engine as SkipBlock does: no poly voice sounds, no note waits, no
    // pattern can send a note, the effect slots pass silence, the gains have
    // arrived, no job is under way. Decided at the end of each block; a
    // parameter set from outside the engine is its caller's to watch.
    bool IsResting() const { return mRestsAfterBlock && !mRestBroken && !HasWorkOrJob(); }
    // Stands for a block not run while resting: the frame clock, the tempo,
    // the pattern chain, the voices' function generators, the meters and the
    // DC filter's state move on as the block would have moved them, and the
    // preview's countdown runs.
    void SkipBlock(const dsp::BlockContext& block);
    // The level below which the output's DC filter state counts as settled.
    static constexpr float kRestFloor = 1.0e-6f; // -120 dBFS

    // With false the effect slots prepare a newly chosen type inside the
    // block instead of through the worker: the reference the tests compare
    // against. Set before the set-up.
    void SetDeferredEffectPreparation(bool deferred)
    {
        ForEachEffectSlot([deferred](BaseFx& slot) { slot.SetDeferredPreparation(deferred); });
    }

    // Marks a voice's sample load as done: its sample buffers hold the sound.
    // Tests inject samples with it instead of loading a file; called off the
    // audio thread, it also builds the poly voices the voices need.
    void CompleteSampleLoad(uint32_t voice);

    // The background worker. Its job bodies hand rendered frames over with
    // SampleWorker::StoreComputedFrames; the engine takes them into the job's
    // voice when it completes the job (PublishComputedSample).
    SampleWorker& GetSampleWorker() { return *mWorker; }
    // Joins the worker ahead of the engine's destruction; no job runs after.
    void StopSampleWorker() { mWorker->Stop(); }
    bool IsJobPending() const { return mJobPending; }
    // Exchanges the finished job's computed sample into voice v and shows it:
    // with "EditMode" 1 as the voice's time-synthesis view, otherwise the
    // voice's view is republished over its current buffers. Audio thread; does
    // nothing while a job runs.
    void PublishComputedSample(uint32_t voice);

    static constexpr uint32_t kHarmonicSampleView = 11;
    static constexpr uint32_t kHarmonicOutputView = 12;

  protected:
    void OnPrepare(float sampleRate, uint32_t blockSize) override;
    void OnReset() override;
    bool OnProcess(dsp::BlockContext& block) override;

  private:
    // Parameter dispatch (PalmyreControl.cpp).
    bool SetVoiceParameter(uint32_t voice, uint32_t slot, float value);
    bool SetMixerParameter(uint32_t e, float value);
    float GetMixerParameter(uint32_t e);
    bool SetGlobal(uint32_t id, float value);
    void SetSegmentCount(uint32_t id, uint32_t voice, float value, uint32_t workBit);
    void SetPointCoordinate(uint32_t id, float value);
    void InsertPoint(float value);
    void RemovePoint(float value);
    void ResetSlot(uint32_t voice);
    void BeginPresetLoading();
    void EndPresetLoading();
    void ReloadWithSettings();
    // The preview's conditions; a preset load also waits for a job of the preview voice.
    bool PreviewMayPlay(bool checkJob) const;
    void PlayPreview();
    void StopPreview();
    void MarkSourceChanged(uint32_t source);
    // Modulation follow-up of a base slot, an amount or an override.
    void OnModulationSlotChanged(uint32_t voice, uint32_t slot);

    // Reports (PalmyreOutput.cpp).
    bool AppendData(uint32_t id, uint64_t size, const void* address);
    void QueueSegmentCount(uint32_t voice);
    void PublishHarmonic(uint32_t voice, uint32_t harmonic);
    void QueueHarmonicBuffer(uint32_t voice, uint32_t harmonic);
    void PublishEditProfile();
    void RebuildEvolutionProfile(uint32_t voice, bool markForUpdate);
    void PublishSampleView(uint32_t voice, uint8_t newContent, const float* samples, size_t count, float rate);
    void PublishVoiceSample(uint32_t voice, uint8_t newContent, bool useComputed, float rate);
    void PublishTimeSynthesisView(uint32_t voice);
    void PublishHarmonicView();
    void PublishHarmonicOutput(size_t count, const float* samples);
    void PublishPreviewView();
    void ClearVoiceSample(uint32_t voice);
    // The clears that waited for the worker's job of their voice to end.
    void RunClearsAfterJob();

    // Data parameters (PalmyreData.cpp).
    bool SetAudioSamplePath(uint32_t voice, const void* data, uint32_t* size);
    bool SetWavetableVoicePath(uint32_t voice, const void* data, uint32_t* size);
    bool SetPatternData(uint32_t id, const void* data, uint32_t* size);

    // Notes and voice stopping (PalmyreNotes.cpp).
    void NoteOn(uint32_t voice, uint8_t note, uint8_t velocity, bool retrigger);
    void NoteOff(uint32_t voice, uint8_t note);
    void ReleaseVoice(uint32_t voice, int kind);
    int64_t FindSoundingPolyVoice(uint32_t start, uint32_t n, uint8_t note, bool mono) const;
    std::pair<uint32_t, int64_t> AllocatePolyVoice(uint32_t start, uint32_t n, bool mono, uint8_t note);
    void StartPolyVoice(uint32_t p, uint32_t voice, uint8_t note, uint8_t velocity);
    void RemoveHeldNote(uint32_t voice, uint8_t note);
    bool IsNoteHeld(uint32_t voice, uint8_t note) const;
    void MarkNoteSourcesChanged();
    // A voice being prepared (a preset loads, it has work pending or its job
    // is not taken yet): notes for it wait.
    bool IsVoicePreparing(uint32_t voice) const;
    bool ListensTo(uint32_t voice, uint8_t channel) const;
    // The voice takes this note on this channel (its channel and key range).
    bool Routes(uint32_t voice, uint8_t channel, uint8_t note) const;
    void RerouteWaitingNotes();
    void KeepWaitingNote(int32_t voice, uint8_t channel, uint8_t note, uint8_t velocity, uint64_t arrival);
    void ForgetWaitingNote(uint8_t channel, uint8_t note);
    // Starts the waiting notes whose voices are ready; drops those that waited too long.
    void StartWaitingNotes();
    // Whether preparation still has a step it can take now.
    bool HasPreparationStep() const;
    static void ConfigurePortamento(Portamento& portamento, const VoiceParams& vp);

    // Modulation matrix (PalmyreModulation.cpp); p -1 reads the voice's own sources.
    static constexpr uint32_t kSourceVelocity = 12;
    static constexpr uint32_t kSourceNote = 13;
    static constexpr uint32_t kSourceGenerator = 17;
    void GatherSources(uint32_t voice, int64_t p, float (&sources)[kNumSources]) const;
    float ContinuousValue(uint32_t voice, uint32_t d, const float (&sources)[kNumSources]) const;
    float SwitchValue(uint32_t voice, uint32_t d, const float (&sources)[kNumSources], bool* byOverride) const;
    // d 0-24 continuous, 25-33 the switch destinations.
    void ApplyDestination(uint32_t voice, uint32_t p, uint32_t d, const float (&sources)[kNumSources]);
    void ComputeAllDestinations(uint32_t p);
    void UpdateFeedback(uint32_t voice, uint32_t d);
    void UpdateModulation();
    void RecomputeDestination(uint32_t voice, uint32_t d);
    void RecomputeVoiceDestinations(uint32_t voice);
    void ReleasePolyVoice(uint32_t p, int kind, bool notifyVoiceGenerators);
    void StopPolyVoice(uint32_t p);
    void ResetAllVoices();

    // Background jobs (PalmyreJobs.cpp).
    void DispatchJobs();
    void CompleteJob();
    bool IsVoiceSounding(uint32_t voice) const;
    uint32_t NextJobVoice() const;
    void StartNextJob();
    // Writes the voice's harmonic envelopes into its harmonic weights before
    // a synthesis job reads them.
    void RenderVoiceHarmonics(uint32_t voice);
    // The view of voice v rewritten over the buffers the voice now owns.
    void RepublishSampleView(uint32_t voice);
    void StartSampleLoadJob(uint32_t voice, uint32_t kind);
    void StartWavetableJob(uint32_t voice);
    void StartComputeJob(uint32_t voice);
    void StartTimeSynthesisJob(uint32_t voice);
    // The effect slots' preparations and releases, handed to the worker as
    // one task; false when no slot had any.
    template <class F> void ForEachEffectSlot(F f);
    bool StartEffectsJob();
    void CompleteEffectsJob();
    bool EffectsWantPreparation() const;
    static void RunEffectsJob(void* engine);
    // Poly voices built and released to follow what the voices need (the
    // worker's task job), or at once where allocation is allowed (set-up).
    uint32_t UsablePolyVoices(uint32_t k) const;
    bool MayRetirePolyVoices(uint32_t k, uint32_t keep) const;
    void DetachPolyVoice(uint32_t p);
    bool StartPolyVoiceJob();
    void CompletePolyVoiceJob();
    bool PolyVoicesWanted() const;
    // Cleared samples that may be freed now: their voice is silent.
    bool MayFreeReleasedSamples(uint32_t k) const;
    void ResizePolyVoicesNow();
    void WaitForTaskJobs();
    static std::unique_ptr<PolyVoice> BuildPolyVoice(const PolyVoiceBuild& build);
    void SetBuildState(PolyVoiceBuild& build) const;
    void InstallPolyVoice(uint32_t p, std::unique_ptr<PolyVoice> pv);
    static void RunPolyVoiceJob(void* engine);

    // Block steps (PalmyreBlock.cpp).
    // The pattern chain of the block and the notes it sends.
    bool RunChain(const dsp::BlockContext& block, uint32_t frames);
    // The voices' function generators and the modulation update they call
    // for; true when every generator rested through the block. With
    // keepRests a generator that rested through the last block is taken to
    // rest through this one (a skipped block with the transport kept).
    bool RunVoiceGenerators(const dsp::BlockContext& block, uint32_t frames, bool keepRests);
    void UpdateChangedModulation();
    // Whether the engine rests after the block just run (PalmyreRest.cpp).
    bool RestsAfterBlock() const;
    bool PreviewPolyVoicesRest() const;
    bool JobsIdle() const;
    // A voice has work waiting, or a job is running or waits to be taken.
    bool HasWorkOrJob() const;
    // Some voice has preparation work still to hand out.
    bool AnyPendingWork() const
    {
        return std::any_of(mPendingWork.begin(), mPendingWork.end(), [](uint32_t w) { return w != 0; });
    }
    // The portamento and vibrato of each poly voice of voice k's range.
    void RunGlidesAndVibratos(uint32_t k, uint32_t frames, bool& result);
    void RenderPolyVoices(uint32_t frames, bool& result);
    void RetirePolyVoices();
    void MixChannels(uint32_t frames, float* const* outputs, uint32_t numOutputs, bool& result);
    void MixPreview(uint32_t frames, float* const* outputs);
    void ApplyMasterVolume(uint32_t frames, float* const* outputs);
    void BlockDc(uint32_t frames, float* const* outputs);

    // Voices, in construction order.
    std::array<VoiceParams, kNumVoices> mVoiceParams;
    std::array<Processor::ParameterPacket, kMaxOutputParameters> mOutParams{};
    uint64_t mOutParamCount = 0;
    std::array<Processor::ParamDataPacket, kMaxOutputData> mOutData{};
    uint64_t mOutDataCount = 0;
    uint32_t mEditVoice = 0;
    uint32_t mEditHarmonic = 0;
    uint32_t mCopyVoice = 0;
    uint32_t mCopyHarmonic = 0;
    std::unique_ptr<HarmonicProfiles> mProfiles;
    // Seeded alike in every instance: a render of the same state and notes
    // repeats exactly.
    std::mt19937 mRandom;
    std::array<VoiceChannel, kNumVoices> mVoices;
    // Each voice's Work bits, apart from its channel: every resting block
    // looks at all of them, and together they fill one cache line.
    std::array<uint32_t, kNumVoices> mPendingWork{};
    PolyVoiceTable mPolyVoices;
    std::array<uint32_t, kNumVoices> mPolyCapacity{};
    // The last "Level" position each poly voice index was given as its
    // target level (NaN: never), kept for poly voices built later.
    std::array<float, kNumPolyVoices> mPolyTargetLevel{};
    // Poly voices of each voice with their active flag up.
    std::array<uint32_t, kNumVoices> mActivePolyVoices{};
    std::unique_ptr<PolyVoiceBuild> mPolyBuild;
    // The left and right storage of voices whose sample was cleared, waiting
    // for the voice to fall silent before the worker frees it (a poly voice
    // may still read it).
    std::array<std::array<std::vector<float>, 2>, kNumInstrumentVoices> mReleasedSamples;
    bool mPolyJobPending = false;
    bool mPrepared = false;
    bool mWasReset = false;
    uint32_t mBlockSize = 0;
    AuxFx mAuxFx;
    float mAuxSend[2][kEngineBlock] = {};
    float mAuxReturn[2][kEngineBlock] = {};
    std::array<InsertFx, 2> mMasterFx;
    float mMainMix[2][kEngineBlock] = {};
    float mMasterInsert[2][kEngineBlock] = {};
    MainMixer mMainMixer;
    AuxSendMixer mAuxMixer;
    PalmyreChain mChain;
    dsp::EventList mChainEvents;
    float mChainOutput[kEngineBlock] = {};
    dsp::ModuleParameter mMasterVolume;
    dsp::ModuleParameter mPreviewLevel;
    dsp::ModuleParameter mPreviewPan;

    // Engine values.
    float mSampleRate = 44100.0f;
    float mTempo = 1.0f;
    std::array<float, kNumHarmonics> mTimeSynthOut{};
    float mAfterTouch = 0.0f;
    float mModWheel = 0.0f;
    float mExpression = 0.0f;
    float mSustain = 0.0f;
    std::array<float, Id::kNumControllers> mControllers{};
    std::array<float, Id::kNumGlobalOffsets> mGlobalOffsets{};
    uint8_t mGlobalChanged = 0;
    float mPreviewVolume = 0.0f;
    int mResamplingQuality = 0;
    bool mBitCrushResample = false;
    bool mPresetLoading = false;
    bool mWorkPending = false;
    bool mReady = false;
    bool mPreviewArmed = true;
    bool mPreviewTriggered = false;
    int32_t mPreviewCountdown = 0;
    bool mJobPending = false;
    bool mEffectsJobPending = false;
    // Bit v: voice v's sample was cleared while the worker's job read it; the
    // clear runs once the worker is idle.
    uint32_t mClearsAfterJob = 0;
    // Frames rendered since construction: the clock of the waiting notes.
    uint64_t mFrameClock = 0;
    uint64_t mNoteOrder = 0;
    std::array<WaitingNote, kMaxWaitingNotes> mWaiting{};
    uint32_t mWaitingCount = 0;
    // An offline wait that gave up shortens the next ones until the
    // preparation is done, so a stalled job cannot hold every block.
    bool mPreparationStalled = false;

    // Master stage state.
    float mPreviewGain = 0.0f;
    float mPreviewPanGain[2] = {0.0f, 0.0f};
    float mMasterGain = 0.0f;
    float mMasterMeter[2] = {0.0f, 0.0f};
    float mMeterWeight = 0.0f; // c = 1 / (time constant x rate)
    float mMeterDecay = 0.0f;  // e^(-c)
    float mDcB = 1.0f;
    float mDcA = 1.0f;
    float mDcState[2] = {0.0f, 0.0f};

    // Rest state: every voice generator rested through the last block (run
    // or skipped); the
    // preview and master gains did not move in it; the transport it had.
    bool mGeneratorsRested = false;
    bool mMasterSettled = false;
    bool mLastPlaying = false;
    bool mRestsAfterBlock = false;
    // The chain rested through the last skipped block.
    bool mChainRested = false;
    // Each voice generator rested through the last block that ran it: a bit
    // per generator, a voice whose generators all rested skipped at one look.
    static_assert(kNumGenerators <= 8, "a voice's generators in one byte");
    static constexpr uint8_t kAllGeneratorsRest = static_cast<uint8_t>((1u << kNumGenerators) - 1);
    std::array<uint8_t, kNumVoices> mGeneratorRests{};
    // A skipped block did what only a block that runs may follow up.
    bool mRestBroken = false;

    std::array<SampleView, 13> mViews;
    // End of each voice's poly-voice range in this block (its start when empty).
    std::array<uint32_t, kNumVoices> mRangeEnd{};
    float mPlayerInput[1] = {};
    // Last: stopped and joined before anything its jobs read is destroyed.
    std::unique_ptr<SampleWorker> mWorker;
};

template <class F> void Palmyre::ForEachEffectSlot(F f)
{
    for (auto& voice : mVoices)
        f(static_cast<BaseFx&>(voice.insertFx));
    f(static_cast<BaseFx&>(mAuxFx));
    for (auto& fx : mMasterFx)
        f(static_cast<BaseFx&>(fx));
}

} // namespace Norvane::PalmyreEngine
