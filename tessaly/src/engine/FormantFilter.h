#pragma once
// The vowel filter on the stereo voice sum: five vowels on a square pad, a
// listening point that can be set, modulated per voice and rotated around
// the centre, weights that fall off steeply with the distance to each vowel,
// and a bank of five constant-peak band-passes per channel on the weighted
// formant frequencies.
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

constexpr int32_t kVowels = 5;
constexpr int32_t kFormantBands = 5;
constexpr int32_t kPositionPlaces = 32;

struct FormantBank {
    float mixTarget = 0.5f, mix = 0.5f;
    float sampleRate = 44100.0f, inverseRate = 1.0f / 44100.0f;
    struct Band {
        float frequency = 20.0f;
        float bandwidth = 0.5f; // tenths of an octave
        float xl[2] = {}, yl[2] = {}, xr[2] = {}, yr[2] = {};
        float target[5] = {}; // b0, b1, b2, a1, a2
        float coefficient[5] = {};
    } bands[kFormantBands];

    void SetBand(int32_t band);
    void Process(float* left, float* right, int32_t frames);
    // A block's part that does not touch the signal: the memories' flush and
    // the glides of the mix and the coefficients (Process begins with it).
    void StepBlock();
    // Whether a memory holds more than the flush leaves: with none, a silent
    // input gives a silent output and leaves the memories at zero.
    bool HoldsSignal() const;
};

struct Vowel {
    float x = 0.5f, y = 0.5f;
    float f[kFormantBands] = {};
};

struct FormantFilter {
    int32_t enabled = 0;
    FormantBank* bank = nullptr;
    Vowel* vowels = nullptr;
    float targetWeight[kVowels] = {}, weight[kVowels] = {};
    uint8_t rotationMoved = 0;
    float weightSmoothing = 0.9f;
    int32_t voiceCount = kVoices;
    const SignalPort* xSources[kVoices][kPositionPlaces] = {};
    int32_t xIds[kVoices][kPositionPlaces] = {};
    const SignalPort* ySources[kVoices][kPositionPlaces] = {};
    int32_t yIds[kVoices][kPositionPlaces] = {};
    float padX = 0.5f, padY = 0.5f, modulatedX = 0.5f, modulatedY = 0.5f;
    int32_t soundingVoices = 0;
    float rotationSpeed = 0.0f, distance = 0.0f, sampleRate = 44100.0f;
    int32_t rotationOn = 0;
    float rotationCos = 1.0f, rotationSin = 0.0f;

    FormantFilter();
    ~FormantFilter();
    FormantFilter(const FormantFilter&) = delete;
    FormantFilter& operator=(const FormantFilter&) = delete;

    // Index 0-4 moves a vowel (held to 0..1); 5 or above moves the pad point
    // (not held). Both answer the pad point's distance from the centre.
    float SetVowelX(int32_t index, float value);
    float SetVowelY(int32_t index, float value);
    void SetPad(float x, float y);
    void SetRotationSpeed(float speed);
    void SetSampleRate(float rate);
    // (1 - resonance) x 5 + 0.05 for every band.
    void SetBandwidth(float tenthsOfOctave);
    // Axis 1 is X, 2 is Y; 0, or 1 when every place is taken.
    int32_t AddPositionSource(int32_t axis, const SignalPort* port, int32_t voice, int32_t id);
    void RemovePositionSource(int32_t axis, int32_t voice, int32_t id);
    void Process(float* left, float* right, int32_t frames);
    // Stands for a block with a silent input while the bank holds nothing
    // (HoldsSignal false): the pad's rotation, the weights, the bands'
    // frequencies and the glides move on as Process moves them.
    void Skip();
    bool HoldsSignal() const { return enabled && bank->HoldsSignal(); }

  private:
    // The block's control: rotation, position, weights and band frequencies.
    void Control();
    void UpdateDistance();
    void ModulatePosition();
};

} // namespace Norvane::Tessaly
