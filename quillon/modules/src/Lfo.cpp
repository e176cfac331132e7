// LFO (kind 8): a periodic shape at a free rate or a tempo-synced ratio with
// rate modulation, an amplitude input, retriggering, a start delay and a
// fade-in; in free-run the phase keeps time across retriggers and re-used voices.

#include "ModuleCommon.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// Produces one control value per block from a phase kept between 0 and 1. Each process call
// handles the trigger first, then works out the rate, advances the phase, reads the shape there
// and scales it by fade and level. It also stamps the block, so that a later start can measure the
// gap since.
struct LfoState {
    uint8_t gateHeld;
    float elapsed;
    float catchUp;
    float blockStamp;
    float phase;
    uint32_t noise;
    float fade;
    float value;
};

void StartLfo(QuillonModule& m, bool)
{
    if (m.initialised)
        return;
    LfoState& s = StateOf<LfoState>(m);
    const float now = static_cast<float>(BlockCounter(m));
    s.gateHeld = 0;
    // The gap must be taken before the stamp is overwritten: stamp 100 and now 110 give 320
    // samples.
    s.catchUp = (now - s.blockStamp) * 32.0f;
    s.blockStamp = now;
    s.elapsed = s.phase = s.fade = s.value = 0.0f;
    s.noise = TimeSeed(m);
    if (Fresh(m))
        s.phase = FreshPhase(s.noise);
}

float Shape(LfoState& s, int32_t shape)
{
    const float p = s.phase;
    switch (shape) {
    case 0: return p - 0.5f;
    case 1: return p <= 0.5f ? 0.5f : -0.5f;
    case 2: return 0.5f * std::sin(6.2831853f * p);
    case 3: return 0.5f - 2.0f * std::fabs(p - 0.5f);
    // Draws a new number at each call whatever the phase, so the rate has no effect here.
    case 4: return (static_cast<float>(NoiseStep(s.noise)) * 4.656612873e-10f - 0.5f) * 0.5f;
    case 12: return p + 0.5f;
    default: return 0.0f; // shapes without a definition are silent
    }
}

int32_t ProcessLfo(QuillonModule& m, const ModuleInputs& in)
{
    LfoState& s = StateOf<LfoState>(m);
    const bool freeRun = WordI(m, 7) != 0;
    if (in.counts && Connections(in, 0) > 0) {
        const int32_t gate = DetectGate(m, in.records, static_cast<uint32_t>(Connections(in, 0)));
        if (gate < 0)
            return gate;
        if (gate == 1) {
            s.gateHeld = 1;
            s.elapsed = s.fade = s.value = 0.0f;
            if (!freeRun)
                s.phase = 0.0f;
        } else if (gate == 2) {
            s.gateHeld = 0;
        }
    }
    float sums[4 * 4];
    Sum(m, in, 4, sums);
    const float level = Connections(in, 1) > 0 ? sums[4] : 1.0f;
    SetOffset(m, 0, 0.5f * level);

    float rate;
    if (WordI(m, 6)) {
        const float q = WordF(m, 9);
        // A negative ratio divides: at tempo 120, q = 2 gives 4 Hz and q = -4 gives 0.5 Hz.
        rate = q >= 0.0f ? Tempo(m) * q / 60.0f : Tempo(m) * (-1.0f / (60.0f * q));
    } else {
        rate = WordF(m, 8);
    }
    if (Connections(in, 2) > 0) {
        const float x = sums[8];
        // An x of 1 or -1 shifts the rate by about 50 Hz; the limit of 100 holds the shift, not
        // the sum.
        rate += std::min(std::copysign((std::exp(3.0f * std::fabs(x)) - 1.0f) * 0.052395698f * 50.0f, x), 100.0f);
    }
    rate = std::max(rate, 0.001f);
    // Only a free-running first block advances by the gap measured at the start.
    if (!FirstBlock(m) || !freeRun)
        s.catchUp = 32.0f;
    const float fs = SampleRate(m);
    s.phase = s.phase + rate * s.catchUp / fs;
    s.phase -= std::floor(s.phase);
    s.blockStamp = static_cast<float>(BlockCounter(m));

    const float y = Shape(s, WordI(m, 5));
    const float block = 32.0f / fs;
    s.elapsed += block;
    const float t = s.elapsed - WordF(m, 11);
    const float fadeIn = WordF(m, 12);
    // The exponential only nears 1, so passing the fade-in time sets full level. With a fade-in of
    // 0 and t exactly 0 the exponential is 0, and the fade is 1 at once.
    if (t < 0.0f)
        s.fade = 0.0f;
    else if (t > fadeIn)
        s.fade = 1.0f;
    else
        s.fade = s.fade + (1.0f - s.fade) * (1.0f - std::exp(-block / fadeIn));
    s.value = y * s.fade * level;
    SetControl(m, 0, s.value);
    return 0;
}

} // namespace

void InstallLfo(ModuleRoutines& r)
{
    r.start[Kind::Lfo] = &StartLfo;
    r.process[Kind::Lfo] = &ProcessLfo;
}

} // namespace Norvane::Quillon::Modules
