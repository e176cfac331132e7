#pragma once
// The semi-modular synthesizer's voltage-controlled oscillator: per voice a
// sine, a sawtooth, a triangle, a pulse and a sync signal at once. Sawtooth
// and pulse edges are band-limited steps from the shared oversampled step
// table, placed at their exact sub-sample time into rings that run ahead of
// the output by a fixed latency. Periods are whole oversampled ticks.
#include "zephon/Envelope.h"
#include "OscillatorCopy.h"
#include "StepTables.h"

#include <cstddef>

namespace Norvane::Zephon {

enum OscillatorOutput : int32_t {
    kOscSine = 0,
    kOscSaw = 1,
    kOscTriangle = 2,
    kOscSquare = 3,
    kOscSync = 4,
    kOscOutputs = 5,
};

enum OscillatorCode : int32_t {
    kOscVoiceCount = 2,
    kOscVoiceSettings = 3,
    kOscGate = 4,
    kOscFmAmounts = 5,
    kOscPwmAmount = 6,
    kOscMode = 8,
    kOscDrift = 9,
};

// The oscillator fields of the engine's command record.
struct OscillatorCommand {
    int32_t voiceCount = kVoices;
    int32_t voice = 0;
    float frequency = 1.0f; // hertz
    float width = 0.1f;
    int32_t syncMode = 0; // 0 off, 1 always, 2 only in the last quarter of the own period
    int32_t lfo = 0;      // 1: the outputs hold one value per block
    int32_t gateState = Tessaly::kGateSilent;
    float fm[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float pwm = 1.0f;
    int32_t lfoMode = 0;
    float sawPolarity = 0.0f;
    float driftAmount = 1.0f;
    float driftSmoothing = 0.000002f;
};

constexpr int32_t kNoTick = -300000;

// A voice's sync output: the ticks past a cycle start per frame of the block
// just rendered (kNoTick elsewhere), and the voice's frequency and period.
// A reader that takes an event marks it spent, so only the first follows it.
struct SyncPort {
    SignalPort port; // kind kPortSync, no float data
    int32_t* ticks = nullptr;
    float frequency = 1.0f;
    float period = 1.0f;
};

struct OscillatorVoice {
    int32_t gate = Tessaly::kGateSilent;
    float baseFrequency = 1.0f; // written by the engine every block
    float widthSetting = 0.1f;
    float smoothedWidth = 0.1f;
    float width = 0.1f; // in force
    int32_t syncRequested = 0, syncMode = 0;
    float frequency = 1.0f, period = 1.0f;
    double syncPhase = 0.0;
    int32_t writePosition = 0;
    // The phase machine: E runs from +0.5 down to -0.5 over a period, D
    // counts ticks since the cycle start.
    double phase = 0.0;
    int32_t ticks = 0;
    double phaseStep = 0.0, inversePeriod = 0.0;
    int32_t periodTicks = 1, pulseTicks = 0;
    double lowThreshold = 0.0, highThreshold = 0.0;
    float squareLevel = -0.5f;
    int32_t squareHigh = 0;
    int32_t reset = 1, started = 0;
    int32_t delay = 0, edge = 0; // edge: 0 none, 1 regular pending, 2 sync pending
    int32_t widthPending = 0, frequencyPending = 0;
    int32_t sineHold = -1;
    float sinePhase = 0.0f, sineStep = 0.0f;
    float lfoTriangle = 0.0f, riseStep = 0.0f, fallStep = 0.0f;
    int32_t uses[kOscOutputs] = {};
    Legacy::Oscillator::TriangleState triangle;
    float trackerCoefficient = 0.99f, integratorCoefficient = 0.0f;
    float lastJitter = 0.0f; // taken back by the next cycle, so the mean period stays exact
    const SignalPort* fm[4] = {};
    const SignalPort* pwm = nullptr;
    SyncPort* sync = nullptr;
    // What the phase machine's coefficients were last worked out from (an
    // oversampling of 0 before the first time).
    float keptPeriod = 0.0f, keptWidth = 0.0f, keptTickRate = 0.0f;
    int32_t keptOversampling = 0;
    // The factor of a block-constant modulation and the value it was looked
    // up for; kept only from one block without rings to the next (a
    // rendered block forgets it).
    float factorInput = 0.0f, factor = 1.0f;
    int32_t factorKept = 0;
};

struct Oscillator {
    static constexpr int32_t kRing = 256;
    static int32_t instances;

    float sampleRate = 44100.0f, samplesPerMs = 44.1f, tickRate = 0.0f, inverseRate = 1.0f / 44100.0f;
    int32_t block = 44, number = 1, voiceCount = kVoices;
    const Legacy::StepTable* step = nullptr;
    // The engine's sine and 16^x tables; a process-wide pair until given.
    const float* sineTable = nullptr;
    const Legacy::ExpTableView* exp16 = nullptr;
    int32_t history = 9, length = 53, latency = 88, readPosition = 0;
    float sawPolarity = 0.0f;
    int32_t lfoMode = 0;
    float fmAmount[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float pwmAmount = 1.0f;
    float driftAmount = 1.0f, driftSmoothing = 0.000002f, drift = 0.0f;
    double jitterChaos = 0.01, driftChaos = 0.2;
    float triangleGainCoefficient = 0.0f, lfoFadeCoefficient = 0.0f, widthCoefficient = 0.0f;
    int32_t inUse = 0, wasInUse = 0, useCount = 0;

    float* rings = nullptr;       // per voice: saw, square, triangle, sine
    int32_t* tickRings = nullptr;  // per voice: ticks since the cycle start
    float* buffers = nullptr;     // per voice: sine, saw, triangle, square port buffers
    int32_t* syncBuffers = nullptr;
    float* modulation = nullptr; // one voice's summed frequency modulation, history in front
    int32_t modulationHeld = 0, modulationConstant = 1;
    float pwmValue = 0.0f;
    // Block switches of the voice being rendered.
    int32_t sineOn = 0, triangleOn = 0, squareOn = 0, machineOn = 0;
    int32_t position = 0, previous = 0, sampleIndex = 0;
    SignalPort outputs[4][kVoices];
    SyncPort syncOutputs[kVoices];
    OscillatorVoice voices[kVoices];

    Oscillator();
    ~Oscillator();
    Oscillator(const Oscillator&) = delete;
    Oscillator& operator=(const Oscillator&) = delete;

    // 0, or 1 after releasing everything.
    int32_t Prepare(int32_t voices, int32_t oscillatorNumber);
    // Reads the given tables from now on (null keeps the current one).
    void UseTables(const float* sine, const Legacy::ExpTableView* exp16View);
    void Free();
    void SetSampleRate(float rate);
    void Clear();
    int32_t Command(const OscillatorCommand& record, int32_t code);
    void ProcessBlock();
    // One block as ProcessBlock moves it (every running voice's drift,
    // modulation, width smoothing, edges with their jitter, sine phase, and
    // the read position), without writing the rings or the output ports,
    // which hold stale samples from then on: a reader must have the blocks
    // it reads rendered again. What lives in the writes does not move: the
    // triangle's integrator and level run in the output copy, and a voice
    // that syncs follows its source's sync output, which a source moved
    // this way leaves stale.
    void AdvanceWithoutRings();
    // The same for an oscillator in use whose running voices are the ones
    // listed and whose other voices were never started (or are silenced
    // already): the voices that stand silent are not looked at.
    void AdvanceWithoutRings(const int32_t* running, int32_t count);

    // Takes output `which` of voice v for a reader; the port, or null.
    const SignalPort* AcquireOutput(int32_t which, int32_t v);
    void ReleaseOutput(int32_t which, int32_t v);

    // The lowest frequency whose period in ticks fits 32 bits.
    float LowestFrequency() const;
    SyncPort* Sync(int32_t v) { return &syncOutputs[v]; }
    // Connects the sync input of voice v; only a sync port is accepted.
    bool AttachSync(int32_t v, SyncPort* source);
    void AttachFm(int32_t input, int32_t v, const SignalPort* source) { voices[v].fm[input] = source; }
    // Starts voice v afresh at its start phase with the next block, unless
    // the oscillator runs as a low-frequency source (its outputs held per
    // block or in its low-frequency mode), whose phase keeps running.
    void RestartVoice(int32_t v);
    // Where every oscillator's voice v starts a cycle: 0 is a cycle's start,
    // towards 1 its end. One phase per voice, the same on every oscillator,
    // so oscillators layered at one pitch sum alike whenever a note comes.
    static double StartPhase(int32_t v);

  private:
    float* Ring(int32_t v, int32_t which) { return rings + (static_cast<std::size_t>(v) * 4 + which) * kRing; }
    float* Buffer(int32_t v, int32_t which) { return buffers + (static_cast<std::size_t>(v) * 4 + which) * length; }
    int32_t* TickRing(int32_t v) { return tickRings + static_cast<std::size_t>(v) * kRing; }
    int32_t* SyncBuffer(int32_t v) { return syncBuffers + static_cast<std::size_t>(v) * length; }
    void GatherModulation(int32_t v);
    int32_t TickVoice(int32_t v);
    void UpdateVoiceCoefficients(int32_t v);
    // The render and the rings-free step share one phase machine; kRings
    // says whether the band-limited steps and samples go into the rings.
    template <bool kRings> void RunBlock();
    template <bool kRings> void RunVoice(int32_t v);
    template <bool kRings>
    void ApplyEdge(int32_t v, int32_t steps, int32_t tickOffset, float sawStep, float squareStep, int32_t tableOffset,
                   bool cycleStart);
    template <bool kRings> void RenderVoice(int32_t v);
    void WriteOutputs(int32_t v);
    void SilenceVoice(int32_t v);
    double Chaos(double& x, double r);
};

} // namespace Norvane::Zephon
