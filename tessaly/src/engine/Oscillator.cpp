/*
 * Generates pulse, saw and triangle for each voice from an integer phase counted in oversampled
 * ticks. Command stores targets, and Process decides per block which voices to compute, skim or
 * copy. Generate moves the phase, writes plain waveforms plus band-limited corrections at their
 * jumps into two rings per voice, and publishes sync times. WriteOutput reads those rings a fixed
 * latency behind, integrates the pulse into the triangle and mixes with smoothed gains. All voices
 * share ringPosition, so it moves only after the last voice of a block.
 */
#include "engine/Oscillator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Norvane::Tessaly {

int32_t TessalyOscillator::instances = 0;

namespace {

constexpr float kHighestFrequency = 20000.0f;
constexpr float kLowestFrequency = 1e-6f;
constexpr int32_t kPulse = 0, kSaw = 1, kTriangle = 2;

// The limits keep the sequence off 0, where it would stay for good.
double Logistic(double x)
{
    x = 4.0 * 0.999 * x * (1.0 - x);
    return x < 1e-6 ? 1e-6 : (x > 0.999999 ? 0.999999 : x);
}

} // namespace

TessalyOscillator::TessalyOscillator()
{
    ++instances;
}

TessalyOscillator::~TessalyOscillator()
{
    Free();
    if (instances > 0)
        --instances;
}

float TessalyOscillator::LowestFrequency() const
{
    // Keeps a period within 31 bits: an oversampled rate of 352800 gives a floor of about 0.000164
    // Hz.
    const float lowest = oversampledRate / 2147483647.0f;
    return lowest > kLowestFrequency ? lowest : kLowestFrequency;
}

float TessalyOscillator::ClampFrequency(float f) const
{
    const float lowest = LowestFrequency();
    // Written as a negated comparison so that NaN also ends up at the lowest frequency.
    if (!(f >= lowest))
        return lowest;
    return f > kHighestFrequency ? kHighestFrequency : f;
}

int32_t TessalyOscillator::Init(int32_t oscillatorNumber, const OscillatorCommand& r)
{
    Free();
    number = oscillatorNumber;
    unipolarPulse = r.polarity != 0 ? 1 : 0;
    voiceCount = r.voiceCount > kVoices ? kVoices : (r.voiceCount < 1 ? kVoices : r.voiceCount);
    sineTable = r.sineTable;
    // SemitoneRatio reads up to entry 240, so a supplied table is used only at exactly 241
    // entries. Otherwise an own table is built, where entry 120 is ratio 1 and entry 132 is ratio
    // 2.
    if (r.semitoneTable && r.semitoneLength == 241) {
        semitoneTable = r.semitoneTable;
    } else {
        ownSemitones = AllocateSamples(241);
        if (!ownSemitones)
            return 1;
        for (int32_t i = 0; i < 241; ++i)
            ownSemitones[i] = static_cast<float>(std::pow(2.0, (i - 120) / 12.0));
        semitoneTable = ownSemitones;
    }
    step = &Legacy::SelectStepTable(44100.0f);
    // The buffers are sized once from the 44.1 kHz table; SetSampleRate may select another table
    // but leaves history and length alone.
    history = step->quarter + 1;
    block = kBlock;
    length = history + block;
    rings = AllocateSamples(kVoices * 2 * kOscRingSize);
    if (!rings) {
        Free();
        return 1;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        audio[v] = AllocateSamples(length);
        syncTimes[v] = AllocateSamples(length);
        if (!audio[v] || !syncTimes[v]) {
            Free();
            return 1;
        }
        outputs[v] = SignalPort{};
        outputs[v].data = audio[v] + history;
        outputs[v].history = history;
        outputs[v].block = block;
        syncOutputs[v] = SyncOutput{};
        syncOutputs[v].port.data = syncTimes[v] + history;
        syncOutputs[v].port.history = history;
        syncOutputs[v].port.block = block;
        syncOutputs[v].port.kind = kPortSync;
        OscillatorVoice& o = voices[v];
        o = OscillatorVoice{};
        o.pulseHigh = 0;
    }
    running = clearPending = useCount = 0;
    freeRunning = sharedVoice = 0;
    bendRange = 12.0f;
    driftSmoothing = 0.000002f;
    driftDepth = 1.0f;
    drift = 0.0f;
    // Multiplying by the oscillator number gives each oscillator its own drift sequence.
    driftState = 0x1234567u * static_cast<uint32_t>(number);
    silenceLogistic = 0.1 * number;
    triangleA = std::pow(10.0f, -48.0f / 44100.0f);
    triangleLowA = std::pow(10.0f, -0.16f / 44100.0f);
    SetSampleRate(44100.0f);
    for (int32_t v = 0; v < kVoices; ++v)
        ResetVoice(v);
    return 0;
}

void TessalyOscillator::Free()
{
    FreeSamples(rings);
    for (int32_t v = 0; v < kVoices; ++v) {
        FreeSamples(audio[v]);
        FreeSamples(syncTimes[v]);
        outputs[v].data = nullptr;
        syncOutputs[v].port.data = nullptr;
    }
    FreeSamples(ownSemitones);
    semitoneTable = nullptr;
}

void TessalyOscillator::SetSampleRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate = rate;
    samplesPerMs = rate / 1000.0f;
    inverseRate = 1.0f / rate;
    decay = -16.0f / rate;
    // The table sets the oversampling, and with it the tick rate, so it must be chosen before the
    // frequencies are clamped and the periods recomputed below.
    step = &Legacy::SelectStepTable(rate);
    // A step reaches back centre / oversampling samples; the output reads
    // one further behind so every contribution has landed.
    latency = (step->centre + step->oversampling - 1) / step->oversampling + 1;
    oversampledRate = static_cast<float>(step->oversampling) * rate;
    gainSmoothing = SmoothingCoefficient(samplesPerMs, 50.0f);
    triangleGainSmoothing = gainSmoothing;
    widthSmoothing = SmoothingCoefficient(samplesPerMs, 0.4f);
    for (OscillatorVoice& o : voices) {
        for (int32_t c = 0; c < 3; ++c)
            o.gain[c] = o.gainTarget[c];
        o.commandFrequency = ClampFrequency(o.commandFrequency);
        SetPeriod(o, o.commandFrequency);
    }
}

void TessalyOscillator::SetPeriod(OscillatorVoice& o, float f)
{
    o.frequency = ClampFrequency(f);
    // The period is a whole number of ticks: 352800 / 440 = 801.8 becomes 802, while frequency
    // keeps the unrounded 440. Duty depends on the period, so it is recomputed with it.
    double p = std::floor(static_cast<double>(oversampledRate) / o.frequency + 0.5);
    if (p < 1.0)
        p = 1.0;
    if (p > 2147483647.0)
        p = 2147483647.0;
    o.period = static_cast<int64_t>(p);
    o.inversePeriod = 1.0 / p;
    SetDuty(o);
}

void TessalyOscillator::SetDuty(OscillatorVoice& o)
{
    // Remembers the width this duty was made from, so Generate can tell when the smoothed width
    // has moved far enough to need a new one.
    o.dutyWidth = o.width;
    int64_t d = static_cast<int64_t>(static_cast<double>(o.period) * o.width + 0.5);
    // Duty stays from 1 to period - 1, so that the pulse both rises and falls in each period; a
    // period of 1 leaves duty at 1. For period 802 and width 0.25 it is 201.
    if (d < 1)
        d = 1;
    if (d >= o.period)
        d = o.period > 1 ? o.period - 1 : 1;
    o.duty = d;
}

float TessalyOscillator::SemitoneRatio(float m) const
{
    float x = 120.0f + m;
    if (!(x > 0.0f))
        return semitoneTable[0];
    // Stops short of the interpolation, which would read entry 241. Below that, 0.5 semitones
    // reads halfway between entries 120 and 121, about 1.0297.
    if (x >= 240.0f)
        return semitoneTable[240];
    const int32_t i = static_cast<int32_t>(x);
    const float u = x - static_cast<float>(i);
    return semitoneTable[i] + u * (semitoneTable[i + 1] - semitoneTable[i]);
}

void TessalyOscillator::ResetVoice(int32_t v)
{
    OscillatorVoice& o = voices[v];
    // Clears both rings at once, since the saw ring follows the pulse ring in memory.
    if (rings)
        std::memset(PulseRing(v), 0, sizeof(float) * 2 * kOscRingSize);
    if (audio[v])
        std::memset(audio[v], 0, sizeof(float) * static_cast<size_t>(length));
    // Zero would not do as the empty value, because 0 is a real sync event with no lateness.
    if (syncTimes[v])
        for (int32_t i = 0; i < length; ++i)
            syncTimes[v][i] = static_cast<float>(kNoSyncEvent);
    o.phase = 0;
    o.pulseHigh = 0;
    o.triangleSum = 0.0;
    o.triangleLow = 0.0f;
    o.sinceSync = 0;
    for (int32_t c = 0; c < 3; ++c)
        o.gain[c] = o.gainTarget[c];
    // Makes the next Generate choose a start phase and take the width without smoothing.
    o.restart = 1;
}

void TessalyOscillator::Command(const OscillatorCommand& r, int32_t code)
{
    const int32_t v = ClampVoice(r.voice);
    OscillatorVoice& o = voices[v];
    switch (code) {
    case kOscVoice: {
        o.gate = r.gateState;
        o.commandFrequency = ClampFrequency(r.frequency);
        o.widthTarget = r.width;
        o.sync = r.sync;
        o.lowRange = r.lowRange;
        outputs[v].constant = r.lowRange ? 1 : 0;
        // In shared mode Process computes voice 0 alone and copies it to the others, so voice 0
        // must take on the settings of whichever voice was commanded last. It runs without sync
        // and in the low range.
        if (sharedVoice) {
            OscillatorVoice& first = voices[0];
            first.gate = r.gateState;
            first.commandFrequency = o.commandFrequency;
            first.widthTarget = r.width;
            first.sync = 0;
            first.lowRange = 1;
            outputs[0].constant = 1;
        }
        break;
    }
    case kOscDrift:
        driftSmoothing = r.driftSmoothing;
        driftDepth = r.driftDepth;
        break;
    case kOscWave: {
        const float targets[3] = {r.pulseGain, r.sawGain, r.triangleGain};
        // Must be tested before the loop overwrites the old target. Bringing the triangle in, or
        // changing its level to another nonzero one, restarts the voice so that its integrator
        // begins from zero.
        if (r.triangleGain != 0.0f && r.triangleGain != o.gainTarget[kTriangle])
            o.restart = 1;
        for (int32_t c = 0; c < 3; ++c) {
            o.gainTarget[c] = targets[c];
            // A voice that is not sounding takes its gain at once; a sounding one glides to it in
            // WriteOutput.
            if (o.gate != kGateSounding)
                o.gain[c] = targets[c];
        }
        o.sharkTooth = r.sharkTooth;
        o.polarity = r.polarity;
        break;
    }
    case kOscVoiceCount:
        voiceCount = r.voiceCount > kVoices ? kVoices : (r.voiceCount < 0 ? 0 : r.voiceCount);
        break;
    case kOscBendRange:
        // Rounds to whole semitones: 0.17 * 12 + 0.5 = 2.54 becomes 2.
        bendRange = static_cast<float>(static_cast<int32_t>(r.bendRange * 12.0f + 0.5f));
        break;
    case kOscModulationGain:
        o.modulationGain = r.modulationDepth * 18.0f;
        break;
    case kOscSharedVoice:
        sharedVoice = r.sharedVoice;
        break;
    case kOscFreeRunOn:
        freeRunning = 1;
        break;
    case kOscFreeRunOff:
        freeRunning = 0;
        break;
    default:
        break;
    }
}

// Adds the band-limited part of a jump that happened late ticks before frame q. Frames before q
// get the step's early rise; from q on only the difference from the finished step is added,
// because Generate writes the plain level, already jumped, at q. With oversampling 8, centre 40
// and late 3, frame q reads entry 43, q - 1 entry 35 and q + 1 entry 51. The earliest frame
// touched is q - 5, which the latency of 6 has not yet read.
void TessalyOscillator::AddStep(float* ring, int32_t q, float height, int64_t late)
{
    const Legacy::StepTable& t = *step;
    const int64_t base = t.centre + late;
    for (int32_t k = 1;; ++k) {
        const int64_t j = base - static_cast<int64_t>(k) * t.oversampling;
        if (j < 0)
            break;
        ring[(q - k) & kOscRingMask] += height * t.values[j];
    }
    for (int32_t k = 0;; ++k) {
        const int64_t j = base + static_cast<int64_t>(k) * t.oversampling;
        if (j >= t.length)
            break;
        ring[(q + k) & kOscRingMask] += height * (t.values[j] - 1.0f);
    }
}

// Does the phase work of a skimmed block without visiting each frame. Phase, pulse state and sync
// events advance as in Generate, but nothing goes into the rings.
void TessalyOscillator::JumpPhase(OscillatorVoice& o, int32_t frames, float* syncOut)
{
    const int64_t os = step->oversampling;
    if (syncOut)
        for (int32_t k = 0; k < frames; ++k)
            syncOut[k] = static_cast<float>(kNoSyncEvent);
    int64_t left = frames;
    while (left > 0) {
        // With the pulse high its fall comes first (the duty lies below the
        // period); the frame of the next edge, at least the next one.
        const int64_t threshold = o.pulseHigh ? o.duty : o.period;
        // Frames to the edge, rounded up: phase 790, period 802 and 8 ticks per frame need 2
        // frames. The phase becomes 806, so the event is stored with lateness 4 at the second of
        // those frames.
        int64_t n = o.phase >= threshold ? 1 : (threshold - o.phase + os - 1) / os;
        if (n < 1)
            n = 1;
        if (n > left) {
            o.phase += left * os;
            o.sinceSync += left * os;
            return;
        }
        o.phase += n * os;
        o.sinceSync += n * os;
        left -= n;
        // With a short period one frame can pass both the fall and the wrap, so edges are taken in
        // turn, at most four per frame.
        for (int32_t guard = 0; guard < 4; ++guard) {
            if (o.pulseHigh && o.phase >= o.duty) {
                o.pulseHigh = 0;
            } else if (o.phase >= o.period) {
                int64_t late = o.phase - o.period;
                if (late >= os)
                    late = 0;
                o.phase = late;
                o.pulseHigh = 1;
                if (syncOut)
                    syncOut[frames - left - 1] = static_cast<float>(late);
            } else {
                break;
            }
        }
    }
}

template <bool kSkim> void TessalyOscillator::Generate(int32_t v)
{
    OscillatorVoice& o = voices[v];
    float* pulse = PulseRing(v);
    float* saw = SawRing(v);
    const int64_t os = step->oversampling;
    // The triangle's scale divides by w * (1 - w), so its use narrows the width range to the 0.2
    // to 0.8 that WriteOutput also applies.
    const bool triangleInUse = o.gain[kTriangle] != 0.0f || o.gainTarget[kTriangle] != 0.0f;
    const float lowWidth = triangleInUse ? 0.2f : 0.02f;
    const float highWidth = triangleInUse ? 0.8f : 0.98f;

    // After a block in which the voice was not computed, its rings may still hold old
    // contributions that would sound now.
    if (!kSkim && !o.computedLast)
        std::memset(pulse, 0, sizeof(float) * 2 * kOscRingSize);

    // Drift: one value per oscillator, stepped for every computed voice.
    driftState = driftState * 296314169u + 970633518u;
    // Maps the state to a value from 0 to 1; drift then follows 1 - 2r slowly. A drift of 0.001 at
    // depth 1 raises 440 Hz by about 0.53 Hz.
    const float r = (static_cast<float>(static_cast<int32_t>(driftState)) * 4.656612873e-10f + 1.0f) * 0.5f;
    drift += ((1.0f - 2.0f * r) - drift) * driftSmoothing;
    const float base = o.commandFrequency * (1.0f + 1.2f * driftDepth * drift);

    // Collects in semitones everything that holds for the whole block. A modulation port that
    // varies within the block is added per frame instead.
    float fixedMod = o.pitchModulation.SumFirst();
    if (o.bend && o.bend->data)
        fixedMod += o.bend->data[0] * bendRange;
    const SignalPort* mod = o.modulation;
    const bool perFrame = mod && mod->data && !mod->constant;
    if (mod && mod->data && mod->constant)
        fixedMod += mod->data[0] * o.modulationGain;
    float widthTarget = o.widthTarget + 0.499f * o.widthModulation.SumFirst();
    widthTarget = widthTarget < lowWidth ? lowWidth : (widthTarget > highWidth ? highWidth : widthTarget);

    if (o.restart) {
        o.width = widthTarget;
        // A varying modulation contributes its first sample here, since the start phase below is a
        // fraction of this period.
        SetPeriod(o, base * SemitoneRatio(fixedMod + (perFrame ? mod->data[0] * o.modulationGain : 0.0f)));
        // Every oscillator of a voice starts a note at the voice's own phase,
        // so that two of them at one pitch always sum alike; the voices of a
        // chord start apart.
        const double start = std::fmod(0.6180339887498949 * static_cast<double>(v), 1.0);
        // For a period of 802, voice 0 starts at 0 and voice 1 at 0.618 * 802, tick 495. The pulse
        // state must then match: with duty 401, voice 1 starts low.
        o.phase = static_cast<int64_t>(start * static_cast<double>(o.period));
        o.pulseHigh = o.phase < o.duty ? 1 : 0;
        o.sinceSync = 0;
        o.triangleSum = 0.0;
        o.restart = 0;
    } else {
        SetPeriod(o, base * SemitoneRatio(fixedMod));
    }

    // Sync from oscillator 1 on oscillators 2 and 3.
    const SyncOutput* master = nullptr;
    // The kind is checked before the cast, which treats the port as part of a SyncOutput. Sync
    // times are read by frame index, so oscillator 1 has to be processed earlier for them to
    // belong to this block.
    if (number != 1 && o.sync && o.syncInput && o.syncInput->kind == kPortSync && o.syncInput->data)
        master = reinterpret_cast<const SyncOutput*>(o.syncInput);
    int64_t spacing = 0;
    // A quarter of the master's period in ticks, the least distance between two accepted syncs:
    // 200 for 440 Hz at 352800 ticks a second.
    if (master && master->frequency > 0.0f)
        spacing = static_cast<int64_t>(std::floor(oversampledRate / master->frequency * 0.25 + 0.5));

    float* syncOut = syncOutputs[v].port.data;
    int32_t q = ringPosition;
    bool jumped = false;
    if constexpr (kSkim) {
        // Nothing changes from frame to frame but the phase: jump from edge
        // to edge.
        float w = o.width - (o.width - widthTarget) * widthSmoothing;
        if (std::fabs(w) < 1e-37f)
            w = 0.0f;
        // Jumping is exact only if pitch is fixed for the block, no sync can arrive, another
        // smoothing step would leave the width unchanged and duty is up to date. Otherwise the
        // frame loop below runs, without touching the rings.
        if (!perFrame && !master && w == o.width && !(std::fabs(o.width - o.dutyWidth) > 0.001f)) {
            JumpPhase(o, block, syncOut);
            jumped = true;
        }
    }
    for (int32_t k = 0; k < block && !jumped; ++k, q = (q + 1) & kOscRingMask) {
        if (perFrame)
            SetPeriod(o, base * SemitoneRatio(fixedMod + mod->data[k] * o.modulationGain));
        o.width -= (o.width - widthTarget) * widthSmoothing;
        if (std::fabs(o.width) < 1e-37f)
            o.width = 0.0f;
        // SetPeriod above used the width from before this frame's smoothing, so per-frame
        // modulation needs the duty again.
        if (std::fabs(o.width - o.dutyWidth) > 0.001f || perFrame)
            SetDuty(o);

        float syncTime = static_cast<float>(kNoSyncEvent);
        o.phase += os;
        o.sinceSync += os;
        // Edges are handled in order, the fall before the wrap. Moving from phase 798 to 806 in a
        // period of 802 wraps with late = 4: the saw drops by 1, the pulse rises, and 4 is passed
        // on as the sync time.
        for (int32_t guard = 0; guard < 4; ++guard) {
            if (o.pulseHigh && o.phase >= o.duty) {
                int64_t late = o.phase - o.duty;
                if (late >= os)
                    late = os - 1;
                if constexpr (!kSkim)
                    AddStep(pulse, q, -1.0f, late);
                o.pulseHigh = 0;
            } else if (o.phase >= o.period) {
                int64_t late = o.phase - o.period;
                if (late >= os) {
                    late = 0;
                    o.phase = 0;
                } else {
                    o.phase = late;
                }
                if constexpr (!kSkim)
                    AddStep(saw, q, -1.0f, late);
                if (!o.pulseHigh) {
                    if constexpr (!kSkim)
                        AddStep(pulse, q, 1.0f, late);
                    o.pulseHigh = 1;
                }
                syncTime = static_cast<float>(late);
            } else {
                break;
            }
        }
        if (master) {
            const float event = master->port.data[k];
            if (event != static_cast<float>(kNoSyncEvent) && o.sinceSync >= spacing) {
                const int64_t late = static_cast<int64_t>(event);
                // This oscillator's phase at the moment of the master's edge. Negative means it
                // wrapped by itself after that edge, and the event is left out. With phase 300,
                // late 4 and period 802 the saw falls from 296 / 802, so the step is -0.369
                // instead of -1, and the phase restarts at 4.
                const int64_t at = o.phase - late;
                if (at >= 0) {
                    if constexpr (!kSkim)
                        AddStep(saw, q, -static_cast<float>(static_cast<double>(at) * o.inversePeriod), late);
                    if (!o.pulseHigh) {
                        if constexpr (!kSkim)
                            AddStep(pulse, q, 1.0f, late);
                        o.pulseHigh = 1;
                    }
                    o.phase = late;
                    o.sinceSync = late;
                }
            }
        }
        if (syncOut)
            syncOut[k] = syncTime;
        if constexpr (!kSkim) {
            // Added after all edges of the frame, because AddStep's corrections from frame q on
            // assume the level has already jumped. It adds rather than assigns, since earlier
            // steps have left contributions here.
            pulse[q] += o.pulseHigh ? 0.5f : -0.5f;
            saw[q] += static_cast<float>(static_cast<double>(o.phase) * o.inversePeriod - 0.5);
        }
    }
    if (number == 1) {
        syncOutputs[v].frequency = o.frequency;
        syncOutputs[v].period = 1.0f / o.frequency;
    }
    if constexpr (!kSkim) {
        WriteOutput(v);
    } else if (!(o.gain[0] != 0.0f || o.gain[1] != 0.0f || o.gain[2] != 0.0f || o.gainTarget[0] != 0.0f ||
                 o.gainTarget[1] != 0.0f || o.gainTarget[2] != 0.0f)) {
        // WriteOutput advances this once per silent block; doing the same here keeps a skimmed
        // voice in step.
        silenceLogistic = Logistic(silenceLogistic);
    }
}

void TessalyOscillator::WriteOutput(int32_t v)
{
    OscillatorVoice& o = voices[v];
    float* out = outputs[v].data;
    // Saves the end of the previous block as history before the new samples overwrite it.
    MoveHistory(out, history, block);
    float* pulse = PulseRing(v);
    float* saw = SawRing(v);
    const bool any = o.gain[0] != 0.0f || o.gain[1] != 0.0f || o.gain[2] != 0.0f || o.gainTarget[0] != 0.0f ||
                     o.gainTarget[1] != 0.0f || o.gainTarget[2] != 0.0f;
    int32_t r = (ringPosition - latency) & kOscRingMask;
    if (!any) {
        silenceLogistic = Logistic(silenceLogistic);
        const float tiny = static_cast<float>(silenceLogistic * 1e-20);
        for (int32_t i = 0; i < block; ++i, r = (r + 1) & kOscRingMask) {
            out[i] = tiny;
            // Each slot is zeroed once read, even in silence, or its contents would be added to
            // again when the ring comes round.
            pulse[r] = saw[r] = 0.0f;
        }
        return;
    }
    // The pulse swings between -0.5 and 0.5; the offset moves it to -1 and 0.
    const float pulseOffset = unipolarPulse ? -0.5f : 0.0f;
    const float sawSign = number == 3 ? 1.0f : -1.0f;
    const float shark = o.sharkTooth ? -0.28f : 0.0f;
    float w = o.width < 0.2f ? 0.2f : (o.width > 0.8f ? 0.8f : o.width);
    // Integrating the mean-free pulse climbs 1 - w per frame for w * period / oversampling frames.
    // Dividing by that product makes the triangle's height 1 at any pitch: width 0.5, period 802
    // and oversampling 8 give about 0.04.
    const float triangleScale =
        static_cast<float>(step->oversampling) / ((1.0f - w) * w * static_cast<float>(o.period));
    const double mean = static_cast<double>(o.duty) * o.inversePeriod - 0.5;
    // The pulse's mean is taken out as it is integrated; a leak of a
    // twentieth per period keeps what rounding leaves from building up.
    const double leak = 1.0 - 0.05 * static_cast<double>(step->oversampling) * o.inversePeriod;
    // Coefficient of the low-pass that is subtracted from the triangle, making a high-pass. At
    // 44.1 kHz its corner is near 17.6 Hz, or 0.06 Hz in the low range, so slow waveforms keep
    // their shape.
    const float a = o.lowRange ? triangleLowA : triangleA;
    float g0 = o.gain[0], g1 = o.gain[1], g2 = o.gain[2];
    for (int32_t i = 0; i < block; ++i, r = (r + 1) & kOscRingMask) {
        const float p = pulse[r];
        const float s = saw[r];
        pulse[r] = saw[r] = 0.0f;
        float y = 0.0f;
        if (g2 != 0.0f || o.gainTarget[2] != 0.0f) {
            o.triangleSum = o.triangleSum * leak + (p - mean);
            const float value = (s + 0.5f) * shark + static_cast<float>(o.triangleSum) * triangleScale;
            o.triangleLow = value * (1.0f - a) + a * o.triangleLow;
            g2 += (o.gainTarget[2] - g2) * triangleGainSmoothing;
            // Snapping within 0.01 lets a fade reach its target exactly; a gain that only
            // approached zero would never let the voice count as silent.
            if (std::fabs(g2 - o.gainTarget[2]) < 0.01f)
                g2 = o.gainTarget[2];
            y = -(value - o.triangleLow) * g2;
        }
        if (g0 != 0.0f || o.gainTarget[0] != 0.0f) {
            g0 += (o.gainTarget[0] - g0) * gainSmoothing;
            if (std::fabs(g0 - o.gainTarget[0]) < 0.01f)
                g0 = o.gainTarget[0];
            y += (p + pulseOffset) * g0;
        }
        if (g1 != 0.0f || o.gainTarget[1] != 0.0f) {
            g1 += (o.gainTarget[1] - g1) * gainSmoothing;
            if (std::fabs(g1 - o.gainTarget[1]) < 0.01f)
                g1 = o.gainTarget[1];
            y += sawSign * s * g1;
        }
        out[i] = y;
    }
    o.gain[0] = g0;
    o.gain[1] = g1;
    o.gain[2] = g2;
}

void TessalyOscillator::Process(bool skim)
{
    if (!rings)
        return;
    if (!running) {
        // A stopped oscillator is reset once and then costs nothing more until it runs again.
        if (clearPending) {
            for (int32_t v = 0; v < kVoices; ++v) {
                ResetVoice(v);
                voices[v].computedLast = 0;
            }
            clearPending = 0;
        }
        return;
    }
    const int32_t n = voiceCount < kVoices ? voiceCount : kVoices;
    for (int32_t v = 0; v < n; ++v) {
        OscillatorVoice& o = voices[v];
        if (sharedVoice && v > 0) {
            // ResetVoice sets restart again, so cleared is what stops an idle voice from being
            // reset every block.
            if (o.restart && !o.cleared) {
                ResetVoice(v);
                o.cleared = 1;
            }
            // Voice 0 comes first in the loop, so its block is complete here; the copy includes
            // its history.
            if (!skim)
                std::memcpy(audio[v], audio[0], sizeof(float) * static_cast<size_t>(length));
            outputs[v].constant = outputs[0].constant;
            o.computedLast = 0;
            continue;
        }
        // A sounding voice is computed only if its audio or its sync times are read, unless free
        // running forces it.
        const bool compute =
            freeRunning || (o.gate == kGateSounding && (o.readers > 0 || o.syncReaders > 0));
        if (!compute) {
            if (o.restart && !o.cleared) {
                ResetVoice(v);
                o.cleared = 1;
            }
            o.computedLast = 0;
            continue;
        }
        o.cleared = 0;
        // The integrated triangle keeps a long memory of the steps: a voice
        // that uses it is computed in full even while skimmed.
        if (skim && o.gain[kTriangle] == 0.0f && o.gainTarget[kTriangle] == 0.0f)
            Generate<true>(v);
        else
            Generate<false>(v);
        o.computedLast = 1;
    }
    // The mask wraps the position, which works only with a power-of-two ring size.
    ringPosition = (ringPosition + block) & kOscRingMask;
}

} // namespace Norvane::Tessaly
