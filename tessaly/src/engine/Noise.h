#pragma once
// One white or pink noise stream for every voice, each voice hearing it
// delayed by its index in samples, through a 35 Hz high-pass. Its power per
// Hz, the pink filter's corners and the high-pass are those of 48 kHz at
// every rate (NoiseDensity.h).
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

enum NoiseColour : int32_t {
    kNoiseWhite = 3,
    kNoisePink = 5, // any value other than 3 is pink
};

struct NoiseSource {
    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = kBlock, history = 9;
    int32_t span = 0, length = 0;
    SignalPort outputs[kVoices];
    int32_t readerCount = 0, useCount = 0, running = 0, clearOnce = 0;
    float* buffer = nullptr;
    double x = 0.1, logistic = 0.9999999;
    int32_t colour = kNoisePink;
    float k[7] = {};
    float previousIn = 0.0f, previousOut = 0.0f;
    float gain = 0.0f, pole = 0.0f;
    float density = 1.0f;
    float pinkPole[5] = {}, pinkGain[5] = {};

    int32_t Init(const ModuleInit& init);
    void SetSampleRate(float rate);
    void Process();
    void Free();
};

} // namespace Norvane::Tessaly
