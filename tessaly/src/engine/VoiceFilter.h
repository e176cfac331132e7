#pragma once
// The voice filter: per lane a four-pole transistor ladder with a saturating
// stage in every pole, zero-delay resonance feedback, 1x/2x/4x internal
// oversampling with anti-alias filters, a slow chaotic cutoff drift and a
// resonance-dependent noise floor.
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

// 2^(x / 12) by piecewise polynomials, held to 2^-10 .. 2^10. Not the table
// routine of the effects library: this is the curve the ladder was tuned on.
float SemitonesToRatio(float x);

struct FilterCommand {
    int32_t voice = 0;
    int32_t gateState = kGateSilent;
    float cutoff = 1000.0f;
    float resonance = 0.0f;
    float modulationDepth = 0.0f;
    float envelopeAmount = 0.0f;
    float driftRate = 0.000002f;
    float driftAmount = 1.0f;
    int32_t voiceCount = kVoices;
};

struct VoiceFilter {
    int32_t block = 0, history = 0, length = 0;
    float* buffers[kVoices] = {};
    SignalPort outputs[kVoices];
    const SignalPort* input[kVoices] = {};
    const SignalPort* modulation[kVoices] = {};
    const SignalPort* envelope[kVoices] = {};
    SummedInput cutoffModulation[kVoices];
    SummedInput resonanceModulation[kVoices];
    int32_t running = 0;
    uint8_t clearPending = 0;
    uint8_t allVoices = 0;
    int32_t useCount = 0;
    int32_t activeVoices = kVoices;
    uint8_t gateOn[kVoices] = {};
    uint8_t processed[kVoices] = {};
    float cutoff[kVoices] = {};
    float resonance[kVoices] = {};
    float envelopeAmount[kVoices] = {};
    float modulationDepth[kVoices] = {};
    float driftAmount = 1.0f, driftRate = 0.000002f, driftX = 0.1f, drift = 0.0f;
    int32_t oversampling = 4;
    float inputGain = 4.0f;
    // Without oversampling: the level the two anti-alias filters of the
    // oversampled rates give the passband, before and after the ladder.
    float passbandGain = 1.0f;
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    float up[kVoices][4] = {};
    float down[kVoices][4] = {};
    float piOverRate = 0.0f, highestCutoff = 0.0f;
    float h[kVoices][4] = {}, s[kVoices][4] = {}, d[kVoices][4] = {};
    uint32_t noise1 = 0, noise2 = 0;
    // Per lane, how fast a difference in the ladder's state dies away, in
    // 1/s, from the last block's cutoff and resonance (2 pi fc (1 - k^(1/4) /
    // sqrt 2), the four poles' real part); 0 when the cutoff or the resonance
    // moved after the block's first frame or the ladder may ring by itself.
    float damping[kVoices] = {};

    int32_t Init(const ModuleInit& init);
    int32_t Command(const FilterCommand& record, int32_t code);
    void SetSampleRate(float rate);
    void Reset();
    // skim: only the drift and the noise floor's generator move on; the
    // ladders and the outputs are left as they are.
    void Process(bool skim = false);
    void Free();

    // The cutoff in Hz for a semitone offset from a base cutoff, held to
    // 20 Hz and to an eighth of the oversampled rate.
    float LimitedCutoff(float semitones, float baseCutoff) const;

  private:
    void ProcessVoice(const float* in, float* out, int32_t v, float baseCutoff);
    float Ladder(int32_t v, float x, float J, float K, float B, float M, const float k[4], float F);
    float Antialias(float* z, float x) const;
    void ClearOutput(int32_t v);
};

} // namespace Norvane::Tessaly
