#pragma once
// Module type 95: the ten-band graphic equaliser on octave centres, a low
// shelf at 31.5 Hz, eight peaks from 63 Hz to 8 kHz and a high shelf at
// 16 kHz, each a cookbook biquad on both channels. Parameter words 4 to 13:
// the amplitudes A = 10^(dB/40) of bands 0 to 9.

#include "RackModule.h"

namespace Norvane::Reed {

// The reed piano's biquad designer: cookbook sections (0 low-pass,
// 1 high-pass, 2 band-pass, 4 peaking, 5 low shelf, 6 high shelf) with no
// lower limit on sin w0. A band at or above half the rate passes the signal
// unchanged. Coefficients b0, b1, b2, a1, a2 divided by a0; false for an
// unknown kind.
bool DesignReedBiquad(int kind, double frequency, double period, double gain, double bandwidth, float out[5]);

struct EqualiserBand {
    int32_t type = 4;
    float targetAmplitude = 0.1f, targetBandwidth = 0.5f, targetFrequency = 1000.0f;
    float inverseRate = 0.0f;
    float amplitude = 0.1f, bandwidth = 0.5f, frequency = 1000.0f;
    float history[2][4] = {}; // x1, x2, y1, y2 per channel
    float c[5] = {1, 0, 0, 0, 0};
    uint32_t recomputes = 0;

    void Reset(float inverseRate);
    void Compute();
    // One block's glide towards the targets (at once when settling).
    void Move(bool settle);
    // noise: the module's anti-denormal noise state, advanced per sample;
    // settle: the band takes its targets at once.
    void Filter(float* out[2], uint32_t& noise, bool settle = false);
};

struct Equaliser : RackModule {
    static constexpr uint32_t kType = 95;
    static constexpr int kBands = 10;
    static const float kFrequencies[kBands];

    EqualiserBand bands[kBands];
    float bandwidths[kBands] = {};
    // The anti-denormal noise of this instance's bands: one state per
    // instance, so two instances never share it across threads and a render
    // repeats exactly from the module's set-up.
    uint32_t noise = 0;
    // What the bands were last found resting on by Idle: while every band
    // sits on its targets and the values the targets come from are the same
    // bits, a skipped block leaves every band as it is, so Idle compares
    // these two short rows instead of visiting each band.
    bool onTargets = false;
    float heldAmplitudes[kBands] = {};
    float heldBandwidths[kBands] = {};

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    // The rate update: the bands start again at the new rate.
    void SetSampleRate(KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    // Two periods of the lowest band: a section near the bottom of the range
    // can swing through zero for hundreds of frames while it still rings.
    int32_t MemoryFrames() const;

    // The one-octave bandwidth value of a band at a rate.
    static float BandwidthValue(float frequency, float rate);

  private:
    // Band b's targets from the parameter block.
    void Target(int b);
};

} // namespace Norvane::Reed
