// Synth output stage (kind 37): the master gain with a smoothed ramp, a DC
// block near 20 Hz, an optional soft-knee peak limiter and a tanh clipper.

#include "ModuleCommon.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

struct SynthOutputState {
    float gain;
    float leftInput, leftHigh, rightInput, rightHigh;
    float envelope;
    float reduction;
};

void StartSynthOutput(QuillonModule& m, bool) { StateOf<SynthOutputState>(m) = {}; }

void ProcessSynthOutput(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    SynthOutputState& s = StateOf<SynthOutputState>(m);
    const float target = WordF(m, 4);
    const float p = 1.0f - 126.0f / SampleRate(m);
    for (int k = 0; k < 32; ++k) {
        s.gain += (target - s.gain) * 0.001f;
        const float yl = Flush(Flush(inL[k] - s.leftInput) + p * s.leftHigh);
        s.leftHigh = yl;
        s.leftInput = inL[k];
        const float yr = Flush(Flush(inR[k] - s.rightInput) + p * s.rightHigh);
        s.rightHigh = yr;
        s.rightInput = inR[k];
        outL[k] = s.gain * yl;
        outR[k] = s.gain * yr;
    }
    const uint32_t bits = WordU(m, 5);
    if ((bits & 1u) && ((bits >> 2) & 3u) == 0) {
        for (int k = 0; k < 32; ++k) {
            const float peak = std::sqrt(std::max(Flush(outL[k] * outL[k]), Flush(outR[k] * outR[k])));
            const float level = peak > 0.0f ? std::log(peak) * 0.4342945f * 20.0f : -140.0f;
            s.envelope += (level - s.envelope) * (level > s.envelope ? 0.05f : 0.001f);
            const float over = s.envelope + 12.0f;
            if (over <= 0.0f)
                continue;
            const float t = 6.0f * (1.0f - std::exp(-over / 6.0f)) - over;
            s.reduction += (t - s.reduction) * (s.reduction > t ? 0.7f : 0.05f);
            const float g = std::exp(s.reduction * 0.115129255f);
            outL[k] *= g;
            outR[k] *= g;
        }
    }
    if (bits & 2u)
        for (int k = 0; k < 32; ++k) {
            outL[k] = std::tanh(outL[k]);
            outR[k] = std::tanh(outR[k]);
        }
}

} // namespace

void InstallSynthOutput(ModuleRoutines& r)
{
    r.start[Kind::SynthOutput] = &StartSynthOutput;
    r.effect[Kind::SynthOutput] = &ProcessSynthOutput;
}

} // namespace Norvane::Quillon::Modules
