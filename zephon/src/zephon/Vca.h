#pragma once
// The main voltage-controlled amplifier: per voice two audio inputs with
// their levels, multiplied by a gain from two control inputs, each linear
// (value times amount) or exponential (160 dB per unit, smoothed over 1 ms).
#include "zephon/Envelope.h"

namespace Norvane::Zephon {

struct VcaSetup {
    int32_t voiceCount = kVoices;
    int32_t block = 44;
    int32_t history = 9;
};

struct Vca {
    int32_t voiceCount = kVoices, block = 44, history = 9, length = 53;
    float sampleRate = 44100.0f, samplesPerMs = 44.1f;
    const SignalPort* audio1[kVoices] = {};
    const SignalPort* audio2[kVoices] = {};
    SignalPort outputs[kVoices];
    float* buffers[kVoices] = {};
    int32_t written[kVoices] = {};
    const SignalPort* control1[kVoices] = {};
    const SignalPort* control2[kVoices] = {};
    float* gain = nullptr;
    int32_t gainEmpty = 1;
    int32_t inUse = 0, wasInUse = 0;
    int32_t gateState[kVoices] = {};
    float e1[kVoices] = {}, e2[kVoices] = {};
    int32_t inputUses = 0, outputUses = 0;
    float k1 = 0.0f, k2 = 0.0f, l1 = 0.0f, l2 = 0.0f;
    int32_t exponential1 = 0, exponential2 = 1;
    float smoothing = 0.0f;

    Vca() = default;
    ~Vca() { Free(); }
    Vca(const Vca&) = delete;
    Vca& operator=(const Vca&) = delete;

    int32_t Prepare(const VcaSetup& setup);
    void SetSampleRate(float rate);
    void ProcessBlock();
    void Free();
    // The in-use flag follows the two use counts: an input and a consumer.
    void UpdateInUse();

  private:
    void ComputeGain(int32_t v);
};

} // namespace Norvane::Zephon
