#pragma once
// The semi-modular synthesizer's voice filter: per voice five audio inputs
// and three frequency-modulation inputs, a 10-sample look-ahead, a slow
// chaotic cutoff drift, and two families: 2-pole biquads (high-pass,
// low-pass, band-pass, notch) and a 4-pole ladder solved without a delay
// in its feedback loop, with a level limiter, a start kick at full
// resonance and a bridged cutoff jump.
#include "zephon/Envelope.h"
#include "StepTables.h"

namespace Norvane::Zephon {

enum FilterType : int32_t {
    kFilterHighPass = 5,
    kFilterLowPass = 6,
    kFilterBandPass = 7,
    kFilterNotch = 10,
    kFilterLadder = 12,
};

enum FilterParamKind : int32_t {
    kFilterVoice = 0,
    kFilterAudioAmounts = 1,
    kFilterFmAmounts = 2,
    kFilterGate = 4,
    kFilterVoiceCount = 6,
    kFilterDrift = 11,
};

struct FilterParams {
    int32_t voice = 0;
    float cutoff = 20000.0f; // target, hertz
    float resonance = 0.0f;  // control r
    float spare = 0.0f;
    float notchRatio = 1.0f;
    int32_t type = kFilterLowPass;
    float audio[5] = {};
    float fm[3] = {};
    int32_t gateState = Tessaly::kGateSilent;
    int32_t voiceCount = kVoices;
    float driftSmoothing = 0.000002f;
    float driftAmount = 1.0f;
};

struct FilterSetup {
    int32_t voiceCount = kVoices;
    int32_t block = 44;
    int32_t history = 9;
};

struct FilterVoice {
    double x[4] = {}, y[4] = {};
    double b[5] = {1.0, 0.0, 0.0, 0.0, 0.0}, A[5] = {};
    double current[5] = {}, target[5] = {}; // biquad b0 b1 b2 a1 a2
    float peak = 1.0f, g = 1.0f, m = 1.0f;
    float K = 1.0f, k = 0.0f;
    float notch = 1.0f, lastNotch = 1.0f;
    int32_t type = kFilterLowPass, lastType = kFilterLowPass;
    int32_t family = 2, lastFamily = 2;
    float base = 20000.0f, targetCutoff = 20000.0f, fc = 20000.0f;
    float spare = 0.0f, lastSpare = 0.0f;
    float lastF = 0.0f, lastQ = 0.0f;
    float kick = 0.0f, kickAmount = 0.0f;
    float crossfade = 0.0f;
    int32_t gate = Tessaly::kGateSilent, rendered = Tessaly::kGateSilent;
    const SignalPort* audio[5] = {};
    const SignalPort* fm[3] = {};
};

struct MultimodeFilter {
    static constexpr int32_t kLookAhead = 10;

    float sampleRate = 44100.0f, samplesPerMs = 44.1f, samplePeriod = 1.0f / 44100.0f;
    int32_t block = 44, history = 9, length = 63;
    float fmax = 19845.0f;
    int32_t voiceCount = kVoices;
    float coefficientSmoothing = 0.0f, cutoffSmoothing = 0.0f, resonanceSmoothing = 0.0f;
    float peakRelease = 0.0f, gainSmoothing = 0.0f;
    float audioAmount[5] = {}, fmAmount[3] = {};
    float* fmBuffer = nullptr;
    int32_t fmHeld = 0, fmConstant = 1;
    int32_t inUse = 0, wasInUse = 0, useCount = 0;
    double chaos = 0.1;
    float drift = 0.0f, driftSmoothing = 0.000002f, driftAmount = 1.0f;
    float* buffers[kVoices] = {};
    float* windows[kVoices] = {}; // one cell in front, then N + 10
    SignalPort outputs[kVoices];
    FilterVoice voices[kVoices];
    // Voices the engine asks to leave out of the next block (nothing of them
    // is heard), and those whose output is already silenced. A voice left out
    // keeps its state; the drift it would have moved, shared by every voice,
    // moves as when it is rendered.
    int32_t leaveOut[kVoices] = {};
    int32_t leftOut[kVoices] = {};

    MultimodeFilter() = default;
    ~MultimodeFilter() { Free(); }
    MultimodeFilter(const MultimodeFilter&) = delete;
    MultimodeFilter& operator=(const MultimodeFilter&) = delete;

    int32_t Prepare(const FilterSetup& setup);
    void Free();
    void SetSampleRate(float rate);
    void Clear();
    int32_t SetParams(const FilterParams& p, int32_t kind);
    void ProcessBlock();
    // A block in which every sounding voice is left out, as ProcessBlock
    // leaves them out but for their windows, which are not filled: the drift
    // moves as those voices move it. The windows hold stale input until the
    // blocks they take are rendered again.
    void AdvanceDriftWithoutWindows();
    // The same for the sounding voices listed, which are all of them.
    void AdvanceDriftWithoutWindows(const int32_t* sounding, int32_t count);
    // Voice v starts afresh with its next block (its state cleared, its
    // coefficients at their targets), as after a silent block.
    void RestartVoice(int32_t v)
    {
        if (v >= 0 && v < kVoices)
            voices[v].rendered = Tessaly::kGateSilent;
    }

    // The highest cutoff for a resonance k: 0.45 x rate, less for the ladder.
    float UpperLimit(const FilterVoice& o) const;

  private:
    float* Window(int32_t v) { return windows[v] + 1; }
    void RenderVoice(int32_t v);
    // The block's input into voice v's window, behind the look-ahead.
    void FillWindow(int32_t v);
    // What a block of voice v moves that is heard later: its input window,
    // the shared drift and a resonance kick's hold on it. Its output is
    // silence.
    void LeaveOutVoice(int32_t v);
    // The drift's step of one rendered voice.
    void StepDrift();
    // The drift's step of one left-out voice.
    void StepLeftOutDrift(FilterVoice& o);
    void Biquad(int32_t v, float f);
    void BiquadCoefficients(const FilterVoice& o, float fc, float q, double out[5]) const;
    void LadderCoefficients(FilterVoice& o, float fc) const;
    void Ladder(int32_t v, float f);
    double LadderSample(FilterVoice& o, double x0, bool limiter);
    void Jump(int32_t v, int32_t i, float f);
};

} // namespace Norvane::Zephon
