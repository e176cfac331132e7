// Vibrato and tremolo: per-partial-voice low-frequency oscillators with a
// 16-bit phase (65536 per cycle), evaluated once per control tick. The vibrato
// gives factors on the oscillators' phase increments, the tremolo the left and
// right output gains, ramped sample by sample between ticks.
#pragma once

#include "TyndalEnvelope.h"

#include <cmath>
#include <cstdint>

namespace Tyndal {

constexpr double kTremoloPhaseUnset = 1.9e20;

// Settings after routing (attack in seconds, rate in hertz, depths in pitch units).
struct TyndalVibratoSettings {
    int wave = 0;
    float attack = 0.0f, rate = 0.0f, depthC = 0.0f, depthM = 0.0f;
    bool invert = false, quant = false, unipolar = false, curve = false;
};

// The last powers of two that vibrato ticks asked for, with their values:
// partials that share their vibrato settings ask for the same ones at the
// same tick. Owned by one thread.
struct TyndalFactorMemo {
    static constexpr int kSize = 4;
    float in[kSize] = {NAN, NAN, NAN, NAN};
    float out[kSize] = {1.0f, 1.0f, 1.0f, 1.0f};
    int next = 0;
};

// What a vibrato tick reads: the jitter switch and, for the quantised wave,
// the key pitch of a key (the voice's key plus the step); and a memo of
// factors it may use (none: each factor is computed).
struct TyndalVibratoContext {
    bool intonation = false;
    int key = 60;
    float (*keyPitch)(const void* engine, int key) = nullptr;
    const void* engine = nullptr;
    TyndalFactorMemo* memo = nullptr;
};

struct TyndalVibrato {
    bool on = false;
    int32_t countdown = kNever;
    int32_t tick = 44; // samples
    float tickInv = 1.0f;
    double tickD = 44.0;
    double ticksPerSecond = 1000.0;
    TyndalVibratoSettings s;
    float attackInc = 1.0f, attackLevel = 1.0f, shaped = 1.0f;
    float tickAttackInc = 1.0f; // of the tick now running
    double phase = 0.0, phaseInc = 0.0, tickIncrement = 0.0, halfSampleInc = 0.0;
    int32_t lastRandom = 0;
    double lastDraw = 65536.0;
    uint32_t rng = 1;
    float carrierFactor = 1.0f, modulatorFactor = 1.0f;
    int carrierSteps = 0, modulatorSteps = 0;
};

// The last tremolo gains that ticks computed, with what they were computed
// from: partials that share their tremolo settings and phase ask for the same
// ones at the same tick. Owned by one thread.
struct TyndalGainMemo {
    static constexpr int kSize = 4;
    struct Entry {
        double phase = NAN;
        float shaped = 0.0f, depth = 0.0f, phaseOffset = 0.0f;
        int wave = 0;
        bool invert = false;
        float left = 1.0f, right = 1.0f;
    };
    Entry entries[kSize];
    int next = 0;
};

struct TyndalTremoloSettings {
    int wave = 0;
    float attack = 0.0f, rate = 0.0f, depth = 0.0f, phaseOffset = 0.0f;
    bool invert = false, sync = false, alternate = false, curve = false;
};

struct TyndalTremolo {
    bool on = false;
    int32_t countdown = kNever;
    int32_t tick = 44;
    double ticksPerSecond = 1000.0;
    int32_t tickLength = 44; // samples of the tick now running
    TyndalTremoloSettings s;
    bool invert = false; // after the alternation
    float attackInc = 1.0f, attackLevel = 1.0f, shaped = 1.0f;
    double phase = 0.0, phaseInc = 0.0;
    double perSample = 0.0; // phase per sample: phaseInc / tick
    float gain[2] = {1.0f, 1.0f}, target[2] = {1.0f, 1.0f}, previous[2] = {1.0f, 1.0f};
    float increment[2] = {0.0f, 0.0f};
    int32_t rampLeft[2] = {0, 0}; // samples until a gain reaches its tick's value
    float rampEnd[2] = {1.0f, 1.0f};
};

// Vibrato.
void VibratoConfigure(TyndalVibrato& v, const TyndalVibratoSettings& s, int samplesPerMs, double sampleRate);
void VibratoStart(TyndalVibrato& v, const TyndalVibratoSettings& s, int samplesPerMs, double sampleRate,
                  uint32_t seed, const TyndalVibratoContext& c);
void VibratoOff(TyndalVibrato& v);
// Runs the tick that is due; true when a factor changed.
bool VibratoTick(TyndalVibrato& v, const TyndalVibratoContext& c);
// The wave value at a position (0..65536), before unipolar and invert; the
// random wave's held value for wave 5.
double VibratoWave(const TyndalVibrato& v, double position);

// Tremolo.
void TremoloConfigure(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate,
                      int parity);
// `shared` is the partial's shared phase (kTremoloPhaseUnset when unset); it
// is set when the start does not take it.
void TremoloStart(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate, int parity,
                  double& shared);
void TremoloOff(TyndalTremolo& t);
// New settings while sounding: the unspent part of the tick is taken back,
// then a tick runs at once with the new settings.
void TremoloResync(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate, int parity);
// Runs the tick that is due; `silent` when the volume envelope is at 0. A
// memo, when given, may supply the gains.
void TremoloTick(TyndalTremolo& t, bool silent, TyndalGainMemo* memo = nullptr);
// Gains of the two channels at a phase.
void TremoloGains(const TyndalTremolo& t, double phase, float* left, float* right);
// Gain of a channel after k samples of the ramp, and the ramp moved on.
inline float TremoloGainAfter(const TyndalTremolo& t, int c, int32_t k)
{
    return k >= t.rampLeft[c] ? t.rampEnd[c] : t.gain[c] + t.increment[c] * static_cast<float>(k);
}
void TremoloAdvance(TyndalTremolo& t, int32_t k);

} // namespace Tyndal
