#pragma once
// One attack-decay-sustain-release contour per voice lane: exponential
// segments aiming past their end points, a peak that rises on a retrigger of
// a sounding envelope, a release that may follow the decay time, and four
// summed modulation inputs per voice.
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

enum EnvelopeStage : int32_t {
    kStageStart = 65,
    kStageAttack = 66,
    kStageDecay = 67,
    kStageSustain = 68,
    kStageRelease = 70,
    kStageOff = 72,
    kStageIdle = 73,
};

enum EnvelopeInput : int32_t {
    kEnvelopeSustainInput = 3,
    kEnvelopeAttackInput = 4,
    kEnvelopeDecayInput = 5,
    kEnvelopeAmountInput = 7,
};

struct EnvelopeInit {
    int32_t voiceCount = kVoices;
    int32_t block = kBlock;
    int32_t kind = 1; // 1 filter envelope, 2 amplifier envelope
    int32_t history = 9;
};

struct EnvelopeCommand {
    int32_t voiceCount = kVoices;
    int32_t block = kBlock;
    int32_t kind = 1;
    int32_t history = 9;
    float attackMs = 1.0f;
    float decayMs = 1.0f;
    float releaseMs = 1.0f;
    float sustain = 0.0f;
    int32_t voice = 0;
};

struct EnvelopeBank {
    float rateKhz = 44.1f, sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = kBlock;
    float inverseBlock = 1.0f / kBlock, blocksPerMs = 0.0f, msPerBlock = 0.0f;
    int32_t history = 9, length = kBlock + 9, one = 1;
    int32_t stage[kVoices] = {}, previousGate[kVoices] = {}, fillPending[kVoices] = {};
    double level[kVoices] = {};
    float attackCoefficient[kVoices] = {}, decayCoefficient[kVoices] = {}, releaseCoefficient[kVoices] = {};
    float sustain[kVoices] = {}, amountScale[kVoices] = {}, floorLevel[kVoices] = {}, peakFactor[kVoices] = {};
    float baseSustain[kVoices] = {}, attackMs[kVoices] = {}, decayMs[kVoices] = {};
    float baseAttack[kVoices] = {}, baseDecay[kVoices] = {}, baseRelease[kVoices] = {};
    int32_t held[kVoices] = {}, hold[kVoices] = {};
    float threshold = 0.001f, overshoot = 1.5f, undershoot = 0.2f;
    int32_t releaseFollowsDecay = 1;
    int32_t running = 0, clearPending = 0, useCount = 0, kind = 1;
    float sustainSmoothing = 1.0f;
    float* buffers[kVoices] = {};
    SignalPort outputs[kVoices];
    const SignalPort* gate[kVoices] = {};
    SummedInput sustainInput[kVoices], attackInput[kVoices], decayInput[kVoices], amountInput[kVoices];
    int32_t pedal = 0;

    int32_t Init(const EnvelopeInit& init);
    void SetSampleRate(float rate);
    int32_t Command(const EnvelopeCommand& record, int32_t code);
    int32_t AddSource(int32_t input, const SignalPort* port, int32_t voice, int32_t id);
    void RemoveSource(int32_t input, int32_t voice, int32_t id);
    void Process();
    void Free();
    // Clears every output and makes every voice idle (the engine core does
    // this once when the bank stops running).
    void ClearAll();

  private:
    SummedInput* Input(int32_t input, int32_t voice);
    void UpdateVoiceRates(int32_t v);
    void Attack(int32_t v, float* out);
    void Decay(int32_t v, float* out);
    void Sustain(int32_t v, float* out);
    void Release(int32_t v, float* out);
    void BeginSegment(int32_t v, float* out, bool flushLevel);
    void MaybeRelease(int32_t v);
};

} // namespace Norvane::Tessaly
