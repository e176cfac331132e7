/*
 * Holds the state of three per-block modulation sources, which read borrowed input pointers and
 * write into their own memory. The LFO and the attenuators take their buffers in Init and return
 * them in Free, while the pan ramps lie inside the struct.
 */
#pragma once
// The global modulation LFO, the per-voice pan modulator and the eight
// smoothed per-voice amounts of the modulation matrix.
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

// ModLfo::Process puts out 0 for a wave outside these values.
enum LfoWave : int32_t {
    kLfoSine = 64,
    kLfoSquare = 65,
    kLfoRampUp = 66,
    kLfoRampDown = 67,
    kLfoTriangle = 68,
    kLfoChaos = 69,
    kLfoRandomSteps = 70,
};

struct LfoInit {
    int32_t block = kBlock;
    int32_t history = 9;
    int32_t voiceCount = kVoices;
    int32_t tableSize = 8192;
    const float* sineTable = nullptr; // size + 1 entries; none: the LFO builds its own
};

// One oscillator shared by all voices. After a change to baseRate, wave, tempoLock, tempoFactor or
// tempo, recalculate has to be set, because Process derives the rate and speeds anew just for that
// flag or a rate sum other than 0.
struct ModLfo {
    float sampleRate = 44100.0f, rateKhz = 44.1f, inverseRate = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = kBlock, history = 9, length = kBlock + 9;
    float voiceNormalisation = 1.0f;
    const float* sineTable = nullptr;
    int32_t tableSize = 0, tableLast = 0, ownTable = 0;
    float baseRate = 0.1f, rate = 0.1f, period = 10.0f, width = 0.5f;
    int32_t wave = kLfoSine, blockLength = kBlock;
    int32_t half = 0;
    // r is the falling ramp that times the cycle; t follows it down and, in the second half,
    // climbs back for the triangle.
    double r = 0.0, t = 0.0, lowerLimit = -1.0, fallingSpeed = 0.0, risingSpeed = 0.0, switchLevel = 0.0;
    float phase = 0.0f;
    float timer = 0.0f, interval = 0.1f, heldValue = 0.0f;
    double chaos = 0.1, chaosFactor = 0.9999999;
    float rateSum = 0.0f, levelTarget = 1.0f, level = 1.0f, levelSmoothing = 0.0f;
    int32_t running = 0, clearPending = 0, useCount = 0, recalculate = 1, tempoLock = 0;
    float tempoFactor = 1.0f, tempo = 120.0f;
    SummedInput rateInput[kVoices], levelInput[kVoices];
    float* buffer = nullptr;
    SignalPort output;

    int32_t Init(const LfoInit& init);
    void SetSampleRate(float rate);
    void SumModulation();
    void Process();
    void Free();
    // Answers 0 before Init and after Free, when there is no buffer.
    float Value() const { return output.data ? output.data[0] : 0.0f; }
};

struct PanModulator {
    // Pan positions from 0 to 1 with 0.5 as the centre.
    float ramp[kVoices][kBlock] = {};
    // Indexed by place first and voice second.
    const float* sources[kSummedPlaces][kVoices] = {};
    int32_t ids[kSummedPlaces][kVoices] = {};
    int32_t connections = 0;
    float previous[kVoices] = {};
    int32_t state[kVoices] = {};

    PanModulator();
    int32_t AddSource(const SignalPort* port, int32_t voice, int32_t id);
    void RemoveSource(int32_t voice, int32_t id);
    void Process();
};

struct AttenuatorCommand {
    int32_t gateState = kGateSilent;
    int32_t voiceCount = kVoices;
    int32_t voice = 0;
    int32_t channel = 0;
    float gain = 1.0f;
};

constexpr int32_t kAttenuatorChannels = 8;

struct AttenuatorBank {
    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    int32_t voiceCount = kVoices, block = kBlock, history = 9, length = kBlock + 9;
    int32_t clearPending[kAttenuatorChannels] = {}, running[kAttenuatorChannels] = {},
            useCount[kAttenuatorChannels] = {};
    int32_t gateState[kAttenuatorChannels][kVoices] = {};
    // 1 while the buffer may hold signal that has to be wiped.
    int32_t processed[kAttenuatorChannels][kVoices] = {};
    float gain[kAttenuatorChannels][kVoices] = {}, target[kAttenuatorChannels][kVoices] = {};
    const SignalPort* input[kAttenuatorChannels][kVoices] = {};
    float* buffers[kAttenuatorChannels][kVoices] = {};
    SignalPort outputs[kAttenuatorChannels][kVoices];
    float smoothing = 1.0f;

    int32_t Init(const ModuleInit& init);
    int32_t Command(const AttenuatorCommand& record, int32_t code);
    void Process();
    void Free();
};

} // namespace Norvane::Tessaly
