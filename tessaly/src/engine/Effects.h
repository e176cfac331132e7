#pragma once
// The stereo effects after the voice mix: a chorus of one to three swept
// taps with a slow spread between the sides, and a stereo feedback delay
// that cross-fades between old and new times instead of sweeping them.
#include "DelayLine.h"

#include <cstdint>

namespace Norvane::Tessaly {

// The chorus's tap oscillators: the shared table-driven sine LFO with its
// 4^x table.
using WavetableOsc = Legacy::ChorusLfo;

struct ChorusCommand {
    float mix = 0.5f;
    int32_t type = 0; // 0 one tap, 1 two, other values three
    float baseDelayMs = 20.0f;
    float depth = 0.0f;
    float rate = 0.5f;
    float spread = 0.25f;
    float spreadRate = 0.02f;
};

struct ChorusFx {
    float sampleRate = 44100.0f, samplesPerMs = 44.1f, smoothing = 0.0f;
    float wetTarget = 0.5f, dryTarget = 0.5f, wet = 0.5f, dry = 0.5f;
    int32_t block = 44;
    Legacy::DelayLine left, right;
    WavetableOsc taps[3], spreadOsc;
    float depth = 0.5f, depthTarget = 0.0f, baseDelay = 5.0f, baseDelayTarget = 5.0f;
    float f1 = 0.0f, f2 = 0.0f, f3 = 0.0f, spreadAmount = 0.1f;
    int32_t tapCount = 0;
    float leftOffset = 0.0f, rightOffset = 0.0f;
    // False while nothing but zeros has reached the lines since they were
    // cleared.
    bool holdsSignal = false;

    int32_t Init(float rate, int32_t blockLength);
    void SetParams(const ChorusCommand& record);
    void SetSampleRate(float rate);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames);
    // Frames not processed while the chorus sleeps (its input and its lines
    // silent): the smoothed settings and the tap and spread oscillators move
    // on sample by sample as Process moves them; the silent lines stay.
    void Skip(int32_t frames);

    // One sample of the settings' smoothing, and of the taps' and the
    // spread's modulation: the same for a processed sample and a skipped one.
    void SmoothSettings();
    void AdvanceModulation();
    // The frames of silence in and out after which its lines hold nothing
    // (none when no signal has reached them).
    int64_t QuietFramesBeforeSleep() const
    {
        return holdsSignal ? static_cast<int64_t>(left.maximumMs * samplesPerMs) + block : 0;
    }
    void Free();
};

struct DelayCommand {
    float timeMs = 1000.0f;
    float tempoFactor = 1.0f;
    float feedback = 0.0f;
    int32_t tempoLock = 0;
    float tempo = 120.0f;
};

constexpr int32_t kDelayLeft = 22;
constexpr int32_t kDelayRight = 23;
constexpr float kDelayLongestMs = 5000.0f;

struct StereoDelay {
    float sampleRate = 44100.0f, samplesPerMs = 44.1f;
    int32_t block = 44;
    float crossFade = 1.0f, smoothing = 0.0075300843f, wetTarget = 1.0f, wet = 1.0f;
    Legacy::DelayLine left, right;
    float feedback[2] = {}, feedbackTarget[2] = {};
    float time[2] = {1000.0f, 1000.0f}, timeTarget[2] = {1000.0f, 1000.0f};
    // False while nothing but zeros has reached the lines since they were
    // cleared: then they hold nothing to wait for.
    bool holdsSignal = false;

    int32_t Init(int32_t blockLength);
    int32_t SetTime(const DelayCommand& record, int32_t side);
    // Stores the rate, the 3 ms coefficient, and resizes both lines cleared.
    int32_t SetSampleRate(float rate);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames);
    // The frames of silence in and out after which the lines hold nothing
    // that can still be read (the longer time, a block more; none when no
    // signal has reached them); -1 while a change of time, feedback or level
    // still glides.
    int64_t QuietFramesBeforeSleep() const;
    // True while the level, a feedback or a time still moves toward its target.
    bool Gliding() const;
    void Free();
};

} // namespace Norvane::Tessaly
