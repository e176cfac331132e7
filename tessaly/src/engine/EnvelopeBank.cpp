/*
 * Renders one contour per voice, a block at a time. Attack, decay and release are one-pole steps
 * toward a target placed past the segment's end, so the end is crossed in finite time. Process
 * reads each voice's gate, refreshes the modulated rates, then runs the method for the current
 * stage, and that method moves the stage on when its level is crossed. The running level is kept
 * in double from block to block, while the output is float. Init must succeed first, and the
 * stored times count only once SetSampleRate or command 54 has turned them into coefficients.
 */
#include "engine/EnvelopeBank.h"

#include <cmath>
#include <cstring>

namespace Norvane::Tessaly {

namespace {
// Share of the remaining distance covered in one sample, so that 1/e of it is left after ms
// milliseconds: 1 ms at 44.1 kHz gives 1 - exp(-1/44.1), about 0.0224. The time must be above
// zero, which the callers ensure by limiting it first.
float Coefficient(float ms, float rateKhz)
{
    return 1.0f - std::exp(-1.0f / (ms * rateKhz));
}
} // namespace

int32_t EnvelopeBank::Init(const EnvelopeInit& init)
{
    rateKhz = 44.1f;
    sampleRate = 44100.0f;
    inverseRate = 1.0f / sampleRate;
    voiceCount = init.voiceCount > kVoices ? kVoices : init.voiceCount;
    block = init.block;
    inverseBlock = 1.0f / static_cast<float>(block);
    blocksPerMs = 0.001f / static_cast<float>(block) * sampleRate;
    msPerBlock = 1.0f / blocksPerMs;
    history = init.history;
    length = block + history;
    kind = init.kind;
    // A target further past the peak gives a shorter, straighter rise: from zero, 1.5 passes 1
    // after about ln 3 = 1.1 time constants, 1.05 after about ln 21 = 3.0.
    overshoot = kind == 1 ? 1.5f : 1.05f;
    releaseFollowsDecay = 1;
    running = useCount = clearPending = 0;
    sustainSmoothing = 1.0f;
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = AllocateSamples(length);
        if (!buffers[v]) {
            Free();
            return 1;
        }
        outputs[v] = SignalPort{};
        // Samples from -history to block - 1 can be reached through this pointer. The history must
        // be at least one sample, since BeginSegment reads out[-1].
        outputs[v].data = buffers[v] + history;
        outputs[v].history = history;
        outputs[v].block = block;
        gate[v] = nullptr;
        stage[v] = kStageIdle;
        previousGate[v] = fillPending[v] = 0;
        level[v] = 0.0;
        // A coefficient of 1 covers the whole distance in one sample, so segments are immediate
        // until real rates are set.
        attackCoefficient[v] = decayCoefficient[v] = releaseCoefficient[v] = 1.0f;
        baseAttack[v] = baseDecay[v] = baseRelease[v] = 1.0f;
        sustain[v] = 1.0f;
        amountScale[v] = peakFactor[v] = 1.0f;
        floorLevel[v] = baseSustain[v] = 0.0f;
        attackMs[v] = decayMs[v] = 1.0f;
        held[v] = hold[v] = 0;
        sustainInput[v].Reset();
        attackInput[v].Reset();
        decayInput[v].Reset();
        amountInput[v].Reset();
    }
    return 0;
}

void EnvelopeBank::Free()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        FreeSamples(buffers[v]);
        // Process skips a lane whose port has no data.
        outputs[v].data = nullptr;
    }
}

void EnvelopeBank::SetSampleRate(float rate)
{
    rateKhz = rate * 0.001f;
    sampleRate = rate;
    inverseRate = 1.0f / rate;
    blocksPerMs = 0.001f / static_cast<float>(block) * rate;
    msPerBlock = 1.0f / blocksPerMs;
    for (int32_t v = 0; v < kVoices; ++v) {
        baseAttack[v] = Coefficient(std::fmax(attackMs[v], 0.3f), rateKhz);
        // 0.2857143 is 1/3.5: a decay below 3.5 ms is run as 3.5 ms.
        baseDecay[v] = decayMs[v] >= 3.5f ? Coefficient(decayMs[v], rateKhz) : 1.0f - std::exp(-0.2857143f / rateKhz);
        baseRelease[v] = 1.0f - std::exp(-0.2857143f / rateKhz);
    }
    sustainSmoothing = Coefficient(3.5f, rateKhz);
}

int32_t EnvelopeBank::Command(const EnvelopeCommand& r, int32_t code)
{
    const int32_t v = ClampVoice(r.voice);
    switch (code) {
    case 52:
        voiceCount = r.voiceCount > kVoices ? kVoices : (r.voiceCount < 0 ? 0 : r.voiceCount);
        break;
    case 53:
        // The level stays as it was; the next Process fills the output with the floor level if the
        // voice has run. With the previous gate at 0, a gate still at 1 counts as a new start.
        stage[v] = kStageIdle;
        previousGate[v] = 0;
        break;
    case 54:
        baseSustain[v] = r.sustain;
        attackMs[v] = r.attackMs;
        decayMs[v] = r.decayMs;
        // A negative release time means the voice never releases by itself: MaybeRelease leaves it
        // in its stage after the gate closes.
        hold[v] = r.releaseMs < 0.0f ? 1 : 0;
        baseAttack[v] = Coefficient(std::fmax(r.attackMs, 0.3f), rateKhz);
        if (r.decayMs >= 3.5f) {
            baseDecay[v] = Coefficient(r.decayMs, rateKhz);
            // A tenth of the decay, kept within 3.5 to 50 ms: 200 ms gives 20 ms. It is used only
            // while releaseFollowsDecay is not 1.
            baseRelease[v] = Coefficient(std::fmin(std::fmax(r.decayMs * 0.1f, 3.5f), 50.0f), rateKhz);
        } else {
            baseDecay[v] = baseRelease[v] = Coefficient(3.5f, rateKhz);
        }
        break;
    default:
        break;
    }
    return 0;
}

SummedInput* EnvelopeBank::Input(int32_t input, int32_t voice)
{
    const int32_t v = ClampVoice(voice);
    switch (input) {
    case kEnvelopeSustainInput:
        return &sustainInput[v];
    case kEnvelopeAttackInput:
        return &attackInput[v];
    case kEnvelopeDecayInput:
        return &decayInput[v];
    case kEnvelopeAmountInput:
        return &amountInput[v];
    default:
        return nullptr;
    }
}

int32_t EnvelopeBank::AddSource(int32_t input, const SignalPort* port, int32_t voice, int32_t id)
{
    SummedInput* s = Input(input, voice);
    return s ? s->Add(port, id) : 1;
}

void EnvelopeBank::RemoveSource(int32_t input, int32_t voice, int32_t id)
{
    if (SummedInput* s = Input(input, voice))
        s->Remove(id);
}

void EnvelopeBank::ClearAll()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        if (buffers[v])
            std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
        stage[v] = kStageIdle;
    }
    clearPending = 0;
}

// Derives this block's rates from the base settings and the first values of the modulation inputs.
// A sum of exactly zero takes the stored base value, which saves an exponential per voice and
// block.
void EnvelopeBank::UpdateVoiceRates(int32_t v)
{
    if (sustainInput[v].count == 0) {
        sustain[v] = baseSustain[v];
    } else {
        const float sum = sustainInput[v].SumFirst();
        // Modulation scales the sustain in proportion: a base of 0.5 with a sum of 0.2 gives 0.6.
        sustain[v] = sum == 0.0f ? baseSustain[v] : baseSustain[v] * (1.0f + sum);
    }
    const float a = attackInput[v].count ? attackInput[v].SumFirst() : 0.0f;
    if (a == 0.0f)
        attackCoefficient[v] = baseAttack[v];
    else
        attackCoefficient[v] = Coefficient(std::fmax(a * 1000.0f + attackMs[v], 0.3f), rateKhz);
    const float d = decayInput[v].count ? decayInput[v].SumFirst() : 0.0f;
    if (d == 0.0f) {
        decayCoefficient[v] = baseDecay[v];
    } else {
        // Full modulation adds five seconds: 0.1 lengthens a 100 ms decay to 600 ms. A modulated
        // decay may go down to 1 ms, below the 3.5 ms limit of the base rate.
        const float t = d * 5000.0f + decayMs[v];
        decayCoefficient[v] = t >= 1.0f ? Coefficient(t, rateKhz) : 1.0f - std::exp(-1.0f / rateKhz);
    }
    const float m = amountInput[v].count ? amountInput[v].SumFirst() : 0.0f;
    // Otherwise 0.25 doubles the contour, and -0.5 would give -1 but is held at 0.1, so the scale
    // stays positive.
    if (m == 0.0f)
        amountScale[v] = 1.0f;
    else
        amountScale[v] = std::fmin(std::fmax(1.0f + 4.0f * m, 0.1f), 4.0f);
    releaseCoefficient[v] = releaseFollowsDecay == 1 ? decayCoefficient[v] : baseRelease[v];
}

// Must run before the block is written, because the history is taken from the samples still in the
// buffer. Tiny values are set to zero to keep slow denormal arithmetic out of the recursion.
void EnvelopeBank::BeginSegment(int32_t v, float* out, bool flushLevel)
{
    MoveHistory(out, history, block);
    if (std::fabs(out[-1]) < 1e-20f)
        out[-1] = 0.0f;
    if (flushLevel && std::fabs(level[v]) < 1e-38)
        level[v] = 0.0;
}

// Called after a block has been rendered, so a closed gate starts the release in the next block,
// even out of an unfinished attack. The pedal, an open gate or the hold flag each prevent it.
void EnvelopeBank::MaybeRelease(int32_t v)
{
    if (pedal == 0 && held[v] == 0 && hold[v] == 0)
        stage[v] = kStageRelease;
}

void EnvelopeBank::Attack(int32_t v, float* out)
{
    BeginSegment(v, out, false);
    const double peak = static_cast<double>(amountScale[v]) * peakFactor[v];
    double T = peak * overshoot;
    double k = attackCoefficient[v];
    double L = level[v];
    bool reached = false;
    for (int32_t i = 0; i < block; ++i) {
        L += (T - L) * k;
        // The peak counts as reached 0.001 early. The rest of the block then runs with the decay's
        // target and rate, so the turn falls on the exact sample and not on a block edge.
        if (L > peak - threshold) {
            L = peak;
            if (!reached) {
                reached = true;
                stage[v] = kStageDecay;
                T = static_cast<double>(amountScale[v]) * sustain[v] - peakFactor[v] * 0.2;
                k = decayCoefficient[v];
            }
        }
        out[i] = static_cast<float>(L);
    }
    level[v] = L;
    MaybeRelease(v);
}

void EnvelopeBank::Decay(int32_t v, float* out)
{
    BeginSegment(v, out, true);
    const double end = static_cast<double>(sustain[v]) * amountScale[v];
    // Aiming 0.2 below the end makes the decay arrive: from 1 to a sustain of 0.5 the target is
    // 0.3, and the level comes within 0.001 of 0.5 after about 1.25 time constants.
    const double T = end - peakFactor[v] * 0.2;
    double k = decayCoefficient[v];
    double L = level[v];
    for (int32_t i = 0; i < block; ++i) {
        L += (T - L) * k;
        if (stage[v] == kStageDecay && L < end + threshold) {
            stage[v] = kStageSustain;
            L = end;
            // A zero step holds the end level for the rest of the block.
            k = 0.0;
        }
        out[i] = static_cast<float>(L);
    }
    level[v] = L;
    MaybeRelease(v);
}

// Follows changes of the sustain level with a fixed smoothing, so modulation does not step. Once
// the level equals the target, the block is a plain fill.
void EnvelopeBank::Sustain(int32_t v, float* out)
{
    MoveHistory(out, history, block);
    const double T = sustain[v];
    const double k = sustainSmoothing;
    double L = level[v];
    if (L == T) {
        const float value = static_cast<float>(L);
        for (int32_t i = 0; i < block; ++i)
            out[i] = value;
    } else {
        for (int32_t i = 0; i < block; ++i) {
            L += (T - L) * k;
            // Settled within a float's resolution: stay exactly there.
            if (std::fabs(T - L) < 1e-12)
                L = T;
            if (T == 0.0 && std::fabs(L) < 1e-38)
                L = 0.0;
            out[i] = static_cast<float>(L);
        }
    }
    level[v] = L;
    MaybeRelease(v);
}

void EnvelopeBank::Release(int32_t v, float* out)
{
    BeginSegment(v, out, true);
    const double end = static_cast<double>(amountScale[v]) * floorLevel[v];
    const double T = end - peakFactor[v] * 0.2;
    double k = releaseCoefficient[v];
    double L = level[v];
    for (int32_t i = 0; i < block; ++i) {
        L += (T - L) * k;
        if (stage[v] == kStageRelease && L < end + threshold) {
            stage[v] = kStageOff;
            L = end;
            k = 0.0;
        }
        out[i] = static_cast<float>(L);
    }
    level[v] = L;
}

void EnvelopeBank::Process()
{
    int32_t highest = -1;
    for (int32_t v = 0; v < kVoices; ++v)
        if (stage[v] != kStageOff && stage[v] != kStageIdle)
            highest = v;
    // Voices still sounding above the voice count are rendered to their end: with a count of 2 and
    // voice 5 in release, six lanes run.
    int32_t n = highest + 1 > voiceCount ? highest + 1 : voiceCount;
    if (n > kVoices)
        n = kVoices;
    for (int32_t v = 0; v < n; ++v) {
        float* out = outputs[v].data;
        if (!out)
            continue;
        const SignalPort* g = gate[v];
        if (g && g->kind == kPortGate && g->gateRecord) {
            const int32_t value = g->gateRecord->gate;
            // A gate that stays at 1 starts the contour again only if the record asks for a
            // retrigger.
            if (value != previousGate[v] || g->gateRecord->retrigger == 1) {
                if (value == 1) {
                    // The peak rises with the level still sounding: a retrigger at 0.5 aims for
                    // 1.225, a start from zero for 1.
                    peakFactor[v] = 1.0f + 0.45f * static_cast<float>(level[v]);
                    stage[v] = stage[v] == kStageIdle ? kStageStart : kStageAttack;
                    held[v] = 1;
                } else if (stage[v] != kStageIdle) {
                    held[v] = 0;
                }
            }
            previousGate[v] = value;
        }
        // An idle voice needs no rates until its gate opens.
        if (stage[v] != kStageIdle)
            UpdateVoiceRates(v);
        switch (stage[v]) {
        case kStageStart: {
            const double start = static_cast<double>(amountScale[v]) * floorLevel[v];
            // Set before Attack runs, because Attack may already move the stage on to decay or
            // release.
            stage[v] = kStageAttack;
            // A voice resting at its floor gives one flat block first and rises from the next; any
            // other level goes straight into the attack.
            if (level[v] == start) {
                MoveHistory(out, history, block);
                for (int32_t i = 0; i < block; ++i)
                    out[i] = static_cast<float>(start);
            } else {
                Attack(v, out);
            }
            break;
        }
        case kStageAttack:
            Attack(v, out);
            break;
        case kStageDecay:
            Decay(v, out);
            break;
        case kStageSustain:
            Sustain(v, out);
            break;
        case kStageRelease:
            Release(v, out);
            break;
        case kStageIdle:
            if (fillPending[v]) {
                level[v] = static_cast<double>(amountScale[v]) * floorLevel[v];
                fillPending[v] = 0;
                const float value = static_cast<float>(level[v]);
                // The history is filled too, so a reader looking back sees no old samples. Once is
                // enough, as nothing else writes to an idle lane's buffer until it starts.
                for (int32_t i = -history; i < block; ++i)
                    out[i] = value;
            }
            break;
        default:
            break;
        }
        if (stage[v] != kStageIdle)
            fillPending[v] = 1;
    }
}

} // namespace Norvane::Tessaly
