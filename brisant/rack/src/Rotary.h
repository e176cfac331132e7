#pragma once
// Module type 94: the rotary speaker. The signal is summed to mono, split at
// a crossover into drum and horn, each modulated by its rotor (amplitude,
// and a short Doppler delay for the horn) and spread across the outputs.
// Parameter words: 4 crossover, 5 and 6 drum and horn speed targets (rad per
// sample), 7 and 8 their momentum, 9 gain, 10 and 11 drum and horn width,
// 12 and 13 drum and horn level, 14 horn depth (samples), 15 depth control.

#include "RackModule.h"

namespace Norvane::Reed {

struct Rotary : RackModule {
    static constexpr uint32_t kType = 94;
    // The horn ring: long enough for full depth at 192 kHz (about 253
    // samples each side of the rest point). Below some 96 kHz the delays
    // stay under 201 samples, so the ring's length does not change the sound.
    static constexpr int32_t kHornLength = 1024;
    static constexpr float kMaxDepth = (kHornLength - 4) / 2.0f;

    float previousInverseRate = 0.0f;
    float u1 = 0.0f, u2 = 0.0f;
    float hornSpeed = 0.0f, hornPhase = 1.6f;
    float drumSpeed = 0.0f, drumPhase = 0.0f;
    float horn[kHornLength + 1] = {};
    int32_t hornWrite = 0;
    float ch = 0, cd = 0, sh = 0, sd = 0;
    float dch = 0, dcd = 0, dsh = 0, dsd = 0;

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    // Rescales the rate-dependent words of the parameter block.
    void SetSampleRate(KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    int32_t MemoryFrames() const { return kHornLength + 2 * kRackFrames; }

  private:
    // When settling: the rotors at their target speeds.
    void SettleSpeeds();
    // The rotors' speeds and phases at the start of a block.
    void Turn(float lowMomentum, float highMomentum, float td, float th);
    // The phases at the end of a block that turned with `rest` frames left.
    void EndTurn(int rest);
};

} // namespace Norvane::Reed
