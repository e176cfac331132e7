#pragma once
// The sound engine of the modular synthesizer: one plain record with every
// module of the instrument, the voice bookkeeping and the shared lookup
// tables, operated on by free functions. EngineConstruct and EngineDestruct
// bracket its life, EngineAllocate and EngineRelease take and free every
// buffer. Construction, allocation and release run on the message thread;
// nothing here takes a lock.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"
#include "engine/EngineTables.h"
#include "engine/VoiceSignal.h"

#include <cstdint>

namespace Norvane::Pelloran {

inline constexpr int32_t kOscillators = 9;
inline constexpr int32_t kFilters = 4;
inline constexpr int32_t kEnvelopes = 8; // VCA1, VCA2, AUX1..AUX6
inline constexpr int32_t kFollowers = 4;
inline constexpr int32_t kSources = 159;
inline constexpr int32_t kDestinations = 207;
inline constexpr float kReferencePitch = 261.62f; // what key tracking scales for the oscillators

// The engine's own signals, in the order of their source numbers' families.
enum EngineSignalId : int32_t {
    kFollowerOut1 = 0, // ..4: per voice
    kKeyGate = 4,
    kKeyRelease = 5,
    kFollowerTrigger1 = 6, // ..4
    kModWheelSignal = 10,  // one record
    kVelocitySignal = 11,
    kPressureSignal = 12,
    kPadSignal1 = 13, // ..4: pad 1 X, pad 1 Y, pad 2 X, pad 2 Y; one record each
    kTransportRun = 17,
    kTransportStop = 18,
    kInputGate1 = 19,    // and 20: the VCA1 and VCA2 paths
    kAudioInLeft = 21,   // and 22; one record each
    kOutputTapLeft = 23, // and 24; one record each
    kEngineSignalCount = 25,
};

// One engine signal: kVoices records (or one for the single-record
// signals), its buffers and the number of cables that read it.
struct EngineSignal {
    VoiceSignal voice[kVoices];
    int32_t records = 0;
    int32_t useCount = 0;
    float* samples = nullptr;
    int32_t* words = nullptr;
};

// Voice states.
inline constexpr int32_t kVoiceSounding = 16;
inline constexpr int32_t kVoiceSilent = 18;

struct OscillatorControl {
    float width = 0.0f;
    float tune = 0.0f;
    float ratio = 0.0f;
    int32_t sync = 0;
    int32_t keyboardTracking = 0; // keyboard follower 1..4, 0 none
    int32_t sequencerTracking = 0;
    int32_t keyboardOn = 0;
    int32_t lowRange = 0;
};

struct FilterTracking {
    int32_t filterType = 0;
    float resonance = 0.0f;
    float cutoffTarget = 0.0f;
    float cutoffSmoothed = 0.0f;
    // Set once the smoothed cutoff has followed its target in a block: until
    // then a new target is taken at once, so a first note meets the cutoff
    // its settings give rather than a glide from the reset value.
    int32_t cutoffFollowing = 0;
    float resonanceRaw = 0.0f;
    float gain = 0.0f;
    int32_t keyboardTracking = 0;
    int32_t sequencerTracking = 0;
};

inline constexpr int32_t kNoteStackSize = 31;

struct NoteStackEntry {
    float velocity = 0.0f;
    int32_t note = -1;
};

struct KeyboardFollower {
    int32_t thresholdNote = 0;
    int32_t pivotNote = 0;
    float slope = 0.0f;
    int32_t lowTriggerNote = 0;
    int32_t highTriggerNote = 0;
    int32_t followsGlide = 0;
    int32_t stepped = 0;
    int32_t bendOn = 0;
    float bendSign = 1.0f;
};

struct PelloranEngine {
    // Header.
    int32_t allocated = 0; // render passes and commands wait for a complete allocation
    float samplesPerMs = 0.0f;
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    int32_t blockSize = 0;
    int32_t historyLength = 0;
    int32_t bufferLength = 0;
    int32_t pathSilent[2] = {};
    float levelThresholdHigh = 0.0f;
    float levelThresholdMid = 0.0f;
    float levelThresholdLow = 0.0f;
    float pathLevel[2] = {};
    float levelCoefficient = 0.0f;
    int32_t pathGate[2] = {};
    int32_t pathLoud[2] = {};
    int32_t holdOn = 0;
    float generalTune = 0.0f;
    float generalVolume = 0.0f;
    float volumeSmoothed = 0.0f;
    // Whether the output, and each path's mix, carried sound in the last block.
    int32_t outputSounded = 0;
    float* pathMix[2] = {};
    float* vca2Out[2] = {};
    float* vcaVoiceOut[2][kVoices] = {};

    // Modules.
    OscillatorModule oscillators[kOscillators];
    FilterModule filters[kFilters];
    EnvelopeModule envelopes[kEnvelopes];
    VcaModule vcas[2];
    MixerModule mixer;
    TriggerDelayModule triggerDelay;
    NoiseModule noise;
    LfoModule lfos[2];
    EnvelopeFollowerModule followerModules[4];
    FormantModule formant;
    RingModulatorModule ringModulator;
    FrequencyShifterModule frequencyShifter;
    SampleHoldModule sampleHolds[2];
    FilterBankModule filterBanks[2];
    DelayModule delays[2];
    ChorusModule choruses[2];
    PhaserModule phasers[2];
    SequencerModule sequencer;

    // Path effect switches.
    int32_t filterBankOn[2] = {};
    int32_t delayOn[2] = {};
    int32_t modulationEffectOn[2] = {};
    int32_t chorusSelected = 0; // 1 chorus, 0 phaser, for both paths

    // Keyboard, voices and followers.
    int32_t voiceCount = 0;       // voices in use
    int32_t chosenVoiceCount = 0; // polyphony chosen for unison and poly
    int32_t releaseThreshold = 0; // poly: releasing voices above which a note takes a releasing voice
    int32_t polyFlag = 0;         // voice mode 2
    int32_t unisonFlag = 0;       // voice mode 1
    int32_t singleVoice = 0;      // modes 0 and 1: the render pass updates every voice in use
    float velocityValue[kVoices] = {};
    NoteStackEntry noteStack[kNoteStackSize];
    int32_t stackDepth = 0;
    int32_t oscillatorCount = 0;
    int32_t voiceActivity[kVoices] = {};
    int32_t note[kVoices] = {};
    int32_t keyHeld[kVoices] = {};
    int32_t noGlide[kVoices] = {};
    float glidePitch[kVoices] = {};
    KeyboardFollower followers[kFollowers];
    float followerValue[kFollowers][kVoices] = {};
    float followerPitch[kFollowers][kVoices] = {}; // index into the semitone table

    // Control blocks.
    OscillatorControl oscillatorControl[kOscillators];
    FilterTracking filterTracking[kFilters];
    float outputLeft[2] = {};
    float outputRight[2] = {};
    float pathGainLeft[2] = {};
    float pathGainRight[2] = {};
    int32_t pathSounded[2] = {};
    int32_t referenceTone = 0;
    float referencePhase = 0.0f;
    OscillatorParameters oscillatorParameters;
    FilterParameters filterParameters;
    ModuleParameters parameters;
    float delayDryGain = 1.0f; // shared by both delays

    float velocityTable[127] = {};
    float bendFactor[kOscillators] = {};
    float filterBend[kFilters] = {};
    float modWheelTarget = 0.0f;
    float modWheelSmoothed = 0.0f;
    float bendRangeRatio = 0.0f; // the oscillators' bend base: r^k for 1..48 semitones
    float bendBase = 0.0f;       // the filters' bend base

    float smooth3ms = 0.0f;
    float smooth01ms = 0.0f;
    float smooth10ms = 0.0f;
    float cutoffBlockCoefficient = 0.0f;
    double semitoneRatio = 0.0;

    float pressureTarget[kVoices] = {};
    float pressureValue[kVoices] = {};
    float padValue[4] = {};
    float padTarget[4] = {};
    float glideStep = 0.0f; // semitones per block
    int32_t glideOn = 0;
    int32_t legatoOff = 0;       // 1: every note glides from the voice's previous pitch
    int32_t overlapNoRegate = 0; // 1: a note played while the voice sounds keeps the gates

    float semitoneRatios[25] = {}; // r^(k - 12)
    float intervalRatios[25] = {}; // 1/64 .. 64 in fifths and octaves
    float bendRanges[48] = {};     // r^k, k = 1..48

    double spreadState = 0.0;
    double spreadFactor = 0.0;
    float voiceDetune[kVoices] = {};
    float voiceGain[2][kVoices] = {};

    int32_t destinationOfSource[kSources] = {};
    int32_t sourceOfDestination[kDestinations] = {};
    // Input slots: per destination and voice, the record a cable feeds it.
    const VoiceSignal* inputs[kDestinations][kVoices] = {};
    // The gain inputs of the two VCAs, fed by their own envelopes.
    const VoiceSignal* vcaGainInput[2][kVoices] = {};
    EngineSignal signals[kEngineSignalCount];

    LookupTable sineTable;
    LookupTable exp512Table;
    LookupTable exp8Table;
    LookupTable exp10Table;
    LookupTable exp16Table;
    LookupTable exp64Table;
    LookupTable semitoneTable;
    LookupTable tanTable;

    int32_t inputSeenLeft = 0;
    int32_t inputSeenRight = 0;
};

// Zero-fills the engine and constructs every module record.
PelloranEngine* EngineConstruct(PelloranEngine* engine);
// 0 on success; 1 when a buffer could not be had, and then the engine stays
// unallocated (it renders nothing and takes no command).
int32_t EngineAllocate(PelloranEngine* engine);
// Frees everything EngineAllocate took and nulls it; safe after a partial
// allocation and more than once.
void EngineRelease(PelloranEngine* engine);
void EngineDestruct(PelloranEngine* engine);

// Scales x by keyboard follower k's (1..4) position for a voice; any other
// follower, or a voice outside 0..31, leaves x unchanged.
float KeyTrack(const PelloranEngine* engine, float x, int32_t follower, int32_t voice);
// Follower k's output and pitch index for a voice playing pitch x.
void UpdateKeyboardFollower(PelloranEngine* engine, float x, int32_t voice, int32_t follower);

} // namespace Norvane::Pelloran
