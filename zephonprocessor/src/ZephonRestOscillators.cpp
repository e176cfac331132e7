#include "ZephonRestOscillators.h"

#include <cmath>
#include <cstring>

namespace Norvane::Zephon {

namespace {

constexpr int32_t kMask = Oscillator::kRing - 1;
constexpr int32_t kSineSize = 8192;

// The phase machine of the oscillator's render, step for step and in the
// same arithmetic, without what it writes into the rings: a voice's edges,
// jitter and drift come out as its render leaves them.

double Chaos(double& x, double r)
{
    x = 4.0 * r * x * (1.0 - x);
    return x;
}

void GatherModulation(Oscillator& osc, int32_t v)
{
    OscillatorVoice& o = osc.voices[v];
    const SignalPort* active[4] = {};
    float amount[4] = {};
    int32_t n = 0;
    bool constant = true;
    for (int32_t i = 0; i < 4; ++i) {
        if (!o.fm[i] || osc.fmAmount[i] == 0.0f)
            continue;
        const SignalPort* p = (osc.voices[0].fm[i] && osc.voices[0].fm[i]->shared) ? osc.voices[0].fm[i] : o.fm[i];
        if (!p->data)
            break;
        active[n] = p;
        amount[n] = osc.fmAmount[i];
        if (!p->constant)
            constant = false;
        ++n;
    }
    const int32_t history = osc.history;
    if (n == 0) {
        if (osc.modulationHeld)
            std::memset(osc.modulation, 0, sizeof(float) * static_cast<size_t>(osc.length));
        osc.modulationHeld = 0;
        osc.modulationConstant = 1;
    } else {
        osc.modulationHeld = 1;
        osc.modulationConstant = constant ? 1 : 0;
        float* m = osc.modulation + history;
        if (constant) {
            float s = 0.0f;
            for (int32_t i = 0; i < n; ++i)
                s += amount[i] * active[i]->data[0];
            m[0] = s;
        } else {
            for (int32_t j = -history; j < osc.block; ++j) {
                float s = 0.0f;
                for (int32_t i = 0; i < n; ++i) {
                    const SignalPort* p = active[i];
                    const int32_t at = p->constant ? 0 : (j < -p->history ? -p->history : j);
                    s += amount[i] * p->data[at];
                }
                m[j] = s;
            }
        }
    }
    osc.pwmValue = 0.0f;
    if (o.pwm && osc.pwmAmount != 0.0f) {
        const SignalPort* p = (osc.voices[0].pwm && osc.voices[0].pwm->shared) ? osc.voices[0].pwm : o.pwm;
        if (p->data)
            osc.pwmValue = osc.pwmAmount * p->data[0];
    }
}

void UpdateVoiceCoefficients(Oscillator& osc, int32_t v)
{
    OscillatorVoice& o = osc.voices[v];
    const double f = o.frequency;
    const double rate = osc.sampleRate;
    const int32_t os = osc.step->oversampling;
    if (osc.triangleOn) {
        const double a = 4.0 * std::pow(6.0, 0.5 - o.width);
        o.triangle.gainTarget = static_cast<float>(a);
        o.trackerCoefficient = static_cast<float>(std::pow(10.0, -f * std::pow(6.0, 0.5 - o.width) / rate));
    }
    if (osc.machineOn) {
        double ticks = std::floor(static_cast<double>(o.period) * osc.tickRate + 0.5);
        if (ticks > 2147483647.0)
            ticks = 2147483647.0;
        if (ticks < os)
            ticks = os;
        o.periodTicks = static_cast<int32_t>(ticks);
        o.inversePeriod = 1.0 / ticks;
        o.phaseStep = os * o.inversePeriod;
        o.lowThreshold = o.phaseStep * 0.5 - 0.5;
        o.pulseTicks = static_cast<int32_t>(std::floor(ticks * o.width + 0.5));
        o.highThreshold = 0.5 - o.pulseTicks * o.inversePeriod + o.phaseStep * 0.5;
        if (osc.triangleOn) {
            const double l = f / (2.0 * rate) - 1.0;
            o.integratorCoefficient = static_cast<float>(l * l);
        }
    }
    if (osc.sineOn)
        o.sineStep = static_cast<float>(kSineSize * f / rate);
    if (osc.lfoMode) {
        const int32_t w = o.pulseTicks, p = o.periodTicks;
        o.riseStep = w > 0 ? static_cast<float>(os) / w : 0.0f;
        o.fallStep = w > 0 ? static_cast<float>(os) / (p - w > 0 ? p - w : 1) : static_cast<float>(os) / p;
        o.lfoTriangle = o.squareHigh ? o.ticks * o.riseStep / os - 0.5f : 0.5f - (o.ticks - w) * o.fallStep / os;
    }
    if (o.reset) {
        o.started = 1;
        o.reset = 0;
        o.phase = 0.5 - Oscillator::StartPhase(v);
        if (o.phase >= o.highThreshold) {
            o.squareHigh = 1;
            o.squareLevel = 0.5f;
        } else {
            o.squareHigh = 0;
            o.squareLevel = -0.5f;
        }
        o.sinePhase = 0.0f;
        o.sineHold = -1;
        if (osc.machineOn)
            o.ticks = static_cast<int32_t>(std::floor((0.5 - o.phase) * o.periodTicks + 0.5));
    }
}

int32_t TickVoice(Oscillator& osc, int32_t v)
{
    OscillatorVoice& o = osc.voices[v];
    int32_t again = 0;
    float target = o.widthSetting + osc.pwmValue;
    target = target < 0.0f ? 0.0f : (target > 0.95f ? 0.95f : target);
    if (!(target == target))
        target = 0.0f;
    float p = o.smoothedWidth;
    p -= (p - target) * osc.widthCoefficient;
    if (std::fabs(p) < 1e-37f)
        p = 0.0f;
    if (o.reset || std::fabs(p - target) <= 0.001f)
        p = target;
    else
        again = 1;
    o.smoothedWidth = p;

    float f = o.baseFrequency;
    if (osc.modulationHeld) {
        const float* m = osc.modulation + osc.history;
        if (osc.modulationConstant) {
            if (m[0] != 0.0f)
                f *= Legacy::LookupExp16(*osc.exp16, m[0]);
        } else {
            const int32_t block = osc.block, history = osc.history, at = osc.sampleIndex;
            f *= Legacy::LookupExp16(*osc.exp16, m[at < -history ? -history : (at >= block ? block - 1 : at)]);
            again = 1;
        }
    }
    const float lowest = osc.LowestFrequency();
    if (!(f >= lowest))
        f = lowest;
    if (f > 20000.0f)
        f = 20000.0f;
    bool changed = false;
    if (f != o.frequency) {
        o.frequency = f;
        o.frequencyPending = 1;
        changed = true;
    }
    if (o.edge == 0) {
        o.syncMode = o.syncRequested;
        o.widthPending = o.smoothedWidth != o.width ? 1 : 0;
        if (changed) {
            o.frequencyPending = 0;
            o.period = 1.0f / o.frequency;
            if (o.reset) {
                o.width = o.smoothedWidth;
                o.widthPending = 0;
            }
            UpdateVoiceCoefficients(osc, v);
        }
    }
    return again;
}

void ApplyEdge(Oscillator& osc, int32_t v, int32_t steps, int32_t tickOffset, float sawStep, float squareStep,
               bool cycleStart)
{
    OscillatorVoice& o = osc.voices[v];
    const int32_t os = osc.step->oversampling;
    if (!osc.lfoMode) {
        double x = Chaos(osc.jitterChaos, 0.98);
        if (x < 1e-11)
            x = osc.jitterChaos = 1e-6;
        const float f = o.frequency;
        const double scale = f < 32.0f     ? 0.006
                             : f < 65.0f   ? 0.003
                             : f < 130.0f  ? 0.002
                             : f < 1000.0f ? 0.0005
                             : f < 1500.0f ? 0.0001
                                           : 0.0;
        const float j = static_cast<float>(x * scale);
        if (cycleStart && sawStep == 1.0f)
            sawStep = 1.0f - j + o.lastJitter;
        else
            sawStep *= 1.0f - j;
        if (cycleStart)
            o.lastJitter = j;
        if (squareStep > 0.0f)
            squareStep = 0.5f - j - o.squareLevel;
        else if (squareStep < 0.0f)
            squareStep = -0.5f - o.squareLevel;
    }
    o.sineHold = osc.position;
    o.ticks = static_cast<int32_t>(std::floor(o.periodTicks * (0.5 - o.phase) + 0.5)) - tickOffset;
    o.phase += sawStep;
    o.edge = 0;
    o.squareLevel += squareStep;
    for (int32_t k = 0; k < steps; ++k) {
        o.phase = static_cast<float>(o.phase + o.phaseStep);
        o.ticks -= os;
        osc.position = osc.previous;
        osc.previous = (osc.previous - 1) & kMask;
        --osc.sampleIndex;
    }
    if (o.squareHigh && o.widthPending) {
        o.widthPending = 0;
        o.frequencyPending = 0;
        o.width = o.smoothedWidth;
        o.period = 1.0f / o.frequency;
        UpdateVoiceCoefficients(osc, v);
    }
    if (o.frequencyPending) {
        o.frequencyPending = 0;
        o.period = 1.0f / o.frequency;
        UpdateVoiceCoefficients(osc, v);
    }
}

// A voice that neither syncs nor runs as a low-frequency source.
void AdvanceVoice(Oscillator& osc, int32_t v)
{
    OscillatorVoice& o = osc.voices[v];
    const int32_t os = osc.step->oversampling;
    const int32_t kq = osc.step->quarter;
    while (((o.writePosition - osc.readPosition) & kMask) < osc.latency) {
        osc.position = o.writePosition;
        osc.previous = (osc.position - 1) & kMask;
        osc.sampleIndex = 0;

        double x = Chaos(osc.driftChaos, 1.0);
        if (x < 1e-12)
            x = osc.driftChaos = 1e-6;
        else if (x > 0.9999999999999)
            x = osc.driftChaos = 0.999999;
        osc.drift = static_cast<float>(osc.drift - (osc.drift - (1.0 - 2.0 * x)) * osc.driftSmoothing);
        const float base = o.baseFrequency;
        o.baseFrequency = base * (1.0f + osc.drift * osc.driftAmount);

        GatherModulation(osc, v);
        UpdateVoiceCoefficients(osc, v);
        int32_t again = 1;
        for (int32_t n = osc.block; n > 0; --n) {
            if (again)
                again = TickVoice(osc, v);
            if (osc.machineOn) {
                o.ticks += os;
                o.phase -= o.phaseStep;
                if (o.phase < -100.0) {
                    o.phase = 0.0;
                    o.squareHigh = o.highThreshold <= 0.0 ? 1 : 0;
                    o.squareLevel = o.squareHigh ? 0.5f : -0.5f;
                    o.sinePhase = 0.0f;
                    o.sineHold = -1;
                    o.ticks = static_cast<int32_t>(std::floor(o.periodTicks * (0.5 - o.phase) + 0.5));
                }
                if (o.edge == 2) {
                    o.edge = 0;
                    o.delay = 0;
                }
                if (o.phase <= (o.squareHigh ? o.highThreshold : o.lowThreshold)) {
                    ++o.delay;
                    o.edge = 1;
                    if (o.delay > kq) {
                        o.delay = 0;
                        if (!o.squareHigh) {
                            o.squareHigh = 1;
                            ApplyEdge(osc, v, kq + 1, o.periodTicks, 1.0f, 1.0f, true);
                        } else {
                            o.squareHigh = 0;
                            ApplyEdge(osc, v, kq + 1, 0, 0.0f, -1.0f, false);
                        }
                        n += kq + 1;
                    }
                }
            }
            if (osc.sineOn && (o.sineHold == -1 || o.sineHold == osc.position)) {
                o.sinePhase += o.sineStep;
                while (o.sinePhase > 8191.0f)
                    o.sinePhase -= 8192.0f;
                if (o.sineHold == osc.position)
                    o.sineHold = -1;
            }
            ++osc.sampleIndex;
            osc.previous = osc.position;
            osc.position = (osc.position + 1) & kMask;
        }
        o.writePosition = osc.position;
        o.baseFrequency = base;
    }
}

// The filter's block with every sounding voice left out, but for the
// window: the drift each left-out voice steps, and a ringing ladder's hold
// on it.
void AdvanceFilter(MultimodeFilter& f)
{
    if (!f.inUse)
        return;
    for (int32_t v = 0; v < f.voiceCount; ++v) {
        FilterVoice& o = f.voices[v];
        if (o.gate != Tessaly::kGateSounding)
            continue;
        f.chaos = 4.0 * f.chaos * (1.0 - f.chaos);
        if (f.chaos <= 0.0)
            f.chaos = 1e-6;
        else if (f.chaos >= 1.0)
            f.chaos = 0.999999;
        f.drift = static_cast<float>(f.drift - (f.drift - (1.0 - 2.0 * f.chaos)) * f.driftSmoothing);
        if (o.family == 1 && o.kick > 0.0f) {
            f.chaos = 1e-6;
            o.kick = o.kick > 1.0f ? o.kick - 1.0f : 0.0f;
        }
    }
}

bool Used(const OscillatorVoice& o)
{
    return o.uses[0] || o.uses[1] || o.uses[2] || o.uses[3] || o.uses[4];
}

bool Runs(const Oscillator& osc, int32_t v)
{
    return osc.voices[v].gate == Tessaly::kGateSounding && Used(osc.voices[v]);
}

// One of the engine's own signals, which stand still at rest (the mixer and
// output signals, which follow the sound, are not taken then).
bool OwnSignal(const ZephonEngine& e, const SignalPort* p)
{
    for (const EngineSignalSlot& s : e.signals)
        if (p >= s.ports && p < s.ports + kVoices)
            return true;
    return false;
}

} // namespace

bool RestingOscillators::MayLeaveRings(const ZephonEngine& e)
{
    const PatchPoints& m = e.modules;
    bool any = false;
    for (int32_t k = 0; k < 3; ++k) {
        const Oscillator& osc = m.oscillators[k];
        if (!osc.inUse)
            continue;
        any = true;
        if (!osc.rings || !osc.step || osc.lfoMode != 0)
            return false;
        for (int32_t d = 0; d < kDestinationCodes; ++d) {
            const int32_t source = e.patch[d];
            if (source < kSrcOscillator1 + 5 * k || source >= kSrcOscillator1 + 5 * (k + 1))
                continue;
            const bool filter = d >= kDstFilterAudio1 && d < kDstFilterAudio1 + 5;
            if (!filter && d != kDstVcaAudio1 && d != kDstVcaAudio2)
                return false;
        }
        for (int32_t v = 0; v < osc.voiceCount; ++v) {
            const OscillatorVoice& o = osc.voices[v];
            if (!Runs(osc, v)) {
                if (o.started)
                    return false;
                continue;
            }
            if (o.uses[kOscTriangle] || o.uses[kOscSync] || o.syncRequested || o.syncMode || o.edge == 2 || o.reset)
                return false;
            for (int32_t w = 0; w < 4; ++w)
                if (osc.outputs[w][v].constant)
                    return false;
            for (int32_t i = 0; i < 4; ++i)
                if (o.fm[i] && osc.fmAmount[i] != 0.0f && !OwnSignal(e, o.fm[i]))
                    return false;
            if (o.pwm && osc.pwmAmount != 0.0f && !OwnSignal(e, o.pwm))
                return false;
        }
    }
    if (!any)
        return false;
    // Every sounding filter voice was left out and stays so.
    const MultimodeFilter& f = m.filter;
    if (f.inUse)
        for (int32_t v = 0; v < f.voiceCount; ++v) {
            const FilterVoice& o = f.voices[v];
            if (o.gate == Tessaly::kGateSounding &&
                (!f.leftOut[v] || !f.leaveOut[v] || o.rendered != Tessaly::kGateSounding || o.lastFamily != o.family ||
                 o.lastType != o.type))
                return false;
        }
    return true;
}

void RestingOscillators::Keep(const ZephonEngine& e, State& s) const
{
    for (int32_t k = 0; k < 3; ++k) {
        const Oscillator& osc = e.modules.oscillators[k];
        Kept& kept = s.oscillators[k];
        kept.drift = osc.drift;
        kept.driftChaos = osc.driftChaos;
        kept.jitterChaos = osc.jitterChaos;
        kept.readPosition = osc.readPosition;
        if (osc.inUse)
            for (int32_t v = 0; v < osc.voiceCount; ++v)
                if (Runs(osc, v))
                    kept.voices[v] = osc.voices[v];
    }
    s.age = 0;
}

void RestingOscillators::Begin(ZephonEngine& e)
{
    Keep(e, Newer());
    Newer().ringsAsKept = true;
    hasOlder_ = false;
    active_ = true;
}

void RestingOscillators::Advance(ZephonEngine& e)
{
    if (!active_)
        return;
    if (Newer().age >= kReplayBlocks) {
        newer_ = 1 - newer_;
        hasOlder_ = true;
        Keep(e, Newer());
        Newer().ringsAsKept = false;
    }
    for (Oscillator& osc : e.modules.oscillators) {
        if (!osc.inUse) {
            osc.ProcessBlock();
            continue;
        }
        for (int32_t v = 0; v < osc.voiceCount; ++v) {
            if (!Runs(osc, v))
                continue;
            const OscillatorVoice& o = osc.voices[v];
            osc.sineOn = o.uses[kOscSine] ? 1 : 0;
            osc.triangleOn = 0;
            osc.squareOn = o.uses[kOscSquare] ? 1 : 0;
            osc.machineOn = (o.uses[kOscSaw] || o.uses[kOscSquare] || o.edge != 0) ? 1 : 0;
            AdvanceVoice(osc, v);
        }
        osc.readPosition = (osc.readPosition + osc.block) & kMask;
    }
    AdvanceFilter(e.modules.filter);
    ++states_[0].age;
    ++states_[1].age;
}

void RestingOscillators::Replay(ZephonEngine& e)
{
    if (!active_)
        return;
    active_ = false;
    // A state kept at least the replay's length back, or the one whose
    // rings have not moved since.
    const State& from = Newer().age >= kReplayBlocks || Newer().ringsAsKept || !hasOlder_ ? Newer() : Older();
    for (int32_t k = 0; k < 3; ++k) {
        Oscillator& osc = e.modules.oscillators[k];
        if (!osc.inUse)
            continue;
        const Kept& kept = from.oscillators[k];
        osc.drift = kept.drift;
        osc.driftChaos = kept.driftChaos;
        osc.jitterChaos = kept.jitterChaos;
        osc.readPosition = kept.readPosition;
        for (int32_t v = 0; v < osc.voiceCount; ++v) {
            if (!Runs(osc, v))
                continue;
            osc.voices[v] = kept.voices[v];
            if (!from.ringsAsKept) {
                // What the steps before the kept state left in the rings is
                // read before the replay's last blocks.
                std::memset(osc.rings + static_cast<size_t>(v) * 4 * Oscillator::kRing, 0,
                            sizeof(float) * 4 * Oscillator::kRing);
                int32_t* ticks = osc.tickRings + static_cast<size_t>(v) * Oscillator::kRing;
                for (int32_t i = 0; i < Oscillator::kRing; ++i)
                    ticks[i] = kNoTick;
            }
        }
    }
    // The filter's windows take the replayed outputs; its drift has moved
    // with every skipped block already.
    MultimodeFilter& f = e.modules.filter;
    const double chaos = f.chaos;
    const float drift = f.drift;
    float kicks[kVoices];
    for (int32_t v = 0; v < kVoices; ++v)
        kicks[v] = f.voices[v].kick;
    for (int32_t b = 0; b < from.age; ++b) {
        for (Oscillator& osc : e.modules.oscillators)
            if (osc.inUse)
                osc.ProcessBlock();
        f.ProcessBlock();
    }
    f.chaos = chaos;
    f.drift = drift;
    for (int32_t v = 0; v < kVoices; ++v)
        f.voices[v].kick = kicks[v];
}

} // namespace Norvane::Zephon
