/*
 * Runs every open voice through a four-stage resonant ladder with soft clipping in each stage.
 * Command stores the settings, and SetSampleRate picks the oversampling and the anti-alias
 * coefficients. For each block, Process advances a slow drift shared by the voices and hands each
 * its drifted cutoff. ProcessVoice sums the modulation in semitones, derives the ladder's
 * coefficients, and takes each frame up to the higher rate, through Ladder and back down. Drift
 * and noise are shared state, so their course depends on how many voices run and in which order.
 */
#include "engine/VoiceFilter.h"

#include "SoftSaturation.h"

#include <cmath>
#include <cstring>

namespace Norvane::Tessaly {

using circuits::SoftClip;

// Approximates 2^(x/12) with fifth-degree polynomials over ranges of 60 semitones. It gives 1 at 0
// and 32 at 60, but is less exact between: 12 semitones give about 1.97. Beyond 120 either way the
// result stays at 1024 or 1/1024.
float SemitonesToRatio(float x)
{
    if (x >= 120.0f)
        return 1024.0f;
    if (x > 60.0f)
        return ((((1.1176850e-6f * x - 0.00040077232f) * x + 0.059492134f) * x - 4.4396982f) * x + 165.9384f) * x -
               2466.7947f;
    if (x >= 0.0f)
        return ((((3.4927655e-8f * x - 2.0458385e-6f) * x + 0.00011073235f) * x + 0.00082511129f) * x +
                0.057762265f) *
                   x +
               1.0f;
    if (x > -60.0f)
        return ((((1.0914892e-9f * x + 2.6351432e-7f) * x + 2.7410209e-5f) * x + 0.0016253298f) * x +
                0.057762265f) *
                   x +
               1.0f;
    if (x > -120.0f)
        return ((((3.4109039e-11f * x + 1.8467533e-8f) * x + 4.0608520e-6f) * x + 0.00045652167f) * x +
                0.026476156f) *
                   x +
               0.64066923f;
    if (x <= -120.0f)
        return 0.0009765625f;
    return 1.0f; // NaN: no offset
}

namespace {

// The inverse of the 0.052 in K. The two cancel within a stage, so changing one alone would alter
// the gain of all four stages and the feedback.
constexpr float kLadderScale = 19.230768f;

// Tuning correction of the ladder for the fourth root of the resonance.
float Tuning(float h)
{
    // Both polynomials give 1 at h = 1.4142, a resonance of 4, so the tuning does not jump where
    // they meet. Without resonance the correction is 1 too.
    if (h < 1.4142135f)
        return 1.0f + h * (-0.70710677f + h * (0.15685424f + h * (0.48528138f - 0.17157288f * h)));
    return ((((0.028762385f - 0.0015038537f * h) * h - 0.21824594f) * h + 0.82997817f) * h - 0.62628251f) * h +
           0.73649114f;
}

struct Resonance {
    float u, nv, w, A;
};

Resonance ResonanceFor(float r)
{
    Resonance q;
    q.u = r > 0.0f ? r : 0.0f; // NaN counts as 0 too
    q.nv = 0.00005f * q.u * q.u * q.u * q.u;
    q.w = 0.00125f * q.u;
    q.A = Tuning(std::sqrt(std::sqrt(q.u)));
    return q;
}

} // namespace

int32_t VoiceFilter::Init(const ModuleInit& init)
{
    block = init.block;
    history = init.history;
    length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        outputs[v] = SignalPort{};
        outputs[v].data = buffers[v] + history;
        outputs[v].history = history;
        outputs[v].block = block;
        input[v] = modulation[v] = envelope[v] = nullptr;
        cutoffModulation[v].Reset();
        resonanceModulation[v].Reset();
        gateOn[v] = processed[v] = 0;
        cutoff[v] = 1000.0f;
        resonance[v] = envelopeAmount[v] = modulationDepth[v] = 0.0f;
    }
    running = 0;
    clearPending = allVoices = 0;
    useCount = 0;
    activeVoices = kVoices;
    driftAmount = 1.0f;
    driftRate = 0.000002f;
    // Also calls Reset, which gives the ladder, drift and noise their starting state.
    SetSampleRate(44100.0f);
    return 0;
}

void VoiceFilter::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        FreeSamples(buffers[v]);
        outputs[v].data = nullptr;
    }
}

int32_t VoiceFilter::Command(const FilterCommand& r, int32_t code)
{
    const int32_t v = ClampVoice(r.voice);
    switch (code) {
    case 0:
        cutoff[v] = r.cutoff;
        resonance[v] = r.resonance;
        break;
    case 1: {
        const bool on = r.gateState == kGateSounding;
        if (!on && gateOn[v])
            ClearOutput(v);
        gateOn[v] = on ? 1 : 0;
        break;
    }
    case 3:
        // A full envelope amount spans 108 semitones, nine octaves. The modulation depth below is
        // negative, so a positive depth with a positive signal lowers the cutoff.
        envelopeAmount[v] = r.envelopeAmount * 108.0f;
        break;
    case 4:
        modulationDepth[v] = r.modulationDepth * -60.0f;
        break;
    case 5:
        activeVoices = r.voiceCount < 0 ? 0 : (r.voiceCount > kVoices ? kVoices : r.voiceCount);
        break;
    case 6:
        allVoices = 1;
        break;
    case 7:
        allVoices = 0;
        break;
    case 8:
        driftAmount = r.driftAmount;
        driftRate = r.driftRate;
        break;
    default:
        break;
    }
    return 0;
}

void VoiceFilter::SetSampleRate(float rate)
{
    if (rate >= 160000.0f) {
        // The oversampled rates hear each anti-alias filter's passband
        // (about 1 dB under unity, at its ripple's low point): the ladder
        // alone plays at their level too, or every preset is 2 dB louder.
        oversampling = 1;
        inputGain = 1.0f;
        const float dcGain = (2.0f * 0.0029433426f + 2.0f * 0.01177337f + 0.017660055f) /
                             (1.0f - 2.8833854f + 3.5197787f - 2.0924003f + 0.5088469f);
        passbandGain = dcGain;
    } else if (rate >= 80000.0f) {
        oversampling = 2;
        // The input gain equals the oversampling factor because only one of that many ladder steps
        // receives the frame and the others get zero. Without it the level would drop by that
        // factor.
        inputGain = 2.0f;
        b0 = 0.038620014f;
        b1 = 0.15448005f;
        b2 = 0.23172009f;
        a1 = -1.151526f;
        a2 = 1.3424125f;
        a3 = -0.762187f;
        a4 = 0.26461843f;
    } else {
        oversampling = 4;
        inputGain = 4.0f;
        b0 = 0.0029433426f;
        b1 = 0.01177337f;
        b2 = 0.017660055f;
        a1 = -2.8833854f;
        a2 = 3.5197787f;
        a3 = -2.0924003f;
        a4 = 0.5088469f;
    }
    // R is the rate the ladder really runs at. At 44100 Hz it is 176400, which limits the cutoff
    // to 22050 Hz.
    const float R = rate * static_cast<float>(oversampling);
    highestCutoff = R * 0.125f;
    piOverRate = 3.14159265f / R;
    Reset();
}

void VoiceFilter::Reset()
{
    driftX = 0.1f;
    drift = 0.0f;
    // The seeds must not both be zero: the generator only xors and adds the two, so it would stay
    // at zero.
    noise1 = 0x67452301u;
    noise2 = 0xEFCDAB89u;
    std::memset(up, 0, sizeof(up));
    std::memset(down, 0, sizeof(down));
    std::memset(h, 0, sizeof(h));
    std::memset(s, 0, sizeof(s));
    std::memset(d, 0, sizeof(d));
}

// Clears what readers of the port see, history included, but not the ladder's memory in h, s and
// d. A voice whose gate opens again goes on from that memory.
void VoiceFilter::ClearOutput(int32_t v)
{
    if (buffers[v])
        std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
}

float VoiceFilter::LimitedCutoff(float semitones, float baseCutoff) const
{
    const float fc = SemitonesToRatio(semitones) * baseCutoff;
    // Written as a negated comparison so that NaN also ends up at 20 Hz.
    if (!(fc >= 20.0f))
        return 20.0f;
    return fc < highestCutoff ? fc : highestCutoff;
}

void VoiceFilter::Process(bool skim)
{
    if (!running) {
        if (clearPending) {
            for (int32_t v = 0; v < kVoices; ++v)
                ClearOutput(v);
            clearPending = 0;
        }
        return;
    }
    const int32_t n = activeVoices < kVoices ? activeVoices : kVoices;
    for (int32_t v = 0; v < n; ++v) {
        if (!buffers[v])
            continue;
        if (gateOn[v] || allVoices) {
            // A shared port on voice 0 feeds all voices in place of their own inputs.
            const SignalPort* in = input[0] && input[0]->shared ? input[0] : input[v];
            if (in && in->data) {
                if (!skim)
                    MoveHistory(outputs[v].data, history, block);
                // A logistic map gives a chaotic value between 0 and 1, and drift follows 1 - 2x
                // very slowly. From 0.1 the first x is 0.36, the target 0.28. Exactly 1 would lead
                // to 0 and 0 would stay there for good, hence the nudges.
                float x = 4.0f * driftX * (1.0f - driftX);
                if (x == 0.0f)
                    x = 0.000001f;
                else if (x == 1.0f)
                    x = 0.999999f;
                driftX = x;
                drift = drift - (drift - (1.0f - 2.0f * x)) * driftRate;
                if (!skim) {
                    ProcessVoice(in->data, outputs[v].data, v, cutoff[v] * (drift * driftAmount + 1.0f));
                } else {
                    // Takes one noise step per frame, as ProcessVoice does, so the generator
                    // stands at the same place after a skimmed block as after a played one.
                    for (int32_t i = 0; i < block; ++i) {
                        noise1 ^= noise2;
                        noise2 += noise1;
                    }
                }
            }
            processed[v] = 1;
        } else if (processed[v]) {
            ClearOutput(v);
            processed[v] = 0;
        }
    }
}

float VoiceFilter::Antialias(float* z, float x) const
{
    // The order matters: each memory cell takes the old value of the next one, which is
    // overwritten only afterwards.
    const float out = b0 * x + z[0];
    z[0] = b1 * x - a1 * out + z[1];
    z[1] = b2 * x - a2 * out + z[2];
    z[2] = b1 * x - a3 * out + z[3];
    z[3] = b0 * x - a4 * out;
    return out;
}

float VoiceFilter::Ladder(int32_t v, float X, float J, float K, float B, float M, const float k[4], float F)
{
    float* hv = h[v];
    float* sv = s[v];
    float* D = d[v];
    // D[0] is the feedback already known from earlier steps. J brings in the part that arises
    // within this step through its division by F + 1, so the loop closes without a delay of one
    // step.
    float x = SoftClip((X + D[0]) * J);
    float l = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const float vk = (x + hv[i]) * K;
        l = vk + sv[i];
        sv[i] = l + vk;
        const float y = SoftClip(kLadderScale * l);
        hv[i] = y * M - x * B;
        x = y;
    }
    // Prepares the feedback for the next four steps from the last stage's output, taken before its
    // clipping, and the input. As in Antialias, the cells must be updated from first to last.
    D[0] = l * k[0] - 4.0f * F * X + D[1];
    D[1] = l * k[1] - 6.0f * F * X + D[2];
    D[2] = l * k[2] - 4.0f * F * X + D[3];
    D[3] = l * k[3] - F * X;
    return l;
}

void VoiceFilter::ProcessVoice(const float* in, float* out, int32_t v, float baseCutoff)
{
    // Constant modulation once per block, per-frame modulation per frame.
    float c0 = 0.0f, r0 = 0.0f;
    bool cutoffPerFrame = false, resonancePerFrame = false;
    const SummedInput& cm = cutoffModulation[v];
    const SummedInput& rm = resonanceModulation[v];
    for (int32_t i = 0; i < kSummedPlaces; ++i) {
        if (const SignalPort* p = cm.ports[i]) {
            if (p->constant)
                c0 += 108.0f * p->data[0];
            else
                cutoffPerFrame = true;
        }
        if (const SignalPort* p = rm.ports[i]) {
            if (p->constant)
                r0 += p->data[0];
            else
                resonancePerFrame = true;
        }
    }
    const SignalPort* mod = modulation[v];
    if (mod && mod->constant)
        c0 += mod->data[0] * modulationDepth[v];
    const bool modPerFrame = mod && !mod->constant;
    const SignalPort* env = envelope[v];
    Resonance q = ResonanceFor(r0 * 5.33f + resonance[v]);
    float lastM = 0.0f, B = 0.0f, K = 0.0f, F = 0.0f, J = 0.0f, M = 0.0f;
    float k[4] = {};

    for (int32_t i = 0; i < block; ++i) {
        float m = c0;
        if (env)
            m += envelopeAmount[v] * FrameValue(env, i);
        if (cutoffPerFrame)
            for (int32_t j = 0; j < kSummedPlaces; ++j)
                if (cm.ports[j] && !cm.ports[j]->constant)
                    m += 108.0f * cm.ports[j]->data[i];
        if (modPerFrame)
            m += modulationDepth[v] * mod->data[i];
        if (resonancePerFrame) {
            float r = r0;
            for (int32_t j = 0; j < kSummedPlaces; ++j)
                if (rm.ports[j] && !rm.ports[j]->constant)
                    r += rm.ports[j]->data[i];
            q = ResonanceFor(r * 5.33f + resonance[v]);
        }
        // The coefficients change only with the cutoff and the resonance.
        if (i == 0 || m != lastM || resonancePerFrame) {
            lastM = m;
            const float fc = LimitedCutoff(m, baseCutoff);
            if (i == 0) {
                // The rate at which the ladder's ringing dies away, in e-folds per second. At 1000
                // Hz it is about 6283 without resonance and 0 from a resonance of 4 upwards. If
                // the coefficients are computed again within the block, the figure no longer holds
                // and is set to 0.
                const float d = 6.2831853f * fc * (1.0f - 0.70710678f * std::sqrt(std::sqrt(q.u)));
                damping[v] = d > 0.0f ? d : 0.0f;
            } else {
                damping[v] = 0.0f;
            }
            const float wc = fc * piOverRate;
            const float wcA = wc * q.A;
            B = wc * (1.0f + wcA * (0.48771492f * wcA - 0.05964078f));
            const float E = 1.0f / (B + 1.0f);
            const float g = E * B;
            const float p = (B - 1.0f) * E;
            K = 0.052f * g;
            const float g2 = g * g;
            // F is the gain from the ladder's input to its fed-back output within one step: four
            // stages of g times the resonance. Without resonance F and the four k are zero and the
            // feedback vanishes.
            F = g2 * g2 * q.u;
            J = -kLadderScale / (F + 1.0f);
            M = B - 1.0f;
            const float p2 = p * p;
            k[0] = (-4.0f * F - 4.0f * p) * q.u;
            k[1] = (-6.0f * F - 6.0f * p2) * q.u;
            k[2] = (-4.0f * F - 4.0f * p2 * p) * q.u;
            k[3] = (-F - p2 * p2) * q.u;
        }

        const int32_t t = static_cast<int32_t>(noise2);
        noise1 ^= noise2;
        noise2 += noise1;
        // The noise spans the same range as an input of -1 to 1, scaled by the fourth power of the
        // resonance. The cutoff modulation leaks in too: at resonance 4, 12 semitones count like
        // an input of 0.005 * 12 = 0.06.
        float G = static_cast<float>(t) * 1.1641532e-11f * q.nv + in[i] * 0.025f + q.w * m * 0.025f;

        float y;
        if (oversampling == 1) {
            y = Ladder(v, G * passbandGain, J, K, B, M, k, F) * passbandGain;
        } else {
            G *= inputGain;
            y = 0.0f;
            // Every step has to pass through both filters to keep their memories running, though
            // only the last result becomes the output frame.
            for (int32_t sub = 0; sub < oversampling; ++sub) {
                const float xu = Antialias(up[v], sub == 0 ? G : 0.0f);
                y = Antialias(down[v], Ladder(v, xu, J, K, B, M, k, F));
            }
        }
        // J is negative, so the ladder inverts the signal; the negative factor turns it upright
        // again.
        out[i] = y * -145.68f;
    }
}

} // namespace Norvane::Tessaly
