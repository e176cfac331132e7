// The eight-step sequencer: three rows and a fourth that switches among
// them, a clock (free or tempo-locked, frequency-modulable) with a pulse of
// set length, and a gate per step. Runs once per block; every output is
// block-constant and shared.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// Input numbers: three row triggers from 4 and eight step triggers from 7, 15 in all. Fires
// indexes lastTrigger with them, hence the size check below.
enum Input : int32_t { kFm, kStart, kStop, kNext, kRow1, kSetStep1 = kRow1 + 3, kInputCount = kSetStep1 + 8 };
static_assert(sizeof(SequencerModule::lastTrigger) / sizeof(int32_t) == kInputCount,
              "one trigger level per input");

// Signals are stored output by output with kVoices entries each. Outputs 0 to 3 are the rows, 4 is
// the pulse and 5 to 12 are the step gates.
int32_t* Words(SequencerModule* m, int32_t output, int32_t v)
{
    return m->signals[output * kVoices + v].data;
}

// A trigger input fires on its any-voice level rising (or its any-voice
// retrigger); only trigger sources have those words.
bool Fires(SequencerModule* m, int32_t input)
{
    const VoiceSignal* s = m->inputs[input][0];
    if (!s || s->kind != kSignalTrigger)
        return false;
    const int32_t level = s->data[kWordAnyGate];
    const bool fires = level == 1 && (level != m->lastTrigger[input] || s->data[kWordAnyRetrigger] == 1);
    m->lastTrigger[input] = level;
    return fires;
}

// Writes the gate word for the module's own voice, and for all voices in use when allVoices is
// set.
void WriteGate(SequencerModule* m, int32_t output, int32_t value)
{
    Words(m, output, m->voiceIndex)[kWordGate] = value;
    if (m->allVoices)
        for (int32_t v = 0; v < m->voiceCount; ++v)
            Words(m, output, v)[kWordGate] = value;
}

// Modes 0 to 4 change row on step 0 alone, modes 5 to 9 on every call, so currentStep must be set
// first. Adding 2 modulo 3 goes one row back: 0, 2, 1. Mode 10 draws from chaos: below 0.25 row 0,
// below 0.75 row 1, otherwise row 2.
void AdvanceRow(SequencerModule* m)
{
    const bool start = m->currentStep == 0;
    int32_t& r = m->row4Row;
    switch (m->row4Mode) {
    case 0: if (start) r = (r + 1) % 3; break;
    case 1: if (start) r = (r + 2) % 3; break;
    case 2: if (start) r = r == 0 ? 1 : 0; break;
    case 3: if (start) r = r == 0 ? 2 : 0; break;
    case 4: if (start) r = r == 1 ? 2 : 1; break;
    case 5: r = (r + 1) % 3; break;
    case 6: r = (r + 2) % 3; break;
    case 7: r = r == 0 ? 1 : 0; break;
    case 8: r = r == 0 ? 2 : 0; break;
    case 9: r = r == 1 ? 2 : 1; break;
    case 10: r = static_cast<int32_t>(2.0 * m->chaos + 0.5); break;
    default: break;
    }
}

void Targets(SequencerModule* m, int32_t step)
{
    for (int32_t r = 0; r < 3; ++r)
        m->target[r] = m->rows[r][step];
    m->target[3] = m->rows[m->row4Row][step];
}

// Puts the sequencer just before its first step; the step itself is taken by the next Tick.
void Start(SequencerModule* m)
{
    m->running = 1;
    // SequencerRender adds one block straight afterwards, so an unmodulated clock ticks in the
    // same block as the start.
    m->phaseMs = m->periodMs - m->msPerBlock;
    // With the default order step 7 leads forward to 0, and in pendulum mode step 1 leads backward
    // to 0. The full repeat counter makes Tick leave this step at once.
    m->currentStep = m->pendulum ? 1 : 7;
    m->repeatCounter[m->currentStep] = m->stepLength[m->currentStep] + 1;
    m->backward = 1;
    // Chosen so that the first AdvanceRow lands on the mode's opening row: mode 0 goes from 2 to
    // 0, mode 1 from 0 to 2.
    switch (m->row4Mode) {
    case 0: case 3: case 4: case 6: m->row4Row = 2; break;
    case 1: case 5: case 7: case 8: m->row4Row = 0; break;
    case 2: case 9: m->row4Row = 1; break;
    default: break;
    }
    for (float& t : m->target)
        t = 0.0f;
}

void Tick(SequencerModule* m)
{
    ++m->tickCount;
    double& c = m->chaos;
    // A logistic map, stepped on every tick whether or not its value is used. 0 maps to itself and
    // 1 maps to 0, so both are nudged off or the sequence would stick.
    c = 4.0 * m->chaosParameter * c * (1.0 - c);
    if (c == 0.0)
        c = 1e-11;
    if (c == 1.0)
        c = 0.99999999999;
    const int32_t step = m->currentStep;
    m->pulse = m->repeatPulse[step] != 0 ? 1 : 0;
    // A step of length 3 stays for two more ticks and is left on the third, so it lasts three
    // periods. Lengths 0 and 1 both last one.
    if (++m->repeatCounter[step] < m->stepLength[step]) {
        Targets(m, step);
        return;
    }
    m->repeatCounter[step] = 0;
    m->pulse = m->endPulseOff[step] != 1 ? 1 : 0;
    // The old gate is closed before the next step is known, so it does not stay open when the
    // sequence ends here.
    WriteGate(m, 5 + step, 0);
    int32_t n = m->nextStep[step];
    // The pendulum turns where the order would jump back: going forward when the next index is
    // lower, going backward when the previous one is higher. In the default order 7 leads to 0, so
    // it turns to 6. A negative next step going forward also counts as lower and turns it around.
    if (m->pendulum) {
        if (!m->backward) {
            if (n < step) {
                m->backward = 1;
                n = m->previousStep[step];
            }
        } else {
            n = m->previousStep[step];
            if (n > step) {
                m->backward = 0;
                n = m->nextStep[step];
            }
        }
    }
    // A negative next step ends the run. Step 7 with a full counter means that a later tick from
    // the next input goes straight on to step 7's successor.
    if (n < 0) {
        m->running = 0;
        m->currentStep = 7;
        m->repeatCounter[7] = m->stepLength[7] + 1;
        for (float& t : m->target)
            t = 0.0f;
        return;
    }
    // Next step 8 means a random step: c = 0.5 gives 3.5 + 0.5 = 4. Rounding gives steps 0 and 7
    // half the range of the others.
    m->currentStep = n == 8 ? static_cast<int32_t>(c * 7.0 + 0.5) : n;
    AdvanceRow(m);
    Targets(m, m->currentStep);
    WriteGate(m, 5 + m->currentStep, 1);
}

} // namespace

void SequencerConstruct(SequencerModule* m)
{
    *m = SequencerModule{};
    for (int32_t o = 0; o < 13; ++o)
        m->outputKinds[m->outputCount++] = o < 4 ? kSignalSamples : kSignalTrigger;
}

// Block timings, for example 64 samples at 44100 Hz make 1.451 ms. Gate length and smoothing also
// depend on these but are computed in SequencerSetParameter, so they keep their old values until
// sub code 20 comes again.
void SequencerSetSampleRate(SequencerModule* m, float rate)
{
    const float n = static_cast<float>(m->blockSize > 0 ? m->blockSize : kBlock);
    m->sampleRate = rate;
    m->samplesPerMs = rate * 0.001f;
    m->blocksPerMs = m->samplesPerMs / n;
    m->blocksPerSecond = rate / n;
    m->msPerBlock = n / m->samplesPerMs;
}

int32_t SequencerAllocate(SequencerModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    SequencerSetSampleRate(m, 44100.0f);
    m->running = m->startRequest = m->stopRequest = 0;
    m->phaseMs = 0.0;
    m->currentStep = 7;
    m->chaos = 0.0001;
    m->chaosParameter = 1.0f;
    m->gateLengthBlocks = 10;
    m->gateCounter = 0;
    m->row4Mode = m->row4Row = 0;
    m->voiceIndex = 0;
    m->allVoices = 0;
    for (int32_t k = 0; k < 8; ++k) {
        m->nextStep[k] = k == 7 ? 0 : k + 1;
        m->previousStep[k] = k == 0 ? 7 : k - 1;
        m->stepLength[k] = m->repeatCounter[k] = m->endPulseOff[k] = m->repeatPulse[k] = 0;
        m->rows[0][k] = m->rows[1][k] = m->rows[2][k] = 0.0f;
    }
    for (int32_t r = 0; r < 4; ++r) {
        m->smoothed[r] = m->target[r] = 0.0f;
        m->smoothingCoefficient[r] = 1.0f;
        m->pitchRatio[r] = 1.0f;
    }
    // Ratios for -12 to +12 semitones: entry 0 is 0.5, entry 12 is 1 and entry 24 is 2.
    for (int32_t k = 0; k < 25; ++k)
        m->semitoneTable[k] = static_cast<float>(std::pow(2.0, (k - 12) / 12.0));
    for (int32_t o = 0; o < 13; ++o)
        for (int32_t v = 0; v < kVoices; ++v) {
            m->signals[o * kVoices + v].blockConstant = 1;
            m->signals[o * kVoices + v].shared = 1;
        }
    return 0;
}

// Sub code 17 asks for a stop and needs no parameters; the stop is carried out by the next
// SequencerRender. The other codes do nothing without parameters.
void SequencerSetParameter(SequencerModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    if (subCode == 17) {
        ++m->stopRequests;
        m->stopRequest = 1;
        return;
    }
    if (!parameters)
        return;
    const auto* p = static_cast<const SequencerParameters*>(parameters);
    switch (subCode) {
    case 20: {
        m->pendulum = p->progression;
        float rate;
        if (p->tempoSync) {
            const float beat = p->tempo / 60.0f;
            // Positive divisions multiply the beat and negative ones divide it. At tempo 120 the
            // beat is 2 Hz, so 4 gives 8 Hz and -4 gives 0.5 Hz. Division 0 gives 0, which the
            // floor below catches before the period is computed.
            rate = p->syncDivision >= 0 ? beat * static_cast<float>(p->syncDivision)
                                        : beat * (-1.0f / static_cast<float>(p->syncDivision));
            rate = rate < 1e-5f ? 1e-5f : rate;
        } else {
            rate = p->rate < 1e-6f ? 1e-6f : p->rate;
        }
        m->rateHz = rate;
        m->periodMs = 1000.0 / rate;
        const int32_t blocks = static_cast<int32_t>(p->sustainTime * m->blocksPerMs + 0.5f);
        m->gateLengthBlocks = blocks < 3 ? 3 : blocks;
        m->clockFmAmount = p->amount;
        // Smoothing is applied once per block, so the time in milliseconds is converted to blocks
        // first. A time of 0 gives 1, an immediate jump.
        for (int32_t r = 0; r < 4; ++r)
            m->smoothingCoefficient[r] =
                p->smoothing[r] != 0.0f
                    ? 1.0f - std::exp(-1.0f / (p->smoothing[r] * m->samplesPerMs / static_cast<float>(m->blockSize)))
                    : 1.0f;
        m->row4Mode = p->output4Type;
        break;
    }
    case 21: {
        const int32_t s = p->step;
        if (s < 0 || s >= 8)
            break;
        for (int32_t r = 0; r < 3; ++r)
            m->rows[r][s] = p->stepOutput[r];
        m->stepLength[s] = p->stepWait;
        m->endPulseOff[s] = p->stepTie;
        m->repeatPulse[s] = p->stepRepeat;
        if (p->nextStep <= 8)
            m->nextStep[s] = p->nextStep;
        // Rebuilds the way back for the pendulum. If several steps lead to the same one, the
        // highest of them wins; a step that nothing leads to keeps its earlier predecessor.
        for (int32_t k = 0; k < 8; ++k)
            if (m->nextStep[k] >= 0 && m->nextStep[k] <= 7)
                m->previousStep[m->nextStep[k]] = k;
        break;
    }
    case 22:
        if (p->step >= 0 && p->step < 8)
            m->currentStep = p->step;
        break;
    case 23:
        if (p->row >= 0 && p->row < 3)
            m->row4Row = p->row;
        break;
    default:
        break;
    }
}

void SequencerRender(SequencerModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->inputs)
        return;
    const int32_t length = m->historyLength + m->blockSize;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t o = 0; o < 13; ++o)
                for (int32_t v = 0; v < kVoices; ++v) {
                    if (o < 4 && v != m->voiceIndex)
                        continue;
                    VoiceSignal& s = m->signals[o * kVoices + v];
                    std::memset(s.samples - s.historyLength, 0, sizeof(float) * static_cast<size_t>(length));
                    std::memset(s.data - s.historyLength, 0, sizeof(int32_t) * static_cast<size_t>(length));
                }
        }
        return;
    }
    // Start comes before stop, for the requests as for the triggers below, so when both arrive in
    // one block the sequencer ends up stopped.
    if (m->startRequest) {
        m->startRequest = 0;
        Start(m);
    }
    if (m->stopRequest) {
        m->stopRequest = 0;
        m->running = 0;
    }
    if (Fires(m, kStart))
        Start(m);
    if (Fires(m, kStop))
        m->running = 0;

    double threshold = m->periodMs;
    if (const VoiceSignal* fm = m->inputs[kFm][m->voiceIndex]) {
        const float x = fm->samples[0];
        // A modulated period is rounded to whole blocks: 2 Hz at 689.06 blocks per second is
        // 344.53, hence 345 blocks. The unmodulated period stays exact and carries its remainder
        // in phaseMs.
        const double blocks = m->blocksPerSecond / (m->rateHz * std::pow(64.0, m->clockFmAmount * x));
        threshold = m->msPerBlock * static_cast<double>(static_cast<int64_t>(blocks + 0.5));
    }
    m->pulse = 0;
    bool tick = false;
    m->phaseMs += m->msPerBlock;
    if (m->phaseMs >= threshold) {
        m->phaseMs -= threshold;
        // The phase runs on while stopped; only the tick is held back. The next input below ticks
        // even then, and together with a clock tick it still makes a single step.
        tick = m->running != 0;
    }
    if (Fires(m, kNext))
        tick = true;
    // Without a tick the targets are read again, so edited row values and a step set by sub code
    // 22 are heard in this block.
    if (tick)
        Tick(m);
    else
        Targets(m, m->currentStep);
    if (m->triggersConnected) {
        for (int32_t r = 0; r < 3; ++r) {
            if (!Fires(m, kRow1 + r))
                continue;
            // The trigger picks a row and AdvanceRow then moves on from it as the mode says: in
            // mode 5 the first trigger ends up on row 1.
            m->row4Row = r;
            AdvanceRow(m);
            m->target[3] = m->rows[m->row4Row][m->currentStep];
        }
        for (int32_t k = 0; k < 8; ++k) {
            if (!Fires(m, kSetStep1 + k))
                continue;
            // The gate has to close before currentStep changes, since it is found through it. The
            // jump leaves the clock phase and repeat counters as they are and gives no pulse.
            WriteGate(m, 5 + m->currentStep, 0);
            m->currentStep = k;
            Targets(m, k);
            WriteGate(m, 5 + k, 1);
        }
    }
    for (int32_t r = 0; r < 4; ++r) {
        m->smoothed[r] += (m->target[r] - m->smoothed[r]) * m->smoothingCoefficient[r];
        VoiceSignal& s = m->signals[r * kVoices];
        std::memmove(s.samples - s.historyLength, s.samples + s.blockSize - s.historyLength,
                     sizeof(float) * static_cast<size_t>(s.historyLength));
        for (int32_t i = 0; i < s.blockSize; ++i)
            s.samples[i] = m->smoothed[r];
        // Rounds the target to the nearest semitone, one unit being an octave: 0.5 gives 18, a
        // ratio of 2^(6/12) = 1.414. Targets beyond one octave either way use the end entries.
        int32_t i = static_cast<int32_t>(m->target[r] * 12.0f + 12.5f);
        i = i < 0 ? 0 : (i > 24 ? 24 : i);
        m->pitchRatio[r] += (m->semitoneTable[i] - m->pitchRatio[r]) * m->smoothingCoefficient[r];
    }
    // A pulse during an open gate restarts its length without closing it.
    if (m->pulse) {
        WriteGate(m, 4, 1);
        m->gateCounter = 0;
    }
    // The counter already moves in the pulse's own block, so with a length of 3 the gate is high
    // for three blocks and falls in the fourth.
    if (++m->gateCounter > m->gateLengthBlocks) {
        m->gateCounter = 0;
        WriteGate(m, 4, 0);
    }
}

void SequencerRelease(SequencerModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
