#pragma once
// The modulation effects of the rack: flanger (type 91), phaser (type 40),
// chorus (type 90) and pitch-shift chorus (type 93).

#include "RackModule.h"

namespace Norvane {
class DelayMemory;
}

namespace Norvane::Reed {

// Words: 4 rate (Hz), 5 depth (0-2000), 6 resonance, 7 delay (0-1).
struct Flanger : RackModule {
    static constexpr uint32_t kType = 91;
    static constexpr int32_t kRing = 8917;
    float rings[2][kRing] = {};
    int32_t write = 0;
    float phase = 0.0f;
    float depth = 0.0f, step = 0.0f, delay = 0.0f, resonance = 0.0f;
    float feedback[2] = {};

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const { return kRing + 2 * kRackFrames; }
    static float FeedbackGain(float resonance) { return 1.9f * resonance - 0.95f; }
    static int32_t RingLength(float rate);

  private:
    struct Targets {
        float step, depth, delay, resonance;
        int32_t length;
    };
    Targets Read() const;
    // One frame's glide of the settings and the LFO's step.
    void Move(const Targets& t);
};

// Words 4-17: feedback, depth, noise, rate, sync rate of phaser 1 then 2;
// sync on, serial, gain shape, stereo.
struct Phaser : RackModule {
    static constexpr uint32_t kType = 40;
    static constexpr uint32_t kMissingBuffer = 0x1F000F;
    static constexpr int kStages = 5;
    // The largest feedback gain of either phaser.
    static constexpr float kMaxFeedback = 0.95f;
    struct Noise {
        uint32_t u = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float Step(float rate, float sampleRate);
    };
    float phases[2] = {};
    Noise noise[2];
    float feedbacks[2] = {}, depths[2] = {}, stereo = 0.0f;
    float stages[2][kStages] = {};
    float fb[2] = {};
    float fade = 0.0f;
    float frequencies[2] = {}; // the stage frequencies of the last block
    float rates[2] = {};       // the modulator rates of the last block

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    // Two periods of the lowest stage frequency (10 Hz).
    int32_t MemoryFrames() const;
    static float SyncedRate(float syncRate, float tempo);

  private:
    // The block's glides and both modulators' next values.
    void Modulate(float m[2]);
};

// Words: 4 type (0-2), 5 LFO rate, 6 amount, 7 stereo rate, 8 stereo width,
// 9 delay (s), 10 level. Two lines of 192000 samples, each kept twice.
struct Chorus : RackModule {
    static constexpr uint32_t kType = 90;
    static constexpr int32_t kLine = 192000;
    static constexpr uint32_t kLineBlocks = 375;
    static const float* ModulationTable(); // 8192 entries, 4^(i/4095.5 - 1)

    float* lines[2] = {};
    int32_t write = kLine;
    float q = 0.0f;
    float level = 0.0f, delay = 0.0f, amount = 0.0f, width = 0.0f;
    float stereoPhase = 0.0f;
    float voicePhases[3] = {};

    bool Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Release();
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const;

  private:
    // One frame's glide of the settings and the stereo LFO's step.
    void Move(float stereoRate, float inverse);
    // One frame's step of a voice's LFO phase.
    static void Turn(float& phase, float lfo, int voice, float inverse);
};

// Words: 4 ratio, 5 mix, 6 level, 7 window (0-1).
struct PitchChorus : RackModule {
    static constexpr uint32_t kType = 93;
    static constexpr int32_t kRing = 4096;
    float ring[kRing] = {};
    float window[kRing] = {};
    int32_t length = 0;
    int32_t write = 0;
    float read[2] = {};
    float level = 0.0f, mix = 0.0f;

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const { return kRing + 2 * kRackFrames; }
    static int32_t WindowLength(float window);

  private:
    // The block's glides and window; the taps' speeds.
    void Prepare(float steps[2]);
    // One frame's step of a tap's read position at a speed.
    void Step(float& r, float speed) const;
};

} // namespace Norvane::Reed
