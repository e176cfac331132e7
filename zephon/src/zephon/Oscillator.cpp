/*
 * Renders each voice's saw, square, triangle, sine and sync ticks ahead of time into rings, then
 * copies one block per call to the output ports. A phase machine runs each cycle down from 0.5 to
 * -0.5; when an edge is ready, ApplyEdge adds a tabulated step shape around it, steps back some
 * samples and lets RenderVoice render them again. RunBlock picks the voices, RunVoice sets the
 * switches for one voice, RenderVoice fills the rings and WriteOutputs empties them. Switches,
 * modulation buffer, render position and chaos states are shared by the voices, so voices run one
 * at a time, and only after Prepare has succeeded.
 */
#include "zephon/Oscillator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Norvane::Zephon {

namespace {

constexpr int32_t kSineSize = 8192;

// sin(2 pi i / 8192) with a guard entry equal to the first.
const float* SineTable()
{
    // Built once, on the first call, and shared by every oscillator that was given no table of its
    // own.
    static const float* table = [] {
        static float t[kSineSize + 1];
        for (int32_t i = 0; i < kSineSize; ++i)
            t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / kSineSize));
        t[kSineSize] = t[0];
        return t;
    }();
    return table;
}

void FillTicks(int32_t* p, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        p[i] = kNoTick;
}

} // namespace

int32_t Oscillator::instances = 0;

Oscillator::Oscillator()
{
    ++instances;
}

Oscillator::~Oscillator()
{
    Free();
    if (instances > 0)
        --instances;
}

// A null argument leaves the table in use as it is. The tables are borrowed, so they must outlive
// the oscillator, and the sine table needs 8193 entries because RenderVoice interpolates towards
// entry i + 1.
void Oscillator::UseTables(const float* sine, const Legacy::ExpTableView* exp16View)
{
    if (sine)
        sineTable = sine;
    if (exp16View && exp16View->table)
        exp16 = exp16View;
}

// One step of the logistic map, kept in x: with r = 1, 0.2 becomes 0.64. Zero maps to zero for
// good, and with r = 1 a value of 1 falls to zero, so the callers put x back inside the range when
// it comes too near an end.
double Oscillator::Chaos(double& x, double r)
{
    x = 4.0 * r * x * (1.0 - x);
    return x;
}

// The 32-bit bound takes over from 0.0107 Hz once the tick rate passes about 22.98 million ticks
// per second.
float Oscillator::LowestFrequency() const
{
    const float lowest = tickRate / 2147483647.0f;
    return lowest > 0.0107f ? lowest : 0.0107f;
}

// Returns 0 on success and 1 when memory runs out, with everything freed again. It may be called
// repeatedly, but each call puts the voices back to their defaults, use counts and attached inputs
// included, so outputs must be acquired and inputs attached anew.
int32_t Oscillator::Prepare(int32_t count, int32_t oscillatorNumber)
{
    Free();
    if (!sineTable)
        sineTable = SineTable();
    if (!exp16)
        exp16 = &Legacy::Exp16View();
    number = oscillatorNumber;
    voiceCount = count < 1 ? 1 : (count > kVoices ? kVoices : count);
    block = 44;
    step = &Legacy::SelectStepTable(44100.0f);
    // An edge takes back quarter + 1 samples, so near the start of a block rendering returns that
    // far into the previous one and still needs its modulation.
    history = step->quarter + 1;
    length = history + block;
    // ApplyEdge also adds to entries behind the write position, and these must not have been
    // copied out yet. With a block of 44, a table of 60 taps gives 60 + 88 = 148 samples, one of
    // 24 taps gives 88.
    latency = block < step->taps ? step->taps + 2 * block : 2 * block;
    const size_t voices4 = static_cast<size_t>(kVoices) * 4;
    rings = static_cast<float*>(std::calloc(voices4 * kRing, sizeof(float)));
    tickRings = static_cast<int32_t*>(std::calloc(static_cast<size_t>(kVoices) * kRing, sizeof(int32_t)));
    buffers = static_cast<float*>(std::calloc(voices4 * static_cast<size_t>(length), sizeof(float)));
    syncBuffers = static_cast<int32_t*>(std::calloc(static_cast<size_t>(kVoices) * length, sizeof(int32_t)));
    modulation = static_cast<float*>(std::calloc(static_cast<size_t>(length), sizeof(float)));
    if (!rings || !tickRings || !buffers || !syncBuffers || !modulation) {
        Free();
        return 1;
    }
    FillTicks(tickRings, kVoices * kRing);
    FillTicks(syncBuffers, kVoices * length);
    for (int32_t v = 0; v < kVoices; ++v) {
        for (int32_t w = 0; w < 4; ++w) {
            SignalPort& p = outputs[w][v];
            p.constant = 0;
            p.shared = 0;
            // The port points past the history, so data[-history] to data[block - 1] are valid
            // indices.
            p.data = Buffer(v, w) + history;
            p.history = history;
            p.block = block;
        }
        SyncPort& s = syncOutputs[v];
        s.port = SignalPort{};
        s.port.history = history;
        s.port.block = block;
        s.port.kind = Tessaly::kPortSync;
        s.ticks = SyncBuffer(v) + history;
        s.frequency = 1.0f;
        s.period = 1.0f;
        voices[v] = OscillatorVoice{};
        voices[v].triangle = Legacy::Oscillator::TriangleState{};
    }
    fmAmount[0] = fmAmount[1] = fmAmount[2] = fmAmount[3] = 1.0f;
    pwmAmount = 1.0f;
    lfoMode = 0;
    sawPolarity = 0.0f;
    readPosition = 0;
    inUse = wasInUse = useCount = 0;
    // The oscillator's number seeds both chaos states, so that oscillators with different numbers
    // wander differently. A seed of 0 stays at 0 in Chaos and is replaced with 1e-6 at its first
    // use.
    jitterChaos = 0.01 * number;
    driftChaos = 0.2 * number;
    drift = 0.0f;
    driftSmoothing = 0.000002f;
    driftAmount = 1.0f;
    SetSampleRate(44100.0f);
    return 0;
}

// The pointers are nulled so that a second call does no harm, and because the other methods take a
// null `rings` to mean that nothing is prepared. Port data points into `buffers`, so no port may
// be read after this.
void Oscillator::Free()
{
    std::free(rings);
    std::free(tickRings);
    std::free(buffers);
    std::free(syncBuffers);
    std::free(modulation);
    rings = nullptr;
    tickRings = nullptr;
    buffers = nullptr;
    syncBuffers = nullptr;
    modulation = nullptr;
}

// A rate that is zero, negative or not a number is ignored. The step table follows the rate, and
// with it the ticks per second in which periods, pulses and edge positions are counted.
void Oscillator::SetSampleRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    inverseRate = 1.0f / rate;
    step = &Legacy::SelectStepTable(rate);
    tickRate = static_cast<float>(step->oversampling) * rate;
    triangleGainCoefficient = Tessaly::SmoothingCoefficient(samplesPerMs, 0.3f);
    lfoFadeCoefficient = Tessaly::SmoothingCoefficient(samplesPerMs, 2.0f);
    widthCoefficient = Tessaly::SmoothingCoefficient(samplesPerMs, 10.0f);
}

// Empties sound and ticks but leaves the voices' phases and use counts, so a running voice goes on
// from where it is.
void Oscillator::Clear()
{
    if (!rings)
        return;
    std::memset(rings, 0, sizeof(float) * static_cast<size_t>(kVoices) * 4 * kRing);
    std::memset(buffers, 0, sizeof(float) * static_cast<size_t>(kVoices) * 4 * length);
    FillTicks(tickRings, kVoices * kRing);
    FillTicks(syncBuffers, kVoices * length);
    sampleIndex = 0;
}

// Each code reads just its own fields of r; an unknown code changes nothing, and the result is 0
// in every case.
int32_t Oscillator::Command(const OscillatorCommand& r, int32_t code)
{
    switch (code) {
    case kOscVoiceCount:
        voiceCount = r.voiceCount < 1 ? 1 : (r.voiceCount > kVoices ? kVoices : r.voiceCount);
        // RunBlock no longer visits voices past the new count, so their ports are emptied here or
        // they would repeat their last block.
        for (int32_t v = voiceCount; v < kVoices; ++v) {
            if (buffers)
                std::memset(Buffer(v, 0), 0, sizeof(float) * 4 * static_cast<size_t>(length));
            if (syncBuffers)
                FillTicks(SyncBuffer(v), length);
            voices[v].gate = Tessaly::kGateSilent;
        }
        break;
    case kOscVoiceSettings: {
        // An index out of range goes to the nearest voice in use: with 8 voices in use, 12
        // addresses voice 7.
        const int32_t v = r.voice < 0 ? 0 : (r.voice >= voiceCount ? voiceCount - 1 : r.voice);
        OscillatorVoice& o = voices[v];
        o.baseFrequency = r.frequency;
        o.widthSetting = r.width;
        // Only a request: TickVoice takes it over once no edge is pending, so the mode can't
        // change halfway through an edge.
        o.syncRequested = r.syncMode;
        for (int32_t w = 0; w < 4; ++w)
            outputs[w][v].constant = r.lfo == 1 ? 1 : 0;
        break;
    }
    case kOscGate: {
        const int32_t v = r.voice < 0 ? 0 : (r.voice >= voiceCount ? voiceCount - 1 : r.voice);
        voices[v].gate = r.gateState;
        break;
    }
    case kOscFmAmounts:
        for (int32_t i = 0; i < 4; ++i)
            fmAmount[i] = r.fm[i];
        break;
    case kOscPwmAmount:
        pwmAmount = r.pwm;
        break;
    case kOscMode:
        // Both triangle paths in WriteOutputs work on the same state, so a change of mode takes
        // its gain back to zero. Sending the same mode again leaves the gain alone.
        if (r.lfoMode != lfoMode) {
            lfoMode = r.lfoMode;
            for (int32_t v = 0; v < kVoices; ++v)
                voices[v].triangle.gain = 0.0f;
        }
        if (r.sawPolarity != sawPolarity)
            sawPolarity = r.sawPolarity;
        break;
    case kOscDrift:
        driftAmount = r.driftAmount;
        driftSmoothing = r.driftSmoothing;
        break;
    default:
        break;
    }
    return 0;
}

// Counts one more reader and returns the port, or null for a bad index or before Prepare. Each
// success needs its own ReleaseOutput, since the counts decide what RunVoice renders. The port
// stays the oscillator's property.
const SignalPort* Oscillator::AcquireOutput(int32_t which, int32_t v)
{
    if (which < 0 || which >= kOscOutputs || v < 0 || v >= kVoices || !rings)
        return nullptr;
    OscillatorVoice& o = voices[v];
    ++o.uses[which];
    ++useCount;
    inUse = wasInUse = 1;
    const int32_t wasStarted = o.started;
    // With reset set, the width jumps to its target and the phase goes to the voice's start phase.
    // This holds for a voice already running too: a new reader restarts its cycle, while its write
    // position stays.
    o.reset = 1;
    TickVoice(v);
    UpdateVoiceCoefficients(v);
    if (!wasStarted) {
        // A voice that has not rendered yet starts with its first block,
        // where the outputs in use set up its whole phase machine.
        o.reset = 1;
        o.started = 0;
    }
    return which == kOscSync ? &syncOutputs[v].port : &outputs[which][v];
}

// A release without a matching acquire is ignored, so the counts don't go below zero.
void Oscillator::ReleaseOutput(int32_t which, int32_t v)
{
    if (which < 0 || which >= kOscOutputs || v < 0 || v >= kVoices)
        return;
    OscillatorVoice& o = voices[v];
    if (o.uses[which] > 0) {
        --o.uses[which];
        if (useCount > 0)
            --useCount;
        // A sync output nobody reads carries no event.
        if (which == kOscSync && o.uses[which] == 0 && syncBuffers)
            FillTicks(SyncBuffer(v), length);
    }
    // `wasInUse` stays set, which makes the next RunBlock empty the ports once before it goes
    // idle.
    if (useCount == 0)
        inUse = 0;
}

// Attaches a sync source to voice v, or detaches it when source is null. False means a bad voice
// index or a port of another kind, and the old source then stays. The source is borrowed and must
// be detached before it goes away; RenderVoice also writes marks into its ticks.
bool Oscillator::AttachSync(int32_t v, SyncPort* source)
{
    if (v < 0 || v >= kVoices)
        return false;
    if (!source) {
        OscillatorVoice& o = voices[v];
        // Edge 2 is one that came from the source and still waits to be applied, so it goes with
        // the source. Edge 1 is the voice's own and stays.
        if (o.edge == 2) {
            o.edge = 0;
            o.delay = 0;
        }
        o.sync = nullptr;
        return true;
    }
    if (source->port.kind != Tessaly::kPortSync)
        return false;
    voices[v].sync = source;
    return true;
}

// Sums the voice's frequency modulation into the one shared buffer and reads its pulse-width
// input. TickVoice relies on the result, so this has to run for the same voice just before its
// samples are rendered.
void Oscillator::GatherModulation(int32_t v)
{
    OscillatorVoice& o = voices[v];
    const SignalPort* active[4] = {};
    float amount[4] = {};
    int32_t n = 0;
    bool constant = true;
    for (int32_t i = 0; i < 4; ++i) {
        if (!o.fm[i] || fmAmount[i] == 0.0f)
            continue;
        // A shared port on voice 0 stands for all voices, but only for voices that have something
        // attached to this input.
        const SignalPort* p = (voices[0].fm[i] && voices[0].fm[i]->shared) ? voices[0].fm[i] : o.fm[i];
        if (!p->data)
            break;
        active[n] = p;
        amount[n] = fmAmount[i];
        if (!p->constant)
            constant = false;
        ++n;
    }
    if (n == 0) {
        // Cleared only on the change from modulated to unmodulated; after that the buffer is
        // already zero.
        if (modulationHeld)
            std::memset(modulation, 0, sizeof(float) * static_cast<size_t>(length));
        modulationHeld = 0;
        modulationConstant = 1;
    } else {
        modulationHeld = 1;
        modulationConstant = constant ? 1 : 0;
        float* m = modulation + history;
        // Only m[0] is written for constant inputs, and TickVoice reads no other entry while
        // `modulationConstant` is set.
        if (constant) {
            float s = 0.0f;
            for (int32_t i = 0; i < n; ++i)
                s += amount[i] * active[i]->data[0];
            m[0] = s;
        } else {
            for (int32_t j = -history; j < block; ++j) {
                float s = 0.0f;
                for (int32_t i = 0; i < n; ++i) {
                    const SignalPort* p = active[i];
                    // A constant port counts by its first value only. A port with a shorter
                    // history than ours repeats its oldest sample for the samples before it.
                    const int32_t at = p->constant ? 0 : (j < -p->history ? -p->history : j);
                    s += amount[i] * p->data[at];
                }
                m[j] = s;
            }
        }
    }
    pwmValue = 0.0f;
    if (o.pwm && pwmAmount != 0.0f) {
        const SignalPort* p = (voices[0].pwm && voices[0].pwm->shared) ? voices[0].pwm : o.pwm;
        if (p->data)
            pwmValue = pwmAmount * p->data[0];
    }
}

// Moves width and frequency on by one sample and returns 1 while it must be called again for the
// next one: the width is still gliding, or the modulation changes from sample to sample. On 0,
// RenderVoice leaves it out for the rest of the block.
int32_t Oscillator::TickVoice(int32_t v)
{
    OscillatorVoice& o = voices[v];
    int32_t again = 0;
    float target = o.widthSetting + pwmValue;
    target = target < 0.0f ? 0.0f : (target > 0.95f ? 0.95f : target);
    // A value that is not a number passes both limits above, as every comparison with it fails,
    // and is caught here.
    if (!(target == target))
        target = 0.0f;
    float p = o.smoothedWidth;
    p -= (p - target) * widthCoefficient;
    // Keeps the glide out of denormal numbers, which are slow to compute with.
    if (std::fabs(p) < 1e-37f)
        p = 0.0f;
    if (o.reset || std::fabs(p - target) <= 0.001f)
        p = target;
    else
        again = 1;
    o.smoothedWidth = p;

    float f = o.baseFrequency;
    if (modulationHeld) {
        const float* m = modulation + history;
        if (modulationConstant) {
            if (m[0] != 0.0f) {
                // The exponential is looked up again only when the input's bits differ. Comparing
                // bits lets even a value that is not a number match itself, which == would refuse.
                if (!o.factorKept || std::memcmp(&o.factorInput, &m[0], sizeof(float)) != 0) {
                    o.factorInput = m[0];
                    o.factor = Legacy::LookupExp16(*exp16, m[0]);
                    o.factorKept = 1;
                }
                f *= o.factor;
            }
        } else {
            // After an edge has taken samples back, `sampleIndex` can be negative and reads the
            // modulation of the previous block.
            int32_t at = sampleIndex < -history ? -history : (sampleIndex >= block ? block - 1 : sampleIndex);
            f *= Legacy::LookupExp16(*exp16, m[at]);
            again = 1;
        }
    }
    // The period in ticks must fit 32 bits: at high rates the lowest
    // frequency rises above the circuit's 0.0107 Hz.
    const float lowest = LowestFrequency();
    // Written as a negated test so that a frequency that is not a number also becomes the lowest
    // one.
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
    // Without a pending edge a new frequency acts at once, as the phase is a fraction of the
    // period and stays valid. A new width is only marked here and taken over at the next rise, so
    // a pulse under way keeps its length. While an edge is pending, ApplyEdge takes over the
    // frequency instead.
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
            UpdateVoiceCoefficients(v);
        }
    }
    return again;
}

// Derives the step sizes and thresholds from the frequency, period and width now in force, for
// just the parts the switches turn on. If reset is set, it also places the voice at its start
// phase and clears the flag.
void Oscillator::UpdateVoiceCoefficients(int32_t v)
{
    OscillatorVoice& o = voices[v];
    const double f = o.frequency;
    const double rate = sampleRate;
    const int32_t os = step->oversampling;
    if (triangleOn) {
        // At width 0.5 the power is 1 and the gain target 4; at width 0 it is 4 times the square
        // root of 6, about 9.8.
        const double a = 4.0 * std::pow(6.0, 0.5 - o.width);
        o.triangle.gainTarget = static_cast<float>(a);
        o.trackerCoefficient = static_cast<float>(std::pow(10.0, -f * std::pow(6.0, 0.5 - o.width) / rate));
    }
    if (machineOn) {
        // The period is rounded to whole ticks and held between one sample and the 32-bit limit.
        // With 32 ticks per sample at 44100 Hz, 441 Hz gives 3200 ticks and a phase step of 0.01.
        double ticks = std::floor(static_cast<double>(o.period) * tickRate + 0.5);
        if (ticks > 2147483647.0)
            ticks = 2147483647.0;
        if (ticks < os)
            ticks = os;
        o.periodTicks = static_cast<int32_t>(ticks);
        o.inversePeriod = 1.0 / ticks;
        o.phaseStep = os * o.inversePeriod;
        // Half a step is added so that an edge falls due at the sample nearest to it, not at the
        // first one after it. With a step of 0.01 the cycle ends at -0.495 instead of -0.5.
        o.lowThreshold = o.phaseStep * 0.5 - 0.5;
        o.pulseTicks = static_cast<int32_t>(std::floor(ticks * o.width + 0.5));
        // With 3200 ticks and width 0.25 the pulse lasts 800 ticks, and the fall is due at 0.5 -
        // 0.25 + 0.005 = 0.255.
        o.highThreshold = 0.5 - o.pulseTicks * o.inversePeriod + o.phaseStep * 0.5;
        o.keptPeriod = o.period;
        o.keptWidth = o.width;
        o.keptTickRate = tickRate;
        o.keptOversampling = os;
        if (triangleOn) {
            // For 441 Hz at 44100 Hz: 0.005 - 1 = -0.995, squared 0.990025.
            const double l = f / (2.0 * rate) - 1.0;
            o.integratorCoefficient = static_cast<float>(l * l);
        }
    }
    if (sineOn)
        o.sineStep = static_cast<float>(kSineSize * f / rate);
    // The slow triangle climbs from -0.5 to 0.5 during the pulse and falls back over the rest of
    // the period. It is worked out from the tick count here, so a change of period or width leaves
    // it in step with the square. A pulse of no length only falls.
    if (lfoMode) {
        const int32_t w = o.pulseTicks, p = o.periodTicks;
        o.riseStep = w > 0 ? static_cast<float>(os) / w : 0.0f;
        o.fallStep = w > 0 ? static_cast<float>(os) / (p - w > 0 ? p - w : 1) : static_cast<float>(os) / p;
        o.lfoTriangle = o.squareHigh ? o.ticks * o.riseStep / os - 0.5f : 0.5f - (o.ticks - w) * o.fallStep / os;
    }
    if (o.reset) {
        o.started = 1;
        o.reset = 0;
        // Voice 0 starts 0.618 into its cycle, at phase -0.118; voice 1 starts 0.236 into it, at
        // 0.264.
        o.phase = 0.5 - StartPhase(v);
        if (o.phase >= o.highThreshold) {
            o.squareHigh = 1;
            o.squareLevel = 0.5f;
        } else {
            o.squareHigh = 0;
            o.squareLevel = -0.5f;
        }
        o.sinePhase = 0.0f;
        o.sineHold = -1;
        if (machineOn)
            o.ticks = static_cast<int32_t>(std::floor((0.5 - o.phase) * o.periodTicks + 0.5));
    }
}

// Applies a step to the voice at the current sample: adds its shape to the rings, moves phase and
// square level, then goes back `steps` samples. The caller must raise its sample count by the same
// number, or the block ends short. tickOffset turns the cycle's ticks into ticks since the edge;
// tableOffset aligns these with the table. Without kRings the state, chaos included, moves alike
// and only the rings are left alone.
template <bool kRings>
void Oscillator::ApplyEdge(int32_t v, int32_t steps, int32_t tickOffset, float sawStep, float squareStep,
                           int32_t tableOffset, bool cycleStart)
{
    OscillatorVoice& o = voices[v];
    const Legacy::StepTable& t = *step;
    const int32_t os = t.oversampling;
    if (!lfoMode) {
        double x = Chaos(jitterChaos, 0.98);
        if (x < 1e-11)
            x = jitterChaos = 1e-6;
        const float f = o.frequency;
        // The jitter shrinks as the pitch rises: at most 0.98 x 0.006 = 0.00588 of a cycle below
        // 32 Hz, and none from 1500 Hz on.
        const double scale = f < 32.0f ? 0.006 : f < 65.0f ? 0.003 : f < 130.0f ? 0.002 : f < 1000.0f ? 0.0005
                                                                      : f < 1500.0f ? 0.0001
                                                                                    : 0.0;
        const float j = static_cast<float>(x * scale);
        // With jitters of 0.003 and then 0.001 the steps are 0.997 and 1.002 (starting from no
        // jitter): their sum is 2 less the last jitter alone, so the error doesn't grow. A sync
        // step is no regular cycle start and takes the other branch.
        if (cycleStart && sawStep == 1.0f) {
            // A regular cycle start: this cycle is shortened by j and gives
            // back the last cycle's shortening, so the jitter moves edges
            // without raising the pitch.
            sawStep = 1.0f - j + o.lastJitter;
        } else {
            sawStep *= 1.0f - j;
        }
        if (cycleStart)
            o.lastJitter = j;
        // The pulse levels are anchored (a rise ends j below the top, a fall
        // at the bottom), so the jittered steps never add up to a wandering
        // offset.
        if (squareStep > 0.0f)
            squareStep = 0.5f - j - o.squareLevel;
        else if (squareStep < 0.0f)
            squareStep = -0.5f - o.squareLevel;
    }
    // The sine has already passed the samples about to be rendered again. It waits until rendering
    // is back at this position, or it would advance twice over them.
    o.sineHold = position;
    // For a rise tickOffset is the whole period, so d is how far the edge lies behind this sample.
    // For a fall it is 0, and the pulse length is taken off through tableOffset.
    const int32_t d = static_cast<int32_t>(std::floor(o.periodTicks * (0.5 - o.phase) + 0.5)) - tickOffset;
    o.ticks = d;
    auto place = [&](float* b, float g) {
        int32_t i = d - os + tableOffset;
        if (i > t.length - 1)
            i = t.length - 1;
        int32_t p = (position - 1) & (kRing - 1);
        // Neighbouring samples read the table one oversampling factor apart, so the edge's place
        // between two samples selects which entries are used. Samples before this one get g times
        // the table.
        while (i > 0) {
            b[p] += g * t.values[i];
            i -= os;
            p = (p - 1) & (kRing - 1);
        }
        i = d + tableOffset;
        if (i < 0)
            i = 0;
        p = position;
        // From this sample on the phase itself already contains the step g, so only the difference
        // between the table and the full step is added.
        while (i < t.length) {
            b[p] += g * t.values[i] - g;
            i += os;
            p = (p + 1) & (kRing - 1);
        }
    };
    float* saw = Ring(v, 0);
    float* square = Ring(v, 1);
    if constexpr (kRings) {
        if (!cycleStart) {
            if (squareOn)
                place(square, squareStep);
        } else {
            place(saw, sawStep);
            if (squareOn && squareStep != 0.0f)
                place(square, squareStep);
        }
    }
    o.phase += sawStep;
    o.edge = 0;
    o.squareLevel += squareStep;

    int32_t* tick = TickRing(v);
    // The samples rendered since the edge was due are taken back; the
    // caller renders them again after it.
    for (int32_t k = 0; k < steps; ++k) {
        o.phase = static_cast<float>(o.phase + o.phaseStep);
        o.ticks -= os;
        position = previous;
        previous = (previous - 1) & (kRing - 1);
        if constexpr (kRings) {
            // The phase already includes the step here, which joins the two halves of the shape.
            // For a step of 1, a sample of -0.4 loses 0.6, leaving -1.0; rendering it again at the
            // same period adds 0.6 and restores -0.4, and the table's share lies on top.
            saw[position] -= static_cast<float>(o.phase);
            tick[position] = o.ticks;
            square[position] -= o.squareLevel;
        }
        --sampleIndex;
    }
    // `squareHigh` is set by the caller before a rise, so the width changes only there and the
    // coming pulse has the new length from its start. A waiting frequency is taken over along with
    // it.
    if (o.squareHigh && o.widthPending) {
        o.widthPending = 0;
        o.frequencyPending = 0;
        o.width = o.smoothedWidth;
        o.period = 1.0f / o.frequency;
        UpdateVoiceCoefficients(v);
    }
    if (o.frequencyPending) {
        o.frequencyPending = 0;
        o.period = 1.0f / o.frequency;
        UpdateVoiceCoefficients(v);
    }
}

// Renders whole blocks until the voice is at least `latency` samples ahead of the read position. A
// fresh voice needs several rounds, a running one as many as the last block used up. The switches
// must have been set by RunVoice for this voice.
template <bool kRings> void Oscillator::RenderVoice(int32_t v)
{
    OscillatorVoice& o = voices[v];
    const int32_t os = step->oversampling;
    const int32_t kq = step->quarter;
    float* saw = Ring(v, 0);
    float* square = Ring(v, 1);
    float* tri = Ring(v, 2);
    float* sine = Ring(v, 3);
    int32_t* tick = TickRing(v);
    while (((o.writePosition - readPosition) & (kRing - 1)) < latency) {
        position = o.writePosition;
        previous = (position - 1) & (kRing - 1);
        sampleIndex = 0;

        double x = Chaos(driftChaos, 1.0);
        if (x < 1e-12)
            x = driftChaos = 1e-6;
        else if (x > 0.9999999999999)
            x = driftChaos = 0.999999;
        // One step per rendered block of any voice, towards a random target between -1 and 1, so
        // all voices share the same slow wander.
        drift = static_cast<float>(drift - (drift - (1.0 - 2.0 * x)) * driftSmoothing);
        const float base = o.baseFrequency;
        // Detuned for this block only and put back at its end, otherwise the drift would pile up:
        // a drift of 0.001 at amount 1 turns 440 Hz into 440.44 Hz.
        o.baseFrequency = base * (1.0f + drift * driftAmount);

        GatherModulation(v);
        // Without rings, a voice that gives neither triangle nor sine keeps
        // its phase machine's coefficients while their period, width and
        // tick rate stand: only its edges change the period.
        const bool kept = !kRings && machineOn && !triangleOn && !sineOn && !lfoMode && !o.reset &&
                          o.keptOversampling == os && o.keptPeriod == o.period && o.keptWidth == o.width &&
                          o.keptTickRate == tickRate;
        if (!kept)
            UpdateVoiceCoefficients(v);
        int32_t again = 1;
        for (int32_t n = block; n > 0; --n) {
            if constexpr (!kRings) {
                // Without rings, the samples before the next edge (or the
                // phase's wrap) only step the phase machine: they run in a
                // tight loop, as the body below would step them.
                if (!again && machineOn && o.edge != 2 && !(o.syncMode > 0 && o.sync && o.sync->ticks) &&
                    !(triangleOn && lfoMode) && !sineOn) {
                    double phase = o.phase;
                    int32_t ticks = o.ticks;
                    const double phaseStep = o.phaseStep;
                    const double threshold = o.squareHigh ? o.highThreshold : o.lowThreshold;
                    int32_t k = 0;
                    while (k < n) {
                        const double next = phase - phaseStep;
                        // Stops before the sample on which an edge falls due; the body below
                        // handles that one. While an edge is already pending, this stops at once.
                        if (next < -100.0 || next <= threshold)
                            break;
                        phase = next;
                        ticks += os;
                        ++k;
                    }
                    if (k > 0) {
                        o.phase = phase;
                        o.ticks = ticks;
                        sampleIndex += k;
                        previous = (position + k - 1) & (kRing - 1);
                        position = (position + k) & (kRing - 1);
                        n -= k;
                        if (n == 0)
                            break;
                    }
                }
            }
            if (again)
                again = TickVoice(v);
            if (machineOn) {
                o.ticks += os;
                o.phase -= o.phaseStep;
                // A phase this far out has run away; the voice is set down in the middle of its
                // cycle.
                if (o.phase < -100.0) {
                    o.phase = 0.0;
                    o.squareHigh = o.highThreshold <= 0.0 ? 1 : 0;
                    o.squareLevel = o.squareHigh ? 0.5f : -0.5f;
                    o.sinePhase = 0.0f;
                    o.sineHold = -1;
                    o.ticks = static_cast<int32_t>(std::floor(o.periodTicks * (0.5 - o.phase) + 0.5));
                }
                int32_t cur = 0;
                if (o.syncMode > 0 && o.sync && o.sync->ticks) {
                    SyncPort* s = o.sync;
                    const int32_t lo = -s->port.history;
                    // Kept one above the oldest entry, because the entry before it is read as
                    // well.
                    const int32_t at = sampleIndex < lo + 1 ? lo + 1 : (sampleIndex >= block ? block - 1 : sampleIndex);
                    cur = s->ticks[at];
                    const int32_t prev = s->ticks[at - 1];
                    // A quarter of the source's period in ticks. A drop by more than this to a
                    // count below it marks the start of a new source cycle; smaller steps back
                    // don't count.
                    const int32_t q = static_cast<int32_t>(std::floor(s->period * tickRate * 0.25f + 0.5f));
                    if (prev != kNoTick && cur != kNoTick && prev - cur > q && cur < q && cur > -30 * os &&
                        o.edge != 1) {
                        // Marks this start as used. Once the edge is applied the same samples are
                        // rendered again, and without the mark they would trigger it a second
                        // time.
                        s->ticks[at - 1] = kNoTick;
                        // Mode 2 follows the source only in the last quarter of the voice's own
                        // cycle: with a period of 3200 ticks, a start at tick 2400 or earlier is
                        // passed over.
                        if (!(o.syncMode == 2 && o.ticks <= 0.75 * o.periodTicks)) {
                            o.edge = 2;
                            o.delay = 1;
                            // The phase at the moment the source restarted, `cur` ticks ago. At
                            // phase 0.1 with 320 of 3200 ticks gone it was 0.2, so the step back
                            // up to 0.5 is 0.3.
                            o.syncPhase = static_cast<double>(cur) / o.periodTicks + o.phase;
                        }
                    }
                } else if (o.edge == 2) {
                    o.edge = 0;
                    o.delay = 0;
                }
                if (o.delay > 0 && o.edge == 2) {
                    ++o.delay;
                    if (cur > (kq + 1) * os || cur == kNoTick)
                        cur = 0;
                    if (o.delay > kq + 1) {
                        // A square that is already high gets no step, only a new pulse length
                        // counted from here.
                        const float sq = o.squareHigh ? 0.0f : 1.0f;
                        o.squareHigh = 1;
                        o.delay = 0;
                        ApplyEdge<kRings>(v, kq + 1, o.ticks - cur, static_cast<float>(0.5 - o.syncPhase), sq,
                                          step->centre, true);
                        n += kq + 1;
                    }
                } else if (o.edge != 2 && o.phase <= (o.squareHigh ? o.highThreshold : o.lowThreshold)) {
                    // The voice's own edge is due but waits `quarter` samples. Meanwhile edge 1
                    // keeps a sync start from being accepted.
                    ++o.delay;
                    o.edge = 1;
                    if (o.delay > kq) {
                        o.delay = 0;
                        if (!o.squareHigh) {
                            o.squareHigh = 1;
                            ApplyEdge<kRings>(v, kq + 1, o.periodTicks, 1.0f, 1.0f, step->centre, true);
                        } else {
                            o.squareHigh = 0;
                            ApplyEdge<kRings>(v, kq + 1, 0, 0.0f, -1.0f, step->centre - o.pulseTicks, false);
                        }
                        // The samples taken back are due again, so the block still ends at its
                        // planned position.
                        n += kq + 1;
                    }
                }
                if constexpr (kRings) {
                    saw[position] += static_cast<float>(o.phase);
                    square[position] += o.squareLevel;
                    tick[position] = o.ticks;
                }
            }
            if (triangleOn && lfoMode) {
                o.lfoTriangle += o.squareHigh ? o.riseStep : -o.fallStep;
                if constexpr (kRings)
                    tri[position] = o.lfoTriangle;
            }
            if (sineOn && (o.sineHold == -1 || o.sineHold == position)) {
                o.sinePhase += o.sineStep;
                // Wrapping above 8191 keeps i + 1 within the table. A phase of 8191.5 becomes
                // -0.5, which truncates to entry 0 and runs the first segment backwards through
                // zero.
                while (o.sinePhase > 8191.0f)
                    o.sinePhase -= 8192.0f;
                if constexpr (kRings) {
                    const int32_t i = static_cast<int32_t>(o.sinePhase);
                    const float u = o.sinePhase - static_cast<float>(i);
                    sine[position] = sineTable[i] + u * (sineTable[i + 1] - sineTable[i]);
                }
                if (o.sineHold == position)
                    o.sineHold = -1;
            }
            ++sampleIndex;
            previous = position;
            position = (position + 1) & (kRing - 1);
        }
        o.writePosition = position;
        o.baseFrequency = base;
    }
}

// Copies one block from the rings to the ports that have readers, then clears the entries no
// longer needed. The audio triangle is made from the square's ring, the slow one has a ring of its
// own.
void Oscillator::WriteOutputs(int32_t v)
{
    OscillatorVoice& o = voices[v];
    Legacy::Oscillator::RingView view;
    view.mask = kRing - 1;
    view.read = readPosition;
    view.latency = latency;
    auto port = [&](int32_t w) {
        Legacy::Oscillator::PortView p;
        p.data = outputs[w][v].data;
        p.history = history;
        p.block = block;
        return p;
    };
    const int32_t behind = (readPosition - latency) & (kRing - 1);
    if (o.uses[kOscSquare]) {
        view.ring = Ring(v, 1);
        Legacy::Oscillator::CopySquare(view, port(kOscSquare));
    }
    if (o.uses[kOscSaw]) {
        float* out = outputs[kOscSaw][v].data;
        Tessaly::MoveHistory(out, history, block);
        const float* ring = Ring(v, 0);
        const float sign = sawPolarity == 0.0f ? -1.0f : 1.0f;
        for (int32_t j = 0; j < block; ++j)
            out[j] = sign * ring[(readPosition + j) & (kRing - 1)];
    }
    if (o.uses[kOscSine]) {
        view.ring = Ring(v, 3);
        Legacy::Oscillator::CopySine(view, port(kOscSine));
    }
    if (o.uses[kOscTriangle]) {
        if (lfoMode) {
            view.ring = Ring(v, 2);
            Legacy::Oscillator::CopyTriangleLowFrequency(view, port(kOscTriangle), o.triangle, lfoFadeCoefficient);
        } else {
            view.ring = Ring(v, 1);
            Legacy::Oscillator::CopyTriangleAudio(view, port(kOscTriangle), o.triangle, o.integratorCoefficient,
                                                  o.trackerCoefficient, triangleGainCoefficient);
        }
    }
    if (o.uses[kOscSync]) {
        SyncPort& s = syncOutputs[v];
        s.frequency = o.frequency;
        s.period = o.period;
        int32_t* ticks = s.ticks;
        // The last `history` ticks of the old block move in front of the new one, so a synced
        // voice can compare across the block border.
        std::memmove(ticks - history, ticks + block - history, sizeof(int32_t) * static_cast<size_t>(history));
        const int32_t* ring = TickRing(v);
        for (int32_t j = 0; j < block; ++j)
            ticks[j] = ring[(readPosition + j) & (kRing - 1)];
    }
    // Every ring entry the latency behind the read position is spent.
    for (int32_t w = 0; w < 4; ++w) {
        // The rings are filled by adding, so an entry must be zero before the write position comes
        // round to it again.
        float* ring = Ring(v, w);
        for (int32_t j = 0; j < block; ++j)
            ring[(behind + j) & (kRing - 1)] = 0.0f;
    }
    int32_t* tick = TickRing(v);
    for (int32_t j = 0; j < block; ++j)
        tick[(behind + j) & (kRing - 1)] = kNoTick;
}

double Oscillator::StartPhase(int32_t v)
{
    // The voices of a chord start apart, in golden-ratio steps that never
    // meet an edge nor a round fraction of a period.
    return std::fmod(0.6180339887498949 * static_cast<double>(v + 1), 1.0);
}

// Silences a running voice so that its next block begins at its start phase. Low-frequency voices
// are exempt and keep their cycle going.
void Oscillator::RestartVoice(int32_t v)
{
    if (v < 0 || v >= voiceCount || !rings || lfoMode != 0 || outputs[0][v].constant)
        return;
    if (voices[v].started)
        SilenceVoice(v);
}

// Empties the voice's ports and rings and marks it for a fresh start; RunVoice then lines its
// write position up with the read position.
void Oscillator::SilenceVoice(int32_t v)
{
    OscillatorVoice& o = voices[v];
    o.triangle.gain = o.triangle.h = o.triangle.m = 0.0f;
    std::memset(Buffer(v, 0), 0, sizeof(float) * 4 * static_cast<size_t>(length));
    FillTicks(SyncBuffer(v), length);
    std::memset(Ring(v, 0), 0, sizeof(float) * 4 * kRing);
    FillTicks(TickRing(v), kRing);
    o.reset = 1;
    o.frequency = 1.0f;
    o.period = 1.0f;
    // At width 0 the square's upper threshold lies above 0.5, so the voice comes back with a low
    // square and takes its real width at the first rise.
    o.width = 0.0f;
    o.delay = o.edge = o.widthPending = o.frequencyPending = 0;
    o.sinePhase = 0.0f;
    o.started = 0;
}

void Oscillator::ProcessBlock()
{
    RunBlock<true>();
}

// Steps phases, edges, drift and jitter as ProcessBlock does, but neither fills nor clears the
// rings nor writes the ports, so afterwards the rings don't match the phase machine.
void Oscillator::AdvanceWithoutRings()
{
    RunBlock<false>();
}

template <bool kRings> void Oscillator::RunBlock()
{
    if (!rings)
        return;
    if (!inUse) {
        // The ports are emptied once after the last reader has gone; later blocks return without
        // any work, and drift and read position stand still.
        if (wasInUse) {
            wasInUse = 0;
            std::memset(buffers, 0, sizeof(float) * static_cast<size_t>(kVoices) * 4 * length);
            FillTicks(syncBuffers, kVoices * length);
        }
        return;
    }
    for (int32_t v = 0; v < voiceCount; ++v) {
        OscillatorVoice& o = voices[v];
        const bool used = o.uses[0] || o.uses[1] || o.uses[2] || o.uses[3] || o.uses[4];
        if (o.gate == Tessaly::kGateSounding && used) {
            RunVoice<kRings>(v);
        } else if (o.started) {
            // Done once per stop, because SilenceVoice clears `started`.
            SilenceVoice(v);
        }
    }
    // One read position serves all voices, so it moves on even when some of them are silent.
    readPosition = (readPosition + block) & (kRing - 1);
}

template <bool kRings> void Oscillator::RunVoice(int32_t v)
{
    OscillatorVoice& o = voices[v];
    // A restarted voice begins at the shared read position, wherever its last run ended.
    if (o.reset)
        o.writePosition = readPosition;
    sineOn = o.uses[kOscSine] ? 1 : 0;
    triangleOn = o.uses[kOscTriangle] ? 1 : 0;
    // The triangle is derived from the square, so it needs the square's ring even if nobody reads
    // the square.
    squareOn = (o.uses[kOscSquare] || o.uses[kOscTriangle]) ? 1 : 0;
    // A pending edge keeps the phase machine running until it is finished, even when its last
    // reader has gone.
    machineOn =
        (o.uses[kOscSync] || o.uses[kOscTriangle] || o.uses[kOscSaw] || o.uses[kOscSquare] || o.edge != 0) ? 1 : 0;
    if constexpr (kRings)
        o.factorKept = 0;
    RenderVoice<kRings>(v);
    if constexpr (kRings)
        WriteOutputs(v);
}

// Runs just the listed voices, with no check of gates or readers and without silencing the others.
// The list should hold the voices RunBlock would run, in rising order: each voice draws from the
// shared chaos states, so another order would give them other values.
void Oscillator::AdvanceWithoutRings(const int32_t* running, int32_t count)
{
    if (!rings || !inUse) {
        RunBlock<false>();
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        RunVoice<false>(running[i]);
    readPosition = (readPosition + block) & (kRing - 1);
}

} // namespace Norvane::Zephon
