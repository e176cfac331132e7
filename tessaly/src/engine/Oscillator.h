#pragma once
// The three oscillators of the mono synthesizer: per voice a pulse of
// variable width, a sawtooth and a triangle made from the integrated pulse,
// band-limited by steps from the shared oversampled step table, with hard
// sync from oscillator 1, a slow random drift, and oscillator 3's unipolar
// pulse, inverted sawtooth and shared-voice low range.
#include "engine/SignalPort.h"
#include "StepTables.h"

#include <cstddef>

namespace Norvane::Tessaly {

struct OscillatorCommand {
    int32_t voiceCount = kVoices;
    int32_t voice = 0;
    float frequency = 261.62f;
    float width = 0.2f;
    int32_t gateState = kGateSilent;
    float sawGain = 0.0f, pulseGain = 0.0f, triangleGain = 0.0f;
    int32_t sharkTooth = 0;
    int32_t sync = 0;
    float driftSmoothing = 0.000002f;
    float driftDepth = 1.0f;
    float modulationDepth = 0.0f;
    float bendRange = 1.0f; // 0..1 of 12 semitones
    int32_t lowRange = 0;
    int32_t sharedVoice = 0;
    int32_t polarity = 0; // at initialisation: the unipolar-pulse flag
    int32_t sineLength = 8192;
    const float* sineTable = nullptr;
    const float* semitoneTable = nullptr; // 241 entries, 2^((i - 120) / 12)
    int32_t semitoneLength = 241;
};

enum OscillatorCode : int32_t {
    kOscVoice = 3,
    kOscDrift = 6,
    kOscWave = 10,
    kOscVoiceCount = 11,
    kOscBendRange = 13,
    kOscModulationGain = 14,
    kOscSharedVoice = 15,
    kOscFreeRunOn = 16,
    kOscFreeRunOff = 17,
};

// Oscillator 1's sync output: per frame the ticks since a cycle start in
// that frame, or kNoSyncEvent, and the master voice's frequency.
struct SyncOutput {
    SignalPort port;
    float frequency = 0.0f;
    float period = 0.0f; // 1 / frequency
};

constexpr int32_t kOscRingSize = 256;
constexpr int32_t kOscRingMask = kOscRingSize - 1;

struct OscillatorVoice {
    int32_t gate = kGateSilent;
    float commandFrequency = 261.62f; // as command 3 set it
    float frequency = 261.62f;        // after drift and modulation
    float widthTarget = 0.1f, width = 0.1f, dutyWidth = 0.1f;
    float gain[3] = {}, gainTarget[3] = {}; // pulse, sawtooth, triangle
    int32_t sharkTooth = 0, sync = 0, polarity = 0, lowRange = 0;
    float modulationGain = 0.0f;
    int64_t period = 1, duty = 1, phase = 0;
    double inversePeriod = 1.0;
    int32_t pulseHigh = 0;
    double triangleSum = 0.0; // the integrated pulse, over up to 2^31 steps
    float triangleLow = 0.0f;
    int32_t restart = 1, cleared = 0, computedLast = 0;
    int64_t sinceSync = 0;
    int32_t readers = 0, syncReaders = 0;
    const SignalPort* modulation = nullptr;
    const SignalPort* bend = nullptr;
    const SignalPort* syncInput = nullptr;
    SummedInput pitchModulation, widthModulation;
};

struct TessalyOscillator {
    static int32_t instances; // process-wide count of constructed oscillators

    int32_t number = 0, unipolarPulse = 0;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, inverseRate = 1.0f / 44100.0f, decay = 0.0f;
    const Legacy::StepTable* step = nullptr;
    int32_t latency = 0;
    float oversampledRate = 0.0f;
    const float* sineTable = nullptr;
    const float* semitoneTable = nullptr;
    float* ownSemitones = nullptr;
    int32_t voiceCount = kVoices, block = kBlock, history = 9, length = kBlock + 9;
    float* rings = nullptr; // per voice: pulse ring, sawtooth ring
    float* audio[kVoices] = {};
    float* syncTimes[kVoices] = {};
    SignalPort outputs[kVoices];
    SyncOutput syncOutputs[kVoices];
    OscillatorVoice voices[kVoices];
    int32_t ringPosition = 0;
    int32_t running = 0, clearPending = 0, useCount = 0;
    int32_t freeRunning = 0, sharedVoice = 0;
    float gainSmoothing = 0.0f, triangleGainSmoothing = 0.0f, widthSmoothing = 0.0f;
    float triangleA = 0.0f, triangleLowA = 0.0f;
    float bendRange = 12.0f;
    float driftSmoothing = 0.000002f, driftDepth = 1.0f, drift = 0.0f;
    uint32_t driftState = 0;
    double silenceLogistic = 0.1;

    TessalyOscillator();
    ~TessalyOscillator();
    TessalyOscillator(const TessalyOscillator&) = delete;
    TessalyOscillator& operator=(const TessalyOscillator&) = delete;

    int32_t Init(int32_t oscillatorNumber, const OscillatorCommand& record);
    void Command(const OscillatorCommand& record, int32_t code);
    void SetSampleRate(float rate);
    // skim: only what keeps time moves on (phases, edges, sync times, drift
    // and the silent voices' dither); the band-limited steps and the outputs
    // are left as they are, except for voices that use the triangle.
    void Process(bool skim = false);
    void ResetVoice(int32_t v);
    void Free();

    // The lowest frequency whose period in oversampled steps fits 32 bits.
    float LowestFrequency() const;

  private:
    float* PulseRing(int32_t v) { return rings + static_cast<std::size_t>(v) * 2 * kOscRingSize; }
    float* SawRing(int32_t v) { return PulseRing(v) + kOscRingSize; }
    float ClampFrequency(float f) const;
    float SemitoneRatio(float semitones) const;
    void SetPeriod(OscillatorVoice& o, float f);
    void SetDuty(OscillatorVoice& o);
    void AddStep(float* ring, int32_t q, float height, int64_t late);
    template <bool kSkim> void Generate(int32_t v);
    // The phase, the pulse's edges and the sync times (when asked) over
    // frames with a fixed period and duty and no sync, as frame by frame.
    void JumpPhase(OscillatorVoice& o, int32_t frames, float* syncOut);
    void WriteOutput(int32_t v);
};

} // namespace Norvane::Tessaly
