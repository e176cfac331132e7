// Synth output stage (kind 37): the master gain with a smoothed ramp, a DC
// block near 20 Hz, an optional soft-knee peak limiter and a tanh clipper.

#include "ModuleCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Quillon::Modules {

namespace {

struct SynthOutputState {
    float gain;
    float leftInput, leftHigh, rightInput, rightHigh;
    float envelope;
    float reduction;
    bool running; // a block was processed since the stage was bound
    // The last block's input was silent and the block left every running
    // value above as it found it: the same input gives the same block.
    bool settled;
};

bool SameRunningValues(const SynthOutputState& a, const SynthOutputState& b)
{
    const float x[] = {a.gain, a.leftInput, a.leftHigh, a.rightInput, a.rightHigh, a.envelope, a.reduction};
    const float y[] = {b.gain, b.leftInput, b.leftHigh, b.rightInput, b.rightHigh, b.envelope, b.reduction};
    return std::memcmp(x, y, sizeof(x)) == 0 && a.running == b.running;
}

void StartSynthOutput(QuillonModule& m, bool) { StateOf<SynthOutputState>(m) = {}; }

void ProcessSynthOutput(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    SynthOutputState& s = StateOf<SynthOutputState>(m);
    const SynthOutputState before = s;
    const float target = WordF(m, 4);
    // The gain glides between values while the program runs; its first block
    // starts at the value, as the other modules' smoothed parameters do, so a
    // note in the program's first block is heard whole instead of fading in
    // over a thousand samples.
    if (!s.running) {
        s.gain = target;
        s.running = true;
    }
    const float p = 1.0f - 126.0f / SampleRate(m);
    // The running values in locals over the block: the outputs are written
    // through pointers the compiler cannot tell apart from the state.
    float gain = s.gain, leftInput = s.leftInput, leftHigh = s.leftHigh;
    float rightInput = s.rightInput, rightHigh = s.rightHigh;
    for (int k = 0; k < 32; ++k) {
        gain += (target - gain) * 0.001f;
        const float l = inL[k], r = inR[k];
        const float yl = Flush(Flush(l - leftInput) + p * leftHigh);
        leftHigh = yl;
        leftInput = l;
        const float yr = Flush(Flush(r - rightInput) + p * rightHigh);
        rightHigh = yr;
        rightInput = r;
        outL[k] = gain * yl;
        outR[k] = gain * yr;
    }
    s.gain = gain;
    s.leftInput = leftInput;
    s.leftHigh = leftHigh;
    s.rightInput = rightInput;
    s.rightHigh = rightHigh;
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
    s.settled = BlockIsZero(inL) && BlockIsZero(inR) && SameRunningValues(before, s);
}

// The settled stage over a silent input: its words cannot have changed (the
// program rests only while no message comes), so the block is the last one
// again, and the outputs already hold its samples.
bool RestSynthOutput(QuillonModule& m, const float* inL, const float* inR, float*, float*)
{
    return StateOf<SynthOutputState>(m).settled && BlockIsZero(inL) && BlockIsZero(inR);
}

} // namespace

void InstallSynthOutput(ModuleRoutines& r)
{
    r.start[Kind::SynthOutput] = &StartSynthOutput;
    r.effect[Kind::SynthOutput] = &ProcessSynthOutput;
    r.effectRest[Kind::SynthOutput] = &RestSynthOutput;
}

} // namespace Norvane::Quillon::Modules
