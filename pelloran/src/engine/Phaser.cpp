// The stereo phaser of an output bus: per channel a chain of six or twelve
// first-order all-pass stages with feedback through five one-pole low-passes
// that track the sweep, swept by one sine LFO with a left-right offset.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <cmath>
#include <cstdlib>

namespace Norvane::Pelloran {

namespace {

// Converts decibels to an amplitude factor: 0 dB gives 1, and -20 dB gives 10^-1 = 0.1.
float Linear(float dB)
{
    return static_cast<float>(std::pow(10.0, 0.05 * dB));
}

// Share of the remaining distance that one glide step covers per sample, for a time constant of 3
// ms. At 44100 Hz that is 132.3 samples, so the coefficient is about 0.0075.
float Glide3ms(float rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (0.003 * rate)));
}

// Linear interpolation between two neighbouring entries. It reads entry i + 1 without a check, so
// the position must not be negative and the table needs an entry past the highest whole position.
float ReadTable(const float* table, float position)
{
    const int32_t i = static_cast<int32_t>(position);
    const float t = position - static_cast<float>(i);
    return (1.0f - t) * table[i] + t * table[i + 1];
}

// Maps an LFO value to a frequency factor. Both ends are clamped: below the table the first entry
// is returned, and past sweepMaxIndex the fraction is held at 1, which returns entry sweepMaxIndex
// + 1. That entry must therefore exist, as the sweep table has no guard entry of its own.
float Sweep(const PhaserLfo& lfo, float v)
{
    float t = v * lfo.sweepScale + lfo.sweepOffset;
    if (t < 0.0f)
        t = 0.0f;
    int32_t i = static_cast<int32_t>(t);
    if (i > lfo.sweepMaxIndex)
        i = lfo.sweepMaxIndex;
    float f = t - static_cast<float>(i);
    if (f > 1.0f)
        f = 1.0f;
    return (1.0f - f) * lfo.sweepTable[i] + f * lfo.sweepTable[i + 1];
}

// The chains were cleared before the block and its input is silent.
bool SilentBlock(const PhaserModule& p, const float* input, int32_t frames)
{
    if (p.zeroRun <= 12 || frames <= 0)
        return false;
    for (int32_t i = 0; i < frames; ++i)
        if (input[i] != 0.0f)
            return false;
    return true;
}

// One channel's filter memory as pointers into the module's arrays: the previous input and output
// of every stage. Nothing is owned, and a PhaserClear on the module shows through at once.
struct Chain {
    double* allpassIn;
    double* allpassOut;
    double* lowpassIn;
    double* lowpassOut;
};

// Runs one sample through one channel. The feedback is the last stage's output from the previous
// sample, so the loop has a delay of one sample and needs no solving. The caller must keep f above
// zero, because k divides by it.
float RunChain(PhaserModule& p, const Chain& c, int32_t stages, double f, double x)
{
    // This k puts the low-pass cutoff at f for six stages and at 2f for twelve. The filters have
    // unity gain at DC, so the resonance alone sets the loop gain there.
    const double k = stages == 6 ? p.samplesPerRadian / f : p.samplesPerRadian / (2.0 * f);
    double u = c.allpassOut[stages - 1];
    for (int32_t s = 0; s < 5; ++s) {
        const double y = (u + c.lowpassIn[s] - (1.0 - k) * c.lowpassOut[s]) / (1.0 + k);
        c.lowpassIn[s] = u;
        c.lowpassOut[s] = y;
        u = y;
    }
    u = p.resonanceCurrent * u + x;
    const double wT = f * p.radiansPerHzSample;
    // The all-pass coefficient: 1000 Hz at 44100 Hz gives wT = 0.1425 and a = 0.867. Each stage
    // inverts DC, and the even number of stages cancels that, so the chain adds to x in phase at
    // the bottom of the spectrum.
    const double a = (2.0 - wT) / (wT + 2.0);
    for (int32_t s = 0; s < stages; ++s) {
        const double y = a * (u + c.allpassOut[s]) - c.allpassIn[s];
        c.allpassIn[s] = u;
        c.allpassOut[s] = y;
        u = y;
    }
    // This value is what the next sample feeds back, so a vanishing remainder is cut to exact zero
    // here instead of going round the loop again.
    if (std::fabs(c.allpassOut[stages - 1]) < 1e-38)
        c.allpassOut[stages - 1] = 0.0;
    return static_cast<float>((x + c.allpassOut[stages - 1]) * 0.5);
}

// One glide step; a value that the step can no longer move (the float
// spacing at its size exceeds the step) takes its target, so the glide
// ends instead of stalling just short of it.
void Glide(float& current, float target, float k)
{
    const float next = current - (current - target) * k;
    current = next == current ? target : next;
}

// Refreshes every factor derived from the rate together, since RunChain uses two of them in the
// same sample. Filter memory and LFO phase are left alone, so a new rate does not restart the
// sound.
void SetRates(PhaserModule& p, float rate)
{
    p.sampleRate = rate;
    p.sampleRateCopy = rate;
    p.glideCoefficient = Glide3ms(rate);
    p.lfo.sampleRate = rate;
    p.lfo.sampleTime = p.lfo.sampleTime2 = 1.0f / rate;
    p.radiansPerHzSample = 2.0 * 3.14159265358979323846 / rate;
    p.samplesPerRadian = rate / 3.14159265358979323846;
}

// Clearing the pointers lets this run twice without a double free, and a null sine table is what
// makes PhaserRender return early.
void FreeTables(PhaserLfo& lfo)
{
    std::free(lfo.sineTable);
    std::free(lfo.sweepTable);
    lfo.sineTable = lfo.sweepTable = nullptr;
}

} // namespace

// Returns 0 on success and 1 when memory runs out. Existing tables are reused and refilled. On
// failure both are freed, so they exist together or not at all, and testing sineTable is enough
// elsewhere.
int32_t PhaserLfoAllocate(PhaserLfo* lfo, float sampleRate)
{
    lfo->sampleRate = sampleRate;
    lfo->sampleTime = lfo->sampleTime2 = 1.0f / sampleRate;
    if (!lfo->sineTable)
        lfo->sineTable = static_cast<float*>(std::malloc(sizeof(float) * (PhaserLfo::kTableSize + 1)));
    if (!lfo->sweepTable && lfo->sineTable)
        lfo->sweepTable = static_cast<float*>(std::malloc(sizeof(float) * PhaserLfo::kTableSize));
    if (!lfo->sineTable || !lfo->sweepTable) {
        FreeTables(*lfo);
        return 1;
    }
    for (int32_t j = 0; j < PhaserLfo::kTableSize; ++j)
        lfo->sineTable[j] = static_cast<float>(std::sin(6.283185307179586 * j / PhaserLfo::kTableSize));
    // The guard entry repeats the first one, so interpolation in the last interval leads back to
    // the start of the cycle.
    lfo->sineTable[PhaserLfo::kTableSize] = lfo->sineTable[0];
    // Factors from 4^-1 = 0.25 at entry 0 through 1 at entry 4095 to 4 at entry 8190: two octaves
    // either side of the centre, evenly spaced in pitch.
    for (int32_t k = 0; k < PhaserLfo::kTableSize; ++k)
        lfo->sweepTable[k] = static_cast<float>(std::pow(4.0, (2.0 * k - 8190.0) / 8190.0));
    lfo->rateHz = 0.1f;
    lfo->phase = lfo->rightPhase = 0.0f;
    return 0;
}

namespace {

// The LFO's phases one sample on, its values left as they were.
void StepPhases(PhaserLfo* lfo)
{
    const float size = static_cast<float>(PhaserLfo::kTableSize);
    lfo->phase += size * lfo->sampleTime * lfo->rateHz;
    while (lfo->phase > static_cast<float>(lfo->wrapLimit))
        lfo->phase -= size;
    // A phase above the wrap limit but still below the table size turns negative when the size is
    // taken off. It restarts at 0, because ReadTable cannot take a negative position.
    if (lfo->phase < 0.0f)
        lfo->phase = 0.0f;
    float right = lfo->phase - lfo->phaseOffset;
    while (right < 0.0f)
        right += size;
    while (right > static_cast<float>(lfo->wrapLimit))
        right -= size;
    lfo->rightPhase = right;
}

// Kept apart from StepPhases so that a silent block can step the phases for all its samples and
// read the table once at the end.
void ReadValues(PhaserLfo* lfo)
{
    lfo->valueLeft = ReadTable(lfo->sineTable, lfo->phase);
    lfo->valueRight = ReadTable(lfo->sineTable, lfo->rightPhase);
}

} // namespace

void PhaserLfoAdvance(PhaserLfo* lfo)
{
    StepPhases(lfo);
    ReadValues(lfo);
}

void PhaserConstruct(PhaserModule* module)
{
    *module = PhaserModule{};
}

// Returns 1 if the LFO tables cannot be allocated, and rendering then does nothing.
int32_t PhaserAllocate(PhaserModule* module, const ModuleAllocation& allocation)
{
    PhaserModule& p = *module;
    p.voiceCount = allocation.voiceCount;
    p.blockSize = allocation.blockSize;
    p.historyLength = allocation.historyLength;
    SetRates(p, allocation.sampleRate);
    p.dryTarget = 0.0f;
    p.wetTarget = p.wetCurrent = 1.0f;
    p.centreTarget = p.centreCurrent = 100.0f;
    p.resonanceTarget = 0.0f;
    p.depthTarget = p.depthCurrent = 0.5f;
    if (PhaserLfoAllocate(&p.lfo, allocation.sampleRate))
        return 1;
    // Must follow PhaserLfoAllocate, which sets its own rate of 0.1 Hz.
    p.rateSetting = p.lfo.rateHz = 0.015f;
    p.stereoSetting = 0.0f;
    p.lfo.phaseOffset = 0.0f;
    p.stages = 6;
    PhaserClear(&p);
    return 0;
}

void PhaserSetSampleRate(PhaserModule* module, float sampleRate)
{
    SetRates(*module, sampleRate);
}

// Needs a valid PhaserParameters pointer and treats all sub codes alike. Gains, centre, depth and
// resonance are set as targets that PhaserRender glides to; stage count, rate and stereo offset
// take effect at once.
void PhaserSetParameter(PhaserModule* module, const void* parameters, int32_t subCode)
{
    PhaserModule& p = *module;
    const PhaserParameters& s = *static_cast<const PhaserParameters*>(parameters);
    p.lastSubCode = subCode;
    p.lastParameters = parameters;
    p.wetTarget = Linear(s.wet);
    p.dryTarget = Linear(s.dry);
    p.centreTarget = s.center;
    p.depthTarget = s.depth;
    p.resonanceTarget = s.resonance;
    p.stages = s.effectType;
    p.rateSetting = p.lfo.rateHz = std::fmax(s.rate, 1e-6f);
    p.stereoSetting = s.stereoDepth;
    // A stereo depth of 1 is half a table, so the right channel then runs 180 degrees behind the
    // left.
    p.lfo.phaseOffset = static_cast<float>(PhaserLfo::kTableSize) * s.stereoDepth * 0.5f;
}

// Clears all twelve stages whatever the current count. zeroRun is left alone on purpose:
// PhaserRests and SilentBlock still need to know how long the silence has lasted.
void PhaserClear(PhaserModule* module)
{
    PhaserModule& p = *module;
    for (int32_t s = 0; s < 12; ++s)
        p.allpassInLeft[s] = p.allpassInRight[s] = p.allpassOutLeft[s] = p.allpassOutRight[s] = 0.0;
    for (int32_t s = 0; s < 5; ++s)
        p.lowpassInLeft[s] = p.lowpassInRight[s] = p.lowpassOutLeft[s] = p.lowpassOutRight[s] = 0.0;
    p.zeroCount = 0;
}

bool PhaserRests(const PhaserModule* module)
{
    // Thirteen zeros in a row always include the one that clears the chain.
    return !module->lfo.sineTable || module->zeroRun > 12;
}

// Works in place: left and right come in holding the dry signal, are scaled by the dry gain and
// get the phased input added. Both channels are fed the same mono input.
void PhaserRender(PhaserModule* module, const float* input, float* left, float* right, int32_t frames)
{
    PhaserModule& p = *module;
    ++p.renderCount;
    if (!p.lfo.sineTable)
        return;
    const float k = p.glideCoefficient;
    // Decided once per block. Within 1e-4 the values snap to their targets, which also allows the
    // silent shortcut. Near 4000 Hz floats lie about 2.4e-4 apart, so there the centre has to
    // match exactly, which Glide brings about.
    const bool moving =
        std::fabs(p.dryCurrent - p.dryTarget) > 1e-4f || std::fabs(p.wetCurrent - p.wetTarget) > 1e-4f ||
        std::fabs(p.centreCurrent - p.centreTarget) > 1e-4f ||
        std::fabs(p.resonanceCurrent - p.resonanceTarget) > 1e-4f || std::fabs(p.depthCurrent - p.depthTarget) > 1e-4f;
    if (!moving) {
        p.dryCurrent = p.dryTarget;
        p.wetCurrent = p.wetTarget;
        p.centreCurrent = p.centreTarget;
        p.resonanceCurrent = p.resonanceTarget;
        p.depthCurrent = p.depthTarget;
    }
    const auto limit = [](float f) { return std::fmin(std::fmax(f, 20.0f), 22000.0f); };
    if (!moving && SilentBlock(p, input, frames)) {
        // Thirteen zeros in a row before this block cleared the chains, and
        // on a silent input they give silence: only the LFO moves on, and
        // the sweep is taken where the block ends.
        for (int32_t i = 0; i < frames; ++i)
            StepPhases(&p.lfo);
        ReadValues(&p.lfo);
        p.resonanceCurrent = std::fmin(p.resonanceCurrent, 0.99f);
        p.frequencyLeft = limit(p.centreCurrent * Sweep(p.lfo, p.lfo.valueLeft * p.depthCurrent));
        p.frequencyRight = limit(p.centreCurrent * Sweep(p.lfo, p.lfo.valueRight * p.depthCurrent));
        // A zero takes the count one on, and past twelve back to zero.
        p.zeroCount = (p.zeroCount + frames) % 13;
        // Saturates at 2^30, and compares before adding, so that a long silence cannot overflow
        // the counter.
        p.zeroRun = p.zeroRun < (1 << 30) - frames ? p.zeroRun + frames : (1 << 30);
        for (int32_t i = 0; i < frames; ++i) {
            // Adding 0.0f turns a negative zero into a positive one, as adding a zero wet signal
            // would.
            left[i] = left[i] * p.dryCurrent + 0.0f;
            right[i] = right[i] * p.dryCurrent + 0.0f;
        }
        return;
    }
    // Any setting other than 6 runs twelve stages, which keeps RunChain inside its twelve-entry
    // arrays.
    const int32_t stages = p.stages == 6 ? 6 : 12;
    const Chain chainLeft{p.allpassInLeft, p.allpassOutLeft, p.lowpassInLeft, p.lowpassOutLeft};
    const Chain chainRight{p.allpassInRight, p.allpassOutRight, p.lowpassInRight, p.lowpassOutRight};
    for (int32_t i = 0; i < frames; ++i) {
        if (moving) {
            Glide(p.dryCurrent, p.dryTarget, k);
            Glide(p.wetCurrent, p.wetTarget, k);
            Glide(p.centreCurrent, p.centreTarget, k);
            Glide(p.resonanceCurrent, p.resonanceTarget, k);
            Glide(p.depthCurrent, p.depthTarget, k);
        }
        PhaserLfoAdvance(&p.lfo);
        // The filters in the loop do not amplify, so a cap of 0.99 keeps positive feedback below
        // unity gain. It has to come before RunChain, which reads this value.
        p.resonanceCurrent = std::fmin(p.resonanceCurrent, 0.99f);
        p.frequencyLeft = limit(p.centreCurrent * Sweep(p.lfo, p.lfo.valueLeft * p.depthCurrent));
        p.frequencyRight = limit(p.centreCurrent * Sweep(p.lfo, p.lfo.valueRight * p.depthCurrent));
        const float x = input[i];
        // zeroCount also carries on across non-zero samples, while zeroRun restarts at them.
        // Clearing before the chains run makes this sample's wet output zero already.
        if (x == 0.0f && ++p.zeroCount > 12)
            PhaserClear(&p);
        p.zeroRun = x != 0.0f ? 0 : (p.zeroRun < (1 << 30) ? p.zeroRun + 1 : p.zeroRun);
        left[i] = left[i] * p.dryCurrent + RunChain(p, chainLeft, stages, p.frequencyLeft, x) * p.wetCurrent;
        right[i] = right[i] * p.dryCurrent + RunChain(p, chainRight, stages, p.frequencyRight, x) * p.wetCurrent;
    }
}

void PhaserRelease(PhaserModule* module)
{
    FreeTables(module->lfo);
}

} // namespace Norvane::Pelloran
