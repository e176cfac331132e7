#pragma once
// The engine's patchable control and utility modules: the eight-channel
// amplifier and mixer bank, the chaotic noise source, the vibrato LFO, the
// sample and hold and the voltage-controlled switch, and `ZephonModules`,
// which joins them to `ZephonEngine` through its module hooks. Everything
// is allocated in Prepare; the per-block functions neither allocate nor lock.
#include "zephon/Engine.h"

#include "DelayLine.h"
#include "StepTables.h"

#include <atomic>

namespace Norvane::Zephon {

using Tessaly::ModuleInit;

// Source and destination codes of these modules.
constexpr int32_t kSrcReverb = 23;
constexpr int32_t kSrcFollower = 25;
constexpr int32_t kSrcRingModulator = 26;
constexpr int32_t kSrcNoise = 27;
constexpr int32_t kSrcSampleHoldClock = 28;
constexpr int32_t kSrcSampleHoldOutput = 29;
constexpr int32_t kSrcSwitch = 30;
constexpr int32_t kSrcBank0 = 31; // 31-34: bank channels 0, 2, 4, 6
constexpr int32_t kSrcCurve0 = 35; // 35-38: curve LFOs 1-4
constexpr int32_t kSrcSequencer0 = 44; // 44-53: the sequencer's ten outputs
constexpr int32_t kSrcLfoSine = 39;
constexpr int32_t kSrcLfoSaw = 40;
constexpr int32_t kSrcLfoSquare = 41;
constexpr int32_t kSrcLfoClock = 42;
constexpr int32_t kSrcLfoTriangle = 43;
constexpr int32_t kDstFollower = 39;
constexpr int32_t kDstRingA = 40;
constexpr int32_t kDstRingB = 41;
constexpr int32_t kDstSampleHoldSignal = 42;
constexpr int32_t kDstSampleHoldClock = 43;
constexpr int32_t kDstSwitchA = 44;
constexpr int32_t kDstSwitchB = 45;
constexpr int32_t kDstBankAudio0 = 47; // 47-54: bank channels 0-7
constexpr int32_t kDstCurve0 = 55; // 55-58: curve LFOs 1-4
constexpr int32_t kDstSequencer0 = 59; // 59-68: the sequencer's ten inputs
constexpr int32_t kDstLfoAm = 70;
constexpr int32_t kDstBankControl0 = 71; // 71-74: channels 0+1, 2+3, 4+5, 6

// Eight amplifier channels per voice: gain = max(depth x control + base, 0)
// x sign; a chained channel adds its output into the head of its chain.
struct VcaBank {
    static constexpr int32_t kChannels = 8;
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f;
    float gainCoefficient = 0.0f, depthCoefficient = 0.0f;
    const SignalPort* audio[kChannels][kVoices] = {};
    const SignalPort* control[kChannels][kVoices] = {};
    SignalPort outputs[kChannels][kVoices];
    float* buffers[kChannels][kVoices] = {};
    int32_t uses[kChannels] = {}, wasInUse[kChannels] = {};
    int32_t gateState[kChannels][kVoices] = {};
    float gain[kChannels][kVoices] = {}, lag[kChannels][kVoices] = {};
    float sign[kChannels] = {}, base[kChannels] = {}, depthTarget[kChannels] = {}, depth[kChannels] = {};
    int32_t chained[kChannels] = {};
    float lagTime[kChannels] = {}, lagCoefficient[kChannels] = {};

    VcaBank() = default;
    ~VcaBank() { Free(); }
    VcaBank(const VcaBank&) = delete;
    VcaBank& operator=(const VcaBank&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void Clear();
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    void SetLevel(int32_t channel, int32_t invert, float level, int32_t decibels);
    void SetDepth(int32_t channel, float value);
    void SetChain(int32_t channel, int32_t flag);
    void SetLag(int32_t channel, float ms);
    bool Active(int32_t channel) const;
    void ProcessBlock();

  private:
    void RenderVoice(int32_t c, int32_t v, const SignalPort* in, const SignalPort* cv, float* out);
};

// Per voice a logistic map (chaotic just below r = 1) as white noise,
// coloured by a two-pole low-pass with unity gain at DC.
struct NoiseSource {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplePeriod = 1.0f / 44100.0f;
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t uses = 0, inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    double x[kVoices] = {}, r[kVoices] = {}, y1[kVoices] = {}, y2[kVoices] = {};
    float gain = 1.0f, pole = 0.0f;
    double b = 1.0, a1 = 0.0, a2 = 0.0;
    float level = 0.0f, colour = 0.0f;

    NoiseSource() = default;
    ~NoiseSource() { Free(); }
    NoiseSource(const NoiseSource&) = delete;
    NoiseSource& operator=(const NoiseSource&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetParams(float colourValue, float levelValue);
    void ProcessBlock();
};

// The LFO settings of command 35.
struct LfoSettings {
    float frequency = 0.1f, width = 0.5f, fadeTime = 0.1f, delayMs = 0.0f, amAmount = 1.0f;
    int32_t sync = 0;
    float tempo = 120.0f;
    int32_t ratio = 1;
};

// One control-rate LFO with a global phase and a per-voice vibrato level
// that waits for a delay after the note starts and then fades in.
struct VibratoLfo {
    enum Output : int32_t { kSine = 0, kSaw = 1, kSquare = 2, kTriangle = 3, kOutputs = 4 };
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplePeriod = 1.0f / 44100.0f;
    int32_t tableSize = 8192, tableMask = 8191;
    const float* sine = nullptr;
    float* ownSine = nullptr;
    float frequency = 0.1f, width = 0.5f;
    float blocksPerMs = 1.0f;
    float phase = 0.0f;
    double ramp = 0.0, triangle = 0.0;
    int32_t rising = 0;
    double rampEndRising = 0.0, rampEndFalling = -1.0;
    double rampSlope = 0.0, triangleSlope = 0.0;
    float fade = 1.0f;
    int32_t delayBlocks = 0;
    float level[kVoices] = {};
    int32_t gateState[kVoices] = {}, counter[kVoices] = {};
    int32_t wasInUse = 0, inUse = 0;
    int32_t outputUses[5] = {}; // sine, saw, square, triangle, clock
    SignalPort outputs[kOutputs][kVoices];
    float* buffers[kOutputs][kVoices] = {};
    SignalPort clock;
    float* clockBuffer = nullptr;
    const SignalPort* am[kVoices] = {};
    float amAmount = 1.0f;

    VibratoLfo() = default;
    ~VibratoLfo() { Free(); }
    VibratoLfo(const VibratoLfo&) = delete;
    VibratoLfo& operator=(const VibratoLfo&) = delete;

    // `sineTable` holds 8193 entries, or is null for one of its own.
    int32_t Prepare(const ModuleInit& setup, const float* sineTable);
    void Free();
    void SetSampleRate(float rate);
    void SetParams(const LfoSettings& s);
    void SetGate(int32_t voice, int32_t state);
    void SetVoiceCount(int32_t count);
    void RestartVoice(int32_t voice);
    void UpdateInUse();
    void ProcessBlock();
};

// A square clock per voice (or an external one) sampling the signal on both
// edges, with hysteresis between 0.4 and 0.5.
struct SampleHold {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, samplePeriod = 1.0f / 44100.0f;
    SignalPort heldPorts[kVoices], clockPorts[kVoices];
    float* heldBuffers[kVoices] = {};
    float* clockBuffers[kVoices] = {};
    int32_t heldWritten[kVoices] = {}, clockWritten[kVoices] = {};
    const SignalPort* signal[kVoices] = {};
    const SignalPort* clockIn[kVoices] = {};
    int32_t uses = 0, inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    float clockState[kVoices] = {};
    int32_t heldUses = 0, clockUses = 0;
    float rate = 10.0f, smoothingMs = 0.01f, coefficient = 0.0f, level = 0.0f;
    int32_t low[kVoices] = {};
    float held[kVoices] = {}, y[kVoices] = {};
    float period = 4410.0f, periodLessBlock = 4366.0f;
    float counter[kVoices] = {};

    SampleHold() = default;
    ~SampleHold() { Free(); }
    SampleHold(const SampleHold&) = delete;
    SampleHold& operator=(const SampleHold&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    // Rate in hertz of sampling (twice the clock output's frequency).
    void SetParams(float smoothing, float outputLevel, float rateSetting, int32_t sync, float tempo, int32_t ratio);
    void ProcessBlock();
};

// Chooses input A above an adaptive threshold and B below it.
struct SwitchModule {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, samplePeriod = 1.0f / 44100.0f;
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t written[kVoices] = {};
    const SignalPort* inputA[kVoices] = {};
    const SignalPort* inputB[kVoices] = {};
    const SignalPort* control[kVoices] = {};
    int32_t uses = 0, inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    float smoothingMs = 0.01f, coefficient = 0.0f;
    float y[kVoices] = {}, target[kVoices] = {}, minimum[kVoices] = {}, maximum[kVoices] = {};
    // The input each voice follows: 1 for A, 0 for B, -1 before the control chose.
    int32_t side[kVoices] = {};

    SwitchModule() = default;
    ~SwitchModule() { Free(); }
    SwitchModule(const SwitchModule&) = delete;
    SwitchModule& operator=(const SwitchModule&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    // A control cable attached: the threshold range starts over.
    void AttachControl(int32_t voice, const SignalPort* port);
    void ProcessBlock();

  private:
    void Silence(int32_t v);
};

// The 2x decimator's line: a mirrored ring of 512 floats like the
// upsampler's, so the newest 66 entries always lie contiguously below p.
struct Downsampler2x {
    float line[512] = {};
    int32_t position = 256;
};

// Half-band decimation of two oversampled values to one.
float Downsample2x(Downsampler2x& line, float x1, float x2);

// Input A times input B, crossfaded with A by the mix; directly or at twice
// the rate through the half-band interpolator and decimator.
struct RingModulator {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, samplePeriod = 1.0f / 44100.0f;
    int32_t oversample = 0;
    const SignalPort* inputA[kVoices] = {};
    const SignalPort* inputB[kVoices] = {};
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t written[kVoices] = {}, gateState[kVoices] = {};
    int32_t uses = 0, outputUses = 0, inUse = 0, wasInUse = 0;
    float gainA = 0.0f, mix = 0.0f;
    // Per voice: interpolators of A and B and the decimator of the product.
    Legacy::Upsampler2x* upA = nullptr;
    Legacy::Upsampler2x* upB = nullptr;
    Downsampler2x* down = nullptr;

    RingModulator() = default;
    ~RingModulator() { Free(); }
    RingModulator(const RingModulator&) = delete;
    RingModulator& operator=(const RingModulator&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    void SetParams(float inputGain, float mixValue, int32_t quality);
    // Zeroes the outputs and the filter lines.
    void Clear();
    void ProcessBlock();

  private:
    void RenderVoice(int32_t v);
};

// Rectifies its input and smooths it with a one-pole of a set time.
struct EnvelopeFollower {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, timeUnit = 441.0f, samplePeriod = 1.0f / 44100.0f;
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t written[kVoices] = {};
    const SignalPort* input[kVoices] = {};
    int32_t uses = 0, inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    int32_t outputUses = 0;
    float y[kVoices] = {};
    float time = 20.0f, coefficient = 1.0f;
    int32_t fast = 0;

    EnvelopeFollower() = default;
    ~EnvelopeFollower() { Free(); }
    EnvelopeFollower(const EnvelopeFollower&) = delete;
    EnvelopeFollower& operator=(const EnvelopeFollower&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    // Time in units of 10 ms at 44.1 kHz.
    void SetTime(float t);
    void ProcessBlock();
};

// A user-drawn curve of 255 points played as a periodic control signal; a
// per-voice modulation input shifts where each voice reads it.
struct CurveLfo {
    static constexpr int32_t kPoints = 255;
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, timeUnit = 441.0f, samplePeriod = 1.0f / 44100.0f;
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t written[kVoices] = {};
    const SignalPort* modulation[kVoices] = {};
    int32_t uses = 0, inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    int32_t outputUses = 0;
    // The table is allocated in Prepare; SetCurve copies into it, and the
    // curve counts once `curveSet` is seen.
    float* table = nullptr;
    std::atomic<int32_t> curveSet{0};
    int32_t n = 100, half = 50, quarter = 25, threeQuarters = 75;
    float amount = 1.0f, rate = 0.1f, blockSeconds = 44.0f / 44100.0f;
    float phase = 0.0f, display = 0.0f;
    float lastPosition[kVoices] = {}, y[kVoices] = {};
    float smoothing = 0.0f;

    CurveLfo() = default;
    ~CurveLfo() { Free(); }
    CurveLfo(const CurveLfo&) = delete;
    CurveLfo& operator=(const CurveLfo&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetGate(int32_t voice, int32_t state);
    // 255 values; copies only, so a reader never sees a freed table.
    void SetCurve(const float* points);
    void SetParams(float modulationAmount, float smoothingSetting, float rateSetting, int32_t sync, float tempo,
                   int32_t ratio);
    void ProcessBlock();
};

// Two echo lines, left and right, each with its time, feedback and tempo
// sync; adds its wet signal to the outputs.
struct ZephonDelay {
    static constexpr float kLongestMs = 3010.0f;
    float sampleRate = 44100.0f, smoothing = 0.0f;
    float wetTarget = 1.0f, wet = 1.0f;
    Legacy::DelayLine lines[2];
    float feedback[2] = {1.0f, 1.0f}, feedbackTarget[2] = {1.0f, 1.0f};
    float timeTarget[2] = {1000.0f, 1000.0f}, time[2] = {1000.0f, 1000.0f};

    ZephonDelay() = default;
    ~ZephonDelay() { Free(); }
    ZephonDelay(const ZephonDelay&) = delete;
    ZephonDelay& operator=(const ZephonDelay&) = delete;

    // 0, or 1 when a line cannot be had.
    int32_t Prepare();
    void Free();
    int32_t SetSampleRate(float rate);
    void Clear();
    void SetParams(float timeLeft, int32_t ratioLeft, float feedbackLeft, int32_t ratioRight, float timeRight,
                   float feedbackRight, int32_t sync, float tempo, float wetLevel);
    void ProcessMono(const float* in, float* left, float* right, int32_t frames);
    void ProcessStereo(const float* inLeft, const float* inRight, float* left, float* right, int32_t frames);

  private:
    void Step(float xl, float xr, float& left, float& right);
    bool settled_ = false;
};

// A mono input into two modulated delay lines: one LFO swings the shared
// base delay exponentially, a slow one moves the sides apart.
struct StereoChorus {
    static constexpr float kLongestMs = 1000.0f;
    float sampleRate = 44100.0f, smoothing = 0.0f;
    float wetTarget = 1.0f, wet = 1.0f;
    int32_t block = 44;
    Legacy::DelayLine lines[2];
    Legacy::ChorusLfo modulationLfo, spreadLfo;
    float depth = 0.5f, depthTarget = 0.0f, baseDelay = 5.0f, baseDelayTarget = 0.0f;
    float factor = 1.0f, spread = 0.1f, offsetLeft = 0.0f, offsetRight = 0.0f;

    StereoChorus() = default;
    ~StereoChorus() { Free(); }
    StereoChorus(const StereoChorus&) = delete;
    StereoChorus& operator=(const StereoChorus&) = delete;

    int32_t Prepare(float rate, int32_t blockLength);
    void Free();
    int32_t SetSampleRate(float rate);
    void Clear();
    void SetParams(float rate, float depthValue, float spreadRate, float spreadValue, float baseDelayMs,
                   float wetLevel);
    void Process(const float* in, float* left, float* right, int32_t frames);
    // Process on a silent input whose output no one reads: the lines take
    // the silence and the modulation moves as there, the reads are left out.
    void Rest(int32_t frames);
};

// A spring model: a resonant input section with echo taps and a pre-delay,
// then two tanks of allpasses with a filtered feedback tap.
struct SpringReverb {
    static constexpr int32_t kTank = 65536, kTankMask = kTank - 1;
    static constexpr int32_t kInput = 4096, kInputMask = kInput - 1;
    struct Allpass {
        int32_t a = 0;
        float aMs = 0.0f;
        int32_t b = 0;
        float bMs = 0.0f;
        float g = 0.0f;
    };
    struct Tap {
        int32_t delay = 0;
        float gain = 0.0f;
    };
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, samplePeriod = 1.0f / 44100.0f;
    float* leftBuffer = nullptr;
    float* rightBuffer = nullptr;
    SignalPort left, right;
    int32_t active = 0, wasActive = 0, uses = 0;
    int32_t mode = 0;
    float* tanks[2] = {};
    int32_t tankWrite = 0;
    float tankMs = 0.0f;
    int32_t denormals[3] = {};
    // Samples in a row that the input section wrote under 1e-30: from kInput
    // on its ring holds nothing else.
    int32_t inputQuiet = kInput;
    float* input = nullptr;
    int32_t inputWrite = 0;
    float inputMs = 0.0f;
    Allpass allpasses[2][8];
    int32_t allpassCount = 8;
    int32_t feedbackTap[2] = {};
    float tankOut[2] = {};
    Tap outputTaps[2][2];
    Allpass echoes[3];
    int32_t preDelay = 0, configured = 0;
    float fa = 0.0f, fq = 0.0f, fh = 0.0f;
    float ty1[2] = {}, ty2[2] = {};
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    // The engine's reverb returns hold the outputs while their amounts are
    // not 0.
    int32_t heldLeft = 0, heldRight = 0;
    // The memories were emptied once their tail lay under the floor, and
    // only silence came in since: a block of silence moves nothing but the
    // write positions and the counts of tiny samples.
    int32_t letGo = 0;

    SpringReverb() = default;
    ~SpringReverb() { Free(); }
    SpringReverb(const SpringReverb&) = delete;
    SpringReverb& operator=(const SpringReverb&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    // Configures the spring for mode 6; other modes change nothing.
    void SetMode(int32_t m);
    void Clear();
    // Empties the memories of a tail that lies under the floor, so that the
    // blocks of silence after it cost nothing.
    void LetGo();
    void Process(const float* in);
    void Take();
    void Release();
    // True when the input section and what the tanks' reads still reach hold
    // nothing above `floor`.
    bool Silent(float floor) const;

  private:
    int32_t Samples(float ms, float limitMs) const;
    void Silence();
};

// Timing and modes of the sequencer (command 37).
struct SequencerSettings {
    float rate = 1.0f;
    int32_t sync = 0;
    float tempo = 120.0f;
    int32_t ratio = 1;
    float gateLength = 0.5f, rateCv = 0.0f, gateCv = 1.0f;
    int32_t sixteen = 1, random = 0, typeTwoMode = 1, runMode = 1;
};

// Sixteen steps (or two rows of eight) played once per block, with a
// patchable clock, start, stop, run, reset and advance.
struct SequencerModule {
    static constexpr int32_t kSteps = 16;
    enum Output : int32_t {
        kType0 = 0, kType1, kType2, kType0Gate, kClockGate, kFirstStep, kPitch1, kPitch2, kValue1, kValue2,
        kOutputs
    };
    enum Input : int32_t {
        kInKeyboard = 0, kInRate, kInGateLength, kInA, kInB, kInStart, kInStop, kInRun, kInClock, kInReset,
        kInputs
    };
    float samplesPerMs = 44.1f, sampleRate = 44100.0f, samplePeriod = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = 44;
    double blocksPerSecond = 44100.0 / 44.0, blockMs = 44.0 * 1000.0 / 44100.0;
    int32_t history = 9, length = 53;
    int32_t inUse = 0, wasInUse = 0, uses = 0, running = 0, outputsOn = 0;
    int32_t toggleRequest = 0, resetRequest = 0, advanceValue = 0, advance = 0;
    float rateCv = 0.0f, divisor = 1.0f, gateCv = 1.0f;
    double basePeriod = 1000.0, gateLength = 0.5;
    int32_t gate = 0, sixteen = 1, random = 0;
    double randomState = 0.0001;
    float randomRate = 1.0f;
    double phase = 0.0, rate = 1.0;
    int32_t step = 0;
    float values[kSteps] = {};
    int32_t types[kSteps] = {};
    int32_t typeTwoMode = 1;
    float y1 = 0.0f, y2 = 0.0f, u1 = 0.0f, u2 = 0.0f, glide = 0.0f;
    float transposition[kVoices] = {}, pending[kVoices] = {};
    SignalPort outputs[kOutputs][kVoices];
    float* buffers[kOutputs][kVoices] = {};
    int32_t outputUses[kOutputs] = {}, written[kOutputs] = {};
    const SignalPort* inputs[kInputs][kVoices] = {};
    int32_t lastRun = 0, lastStart = 0, lastStop = 0, lastReset = 0, lastClock = 0;
    int32_t runMode = 1;

    SequencerModule() = default;
    ~SequencerModule() { Free(); }
    SequencerModule(const SequencerModule&) = delete;
    SequencerModule& operator=(const SequencerModule&) = delete;

    int32_t Prepare(const ModuleInit& setup);
    void Free();
    void SetSampleRate(float rate);
    void SetVoiceCount(int32_t count);
    void SetAdvance(int32_t value) { advanceValue = value; }
    void RequestReset() { resetRequest = 1; }
    void RequestToggle() { toggleRequest = 1; }
    // The stop that voice-mode, voice-count and all-notes-off changes send.
    void Stop();
    void SetStepValue(int32_t index, float value, int32_t keepStep);
    void SetStepType(int32_t index, int32_t type);
    void SetTiming(const SequencerSettings& s);
    bool HasType(int32_t type) const;
    void UpdateInUse();
    void ProcessBlock();

  private:
    void Start();
    void Halt();
    void ToFirstStep();
    void Advance();
    int32_t High(int32_t input) const;
    float Sum(int32_t input) const;
    void WriteShared(int32_t output, float value);
};

// The modules above as one hook object of an engine.
class ZephonModules : public EngineModuleHooks {
  public:
    VcaBank bank;
    NoiseSource noise;
    VibratoLfo lfo;
    SampleHold sampleHold;
    SwitchModule switcher;
    RingModulator ring;
    EnvelopeFollower follower;
    CurveLfo curves[4];
    ZephonDelay delay;
    StereoChorus chorus;
    SpringReverb reverb;
    SequencerModule sequencer;

    ZephonModules() = default;
    // Unhooks itself from its engine.
    ~ZephonModules() override { Free(); }
    ZephonModules(const ZephonModules&) = delete;
    ZephonModules& operator=(const ZephonModules&) = delete;

    // Sizes come from the engine (after its Init), the sine from its tables;
    // the engine then calls these modules. 0, or 1 with nothing held.
    int32_t Prepare(ZephonEngine& engine);
    void Free();

    const SignalPort* AcquireSource(int32_t source, int32_t voice) override;
    void ReleaseSource(int32_t source, int32_t voice) override;
    void AttachInput(int32_t destination, const SignalPort* port, int32_t voice) override;
    void DetachInput(int32_t destination, int32_t voice) override;
    void HandleMessage(const ZephonCommand& command, int32_t code) override;
    void SetVoiceCount(int32_t count) override;
    void StopSequencer() override;
    void StartVoice(int32_t voice) override;
    void SetVoiceState(int32_t voice, int32_t state) override;
    void SetSampleRate(float rate) override;
    void Reset() override;
    void RenderControls() override;
    void RenderCurves() override;
    void RenderModules() override;
    void ReverbInput(const float* block) override;
    void ReverbReturn(float* left, float* right, float amountLeft, float amountRight) override;
    void Effects(const float* bus, float* left, float* right, int32_t chorusOn, int32_t delayOn) override;
    // The effects of a skipped block on the silent bus where their outputs
    // are read by no one and their state moves as in Effects without a
    // render: the chorus alone (with the delay on, the chorus's reads are
    // the delay's input). False where Effects must run.
    bool EffectsAtRest(int32_t chorusOn, int32_t delayOn);

    // True while a module in use steps or jumps with time alone (the LFO,
    // the curve LFOs, the sample and hold, the switch, a running sequencer)
    // where it may open a gain or bring a sound within one block, which a
    // host skipping the engine would not hear: a running sequencer always,
    // the others unless their cables shape only the oscillators and the
    // filter behind the voices' closed amplifier (a skipped block at rest
    // still steps them). Noise, the ring modulator and the envelope follower
    // only carry on what they are given.
    bool KeepsTime() const;
    // True when what the delay's and the chorus's reads can still reach of
    // their lines holds nothing above the silence floor, and the spring
    // nothing above `reverbFloor`, for the effects asked about. Scans their
    // memories: for a caller that asks seldom.
    bool TailsSilent(bool delayOn, bool chorusOn, bool reverbOn, float reverbFloor) const;

  private:
    void Store(int32_t destination, const SignalPort* port, int32_t voice);
    ZephonEngine* engine_ = nullptr;
};

} // namespace Norvane::Zephon
