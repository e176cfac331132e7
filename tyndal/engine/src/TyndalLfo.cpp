#include "TyndalLfo.h"

#include "TyndalMath.h"

#include <cmath>

namespace Tyndal {

namespace {

constexpr double kCycle = 65536.0;
constexpr double kHalfCycle = 32768.0;

double Wrap(double p)
{
    if (p >= kCycle || p < 0.0) {
        p = std::fmod(p, kCycle);
        if (p < 0.0)
            p += kCycle;
    }
    return p;
}

float Shape(float level, bool curve)
{
    if (!curve)
        return level;
    if (level <= 0.5f)
        return 2.0f * level * level;
    const float r = 1.0f - level;
    return 1.0f - 2.0f * r * r;
}

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

// Samples from a position to the next half-cycle boundary, counting the
// sample whose position is nearest the boundary as the first one past it.
int32_t SamplesToEdge(double phase, double perSample)
{
    const double q = Wrap(phase + 0.5 * perSample);
    const double rest = kHalfCycle - std::fmod(q, kHalfCycle);
    const double n = std::floor(rest / perSample) + 1.0;
    return n > 2.0e9 ? 2000000000 : static_cast<int32_t>(n);
}

bool Discontinuous(int wave)
{
    return wave >= 2;
}

float AttackTime(float attack)
{
    return attack > 0.0f && attack < 0.001f ? 0.001f : (attack > 0.0f ? attack : 0.0f);
}

// The next countdown of a vibrato and the phase and attack steps of that tick.
void NextVibratoTick(TyndalVibrato& v)
{
    int32_t length = v.tick;
    if (Discontinuous(v.s.wave) && v.phaseInc > 0.0) {
        const double perSample = v.phaseInc / v.tickD;
        const int32_t edge = SamplesToEdge(v.phase, perSample);
        if (edge < length)
            length = edge;
    }
    v.countdown = length;
    v.tickIncrement = v.phaseInc * static_cast<double>(length) / v.tickD;
    v.tickAttackInc = v.attackInc * static_cast<float>(length) * v.tickInv;
}

// A tick that would leave both factors at exactly 1 and draw nothing from the
// generator: both depths 0, neither the intonation jitter nor the random wave
// (which draw at every tick or cycle), and no factor or step still away from 1.
bool VibratoAtRest(const TyndalVibrato& v, const TyndalVibratoContext& c)
{
    return v.s.depthC == 0.0f && v.s.depthM == 0.0f && v.s.wave != 5 && !(c.intonation && v.s.rate > 0.0f) &&
           v.carrierFactor == 1.0f && v.modulatorFactor == 1.0f && v.carrierSteps == 0 && v.modulatorSteps == 0;
}

// The factor of an offset in pitch units, from the memo when it holds that
// offset (the same function of the same input: the same bits).
inline float Factor(float offset, TyndalFactorMemo* memo)
{
    if (memo == nullptr)
        return Exp2(offset * (1.0f / 1024.0f));
    for (int i = 0; i < TyndalFactorMemo::kSize; ++i)
        if (memo->in[i] == offset)
            return memo->out[i];
    const float f = Exp2(offset * (1.0f / 1024.0f));
    const int at = memo->next;
    memo->in[at] = offset;
    memo->out[at] = f;
    memo->next = (at + 1) & (TyndalFactorMemo::kSize - 1);
    return f;
}

// Offsets and factors at the current phase; true when a factor changed.
bool VibratoEvaluate(TyndalVibrato& v, const TyndalVibratoContext& c)
{
    const double position = Wrap(v.phase + v.halfSampleInc);
    double w;
    if (v.s.wave == 5) {
        if (position < v.lastDraw) {
            int32_t value;
            int guard = 0;
            do {
                value = static_cast<int32_t>(Next(v.rng) & 0xFFFFu) - 32768;
            } while (std::fabs(static_cast<double>(value - v.lastRandom)) <= 13107.2 && ++guard < 64);
            if (guard >= 64)
                value = v.lastRandom >= 0 ? v.lastRandom - 16384 : v.lastRandom + 16384;
            v.lastRandom = value;
        }
        w = static_cast<double>(v.lastRandom) / 32768.0;
    } else if (v.s.depthC == 0.0f && v.s.depthM == 0.0f) {
        // At depth 0 the wave moves neither offset (0 whatever it reads), so
        // it is not read: only the intonation jitter below still can.
        w = 0.0;
    } else {
        w = VibratoWave(v, position);
    }
    v.lastDraw = position;
    if (v.s.unipolar)
        w += 1.0;
    if (v.s.invert)
        w = -w;
    float offC = static_cast<float>(v.s.depthC * w * v.shaped);
    float offM = static_cast<float>(v.s.depthM * w * v.shaped);
    if (c.intonation && v.s.rate > 0.0f) {
        const uint32_t r = Next(v.rng) & 1023u;
        const float jitter = r < 50u ? 2.0f : (r < 100u ? -2.0f : 0.0f);
        offC += jitter;
        offM += jitter;
    }
    const float oldC = v.carrierFactor, oldM = v.modulatorFactor;
    if (v.s.quant) {
        auto steps = [](float offset) {
            return static_cast<int>(offset >= 0.0f ? (offset + 42.666668f) * 0.01171875f
                                                   : (offset - 42.666668f) * 0.01171875f);
        };
        auto factor = [&](int n) {
            if (n == 0)
                return 1.0f;
            if (c.keyPitch == nullptr)
                return static_cast<float>(std::exp2(static_cast<double>(n) / 12.0));
            int key = c.key + n;
            key = key < 0 ? 0 : (key > 127 ? 127 : key);
            const double interval = c.keyPitch(c.engine, key) - c.keyPitch(c.engine, c.key);
            return static_cast<float>(std::exp2(interval / 1024.0));
        };
        const int sc = steps(offC), sm = steps(offM);
        if (sc != v.carrierSteps) {
            v.carrierSteps = sc;
            v.carrierFactor = factor(sc);
        }
        if (sm != v.modulatorSteps) {
            v.modulatorSteps = sm;
            v.modulatorFactor = factor(sm);
        }
    } else {
        // The interpolated table power of two: within a millionth, and cheap
        // enough for every tick of every partial voice.
        v.carrierFactor = offC == 0.0f ? 1.0f : Factor(offC, c.memo);
        v.modulatorFactor = offM == offC ? v.carrierFactor : (offM == 0.0f ? 1.0f : Factor(offM, c.memo));
    }
    return v.carrierFactor != oldC || v.modulatorFactor != oldM;
}

} // namespace

double VibratoWave(const TyndalVibrato& v, double position)
{
    switch (v.s.wave) {
    case 0:
        return Tables().sine[static_cast<int32_t>(position) & 0xFFFF];
    case 1:
        return position < kHalfCycle ? position / 16384.0 - 1.0 : (kCycle - position) / 16384.0 - 1.0;
    case 2:
        return position / kHalfCycle - 1.0;
    case 3:
        return 1.0 - position / kHalfCycle;
    case 4:
        return position < kHalfCycle ? -1.0 : 1.0;
    default:
        return static_cast<double>(v.lastRandom) / 32768.0;
    }
}

void VibratoConfigure(TyndalVibrato& v, const TyndalVibratoSettings& s, int samplesPerMs, double sampleRate)
{
    v.s = s;
    v.s.attack = AttackTime(s.attack);
    v.s.rate = s.rate > 0.0f ? s.rate : 0.0f;
    const bool fine = (v.s.attack != 0.0f && v.s.attack < 0.05f) || v.s.rate > 10.0f ||
                      std::fabs(s.depthC) > 85.333336f || std::fabs(s.depthM) > 85.333336f;
    const int m = samplesPerMs > 0 ? samplesPerMs : 1;
    v.tick = fine ? m : 5 * m;
    v.tickD = static_cast<double>(v.tick);
    v.tickInv = 1.0f / static_cast<float>(v.tick);
    v.ticksPerSecond = sampleRate / v.tickD;
    v.attackInc = v.s.attack > 0.0f ? static_cast<float>(1.0 / (v.ticksPerSecond * v.s.attack)) : 1.0f;
    v.phaseInc = static_cast<double>(v.s.rate) * kCycle / v.ticksPerSecond;
    v.halfSampleInc = v.phaseInc * 0.5 / v.tickD;
}

void VibratoOff(TyndalVibrato& v)
{
    v.on = false;
    v.countdown = kNever;
    v.carrierFactor = v.modulatorFactor = 1.0f;
    v.carrierSteps = v.modulatorSteps = 0;
}

void VibratoStart(TyndalVibrato& v, const TyndalVibratoSettings& s, int samplesPerMs, double sampleRate,
                  uint32_t seed, const TyndalVibratoContext& c)
{
    VibratoOff(v);
    v.on = true;
    VibratoConfigure(v, s, samplesPerMs, sampleRate);
    v.attackLevel = 0.0f;
    v.shaped = 0.0f;
    if (!v.s.unipolar) {
        static constexpr double kBipolar[6] = {0, 16384, 32768, 32768, 0, 0};
        v.phase = kBipolar[v.s.wave >= 0 && v.s.wave < 6 ? v.s.wave : 0];
    } else {
        static constexpr double kUnipolar[6] = {49152, 0, 0, 0, 32768, 0};
        v.phase = kUnipolar[v.s.wave >= 0 && v.s.wave < 6 ? v.s.wave : 0];
    }
    v.rng = seed != 0 ? seed : 1u;
    v.lastRandom = 0;
    v.lastDraw = kCycle;
    if (v.s.attack == 0.0f) {
        v.attackLevel = 1.0f;
        v.shaped = 1.0f;
        VibratoEvaluate(v, c);
    }
    NextVibratoTick(v);
}

bool VibratoTick(TyndalVibrato& v, const TyndalVibratoContext& c)
{
    v.phase = Wrap(v.phase + v.tickIncrement);
    if (v.attackLevel < 1.0f) {
        v.attackLevel += v.tickAttackInc;
        if (v.attackLevel > 1.0f)
            v.attackLevel = 1.0f;
    }
    v.shaped = Shape(v.attackLevel, v.s.curve);
    if (VibratoAtRest(v, c)) {
        // Depth 0 (after its routes), no jitter and factors already at 1: the
        // wave would give offsets of exactly 0, so only the phase, the attack
        // and the next tick move on, as a full tick would move them.
        v.lastDraw = Wrap(v.phase + v.halfSampleInc);
        NextVibratoTick(v);
        return false;
    }
    const bool changed = VibratoEvaluate(v, c);
    NextVibratoTick(v);
    return changed;
}

// Tremolo.

void TremoloGains(const TyndalTremolo& t, double phase, float* left, float* right)
{
    const float h = t.shaped * t.s.depth;
    auto f = [&](double x) {
        switch (t.s.wave) {
        case 0:
            return static_cast<float>((Tables().sine[static_cast<int32_t>(x) & 0xFFFF] + 1.0) * 0.5);
        case 1:
            return static_cast<float>((x < kHalfCycle ? x : kCycle - x) / kHalfCycle);
        default:
            return x < kHalfCycle ? 0.0f : 1.0f;
        }
    };
    auto gain = [&](double x) {
        const float v = f(Wrap(x));
        return t.invert ? 1.0f - (1.0f - v) * h : 1.0f - v * h;
    };
    *left = gain(phase);
    *right = gain(phase + static_cast<double>(t.s.phaseOffset) * kCycle);
}

void TremoloConfigure(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate,
                      int parity)
{
    t.s = s;
    t.s.attack = AttackTime(s.attack);
    t.s.rate = s.rate > 0.0f ? s.rate : 0.0f;
    t.s.depth = s.depth < 0.0f ? 0.0f : (s.depth > 1.0f ? 1.0f : s.depth);
    // Alternating notes take opposite polarity.
    t.invert = s.invert != (s.alternate && parity == 1);
    t.tick = samplesPerMs > 0 ? samplesPerMs : 1;
    t.ticksPerSecond = sampleRate / static_cast<double>(t.tick);
    t.attackInc = t.s.attack > 0.0f ? static_cast<float>(1.0 / (t.ticksPerSecond * t.s.attack)) : 1.0f;
    t.phaseInc = static_cast<double>(t.s.rate) * kCycle / t.ticksPerSecond;
    t.perSample = t.phaseInc / static_cast<double>(t.tick);
}

void TremoloOff(TyndalTremolo& t)
{
    t.on = false;
    t.countdown = kNever;
    for (int c = 0; c < 2; ++c) {
        t.gain[c] = t.target[c] = t.previous[c] = t.rampEnd[c] = 1.0f;
        t.increment[c] = 0.0f;
        t.rampLeft[c] = 0;
    }
}

void TremoloStart(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate, int parity,
                  double& shared)
{
    TremoloOff(t);
    t.on = true;
    TremoloConfigure(t, s, samplesPerMs, sampleRate, parity);
    if (t.s.sync && shared < kTremoloPhaseUnset * 0.5) {
        t.phase = Wrap(shared);
    } else {
        static constexpr double kStart[3] = {16384, 32768, 0};
        t.phase = kStart[t.s.wave >= 0 && t.s.wave < 3 ? t.s.wave : 0];
        shared = t.phase;
    }
    if (t.s.attack == 0.0f) {
        t.attackLevel = t.shaped = 1.0f;
        float l, r;
        TremoloGains(t, t.s.wave == 2 ? t.phase + 0.5 * t.phaseInc / t.tick : t.phase, &l, &r);
        t.gain[0] = t.target[0] = t.previous[0] = t.rampEnd[0] = l;
        t.gain[1] = t.target[1] = t.previous[1] = t.rampEnd[1] = r;
    } else {
        t.attackLevel = t.shaped = 0.0f;
    }
    t.tickLength = 0;
    t.countdown = 0; // the first tick sets the ramps
}

void TremoloResync(TyndalTremolo& t, const TyndalTremoloSettings& s, int samplesPerMs, double sampleRate, int parity)
{
    if (t.countdown != kNever && t.countdown > 0 && t.countdown < t.tickLength) {
        // Only the spent part of the running tick counts.
        const int32_t unspent = t.countdown;
        t.tickLength -= unspent;
        if (t.attackLevel < 1.0f && t.attackLevel > 0.0f) {
            t.attackLevel -= t.attackInc * static_cast<float>(unspent) / static_cast<float>(t.tick);
            if (t.attackLevel < 0.0f)
                t.attackLevel = 0.0f;
        }
    }
    for (int c = 0; c < 2; ++c)
        t.previous[c] = t.target[c];
    TremoloConfigure(t, s, samplesPerMs, sampleRate, parity);
    t.countdown = 0;
}

namespace {

// The gains of a tick at a phase, from the memo when it holds the same inputs
// (the same function of the same inputs: the same bits).
void TickGains(const TyndalTremolo& t, double phase, TyndalGainMemo* memo, float* left, float* right)
{
    if (memo == nullptr) {
        TremoloGains(t, phase, left, right);
        return;
    }
    for (const TyndalGainMemo::Entry& e : memo->entries)
        if (e.phase == phase && e.shaped == t.shaped && e.depth == t.s.depth && e.phaseOffset == t.s.phaseOffset &&
            e.wave == t.s.wave && e.invert == t.invert) {
            *left = e.left;
            *right = e.right;
            return;
        }
    TremoloGains(t, phase, left, right);
    TyndalGainMemo::Entry& e = memo->entries[memo->next];
    memo->next = (memo->next + 1) & (TyndalGainMemo::kSize - 1);
    e.phase = phase;
    e.shaped = t.shaped;
    e.depth = t.s.depth;
    e.phaseOffset = t.s.phaseOffset;
    e.wave = t.s.wave;
    e.invert = t.invert;
    e.left = *left;
    e.right = *right;
}

} // namespace

void TremoloTick(TyndalTremolo& t, bool silent, TyndalGainMemo* memo)
{
    for (int c = 0; c < 2; ++c)
        t.previous[c] = t.target[c];
    const double perSample = t.perSample;
    // The phase moves on by the samples of the tick that ended.
    t.phase = Wrap(t.phase + perSample * static_cast<double>(t.tickLength));
    if (t.attackLevel < 1.0f) {
        t.attackLevel += t.attackInc * static_cast<float>(t.tickLength) / static_cast<float>(t.tick);
        if (t.attackLevel > 1.0f)
            t.attackLevel = 1.0f;
    }
    t.shaped = Shape(t.attackLevel, t.s.curve);
    const bool square = t.s.wave == 2;
    // A square is read at the sample now starting (its edges land on exact
    // samples); the smooth waves at the end of the coming tick, which the
    // gains ramp towards.
    const double at = square ? t.phase + 0.5 * perSample : t.phase + perSample * static_cast<double>(t.tick);
    TickGains(t, at, memo, &t.target[0], &t.target[1]);
    bool atTargets = true;
    for (int c = 0; c < 2; ++c) {
        const float diff = t.target[c] - t.gain[c];
        if (diff == 0.0f || (square && silent)) {
            t.gain[c] = t.rampEnd[c] = t.target[c];
            t.increment[c] = 0.0f;
            t.rampLeft[c] = 0;
            continue;
        }
        atTargets = false;
        const float step = diff > 0.1f ? 0.1f : (diff < -0.1f ? -0.1f : diff);
        t.rampEnd[c] = t.gain[c] + step;
        t.rampLeft[c] = t.tick;
        t.increment[c] = step / static_cast<float>(t.tick);
    }
    int32_t length = t.tick;
    if (square && t.s.depth > 0.0f && atTargets && perSample > 0.0) {
        const int32_t l = SamplesToEdge(t.phase, perSample);
        const int32_t r = SamplesToEdge(t.phase + static_cast<double>(t.s.phaseOffset) * kCycle, perSample);
        length = l < r ? l : r;
    }
    t.tickLength = length;
    t.countdown = length;
}

void TremoloAdvance(TyndalTremolo& t, int32_t k)
{
    for (int c = 0; c < 2; ++c) {
        if (t.rampLeft[c] <= 0)
            continue;
        if (k >= t.rampLeft[c]) {
            t.gain[c] = t.rampEnd[c];
            t.rampLeft[c] = 0;
            t.increment[c] = 0.0f;
        } else {
            t.gain[c] += t.increment[c] * static_cast<float>(k);
            t.rampLeft[c] -= k;
        }
    }
    if (t.countdown != kNever)
        t.countdown -= k;
}

} // namespace Tyndal
