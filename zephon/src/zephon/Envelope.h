#pragma once
// The semi-modular synthesizer's envelope generator: one module per
// instance (the ADSR envelope 1 and the AR envelope 2, which is the same
// module with decay 0 and sustain 1), per voice driven by a gate input with
// hysteresis. Each stage is a one-pole approach aiming beyond its goal, so
// it ends in finite time.
#include "engine/SignalPort.h"

namespace Norvane::Zephon {

using Tessaly::SignalPort;
constexpr int32_t kVoices = Tessaly::kVoices;

enum EnvelopeState : int32_t {
    kEnvAttack = 66,
    kEnvDecay = 67,
    kEnvSustain = 68,
    kEnvRelease = 70,
    kEnvIdle = 72,
    kEnvStop = 73,
};

constexpr int32_t kEnvSetParameter = 54;

// What the engine fills before every call.
struct EnvelopeSetup {
    int32_t voiceCount = kVoices;
    int32_t block = 44;
    int32_t history = 9;
    float attack = 0.0f; // ms
    float attack2 = 0.0f;
    float decay = 0.0f;   // ms
    float release = 0.0f; // ms
    float spare = 0.0f;
    float one = 1.0f;
    float peak = 1.0f;
    float sustain = 1.0f;
    int32_t changed = 1;
};

struct Envelope {
    // The sustain approach: the 2 ms coefficient at 44.1 kHz, kept at every rate.
    static constexpr float kSustainApproach = 0.011273837f;

    float samplesPerMs = 44.1f, sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = 44;
    float inverseBlock = 1.0f / 44.0f;
    float blocksPerMs = 0.0f, msPerBlock = 0.0f;
    int32_t history = 9, length = 53;

    int32_t state[kVoices] = {};
    int32_t gateMemory[kVoices] = {};
    float peak[kVoices] = {};
    float last[kVoices] = {};
    int32_t running[kVoices] = {};

    float attackCoefficient = 1.0f, decayCoefficient = 1.0f, releaseCoefficient = 1.0f;
    float sustainLevel = 1.0f, idleLevel = 0.0f;
    float attackTimeUsed = 0.3f;

    int32_t inUse = 0, needsClearing = 0;
    int32_t useCount = 0; // readers of the output, kept by the patch points

    float* buffers[kVoices] = {};
    SignalPort outputs[kVoices];
    const SignalPort* gate[kVoices] = {};

    Envelope() = default;
    ~Envelope() { Free(); }
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    // 0, or 1 after releasing what was allocated.
    int32_t Init(const EnvelopeSetup& setup);
    void SetParameter(const EnvelopeSetup& setup, int32_t code);
    void ProcessBlock();
    void SetVoiceCount(int32_t count);
    void StopVoice(int32_t v);
    void InvertGateMemory(int32_t v);
    void SetSampleRate(float rate);
    void Free();

  private:
    void RenderVoice(int32_t v);
};

} // namespace Norvane::Zephon
