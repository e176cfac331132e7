// Event-driven envelopes, smoothers and glides: each keeps a countdown in
// samples to its next event and a per-sample increment until then. The render
// runs spans between events and calls Event when a countdown reaches 0.
#pragma once

#include <cstdint>
#include <limits>

namespace Tyndal {

constexpr int32_t kNever = std::numeric_limits<int32_t>::max();

// Linear steps of one tick towards a target, each closing a fixed share of
// the distance (the one-pole coefficient per sample).
struct TyndalSmoother {
    int32_t countdown = kNever;
    int32_t tick = 44;
    float tickF = 44.0f;
    float invTick = 1.0f / 44.0f;
    float pole = 0.0f;
    bool active = false;
    float segmentStart = 0.0f;
    float increment = 0.0f;
    float segmentEnd = 0.0f;
    float target = 0.0f;
    float value = 0.0f;

    void Configure(int32_t samplesPerTick, float onePole);
    // Jumps to `v` and rests there.
    void Set(float v);
    // A new target: an idle smoother starts at once, a running one takes it at its next tick.
    void SetTarget(float t);
    void Event();
    bool Running() const { return active; }
};

// The pitch glide of a partial voice, and the portamento of a voice. The value
// changes once per tick.
struct TyndalGlide {
    int32_t countdown = kNever;
    int32_t tick = 44;
    bool active = false;
    int mode = 1; // 0 linear, 1 exponential
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    float pole = 0.0591f;

    void Start(float to, float linearStep);
    void Event();
};

// The final-decay time of a release: at most 60 s, and 0.25 s when forced.
inline float ReleaseTime(float time, bool forced)
{
    if (time > 60.0f)
        time = 60.0f;
    return forced && time > 0.25f ? 0.25f : time;
}

// Times and levels an envelope starts from.
struct TyndalEnvelopeSettings {
    float delay = 0.0f;        // seconds
    float attack = 0.00065f;   // seconds
    float initialDecay = 0.00065f;
    float peak = 1.0f;
    float sustain = 1.0f;
    bool exponential = false;  // PartialDecayShape 0
    float minimumLevel = 0.16f; // 0.16 for the volume envelope, 0.02 for the index envelope
};

// Six stages: delay, attack, initial decay, sustain, final decay, done.
struct TyndalEnvelope {
    enum Stage : int32_t { kDelay = 0, kAttack, kInitialDecay, kSustain, kFinalDecay, kDone };

    int32_t countdown = kNever;
    int32_t tick = 44;
    float tickF = 44.0f;
    float invTick = 1.0f / 44.0f;
    bool active = false;
    bool delayedRestart = false;
    bool decayStarted = false;
    bool decayShape = false; // exponential decays
    float value = 0.0f;
    float increment = 0.0f;
    float segmentEnd = 0.0f;
    int32_t stage = kDone;
    int32_t elapsed = 0;
    int32_t restartElapsed = 0;
    int32_t attackTicks = 0;
    int32_t holdSamples = 0;
    int32_t attackSamples = 0;
    int32_t delaySamples = 0;
    float attackTime = 0.0f;
    float attackSlope = 0.0f;
    float peak = 0.0f;
    float sustain = 0.0f;
    float idecayTime = 0.0f, idecaySamples = 0.0f, idecayCoef2 = 0.0f, idecayPole = 0.0f;
    float fdecayTime = 0.0f, fdecaySamples = 0.0f, fdecayCoef2 = 0.0f, fdecayPole = 0.0f;
    float segmentStart = 0.0f, target = 0.0f, pole = 0.0f, duration = 0.0f;
    int32_t segmentTicks = 1;
    float coef2 = 0.0f;
    float sampleRate = 44100.0f;

    // Fills the settings (at start and when the partial's envelope values change).
    void Configure(const TyndalEnvelopeSettings& s, float sr, int32_t samplesPerTick);
    // Starts from 0 at the delay.
    void Start();
    void Event();
    // Runs `samples` samples, calling Event at each countdown's end.
    void Run(int32_t samples);
    // Starts the final decay of `time` seconds. Returns true when the envelope
    // was still in its delay or already done (the partial stops sounding).
    bool Release(float time);
    // Attack again from the level reached (a soft re-attack while releasing).
    void AttackFromCurrent();
    // A linear fall to 0 over three ticks.
    void QuickDamp();
    bool Done() const { return stage == kDone; }

private:
    void StartDecay(float from, float to, float samples, float decayPole, float decayCoef2, int32_t stageCode);
    void DecaySegment();
};

} // namespace Tyndal
