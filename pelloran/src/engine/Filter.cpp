// The voltage-controlled filters: per voice either a second-order
// multimode filter designed from its analog prototype once per block, or
// the ladder family (a 2x oversampled four-pole ladder with saturating
// feedback, a four-pole high-pass, and the coupler band-pass and
// band-reject). Every type reads its input 40 samples behind the newest.
#include "engine/EngineModules.h"

#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// A block starts this many samples before the newest input, so FilterVoice has to carry that much
// audio over between blocks.
constexpr int32_t L = kFilterLookBehind;
constexpr double kPi = 3.14159265358979323846;

// Hyperbolic tangent at steps of 0.1 from 0 to 4.9. LadderLanes indexes it with ten times the
// magnitude and restores the sign itself.
constexpr float kTanh[50] = {
    0.0f,      0.099668f, 0.197375f, 0.291313f, 0.379949f, 0.462117f, 0.53705f,  0.604368f, 0.664037f, 0.716298f,
    0.761594f, 0.800499f, 0.833655f, 0.861723f, 0.885352f, 0.905148f, 0.921669f, 0.935409f, 0.946806f, 0.956237f,
    0.964028f, 0.970452f, 0.975743f, 0.980096f, 0.983675f, 0.986614f, 0.989027f, 0.991007f, 0.992632f, 0.993963f,
    0.995055f, 0.995949f, 0.996682f, 0.997283f, 0.997775f, 0.998178f, 0.998508f, 0.998778f, 0.999000f, 0.999181f,
    0.999329f, 0.999451f, 0.999550f, 0.999632f, 0.999699f, 0.999753f, 0.999798f, 0.999835f, 0.999865f, 0.999889f,
};

// Linear interpolation with both ends clamped. One table step is (upper - lower) / count, so the
// last entry sits one step below upper and its value is held from there on. With four entries over
// 0 to 1, x = 0.9 gives q = 3.6, and both neighbours are entry 3.
float Lookup(const LookupTable& t, float x)
{
    const int32_t last = t.count - 1;
    if (x >= t.upper)
        return t.values[last];
    if (x <= t.lower)
        return t.values[0];
    const float q = (x - t.lower) * static_cast<float>(t.count) / (t.upper - t.lower);
    int32_t i = static_cast<int32_t>(q);
    // Rounding can bring q up to count for an x just under upper, which would index past the end.
    if (i > last)
        i = last;
    const float f = q - static_cast<float>(i);
    const int32_t next = i + 1 > last ? last : i + 1;
    return (1.0f - f) * t.values[i] + f * t.values[next];
}

float Limit(float f, float low, float high)
{
    return f < low ? low : (f > high ? high : f);
}

// A magnitude far below 1e-25 is lost in the rounding of the sum and comes back as zero, while
// ordinary signal values return unchanged. This relies on the compiler keeping both operations;
// floating-point reassociation would cancel them.
float Flush(float x)
{
    x += 1e-25f;
    x -= 1e-25f;
    return x;
}

// One step of the logistic map, which serves as the noise source. At a rate of 1, 0.1 leads to
// 0.36 and then 0.9216. The state belongs to the module, so every call from any voice advances the
// same sequence.
double Drift(FilterModule* m)
{
    double& x = m->driftState;
    x = 4.0 * m->driftRate * x * (1.0 - x);
    // Zero and one would trap the map at zero for good, so the state is held strictly between
    // them. The negated comparison also catches a NaN.
    if (!(x > 0.0))
        x = 0.000001;
    if (!(x < 1.0))
        x = 0.999999;
    return x;
}

// A shared signal in the first slot serves every voice. The result may be null for an unconnected
// input, and callers test for that.
const VoiceSignal* Source(const FilterModule* m, int32_t input, int32_t v)
{
    const VoiceSignal* first = m->inputs[input][0];
    if (first && first->shared)
        return first;
    return m->inputs[input][v];
}

// Sums the three weighted cutoff inputs into the module's one modulation buffer, which the next
// voice overwrites. An unconnected input counts as constant zero.
void ReadModulation(FilterModule* m, int32_t v)
{
    const int32_t n = m->blockSize;
    const VoiceSignal* in[3] = {Source(m, 0, v), Source(m, 1, v), Source(m, 2, v)};
    bool constant = true;
    for (const VoiceSignal* s : in)
        if (s && !s->blockConstant)
            constant = false;
    m->blockConstant = constant ? 1 : 0;
    const int32_t count = constant ? 1 : n;
    for (int32_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < 3; ++k)
            if (in[k])
                sum += m->amount[k] * in[k]->samples[in[k]->blockConstant ? 0 : i];
        m->modulation[i] = sum;
    }
    // The remaining samples are filled in even for a constant sum, because later code copies or
    // indexes the whole block.
    if (constant)
        for (int32_t i = 1; i < n; ++i)
            m->modulation[i] = m->modulation[0];
}

// Zero modulation skips the table, so the cutoff comes back exactly, without interpolation error.
float Modulated(const FilterModule* m, float mod, float cutoff)
{
    return mod != 0.0f ? Lookup(m->exp512, mod) * cutoff : cutoff;
}

// Designs the filter once per block into the voice's targets, then lets the running coefficients
// glide there sample by sample. A voice coming from the ladder family or from a block it did not
// render starts directly on a design with empty memory.
void Multimode(FilterModule* m, int32_t v, const float* x, float* out)
{
    const int32_t t = m->type[v];
    // These three types accept a quality down to zero, which FilterDesign raises to 0.001; the
    // others stop at 0.707.
    const bool narrow = t == 4 || t == 7 || t == 10;
    float q = m->resonance[v];
    if (const VoiceSignal* in4 = Source(m, 3, v)) {
        // The fourth input is read at its first sample, so quality changes once per block. A
        // sample of 0.5 at amount 1 adds 20 to the set resonance.
        q = in4->samples[0] * 40.0f * m->amount[3] + m->resonance[v];
        q = Limit(q, narrow ? 0.0f : 0.707f, 40.0f);
    }
    double* c = m->coefficients[v];
    double* target = m->targets[v];
    float* mem = m->memory[v];
    // State 18 marks a voice that was skipped in the last block, has just changed type or was
    // never rendered.
    if (m->familyInUse[v] == 1 || m->renderState[v] == 18) {
        // Drops the glide and drift FilterVoice has just applied, so that a new note starts on its
        // set cutoff.
        m->cutoff[v] = m->targetCutoff[v];
        float& s = m->smoothedCutoff[v];
        s = s + (m->targetCutoff[v] - s) * 0.5f;
        const float f = Limit(m->modulation[0] != 0.0f ? Lookup(m->exp512, m->modulation[0]) * s : m->targetCutoff[v],
                              30.0f, m->maxCutoff);
        m->firstCutoff[v] = m->designedCutoff[v] = f;
        m->resonanceInUse[v] = q;
        FilterDesign(m, f, q, m->gain[v], t, target);
        // The coefficients start on this first design, and the design below becomes their target.
        // Without modulation both use the same cutoff, so nothing glides in the first block.
        std::memcpy(c, target, sizeof(double) * 5);
        m->typeInUse[v] = t;
        m->familyInUse[v] = m->family[v];
        // The ladder family keeps section states in the same memory; read as past samples of this
        // filter they would sound as a burst.
        std::memset(mem, 0, sizeof(float) * 8);
    }
    const float f = Limit(Modulated(m, m->modulation[0], m->cutoff[v]), 30.0f, m->maxCutoff);
    float& s = m->smoothedCutoff[v];
    // Lets the smoothed cutoff trail the filter by a hundredth of the gap per block. LadderLanes
    // continues from this value if the voice changes to type 12.
    s = s + (f - s) * 0.01f;
    FilterDesign(m, f, q, m->gain[v], t, target);
    m->designedCutoff[v] = f;
    m->firstCutoff[v] = s;
    m->resonanceInUse[v] = q;
    m->typeInUse[v] = t;

    double x1 = mem[0], x2 = mem[1], y1 = mem[2], y2 = mem[3];
    for (int32_t i = 0; i < m->blockSize; ++i) {
        // The order is that of FilterDesign's output: two feedback terms, then three feed-forward
        // terms.
        for (int32_t k = 0; k < 5; ++k)
            c[k] = c[k] - (c[k] - target[k]) * m->coefficientGlide;
        const double in = x[i];
        const double y = c[2] * in + c[3] * x1 + c[4] * x2 - c[0] * y1 - c[1] * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y);
    }
    mem[0] = static_cast<float>(x1);
    mem[1] = static_cast<float>(x2);
    mem[2] = static_cast<float>(y1);
    mem[3] = static_cast<float>(y2);
}

// Computes pole and input gain for one high-pass section. At 48 kHz a cutoff of 4800 Hz gives b =
// -0.8, a pole of 0.64 and a gain of 1 / 1.36, about 0.735.
void OnePole(const FilterModule* m, float f, double& p, double& gamma)
{
    double a = 1.0;
    if (f >= m->maxCutoff) {
        // At the highest cutoff the exponent is zero and a is 1, so this branch joins the normal
        // one without a step. A higher f shrinks the pole further.
        a = std::pow(10.0, 1.2 - 1.2 * f / m->maxCutoff);
        f = m->maxCutoff;
    }
    const double b = 2.0 * f * m->samplePeriod - 1.0;
    p = a * b * b;
    gamma = a / (2.0 - p);
}

// Turns the voice's two cutoffs into coefficients, the first for the high-pass sections and the
// second for the low-pass ones. It must run again after either cutoff changes.
void Coupler(FilterModule* m, int32_t v)
{
    OnePole(m, m->firstCutoff[v], m->pole[v], m->poleGain[v]);
    const double b = 2.0 * m->secondCutoff[v] * m->samplePeriod - 1.0;
    m->lowPole[v] = b * b;
}

// A steady input cancels in the difference and the output decays by p per sample, which removes
// DC. The caller's state is updated in place and narrowed to float; with flush set, values too
// small for a normal float become zero first.
double HighSection(double x, float& input, float& output, double p, double gamma, bool flush)
{
    double y = gamma * (x - input) + p * output;
    if (flush && std::fabs(y) < 1e-38)
        y = 0.0;
    input = static_cast<float>(x);
    output = static_cast<float>(y);
    return y;
}

// Moves the state toward the input by 1 - lambda, so DC passes at unity. With lambda 0.64 a step
// from 0 to 1 gives 0.36, then 0.5904.
double LowSection(double x, double& state, double lambda, bool flush)
{
    double y = x - (x - state) * lambda;
    if (flush && std::fabs(y) < 1e-38)
        y = 0.0;
    state = y;
    return y;
}

// Up to four ladder voices at once: each voice is one serial chain per
// oversampled sample, so running several side by side keeps the processor
// busy. The input of every voice is its staged block (with any burst), at
// twice the rate: the mean of two neighbours, then the sample itself.
void LadderLanes(FilterModule* m, const int32_t* voices, int32_t count)
{
    // Sizes all the lane arrays, so count must not exceed it. FilterRender cuts its groups to the
    // same four.
    constexpr int32_t W = 4;
    const int32_t n = m->blockSize;
    float s[W], rho[W], fb[W], in[4][W], y[4][W], k2[W], target[W], previous[W], factor[W];
    const float* x[W];
    const float* mod[W];
    float* out[W];
    int32_t constant[W];
    // Gathers each voice's state into lanes; the loop at the end writes it back.
    for (int32_t l = 0; l < count; ++l) {
        const int32_t v = voices[l];
        s[l] = m->smoothedCutoff[v];
        rho[l] = m->feedbackGain[v];
        fb[l] = m->feedback[v];
        for (int32_t st = 0; st < 4; ++st) {
            in[st][l] = m->stageInput[v][st];
            y[st][l] = m->stageOutput[v][st];
        }
        // Resonance reaches at most 4, so the gain target reaches 8. With the 0.52 in the feedback
        // path the loop gain peaks at 4.16, just above the 4 at which an ideal four-pole ladder
        // begins to oscillate.
        k2[l] = 2.0f * m->resonanceInUse[v];
        target[l] = m->cutoff[v];
        previous[l] = m->previousInput[v];
        x[l] = m->ladderInput[v];
        mod[l] = m->ladderModulation[v];
        constant[l] = m->ladderConstant[v];
        // Stands for the whole block when the modulation is constant; otherwise the per-sample
        // path looks the factor up again.
        factor[l] = Lookup(m->exp512, mod[l][0]);
        out[l] = m->signals[v].samples;
    }
    const float radiansPerHz = static_cast<float>(2.0 * kPi) / m->sampleRate;
    const float highest = 0.5f * m->maxCutoff;
    // Once the smoothed cutoff and feedback gain have reached their fixed
    // points and the modulation is block-constant, the coefficients stay the
    // same through the block: they are formed once.
    bool steady = true;
    // Exact comparison is intended: when a smoothing step rounds back to the value it started
    // from, repeating it cannot change anything. One unsettled voice sends the whole group down
    // the slower path.
    for (int32_t l = 0; l < count; ++l)
        steady = steady && constant[l] && s[l] + (target[l] - s[l]) * 0.08f == s[l] &&
                 rho[l] + (k2[l] - rho[l]) * 0.1f == rho[l];
    if (steady) {
        float ga[W], rest[W], gb[W], feedbackScale[W];
        for (int32_t l = 0; l < count; ++l) {
            // The halved cutoff accounts for the doubled rate, since radiansPerHz is based on the
            // plain sample rate. The limits are halved with it, 15 standing for 30 Hz.
            const float h = Limit(s[l] * factor[l] * 0.5f, 15.0f, highest);
            // Eases the feedback for cutoffs above 10 kHz, which is 5000 after halving. The factor
            // is exactly 1 at that point, so there is no jump, and falls to 0.95 at 20 kHz.
            const float u = h > 5000.0f ? 1.05f - h * 0.00001f : 1.0f;
            const float om = radiansPerHz * h;
            // A polynomial close to 1 - exp(-om) that avoids an exponential call. A 1000 Hz cutoff
            // at 48 kHz gives om = 0.0654 and g = 0.0629.
            const float g = om * (0.9892f + om * (-0.4342f + om * (0.1381f - 0.0202f * om)));
            ga[l] = 0.7692308f * g;
            rest[l] = 1.0f - g;
            gb[l] = 0.23076923f * g;
            feedbackScale[l] = rho[l] * u * 0.52f; // one multiply on the feedback path
        }
        for (int32_t j = 0; j < 2 * n; ++j) {
            const int32_t i = j / 2;
            for (int32_t l = 0; l < count; ++l) {
                // Step 0 takes the mean of the last block's final sample and x[0], step 1 takes
                // x[0], step 2 the mean of x[0] and x[1].
                const float w = (j & 1) ? x[l][i] : (x[l][i] + (i == 0 ? previous[l] : x[l][i - 1])) * 0.5f;
                // Reads the previous step's inputs and outputs, so it has to come before the
                // stages overwrite them.
                const float c0 = y[0][l] * rest[l] + gb[l] * in[0][l], c1 = y[1][l] * rest[l] + gb[l] * in[1][l],
                            c2 = y[2][l] * rest[l] + gb[l] * in[2][l], c3 = y[3][l] * rest[l] + gb[l] * in[3][l];
                // The feedback is the shaped output of the step before. That one-step delay lets
                // the loop be computed directly, without solving for its own output.
                const float v0 = w - fb[l] * feedbackScale[l];
                in[0][l] = v0;
                y[0][l] = c0 + ga[l] * v0;
                in[1][l] = y[0][l];
                y[1][l] = c1 + ga[l] * y[0][l];
                in[2][l] = y[1][l];
                y[2][l] = c2 + ga[l] * y[1][l];
                in[3][l] = y[2][l];
                y[3][l] = c3 + ga[l] * y[2][l];
                const float y3 = y[3][l];
                // One output sample is taken from every two steps, on the even one.
                if ((j & 1) == 0)
                    out[l][i] = 2.0f * y3;
                // Interpolated tanh of the last stage: 0.25 gives a = 2.5 and the mean of entries
                // 2 and 3, 0.2443. The cap keeps t at 48 or less, so that t + 1 stays inside the
                // table, and larger outputs saturate just below 1.
                float a = std::fabs(y3) * 10.0f;
                if (a > 48.99999f)
                    a = 48.99999f;
                const int32_t t = static_cast<int32_t>(a);
                const float frac = a - static_cast<float>(t);
                const float shaped = (1.0f - frac) * kTanh[t] + frac * kTanh[t + 1];
                fb[l] = y3 < 0.0f ? -shaped : shaped;
            }
        }
    }
    // The general path, skipped when the steady one has run. Cutoff and feedback gain move at
    // every oversampled step, by 8 and 10 percent of the remaining distance.
    for (int32_t j = 0; j < (steady ? 0 : 2 * n); ++j) {
        const int32_t i = j / 2;
        for (int32_t l = 0; l < count; ++l) {
            const float w = (j & 1) ? x[l][i] : (x[l][i] + (i == 0 ? previous[l] : x[l][i - 1])) * 0.5f;
            s[l] = s[l] + (target[l] - s[l]) * 0.08f;
            // Both steps of a sample share one modulation value.
            const float e = constant[l] ? factor[l] : Lookup(m->exp512, mod[l][i]);
            const float h = Limit(s[l] * e * 0.5f, 15.0f, highest);
            const float u = h > 5000.0f ? 1.05f - h * 0.00001f : 1.0f;
            rho[l] = rho[l] + (k2[l] - rho[l]) * 0.1f;
            const float om = radiansPerHz * h;
            const float g = om * (0.9892f + om * (-0.4342f + om * (0.1381f - 0.0202f * om)));
            // Each stage: y += (0.7692308 x + 0.23076923 x' - y) g, with x
            // this step's input and x' the previous step's; the terms that do
            // not wait for this step's input are formed first.
            const float ga = 0.7692308f * g, rest = 1.0f - g, gb = 0.23076923f * g;
            const float c0 = y[0][l] * rest + gb * in[0][l], c1 = y[1][l] * rest + gb * in[1][l],
                        c2 = y[2][l] * rest + gb * in[2][l], c3 = y[3][l] * rest + gb * in[3][l];
            const float v0 = w - rho[l] * fb[l] * u * 0.52f;
            in[0][l] = v0;
            y[0][l] = c0 + ga * v0;
            in[1][l] = y[0][l];
            y[1][l] = c1 + ga * y[0][l];
            in[2][l] = y[1][l];
            y[2][l] = c2 + ga * y[1][l];
            in[3][l] = y[2][l];
            y[3][l] = c3 + ga * y[2][l];
            const float y3 = y[3][l];
            if ((j & 1) == 0)
                out[l][i] = 2.0f * y3;
            float a = std::fabs(y3) * 10.0f;
            if (a > 48.99999f)
                a = 48.99999f;
            const int32_t t = static_cast<int32_t>(a);
            const float frac = a - static_cast<float>(t);
            const float shaped = (1.0f - frac) * kTanh[t] + frac * kTanh[t + 1];
            fb[l] = y3 < 0.0f ? -shaped : shaped;
        }
    }
    // Tiny magnitudes are flushed to zero once a block, before they can
    // become denormal.
    for (int32_t l = 0; l < count; ++l) {
        const int32_t v = voices[l];
        m->smoothedCutoff[v] = s[l];
        m->feedbackGain[v] = Flush(rho[l]);
        m->feedback[v] = fb[l];
        for (int32_t st = 0; st < 4; ++st) {
            m->stageInput[v][st] = Flush(in[st][l]);
            m->stageOutput[v][st] = Flush(y[st][l]);
        }
        // Taken from the staged block, so the next block's first mean also sees any burst noise
        // that was added.
        m->previousInput[v] = x[l][n - 1];
    }
}

// Handles types 12 to 15. Type 12 is only staged here, for LadderLanes to run later; the others
// are rendered at once as four cascaded sections. Burst noise is added to x in place.
void LadderFamily(FilterModule* m, int32_t v, float* x, float* out)
{
    const int32_t n = m->blockSize;
    const int32_t t = m->type[v];
    m->cutoff[v] = m->targetCutoff[v];
    m->resonanceInUse[v] = m->resonance[v];
    // FilterVoice has already set typeInUse to the new type, so this holds for any type 12 voice
    // whose family was in use before. Such a voice continues from its old ladder state even after
    // idle blocks.
    const bool keep = m->familyInUse[v] == 1 && m->typeInUse[v] == 12;
    if (!keep && (m->familyInUse[v] != 1 || m->renderState[v] == 18)) {
        const float k = m->resonance[v];
        // Resonance lowers the ceiling a little: at the full 4 the limit is 15/16 of the highest
        // cutoff.
        m->firstCutoff[v] = Limit(Modulated(m, m->modulation[0], m->targetCutoff[v]), 30.0f,
                                  m->maxCutoff * (1.0f - k / 64.0f));
        if (t == 14 || t == 15) {
            // The width moves the two cutoffs in opposite directions, and the sign decides which
            // goes which way: type 15 mirrors type 14.
            const float sign = t == 14 ? 1.0f : -1.0f;
            m->firstCutoff[v] = Limit(Lookup(m->exp8, -sign * m->width) * m->cutoff[v], 30.0f, m->maxCutoff);
            m->secondCutoff[v] = Limit(Lookup(m->exp8, sign * m->width) * m->cutoff[v], 30.0f, m->maxCutoff);
        }
        m->familyInUse[v] = 1;
        m->typeInUse[v] = t;
        std::memset(m->memory[v], 0, sizeof(m->memory[v]));
        std::memset(m->lowPass[v], 0, sizeof(m->lowPass[v]));
        if (t == 13)
            OnePole(m, m->firstCutoff[v], m->pole[v], m->poleGain[v]);
        else if (t == 14 || t == 15)
            Coupler(m, v);
        // Counts blocks, enough for three periods of the cutoff. For 100 Hz at 48 kHz with blocks
        // of 32 it is 1440 / 32 + 0.1 = 45.1, which lasts 46 blocks. The 0.1 ensures at least one
        // block.
        m->burst[v] = m->resonanceInUse[v] > 3.99f && t == 12
                          ? m->cutoffPeriod[v] * m->sampleRate * 3.0f / static_cast<float>(n) + 0.1f
                          : 0.0f;
    }
    // A ladder at rest with silent input stays at zero however high its feedback. Noise between -2
    // and 2 gives the self-oscillation something to grow from.
    if (m->burst[v] > 0.0f) {
        for (int32_t i = 0; i < n; ++i)
            x[i] += static_cast<float>(2.0 * (2.0 * Drift(m) - 1.0));
        m->burst[v] = m->burst[v] - 1.0f < 0.0f ? 0.0f : m->burst[v] - 1.0f;
    }
    const int32_t use = m->typeInUse[v];
    if (use == 12) {
        // Run with the other ladder voices after the voice loop.
        std::memcpy(m->ladderInput[v], x, sizeof(float) * static_cast<size_t>(n));
        // Input and modulation are copied because both buffers are reused for the next voice
        // before LadderLanes runs.
        std::memcpy(m->ladderModulation[v], m->modulation, sizeof(float) * static_cast<size_t>(n));
        m->ladderConstant[v] = m->blockConstant;
        m->ladderPending[m->ladderCount++] = v;
        return;
    }
    // The first four entries hold the high-pass sections' last inputs, the next four their last
    // outputs.
    float* mem = m->memory[v];
    const VoiceSignal* in4 = use == 13 ? nullptr : Source(m, 3, v);
    // Gives the cutoffs wanted at sample i. For types 14 and 15 the fourth input modulates the
    // width instead of the resonance.
    auto cutoffs = [&](int32_t i, float& f1, float& f2) {
        const float e = m->modulation[i] != 0.0f ? Lookup(m->exp512, m->modulation[i]) : 1.0f;
        if (use == 13) {
            f1 = Limit(m->cutoff[v] * e, 30.0f, m->maxCutoff);
            f2 = 0.0f;
            return;
        }
        float w = m->width;
        if (in4)
            w += m->amount[3] * in4->samples[in4->blockConstant ? 0 : i];
        const float sign = use == 14 ? 1.0f : -1.0f;
        f1 = Limit(Lookup(m->exp8, -sign * w) * m->cutoff[v] * e, 30.0f, m->maxCutoff);
        f2 = Limit(Lookup(m->exp8, sign * w) * m->cutoff[v] * e, 30.0f, m->maxCutoff);
    };
    // With constant inputs one coefficient update serves the whole block, provided the cutoffs
    // have hardly moved. From 960 to 1000 Hz the first one jumps; from 900 it glides per sample
    // until a later block finds it within five percent.
    bool perSample = !m->blockConstant || (in4 && !in4->blockConstant);
    if (!perSample) {
        float f1, f2;
        cutoffs(0, f1, f2);
        const float secondTolerance = in4 ? 0.05f : 0.01f;
        if (std::fabs(m->firstCutoff[v] - f1) > 0.05f * f1 ||
            (use != 13 && std::fabs(m->secondCutoff[v] - f2) > secondTolerance * f2)) {
            perSample = true;
        } else {
            m->firstCutoff[v] = f1;
            m->secondCutoff[v] = f2;
            if (use == 13)
                OnePole(m, f1, m->pole[v], m->poleGain[v]);
            else
                Coupler(m, v);
        }
    }
    double* lp = m->lowPass[v];
    for (int32_t i = 0; i < n; ++i) {
        if (perSample) {
            float f1, f2;
            cutoffs(i, f1, f2);
            // Coefficients are recomputed from the gliding cutoff, rather than glided themselves,
            // so they always belong to a real cutoff.
            m->firstCutoff[v] += (f1 - m->firstCutoff[v]) * m->glideCoefficient;
            if (use == 13) {
                OnePole(m, m->firstCutoff[v], m->pole[v], m->poleGain[v]);
            } else {
                m->secondCutoff[v] += (f2 - m->secondCutoff[v]) * m->glideCoefficient;
                Coupler(m, v);
            }
        }
        const double p = m->pole[v], g = m->poleGain[v], lambda = m->lowPole[v];
        double y = x[i];
        // Type 13 chains four high-pass sections and type 14 alternates low-pass and high-pass in
        // series. The last branch runs both chains side by side from the same input and adds them.
        if (use == 13) {
            for (int32_t s = 0; s < 4; ++s)
                y = HighSection(y, mem[s], mem[4 + s], p, g, true);
        } else if (use == 14) {
            for (int32_t s = 0; s < 4; ++s) {
                y = LowSection(y, lp[s], lambda, true);
                y = HighSection(y, mem[s], mem[4 + s], p, g, true);
            }
        } else {
            double low = x[i], high = x[i];
            for (int32_t s = 0; s < 4; ++s) {
                low = LowSection(low, lp[s], lambda, false);
                high = HighSection(high, mem[s], mem[4 + s], p, g, false);
            }
            y = low + high;
        }
        out[i] = static_cast<float>(y);
    }
}

// Renders one voice: shifts its delayed input and output history, reads the modulation, then hands
// the block to the filter of its family.
void FilterVoice(FilterModule* m, int32_t v)
{
    const int32_t n = m->blockSize;
    const int32_t h = m->historyLength;
    float* stage = m->staging[v];
    // Must come before the move, which overwrites stage[n] when the block is no longer than the
    // look-behind.
    stage[0] = stage[n];
    std::memmove(stage + 1, stage + n + 1, sizeof(float) * L);
    const VoiceSignal* audio = Source(m, 4, v);
    for (int32_t i = 0; i < n; ++i)
        stage[L + 1 + i] = audio ? audio->samples[i] : 0.0f;
    float x[kBlock];
    // New audio was written from stage[L + 1], so starting at stage[1] makes x[i] exactly L
    // samples older than audio sample i.
    std::memcpy(x, stage + 1, sizeof(float) * static_cast<size_t>(n));

    float* out = m->signals[v].samples;
    // Keeps the last h output samples directly in front of the new block. It has to happen before
    // anything renders into out.
    std::memmove(out - h, out + n - h, sizeof(float) * static_cast<size_t>(h));
    ReadModulation(m, v);
    if (m->typeInUse[v] != m->type[v]) {
        m->typeInUse[v] = m->type[v];
        m->renderState[v] = 18;
    }
    if (m->family[v] == 2) {
        // A very slow average of the noise, shared by the module and advanced by each multimode
        // voice, detunes the cutoff that the next line glides toward.
        m->drift = m->drift - (m->drift - (1.0f - 2.0f * static_cast<float>(Drift(m)))) * m->driftCoefficient;
        m->cutoff[v] = m->cutoff[v] - (m->cutoff[v] - (1.0f + m->drift * m->driftAmount) * m->targetCutoff[v]) *
                                      m->cutoffGlide;
        Multimode(m, v, x, out);
    } else {
        LadderFamily(m, v, x, out);
    }
}

} // namespace

// Writes a1, a2, b0, b1, b2, already divided by a0. Types outside 4 to 10, and the three gain
// types at 0 dB, give a pass-through.
void FilterDesign(const FilterModule* m, float f, float quality, float gainDb, int32_t type, double out[5])
{
    const bool shelf = type == 4 || type == 8 || type == 9;
    if (type < 4 || type > 10 || (shelf && gainDb == 0.0f)) {
        out[0] = out[1] = out[3] = out[4] = 0.0;
        out[2] = 1.0;
        return;
    }
    const double T = m->samplePeriod;
    // Bends the analog frequency in advance, so that after the bilinear transform the response at
    // f lands on f.
    const double w = 2.0 * m->sampleRate * Lookup(m->tan, static_cast<float>(kPi * f * T));
    const double q = quality > 0.001f ? quality : 0.001;
    const double g = std::pow(10.0, gainDb / 20.0);
    // The design always uses a boost of at least 1; a cut is obtained by inverting it further
    // down. For -6 dB, g is 0.501 and d is 1.995.
    const double d = g >= 1.0 ? g : 1.0 / g;
    double B[3], A[3]; // coefficients of s^0, s^1, s^2
    switch (type) {
    // In order: high-pass, low-pass, band-pass with unit peak, band-reject, peak, high shelf, low
    // shelf.
    case 5: B[0] = 0; B[1] = 0; B[2] = 1 / (w * w); A[0] = 1; A[1] = 1 / (q * w); A[2] = 1 / (w * w); break;
    case 6: B[0] = 1; B[1] = 0; B[2] = 0; A[0] = 1; A[1] = 1 / (q * w); A[2] = 1 / (w * w); break;
    case 7: B[0] = 0; B[1] = w / q; B[2] = 0; A[0] = w * w; A[1] = w / q; A[2] = 1; break;
    case 10: B[0] = w * w; B[1] = 0; B[2] = 1; A[0] = w * w; A[1] = w / q; A[2] = 1; break;
    case 4: B[0] = w * w; B[1] = d * w / q; B[2] = 1; A[0] = w * w; A[1] = w / q; A[2] = 1; break;
    case 8: B[0] = w * w; B[1] = std::sqrt(d) * w / q; B[2] = d; A[0] = w * w; A[1] = w / q; A[2] = 1; break;
    default: B[0] = d * w * w; B[1] = std::sqrt(d) * w / q; B[2] = 1; A[0] = w * w; A[1] = w / q; A[2] = 1; break;
    }
    const double c = T / 2.0;
    // Bilinear transform of a quadratic in s, with both sides multiplied by (T / 2)^2 to clear the
    // fractions. The common factor vanishes when dividing by a[0].
    auto z = [&](const double* P, double* r) {
        r[0] = P[2] + P[1] * c + P[0] * c * c;
        r[1] = 2.0 * (P[0] * c * c - P[2]);
        r[2] = P[2] - P[1] * c + P[0] * c * c;
    };
    double b[3], a[3];
    z(B, b);
    z(A, a);
    // Swapping numerator and denominator makes a cut the exact inverse of the equal boost. It must
    // precede the division, which needs the final a[0].
    if (shelf && g < 1.0)
        for (int32_t i = 0; i < 3; ++i)
            std::swap(a[i], b[i]);
    out[0] = a[1] / a[0];
    out[1] = a[2] / a[0];
    out[2] = b[0] / a[0];
    out[3] = b[1] / a[0];
    out[4] = b[2] / a[0];
}

void FilterConstruct(FilterModule* m)
{
    *m = FilterModule{};
    // Comes after the reset above, which would otherwise wipe the registered output.
    m->outputKinds[m->outputCount++] = kSignalSamples;
}

void FilterSetSampleRate(FilterModule* m, float rate)
{
    m->sampleRate = rate;
    m->samplePeriod = 1.0f / rate;
    m->maxCutoff = 0.45f * rate;
    // A time constant of 0.1 ms: 4.8 samples at 48 kHz, or about 0.188 of the gap per sample.
    m->glideCoefficient = 1.0f - std::exp(-1.0f / (0.1f * rate * 0.001f));
    // The multimode's cutoff glides toward its setting by a twentieth a block
    // and its coefficients toward their design by a thousandth a sample at
    // 48 kHz: over the same 18 and 21 ms at every rate.
    m->cutoffGlide = rate == 48000.0f ? 0.05f : static_cast<float>(1.0 - std::pow(0.95, 48000.0 / rate));
    m->coefficientGlide = rate == 48000.0f ? 0.001 : 1.0 - std::pow(0.999, 48000.0 / rate);
}

// Returns 1 if the outputs cannot be allocated, otherwise 0. Tables passed in take precedence over
// the shared ones.
int32_t FilterAllocate(FilterModule* m, const ModuleAllocation& a)
{
    if (AllocateModuleOutputs(m, a))
        return 1;
    const SharedTables& shared = GetSharedTables();
    m->exp512 = a.exp512 ? *a.exp512 : shared.exp512;
    m->exp8 = a.exp8 ? *a.exp8 : shared.exp8;
    m->tan = a.tan ? *a.tan : shared.tan;
    // Sets the rate-dependent values for 44.1 kHz, so a call with the real rate has to follow
    // allocation.
    FilterSetSampleRate(m, 44100.0f);
    // Any start strictly between 0 and 1 works except points the map gets stuck on, such as zero.
    m->driftState = 0.1;
    m->driftRate = 1.0;
    m->drift = 0.0f;
    m->driftCoefficient = 0.000002f;
    m->driftAmount = 1.0f;
    m->renderAll = 0;
    for (float& x : m->amount)
        x = 1.0f;
    for (int32_t v = 0; v < kVoices; ++v) {
        m->resonance[v] = 1.0f;
        m->type[v] = m->typeInUse[v] = 6;
        m->family[v] = m->familyInUse[v] = 2;
        m->cutoff[v] = m->targetCutoff[v] = m->firstCutoff[v] = 20000.0f;
        // State 18 makes the first rendered block start from a fresh design.
        m->voiceState[v] = m->renderState[v] = 18;
        m->signals[v].blockConstant = 1;
    }
    return 0;
}

void FilterSetParameter(FilterModule* m, const void* parameters, int32_t subCode)
{
    m->lastSubCode = subCode;
    m->lastParameters = parameters;
    const auto* p = static_cast<const FilterParameters*>(parameters);
    switch (subCode) {
    case 3: {
        // A voice index outside the voices is ignored.
        if (!p || p->voice < 0 || p->voice >= kVoices)
            break;
        const int32_t v = p->voice;
        const int32_t t = p->filterType;
        m->type[v] = t;
        m->targetCutoff[v] = p->cutoff;
        m->gain[v] = p->gain;
        // Although the message addresses one voice, the width is common to all of them and the
        // last one sent applies.
        m->width = p->width;
        if (t >= 12 && t <= 15) {
            m->family[v] = 1;
            float k = 0.2f * p->resonance;
            k = k > 4.0f ? 4.0f : k;
            // Fires when the resonance arrives at its maximum, not on every message, so moving the
            // cutoff of an oscillating ladder adds no new noise.
            if (k > 3.99f && t == 12 && k != m->resonance[v]) {
                m->cutoffPeriod[v] = p->cutoff != 0.0f ? 1.0f / p->cutoff : 100.0f;
                m->burst[v] = m->cutoffPeriod[v] * m->sampleRate * 3.0f / static_cast<float>(m->blockSize) + 0.1f;
            }
            m->resonance[v] = k;
        } else {
            m->family[v] = 2;
            // The offset keeps quality above zero; a resonance of 0 gives 0.707, the maximally
            // flat low-pass.
            m->resonance[v] = p->resonance + ((t == 4 || t == 7 || t == 10) ? 0.01f : 0.707f);
        }
        break;
    }
    case 4:
        if (p && p->voice >= 0 && p->voice < kVoices)
            m->voiceState[p->voice] = p->activity;
        break;
    case 5:
        if (!p)
            break;
        m->amount[0] = p->fmAmount[0];
        m->amount[1] = p->fmAmount[1];
        m->amount[2] = p->fmAmount[2];
        m->amount[3] = p->resonanceAmount;
        m->amount[4] = p->gainAmount;
        break;
    case 6:
        // The count bounds the loop over the per-voice arrays in FilterRender, hence the cap.
        if (p)
            m->voiceCount = p->voiceCount > kVoices ? kVoices : p->voiceCount;
        break;
    case 9:
        m->renderAll = 1;
        break;
    case 10:
        m->renderAll = 0;
        break;
    case 11:
        if (p) {
            m->driftAmount = p->driftAmount;
            m->driftCoefficient = p->driftCoefficient;
        }
        break;
    default:
        break;
    }
}

// Runs every sounding voice, then the staged ladders in groups. An inactive module renders nothing
// but clears its outputs, history included, once per request.
void FilterRender(FilterModule* m)
{
    ++m->renderCount;
    if (!m->signals || !m->inputs)
        return;
    if (!m->active) {
        if (m->clearRequest) {
            m->clearRequest = 0;
            for (int32_t v = 0; v < kVoices; ++v) {
                VoiceSignal& s = m->signals[v];
                std::memset(s.samples - s.historyLength, 0,
                            sizeof(float) * static_cast<size_t>(s.historyLength + s.blockSize));
            }
        }
        return;
    }
    m->ladderCount = 0;
    for (int32_t v = 0; v < m->voiceCount; ++v) {
        if (m->renderAll || m->voiceState[v] == 16) {
            FilterVoice(m, v);
            // Set after the call, because FilterVoice still needs the state left by the previous
            // block.
            m->renderState[v] = 16;
        } else {
            m->renderState[v] = 18;
        }
    }
    // Ten pending voices run as groups of four, four and two.
    for (int32_t i = 0; i < m->ladderCount; i += 4)
        LadderLanes(m, m->ladderPending + i, m->ladderCount - i < 4 ? m->ladderCount - i : 4);
}

void FilterRelease(FilterModule* m)
{
    ReleaseModuleOutputs(m);
}

} // namespace Norvane::Pelloran
