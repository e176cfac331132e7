#pragma once
// The last per-voice stage: DC removal, the amplifier envelope shaped by an
// optional level modulation, the master volume, the optional overload stage,
// and a second output through a one-pole low-pass near 127 Hz.
#include "engine/Saturator.h"
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

struct VoiceAmplifier {
    int32_t voiceCount = kVoices, block = kBlock, history = 9, length = kBlock + 9;
    float sampleRate = 44100.0f;
    float* buffers[2][kVoices] = {};
    SignalPort outputs[2][kVoices]; // 0 the voice signal, 1 the low-passed copy
    const SignalPort* input[kVoices] = {};
    const SignalPort* control[kVoices] = {};
    SummedInput levelModulation[kVoices];
    int32_t gateState[kVoices] = {};
    float dc[kVoices] = {}, previousOut[kVoices] = {}, previousLow[kVoices] = {}, modLevel[kVoices] = {};
    OverloadSaturator saturator[kVoices];
    float* gain = nullptr; // history + block floats, reused per voice
    int32_t running = 0, clearOnce = 0;
    int32_t useCount = 0, audioInputs = 0;
    float volume = 1.0f, volumeTarget = 1.0f;
    int32_t overload = 0;
    float modSmoothing = 0.0f, volumeSmoothing = 0.0f, dcPole = 0.0f, dcGain = 0.0f, lowM = 0.0f,
          lowScale = 0.0f;

    int32_t Init(const ModuleInit& init);
    void SetSampleRate(float rate);
    void SetGate(int32_t voice, int32_t state);
    // The master volume's target from the engine's level.
    void SetVolume(float level) { volumeTarget = level * 0.5f; }
    // skim: only the volume's smoothing moves on.
    void Process(bool skim = false);
    void Free();
    // The block's gain curve of the voice processed last (after the history).
    const float* Gain() const { return gain ? gain + history : nullptr; }

  private:
    void ClearVoice(int32_t v);
};

} // namespace Norvane::Tessaly
