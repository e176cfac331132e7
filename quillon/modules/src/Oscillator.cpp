// Oscillator (kind 89): band-limited saw and pulse built by adding step
// residuals at every discontinuity with sub-sample timing into two 64-sample
// rings, a sine, noise, a bipolar mix between two of them, hard sync, a
// per-voice detune and a fixed tone shaping of the saw and pulse.

#include "ModuleCommon.h"
#include "QuillonModules.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

struct OscillatorState {
    int32_t writeIndex;
    float phase;
    uint8_t wrapped;
    float sampleFrequency;
    float blockThreshold;
    float pulseState;
    alignas(16) float saw[64];
    alignas(16) float pulse[64];
    alignas(16) float sine[32];
    float frequency;
    float previousFrequency;
    float threshold;
    float mix;
    float amplitude;
    float pulseLowPass;
    float shape1;
    float shape2;
    uint32_t noise;
    uint32_t randomStart;
    int32_t blockStamp;
    float catchUp;
    // Shaping coefficients of the sample rate they were computed for.
    float shapingRate;
    float shapingL, shapingF, shapingM;
};

void StartOscillator(QuillonModule& m, bool)
{
    OscillatorState& s = StateOf<OscillatorState>(m);
    s.writeIndex = 0;
    s.wrapped = 0;
    s.pulseState = -0.5f;
    std::memset(s.saw, 0, sizeof(s.saw));
    std::memset(s.pulse, 0, sizeof(s.pulse));
    s.pulseLowPass = 0.0f;
    s.shape1 = s.shape2 = 0.0f;
    const int32_t counter = BlockCounter(m);
    if (!m.initialised) {
        s.frequency = s.previousFrequency = 20.0f;
        s.phase = 0.0f;
        s.noise = TimeSeed(m);
    } else {
        s.catchUp = static_cast<float>(counter - s.blockStamp) * 32.0f;
        s.blockStamp = counter;
    }
    s.randomStart = static_cast<uint32_t>(counter);
    if (Fresh(m))
        s.phase = FreshPhase(s.randomStart);
}

float NoteRatio(float p)
{
    if (p < -192.0f)
        return 1.52588e-05f;
    if (p >= 192.0f)
        return 65536.0f;
    const int i = static_cast<int>(p + 192.0f);
    const float t = p + 192.0f - static_cast<float>(i);
    return (1.0f - t) * kNoteRatios[i] + t * kNoteRatios[i + 1];
}

// Adds a step residual at sub-sample position p (1/64 sample) from slot i on.
void InsertResidual(float* ring, int32_t i, float p, float scale, bool falling)
{
    p = std::clamp(p, 0.0f, 63.999f);
    const int j0 = static_cast<int>(p);
    const float t = p - static_cast<float>(j0);
    for (int q = 0; q < 31; ++q) {
        const int j = j0 + 64 * q;
        if (j + 1 >= kStepSamples * kStepPositions)
            break;
        const float s = (1.0f - t) * kStepTable[j] + t * kStepTable[j + 1];
        ring[(i + q) & 63] += (falling ? 1.0f - s : s - 1.0f) * scale;
    }
}

void ClearPreviousBlock(OscillatorState& s)
{
    const int first = (s.writeIndex - 32) & 63;
    if (first <= 32) {
        // The usual case (the write index moves by whole blocks): one run of slots.
        ZeroBlock(s.saw + first);
        ZeroBlock(s.pulse + first);
        return;
    }
    for (int k = 0; k < 32; ++k) {
        const int slot = (s.writeIndex - 32 + k) & 63;
        s.saw[slot] = 0.0f;
        s.pulse[slot] = 0.0f;
    }
}

// One sample's phase step; a wrap gives the sync output the sub-sample
// position of the wrap (1/64 sample).
inline bool AdvancePhase(float& phase, float inc, float& syncValue)
{
    syncValue = 0.0f;
    phase += inc;
    const bool wrapped = phase >= 1.0f;
    if (wrapped) {
        phase -= 1.0f;
        syncValue = std::trunc(64.0f / inc) * phase;
    }
    return wrapped;
}

// The running values live in locals over the block (the rings are written
// through pointers, which would otherwise make the compiler store and reload
// the phase at every sample).
void SawAndPulse(OscillatorState& s, const float* freq, float fs, float endFrequency, float theta, bool first,
                 const float* syncIn, float* syncOut)
{
    ClearPreviousBlock(s);
    if (first)
        s.phase = s.phase + freq[0] * s.catchUp / fs, s.phase -= std::floor(s.phase);
    const float toPosition = fs / endFrequency * 64.0f;
    float phase = s.phase, pulseState = s.pulseState;
    bool wrapped = s.wrapped;
    int32_t i = s.writeIndex;
    float* const saw = s.saw;
    float* const pulse = s.pulse;
    // The increments first (a loop the compiler runs four at a time).
    float increments[32];
    for (int k = 0; k < 32; ++k)
        increments[k] = freq[k] / fs;
    for (int k = 0; k < 32; ++k) {
        const float inc = increments[k];
        wrapped = AdvancePhase(phase, inc, syncOut[k]);
        if (syncIn && syncIn[k] != 0.0f) {
            const float h = phase;
            phase = syncIn[k] * freq[k] / fs / 64.0f;
            float weight = 0.0f;
            if (pulseState == 0.5f) {
                pulseState = -0.5f;
                weight = 1.0f;
            }
            InsertResidual(saw, i, syncIn[k], h, true);
            InsertResidual(pulse, i, syncIn[k], weight, true);
        } else if (wrapped) {
            if (pulseState == -0.5f)
                InsertResidual(pulse, i, (phase + 1.0f - theta) * toPosition, 1.0f, false);
            pulseState = -0.5f;
            const float p = phase * toPosition;
            InsertResidual(saw, i, p, 1.0f, true);
            InsertResidual(pulse, i, p, 1.0f, true);
        } else if (phase >= theta && pulseState == -0.5f) {
            pulseState = 0.5f;
            InsertResidual(pulse, i, (phase - theta) * toPosition, 1.0f, false);
        }
        saw[i] += phase - 0.5f;
        pulse[i] += pulseState;
        i = (i + 1) & 63;
    }
    s.phase = phase;
    s.pulseState = pulseState;
    s.wrapped = wrapped;
    s.writeIndex = i;
}

void Sine(OscillatorState& s, const float* freq, float fs, bool first, float* syncOut)
{
    if (first)
        s.phase = s.phase + freq[0] * s.catchUp / fs, s.phase -= std::floor(s.phase);
    float phase = s.phase;
    bool wrapped = s.wrapped;
    for (int k = 0; k < 32; ++k) {
        wrapped = AdvancePhase(phase, freq[k] / fs, syncOut[k]);
        s.sine[k] = 0.5f * std::sin(6.2831853f * phase);
    }
    s.phase = phase;
    s.wrapped = wrapped;
}

// The 32 noise steps the saw and pulse paths take per block.
constexpr NoiseJump kNoise32(32);

enum Path { kSaw, kPulse, kSine, kNoise };

int32_t ProcessOscillator(QuillonModule& m, const ModuleInputs& in)
{
    OscillatorState& s = StateOf<OscillatorState>(m);
    const bool first = FirstBlock(m);
    s.blockStamp = BlockCounter(m);
    float sums[4 * 5];
    Sum(m, in, 5, sums, true);

    const float V = std::clamp(1.0f - WordF(m, 4) + sums[8], 0.0f, 1.0f);
    s.threshold += (V - s.threshold) * 0.3f;

    float a = std::clamp(sums[12] + WordF(m, 8), -1.0f, 1.0f);
    if (first)
        s.mix = a;
    a = Flush(s.mix + (a - s.mix) * 0.15f);

    const int32_t d = static_cast<int32_t>((7 * m.Instance()) % 32) - 16;
    const float spread = RecordFloat(ProgramHeader(m), 6);
    float pitch = sums[0] * 48.0f + static_cast<float>(d) * 0.0625f * (spread * 0.6f) * 0.265f;
    if (Connections(in, 4) > 0)
        pitch += sums[16] * 254.0f;
    const float target = std::clamp(NoteRatio(pitch) * WordF(m, 11), 0.5f, 18000.0f);
    s.previousFrequency = s.frequency;
    s.frequency = s.frequency - (s.frequency - target) * 0.8f;
    if (first) {
        s.frequency = s.previousFrequency = target;
        s.threshold = V;
    }
    s.threshold += NoiseValue(s.noise) * 1.0000001e-05f;
    const float theta = s.threshold;
    s.blockThreshold = theta;

    const SignalItem* syncSource = FirstSource(in, 5);
    const bool sync = syncSource && WordI(m, 10) != 0;
    const float fs = SampleRate(m);
    if (s.shapingRate != fs) {
        const float r = 44100.0f / fs;
        s.shapingL = std::pow(0.593f, r);
        s.shapingF = std::pow(0.8705303f, r);
        s.shapingM = std::pow(0.748f, r);
        s.shapingRate = fs;
    }
    const float l = s.shapingL, F = s.shapingF, mm = s.shapingM;

    float freq[32];
    for (int k = 0; k < 32; ++k)
        freq[k] = s.previousFrequency + static_cast<float>(k) * (s.frequency - s.previousFrequency) * 0.03125f;
    s.sampleFrequency = freq[31];

    // Written whole by either generator.
    float syncOut[32];
    const int32_t set = WordI(m, 9);
    if (set >= 0 && set <= 2)
        SawAndPulse(s, freq, fs, s.frequency, theta, first, sync ? syncSource->data : nullptr, syncOut);
    else if (set == 3)
        Sine(s, freq, fs, first, syncOut); // also with sync: the sine has no synced form
    else
        ZeroBlock(syncOut);

    const float A = s.mix;
    Path path;
    switch (set) {
    case 0: path = A > 0.0f ? kPulse : kSaw; break;
    case 1: path = A > 0.0f ? kNoise : kSaw; break;
    case 2: path = A > 0.0f ? kNoise : kPulse; break;
    case 3: path = A > 0.0f ? kNoise : kSine; break;
    default:
        if (SignalItem* o1 = Out(m, 1))
            std::memcpy(o1->data, syncOut, sizeof(syncOut));
        return 0;
    }
    const float B = std::fabs(a - A) > std::fabs(a + A) ? 0.0f : std::fabs(A);
    const float levelStep = (std::fabs(a) - B) * 0.03125f;
    s.mix = a;
    const float targetAmp = Connections(in, 1) > 0 ? std::max(sums[4], 0.0f) : 1.0f;
    const float ampStep = (targetAmp - s.amplitude) * 0.03125f;

    SignalItem* out = Out(m, 0);
    float scratch[32];
    float* y = out ? out->data : scratch;
    const int32_t base = s.writeIndex - 32;
    // Level times amplitude per sample; the amplitude reached is the target.
    float gain[32];
    for (int k = 0; k < 32; ++k)
        gain[k] = (B + static_cast<float>(k) * levelStep) * (s.amplitude + static_cast<float>(k) * ampStep);
    switch (path) {
    case kSaw: {
        float shape1 = s.shape1, shape2 = s.shape2;
        for (int k = 0; k < 32; ++k) {
            const float x = -0.3f * s.saw[(base + k) & 63] * gain[k];
            shape1 = Flush(l * shape1 + (1.0f - l) * x);
            shape2 = Flush(mm * shape2 + (1.0f - mm) * x);
            y[k] = 0.702f * shape1 + 0.335f * x + 0.125f * (x - shape2);
        }
        s.shape1 = shape1;
        s.shape2 = shape2;
        kNoise32.Apply(s.noise);
        break;
    }
    case kPulse: {
        float shape1 = s.shape1, pulseLowPass = s.pulseLowPass;
        for (int k = 0; k < 32; ++k) {
            const int slot = (base + k) & 63;
            pulseLowPass = Flush(F * pulseLowPass + (1.0f - F) * s.saw[slot]);
            const float x = 0.3f * (0.875f * s.pulse[slot] + 0.125f * (s.saw[slot] - pulseLowPass)) * gain[k];
            shape1 = Flush(l * shape1 + (1.0f - l) * x);
            y[k] = 0.702f * shape1 + 0.335f * x;
        }
        s.shape1 = shape1;
        s.pulseLowPass = pulseLowPass;
        kNoise32.Apply(s.noise);
        break;
    }
    case kSine:
        for (int k = 0; k < 32; ++k)
            y[k] = s.sine[k] * gain[k];
        break;
    case kNoise: {
        // The power per Hz of 48 kHz at every rate: filtered, the noise
        // sounds alike (it would lose 3 dB at each doubling of the rate).
        const float level = 0.2f * std::sqrt(SampleRate(m) / 48000.0f);
        for (int k = 0; k < 32; ++k)
            y[k] = level * NoiseValue(s.noise) * gain[k];
        break;
    }
    }
    s.amplitude = targetAmp;
    if (SignalItem* o1 = Out(m, 1))
        std::memcpy(o1->data, syncOut, sizeof(syncOut));
    return 0;
}

} // namespace

void InstallOscillator(ModuleRoutines& r)
{
    r.start[Kind::Oscillator] = &StartOscillator;
    r.process[Kind::Oscillator] = &ProcessOscillator;
}

} // namespace Norvane::Quillon::Modules
