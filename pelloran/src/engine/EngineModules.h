#pragma once
// The module records of the modular engine and their entry points. Each
// module type has the same family of free functions: Construct (zero the
// record once), Allocate (0, or 1 after freeing everything it took),
// SetParameter (record, parameter record, sub-code), Render (one block) and
// Release (frees and nulls, any number of times).
//
// The records below hold what every module has: its voice count, the block
// and history lengths, its in-use and clear-pending flags, and one output
// buffer of H + N floats per voice. The module sources fill in the rest of
// each record and the work of each entry point.
#include "engine/VoiceSignal.h"

#include "engine/Clipper.h"
#include "engine/EngineTables.h"

#include "DelayLine.h"
#include "StepTables.h"

#include <cstdint>

namespace Norvane::Pelloran {

struct LookupTable;

inline constexpr int32_t kVoices = 32;
inline constexpr int32_t kBlock = 44;
inline constexpr int32_t kHistoryAt44k = 9;

// What the engine hands a module at allocation.
struct ModuleAllocation {
    int32_t number = 0; // 1-based index of the module among its kind
    int32_t voiceCount = kVoices;
    int32_t blockSize = kBlock;
    int32_t historyLength = kHistoryAt44k;
    int32_t kind = 0; // envelopes: 2 for the VCA envelopes, 1 for the AUX ones
    float sampleRate = 44100.0f;
    const LookupTable* sine = nullptr;
    const LookupTable* exp8 = nullptr;
    const LookupTable* exp10 = nullptr;
    const LookupTable* exp16 = nullptr;
    const LookupTable* exp64 = nullptr;
    const LookupTable* exp512 = nullptr;
    const LookupTable* tan = nullptr;
};

struct ModuleBase {
    static constexpr int32_t kMaxOutputs = 16;

    int32_t voiceCount = 0;
    int32_t blockSize = 0;
    int32_t historyLength = 0;
    int32_t active = 0;               // a cable reads one of its outputs
    int32_t clearRequest = 0;         // clear the outputs once when it stops being read
    int32_t renderCount = 0;          // render passes that ran it
    int32_t outputUsers = 0;          // readers besides the cables (the engine reads the VCAs' outputs)
    int32_t voiceState[kVoices] = {}; // 16 sounding, 18 silent, as the render pass hands it over
    int32_t route = 0;                // routing flag of the path effects
    int32_t lastSubCode = -1;         // the last set-parameter call
    const void* lastParameters = nullptr;

    // Outputs: outputCount x kVoices signal records, each with H + N samples
    // and H + N words; output o of voice v is signals[o * kVoices + v].
    int32_t outputCount = 0;
    int32_t outputKinds[kMaxOutputs] = {};
    VoiceSignal* signals = nullptr;
    float* output = nullptr;
    int32_t* words = nullptr;

    // Use counts that the patch routing keeps: cables on the module (one per
    // voice), readers of the module, and cables per output.
    int32_t connectionCount = 0;
    int32_t userCount = 0;
    int32_t outputUse[kMaxOutputs] = {};
};

// The common part of allocation: one output buffer of H + N floats and words
// per output and voice, with their signal records. 0, or 1 after freeing.
int32_t AllocateModuleOutputs(ModuleBase* module, const ModuleAllocation& allocation);
void ReleaseModuleOutputs(ModuleBase* module);

// Records with fields of their own beyond the common ones.
// Envelope states.
inline constexpr int32_t kEnvelopeRelease = 70;
inline constexpr int32_t kEnvelopeEnded = 72;
inline constexpr int32_t kEnvelopeIdle = 73;

inline constexpr int32_t kEnvelopeDischarge = 65;
inline constexpr int32_t kEnvelopeAttack = 66;
inline constexpr int32_t kEnvelopeDecay = 67;
inline constexpr int32_t kEnvelopeSustain = 68;
inline constexpr int32_t kEnvelopeSlope = 74;

struct EnvelopeModule : ModuleBase {
    int32_t state[kVoices] = {};              // idle (73) after allocation
    int32_t releaseBlocks[kVoices] = {};      // blocks spent in release
    int32_t blocksSinceTrigger[kVoices] = {}; // blocks since the last trigger
    int32_t loop[kVoices] = {};
    int32_t previousGate[kVoices] = {};
    int32_t noteHold = 0; // a released voice stays at its sustain level
    // The last pass found every voice idle or ended, its output cleared, and
    // no gate that moved: with the same gates the next pass changes nothing.
    int32_t settled = 0;

    float samplesPerMs = 44.1f;
    int32_t loopSetting = 0;
    int32_t retriggerSetting = 0;
    float dischargeCoefficient = 0.1071875f;
    float sustainCoefficient = 0.011273837f;
    float attackCoefficient = 1.0f, slopeCoefficient = 1.0f, decayCoefficient = 1.0f, releaseCoefficient = 1.0f;
    float attackTime = 0.0f, slopeTime = 0.0f, decayTime = 0.0f, releaseTime = 0.0f;
    float attackTarget[kVoices] = {};
    float lastValue[kVoices] = {};
    float sustainLevel = 1.0f;
    float slopeLevel = 1.0f;
    float releaseFloor = 0.0f;
    float attackScale = 1.0f;
    // The engine's gate input slots of this envelope, one per voice.
    const VoiceSignal* const* gateInput = nullptr;
};
void EnvelopeSetSampleRate(EnvelopeModule* module, float sampleRate);
// LFO outputs, in source-number order.
enum LfoOutputIndex : int32_t { kLfoSine, kLfoSaw, kLfoSquare, kLfoTriangle, kLfoRandom, kLfoGate };

struct LfoModule : ModuleBase {
    int32_t shapesNeeded = 0;             // readers of the sawtooth, square, triangle and gate
    int32_t currentVoice = 0;             // the voice the keyboard last started
    int32_t restartPending[kVoices] = {}; // start delay and fade begin again
    float voiceValues[kVoices][2] = {};   // per-voice values, cleared when a voice ends

    float sampleTime = 1.0f / 44100.0f;
    float sampleRate = 44100.0f;
    const float* sineTable = nullptr;
    const VoiceSignal* const* fmInput = nullptr;
    const VoiceSignal* const* pwmInput = nullptr;
    const VoiceSignal* const* triggerInput = nullptr;
    float rateTarget = 0.1f, rate = 0.1f, ratePeriod = 10.0f;
    float widthTarget = 0.5f, width = 0.5f, widthNext = 0.5f;
    float blocksPerMs = 0.0f;
    int32_t squareState = 0;
    int32_t cycleFlag = 0; // read and cleared for the display LED
    double turnLevel = 0.0, lowerLevel = -1.0, fallSlope = 0.0, riseSlope = 0.0;
    float sinePhase = 0.0f;
    double ramp = 0.0, triangle = 0.0;
    int32_t widthPending = 0;
    double randomState = 0.1, randomRate = 0.74;
    float randomTime = 0.0f, randomPeriod = 0.1f;
    float fadeCoefficient = 1.0f;
    int32_t delayBlocks = 0;
    float fade[kVoices] = {};
    int32_t voiceBlocks[kVoices] = {};
    float fmAmount = 0.0f, pwmAmount = 0.0f;
    int32_t lastTrigger[kVoices] = {};
};
void LfoSetSampleRate(LfoModule* module, float sampleRate);
inline constexpr int32_t kMixerChannels = 16;

struct MixerModule : ModuleBase {
    int32_t alwaysOn = 0;
    // The last pass rendered no voice and had no output left to clear: while
    // no voice sounds, the next pass only moves the AM depths on.
    int32_t settled = 0;

    float sampleRate = 44100.0f;
    float gainCoefficient = 0.0f;
    float amDepthCoefficient = 0.0f;
    // The engine's input slots: audio, then amplitude modulation, per channel.
    const VoiceSignal* (*audioInput)[kVoices] = nullptr;
    const VoiceSignal* (*amInput)[kVoices] = nullptr;
    int32_t channelClear[kMixerChannels] = {};
    float channelGain[kMixerChannels] = {};
    float gainState[kMixerChannels][kVoices] = {};
    float amDepthTarget[kMixerChannels] = {};
    float amDepth[kMixerChannels] = {};
    int32_t link[kMixerChannels] = {};
    int32_t clip[kMixerChannels] = {};
    Clipper clippers[kMixerChannels];
};
void MixerSetSampleRate(MixerModule* module, float sampleRate);

// Oscillator outputs, in source-number order.
enum OscillatorOutputIndex : int32_t {
    kOscSaw = 0,
    kOscPulse = 1,
    kOscSine = 2,
    kOscTriangle = 3,
    kOscPositions = 4, // period positions in ticks, kind 1
    kOscGate = 5,      // kind 2
    kOscOutputs = 6,
};
// Oscillator inputs, per oscillator: FM1..FM5, PWM1, PWM2, synchronisation.
inline constexpr int32_t kOscInputs = 8;
inline constexpr int32_t kOscRings = 5;      // sawtooth, pulse, spare, sine, positions
inline constexpr int32_t kOscRingSize = 256; // holds the block, the look-ahead and a step's half
inline constexpr int32_t kEmptyPosition = -300000;

struct OscillatorModule : ModuleBase {
    float voiceStart[kVoices] = {};     // per-voice start values, cleared when the range flag changes
    int32_t lastRangeFlag = 0;          // the range flag the oscillator last received
    int32_t connected[6][kVoices] = {}; // cables per output and voice
    int32_t renderAll = 0;              // render every voice in use, sounding or not
    // The last pass rendered no voice and left none running: while no voice
    // sounds, the next pass only moves the read position on.
    int32_t settled = 0;
    float baseFrequency[kVoices] = {};
    float widthTarget[kVoices] = {};
    int32_t masterMode[kVoices] = {}; // 1 hard, 2 soft synchronisation

    int32_t number = -1; // 1..9, seeds the random sources
    float sampleRate = 44100.0f;
    float ticksPerSecond = 0.0f;
    float samplesPerMs = 44.1f;
    const Legacy::StepTable* step = nullptr;
    const float* sineTable = nullptr;
    const Legacy::ExpTableView* exp16 = nullptr;
    // The engine's input slots of this oscillator: kOscInputs rows of kVoices.
    const VoiceSignal* (*inputs)[kVoices] = nullptr;

    float* rings = nullptr;          // voice v, ring r (0..3): rings + (v * 4 + r) * kOscRingSize
    int32_t* positionRing = nullptr; // voice v: positionRing + v * kOscRingSize
    int32_t lookAhead = 2 * kBlock;
    int32_t readPosition = 0;

    float amount[7] = {}; // FM1..FM5, PWM1, PWM2
    float gainCoefficient = 0.0f;
    float widthCoefficient = 0.0f;

    double saw[kVoices] = {};       // the naive sawtooth, falling by increment per sample
    double increment[kVoices] = {}; // per sample
    double highThreshold[kVoices] = {};
    double highJump[kVoices] = {};
    float pulseLevel[kVoices] = {};
    int32_t highSegment[kVoices] = {};
    int32_t restart[kVoices] = {};
    int32_t running[kVoices] = {};
    int32_t voiceWrite[kVoices] = {};
    int32_t masterModeInUse[kVoices] = {};
    float frequency[kVoices] = {};
    float width[kVoices] = {};
    float widthSmoothed[kVoices] = {};
    float sinePhase[kVoices] = {};
    float sineIncrement[kVoices] = {};
    float triangleDc[kVoices] = {};
    float triangleDcPole[kVoices] = {};
    float triangleLowPass[kVoices] = {};
    float triangleState[kVoices] = {};
    float triangleGain[kVoices] = {};
    float triangleGainTarget[kVoices] = {};
    int32_t gate[kVoices] = {};

    int32_t randomPhaseOn = 1;
    double randomPhase = 0.0;
    double shrinkRandom = 0.0;
    double driftRandom = 0.0;
    float drift = 0.0f;
    float driftCoefficient = 0.0f;
    float driftAmount = 0.0f;
    int32_t fmBlockConstant = 1;
    float pwm = 0.0f;
    float exponentialFm[kBlock] = {};
    float linearFm[kBlock] = {};
    int32_t eventCount = 0; // steps added since allocation
};
// Selects the step table for a rate and recomputes what follows from it.
void OscillatorSetSampleRate(OscillatorModule* module, float sampleRate);
struct VcaModule : ModuleBase {
    float gain = 1.0f; // linear volume target
    int32_t clip = 0;
    int32_t alwaysOn = 0;
    // The last pass found no voice sounding through the amplifier: while none
    // does, the next pass only sets the volume to its target.
    int32_t settled = 0;

    float sampleRate = 44100.0f;
    float volumeCurrent = 0.0f;
    float amAmount = 0.0f;
    float amCoefficientSample = 0.0f;
    float amCoefficientBlock = 0.0f;
    float volumeCoefficient = 0.0f;
    float dcPole = 0.0f;
    float dcGain = 0.0f;
    float amState[kVoices] = {};
    float dcState[kVoices] = {};
    int32_t flushPending[kVoices] = {};
    // Voices whose gain was not zero at the end of the last block.
    int32_t sounding[kVoices] = {};
    float gainBuffer[kBlock] = {};
    // The engine's input slots: audio, amplitude modulation, and the gain
    // curves of the VCA's own envelope.
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* amInput = nullptr;
    const VoiceSignal* const* gainInput = nullptr;
    Clipper clipper;
};
void VcaSetSampleRate(VcaModule* module, float sampleRate);
struct SequencerModule : ModuleBase {
    int32_t useCount = 0;          // cables on its outputs plus filters and oscillators that track it
    int32_t triggersConnected = 0; // cables into its row and set-step inputs
    int32_t allVoices = 0;
    int32_t startRequest = 0;
    int32_t stopRequests = 0;                       // stop requests received (sub-code 17)
    float pitchRatio[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // pitch factor of each row

    float samplesPerMs = 44.1f;
    float sampleRate = 44100.0f;
    float blocksPerMs = 0.0f, blocksPerSecond = 0.0f, msPerBlock = 0.0f;
    // The engine's input slots from the clock FM on: FM, start, stop, next,
    // rows 1..3, set-step 1..8.
    const VoiceSignal* (*inputs)[kVoices] = nullptr;
    // The last level of each of those fifteen inputs.
    int32_t lastTrigger[15] = {};
    int32_t running = 0;
    int32_t stopRequest = 0;
    double phaseMs = 0.0, periodMs = 1000.0;
    float rateHz = 1.0f;
    int32_t repeatCounter[8] = {}, endPulseOff[8] = {}, repeatPulse[8] = {}, nextStep[8] = {}, previousStep[8] = {};
    int32_t stepLength[8] = {};
    float rows[3][8] = {};
    int32_t currentStep = 7;
    float smoothed[4] = {}, target[4] = {}, smoothingCoefficient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t pendulum = 0, backward = 0;
    float clockFmAmount = 0.0f;
    int32_t gateLengthBlocks = 10, gateCounter = 0;
    double chaos = 0.0001;
    float chaosParameter = 1.0f;
    int32_t row4Mode = 0, row4Row = 0;
    float semitoneTable[25] = {};
    int32_t voiceIndex = 0;
    int32_t pulse = 0;
    int32_t tickCount = 0; // ticks since allocation
};
void SequencerSetSampleRate(SequencerModule* module, float sampleRate);

// The parameter record the render pass hands a filter for one voice.
struct FilterParameters {
    int32_t voice = 0;
    float cutoff = 0.0f;
    float resonance = 0.0f;
    float width = 0.0f;
    int32_t filterType = 0;
    float gain = 0.0f;
    int32_t activity = 0;
    float fmAmount[3] = {};
    float resonanceAmount = 0.0f;
    float gainAmount = 0.0f;
    float driftCoefficient = 0.0f;
    float driftAmount = 0.0f;
    int32_t voiceCount = 0; // read by the voice-count call
};

inline constexpr int32_t kFilterLookBehind = 40;
inline constexpr int32_t kFilterInputs = 5; // cutoff modulation 1..3, the fourth input, audio

struct FilterModule : ModuleBase {
    float sampleRate = 44100.0f;
    float samplePeriod = 0.0f;
    float maxCutoff = 0.0f;
    float glideCoefficient = 0.0f;
    float cutoffGlide = 0.05f;       // a block's step of the multimode's cutoff toward its setting
    double coefficientGlide = 0.001; // a sample's step of the multimode's coefficients toward their design
    LookupTable exp512, exp8, tan;
    const VoiceSignal* (*inputs)[kVoices] = nullptr;
    int32_t renderAll = 0;
    float width = 0.0f;
    float amount[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float driftCoefficient = 0.0f, driftAmount = 0.0f, drift = 0.0f;
    double driftState = 0.1, driftRate = 1.0;
    int32_t blockConstant = 1;
    float modulation[kBlock] = {};
    float staging[kVoices][kBlock + kFilterLookBehind + 1] = {};

    int32_t type[kVoices] = {}, typeInUse[kVoices] = {}, family[kVoices] = {}, familyInUse[kVoices] = {};
    int32_t renderState[kVoices] = {};
    float resonance[kVoices] = {}, resonanceInUse[kVoices] = {};
    float cutoff[kVoices] = {}, targetCutoff[kVoices] = {}, smoothedCutoff[kVoices] = {};
    float firstCutoff[kVoices] = {}, secondCutoff[kVoices] = {}, designedCutoff[kVoices] = {};
    float gain[kVoices] = {}, feedbackGain[kVoices] = {};
    float burst[kVoices] = {}, cutoffPeriod[kVoices] = {};
    // Multimode: coefficients a1 a2 b0 b1 b2 in use and designed; memories x1 x2 y1 y2.
    double coefficients[kVoices][5] = {}, targets[kVoices][5] = {};
    float memory[kVoices][8] = {}; // multimode x1 x2 y1 y2; high-pass and coupler: 4 inputs, 4 sections
    double lowPass[kVoices][4] = {};
    double pole[kVoices] = {}, poleGain[kVoices] = {}, lowPole[kVoices] = {};
    // Ladder: per stage the input at the previous oversampled step and the output.
    float stageInput[kVoices][4] = {}, stageOutput[kVoices][4] = {};
    float feedback[kVoices] = {}, previousInput[kVoices] = {};
    // Ladder voices of this block, run side by side after the voice loop.
    float ladderInput[kVoices][kBlock] = {};
    float ladderModulation[kVoices][kBlock] = {};
    int32_t ladderConstant[kVoices] = {};
    int32_t ladderPending[kVoices] = {};
    int32_t ladderCount = 0;
};
void FilterSetSampleRate(FilterModule* module, float sampleRate);
// The multimode design for a cutoff, quality, gain (dB) and type code 4..11:
// a1, a2, b0, b1, b2 over a0 = 1.
void FilterDesign(const FilterModule* module, float cutoff, float quality, float gainDb, int32_t type, double out[5]);

// Noise outputs, in source-number order.
enum NoiseOutputIndex : int32_t { kNoiseWhite1, kNoiseWhite2, kNoisePink1, kNoisePink2, kNoiseLowPass, kNoiseHighPass };

struct NoiseModule : ModuleBase {
    float sampleTime = 1.0f / 44100.0f;
    float smoothing = 0.0f;
    const VoiceSignal* const* lowPassInput = nullptr;
    const VoiceSignal* const* highPassInput = nullptr;
    double white1State[kVoices] = {}, white2State[kVoices] = {};
    double white1Rate[kVoices] = {}, white2Rate[kVoices] = {};
    float lastLowPassCutoff = 0.0f, lastHighPassCutoff = 0.0f;
    float lowPassCurrent = 1.0f, lowPassTarget = 1.0f, highPassCurrent = 1.0f, highPassTarget = 1.0f;
    double lowPassState[kVoices] = {}, highPassState[kVoices] = {}, highPassLastInput[kVoices] = {};
    double pink1State[7][kVoices] = {}, pink2State[7][kVoices] = {};
    // The white noise's power per Hz and the pink sections' corners of
    // 48 kHz at the module's rate.
    double density = 1.0;
    double pinkPole[5] = {0.99886, 0.99332, 0.969, 0.8665, 0.55};
    double pinkGain[5] = {0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522};
};
void NoiseSetSampleRate(NoiseModule* module, float sampleRate);

struct TriggerDelayModule : ModuleBase {
    const VoiceSignal* const* input1 = nullptr;
    const VoiceSignal* const* input2 = nullptr;
    int32_t delay1Passes = 0, delay2Passes = 0, mode = 0;
    float delay1 = 0.0f, delay2 = 0.0f;
    int32_t counter1[kVoices] = {}, counter2[kVoices] = {};
};

struct EnvelopeFollowerModule : ModuleBase {
    int32_t gateConnections = 0;
    int32_t envelopeConnections = 0; // cables into its audio input
    int32_t controlConnections = 0;

    float samplesPer10Ms = 441.0f;
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* controlInput = nullptr;
    int32_t processed[kVoices] = {};
    float envelopeState[kVoices] = {};
    float timeSetting = 20.0f;
    float coefficient = 1.0f;
    float threshold = 0.5f, lowThreshold = 0.0f, highThreshold = 0.0f;
    int32_t gateState = 0; // some voice is above: the display LED
    int32_t followSourceFlag = 0;
};
void EnvelopeFollowerSetSampleRate(EnvelopeFollowerModule* module, float sampleRate);

struct SampleHoldModule : ModuleBase {
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* triggerInput = nullptr;
    const VoiceSignal* const* fmInput = nullptr;
    LookupTable rateTable; // 64^x
    int32_t processed[kVoices] = {};
    int32_t lastLevel[kVoices] = {};
    float held[kVoices] = {}, current[kVoices] = {}, clock[kVoices] = {};
    float rateHz = 1.0f, effectiveRateHz = 1.0f, glideMs = 0.01f, glideCoefficient = 0.0f, fmAmount = 0.0f;
    int32_t triggered = 0;
};
void SampleHoldSetSampleRate(SampleHoldModule* module, float sampleRate);

// The parameter records that the dispatcher fills for the oscillators.
struct OscillatorParameters {
    int32_t rangeFlag = 0;
    int32_t keyboardOff = 0;
    float fmAmount[5] = {};
    float pwmAmount[2] = {};
    int32_t option = 0;
    float driftCoefficient = 0.0f;
    float driftAmount = 0.0f;
};
// Multiplies each voice's audio by a sine carrier, or by the multiplier
// input when one is patched, and mixes the product with the dry input by the
// depth; optionally at twice the rate so that the sidebands do not fold.
struct RingModulatorModule : ModuleBase {
    float frequency = 0.0f;       // base carrier frequency, Hz (the settings)
    float depth = 0.0f;           // depth target, not below 0
    int32_t oversampling = 0;     // non-zero: the product at twice the rate
    float fmAmount = 0.0f;        // octaves of 64 per unit of FM input
    float depthModulation = 0.0f; // decades of 100 per unit of depth input

    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    float depthGlide = 0.0f; // once per block
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* multiplierInput = nullptr;
    const VoiceSignal* const* fmInput = nullptr;
    const VoiceSignal* const* depthInput = nullptr;
    const float* carrierTable = nullptr; // sine, kTableSize entries plus the wrap entry
    int32_t carrierTableSize = 0;
    float carrierPhase[kVoices] = {};
    float voiceDepth[kVoices] = {};
    int32_t processed[kVoices] = {};
    float phaseIncrement = 0.0f;
    float modulatedFrequency = 0.0f; // after FM, 0.01 .. 5000 Hz
    float modulatedDepth = 0.0f;     // after depth modulation, 0 .. 1
    float workingDepth = 0.0f;
    // Per voice: the audio's and the multiplier's upsamplers and the
    // mirrored ring of oversampled products.
    Legacy::Upsampler2x* up = nullptr;
    Legacy::Upsampler2x* upMultiplier = nullptr;
    float* down = nullptr; // 512 per voice
    int32_t downPosition[kVoices] = {};
};
void RingModulatorSetSampleRate(RingModulatorModule* module, float sampleRate);
// The process-wide sine table for a module that is given none: 8192 entries
// and the wrap entry, built once under std::call_once.
const float* RingModulatorSineTable();
// Per voice: an eighth-order input low-pass, a quadrature all-pass pair and
// a cosine and sine of the shift frequency. Outputs 0, 1, 2: shifted up,
// shifted down, and (1 - depth) x up + depth x down.
struct FrequencyShifterModule : ModuleBase {
    static constexpr float kShiftLimit = 5000.0f;
    static constexpr float kSmoothing = 0.3147208f;

    float frequency = 0.0f; // base target, Hz (the settings)
    float depth = 0.0f;
    int32_t range = 0; // 1 exponential, 2..5 linear by 5, 50, 500, 5000 Hz
    float fmAmount[3] = {};

    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    float samplePeriod = 1.0f / 44100.0f;
    float* modulation = nullptr; // H + N: the summed modulation of the voice at work
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* modulationInput[3] = {};
    int32_t rendered[kVoices] = {};
    double lowpassIn[kVoices][8] = {}, lowpassOut[kVoices][8] = {};
    double allpassIn[kVoices][10] = {}, allpassOut[kVoices][10] = {};
    const float* sineTable = nullptr;
    int32_t tableSize = 0;
    float cosinePhase[kVoices] = {}, sinePhase[kVoices] = {};
    float increment = 0.0f;
    float baseSmoothed = 0.0f;
    float shift = 0.0f;        // F, smoothed
    float currentShift = 0.0f; // before smoothing
};
void FrequencyShifterSetSampleRate(FrequencyShifterModule* module, float sampleRate);

#define PELLORAN_MODULE_FUNCTIONS(Name)                                                                                \
    void Name##Construct(Name##Module* module);                                                                        \
    int32_t Name##Allocate(Name##Module* module, const ModuleAllocation& allocation);                                  \
    void Name##SetParameter(Name##Module* module, const void* parameters, int32_t subCode);                            \
    void Name##Render(Name##Module* module);                                                                           \
    void Name##Release(Name##Module* module);
#define PELLORAN_MODULE(Name)                                                                                          \
    struct Name##Module : ModuleBase {};                                                                               \
    PELLORAN_MODULE_FUNCTIONS(Name)

PELLORAN_MODULE_FUNCTIONS(Oscillator)
PELLORAN_MODULE_FUNCTIONS(Filter)
PELLORAN_MODULE_FUNCTIONS(Envelope)
PELLORAN_MODULE_FUNCTIONS(Vca)
PELLORAN_MODULE_FUNCTIONS(Mixer)
PELLORAN_MODULE_FUNCTIONS(TriggerDelay)
PELLORAN_MODULE_FUNCTIONS(Noise)
PELLORAN_MODULE_FUNCTIONS(Lfo)
PELLORAN_MODULE_FUNCTIONS(EnvelopeFollower)
PELLORAN_MODULE_FUNCTIONS(RingModulator)
PELLORAN_MODULE_FUNCTIONS(FrequencyShifter)
PELLORAN_MODULE_FUNCTIONS(SampleHold)
PELLORAN_MODULE_FUNCTIONS(Sequencer)

// The passes of a block the host skipped while the engine rests: a module
// whose last pass left it settled moves on only what keeps time, exactly as
// its full pass would; any other runs its full pass. The envelope's stands
// only when its gates follow the keys (no note comes in a skipped block).
void OscillatorRest(OscillatorModule* module);
void MixerRest(MixerModule* module);
void VcaRest(VcaModule* module);
void EnvelopeRest(EnvelopeModule* module);

// The stereo echo of one output path: two lines with their own time and
// feedback, each feeding the other, times that glide and may follow the
// tempo.
// The engine's silence floor (-120 dBFS) as the lines of the delay and the
// chorus count it: a delay reads one tap a side, a chorus sums up to three.
inline constexpr float kDelayRestLevel = 1e-6f;
inline constexpr float kChorusRestLevel = 1e-6f / 3.0f;
inline int32_t CountRestQuiet(int32_t count, float left, float right, float level)
{
    if (!(left < level && left > -level && right < level && right > -level))
        return 0;
    return count < (1 << 30) ? count + 1 : count;
}

struct DelayModule : ModuleBase {
    static constexpr float kMaximumMs = 3000.0f;
    static constexpr float kLoopLimit = 0.99f; // feedback plus cross into one line

    float sampleRate = 0.0f;
    float smoothing = 0.0f; // 3 ms per sample
    float wetTarget = 0.0f, wetCurrent = 0.0f;
    float dryTarget = 0.0f, dryCurrent = 0.0f;
    Legacy::DelayLine left, right;
    float feedbackLeftCurrent = 0.0f, feedbackRightCurrent = 0.0f;
    float crossIntoLeftCurrent = 0.0f, crossIntoRightCurrent = 0.0f;
    float feedbackLeftTarget = 0.0f, feedbackRightTarget = 0.0f;
    float crossIntoLeftTarget = 0.0f, crossIntoRightTarget = 0.0f;
    float timeLeftTarget = 0.0f, timeRightTarget = 0.0f; // ms
    float timeLeftCurrent = 0.0f, timeRightCurrent = 0.0f;
    // Zeros written into both lines in a row: once both lines hold only
    // zeros, a silent input block is skipped (its output is silence too).
    int32_t quietSamples = 0;
    // Samples in a row written under the silence floor into both lines.
    int32_t restQuietSamples = 0;
};
void DelayConstruct(DelayModule* module);
int32_t DelayAllocate(DelayModule* module, const ModuleAllocation& allocation);
void DelaySetParameter(DelayModule* module, const void* parameters, int32_t subCode);
void DelayRelease(DelayModule* module);
// Both lines sized for the rate and cleared; 1 when a line cannot be had
// (it keeps its old buffer).
int32_t DelaySetSampleRate(DelayModule* module, float sampleRate);
// In place on a path's buffers: inputs and outputs may be the same.
// True when the lines hold nothing above the silence floor within their
// reach: with silent input the output stays under the floor.
bool DelayRests(const DelayModule* module);
void DelayRender(DelayModule* module, const float* inputLeft, const float* inputRight, float* outputLeft,
                 float* outputRight, int32_t frames);

// The chorus of one output path: one to three taps per side swinging around
// a centre time, and a stereo LFO that pulls the two sides apart.
struct ChorusModule : ModuleBase {
    static constexpr float kMaximumMs = 1000.0f;

    float sampleRate = 0.0f;
    float smoothing = 0.0f;
    float wetTarget = 0.0f, wetCurrent = 0.0f;
    float dryTarget = 0.0f, dryCurrent = 0.0f;
    Legacy::DelayLine left, right;
    Legacy::ChorusLfo lfo1, lfo2, lfo3, stereoLfo;
    Legacy::ChorusLfo::Setup lfoRequest;
    float depthCurrent = 0.0f, depthTarget = 0.0f;
    float centreTarget = 0.0f, centreCurrent = 0.0f; // ms
    float modulation1 = 0.0f, modulation2 = 0.0f, modulation3 = 0.0f;
    float stereoDepthTarget = 0.0f, stereoDepthCurrent = 0.0f;
    int32_t type = 0;                            // 0, 1, 2: one, two, three taps per side
    float offsetLeft = 0.0f, offsetRight = 0.0f; // ms
    int32_t quietSamples = 0;                    // zeros written in a row, as in the delay
    int32_t restQuietSamples = 0;                // written under the silence floor in a row
};
void ChorusConstruct(ChorusModule* module);
int32_t ChorusAllocate(ChorusModule* module, const ModuleAllocation& allocation);
void ChorusSetParameter(ChorusModule* module, const void* parameters, int32_t subCode);
void ChorusRelease(ChorusModule* module);
int32_t ChorusSetSampleRate(ChorusModule* module, float sampleRate);
// Adds the wet signal of the mono input into the path's left and right.
// True when the lines hold nothing above the silence floor: with silent
// input the output stays under the floor.
bool ChorusRests(const ChorusModule* module);
void ChorusRender(ChorusModule* module, float* input, float* left, float* right, int32_t frames);

// The vowel filter: per voice four bells in series, each with modulable
// frequency, gain and quality, and a table of five vowels that loads all
// twelve band values at once.
struct FormantModule : ModuleBase {
    static constexpr int32_t kBands = 4;
    static constexpr int32_t kVowels = 5;

    float sampleRate = 44100.0f;
    float sampleTime = 1.0f / 44100.0f;
    float coefficientSmoothing = 0.0f; // 5 ms per sample
    const VoiceSignal* const* audioInput = nullptr;
    const VoiceSignal* const* frequencyInput[kBands] = {};
    const VoiceSignal* const* gainInput[kBands] = {};
    const VoiceSignal* const* qualityInput[kBands] = {};
    const VoiceSignal* const* vowelInput = nullptr;
    int32_t running[kVoices] = {};
    int32_t bandReady[kBands][kVoices] = {};
    int32_t bandDue[kBands][kVoices] = {};
    float bandFrequency[kBands] = {}, bandGain[kBands] = {}, bandQuality[kBands] = {};
    float frequencyAmount[kBands] = {}, gainAmount[kBands] = {}, qualityAmount[kBands] = {};
    float vowelAmount = 0.0f;
    float vowelSetting = 0.0f;
    float vowel = 0.0f;
    int32_t vowelIndex = 0; // the column loaded last
    float lastVowel[kVoices] = {};
    float lastFrequency[kBands][kVoices] = {}, lastGain[kBands][kVoices] = {}, lastQuality[kBands][kVoices] = {};
    LookupTable frequencyTable;              // 512^x over -3 .. 3
    LookupTable tangentTable;                // tan over 0 .. pi/2
    double state[kBands][kVoices][4] = {};   // x1, x2, y1, y2
    double current[kBands][kVoices][5] = {}; // a1, a2, b0, b1, b2
    double target[kBands][kVoices][5] = {};
};
PELLORAN_MODULE_FUNCTIONS(Formant)
void FormantSetSampleRate(FormantModule* module, float sampleRate);
// Loads the vowel table's column for the current vowel (0..1; outside it the
// first or last vowel) into the twelve band settings.
void FormantLoadVowel(FormantModule* module);

// The fourteen-band filter bank of an output bus. Works on the bus, not per
// voice; a band at exactly 0 dB is off and skipped.
struct FilterBankModule : ModuleBase {
    static constexpr int32_t kBands = 14;

    float sampleRate = 0.0f;
    float glideCoefficient = 0.0f; // per-sample coefficient glide, about 1.74 ms
    float* samples = nullptr;      // the bus of the last render
    double xPrev1[kBands] = {}, xPrev2[kBands] = {};
    double yPrev1[kBands] = {}, yPrev2[kBands] = {};
    double den1[kBands] = {}, den2[kBands] = {}, num0[kBands] = {}, num1[kBands] = {}, num2[kBands] = {};
    double targetDen1[kBands] = {}, targetDen2[kBands] = {};
    double targetNum0[kBands] = {}, targetNum1[kBands] = {}, targetNum2[kBands] = {};
    int32_t active[kBands] = {};
    int32_t noiseSeed = 1;
    // Above 48 kHz a low-pass at 24 kHz after the bands: the bank passes
    // what it passes at 48 kHz, where nothing lies beyond 24 kHz (its high
    // shelf lifted the oscillators' harmonics up to the rate's own top,
    // 6 dB over the peak at 192 kHz).
    int32_t limitOn = 0;
    double limitB0 = 0.0, limitB1 = 0.0, limitA1 = 0.0, limitA2 = 0.0;
    double limitX1 = 0.0, limitX2 = 0.0, limitY1 = 0.0, limitY2 = 0.0;
};
void FilterBankConstruct(FilterBankModule* module);
int32_t FilterBankAllocate(FilterBankModule* module, const ModuleAllocation& allocation);
void FilterBankSetParameter(FilterBankModule* module, const void* parameters, int32_t subCode);
void FilterBankRelease(FilterBankModule* module);
void FilterBankSetSampleRate(FilterBankModule* module, float sampleRate);
// Every active band, in order, over the bus in place.
void FilterBankRender(FilterBankModule* module, float* samples, int32_t frames);

// The phaser's sine LFO with its sweep table: one phase, the right channel
// a fixed offset behind.
struct PhaserLfo {
    static constexpr int32_t kTableSize = 8192;
    float sampleRate = 0.0f;
    float sampleTime = 0.0f, sampleTime2 = 0.0f;
    float phase = 0.0f, rightPhase = 0.0f;
    float phaseOffset = 0.0f; // table positions between left and right
    int32_t tableSize = kTableSize;
    int32_t wrapLimit = kTableSize - 1;
    float* sineTable = nullptr; // 8193 entries, the last equal to the first
    float rateHz = 0.0f;
    float valueLeft = 0.0f, valueRight = 0.0f;
    int32_t sweepTableSize = kTableSize;
    int32_t sweepMaxIndex = kTableSize - 2;
    float sweepScale = 4095.0f, sweepOffset = 4095.0f;
    float* sweepTable = nullptr; // 4^((2k - 8190) / 8190)
};
int32_t PhaserLfoAllocate(PhaserLfo* lfo, float sampleRate);
void PhaserLfoAdvance(PhaserLfo* lfo);

struct PhaserModule : ModuleBase {
    float sampleRate = 0.0f;
    float glideCoefficient = 0.0f;
    float wetTarget = 0.0f, wetCurrent = 0.0f;
    float dryTarget = 0.0f, dryCurrent = 0.0f;
    double radiansPerHzSample = 0.0;
    double samplesPerRadian = 0.0;
    PhaserLfo lfo;
    float rateSetting = 0.0f;
    float sampleRateCopy = 0.0f;
    float stereoSetting = 0.0f;
    float depthCurrent = 0.0f, depthTarget = 0.0f;
    int32_t stages = 6;                              // 6, anything else twelve
    float centreTarget = 0.0f, centreCurrent = 0.0f; // Hz
    float resonanceCurrent = 0.0f, resonanceTarget = 0.0f;
    float frequencyLeft = 0.0f, frequencyRight = 0.0f;
    double allpassInLeft[12] = {}, allpassInRight[12] = {};
    double allpassOutLeft[12] = {}, allpassOutRight[12] = {};
    double lowpassInLeft[5] = {}, lowpassInRight[5] = {};
    double lowpassOutLeft[5] = {}, lowpassOutRight[5] = {};
    int32_t zeroCount = 0;
    int32_t zeroRun = 0; // zero input samples in a row
};
void PhaserConstruct(PhaserModule* module);
int32_t PhaserAllocate(PhaserModule* module, const ModuleAllocation& allocation);
void PhaserSetParameter(PhaserModule* module, const void* parameters, int32_t subCode);
void PhaserRelease(PhaserModule* module);
void PhaserSetSampleRate(PhaserModule* module, float sampleRate);
// Clears the filter state of both chains.
void PhaserClear(PhaserModule* module);
// Adds the wet signal of the mono input into the bus's left and right.
// True when the input has been silent long enough for the chain to have been
// cleared: with silent input the output is silence.
bool PhaserRests(const PhaserModule* module);
void PhaserRender(PhaserModule* module, const float* input, float* left, float* right, int32_t frames);

#undef PELLORAN_MODULE
#undef PELLORAN_MODULE_FUNCTIONS

} // namespace Norvane::Pelloran
