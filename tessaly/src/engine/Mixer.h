#pragma once
// The per-voice mixer: eight channels chained into buses (a channel with
// switch 0 starts a bus, one with switch 1 adds into the bus before it),
// levels with modulation, the overload stage, and the external channel's
// clip indicator.
#include "engine/Saturator.h"
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

constexpr int32_t kMixerChannels = 8;
constexpr int32_t kExternalChannel = 4;

struct MixerCommand {
    int32_t voiceCount = kVoices;
    int32_t block = kBlock;
    int32_t history = 9;
    int32_t voice = 0;
    int32_t channel = 0;
    int32_t gateState = kGateSilent;
    float level = 0.0f;
    int32_t switchOn = 0;
    int32_t overload = 0;
};

struct Mixer {
    int32_t voiceCount = kVoices, block = kBlock, history = 9, length = kBlock + 9;
    float sampleRate = 44100.0f;
    float levelSmoothing = 0.0f, blockSmoothing = 0.0f;
    float* buffers[kMixerChannels][kVoices] = {};
    SignalPort outputs[kMixerChannels][kVoices];
    const SignalPort* input[kMixerChannels][kVoices] = {};
    SummedInput levelModulation[kMixerChannels][kVoices];
    float* busBuffer[kVoices] = {};
    SignalPort* busPort[kVoices] = {};
    float target[kMixerChannels][kVoices] = {}, level[kMixerChannels][kVoices] = {};
    int32_t gateState[kMixerChannels][kVoices] = {};
    OverloadSaturator saturator[kMixerChannels][kVoices];
    uint8_t silent[kMixerChannels][kVoices] = {};
    int32_t readers[kMixerChannels] = {}, wasActive[kMixerChannels] = {}, switchOn[kMixerChannels] = {},
            overload[kMixerChannels] = {};
    int32_t inUse[kMixerChannels] = {};
    int32_t allVoices = 0;
    int32_t clipIndicator = 0; // read and cleared by the processor after each block

    int32_t Init(const ModuleInit& init);
    int32_t Command(const MixerCommand& record, int32_t code);
    void SetSampleRate(float rate);
    void Process();
    void Free();

  private:
    bool Active(int32_t channel) const;
    void ClearVoice(int32_t c, int32_t v);
};

} // namespace Norvane::Tessaly
