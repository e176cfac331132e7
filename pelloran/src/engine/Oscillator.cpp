// The audio oscillators: per voice a naive sawtooth and pulse, made alias
// free by adding a band-limited step from the shared oversampled table at
// the exact sub-sample time of every jump. The sums build in per-voice rings
// that run a look-ahead in front of the output block, so that the half of a
// step that comes before its jump still lands in samples not yet output.
#include "engine/EngineMemory.h"
#include "engine/EngineModules.h"
#include "engine/EngineTables.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Norvane::Pelloran {

namespace {

// The ring size must be a power of two, because positions wrap by masking. Masking also carries
// negative positions round: -1 becomes the last entry.
constexpr int32_t kMask = kOscRingSize - 1;
constexpr float kLowestFrequency = 0.0107f;
constexpr float kHighestFrequency = 20000.0f;

// Each voice owns four consecutive rings: 0 takes the sawtooth, 1 the pulse and 3 the sine. Ring 3
// of voice 2 therefore starts 2 * 4 + 3 = 11 ring sizes into the buffer.
float* Ring(OscillatorModule* m, int32_t v, int32_t r)
{
    return m->rings + (static_cast<size_t>(v) * 4 + static_cast<size_t>(r)) * kOscRingSize;
}
int32_t* Positions(OscillatorModule* m, int32_t v)
{
    return m->positionRing + static_cast<size_t>(v) * kOscRingSize;
}
VoiceSignal& Out(OscillatorModule* m, int32_t output, int32_t v)
{
    return m->signals[output * kVoices + v];
}

// One step of the logistic map, used as a cheap random source whose state the caller keeps. 0 and
// 1 would be dead ends, since 1 maps to 0 and 0 to itself, so results near them are replaced. With
// r = 4, x = 0.5 gives 1.0, which becomes 0.999999, and the next draw is about 0.000004 instead of
// 0 for good.
double Logistic(double x, double r, double low)
{
    x = r * x * (1.0 - x);
    if (x < low)
        return 1e-6;
    if (x > 0.9999999999999)
        return 0.999999;
    return x;
}

bool AnyConnected(const OscillatorModule* m, int32_t v)
{
    for (int32_t o = 0; o < kOscOutputs; ++o)
        if (m->connected[o][v] > 0)
            return true;
    return false;
}

void ClearOutputs(OscillatorModule* m, int32_t v)
{
    // The history lies directly before the samples pointer, so clearing starts there and runs
    // through the block. Positions get the empty marker because 0 is a real position: a fall from
    // a high position to 0 would look like a wrap to MasterWrap.
    const int32_t length = m->historyLength + m->blockSize;
    for (int32_t o = 0; o < kOscOutputs; ++o) {
        VoiceSignal& s = Out(m, o, v);
        std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(length));
        int32_t* words = s.data - s.historyLength;
        for (int32_t i = 0; i < length; ++i)
            words[i] = o == kOscPositions ? kEmptyPosition : 0;
    }
}

void ClearRings(OscillatorModule* m, int32_t v)
{
    std::memset(Ring(m, v, 0), 0, sizeof(float) * 4 * kOscRingSize);
    int32_t* p = Positions(m, v);
    for (int32_t i = 0; i < kOscRingSize; ++i)
        p[i] = kEmptyPosition;
}

// The shape of the period follows from frequency and width: the high
// segment takes `width` of the period, and the sawtooth falls at one slope
// through both, so it shows a second, smaller tooth when the width is not 0.
void SetPeriod(OscillatorModule* m, int32_t v)
{
    // Over one period the sawtooth falls by 1 + w / (1 - w) = 1 / (1 - w). With w = 0.2 it falls
    // 1.25: from 0.5 to the threshold 0.25 in the high segment (a fifth of the period), up again
    // by 0.25, then from 0.5 to -0.5. UpdatePitch keeps w at 0.95 or less, so the divisor stays
    // above 0.
    const double w = m->width[v];
    const double f = m->frequency[v];
    m->increment[v] = f / (static_cast<double>(m->sampleRate) * (1.0 - w));
    m->highJump[v] = w / (1.0 - w);
    m->highThreshold[v] = 0.5 - m->highJump[v];
    // The sine table holds one cycle in 8192 steps, so this is table steps per sample.
    m->sineIncrement[v] = 8192.0f * m->frequency[v] / m->sampleRate;
    const float lowPass = 1.0f - m->frequency[v] / (2.0f * m->sampleRate);
    m->triangleLowPass[v] = lowPass * lowPass;
    // The gain rises as the pulse narrows: 4 at width 0.5, about 9.8 at width 0. WriteOutputs
    // glides towards it, so a width change does not make the triangle jump.
    m->triangleGainTarget[v] = 4.0f * std::pow(6.0f, 0.5f - m->width[v]);
    m->triangleDcPole[v] =
        std::pow(10.0f, -m->frequency[v] * m->triangleGainTarget[v] / (4.0f * m->sampleRate));
}

// Needs highJump and highThreshold from SetPeriod, so UpdatePitch must have run first. A random
// phase r places the sawtooth at 0.5 - r. At width 0.2, r = 0.1 gives 0.4, above the threshold
// 0.25, so the voice starts high with the pulse at 0.5.
void Restart(OscillatorModule* m, int32_t v)
{
    m->restart[v] = 0;
    m->running[v] = 1;
    double r = 0.0;
    if (m->randomPhaseOn) {
        m->randomPhase = Logistic(m->randomPhase, 4.0 * 0.999, 1e-300);
        if (m->randomPhase == 0.0)
            m->randomPhase = 1e-6;
        if (m->randomPhase >= 1.0)
            m->randomPhase = 0.999999;
        r = m->randomPhase;
    }
    m->saw[v] = 0.5 - r;
    m->highSegment[v] = m->highJump[v] > 0.0 && m->saw[v] >= m->highThreshold[v] ? 1 : 0;
    m->pulseLevel[v] = m->highSegment[v] ? 0.5f : -0.5f;
    m->sinePhase[v] = 0.0f;
}

// Source samples of an input for a voice: voice 0's when its record serves
// every voice.
const VoiceSignal* Source(const OscillatorModule* m, int32_t input, int32_t v)
{
    // Voice 0's record alone decides about sharing. The result is null when nothing is patched,
    // and callers must check for that.
    const VoiceSignal* first = m->inputs[input][0];
    if (first && first->shared)
        return first;
    return m->inputs[input][v];
}

// Inputs 0, 1, 3 and 4 sum into the exponential modulation, input 2 is linear, and 5 and 6 move
// the pulse width once per block, from their first sample. If every patched FM source is constant
// over the block, only entry 0 is filled, and fmBlockConstant makes UpdatePitch read just that
// entry.
void ReadModulation(OscillatorModule* m, int32_t v)
{
    const int32_t n = m->blockSize;
    const VoiceSignal* fm[5];
    bool perSample = false;
    for (int32_t i = 0; i < 5; ++i) {
        fm[i] = Source(m, i, v);
        if (fm[i] && !fm[i]->blockConstant)
            perSample = true;
    }
    m->fmBlockConstant = perSample ? 0 : 1;
    const int32_t count = perSample ? n : 1;
    for (int32_t k = 0; k < count; ++k) {
        float e = 0.0f;
        for (int32_t i : {0, 1, 3, 4})
            if (fm[i])
                e += m->amount[i] * fm[i]->samples[fm[i]->blockConstant ? 0 : k];
        m->exponentialFm[k] = e;
        m->linearFm[k] = fm[2] ? m->amount[2] * fm[2]->samples[fm[2]->blockConstant ? 0 : k] : 0.0f;
    }
    float pwm = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
        if (const VoiceSignal* s = Source(m, 5 + i, v))
            pwm += m->amount[5 + i] * s->samples[0];
    m->pwm = pwm;
}

// Pitch and width for sample k; true while it must run again next sample.
bool UpdatePitch(OscillatorModule* m, int32_t v, int32_t k)
{
    // The width glides to its target by a one-pole filter and snaps to it once within 0.001. A
    // restarting voice takes the target at once. The result tells SynthesiseBlock whether anything
    // can still change within the block.
    float target = m->widthTarget[v] + 0.5f * m->pwm;
    target = target < 0.0f ? 0.0f : (target > 0.95f ? 0.95f : target);
    float& smoothed = m->widthSmoothed[v];
    smoothed = smoothed - (smoothed - target) * m->widthCoefficient;
    // Flushes tiny remainders to zero, so that the filter does not linger in slow denormal
    // numbers.
    if (std::fabs(smoothed) < 1e-37f)
        smoothed = 0.0f;
    const bool starting = m->restart[v] != 0;
    const bool settled = starting || std::fabs(smoothed - target) <= 0.001f;
    if (settled)
        smoothed = target;

    const int32_t i = m->fmBlockConstant ? 0 : k;
    // Exponential modulation scales the base frequency first, then linear modulation adds 10000 Hz
    // per unit. A sum that goes negative is held at the lowest frequency, so the phase never runs
    // backwards.
    float f = m->baseFrequency[v];
    if (m->exponentialFm[i] != 0.0f)
        f *= Legacy::LookupExp16(*m->exp16, m->exponentialFm[i]);
    f += 10000.0f * m->linearFm[i];
    // The period in ticks must fit in 32 bits: at high rates the lowest
    // frequency rises with the tick rate.
    const float lowest = std::fmax(kLowestFrequency, m->ticksPerSecond / 2147483647.0f);
    f = f < lowest ? lowest : (f > kHighestFrequency ? kHighestFrequency : f);
    m->masterModeInUse[v] = m->masterMode[v];
    // Only a starting voice takes the new width here. For a running one, PhaseStep applies it at
    // the next high segment, so the threshold does not move in the middle of a period.
    if (starting) {
        m->width[v] = smoothed;
        m->frequency[v] = f;
        SetPeriod(m, v);
    } else if (f != m->frequency[v]) {
        m->frequency[v] = f;
        SetPeriod(m, v);
    }
    return !settled || !m->fmBlockConstant;
}

// Adds a band-limited step of the given heights into rings 0 and 1, the jump
// lying `late` samples before the sample at ring position q. A jump lies
// within the sample that finds it: a narrow high segment of a slow voice can
// end below its threshold already when the shrunken step lands there, and
// its distance back, many samples, read far past the table's end (garbage,
// a sample that is not a number, or a crash).
void AddStep(OscillatorModule* m, int32_t v, int32_t q, double late, float jump, float w)
{
    const Legacy::StepTable& t = *m->step;
    float* saw = Ring(m, v, 0);
    float* pulse = Ring(m, v, 1);
    late = late > 0.0 ? (late < 1.0 ? late : 1.0) : 0.0;
    // The table is read at the sample's distance from the jump, in ticks. With an oversampling of
    // 64 and late = 0.25, the sample at q reads 16 ticks past the centre and the one before it 48
    // ticks ahead of the centre.
    const double base = static_cast<double>(t.centre) + late * t.oversampling;
    for (int32_t k = 1;; ++k) {
        const int32_t j = static_cast<int32_t>(base - static_cast<double>(k) * t.oversampling + 0.5);
        if (j <= 0)
            break;
        const int32_t at = (q - k) & kMask;
        saw[at] += jump * t.values[j];
        pulse[at] += w * t.values[j];
    }
    // From the jump onwards the caller's own level already contains the full step, so only the
    // difference from 1 is added. These corrections reach past q, into positions that PhaseStep
    // has yet to fill.
    for (int32_t k = 0;; ++k) {
        const int32_t j = static_cast<int32_t>(base + static_cast<double>(k) * t.oversampling + 0.5);
        if (j >= t.length)
            break;
        const int32_t at = (q + k) & kMask;
        saw[at] += jump * (t.values[j] - 1.0f);
        pulse[at] += w * (t.values[j] - 1.0f);
    }
    ++m->eventCount;
}

// Scales steps down by a small random amount, which is larger at low pitch and nil from 1500 Hz
// up. At 100 Hz with a random value of 0.5 the factor is 1 - 0.5 * 0.002 = 0.999. Smaller steps
// also leave less to fall before the next jump, so the timing varies slightly along with the
// height.
float Shrink(const OscillatorModule* m, int32_t v)
{
    const float f = m->frequency[v];
    if (f >= 1500.0f)
        return 1.0f;
    const float o = f < 32.0f ? 0.006f : f < 65.0f ? 0.003f : f < 130.0f ? 0.002f : f < 1000.0f ? 0.001f : 0.0005f;
    return 1.0f - static_cast<float>(m->shrinkRandom) * o;
}

// Ticks elapsed in the current period.
int32_t PositionTicks(const OscillatorModule* m, int32_t v)
{
    // The distance fallen since the top of the segment, turned into ticks, plus the length of the
    // high segment once that is over. With width 0.2, 64 ticks per sample and a period of 100
    // samples, the low segment begins at 0.25 * 5120 = 1280 ticks, or 20 samples. The cap keeps
    // the conversion to 32 bits defined.
    const double ticksPerPhase = m->step->oversampling / m->increment[v];
    double p = (0.5 - m->saw[v]) * ticksPerPhase;
    if (!m->highSegment[v])
        p += m->highJump[v] * ticksPerPhase;
    return p < 2147483647.0 ? static_cast<int32_t>(p + 0.5) : 2147483647;
}

// The master's wrap, seen in its period positions at sample k: the number
// of samples since it wrapped, or -1.
double MasterWrap(const OscillatorModule* m, int32_t v, int32_t k)
{
    // A wrap is a fall of more than a quarter of the master's period that ends within its first
    // quarter. With 64 ticks per sample and a period of 6400 ticks, going from 6390 to 54 counts,
    // and the wrap lies 54 / 64 = 0.84 samples back. At k = 0 the previous position comes from the
    // record's history.
    const VoiceSignal* s = Source(m, 7, v);
    if (!s || s->kind != kSignalPeriod)
        return -1.0;
    const int32_t os = m->step->oversampling;
    const int32_t w = s->data[k];
    const int32_t previous = s->data[k - 1];
    const double quarter = std::floor(0.25 * s->period * m->ticksPerSecond + 0.5);
    if (w == kEmptyPosition || previous == kEmptyPosition)
        return -1.0;
    if (previous - w > quarter && w < quarter && w > -30 * os)
        return w > 0 ? static_cast<double>(w) / os : 0.0;
    return -1.0;
}

// Advances one sample in a fixed order: fall by the increment, restart on a master wrap, handle
// the ends of own segments, then add the plain levels to the rings. The value inc is read once, so
// jump times within this sample use the old slope even if SetPeriod changes it below.
void PhaseStep(OscillatorModule* m, int32_t v, int32_t q, int32_t k)
{
    double& s = m->saw[v];
    const double inc = m->increment[v];
    s -= inc;
    // Synchronisation: hard restarts at every master wrap, soft only in the
    // last quarter of the own period.
    if (m->masterModeInUse[v] > 0 && m->inputs[7][v]) {
        const double late = MasterWrap(m, v, k);
        if (late >= 0.0 && late < 1.0) {
            const double ticks = static_cast<double>(PositionTicks(m, v));
            const double period = m->step->oversampling * m->sampleRate / m->frequency[v];
            if (m->masterModeInUse[v] == 1 || ticks > 0.75 * period) {
                // The level is traced back to the moment of the wrap and lifted from there to 0.5.
                // With s = 0.1, inc = 0.02 and late = 0.5 it was 0.11, so an unshrunken jump is
                // 0.39 and s ends at 0.49: half a sample below the top.
                const double atWrap = s + late * inc;
                const float factor = Shrink(m, v);
                const float jump = static_cast<float>(0.5 - atWrap) * factor;
                // The voice enters its high segment (none at width 0).
                const bool high = m->highJump[v] > 0.0;
                // The pulse steps only when the voice comes from its low segment. In the high
                // segment it is up already, and a second step would raise it too far.
                const float w = high && !m->highSegment[v] ? factor : 0.0f;
                AddStep(m, v, q, late, jump, w);
                s += jump;
                m->pulseLevel[v] += w;
                m->highSegment[v] = high ? 1 : 0;
            }
        }
    }
    // Own segment ends; a short segment may end in the same sample.
    for (int32_t guard = 0; guard < 3; ++guard) {
        const double threshold = m->highSegment[v] ? m->highThreshold[v] : -0.5;
        if (s > threshold)
            break;
        const double late = (threshold - s) / inc;
        const float factor = Shrink(m, v);
        float jump, w;
        if (m->highSegment[v]) {
            jump = static_cast<float>(m->highJump[v]) * factor;
            w = -1.0f * factor;
            m->highSegment[v] = 0;
        } else {
            jump = factor;
            // A new width takes effect at the start of a high segment.
            if (m->width[v] != m->widthSmoothed[v]) {
                // SetPeriod must run before highJump is tested, so that a width leaving 0 opens a
                // high segment at once and one reaching 0 opens none.
                m->width[v] = m->widthSmoothed[v];
                SetPeriod(m, v);
            }
            if (m->highJump[v] > 0.0) {
                w = factor;
                m->highSegment[v] = 1;
            } else {
                w = 0.0f; // width 0: no high segment, the pulse stays low
            }
        }
        AddStep(m, v, q, late, jump, w);
        s += jump;
        m->pulseLevel[v] += w;
    }
    // Added, not stored: these positions may already hold corrections that AddStep left for
    // earlier jumps.
    Ring(m, v, 0)[q] += static_cast<float>(s);
    Ring(m, v, 1)[q] += m->pulseLevel[v];
    Positions(m, v)[q] = PositionTicks(m, v);
}

void Sine(OscillatorModule* m, int32_t v, int32_t q)
{
    float& p = m->sinePhase[v];
    p += m->sineIncrement[v];
    // After a wrap the phase lies between -1 and 0. It then truncates to entry 0 with a negative
    // fraction, which extends the line through the first two entries backwards.
    while (p > 8191.0f)
        p -= 8192.0f;
    const int32_t i = static_cast<int32_t>(p);
    const float u = p - static_cast<float>(i);
    Ring(m, v, 3)[q] = (1.0f - u) * m->sineTable[i] + u * m->sineTable[i + 1];
}

void SynthesiseBlock(OscillatorModule* m, int32_t v, bool rings, bool sine)
{
    // Random sources: a shrink of every step, and a slow drift of the pitch
    // that accumulates until the engine writes the base frequency again.
    m->shrinkRandom = Logistic(m->shrinkRandom, 4.0 * 0.98, 1e-11);
    m->driftRandom = Logistic(m->driftRandom, 4.0, 1e-12);
    m->drift = m->drift - (m->drift - (1.0f - 2.0f * static_cast<float>(m->driftRandom))) * m->driftCoefficient;
    m->baseFrequency[v] *= 1.0f + m->drift * m->driftAmount;

    // The modulation arrays are shared by the voices, so they must be filled for this voice before
    // the loop reads them.
    ReadModulation(m, v);
    int32_t q = m->voiceWrite[v];
    bool update = true;
    for (int32_t k = 0; k < m->blockSize; ++k) {
        if (update)
            update = UpdatePitch(m, v, k);
        if (rings)
            PhaseStep(m, v, q, k);
        if (sine)
            Sine(m, v, q);
        q = (q + 1) & kMask;
    }
    m->voiceWrite[v] = q;
}

void WriteOutputs(OscillatorModule* m, int32_t v)
{
    const int32_t n = m->blockSize;
    const int32_t h = m->historyLength;
    const int32_t read = m->readPosition;
    // Moves the last h values of the previous block in front of the new one, where readers such as
    // MasterWrap look back. This must happen before new values are written. The ranges overlap
    // when the history is longer than the block, hence memmove.
    auto shift = [&](VoiceSignal& s) {
        std::memmove(s.samples - h, s.samples + n - h, sizeof(float) * static_cast<size_t>(h));
        std::memmove(s.data - h, s.data + n - h, sizeof(int32_t) * static_cast<size_t>(h));
    };
    auto copy = [&](int32_t output, int32_t ring) {
        VoiceSignal& s = Out(m, output, v);
        shift(s);
        const float* r = Ring(m, v, ring);
        for (int32_t i = 0; i < n; ++i)
            s.samples[i] = r[(read + i) & kMask];
    };
    if (m->connected[kOscSaw][v] > 0)
        copy(kOscSaw, 0);
    if (m->connected[kOscPulse][v] > 0)
        copy(kOscPulse, 1);
    if (m->connected[kOscSine][v] > 0)
        copy(kOscSine, 3);
    const float* pulse = Ring(m, v, 1);
    if (m->connected[kOscTriangle][v] > 0) {
        VoiceSignal& s = Out(m, kOscTriangle, v);
        shift(s);
        for (int32_t i = 0; i < n; ++i) {
            // The triangle is the pulse smoothed by a leaky integrator, minus a slow average that
            // removes the offset an uneven pulse leaves. It reads the pulse ring, so it has to run
            // before the rings are cleared below.
            const float x = m->triangleGain[v] * pulse[(read + i) & kMask];
            m->triangleState[v] = x - (x - m->triangleState[v]) * m->triangleLowPass[v];
            m->triangleDc[v] =
                m->triangleState[v] * (1.0f - m->triangleDcPole[v]) + m->triangleDcPole[v] * m->triangleDc[v];
            s.samples[i] = m->triangleState[v] - m->triangleDc[v];
            const float d = m->triangleGain[v] - m->triangleGainTarget[v];
            m->triangleGain[v] =
                std::fabs(d) > 1e-4f ? m->triangleGain[v] - d * m->gainCoefficient : m->triangleGainTarget[v];
        }
    }
    if (m->connected[kOscPositions][v] > 0) {
        VoiceSignal& s = Out(m, kOscPositions, v);
        shift(s);
        const int32_t* r = Positions(m, v);
        for (int32_t i = 0; i < n; ++i)
            s.data[i] = r[(read + i) & kMask];
        s.frequency = m->frequency[v];
        s.period = 1.0f / m->frequency[v];
    }
    if (m->connected[kOscGate][v] > 0) {
        // The gate is one word for the whole block: 1 if any pulse sample is above 0. While an FM
        // source changes per sample it is 0.
        int32_t high = 0;
        for (int32_t i = 0; i < n; ++i)
            if (pulse[(read + i) & kMask] > 0.0f)
                high = 1;
        Out(m, kOscGate, v).data[kWordGate] = m->fmBlockConstant && high ? 1 : 0;
    }
    // Every ring is cleared behind the read position, connected or not, so
    // that an output patched later starts clean.
    const int32_t from = read - 24;
    for (int32_t r = 0; r < 4; ++r) {
        float* ring = Ring(m, v, r);
        for (int32_t i = from; i < read + n; ++i)
            ring[i & kMask] = 0.0f;
    }
    int32_t* positions = Positions(m, v);
    for (int32_t i = from; i < read + n; ++i)
        positions[i & kMask] = kEmptyPosition;
}

// Frequency and width are only stand-by values: the restart flag makes the next UpdatePitch
// replace both before they are used.
void ClearVoice(OscillatorModule* m, int32_t v)
{
    m->running[v] = 0;
    m->restart[v] = 1;
    m->frequency[v] = 1.0f;
    m->width[v] = 0.0f;
    m->sinePhase[v] = 0.0f;
    ClearOutputs(m, v);
    ClearRings(m, v);
}

} // namespace

// The order of the list sets the kind of each output by index. The fifth is the only one of the
// period kind, which a synchronisation input requires. The assignment overwrites the buffer
// pointers without freeing them, so release a module before constructing it again.
void OscillatorConstruct(OscillatorModule* module)
{
    *module = OscillatorModule{};
    for (int32_t kind : {kSignalSamples, kSignalSamples, kSignalSamples, kSignalSamples, kSignalPeriod, kSignalTrigger})
        module->outputKinds[module->outputCount++] = kind;
}

// The table must be chosen first, since the tick rate follows from its oversampling. The smoothing
// times are 0.3 ms for the triangle gain and 1 ms for the width: at 44100 Hz the width closes
// about 2.2 percent of its distance per update. Running voices need new increments at once; others
// get theirs on restart.
void OscillatorSetSampleRate(OscillatorModule* m, float rate)
{
    m->sampleRate = rate;
    m->samplesPerMs = rate * 0.001f;
    m->step = &Legacy::SelectStepTable(rate);
    m->ticksPerSecond = static_cast<float>(m->step->oversampling) * rate;
    m->gainCoefficient = 1.0f - std::exp(-1.0f / (0.3f * m->samplesPerMs));
    m->widthCoefficient = 1.0f - std::exp(-1.0f / m->samplesPerMs);
    for (int32_t v = 0; v < kVoices; ++v)
        if (m->running[v])
            SetPeriod(m, v);
}

// Returns 1 on failure, with everything released, and 0 on success. Existing ring buffers are kept
// on a repeated call. Block and history sizes from the caller are replaced by the engine's own.
int32_t OscillatorAllocate(OscillatorModule* m, const ModuleAllocation& allocation)
{
    ModuleAllocation own = allocation;
    own.blockSize = kBlock;
    own.historyLength = kHistoryAt44k;
    if (AllocateModuleOutputs(m, own))
        return 1;
    if (!m->rings)
        m->rings = AllocateFloats(static_cast<size_t>(kVoices) * 4 * kOscRingSize);
    if (!m->positionRing)
        m->positionRing = AllocateInts(static_cast<size_t>(kVoices) * kOscRingSize);
    if (!m->rings || !m->positionRing) {
        OscillatorRelease(m);
        return 1;
    }
    m->number = allocation.number;
    m->sineTable = allocation.sine ? allocation.sine->values : GetSharedTables().sine.values;
    m->exp16 = &Legacy::Exp16View();
    OscillatorSetSampleRate(m, 44100.0f);
    m->lookAhead = 2 * kBlock;
    m->readPosition = 0;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->voiceState[v] = 18;
        m->baseFrequency[v] = 1.0f;
        m->widthTarget[v] = m->widthSmoothed[v] = m->width[v] = 0.1f;
        m->frequency[v] = 1.0f;
        m->pulseLevel[v] = -0.5f;
        m->restart[v] = 1;
        ClearVoice(m, v);
        // ClearVoice has just set the width to 0, so the starting width is written again.
        m->width[v] = 0.1f;
        Out(m, kOscPositions, v).frequency = 10.0f;
        Out(m, kOscPositions, v).period = 0.1f;
        Out(m, kOscGate, v).frequency = 10.0f;
        Out(m, kOscGate, v).period = 0.1f;
    }
    m->randomPhaseOn = 1;
    m->driftAmount = 1.0f;
    m->driftCoefficient = 2e-6f;
    m->renderAll = 0;
    m->active = 0;
    // Seeds differ by module number, so the oscillators do not move in step. Seeds outside the
    // open range 0 to 1 recover on the first draw: number 5 gives a drift seed of 1.0, which maps
    // to 0 and becomes 0.000001.
    m->randomPhase = m->number * 0.1;
    m->shrinkRandom = m->number * 0.01;
    m->driftRandom = m->number * 0.2;
    return 0;
}

void OscillatorSetParameter(OscillatorModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    const auto* p = static_cast<const OscillatorParameters*>(parameters);
    switch (subCode) {
    case 6:
        m->driftCoefficient = 2e-6f;
        m->driftAmount = p->driftAmount;
        break;
    case 7:
        for (int32_t i = 0; i < 5; ++i)
            m->amount[i] = p->fmAmount[i];
        break;
    case 8:
        m->amount[5] = p->pwmAmount[0];
        m->amount[6] = p->pwmAmount[1];
        break;
    case 9: {
        if (!m->signals)
            break;
        // With the keyboard off only voice 0 renders (state 16, against 18 for idle), and its
        // records are marked as shared so that Source hands them to every voice.
        const int32_t shared = p->keyboardOff ? 1 : 0;
        for (int32_t v = 0; v < kVoices; ++v) {
            if (shared)
                m->voiceState[v] = 18;
            for (int32_t o = 0; o < kOscOutputs; ++o)
                Out(m, o, v).shared = shared;
        }
        m->voiceState[0] = shared ? 16 : 18;
        break;
    }
    case 12:
        m->renderAll = 1;
        break;
    case 13:
        m->renderAll = 0;
        break;
    default:
        break;
    }
}

// For each sounding voice this fills the rings up to the look-ahead, copies one block out and
// clears it, then moves the common read position. An inactive module only serves a pending clear
// request.
void OscillatorRender(OscillatorModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->inputs)
        return;
    if (!m->active) {
        m->settled = 0;
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < kVoices; ++v)
                ClearOutputs(m, v);
        }
        return;
    }
    bool settled = true;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        const bool renders = m->renderAll || (m->voiceState[v] == 16 && AnyConnected(m, v));
        if (!renders) {
            // A voice that has just stopped is cleared once. That pass does not count as settled,
            // so OscillatorRest can take its short path after the next render at the earliest.
            if (m->running[v]) {
                settled = false;
                ClearVoice(m, v);
            }
            continue;
        }
        settled = false;
        if (m->restart[v])
            m->voiceWrite[v] = m->readPosition;
        const bool sine = m->connected[kOscSine][v] > 0;
        const bool rings = m->connected[kOscSaw][v] > 0 || m->connected[kOscPulse][v] > 0 ||
                           m->connected[kOscTriangle][v] > 0 || m->connected[kOscPositions][v] > 0 ||
                           m->connected[kOscGate][v] > 0;
        // The masked difference stays right when the write position has wrapped. With a block of
        // kBlock samples, a new voice synthesises two blocks here, and later renders one each.
        while (((m->voiceWrite[v] - m->readPosition) & kMask) < m->lookAhead) {
            if (m->restart[v]) {
                // This order matters: UpdatePitch must still see the restart flag to take width
                // and pitch without a glide, and Restart then clears it.
                UpdatePitch(m, v, 0);
                Restart(m, v);
            }
            SynthesiseBlock(m, v, rings, sine);
        }
        WriteOutputs(m, v);
    }
    m->readPosition = (m->readPosition + m->blockSize) & kMask;
    m->settled = settled ? 1 : 0;
}

// Stands in for OscillatorRender when no voice should sound. It skips the work only if the last
// render found nothing to do and no voice has since gone to state 16; otherwise it renders in
// full. The read position still advances as a render would move it.
void OscillatorRest(OscillatorModule* m)
{
    bool quiet = m->settled && m->active && !m->renderAll && m->signals && m->inputs;
    for (int32_t v = 0; v < m->voiceCount && quiet; ++v)
        quiet = m->voiceState[v] != 16;
    if (!quiet) {
        OscillatorRender(m);
        return;
    }
    // No voice renders and none is left running to clear.
    ++m->renderCount;
    m->readPosition = (m->readPosition + m->blockSize) & kMask;
}

void OscillatorRelease(OscillatorModule* m)
{
    ReleaseModuleOutputs(m);
    FreeBuffer(m->rings);
    FreeBuffer(m->positionRing);
}

} // namespace Norvane::Pelloran
