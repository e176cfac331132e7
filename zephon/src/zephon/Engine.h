#pragma once
// The semi-modular synthesizer's engine: one plain record holding every
// module, the 32-entry voice table, the keyboard and wheel signals, the patch
// table and the shared lookup tables. The processor fills one command record
// field by field and hands it over with a command code; notes go through a
// 64-entry ring that the block render drains. Modules that live outside this
// library join through `EngineModuleHooks`.
#include "NoteRing.h"
#include "zephon/PatchPoints.h"
#include "zephon/Tables.h"

#include <cstddef>

namespace Norvane {
class NKSHostNotifier;
}

namespace Norvane::Zephon {

// The command record. A command reads only its own fields; the others keep
// the values their last writer left.
struct ZephonCommand {
    float sampleRate = 44100.0f;
    int32_t channelCount = 2;
    int32_t mode = 0;
    int32_t key = 0;
    int32_t velocity = 0;
    float time1 = 0.0f, time2 = 0.0f, time3 = 0.0f, level = 0.0f;
    int32_t oscIndex = 0;
    int32_t range = 0;
    float width = 0.0f, tune = 0.0f, coarse = 0.0f;
    int32_t sync = 0;
    float invertSaw = 0.0f;
    int32_t voiceCount = 0, voiceMode = 0, legato = 0, random = 0, portamentoOn = 0;
    float portamentoTime = 0.0f;
    int32_t filterType = 0;
    float resonance = 0.0f, notchRatio = 0.0f, cutoff = 0.0f;
    int32_t filterSpare = 0;
    float bendRange = 0.0f, pitchBend = 0.0f, modWheel = 0.0f, pressure = 0.0f;
    int32_t channel = 0;
    float value = 0.0f;
    int32_t flag2 = 0;
    float amount1 = 0.0f, amount2 = 0.0f, amount3 = 0.0f, amount4 = 0.0f, amount5 = 0.0f;
    float delayTimeLeft = 0.0f, delayTimeRight = 0.0f, feedbackLeft = 0.0f, feedbackRight = 0.0f;
    int32_t syncOn = 0;
    float tempo = 120.0f;
    int32_t ratio = 1, ratioRight = 1;
    float dryWet = 0.0f;
    int32_t chorusSpare = 0;
    float chorusDepth = 0.0f, chorusRate = 0.0f, rate = 0.0f, lfoWidth = 0.5f, vibratoDelay = 0.0f, lfoFadeTime = 0.1f;
    int32_t step = 0;
    float stepValue = 0.0f;
    int32_t busMode = 0;
};

enum ZephonCommandCode : int32_t {
    kCmdNote = 0,
    kCmdEnvelope1 = 1,
    kCmdEnvelope2 = 2,
    kCmdOscillator = 3,
    kCmdOscillatorModulation = 4,
    kCmdFilter = 5,
    kCmdFilterAudio = 6,
    kCmdFilterModulation = 7,
    kCmdVpLevel = 9,
    kCmdVpAm = 16,
    kCmdVpLink = 17,
    kCmdVca = 18,
    kCmdVoiceMode = 19,
    kCmdSampleRate = 20,
    kCmdPortamento = 21,
    kCmdBendRange = 22,
    kCmdPitchWheel = 23,
    kCmdModWheel = 24,
    kCmdAftertouch = 25,
    kCmdNoise = 32,
    kCmdDelay = 33,
    kCmdChorus = 34,
    kCmdLfo = 35,
    kCmdSequencerStepValue = 36,
    kCmdSequencer = 37,
    kCmdSequencerStep = 38,
    kCmdSequencerReset = 39,
    kCmdSequencerOnOff = 40,
    kCmdSequencerStepSwitch = 41,
    kCmdVoiceCount = 48,
    kCmdA440 = 49,
    kCmdHold = 50,
    kCmdEnvelopeFollower = 51,
    kCmdSampleHold = 52,
    kCmdRingModulator = 53,
    kCmdVoiceSpread = 54,
    kCmdDrift = 55,
    kCmdMaster = 56,
    kCmdMixer = 57,
    kCmdStartEnvelopesOn = 64,
    kCmdStartEnvelopesOff = 65,
    kCmdTracking = 66,
    kCmdVpLag = 67,
    kCmdVibratoDepth = 68,
    kCmdExternalAudio = 69,
    kCmdReverb = 70,
    kCmdManualPortamento = 71,
};

// Note modes of kCmdNote.
constexpr int32_t kNoteOn = 3;
constexpr int32_t kNoteOff = 4;

// Engine signal numbers and the source codes that name them.
enum EngineSignal : int32_t {
    kSigTrigger = 0,
    kSigGate = 1,
    kSigPitchOsc = 2,
    kSigPitchFilter = 3,
    kSigModWheel = 4,
    kSigVelocity = 5,
    kSigAftertouch = 6,
    kSigPitchBend = 7,
    kSigExternal = 16,
    kSigLeft = 17,
    kSigRight = 18,
    kSigMixer1 = 19,
    kSigMixer2 = 20,
    kSigHold = 22,
};

constexpr int32_t kSrcMixer1 = 19;
constexpr int32_t kSrcMixer2 = 20;
constexpr int32_t kSrcRight = 21;
constexpr int32_t kSrcLeft = 22;
constexpr int32_t kSrcReverbRight = 23;
constexpr int32_t kSrcExternal = 24;
constexpr int32_t kSrcPitchOsc = 54;
constexpr int32_t kSrcPitchFilter = 55;
constexpr int32_t kSrcTrigger = 56;
constexpr int32_t kSrcGate = 57;
constexpr int32_t kSrcVelocity = 58;
constexpr int32_t kSrcAftertouch = 59;
constexpr int32_t kSrcModWheel = 60;
constexpr int32_t kSrcPitchBend = 61;
constexpr int32_t kSrcHold = 62;

// Engine input slots and the destination codes that fill them.
enum EngineInput : int32_t {
    kInPan = 0,
    kInAudio1 = 1,
    kInAudio2 = 2,
    kInVibrato = 3,
    kInRepeat = 4,
    kInLeft = 5,
    kInRight = 6,
    kInReverb = 7,
    kInPortamento = 8,
    kInLatch = 9,
    kEngineInputs = 10,
};

constexpr int32_t kDstMixerPan = 32;
constexpr int32_t kDstMixerAudio1 = 33;
constexpr int32_t kDstMixerAudio2 = 34;
constexpr int32_t kDstMixerLeft = 35;
constexpr int32_t kDstMixerRight = 36;
constexpr int32_t kDstVibrato = 37;
constexpr int32_t kDstReverb = 38;
constexpr int32_t kDstSwitchClock = 46;
constexpr int32_t kDstKeyboardRepeat = 69;
constexpr int32_t kDstPortamento = 75;
constexpr int32_t kDstLatch = 76;

// The processor's parameter block, which is also its state chunk.
constexpr std::size_t kParamBlockSize = 5288;

// Where the modules that live outside this library plug into the engine:
// their patch points, their commands and their places in the block render.
// Every call has a default that does nothing, so a hook object overrides
// only what its modules need. Called on the render thread; nothing here may
// block or allocate.
class EngineModuleHooks {
  public:
    virtual ~EngineModuleHooks() = default;
    // The port of a source code the engine does not produce, taking a use.
    virtual const SignalPort* AcquireSource(int32_t /*source*/, int32_t /*voice*/) { return nullptr; }
    virtual void ReleaseSource(int32_t /*source*/, int32_t /*voice*/) {}
    // A destination code the engine does not own; the switch's clock input
    // (46) also sets the switch's two per-voice values to 1 and -1 here.
    virtual void AttachInput(int32_t /*destination*/, const SignalPort* /*port*/, int32_t /*voice*/) {}
    virtual void DetachInput(int32_t /*destination*/, int32_t /*voice*/) {}
    // Every command code, after the engine's own handling of it.
    virtual void HandleMessage(const ZephonCommand& /*command*/, int32_t /*code*/) {}
    // The sequencer's stop, which voice-mode and voice-count changes send.
    virtual void StopSequencer() {}
    virtual void SetVoiceCount(int32_t /*count*/) {}
    // A voice started: the vibrato delay restarts.
    virtual void StartVoice(int32_t /*voice*/) {}
    // The voice's state (16 sounding, 18 silent), once per block per voice.
    virtual void SetVoiceState(int32_t /*voice*/, int32_t /*state*/) {}
    // Rate change with every voice silenced; every module renders once.
    virtual void SetSampleRate(float /*rate*/) {}
    virtual void Reset() {}
    // Before the envelopes: the LFO and the sequencer.
    virtual void RenderControls() {}
    // Before the oscillators: the curve LFOs.
    virtual void RenderCurves() {}
    // After the filter, before the VCA: bank, noise, ring modulator, sample
    // and hold, switch, envelope follower.
    virtual void RenderModules() {}
    // The reverb takes its block of input (the bus or the reverb input).
    virtual void ReverbInput(const float* /*block*/) {}
    // Reverb returns: add the reverb's outputs times the return amounts.
    virtual void ReverbReturn(float* /*left*/, float* /*right*/, float /*amountLeft*/, float /*amountRight*/) {}
    // Chorus (from the bus, added to the outputs) and delay (in place, or
    // from the bus when the chorus is off).
    virtual void Effects(const float* /*bus*/, float* /*left*/, float* /*right*/, int32_t /*chorusOn*/,
                         int32_t /*delayOn*/)
    {
    }
};

struct EngineVoice {
    int32_t state = Tessaly::kGateSilent;
    float velocity = 0.0f;
    int32_t note = -1;    // held note, negated after release, -1 never played
    float pitch = 64.0f;  // current pitch as a note number (glides)
    int32_t released = 0; // released earlier in this block
    int32_t keyState = 0; // 0 up, 1 down, 2 down with a restart pending
    float mixGain1 = 0.0f, mixGain2 = 0.0f;
    float aftertouch = 0.0f, aftertouchTarget = 0.0f;
    float detune = 1.0f;
};

// An engine signal: its ports (one per voice, or one shared), buffers, use
// count and whether its buffers hold something to clear.
struct EngineSignalSlot {
    SignalPort ports[kVoices];
    float* buffers[kVoices] = {};
    int32_t perVoice = 1;
    int32_t uses = 0;
    int32_t written = 0;
};

struct ZephonEngine {
    static constexpr int32_t kHeldNotes = 128;

    // 1. Header.
    int32_t initialised = 0;
    int32_t rated = 0; // the modules have been set to sampleRate since Init
    float samplesPerMs = 44.1f, sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    int32_t block = 44, history = 9, length = 53;
    int32_t hold = 0;
    float masterTune = 1.0f, masterGainTarget = 1.0f, masterGain = 1.0f;

    // 2. Note ring: 255 pending events, a release never lost (Legacy::NoteRing).
    Legacy::NoteRing ring;

    // 3. Keyboard state.
    int32_t blocksPer200Ms = 200, blocksSinceCapture = 201, capturedNote = 72;
    int32_t assignMode = 1, rotation = 0;
    int32_t heldNotes[kHeldNotes] = {};
    int32_t heldCount = 0, assignedCount = 0;

    // 4. Mono bus and the reverb input copy.
    float* bus = nullptr;
    float* reverbCopy = nullptr;

    // 5. Modules: oscillators, filter, envelopes and the VCA, with the
    // patch points between them; the rest through the hooks.
    PatchPoints modules;
    EngineModuleHooks* hooks = nullptr;

    // 6. Voice table and settings.
    int32_t voiceCount = 3, voiceCountSetting = 3;
    EngineVoice voices[kVoices];
    float oscWidth[3] = {0.2f, 0.2f, 0.2f};
    int32_t oscSync[3] = {};
    int32_t oscLfo[3] = {};
    float oscFrequency[3] = {261.62f, 261.62f, 261.62f};
    float middleC = 261.62f;
    int32_t legato = 0;
    float vibratoDepth = 0.0f;
    int32_t repeatMode = 0;
    int32_t poly = 1, unison = 0;

    // 7. Engine signals and input slots.
    EngineSignalSlot signals[23];
    int32_t signalUses = 0;
    const SignalPort* inputs[kEngineInputs][kVoices] = {};

    // 8. Output stage.
    float mixAmount1 = 0.0f, mixAmount2 = 0.0f, pan = 0.5f;
    float leftGain = 0.0f, rightGain = 0.0f;
    float dcState = 0.0f, dcPole = 0.0f, dcOneMinusPole = 0.0f;
    int32_t filterType = kFilterLowPass;
    float notchRatio = 1.0f, resonance = 1.0f, cutoff = 10000.0f, filterSpare = 1.0f;
    float bend = 0.0f, bendTarget = 0.0f, bendRange = 1.0594631f;
    float wheel = 0.0f, wheelTarget = 0.0f;
    float c1 = 0.0f, c3 = 0.0f, c10 = 0.0f;
    float glideStep = 1.0f;
    int32_t portamentoOn = 0, manualPortamento = 0, glide = 0;
    float externalAmount = 1.0f;
    int32_t externalIndicator = 0;
    float reverbLeft = 0.0f, reverbRight = 0.0f;
    int32_t chorusOn = 0, delayOn = 0;
    float chorusDry = 0.0f, delayDry = 0.0f;
    int32_t sawPolarity[3] = {};

    // 9. Patch table.
    int32_t patch[kDestinationCodes] = {};
    int32_t connections = 0;

    // 10. Tables.
    float velocityTable[127] = {};
    float semitones[49] = {};
    double detuneR = 0.9999999, detuneX = 0.1;
    int32_t a440 = 0;
    float a440Phase = 0.0f;
    EngineTables tables;
    NKSHostNotifier* notifier = nullptr;

    ZephonEngine();
    ~ZephonEngine();
    ZephonEngine(const ZephonEngine&) = delete;
    ZephonEngine& operator=(const ZephonEngine&) = delete;

    // 0, or 1 with the engine left silent and its buffers released.
    int32_t Init(const ZephonCommand& command);
    // Always 0; codes outside the table do nothing.
    int32_t HandleMessage(ZephonCommand& command, int32_t code);
    // One block of 44 frames added to the cleared outputs; `external` may be
    // null. Nothing happens before a successful Init.
    void Render(const float* external, float* left, float* right);
    void Reset();
    void Panic();
    int32_t Connect(int32_t source, int32_t destination);
    void Disconnect(int32_t destination);
    void SetSampleRate(float rate);
    void Free();
    void SetHostNotifier(NKSHostNotifier* n) { notifier = n; }

    // The patch points of every module.
    const SignalPort* AcquireSource(int32_t source, int32_t voice);
    void ReleaseSource(int32_t source, int32_t voice);
    void AttachInput(int32_t destination, const SignalPort* port, int32_t voice);
    void DetachInput(int32_t destination, int32_t voice);

    // The engine's own signals and input slots.
    const SignalPort* TakeSignal(int32_t number, int32_t voice);
    void ReleaseSignal(int32_t number);
    void StoreInput(int32_t kind, int32_t voice, const SignalPort* port);
    void ClearInput(int32_t kind, int32_t voice) { StoreInput(kind, voice, nullptr); }

    // Note and voice handling.
    void NoteOnEvent(int32_t note, int32_t velocity, int32_t previousCaptured);
    void NoteOffEvent(int32_t note);
    void ReleaseNote(int32_t note);
    void StartVoice(int32_t note, int32_t voice, int32_t fresh);
    // True while every envelope in use rests on the voice (and one is in use).
    bool VoiceRests(int32_t voice) const;
    // True while no key is down, held or waiting in the ring, only the keys
    // open the envelopes, every voice is silent or rests (its next note
    // restarts its oscillators and filter), no oscillator in use runs as an
    // LFO, the reference tone is off and the wheels have settled. The
    // modules outside this library answer for themselves.
    bool Idle() const;
    // True when the filter's output goes nowhere but into the VCA: a filter
    // voice left out then changes nothing but the VCA's (closed) input.
    bool FilterFeedsOnlyVca() const;
    // Set while the engine is idle, its output silent and the filter heard
    // only through the VCA (the processor judges it): the filter leaves out
    // the voices that rest, which no one hears and whose next note starts
    // the filter afresh.
    int32_t quietMode = 0;
    void SetVoicePitch(float pitch, int32_t voice);
    void RenderVoiceGate(int32_t voice);
    void SetVoiceCount(int32_t count);

    // The default parameter block: values, version tag and preset name.
    static void DefaultState(unsigned char* block);

  private:
    void WriteConstant(EngineSignalSlot& s, int32_t voice, float value);
    void ClearSignal(EngineSignalSlot& s);
    void Report(int32_t note, bool down);
    void StepDetune();
};

} // namespace Norvane::Zephon
