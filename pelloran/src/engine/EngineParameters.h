/*
 * Groups the settings of the sound modules into plain value records and gathers them in
 * ModuleParameters. The records have no methods and own no memory beyond their fixed arrays, so
 * copying one copies all its values. Each field starts at zero and keeps its last value until
 * something writes it again.
 */
#pragma once
// The parameter records that the dispatcher fills before it calls a module
// type's set-parameter operation. One record per module type lives in the
// engine; a command writes the fields it carries and leaves the others.
#include <cstdint>

namespace Norvane::Pelloran {

struct EnvelopeParameters {
    float attackTime = 0.0f, slopeTime = 0.0f, decayTime = 0.0f, releaseTime = 0.0f;
    float startLevel = 0.0f, peakLevel = 0.0f, slopeLevel = 0.0f, sustainLevel = 0.0f, endLevel = 0.0f;
    int32_t enabled = 0, loop = 0, retrigger = 0;
    int32_t noteHold = 0;
    int32_t voiceCount = 0; // read by the voice-count call
    int32_t voice = 0;      // the voice of a voice reset
};

struct MixerParameters {
    int32_t channel = 0;
    float level = 0.0f;
    int32_t invert = 0;
    int32_t clip = 0;
    float amDepth = 0.0f;
    int32_t link = 0;
};

struct VcaParameters {
    // The default of 0 is a factor of 1 and not silence, because the unit is dB; -20 dB would be a
    // factor of 0.1 in amplitude.
    float volume = 0.0f; // dB
    int32_t clip = 0;
    float amAmount = 0.0f;
};

struct FilterBankParameters {
    // The index persists like any other field: a writer that changes gain without setting band
    // leaves the band of the earlier write in place.
    int32_t band = 0;
    float gain = 0.0f;
    float quality = 0.0f;
};

struct TriggerDelayParameters {
    float delay1 = 0.0f, delay2 = 0.0f;
    int32_t mode = 0;
};

struct NoiseParameters {
    float lowPassCutoff = 0.0f, highPassCutoff = 0.0f;
};

struct DelayParameters {
    // The empty braces zero both elements of each array. Without them a default-initialised record
    // would hold indeterminate values here.
    float echoTime[2] = {}, echoLevel[2] = {}, echoCross[2] = {};
    int32_t tempoSync = 0;
    float tempo = 0.0f;
    int32_t syncDivision[2] = {};
    float wet = 0.0f, dry = 0.0f;
};

struct ChorusParameters {
    float depth = 0.0f, center = 0.0f, rate = 0.0f, stereoRate = 0.0f, stereoDepth = 0.0f;
    int32_t effectType = 0;
    float dry = 0.0f, wet = 0.0f;
};

struct LfoParameters {
    float rate = 0.0f, width = 0.0f, delay = 0.0f, fade = 0.0f;
    float amount[2] = {};
    int32_t tempoSync = 0;
    float tempo = 0.0f;
    int32_t syncDivision = 0;
};

struct SequencerParameters {
    int32_t step = 0;
    float stepOutput[3] = {};
    int32_t stepWait = 0, nextStep = 0, stepTie = 0, stepRepeat = 0;
    float smoothing[4] = {};
    float rate = 0.0f, amount = 0.0f, sustainTime = 0.0f;
    int32_t output4Type = 0, tempoSync = 0;
    float tempo = 0.0f;
    int32_t syncDivision = 0, progression = 0;
    int32_t row = 0;
};

struct FollowerParameters {
    float time = 0.0f, threshold = 0.0f;
    int32_t mode = 0;
};

struct SampleHoldParameters {
    float rate = 0.0f;
    int32_t triggerFlag = 0;
    float glide = 0.0f, fmAmount = 0.0f;
};

struct RingModulatorParameters {
    float frequency = 0.0f, depth = 0.0f;
    int32_t oversampling = 0;
};

struct FormantParameters {
    int32_t band = 0;
    float frequency = 0.0f, gain = 0.0f, resonance = 0.0f;
    float fmAmount = 0.0f, gainModulation = 0.0f, qualityModulation = 0.0f;
    float vowelAmount = 0.0f;
    int32_t mode = 0;
    float vowel = 0.0f;
};

struct FrequencyShifterParameters {
    float frequency = 0.0f, depth = 0.0f;
    int32_t range = 0;
    float fmAmount[3] = {};
};

struct PhaserParameters {
    float dry = 0.0f, wet = 0.0f, center = 0.0f, resonance = 0.0f, depth = 0.0f;
    int32_t effectType = 0;
    float rate = 0.0f, stereoDepth = 0.0f;
};

// Holds its records by value and side by side, not as a union, so filling the delay record leaves
// the chorus record alone. Two modules of the same kind share one record: values written for the
// first are still there when the second is served, until they are overwritten.
struct ModuleParameters {
    EnvelopeParameters envelope;
    MixerParameters mixer;
    VcaParameters vca;
    FilterBankParameters filterBank;
    TriggerDelayParameters triggerDelay;
    NoiseParameters noise;
    DelayParameters delay;
    ChorusParameters chorus;
    LfoParameters lfo;
    SequencerParameters sequencer;
    FollowerParameters follower;
    SampleHoldParameters sampleHold;
    RingModulatorParameters ringModulator;
    FormantParameters formant;
    FrequencyShifterParameters frequencyShifter;
    PhaserParameters phaser;
};

} // namespace Norvane::Pelloran
