#pragma once
// The mono synthesizer's engine: every module for 32 voice lanes, the
// routing between them, the note ring, voice allocation with poly, mono and
// unison modes, the arpeggiator, the per-block controller smoothing, pitch
// and glide, and the voice mix into the formant filter, chorus and delay.
// Commands arrive as a code with the shared command record; one call of
// Render makes one block of 44 stereo frames.
#include "engine/FormantFilter.h"
#include "engine/MessageQueue.h"
#include "engine/ModuleCatalogue.h"
#include "engine/MotionRecorder.h"

#include "VST3/NKSHostNotifier.h"

#include <SilentStage.h>

namespace Norvane::Tessaly {

struct EngineCommand {
    float sampleRate = 44100.0f;
    int32_t voiceCount = 2;
    int32_t value = 0;
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t voiceMode = 3;
    int32_t legatoMode = 0;
    float envelope[6] = {};
    int32_t voice = 0;
    int32_t osc3KeyboardOn = 1;
    int32_t osc2KeyboardOn = 1;
    float width = 0.2f;
    float amount = 1.0f;
    int32_t coarse = 0;
    int32_t wave[4] = {};
    int32_t range = 3;
    int32_t osc2Sync = 0;
    int32_t osc3Sync = 0;
    float emphasis = 0.707f;
    float cutoff = 1000.0f;
    int32_t flag = 0;
    float bend = 0.0f;
    float controller = 0.0f;
    float pressure = 0.0f;
    float mixModAmount = 0.0f;
    float glideTime = 0.0f;
    int32_t slot = 0;
    float level = 0.0f;
    int32_t oscModOn = 0;
    float param1 = 0.0f;
    float param2 = 0.0f;
    float param3 = 0.0f;
    float rate = 0.0f;
    int32_t waveCode = 64;
    int32_t syncOn = 0;
    float tempo = 120.0f;
    float division = 1.0f;
    int32_t arpeggioOn = 0;
    int32_t arpeggioHold = 0;
    float timeMs = 500.0f;
    int32_t arpeggioOctaves = 1;
    int32_t arpeggioRepeats = 1;
    int32_t arpeggioMode = 0;
};

constexpr int32_t kNoteOn = 104;
constexpr int32_t kNoteOff = 105;
constexpr int32_t kNoteRing = 64;
constexpr int32_t kHeldKeys = 128;
constexpr int32_t kArpeggioLength = 127;
constexpr int32_t kRecorders = 4;

class CTessaly : public TessalyModules, public RecorderListener {
  public:
    CTessaly();
    ~CTessaly() override;

    void NotifyRecordStart(int32_t recorder) override;
    void NotifyRecordEnd(int32_t recorder, int32_t parameterId, int32_t slot, float endPoint) override;
    void SetRecorderDivision(int32_t recorder, float division);
    // The processor's two buffers of a recorder: the 384-step curve and a
    // second one it keeps beside it.
    void SetRecorderBuffers(int32_t recorder, float* curve, float* second);

    int32_t Init(EngineCommand& record);
    void SetSampleRate(float rate);
    void Free();

    void HandleMessage(EngineCommand& record, int32_t code);
    void Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight);
    void Reset();
    void Panic();

    int32_t Connect(int32_t source, int32_t destination, int32_t voice);
    void Disconnect(int32_t destination, int32_t source, int32_t voice);

    void SetHostNotifier(NKSHostNotifier* n) { notifier = n; }
    // The note gate port of a voice (source 12).
    const SignalPort* GatePort(int32_t voice) const { return &voicePorts[3][ClampVoice(voice)]; }
    // Plays the waiting note events now (Render does this first).
    void DrainNoteRing();
    // True when the next block, given no note, no command and silent input,
    // gives silence and changes nothing that Skip does not move on alike.
    bool Resting() const;
    // Stands for one block while Resting(): moves on the clocks, the
    // controller, cutoff and volume smoothing, the LFO and the noise; in the
    // mono modes also the free-running oscillators and the filter's drift.
    void Skip();

    // ---- state, open to the processor and the tests ----
    int32_t voiceCount = 32;
    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f, samplesPerMs = 44.1f;
    int32_t block = kBlock, history = 9, blockTimesTwo = 2 * kBlock;
    float* semitones = nullptr; // 241
    float* tangents = nullptr;  // 8192
    float* sines = nullptr;     // 8193
    float coarseTable[120] = {};
    float velocityTable[128] = {};

    MotionRecorder* recorders[kRecorders] = {};
    float* recorderBuffers[2 * kRecorders] = {};
    int32_t recordersOn = 0;
    FormantFilter* formant = nullptr;
    float* notifications = nullptr; // 16
    AKMessageQueue queue;
    NKSHostNotifier* notifier = nullptr;
    uint8_t oscillator3Pulse = 0;

    OscillatorCommand oscillatorRecord;
    FilterCommand filterRecord;
    EnvelopeCommand envelopeRecord;
    MixerCommand mixerRecord;
    AttenuatorCommand attenuatorRecord;
    int32_t chorusOn = 0, delayOn = 0;
    float chorusDry = 1.0f;
    // The chorus and the delay sleep while their input and lines are silent;
    // the frames each has had silent in and out. A new setting wakes them.
    dsp::SilentStage chorusSleep, delaySleep;
    int64_t chorusQuiet = 0, delayQuiet = 0;
    // Off only in tests that compare against a twin that never skips.
    bool sleepAllowed = true;
    // Blocks in a row (up to 2) with no voice sounding, silent input and
    // silent output.
    int32_t quietBlocks = 0;
    // Skipped blocks of the mono modes not yet played (at most kWarmBlocks).
    static constexpr int32_t kWarmBlocks = 64;
    int32_t lagging = 0;
    // Plays the skipped blocks still lagging behind (every command and block
    // does this first).
    void CatchUp();

    // per voice
    int32_t gateState[kVoices] = {};
    int32_t assigned[kVoices] = {};
    float noteFrequency[kVoices] = {};
    float currentNote[kVoices] = {};
    float glideRate[kVoices] = {};
    float velocityLevel[kVoices] = {};
    float ratio[3][kVoices] = {}, width[3][kVoices] = {}, tune[3][kVoices] = {}, rangeFactor[3][kVoices] = {};
    int32_t lowRange[kVoices] = {}, sync2[kVoices] = {}, sync3[kVoices] = {};
    int32_t keyboard2[kVoices] = {}, keyboard3[kVoices] = {};
    int32_t oscModulation[kVoices] = {}, filterModulation[kVoices] = {};
    float cutoffTarget[kVoices] = {}, cutoff[kVoices] = {}, emphasisTarget[kVoices] = {}, emphasis[kVoices] = {};
    float keyFollowFactor[kVoices] = {};
    float pressureTarget[kVoices] = {}, pressure[kVoices] = {};
    float spread[kVoices] = {}, random1[kVoices] = {}, random2[kVoices] = {};
    float gainLeft[kVoices] = {}, gainRight[kVoices] = {}, detune[kVoices] = {};
    float mixAmountValue[kVoices] = {};
    GateRecord gates[kVoices];
    const SignalPort* voiceOutput[kVoices] = {};

    // controllers
    float wheelTarget = 0.0f, wheel = 0.0f, bendTarget = 0.0f, bend = 0.0f, pedalTarget = 0.0f, pedal = 0.0f;
    // tuning and glide
    float masterTune = 1.0f, baseFrequency = 261.62f;
    int32_t keyFollowOn = 0;
    float keyFollowAmount = 0.0f;
    int32_t bendOn = 0;
    float bendRange = 0.0f;
    int32_t glideOn = 1;
    float glideTimeMs = 0.0f, glideCoefficient = 1.0f, glideBase = 1.0f, glideTime20 = 1.0f;
    int32_t pedalGlide = 0, pedalRelease = 0, releaseOn = 1, holdPedal = 0;
    int32_t a440On = 0;
    float a440Phase = 0.0f;
    float slowBend = 0.0f, fastBend = 0.0f, controllerSmoothing = 0.0f, pressureSmoothing = 0.0f,
          cutoffSmoothing = 1.0f;
    int32_t allVoices = 0;

    // note ring
    int32_t ring[kNoteRing] = {}, ringVelocity[kNoteRing] = {};
    int32_t ringWrite = 0, ringRead = 0;

    // voice-mode block
    int32_t voiceMode = 3, legatoMode = 0, lastVoice = 0;
    int32_t heldKeys[kHeldKeys] = {};
    int32_t heldCount = 0, soundingCount = 0;
    int32_t chordCounter = 0, chordWindow = 200, phraseNote = 72;
    int32_t keysDown = 0;

    // arpeggiator
    int32_t arpOn = 0, arpHold = 0;
    float arpPeriod = 500.0f, arpBlockMs = 1.0f, arpPhase = 0.0f;
    int32_t arpOctaves = 0, arpOctave = 0, arpRepeats = 0, arpRepeat = 0;
    int32_t pitchNotes[128] = {}, pitchVelocities[128] = {};
    int32_t playedNotes[128] = {}, playedVelocities[128] = {};
    int32_t arpLength = 0, arpRequested = 0, arpOrder = 0, arpIndex = 0, arpDown = 0, arpRestart = 1;

    double logistic = 0.1;
    uint32_t seeds[2] = {};

    // routing: per destination, voice and place the source, or -1
    int32_t routing[kDestinationCount][kVoices][kSummedPlaces] = {};
    uint8_t bendMade[3][kVoices] = {};

    // The note-frequency table: 21..127 in Hz, 1 below.
    float noteTable[128] = {};

    void SetModulationDepth(int32_t voice, float x);
    float LogisticNext();

  protected:
    void Oscillator3DepthReleased(int32_t voice) override;

  private:
    // per-voice source buffers (velocity, pressure, keyboard, gate)
    float* voiceBuffers[4][kVoices] = {};
    SignalPort voicePorts[4][kVoices];
    SignalPort spreadPorts[kVoices], random1Ports[kVoices], random2Ports[kVoices];
    float* externalBuffer = nullptr;
    float* controllerBuffers[3] = {};
    SignalPort externalPort, controllerPorts[3];
    // Blocks in a row (up to 2) rendered without external input.
    int32_t externalEmptyBlocks = 0;

    SignalPort* Acquire(int32_t source, int32_t voice);
    void Release(int32_t source, int32_t voice);
    int32_t Attach(int32_t destination, SignalPort* port, int32_t voice, int32_t id);
    void Detach(int32_t destination, int32_t voice, int32_t id);
    void RemovePlace(int32_t destination, int32_t voice, int32_t place);

    void RecomputeRatio(int32_t k, int32_t v);
    void PitchBendRouting(int32_t v);
    void ModulationSwitchRouting(int32_t v);
    bool HasSource(int32_t destination, int32_t voice, int32_t source) const;

    void PostNoteEvent(int32_t entry, int32_t velocity);
    void NoteOn(int32_t note, int32_t velocity);
    void NoteOff(int32_t note);
    void StartVoice(int32_t note, int32_t velocity, int32_t mode, int32_t previous);
    void VoiceStart(int32_t voice, int32_t note, bool newNote);
    void MoveVoice(int32_t voice, int32_t note);
    void ReleaseNote(int32_t note);
    void ReleaseVoice(int32_t voice);
    void ReportKey(int32_t note, bool down);
    void FillVelocity(int32_t voice);
    void ArpeggiatorStep();
    void ClockStep();
    void ControllerStep();
    void SmoothCutoff(int32_t lanes);
    void RenderBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight, bool skim);
    // True when a routing keeps the mono modes from resting: audio into
    // anything but the mixer, the filter and the amplifier, or audio, noise
    // or the LFO into the filter's cutoff, envelope or resonance.
    bool MonoRestBlocked() const;
    static bool IsAudioSource(int32_t source);
    // The destinations read only by the mixer, the filter and the amplifier,
    // and among them the filter's controls.
    static constexpr int32_t kFirstAudioDestination = 14, kLastAudioDestination = 33;
    static constexpr int32_t kFirstFilterControl = 14, kLastFilterControl = 17;
    static constexpr int32_t kNoiseSource = 4, kLfoSource = 18;
    // The decay (in e-folds) the filter's memory must reach within the
    // blocks played before a wake.
    static constexpr float kWarmDecay = 16.0f;
    mutable bool routingChanged = true, monoRestBlocked = false;
    float spare[2][kBlock] = {};
    void ArpeggiatorSettings(const EngineCommand& r);
    void EmptyArpeggiator();
    void EmptyNoteRing();
    void ReleaseAllVoices();
    void ModuleVoiceCount(int32_t count);
    void SilenceVoice(int32_t v);
    void CoefficientsForRate();
};

} // namespace Norvane::Tessaly
