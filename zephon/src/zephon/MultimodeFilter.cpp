/*
 * Renders one block at a time for each sounding voice of a filter that is either a four-pole
 * ladder or a two-pole biquad. SetParams stores the settings; ProcessBlock then fills a voice's
 * input window, builds its frequency modulation, steps the drift and runs the filter of the
 * voice's family. The window runs kLookAhead samples behind the input, so the ladder can play its
 * old tone ahead when the cutoff jumps and fade into the new one. Modulation buffer and drift
 * sequence are shared, so voices render one after another, and a voice left out still steps the
 * drift. Prepare has to succeed before anything sounds.
 */
#include "zephon/MultimodeFilter.h"

#include <cmath>
#include <cstring>

namespace Norvane::Zephon {

namespace {

constexpr int32_t kTable = 8192;
constexpr double kPi = 3.14159265358979323846;

Legacy::ExpTableView MakeView(const float* t, float lo, float hi)
{
    Legacy::ExpTableView v;
    v.table = t;
    v.size = kTable;
    v.last = kTable - 1;
    // Scale and offset map lo to entry 0 and hi to entry 8192. For the range -3 to 3 they are
    // 1365.33 and 4096, so x = 0 lands on entry 4096, where 512^0 = 1.
    v.scale = kTable / (hi - lo);
    v.offset = -kTable * lo / (hi - lo);
    v.lower = lo;
    v.upper = hi;
    return v;
}

// 512^x over [-3, 3), tan x over [0, pi/2) and sin x over [0, 2 pi), each
// with a guard entry continuing its rule; built once per process.
struct FilterTables {
    float exp512[kTable + 1];
    float tangent[kTable + 1];
    float sine[kTable + 1];
    Legacy::ExpTableView exp512View, tangentView, sineView;
    FilterTables()
    {
        for (int32_t i = 0; i <= kTable; ++i) {
            exp512[i] = static_cast<float>(std::pow(512.0, -3.0 + 6.0 * i / kTable));
            const double a = 0.5 * kPi * i / kTable;
            // In double, tan(pi/2) comes out near 1.6e16, so the guard entry is set to 1e7
            // instead. The cutoff ceiling of 0.45 times the rate keeps lookups at or below about
            // entry 7373, well before the steep end.
            tangent[i] = i == kTable ? 1e7f : static_cast<float>(std::tan(a));
            sine[i] = i == kTable ? 0.0f : static_cast<float>(std::sin(2.0 * kPi * i / kTable));
        }
        // The views point into this object's own arrays, so they hold only while the object stays
        // where it was built; the function-local static guarantees that.
        exp512View = MakeView(exp512, -3.0f, 3.0f);
        tangentView = MakeView(tangent, 0.0f, static_cast<float>(0.5 * kPi));
        sineView = MakeView(sine, 0.0f, static_cast<float>(2.0 * kPi));
    }
};

const FilterTables& Tables()
{
    static const FilterTables tables;
    return tables;
}

inline float Lookup(const Legacy::ExpTableView& v, float x)
{
    return Legacy::LookupExp16(v, x);
}

inline float Sine(float x)
{
    const float twoPi = static_cast<float>(2.0 * kPi);
    // fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: -pi/2
    // becomes 3 pi/2.
    x = std::fmod(x, twoPi);
    if (x < 0.0f)
        x += twoPi;
    return Lookup(Tables().sineView, x);
}

} // namespace

int32_t MultimodeFilter::Prepare(const FilterSetup& setup)
{
    Free();
    // Builds the shared tables here, so that the first rendered block does not have to.
    Tables();
    voiceCount = setup.voiceCount < 1 ? 1 : (setup.voiceCount > kVoices ? kVoices : setup.voiceCount);
    block = setup.block;
    // At least one sample of history is needed because Jump reads out[i - 1] even at i = 0.
    history = setup.history < 1 ? 1 : setup.history;
    // An output buffer holds the history, the block and a tail of kLookAhead samples that Jump may
    // write past the block's end.
    length = history + block + kLookAhead;
    fmBuffer = Tessaly::AllocateSamples(length);
    if (!fmBuffer) {
        Free();
        return 1;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        buffers[v] = Tessaly::AllocateSamples(length);
        // The one extra float is the slot below the window that FillWindow writes as w[-1].
        windows[v] = Tessaly::AllocateSamples(block + kLookAhead + 1);
        if (!buffers[v] || !windows[v]) {
            Free();
            return 1;
        }
        // An audio signal: readers take every frame, never one per block.
        SignalPort& p = outputs[v];
        p.constant = 0;
        p.shared = 0;
        p.data = buffers[v] + history;
        p.history = history;
        p.block = block;
        voices[v] = FilterVoice{};
    }
    for (float& a : audioAmount)
        a = 0.0f;
    for (float& a : fmAmount)
        a = 0.0f;
    fmHeld = 0;
    fmConstant = 1;
    // The start must not be 0, a fixed point of the drift's map, where the sequence would never
    // move.
    chaos = 0.1;
    drift = 0.0f;
    driftSmoothing = 0.000002f;
    driftAmount = 1.0f;
    inUse = wasInUse = useCount = 0;
    // Each Prepare puts the rate back to 44.1 kHz, so another rate has to be set after it.
    SetSampleRate(44100.0f);
    return 0;
}

void MultimodeFilter::Free()
{
    Tessaly::FreeSamples(fmBuffer);
    for (int32_t v = 0; v < kVoices; ++v) {
        Tessaly::FreeSamples(buffers[v]);
        Tessaly::FreeSamples(windows[v]);
        outputs[v].data = nullptr;
    }
}

void MultimodeFilter::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates.
    if (!(rate > 0.0f))
        return;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    samplePeriod = 1.0f / rate;
    fmax = 0.45f * rate;
    coefficientSmoothing = Tessaly::SmoothingCoefficient(samplesPerMs, 0.3f);
    cutoffSmoothing = Tessaly::SmoothingCoefficient(samplesPerMs, 5.0f);
    resonanceSmoothing = peakRelease = gainSmoothing = Tessaly::SmoothingCoefficient(samplesPerMs, 0.5f);
}

void MultimodeFilter::Clear()
{
    for (int32_t v = 0; v < kVoices; ++v) {
        FilterVoice& o = voices[v];
        const FilterVoice fresh;
        for (int32_t j = 0; j < 4; ++j)
            o.x[j] = o.y[j] = 0.0;
        for (int32_t j = 0; j < 5; ++j) {
            o.b[j] = fresh.b[j];
            o.A[j] = o.current[j] = o.target[j] = 0.0;
        }
        o.peak = o.g = o.m = 1.0f;
        o.k = 0.0f;
        o.kick = o.kickAmount = o.crossfade = 0.0f;
        if (windows[v])
            std::memset(windows[v], 0, sizeof(float) * static_cast<size_t>(block + kLookAhead + 1));
        if (buffers[v])
            std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
    }
}

// The ladder's ceiling falls as its feedback rises: at 44.1 kHz fmax is 19845 Hz, and with k = 4
// the limit is 0.9375 of that, about 18605 Hz. Ladder computes the same ceiling inline, so the two
// formulas have to change together.
float MultimodeFilter::UpperLimit(const FilterVoice& o) const
{
    return o.family == 1 ? (1.0f - o.k / 64.0f) * fmax : fmax;
}

int32_t MultimodeFilter::SetParams(const FilterParams& p, int32_t kind)
{
    switch (kind) {
    case kFilterVoice: {
        const int32_t v = p.voice < 0 ? 0 : (p.voice >= kVoices ? kVoices - 1 : p.voice);
        FilterVoice& o = voices[v];
        o.spare = p.spare;
        o.notch = p.notchRatio;
        o.type = p.type;
        o.targetCutoff = p.cutoff;
        if (p.type == kFilterLadder) {
            o.family = 1;
            float k = 0.2f * p.resonance;
            // The negated test also turns NaN into 4. A resonance of 20 reaches the limit of 4,
            // where the ladder's loop gain at the cutoff is 1 and it rings by itself.
            if (!(k <= 4.0f))
                k = 4.0f;
            if (k < 0.0f)
                k = 0.0f;
            // A ladder at rest with silent input stays at zero even at full resonance, so it needs
            // a push to begin ringing. kick counts the blocks in three periods of the cutoff: 441
            // Hz at 44.1 kHz with blocks of 44 gives 300 / 44 + 0.1, about 6.9, which pushes for
            // seven blocks. kickAmount is kept for a voice that starts afresh in Ladder.
            if (k > 3.99f && k != o.K) {
                o.kickAmount = p.cutoff != 0.0f ? 1.0f / p.cutoff : 100.0f;
                if (o.peak < 0.001f)
                    o.kick = o.kickAmount * sampleRate * 3.0f / block + 0.1f;
            }
            o.K = k;
        } else if (p.type == kFilterBandPass || p.type == kFilterNotch) {
            o.family = 2;
            // The 0.01 keeps q above zero at no resonance, since BiquadCoefficients divides by it.
            o.K = p.resonance + 0.01f;
        } else {
            // Other codes are never sent; they filter as the 2-pole low-pass.
            if (p.type != kFilterHighPass)
                o.type = kFilterLowPass;
            o.family = 2;
            // No resonance gives q = 0.707, the maximally flat two-pole response.
            o.K = 4.0f * p.resonance + 0.707f;
        }
        break;
    }
    case kFilterAudioAmounts:
        for (int32_t i = 0; i < 5; ++i)
            audioAmount[i] = p.audio[i];
        break;
    case kFilterFmAmounts:
        for (int32_t i = 0; i < 3; ++i)
            fmAmount[i] = p.fm[i];
        break;
    case kFilterGate: {
        const int32_t v = p.voice < 0 ? 0 : (p.voice >= kVoices ? kVoices - 1 : p.voice);
        voices[v].gate = p.gateState;
        break;
    }
    case kFilterVoiceCount:
        voiceCount = p.voiceCount < 1 ? 1 : (p.voiceCount > kVoices ? kVoices : p.voiceCount);
        // Voices beyond the count are no longer rendered, so their buffers are cleared or they
        // would go on showing their last block. Raising the count again does not reopen their
        // gates; each needs a new gate message.
        for (int32_t v = voiceCount; v < kVoices; ++v) {
            voices[v].gate = Tessaly::kGateSilent;
            if (buffers[v])
                std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
        }
        break;
    case kFilterDrift:
        driftSmoothing = p.driftSmoothing;
        driftAmount = p.driftAmount;
        break;
    default:
        break;
    }
    return 0;
}

void MultimodeFilter::ProcessBlock()
{
    if (!fmBuffer)
        return;
    if (!inUse) {
        // wasInUse drops to 0 here, so the buffers are cleared once and not on each idle block.
        if (wasInUse) {
            wasInUse = 0;
            for (int32_t v = 0; v < kVoices; ++v)
                std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
        }
        return;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        FilterVoice& o = voices[v];
        // Only a voice whose render would not start it afresh is left out.
        if (v < voiceCount && o.gate == Tessaly::kGateSounding && leaveOut[v] &&
            o.rendered == Tessaly::kGateSounding && o.lastFamily == o.family && o.lastType == o.type) {
            // A voice left out keeps rendered at sounding, so its next render goes on from the old
            // filter state.
            LeaveOutVoice(v);
        } else if (v < voiceCount && o.gate == Tessaly::kGateSounding) {
            leftOut[v] = 0;
            RenderVoice(v);
            o.rendered = Tessaly::kGateSounding;
        } else {
            o.rendered = Tessaly::kGateSilent;
        }
    }
}

void MultimodeFilter::StepDrift()
{
    // A logistic map: 0.1 gives 0.36, then 0.9216. A value of 0.5 would give exactly 1 and then 0
    // for good, so both ends are nudged back inside. The drift follows 1 - 2 x chaos, between -1
    // and 1, through a very slow one-pole. It steps once per sounding voice and block, so the
    // number of calls decides the sequence.
    chaos = 4.0 * chaos * (1.0 - chaos);
    if (chaos <= 0.0)
        chaos = 1e-6;
    else if (chaos >= 1.0)
        chaos = 0.999999;
    drift = static_cast<float>(drift - (drift - (1.0 - 2.0 * chaos)) * driftSmoothing);
}

void MultimodeFilter::LeaveOutVoice(int32_t v)
{
    FilterVoice& o = voices[v];
    if (!leftOut[v]) {
        leftOut[v] = 1;
        if (buffers[v])
            std::memset(buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
    }
    // The window keeps its input: a render that starts the voice afresh
    // begins with the look-ahead it holds.
    FillWindow(v);
    StepLeftOutDrift(o);
}

void MultimodeFilter::StepLeftOutDrift(FilterVoice& o)
{
    StepDrift();
    // A ladder still ringing from its resonance kick holds the drift's
    // sequence at its start, block by block, as its render does.
    if (o.family == 1 && o.kick > 0.0f) {
        chaos = 1e-6;
        o.kick = o.kick > 1.0f ? o.kick - 1.0f : 0.0f;
    }
}

// For blocks in which no voice is rendered or left out by ProcessBlock: it visits the voices that
// ProcessBlock would and moves the drift and the kick counts, but leaves windows and outputs as
// they were.
void MultimodeFilter::AdvanceDriftWithoutWindows()
{
    if (!inUse)
        return;
    for (int32_t v = 0; v < voiceCount; ++v)
        if (voices[v].gate == Tessaly::kGateSounding)
            StepLeftOutDrift(voices[v]);
}

// The list must hold valid voice indices without repeats, as each entry steps the shared drift
// once. Their order matters while a ladder has a kick left, because that voice resets the sequence
// for those after it.
void MultimodeFilter::AdvanceDriftWithoutWindows(const int32_t* sounding, int32_t count)
{
    if (!inUse)
        return;
    for (int32_t i = 0; i < count; ++i)
        StepLeftOutDrift(voices[sounding[i]]);
}

void MultimodeFilter::FillWindow(int32_t v)
{
    FilterVoice& o = voices[v];
    const int32_t N = block;
    // The look-ahead tail moves to the front, the new block (clamped to +-5)
    // goes behind it.
    float* w = Window(v);
    w[-1] = w[N - 1];
    std::memmove(w, w + N, sizeof(float) * kLookAhead);
    float* fresh = w + kLookAhead;
    std::memset(fresh, 0, sizeof(float) * static_cast<size_t>(N));
    for (int32_t a = 0; a < 5; ++a) {
        if (!o.audio[a] || audioAmount[a] == 0.0f)
            continue;
        // A shared port is taken from voice 0 for all voices; the voice's own pointer then only
        // tells that the input is connected.
        const SignalPort* p = (voices[0].audio[a] && voices[0].audio[a]->shared) ? voices[0].audio[a] : o.audio[a];
        if (!p->data)
            break;
        for (int32_t i = 0; i < N; ++i)
            fresh[i] += Tessaly::FrameValue(p, i) * audioAmount[a];
    }
    for (int32_t i = 0; i < N; ++i)
        fresh[i] = fresh[i] > 5.0f ? 5.0f : (fresh[i] < -5.0f ? -5.0f : fresh[i]);
}

void MultimodeFilter::RenderVoice(int32_t v)
{
    FilterVoice& o = voices[v];
    const int32_t N = block;
    // 1. The input window.
    FillWindow(v);

    // 2. History and the tail written past the previous block move to the front.
    float* out = outputs[v].data;
    // The ranges can overlap, hence memmove. After it, out[0] onwards holds what Jump wrote past
    // the last block, the old tone that a crossfade still under way reads before overwriting it.
    std::memmove(out - history, out + N - history, sizeof(float) * static_cast<size_t>(history + kLookAhead));

    // 3. Frequency modulation.
    float* F = fmBuffer + history;
    bool any = false, constant = true;
    for (int32_t a = 0; a < 3; ++a)
        if (o.fm[a] && fmAmount[a] != 0.0f) {
            const SignalPort* p = (voices[0].fm[a] && voices[0].fm[a]->shared) ? voices[0].fm[a] : o.fm[a];
            any = true;
            if (p->data && !p->constant)
                constant = false;
        }
    if (!any) {
        // fmHeld remembers that an earlier voice or block left modulation in the shared buffer, so
        // it is cleared only when needed.
        if (fmHeld)
            std::memset(fmBuffer, 0, sizeof(float) * static_cast<size_t>(length));
        fmHeld = 0;
        fmConstant = 1;
    } else {
        fmHeld = 1;
        fmConstant = constant ? 1 : 0;
        // When no connected source changes within the block, only F[0] is computed. Ladder copies
        // it over the block if it has to work sample by sample.
        const int32_t n = constant ? 1 : N;
        for (int32_t i = 0; i < n; ++i)
            F[i] = 0.0f;
        for (int32_t a = 0; a < 3; ++a) {
            if (!o.fm[a] || fmAmount[a] == 0.0f)
                continue;
            const SignalPort* p = (voices[0].fm[a] && voices[0].fm[a]->shared) ? voices[0].fm[a] : o.fm[a];
            if (!p->data)
                break;
            for (int32_t i = 0; i < n; ++i)
                F[i] += fmAmount[a] * Tessaly::FrameValue(p, i);
        }
    }

    // 4. Drift, shared by all voices.
    StepDrift();
    // The base cutoff closes 7 % of its gap per block: without drift, a step from 1000 to 2000 Hz
    // reaches 1070 Hz after the first block.
    o.base -= (o.base - (drift * driftAmount + 1.0f) * o.targetCutoff) * 0.07f;

    // 5. A type change starts the voice afresh.
    if (o.type != o.lastType) {
        o.lastType = o.type;
        // Low-pass, high-pass, band-pass and notch share one family, so a change among them would
        // not show in lastFamily; marking the voice silent makes Biquad start it afresh.
        o.rendered = Tessaly::kGateSilent;
    }
    if (o.family == 1)
        Ladder(v, 0.0f);
    else
        Biquad(v, 0.0f);
}

void MultimodeFilter::BiquadCoefficients(const FilterVoice& o, float fc, float q, double c[5]) const
{
    const float t = Lookup(Tables().tangentView, static_cast<float>(kPi) * fc * samplePeriod);
    // The cutoff as an angular frequency, prewarped for the bilinear transform: 1000 Hz at 44.1
    // kHz gives about 6294 rather than 6283, so that the digital filter lands on 1000 Hz.
    const double w = static_cast<double>(t * sampleRate / static_cast<float>(kPi) * static_cast<float>(2.0 * kPi));
    double B0 = 0, B1 = 0, B2 = 0, A0 = 1, A1 = 0, A2 = 0;
    switch (o.type) {
    case kFilterHighPass:
        B2 = 1.0 / (w * w);
        A0 = 1.0;
        A1 = 1.0 / (q * w);
        A2 = 1.0 / (w * w);
        break;
    case kFilterBandPass:
        B1 = w / q;
        A0 = w * w;
        A1 = w / q;
        A2 = 1.0;
        break;
    case kFilterNotch: {
        // The zeros lie at notch times the warped cutoff, so the gain at DC is the square of that
        // ratio: 1 at a ratio of 1, and 4 at a ratio of 2.
        const double wr = w * o.notch;
        B0 = wr * wr;
        B2 = 1.0;
        A0 = w * w;
        A1 = wr / q;
        A2 = 1.0;
        break;
    }
    default:
        B0 = 1.0;
        A0 = 1.0;
        A1 = 1.0 / (q * w);
        A2 = 1.0 / (w * w);
        break;
    }
    // Bilinear transform of (B0 + B1 s + B2 s^2) / (A0 + A1 s + A2 s^2), with u as half the sample
    // period. c[0] to c[2] weigh the inputs, and c[3] and c[4] are subtracted with the past
    // outputs.
    const double u = 0.5 * samplePeriod, u2 = u * u;
    const double a0 = A2 + u * A1 + u2 * A0;
    c[0] = (B2 + u * B1 + u2 * B0) / a0;
    c[1] = 2.0 * (u2 * B0 - B2) / a0;
    c[2] = (B2 - u * B1 + u2 * B0) / a0;
    c[3] = 2.0 * (u2 * A0 - A2) / a0;
    c[4] = (A2 - u * A1 + u2 * A0) / a0;
}

void MultimodeFilter::Biquad(int32_t v, float)
{
    FilterVoice& o = voices[v];
    const int32_t N = block;
    const float* w = Window(v);
    float* out = outputs[v].data;
    const float* F = fmBuffer + history;
    auto modulated = [&](float Fi) {
        // The modulation is exponential, 512^F or nine octaves per unit: F = 1/9 doubles the
        // cutoff.
        float f = Fi == 0.0f ? o.base : o.base * Lookup(Tables().exp512View, Fi);
        return f < 30.0f ? 30.0f : (f > fmax ? fmax : f);
    };
    if (o.rendered == Tessaly::kGateSilent || o.lastFamily != 2) {
        o.base = o.targetCutoff;
        o.fc = modulated(F[0]);
        o.lastQ = o.K;
        o.lastNotch = o.notch;
        o.lastSpare = o.spare;
        o.lastF = o.fc;
        BiquadCoefficients(o, o.fc, o.K, o.target);
        // Current and target start out equal, so a fresh voice does not glide in from the
        // coefficients of its last note.
        std::memcpy(o.current, o.target, sizeof(o.target));
        for (int32_t j = 0; j < 4; ++j)
            o.x[j] = o.y[j] = 0.0;
        o.lastFamily = 2;
        o.lastType = o.type;
        o.peak = 1.0f;
    }
    double* c = o.current;
    if (fmConstant) {
        const float f = modulated(F[0]);
        // The target is recomputed only on a change; the coefficients themselves glide to it
        // sample by sample, which smooths the steps between blocks.
        if (f != o.lastF || o.K != o.lastQ || o.notch != o.lastNotch || o.spare != o.lastSpare) {
            BiquadCoefficients(o, f, o.K, o.target);
            o.lastF = f;
            o.lastQ = o.K;
            o.lastNotch = o.notch;
            o.lastSpare = o.spare;
        }
        o.fc = f;
        for (int32_t i = 0; i < N; ++i) {
            for (int32_t j = 0; j < 5; ++j)
                c[j] -= (c[j] - o.target[j]) * coefficientSmoothing;
            const double x = w[i];
            const double y = c[0] * x + c[1] * o.x[0] + c[2] * o.x[1] - c[3] * o.y[0] - c[4] * o.y[1];
            o.x[1] = o.x[0];
            o.x[0] = x;
            o.y[1] = o.y[0];
            o.y[0] = y;
            out[i] = static_cast<float>(y);
        }
    } else {
        for (int32_t i = 0; i < N; ++i) {
            const float f = o.base * Lookup(Tables().exp512View, F[i]);
            o.fc -= (o.fc - f) * cutoffSmoothing;
            o.fc = o.fc < 30.0f ? 30.0f : (o.fc > fmax ? fmax : o.fc);
            BiquadCoefficients(o, o.fc, o.K, c);
            const double x = w[i];
            const double y = c[0] * x + c[1] * o.x[0] + c[2] * o.x[1] - c[3] * o.y[0] - c[4] * o.y[1];
            o.x[1] = o.x[0];
            o.x[0] = x;
            o.y[1] = o.y[0];
            o.y[0] = y;
            out[i] = static_cast<float>(y);
        }
        // These coefficients went straight into the current set. Copying them to the target lets a
        // following block with constant modulation go on from here without gliding back to an old
        // target.
        std::memcpy(o.target, c, sizeof(o.target));
        o.lastF = o.fc;
    }
}

void MultimodeFilter::LadderCoefficients(FilterVoice& o, float fc) const
{
    const float t = Lookup(Tables().tangentView, static_cast<float>(kPi) * fc * samplePeriod);
    // b reduces to 2 tan(pi fc / rate). Four equal one-poles through the bilinear transform give
    // b^4 (1 + z)^4 over ((2 + b) + (b - 2) z)^4, z being one sample of delay, and the lines below
    // are its expansion. At a quarter of the sample rate b = 2, so A[0] = 256 and the other four
    // are 0.
    const double b = static_cast<double>(t * sampleRate / static_cast<float>(kPi) * static_cast<float>(2.0 * kPi) *
                                         samplePeriod);
    const double b2 = b * b, b3 = b2 * b, b4 = b2 * b2;
    o.b[0] = b4;
    o.b[1] = 4.0 * b4;
    o.b[2] = 6.0 * b4;
    o.b[3] = 4.0 * b4;
    o.b[4] = b4;
    const double p = (2.0 + b) * (2.0 + b), m = (b - 2.0) * (b - 2.0);
    o.A[0] = p * p;
    o.A[1] = 4.0 * b4 + 16.0 * b3 - 64.0 * b - 64.0;
    o.A[2] = 6.0 * b4 - 48.0 * b2 + 96.0;
    o.A[3] = 4.0 * b4 - 16.0 * b3 + 64.0 * b - 64.0;
    o.A[4] = m * m;
}

double MultimodeFilter::LadderSample(FilterVoice& o, double x0, bool limiter)
{
    if (limiter) {
        o.k -= (o.k - o.K * o.g) * resonanceSmoothing;
        if (std::fabs(o.k) < 1e-37f)
            o.k = 0.0f;
    }
    const double k = o.k;
    double a[5];
    // The feedback closes the loop as B / (A + k B). Keeping b and A apart lets k change at each
    // sample without new cutoff coefficients.
    for (int32_t j = 0; j < 5; ++j)
        a[j] = k * o.b[j] + o.A[j];
    double y = o.b[0] * x0;
    for (int32_t j = 1; j < 5; ++j)
        y += o.b[j] * o.x[j - 1] - a[j] * o.y[j - 1];
    y /= a[0];
    if (std::fabs(y) < 1e-38)
        y = 0.0;
    if (limiter) {
        const float ay = static_cast<float>(std::fabs(y));
        // The peak rises at once and falls slowly. Its level picks the gain m, g eases towards m,
        // and k towards K x g from the next sample on: with K = 4 and a peak of 2, m is 0.5 and
        // the feedback heads for 2 until the ringing calms.
        o.peak = ay > o.peak ? ay : o.peak - (o.peak - ay) * peakRelease;
        if (o.peak < 1.0f)
            o.m = 1.0f;
        else if (o.peak < 1.3f)
            o.m = 0.99f;
        else if (o.peak < 1.5f)
            o.m = 0.9f;
        else if (o.peak < 5.0f)
            o.m = 1.0f / o.peak;
        else {
            // A runaway: the output states are cleared and processing goes on.
            o.k = 0.0f;
            y = 0.0;
            for (double& s : o.y)
                s = 0.0;
        }
    }
    o.x[3] = o.x[2];
    o.x[2] = o.x[1];
    o.x[1] = o.x[0];
    o.x[0] = x0;
    o.y[3] = o.y[2];
    o.y[2] = o.y[1];
    o.y[1] = o.y[0];
    o.y[0] = y;
    if (limiter)
        o.g -= (o.g - o.m) * gainSmoothing;
    return y;
}

void MultimodeFilter::Jump(int32_t v, int32_t i, float f)
{
    FilterVoice& o = voices[v];
    const int32_t N = block;
    float* w = Window(v);
    float* out = outputs[v].data;
    const bool limiter = o.k >= 3.5f;
    // Plays the old filter on for kLookAhead samples from i, using input the window already holds.
    // The main loop then blends this tail with the new filter's output, starting again at sample
    // i.
    for (int32_t j = 0; j < kLookAhead; ++j) {
        const double y = LadderSample(o, w[i + j], limiter);
        float& s = out[i + j];
        if (o.crossfade > 0.0f) {
            s = static_cast<float>(2.0 * y * (1.0 - o.crossfade) + o.crossfade * s);
            o.crossfade -= 0.1f;
        } else {
            s = static_cast<float>(2.0 * y);
        }
    }
    // Clears the rest of the tail, which moves to the front of the next block and may be read
    // there by the crossfade.
    for (int32_t j = (N > i + kLookAhead ? N : i + kLookAhead); j < N + kLookAhead; ++j)
        out[j] = 0.0f;
    o.fc = f;
    LadderCoefficients(o, f);
    const float omega = static_cast<float>(2.0 * kPi) * o.fc * samplePeriod;
    const double F2 = 2.0 * Sine(omega + static_cast<float>(0.5 * kPi));
    const double S = Sine(omega);
    // The new filter's past outputs are set as if it had been ringing as a sine at the new cutoff
    // and passing through the old output now. e undoes the doubling of the output, and the
    // amplitude A grows with the fourth power of k / 4: about 1 at k = 4, 0.0625 at k = 2.
    double e = out[i] * 0.5;
    const double kq = o.k / 4.0;
    const double A = kq * kq * kq * kq + 1e-7;
    double D = (F2 * F2 - 4.0) * e * e + A * A * 4.0 * S * S;
    // D is 4 S^2 (A^2 - e^2), so it is negative when the present output exceeds the assumed
    // amplitude; e is then pulled just inside it.
    if (D < 0.0) {
        D = 0.0;
        e = e < 0.0 ? -0.99 * A : 0.99 * A;
    }
    double y1 = (e * F2 + std::sqrt(D)) * 0.5;
    // Two sines fit, one rising and one falling. The root whose previous sample lies on the same
    // side as the old output's keeps the direction of the wave.
    if ((out[i - 1] - out[i]) * (y1 - e) < 0.0)
        y1 = (e * F2 - std::sqrt(D)) * 0.5;
    o.y[0] = y1;
    // The recurrence of a sine run backwards: each earlier sample is 2 cos(omega) times the one
    // after it, less the one after that.
    o.y[1] = y1 * F2 - e;
    o.y[2] = o.y[1] * F2 - y1;
    o.y[3] = o.y[2] * F2 - o.y[1];
    for (double& x : o.x)
        x = 0.0;
    o.crossfade = 1.0f;
    o.peak = 1.0f;
    o.g = 1.0f;
}

void MultimodeFilter::Ladder(int32_t v, float)
{
    FilterVoice& o = voices[v];
    const int32_t N = block;
    float* w = Window(v);
    float* out = outputs[v].data;
    float* F = fmBuffer + history;
    auto modulated = [&](float Fi) {
        const float f = Fi == 0.0f ? o.base : o.base * Lookup(Tables().exp512View, Fi);
        const float top = (1.0f - o.k / 64.0f) * fmax;
        return f < 30.0f ? 30.0f : (f > top ? top : f);
    };
    if (o.rendered == Tessaly::kGateSilent || o.lastFamily != 1) {
        o.base = o.targetCutoff;
        o.k = o.K;
        o.fc = modulated(F[0]);
        o.lastType = o.type;
        o.lastFamily = 1;
        for (int32_t j = 0; j < 4; ++j)
            o.x[j] = o.y[j] = 0.0;
        LadderCoefficients(o, o.fc);
        o.peak = 1.0f;
        o.g = 1.0f;
        o.kick = o.k > 3.99f ? o.kickAmount * sampleRate * 3.0f / N + 0.1f : 0.0f;
        o.crossfade = 0.0f;
    }
    if (o.kick > 0.0f) {
        // A constant offset of nearly -2 on the whole block sets the resonance ringing. Only the
        // first N window samples get it; the look-ahead behind them has its turn in the next
        // block.
        const float push = 2.0f * (2e-6f - 1.0f);
        for (int32_t i = 0; i < N; ++i)
            w[i] += push;
        chaos = 1e-6;
        o.kick = o.kick > 1.0f ? o.kick - 1.0f : 0.0f;
    }
    bool perSample = !fmConstant;
    if (fmConstant) {
        const float f = modulated(F[0]);
        const float top = (1.0f - o.k / 64.0f) * fmax;
        const float q = o.fc / f;
        // With constant modulation a small cutoff change is taken at once with one set of
        // coefficients: 1000 to 1020 Hz has a ratio of 0.98. A move to 1100 Hz, ratio 0.91, goes
        // sample by sample instead. At the ceiling the tolerance tightens to half a percent.
        if ((o.fc < top && (q < 0.9756f || q > 1.025f)) || (o.fc >= top && (q < 0.995f || q > 1.005f))) {
            perSample = true;
            for (int32_t i = 1; i < N; ++i)
                F[i] = F[0];
        } else {
            o.fc = f;
            LadderCoefficients(o, f);
        }
        if (o.K < 3.5f) {
            o.peak = 1.0f;
            o.g = 1.0f;
        }
    }
    // Decides between gliding and jumping: from 1000 Hz a target of 1200 Hz glides at a ratio of
    // 0.83, while 2000 Hz at 0.5 calls Jump. The limits are set once per block, and a fade carried
    // in from the last block widens them so far that it is not restarted by nearly any move.
    const float lo = o.crossfade > 0.0f ? 0.0f : 0.66f;
    const float hi = o.crossfade > 0.0f ? 100000.5f : 1.5f;
    for (int32_t i = 0; i < N; ++i) {
        if (perSample) {
            const float f = modulated(F[i]);
            const float r = o.fc / f;
            if (r < lo || r > hi) {
                Jump(v, i, f);
            } else {
                o.fc -= (o.fc - f) * cutoffSmoothing;
                LadderCoefficients(o, o.fc);
            }
        }
        const double y = LadderSample(o, w[i], true);
        if (o.crossfade > 0.0f) {
            // The fade starts at 1, all old tone, and falls by 0.1 per sample, so the new filter
            // has taken over after ten samples. What rounding leaves is set to 0 below.
            out[i] = static_cast<float>(2.0 * y * (1.0 - o.crossfade) + o.crossfade * out[i]);
            o.crossfade -= 0.1f;
            if (o.crossfade < 1e-6f)
                o.crossfade = 0.0f;
        } else {
            out[i] = static_cast<float>(2.0 * y);
        }
    }
}

} // namespace Norvane::Zephon
