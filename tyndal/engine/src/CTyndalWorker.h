// The engine: the one implementation of CTyndal.
#pragma once

#include "CTyndal.h"
#include "TyndalNoise.h"
#include "TyndalRoutingSet.h"
#include "TyndalWaveTables.h"
#include "TyndalState.h"
#include "TyndalVoice.h"
#include "TyndalVoicePools.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Tyndal {

// Constants that follow the sample rate.
struct TyndalRateConstants {
    float rate;
    double rateDouble;
    float period;      // 1/r
    float period65536; // 65536/r
    int samplesPerMs;  // m
    int controlBlock;  // 5m
    float perMs, perBlock;               // 1/m, 1/(5m)
    float msPerSecond, blocksPerSecond;  // r/m, r/(5m)
    double perMsDouble, perBlockDouble, msPerSecondDouble, blocksPerSecondDouble;
    float gainSmoothing;    // one-pole at 20 Hz
    float smoothing10[2];   // one-pole at 10 Hz, two smoothers
    float smoothing30[2];   // one-pole at 30 Hz, two smoothers
};

// A waveform of 24 harmonics, coefficients as normalised level positions.
struct TyndalWaveformPreset {
    float coefficients[kHarmonics];
    float phases[kHarmonics];
    float coefficientSum;
};

constexpr int kCaptureSamples = 4096;

// The processor's view of a group of rows: current value, last reported value
// and the row that read the entry (0 = never read, so never reported).
template <int N>
struct TyndalMirror {
    float current[N] = {};
    float reported[N] = {};
    int row[N] = {};
    uint8_t dirty = 0;

    void Set(int i, float v)
    {
        current[i] = reported[i] = v;
    }
};
constexpr int kPartialButtons = 25;
constexpr int kEntryButtons = 14;
constexpr int kPositionMapSize = 65;
constexpr int kSourceCount = 50;
constexpr int kSourcePitchBend = 6;
constexpr int kSourceChannelPressure = 7;

// Render change word bits raised by SetSampleRate.
constexpr uint32_t kRenderChangesRate = 0x60006;

class CTyndalWorker : public CTyndal {
public:
    explicit CTyndalWorker(TyndalOverallBlock* overall);
    ~CTyndalWorker() override;

    int GetNumParameters() override;
    const TyndalParamRow* GetParameterInfo(int index) override;
    int FindParameter(const char* name) override;
    const char* GetParameterName(int index) override;
    float GetParameterValue(int index) override;
    bool GetParameterData(int index, void* dst, int* size) override;
    void SetParameterValue(int index, float value) override;
    bool SetParameterData(int index, const void* src, int* size) override;
    int GetChangedParameters(int** ids, float** values) override;
    int GetChangedTexts(int** ids, const char*** data, int** sizes) override;
    bool GetState(int bank, void* buffer, int* size) override;
    bool SetState(int bank, const void* data, int size) override;
    void SetTempo(float bpm) override;
    float ValueToPlain(int index, float value) override;
    float PlainToValue(int index, float plain) override;
    int FormatPlain(int index, char* text, float plain, int intWidth, int totalExtra, int padWithSpaces) override;
    int FormatPlainDefault(int index, char* text, float plain) override;
    int GetParameterDisplay(int index, char* text) override;
    int GetMidiOut(const TyndalMidiOutEvent** events) override;
    void SetSampleRate(float rate) override;
    void Detach() override;
    void Render(float* left, float* right, int frames) override;
    void MidiEvent(int size, const uint8_t* message) override;

    // Appends one 3-byte message to the MIDI-out list; dropped when it is full.
    // Audio thread.
    void QueueMidiOut(uint8_t status, uint8_t data1, uint8_t data2);

    // The start of a block, before its MIDI (CTyndalBeginBlock). Render thread.
    // Voices a new rate or a release-all request stops go first, so that the
    // block's own notes survive them. Offline, the tables and the routing set
    // that edits asked for are finished here, on the render thread, and the
    // worker builds none until a real-time block comes again.
    void BeginBlock(bool offline);
    bool synchronous() const { return mSynchronous.load(); }
    // Render thread, between blocks: true when the next block, given no MIDI
    // and no edit, would render only zeros and move nothing but the ring's
    // position: no voice, no arpeggio, a noise floor at a steady 0, no capture,
    // and nothing waiting to be installed, applied or fetched.
    bool Resting() const;
    // Stands for one such block of `frames` frames that is not rendered: what
    // its start and its render would have moved (the offline mode, the ring
    // position that the control steps are aligned to, the fetched change
    // word) moves alike, so the next block renders as if it had run.
    void SkipBlock(int frames, bool offline);

    // Worker thread: one round of this engine's storage jobs; true when it did work.
    bool StorageStep();
    // Worker thread: what leaving the worker releases (before `detached` is set).
    void DetachCleanup();

    TyndalOverallBlock* overallBlock() const { return mOverall; }
    TyndalTimbre& timbre() { return mTimbre; }
    bool ready() const { return mReady.load(); }
    const TyndalRateConstants& rateConstants() const { return mRate; }
    uint32_t renderChanges() const { return mRenderChanges.load(); }
    bool killAllRequested() const { return mKillAll.load(); }
    TyndalPool<TyndalVoice>& notePool() { return mNotePool; }
    TyndalPool<TyndalPartialVoice>& partialVoicePool() { return mPartialVoicePool; }
    const TyndalWaveformPreset& waveformPreset(int i) const { return mWaveforms[i]; }
    int sourcePosition(int code) const { return code >= 0 && code < kPositionMapSize ? mSourcePositions[code] : 0; }
    int destinationPosition(int code) const
    {
        return code >= 0 && code < kPositionMapSize ? mDestinationPositions[code] : 0;
    }
    int selectedPartial() const { return mSelectedPartial; }
    bool singlePartial() const { return mSinglePartial; }
    bool releaseAllRequested() const { return mReleaseAll.load(); }
    const TyndalMirror<kPartialValues>& partialMirror() const { return mPartialMirror; }
    // Engine-wide modulation source values (6 pitch bend, 7 channel pressure, 8..49 controllers).
    float sourceValue(int source) const { return source >= 0 && source < kSourceCount ? mSources[source] : 0.0f; }
    uint64_t sourceChanges() const { return mSourceChanges.load(); }
    // Every controller to 0 and the bend to its centre. Audio thread.
    void ResetControllers();

    // Voices (audio thread).
    int PolyphonyMode() const;
    void NoteOn(int key, int velocity);
    void NoteOff(int key, int velocity);
    // Releases a voice (forced: final decays of at most 0.25 s).
    void ReleaseVoice(TyndalVoice* v, bool forced);
    void FreeVoice(TyndalVoice* v);
    const TyndalVoiceGroup& voiceGroup() const { return mGroup; }
    int activeVoiceCount() const { return mActiveVoices.count; }
    bool sustainOn() const { return mSustain; }
    int deferredNoteOffs() const { return mDeferredCount; }

    // Tables, routing and the render (tests read these).
    TyndalWaveTables& waveTables() { return mWaveTables; }
    TyndalPartialTables& partialTables(int p) { return mPartialTables[p]; }
    TyndalRoutingSets& routingSets() { return mRoutingSets; }
    const RoutingSet* routingSet() const { return mRoutingSets.current; }
    bool intonation() const { return mIntonation; }
    int ringReadIndex() const { return mReadIndex; }
    // True once every audible partial has its carrier and modulator set.
    bool TablesReady() const;
    const TyndalVoice* firstActiveVoice() const { return mActiveVoices.head; }
    // The audio capture of a partial: channel 0 left (mode 1) or carrier (mode 2).
    const float* captureBuffer(int partial, int channel) const { return mCapture[partial][channel]; }
    int capturePosition(int partial) const { return mCapturePositions[partial]; }
    // Storage jobs: posted on the processor's or the render's thread, carried
    // out by the worker in the storage step. A save cancels a pending load and
    // a load a pending save. Indices are zero-based (0..7).
    void PostSave(int u, int d, int l, int b, int e);
    void PostLoad(int u, int d, int l, int b, int e, uint32_t mask);
    bool JobsPending() const;
    struct JobOutcome {
        std::atomic<int32_t> status{0};      // 2 succeeded, 11 failed
        std::atomic<int64_t> completedAt{0}; // wall clock, 100-ns units since 1970
        std::atomic<uint8_t> showOutcome{0}, refreshSelection{0}, loadDeferred{0};
        std::atomic<int32_t> finished{0}; // jobs whose outcome is complete
    };
    const JobOutcome& jobOutcome() const { return mJobOutcome; }
    // Why the last job failed (worker thread writes it before the status).
    const std::string& jobError() const { return mJobError; }
    // The lamps' clock in milliseconds (tests drive it by hand).
    void SetLampClock(int64_t (*clock)()) { mLampClock = clock != nullptr ? clock : &MonotonicMs; }
    // Why the last SetState was refused ("" after one that loaded).
    const std::string& stateError() const { return mStateError; }

private:
    bool InRange(int index) const { return index >= 0 && index < mNumParameters; }
    // The text of a TimbreText row and its length without terminator.
    const char* RowText(const TyndalParamRow& row, int* length) const;
    void SetRateConstants(float rate);
    void BuildWaveformPresets();
    // Makes a loaded timbre the sounding one and registers what changed.
    void ApplyTimbre(const TyndalTimbre& loaded);
    std::string mStateError;
    struct JobRequest {
        std::atomic<int32_t> saveRequested{0}, saveDone{0}, loadRequested{0}, loadDone{0};
        std::atomic<uint8_t> armed{0};
        std::atomic<int32_t> universe{0}, domain{0}, library{0}, bank{0}, entry{0}, targetBank{0};
        std::atomic<uint32_t> partialMask{0xFFF};
    };
    struct JobArguments {
        int u, d, l, b, e, bank;
        uint32_t mask;
        bool armed;
    };
    void Post(bool save, int u, int d, int l, int b, int e, uint32_t mask);
    // Takes a pending job of one kind; true when one was pending (work done).
    bool TakeJob(bool save, JobArguments* args, bool* run);
    void RunSaveJob(const JobArguments& a);
    void RunLoadJob(const JobArguments& a);
    void FinishJob(bool ok);
    void CompleteDeferredLoad();
    // A load job's timbre, read by the worker into a copy, is made the
    // sounding one by the render thread at a block start (the timbre, its
    // mirrors and the report flags belong to that thread), then handed back
    // for the worker to free. No other job runs in between.
    std::atomic<TyndalTimbre*> mLoadedTimbre{nullptr};
    std::atomic<TyndalTimbre*> mAppliedTimbre{nullptr};
    void ApplyLoadedTimbre(); // render thread
    // Change reporting: one group per call, at most 100 entries; the rest of a
    // larger group stays for the next call.
    static constexpr int kReportCapacity = 100;
    int mReportRows[kReportCapacity] = {};
    float mReportValues[kReportCapacity] = {};
    uint64_t mPendingMasks[5] = {};
    int mTextRows[kReportCapacity] = {};
    const char* mTextData[kReportCapacity] = {};
    int mTextSizes[kReportCapacity] = {};
    uint8_t mTextChanged[3] = {}; // name, description, null string
    bool mCaptureChannel[kPartials] = {};
    float mSilentCapture[kCaptureSamples] = {};
    int mReportPartial = 0;
    template <int N>
    int ReportMirror(TyndalMirror<N>& m);
    int ReportChanges();
    // Buttons, lamps and blink timers (milliseconds of the monotonic clock).
    void SetPartialButton(const TyndalParamRow& row, float value);
    void SetEntryButton(const TyndalParamRow& row, float value);
    void RefreshPartialLamps();
    void RefreshEntryLamps();
    void CopyPartial(int from, int to);
    void RunBlinkTimers();
    void StartConfirmationFlash();
    int ReportLamps();
    int mCopyMode = 0; // 0 off, 1 picking the source, 2 picking the destination
    int mCopySource = 0;
    bool mRecallArmed = false, mWriteArmed = false;
    bool mCopyLamp = false, mWriteLamp = false;
    int64_t mCopyBlinkStart = 0, mWriteBlinkStart = 0, mFlashStart = 0;
    int mFlashCount = 0;
    int mShownLevel = 4;
    int mEntryChoice[5] = {};
    uint8_t mPartialLampsDirty = 0, mEntryLampsDirty = 0;
    uint8_t mPartialLampsReported[kPartialButtons] = {};
    uint8_t mEntryLampsReported[kEntryButtons] = {};
    std::atomic<bool> mFlashPending{false};
    static int64_t MonotonicMs();
    int64_t (*mLampClock)() = &MonotonicMs;
    JobRequest mJobs;
    JobOutcome mJobOutcome;
    std::string mJobError;
    void ReleaseAllVoices();
    TyndalPartial& PartialOf(int owner) { return mTimbre.partials[owner >= 1 && owner <= 12 ? owner - 1 : mSelectedPartial]; }

    // Editing (one family each).
    void RaiseRender(uint32_t bits);
    void RecomputeMultiSelection();
    void RefreshMirrors();
    int Targets(int* partials) const;
    void SetOverall(const TyndalParamRow& row, float value);
    void SetTimbre(const TyndalParamRow& row, float value);
    void SetPartial(const TyndalParamRow& row, float value);
    void WritePartial(int partial, int index, float value);
    void UpdatePartialIndex(int partial, int index, float before);
    void SetHarmonic(const TyndalParamRow& row, float value);
    void SetFrame(const TyndalParamRow& row, float value);
    void SetModulator(const TyndalParamRow& row, float value);
    void SetSelection(const TyndalParamRow& row, float value);
    void SetPerformance(const TyndalParamRow& row, float value);
    bool SetFrameRecord(int partial, int frame, const TyndalFrame& record);
    float* HarmonicArray(TyndalFrame& frame, int family);

    TyndalOverallBlock* mOverall;
    TyndalTimbre mTimbre;
    int mNumParameters = 0;
    std::atomic<bool> mReady{false};
    TyndalRateConstants mRate{};
    std::atomic<uint32_t> mRenderChanges{0};
    std::atomic<bool> mReleaseAll{false};
    std::atomic<bool> mKillAll{false};
    std::atomic<bool> mPendingWork{false};

    TyndalNoise mNoise[2];
    // Set by a rate change and a timbre load: the render restarts the noise
    // generators from their fixed seeds at its next block, so the same
    // timbre and notes give the same noise in every instance and every run.
    std::atomic<bool> mRestartNoise{true};
    void RestartNoise();
    TyndalSmoother mOutputGain[2];

    int mSourcePositions[kPositionMapSize] = {};
    int mDestinationPositions[kPositionMapSize] = {};
    float mCapture[kPartials][2][kCaptureSamples] = {};
    int mCapturePositions[kPartials] = {};

    TyndalMidiOutEvent mMidiOut[kTyndalMidiOutCapacity] = {};

    TyndalPool<TyndalVoice> mNotePool;
    TyndalPool<TyndalPartialVoice> mPartialVoicePool;

    // Editor state: buttons (state and lamp) and the selection.
    uint8_t mPartialButtonState[kPartialButtons] = {};
    uint8_t mPartialButtonLamp[kPartialButtons] = {};
    uint8_t mEntryButtonState[kEntryButtons] = {};
    uint8_t mEntryButtonLamp[kEntryButtons] = {};
    bool mSinglePartial = true;
    int mSelectedPartial = 0;   // 0..11
    bool mPartialSelect[kPartials] = {};
    bool mAnySelected = false;
    int mFirstSelected = 0;
    int mSelectedFrame = 0;     // 0..50
    int mSelectedHarmonic = 0;  // 0..23
    int mSelectedModulator = 0; // 0 = none, 1..21
    bool mHarmonicTargets[4] = {}; // carrier coefficient, carrier phase, modulator coefficient, modulator phase
    bool mShift = false;
    uint8_t mPreference = 0;    // Prefs_LinkPS
    float mPerformance[8] = {0.5f, 0, 0, 0, 0, 0, 0, 0};
    uint8_t mPartialsChanged = 0;
    // Controller values and the last data bytes per source; one change bit per source.
    float mSources[kSourceCount] = {};
    int mSourceMsb[kSourceCount] = {};
    int mSourceLsb[kSourceCount] = {};
    std::atomic<uint64_t> mSourceChanges{0};
    void Controller(int number, int value);
    TyndalVoiceGroup mGroup;
    TyndalList<TyndalVoice, kVoiceSlotActive> mActiveVoices;
    TyndalVoice* mDisplayedVoice = nullptr;
    bool Compatible(const TyndalVoice* v) const;
    TyndalVoice* AllocateVoice(int key, int velocity, bool mono, bool legato);
    void CreatePartialVoices(TyndalVoice* v);
    void StartPartialVoice(TyndalPartialVoice* pv);
    void MovePartialVoices(TyndalVoice* from, TyndalVoice* to, bool retrigger);
    // A re-strike in place: silent partial voices start again; sounding ones
    // keep their attack, decay or sustain; releasing ones come back softly
    // (or, when `hard` or their attack is short, through a damp and a restart).
    void ReattackPartialVoices(TyndalVoice* v, bool hard);
    void ScheduleRestart(TyndalVoice* v, TyndalPartialVoice* pv, int32_t at, int32_t kind);
    TyndalVoice* NextHeld(TyndalVoice* v) const;
    // Sustain: the routed value of the timbre-wide Sustain destination.
    bool mSustain = false;
    int mDeferredKeys[128] = {};
    int mDeferredVelocity[128] = {};
    bool mDeferred[128] = {};
    int mDeferredCount = 0;
    bool SustainRouted(int source) const;
    int SustainRouteList(TyndalRoute* routes) const;
    void UpdateSustain();
    void RemoveDeferred(int key);
    void RaiseSource(int source) { mSourceChanges.fetch_or(uint64_t{1} << source); }
    std::atomic<uint32_t> mModulationChanges{0};
    uint32_t mModulatorChangedFields[kModulators] = {};
    uint32_t mModulatorChangedAmounts[kModulators] = {};

    TyndalMirror<kTimbreValues> mTimbreMirror;
    TyndalMirror<kPartialValues> mPartialMirror;
    TyndalMirror<kFrameValues> mFrameMirror;
    TyndalMirror<kFrameValues * kFrames> mFramesMirror;
    TyndalMirror<4 * kHarmonics> mHarmonicMirror;
    TyndalMirror<16> mModulatorMirror;
    uint32_t mLoadPartialMask = 0;

    // First rows found by name at construction.
    int mRowTimbreVolume = 0;
    int mRowAudioCapture = 0;
    int mRowEnvelopeData = 0;
    int mRowModulatorSource[kModulators] = {};
    int mRowModulatorPartial[kModulators] = {};

    TyndalWaveformPreset mWaveforms[4] = {};

    // Render (audio thread).
    void PendingWork(int frames);
    void PendingVoices();
    void FinishPreparation();
    // A table waiting for a sounding partial, which the render cross-fades in.
    bool CrossfadeDue() const;
    // Offline: the render thread builds, not the worker. The mutex keeps a
    // build of the worker's and one of the render thread's apart; the worker
    // only tries it, and the render thread takes it only offline.
    std::atomic<bool> mSynchronous{false};
    std::mutex mBuildMutex;
    void TableHandOver(int partial, int frames);
    void InstallRoutingSet();
    void FetchChanges();
    void VoiceStep(TyndalVoice* v, int n, int offset, uint32_t voiceBits);
    void PartialStep(TyndalPartialVoice* pv, int m, int offset, uint32_t voiceBits, bool keyPitch);
    void StartPartialSound(TyndalPartialVoice* pv);
    void ConfigureEnvelopes(TyndalPartialVoice* pv, bool volumeEnvelope, bool indexEnvelope);
    // Envelope times of a partial voice: the timbre's offsets, the decay's key
    // tracking (volume envelope) and the routes into them.
    float EnvelopeTime(const TyndalPartialVoice* pv, bool volume, int which, float derived) const;
    float DecayKeyFactor(const TyndalPartialVoice* pv) const;
    float FinalDecayTime(const TyndalPartialVoice* pv, bool volume, bool forced) const;
    void PartialTargets(TyndalPartialVoice* pv, bool immediate, uint32_t bits);
    void PartialFrequencies(TyndalPartialVoice* pv);
    // Vibrato and tremolo of a partial voice.
    TyndalVibratoSettings VibratoSettingsOf(const TyndalPartialVoice* pv) const;
    TyndalTremoloSettings TremoloSettingsOf(const TyndalPartialVoice* pv) const;
    TyndalVibratoContext VibratoContextOf(const TyndalPartialVoice* pv) const;
    static float VibratoKeyPitch(const void* engine, int key);
    void StartModulation(TyndalPartialVoice* pv);
    // Repeat: the rate in use, the start of a voice's clock, a trigger (damp
    // now, restart 5 ms later) and the restart.
    double RepeatRate() const;
    // The rate through the repeat-rate routes, read with the voice's own
    // sources; whether such routes exist; whether the timbre repeats a voice
    // at that rate.
    double VoiceRepeatRate(const TyndalVoice* v) const;
    bool RepeatRateRouted() const;
    bool RepeatWanted(double rate) const;
    void StartRepeat(TyndalVoice* v);
    // A new rate for a running clock (from 0 it triggers at once); a routed
    // source moved; the repeat settings changed while the key is held; the
    // arpeggio settings changed while keys are held.
    void SetClockRate(TyndalRepeatClock& clock, double rate) const;
    void UpdateRepeatRate(TyndalVoice* v);
    void ReevaluateRepeat(TyndalVoice* v);
    void ReevaluateArpeggio();
    void TriggerVoice(TyndalVoice* v);
    void RestartVoice(TyndalVoice* v);
    // The arpeggio: a note-on joins or starts it; a step plays the next key.
    void ArpeggioNoteOn(TyndalVoice* v);
    // Starts a pass led by this key: its clock, its played mark, mono hand-over.
    void BeginArpeggioOn(TyndalVoice* lead);
    // The route sources a voice brings: its velocities and pressures.
    void TakeVoiceSources(TyndalRouteSources& sources, const TyndalVoice& v) const;
    void ArpeggioStep();
    void StopArpeggio();
    // MIDI out of the arpeggio: a note-on (after a note-off for the voice that
    // sent the last one) while ArpegMIDISend is on and the timbre arpeggiates,
    // and the note-off of a voice that sent one.
    void SendArpeggioNoteOn(TyndalVoice* v);
    void SendNoteOff(TyndalVoice* v);
    // Partial voices that moved to another key take its pitch, level and index.
    void HandOverTargets(TyndalVoice* to);
    // Portamento: the voice's pitch glides from `from` to its key; each tick
    // moves the pitch targets of its partial voices.
    void StartPortamento(TyndalVoice* v, float from);
    void PortamentoTick(TyndalVoice* v);
    void RefreshPitchTarget(TyndalPartialVoice* pv);
    void ApplyVibrato(TyndalPartialVoice* pv);
    TyndalSpan mSpan;             // the span record of the partial step
    TyndalFactorMemo mFactorMemo; // the render's vibrato ticks
    TyndalGainMemo mGainMemo;     // the render's tremolo ticks
    double mTremoloShared[kPartials] = {kTremoloPhaseUnset, kTremoloPhaseUnset, kTremoloPhaseUnset,
                                        kTremoloPhaseUnset, kTremoloPhaseUnset, kTremoloPhaseUnset,
                                        kTremoloPhaseUnset, kTremoloPhaseUnset, kTremoloPhaseUnset,
                                        kTremoloPhaseUnset, kTremoloPhaseUnset, kTremoloPhaseUnset};
    float Frequency(float pitch) const;
    float Routed(const TyndalPartialVoice* pv, int destination, float base, float scale, float limit, bool bipolar) const;
    TyndalFrameContext FrameContext(const TyndalPartialVoice* pv) const;
    static float FrameRoute(const TyndalFrameContext& c, int destination, float base, float scale, float limit,
                            bool bipolar);
    bool PartialHasVoice(int partial) const;
    void CaptureAnalysis(TyndalPartialVoice* pv, const WaveSet& carrier, const WaveSet& modulator, int k, float v0,
                         float v1, float i0, float i1);
    int mCaptureMode = 0;
    bool mCaptureDirty[2] = {};
    // Envelope capture of the last-played voice: per partial the two envelopes'
    // stage codes and progress, the frame and the splice position. Written by
    // the render, read by GetParameterData (relaxed per value) and reported
    // through GetChangedTexts from a copy.
    float mEnvelopeCapture[kPartials][6] = {};
    float mEnvelopeReport[kPartials][6] = {};
    bool mEnvelopeReady = false;
    bool mEnvelopeCaptureOn = false;
    void CaptureEnvelopes(const TyndalPartialVoice* pv);
    void CaptureFinishedEnvelopes();
    void CaptureDone(int partial);

    float mRingLeft[kNoiseRingSize] = {};
    float mRingRight[kNoiseRingSize] = {};
    float mTransitionRing[kNoiseRingSize] = {};
    int mReadIndex = 0;
    int mBlockStart = 0;   // ring position of the block being rendered
    int mBlockFrames = 0;
    uint32_t mRenderBits = 0; // this block's render change bits
    uint32_t mPartialBits[kPartials] = {};
    uint32_t mModulationBits = 0;
    bool mSubStep = false; // a voice's later sub-steps of one time-loop step
    bool mIntonation = true;
    int32_t mTransitionSamples[kPartials] = {};
    bool mCrossfading[kPartials] = {};
    std::atomic<bool> mTablesFlag{false};
    std::atomic<bool> mRoutingFlag{false};
    TyndalWaveTables mWaveTables;
    TyndalPartialTables mPartialTables[kPartials];
    TyndalRoutingSets mRoutingSets;
};

} // namespace Tyndal
