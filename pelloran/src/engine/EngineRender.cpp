/*
 * Renders one block of stereo audio for the whole engine, and also silences it or moves it to a
 * new sample rate. A pass runs the modulation sources and the first two envelopes, lets the voice
 * loop turn their states into voice activity, pitch and cutoff, renders the sound modules, and
 * then mixes two VCA paths through their effects into the outputs. That order matters, since later
 * steps read what earlier ones left in the shared PelloranEngine. The resting pass takes the same
 * route but uses cheaper-named rest calls for the first two envelopes, the oscillators, the mixer
 * and the VCAs.
 */
#include "engine/EngineRender.h"

#include "engine/EngineCommand.h"
#include "engine/Keyboard.h"
#include "engine/PelloranEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Pelloran {

namespace {

// Far above the denormal range, which starts below about 1.2e-38, and far below anything audible.
constexpr float kDenormalGuard = 1e-25f;

// Adding and then subtracting the guard rounds tiny values away: 1e-38 is lost against 1e-25 and
// comes back as 0, while 0.5 comes back unchanged. Decaying smoothers so reach a true zero instead
// of lingering in slow denormals. It relies on strict float arithmetic; a compiler told to reorder
// it may fold both steps away.
float Flush(float x)
{
    x += kDenormalGuard;
    x -= kDenormalGuard;
    return x;
}

// Before a source writes a block, the last H samples move to the front.
void ShiftHistory(VoiceSignal& record)
{
    // The history lies just before samples[0], so a reader may use negative indices. With a
    // history of 4 and a block of 64, samples 60 to 63 move to -4 to -1. The two ranges overlap
    // once the history is longer than the block, hence memmove and not memcpy.
    std::memmove(record.samples - record.historyLength, record.samples + record.blockSize - record.historyLength,
                 sizeof(float) * static_cast<size_t>(record.historyLength));
}

void FillBlock(VoiceSignal& record, float value)
{
    // Has to come before the loop, which overwrites the samples that become history.
    ShiftHistory(record);
    for (int32_t i = 0; i < record.blockSize; ++i)
        record.samples[i] = value;
}

bool InUse(const PelloranEngine& e, int32_t signal)
{
    return e.signals[signal].useCount > 0;
}

// Maps an engine voice to a slot of a module that may hold fewer voices. With 4 slots, voice 2
// stays 2 and voice 6 becomes 3; with none the result is 0. Voices beyond the end share the last
// slot, so there the last one written wins.
int32_t Limited(const ModuleBase& m, int32_t voice)
{
    const int32_t last = m.voiceCount - 1;
    return voice < last ? voice : (last < 0 ? 0 : last);
}

bool Sounding(int32_t state)
{
    // Any state other than these two counts as sounding, so a newly added envelope state would
    // keep its voice alive by default.
    return state != kEnvelopeEnded && state != kEnvelopeIdle;
}

// Clearing settled makes Render enter the voice loop again instead of skipping it. Clearing
// previousGate makes the envelope forget the gate it saw, so a gate still held looks like a new
// one at the next render.
void IdleEnvelopeVoice(EnvelopeModule& envelope, int32_t voice)
{
    const int32_t v = Limited(envelope, voice);
    envelope.settled = 0;
    envelope.state[v] = kEnvelopeIdle;
    envelope.loop[v] = 0;
    envelope.previousGate[v] = 0;
}

// Writes everything the pass decides for one oscillator voice, and serves the free-running, the
// keyboard and the sample-rate case alike.
void SetOscillatorVoice(PelloranEngine& e, int32_t k, int32_t voice, int32_t state, float frequency)
{
    OscillatorModule& osc = e.oscillators[k];
    const OscillatorControl& c = e.oscillatorControl[k];
    const int32_t v = Limited(osc, voice);
    osc.voiceState[v] = state;
    osc.baseFrequency[v] = frequency;
    osc.widthTarget[v] = c.width;
    osc.masterMode[v] = c.sync ? 1 : 2; // hard with the switch on, else soft
    // The records lie output by output, kVoices apart: output 2 of voice 3 is at 2 * kVoices + 3.
    for (int32_t output = 0; output < 4; ++output)
        osc.signals[output * kVoices + v].blockConstant = c.lowRange;
}

// Choices 1 to 4 pick pitchRatio[0] to [3]. Any other choice gives 1, which leaves the product it
// goes into unchanged.
float SequencerRatio(const PelloranEngine& e, int32_t choice)
{
    return choice >= 1 && choice <= 4 ? e.sequencer.pitchRatio[choice - 1] : 1.0f;
}

// Active flags as they stood at the start of a pass. VoiceLoop and ModuleRenders both go by this
// copy, so they agree on which modules take part even if a flag changes in between. The mixer and
// the VCAs are missing because they take part in every pass, and the envelopes because their flags
// are read directly.
struct Snapshot {
    int32_t oscillators[kOscillators];
    int32_t filters[kFilters];
    int32_t noise, formant, ringModulator, frequencyShifter;
    int32_t sampleHolds[2];
    int32_t followers[4];
    int32_t lfos[2];
};

Snapshot TakeSnapshot(const PelloranEngine& e)
{
    Snapshot s{};
    for (int32_t i = 0; i < kOscillators; ++i)
        s.oscillators[i] = e.oscillators[i].active;
    for (int32_t i = 0; i < kFilters; ++i)
        s.filters[i] = e.filters[i].active;
    s.noise = e.noise.active;
    s.formant = e.formant.active;
    s.ringModulator = e.ringModulator.active;
    s.frequencyShifter = e.frequencyShifter.active;
    for (int32_t i = 0; i < 2; ++i) {
        s.sampleHolds[i] = e.sampleHolds[i].active;
        s.lfos[i] = e.lfos[i].active;
    }
    for (int32_t i = 0; i < 4; ++i)
        s.followers[i] = e.followerModules[i].active;
    return s;
}

// Writes the signals that come from outside the modules: wheel, audio inputs and pads. It runs
// ahead of the voice loop and the module renders, so those find this block's values.
void EngineSources(PelloranEngine& e, const float* inLeft, const float* inRight)
{
    const int32_t n = e.blockSize;
    if (InUse(e, kModWheelSignal)) {
        // Takes one smoothing step per block, not per sample. At 48 kHz the coefficient is about
        // 0.188, so a wheel going from 0 to 1 stands at 0.188 after the first block.
        e.modWheelSmoothed = Flush(e.modWheelSmoothed - (e.modWheelSmoothed - e.modWheelTarget) * e.smooth01ms);
        FillBlock(e.signals[kModWheelSignal].voice[0], e.modWheelSmoothed);
    } else {
        // With nobody reading the signal the smoother rests at 0, and it climbs from there once
        // the signal is used again.
        e.modWheelSmoothed = 0.0f;
    }
    const float* inputs[2] = {inLeft, inRight};
    int32_t* seen[2] = {&e.inputSeenLeft, &e.inputSeenRight};
    for (int32_t c = 0; c < 2; ++c) {
        // A null input pointer is allowed and leaves the record as it stands.
        if (!InUse(e, kAudioInLeft + c) || !inputs[c])
            continue;
        VoiceSignal& record = e.signals[kAudioInLeft + c].voice[0];
        ShiftHistory(record);
        std::memcpy(record.samples, inputs[c], sizeof(float) * static_cast<size_t>(n));
        if (inputs[c][0] != 0.0f)
            *seen[c] = 1;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (InUse(e, kPadSignal1 + i)) {
            e.padValue[i] = e.padValue[i] - (e.padValue[i] - e.padTarget[i]) * e.smooth01ms;
            FillBlock(e.signals[kPadSignal1 + i].voice[0], e.padValue[i]);
        } else {
            e.padValue[i] = 0.0f;
        }
    }
}

// Oscillators with the keyboard off need no note: voice 0 is marked sounding on each pass. The
// pitch starts from 500, so a ratio of 2 with the other factors at 1 gives 1000. VoiceLoop handles
// those whose keyboardOn is 1.
void FreeOscillators(PelloranEngine& e)
{
    for (int32_t k = 0; k < kOscillators; ++k) {
        const OscillatorControl& c = e.oscillatorControl[k];
        if (c.keyboardOn != 0)
            continue;
        SetOscillatorVoice(e, k, 0, kVoiceSounding, 500.0f * e.bendFactor[k] * c.ratio * c.tune * e.generalTune);
    }
}

// Passes the activity of voice v on to the modules that work per voice. VoiceLoop calls it for a
// voice that has just ended too, which is how the modules learn of the end.
void HandVoiceState(PelloranEngine& e, const Snapshot& in, int32_t v)
{
    const int32_t state = e.voiceActivity[v];
    auto set = [&](ModuleBase& m) { m.voiceState[Limited(m, v)] = state; };
    set(e.vcas[0]);
    set(e.vcas[1]);
    set(e.mixer);
    if (in.noise)
        set(e.noise);
    if (in.formant)
        set(e.formant);
    if (in.ringModulator)
        set(e.ringModulator);
    if (in.frequencyShifter)
        set(e.frequencyShifter);
    for (int32_t i = 0; i < 2; ++i)
        if (in.sampleHolds[i])
            set(e.sampleHolds[i]);
    for (int32_t i = 0; i < 4; ++i)
        if (in.followers[i])
            set(e.followerModules[i]);
    for (int32_t i = 0; i < 2; ++i) {
        if (!in.lfos[i])
            continue;
        LfoModule& lfo = e.lfos[i];
        set(lfo);
        // The LFOs have already rendered in this pass, so zeroing here makes later readers see 0
        // for an ended voice and not its last value.
        if (state == kVoiceSilent) {
            lfo.voiceValues[Limited(lfo, v)][0] = 0.0f;
            lfo.voiceValues[Limited(lfo, v)][1] = 0.0f;
        }
    }
}

// Moves the pitch of a voice towards its note by a fixed step per block, stopping exactly on the
// target. From 60 to 62 with a step of 0.75 the blocks give 60.75, 61.5 and 62. A step of exactly
// 1 stands for no glide and jumps. Without a note the pitch normally stays where it was.
void Glide(PelloranEngine& e, int32_t v)
{
    const int32_t n = e.note[v];
    float& g = e.glidePitch[v];
    if (e.glideStep == 1.0f || !e.glideOn) {
        if (n > 0)
            g = static_cast<float>(n);
    } else if (e.noGlide[v]) {
        // Works once: the voice jumps to its note here and glides from there on later passes.
        e.noGlide[v] = 0;
        g = static_cast<float>(n);
    } else if (n > 0) {
        const float target = static_cast<float>(n);
        g = g < target ? (g + e.glideStep > target ? target : g + e.glideStep)
                       : (g - e.glideStep < target ? target : g - e.glideStep);
    }
}

// Decides which voices live and gives each its pitch, cutoff and oscillator frequency. A voice
// sounds while either of the first two envelopes does, so these must have rendered before; the
// sequencer too, whose ratios are used here.
void VoiceLoop(PelloranEngine& e, const Snapshot& in)
{
    const EnvelopeModule& env1 = e.envelopes[0];
    const EnvelopeModule& env2 = e.envelopes[1];
    for (int32_t v = 0; v < e.voiceCount; ++v) {
        const int32_t a = env1.active ? env1.state[v] : kEnvelopeIdle;
        const int32_t b = env2.active ? env2.state[v] : kEnvelopeIdle;
        const bool sounding = Sounding(a) || Sounding(b);
        if (sounding)
            e.voiceActivity[v] = kVoiceSounding;
        bool ended = false;
        // True in just one pass, the one where the last envelope has stopped. Setting the activity
        // to silent keeps it from firing again, and idling all envelopes also stops the auxiliary
        // ones, which would otherwise run on for a dead voice.
        if (!sounding && e.voiceActivity[v] == kVoiceSounding) {
            e.voiceActivity[v] = kVoiceSilent;
            for (EnvelopeModule& envelope : e.envelopes)
                IdleEnvelopeVoice(envelope, v);
            ended = true;
        }
        // An ended voice still goes through the rest of the loop once, to hand its silent state to
        // the modules. After that it is skipped, except in single-voice mode, where the voices
        // stay up to date without sound.
        if (!sounding && !ended && !e.singleVoice)
            continue;

        if (InUse(e, kPressureSignal)) {
            e.pressureValue[v] = Flush(e.pressureValue[v] - (e.pressureValue[v] - e.pressureTarget[v]) * e.smooth3ms);
            FillBlock(e.signals[kPressureSignal].voice[v], e.pressureValue[v]);
        } else {
            e.pressureValue[v] = 0.0f;
        }
        HandVoiceState(e, in, v);
        // Has to precede the followers, since those with followsGlide read the pitch it leaves.
        Glide(e, v);
        // Followers are numbered from 1 in the call but stored from 0. One that ignores the glide
        // is updated only while the voice has a note, so it holds its last pitch afterwards.
        for (int32_t k = 1; k <= kFollowers; ++k) {
            if (e.followers[k - 1].followsGlide)
                UpdateKeyboardFollower(&e, e.glidePitch[v], v, k);
            else if (e.note[v] > 0)
                UpdateKeyboardFollower(&e, static_cast<float>(e.note[v]), v, k);
        }
        for (int32_t k = 0; k < kFilters; ++k) {
            if (!in.filters[k])
                continue;
            FilterTracking& t = e.filterTracking[k];
            t.cutoffSmoothed = (t.cutoffTarget - t.cutoffSmoothed) * e.cutoffBlockCoefficient + t.cutoffSmoothed;
            t.cutoffFollowing = 1;
            // Key tracking is applied to the smoothed cutoff and not to the target, so a jump of
            // the control does not reach the filter at once.
            const float f =
                KeyTrack(&e, t.cutoffSmoothed, t.keyboardTracking, v) * SequencerRatio(e, t.sequencerTracking);
            // One record serves all filters and voices. The set call must use it before the next
            // round of the loop refills it.
            FilterParameters& record = e.filterParameters;
            record.voice = v;
            record.cutoff = f * e.filterBend[k] * e.generalTune;
            record.resonance = t.resonance;
            record.width = t.resonanceRaw;
            record.filterType = t.filterType;
            record.gain = t.gain;
            FilterSetParameter(&e.filters[k], &record, 3);
            record.activity = e.voiceActivity[v];
            e.filters[k].voiceState[Limited(e.filters[k], v)] = record.activity;
        }
        for (int32_t k = 0; k < kOscillators; ++k) {
            const OscillatorControl& c = e.oscillatorControl[k];
            if (!in.oscillators[k] || c.keyboardOn != 1)
                continue;
            // Every factor is neutral at 1, so they can be multiplied in any order: a tracked
            // pitch of 440 with a ratio of 0.5 and the rest at 1 gives 220. Only the tracked pitch
            // and voiceDetune differ between voices.
            const float f = KeyTrack(&e, kReferencePitch, c.keyboardTracking, v) *
                            SequencerRatio(e, c.sequencerTracking) * e.bendFactor[k] * c.ratio * c.tune *
                            e.voiceDetune[v] * e.generalTune;
            SetOscillatorVoice(e, k, v, e.voiceActivity[v], f);
        }
    }
}

void AuxEnvelopes(PelloranEngine& e)
{
    // Starts at 2 because Render has already run the first two. Coming after the voice loop, these
    // see voices that ended in this pass as idle.
    for (int32_t i = 2; i < kEnvelopes; ++i) {
        EnvelopeModule& envelope = e.envelopes[i];
        if (envelope.active) {
            EnvelopeRender(&envelope);
        } else if (envelope.clearRequest) {
            // Serves the request once. An inactive envelope is no longer rendered, so without the
            // clearing its readers would keep getting the last block it wrote. The clearing starts
            // at the history, which lies before samples[0].
            envelope.clearRequest = 0;
            for (int32_t v = 0; v < envelope.voiceCount; ++v) {
                VoiceSignal& record = envelope.signals[v];
                std::memset(record.samples - record.historyLength, 0,
                            sizeof(float) * static_cast<size_t>(record.historyLength + record.blockSize));
                envelope.state[v] = kEnvelopeIdle;
            }
        }
    }
}

// At rest the oscillators, the mixer and the VCAs get their rest calls; the other modules render
// as usual. The VCAs close the list, right before OutputStage mixes the voices.
void ModuleRenders(PelloranEngine& e, const Snapshot& in, bool resting)
{
    for (int32_t k = 0; k < kOscillators; ++k) {
        if (!in.oscillators[k])
            continue;
        if (resting)
            OscillatorRest(&e.oscillators[k]);
        else
            OscillatorRender(&e.oscillators[k]);
    }
    for (int32_t k = 0; k < kFilters; ++k)
        if (in.filters[k])
            FilterRender(&e.filters[k]);
    if (resting)
        MixerRest(&e.mixer);
    else
        MixerRender(&e.mixer);
    if (in.noise)
        NoiseRender(&e.noise);
    if (in.formant)
        FormantRender(&e.formant);
    if (in.ringModulator)
        RingModulatorRender(&e.ringModulator);
    if (in.frequencyShifter)
        FrequencyShifterRender(&e.frequencyShifter);
    for (int32_t i = 0; i < 2; ++i)
        if (in.sampleHolds[i])
            SampleHoldRender(&e.sampleHolds[i]);
    for (int32_t i = 0; i < 4; ++i)
        if (in.followers[i])
            EnvelopeFollowerRender(&e.followerModules[i]);
    for (VcaModule& vca : e.vcas) {
        if (resting)
            VcaRest(&vca);
        else
            VcaRender(&vca);
    }
}

// Opens the path's input gate when a loud sound has decayed to between -75
// and -70 dB, and closes it when it is loud again or silent.
void LevelDetector(PelloranEngine& e, int32_t p, const float* mix)
{
    if (!InUse(e, kInputGate1 + p))
        return;
    // Stays -1 when no sample asks for a change; otherwise the last sample that asked decides for
    // the whole block.
    int32_t request = -1;
    float level = e.pathLevel[p];
    for (int32_t i = 0; i < e.blockSize; ++i) {
        // Follows the absolute value with a time constant of 100 ms: at 48 kHz a step from 0 to 1
        // reaches about 0.63 after 4800 samples.
        level = level - (level - std::fabs(mix[i])) * e.levelCoefficient;
        // pathLoud remembers that the level has been above the high threshold. A sound falling
        // from there changes nothing until it drops below the middle one, which asks for the gate
        // to open; below the low one the memory is wiped and the gate closes. A faint sound that
        // rises from silence only to between low and middle never sets pathLoud and so opens
        // nothing.
        if (level < e.levelThresholdLow) {
            e.pathLoud[p] = 0;
            request = 0;
        } else if (level >= e.levelThresholdMid && level > e.levelThresholdHigh) {
            e.pathLoud[p] = 1;
            request = 0;
        } else if (level < e.levelThresholdMid && e.pathLoud[p]) {
            request = 1;
        }
    }
    e.pathLevel[p] = level;
    // pathGate holds the last gate sent, so SetGate is called only on a change and not in each
    // block.
    if (request == 1 && !e.pathGate[p]) {
        e.pathGate[p] = 1;
        SetGate(e, e.signals[kInputGate1 + p], 0, true);
    } else if (request == 0 && e.pathGate[p]) {
        e.pathGate[p] = 0;
        SetGate(e, e.signals[kInputGate1 + p], 0, false);
    }
}

// Path p of the two VCAs into left and right: added to the outputs (path 0)
// or written into vca2Out (path 1).
void Path(PelloranEngine& e, int32_t p, float* outLeft, float* outRight)
{
    const int32_t n = e.blockSize;
    // The voices are added to what the buffer already holds, so OutputStage must have cleared it
    // or put the reference tone in it.
    float* mix = e.pathMix[p];
    e.pathSilent[p] = 1;
    for (int32_t v = 0; v < e.voiceCount; ++v) {
        if (e.voiceActivity[v] != kVoiceSounding)
            continue;
        const float* voice = e.vcaVoiceOut[p][v];
        const float weight = e.voiceGain[p][v];
        for (int32_t i = 0; i < n; ++i)
            mix[i] = Flush(mix[i] + voice[i] * weight);
    }
    // Placed before the filter bank and the output gains, so neither of them shifts the point at
    // which the gate opens.
    LevelDetector(e, p, mix);
    const bool bankOn = e.filterBankOn[p] || e.filterBanks[p].route;
    if (bankOn)
        FilterBankRender(&e.filterBanks[p], mix, n);

    // A path through the filter bank gets twice the gain: an output level of 0.4 becomes a target
    // of 0.8.
    const float scale = bankOn ? 2.0f : 1.0f;
    const float targetLeft = e.outputLeft[p] * scale;
    const float targetRight = e.outputRight[p] * scale;
    // Path 1 needs a buffer of its own because its effects work in place and must not touch path
    // 0. Path 0 can use the outputs directly only because it runs first, while they hold nothing
    // else.
    float* left = p == 0 ? outLeft : e.vca2Out[0];
    float* right = p == 0 ? outRight : e.vca2Out[1];
    float& gainLeft = e.pathGainLeft[p];
    float& gainRight = e.pathGainRight[p];
    // The gains glide only while the path carries sound: a block that
    // follows silence (the first one after a load among them) starts at the
    // level set.
    const bool silent = std::all_of(mix, mix + n, [](float x) { return x == 0.0f; });
    // pathSounded still tells of the previous block here, so it may only be updated after this
    // test. The tolerance ends the glide: the smoother only creeps up on its target, and once
    // within 0.0001 it is set to it.
    const bool moving = e.pathSounded[p] && !silent &&
                        (std::fabs(gainLeft - targetLeft) > 0.0001f || std::fabs(gainRight - targetRight) > 0.0001f);
    e.pathSounded[p] = silent ? 0 : 1;
    if (!moving) {
        gainLeft = targetLeft;
        gainRight = targetRight;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (moving) {
            gainLeft = gainLeft - (gainLeft - targetLeft) * e.smooth10ms;
            gainRight = gainRight - (gainRight - targetRight) * e.smooth10ms;
        }
        if (p == 0) {
            left[i] += mix[i] * gainLeft;
            right[i] += mix[i] * gainRight;
        } else {
            left[i] = mix[i] * gainLeft;
            right[i] = mix[i] * gainRight;
        }
    }
    if (e.modulationEffectOn[p] || e.choruses[p].route) {
        // The switch selects one of the two effects for both paths; they never run together. Each
        // gets the mono mix as well as the stereo pair.
        if (e.chorusSelected)
            ChorusRender(&e.choruses[p], mix, left, right, n);
        else
            PhaserRender(&e.phasers[p], mix, left, right, n);
    }
    // Input and output are the same buffers, so the delay also repeats what the chorus or phaser
    // has put there.
    if (e.delayOn[p] || e.delays[p].route)
        DelayRender(&e.delays[p], left, right, left, right, n);
    if (p == 1) {
        for (int32_t i = 0; i < n; ++i) {
            outLeft[i] += left[i];
            outRight[i] += right[i];
        }
    }
    // Cleared even for a block without sound, since a delay may still be ringing. Only a path that
    // did not run stays marked silent.
    e.pathSilent[p] = 0;
}

// Runs each path whose envelope is active, then feeds the output taps and applies the general
// volume. It is not told whether the pass is at rest, so effect tails ring on there.
void OutputStage(PelloranEngine& e, float* outLeft, float* outRight)
{
    const int32_t n = e.blockSize;
    const size_t bytes = sizeof(float) * static_cast<size_t>(n);
    std::memset(e.pathMix[0], 0, bytes);
    std::memset(e.pathMix[1], 0, bytes);
    const bool path1 = e.envelopes[0].active != 0;
    const bool path2 = e.envelopes[1].active != 0;

    if (e.referenceTone == 1) {
        const float* table = e.sineTable.values;
        const float size = static_cast<float>(e.sineTable.count);
        for (int32_t i = 0; i < n; ++i) {
            // The phase counts table entries. For a table of 1024 at 48 kHz the step is 1024 * 440
            // / 48000, about 9.39 entries per sample.
            e.referencePhase += size * e.inverseSampleRate * 440.0f;
            while (e.referencePhase > size - 1.0f)
                e.referencePhase -= size;
            const int32_t index = static_cast<int32_t>(e.referencePhase);
            const float f = e.referencePhase - static_cast<float>(index);
            const float sample = 0.25f * ((1.0f - f) * table[index] + f * table[index + 1]);
            // Written into the mix before the voices are added, so the tone goes through the
            // path's filter bank, gains and effects like a voice.
            if (path1)
                e.pathMix[0][i] = sample;
            if (path2)
                e.pathMix[1][i] = sample;
        }
    }
    // Path 0 adds to the outputs, so they must start at zero. EngineSources has already copied the
    // inputs, so this does no harm where input and output share a buffer.
    std::memset(outLeft, 0, bytes);
    std::memset(outRight, 0, bytes);
    e.pathSilent[0] = e.pathSilent[1] = 1;
    if (path1)
        Path(e, 0, outLeft, outRight);
    else
        e.pathSounded[0] = 0;
    if (path2)
        Path(e, 1, outLeft, outRight);
    else
        e.pathSounded[1] = 0;

    float* outputs[2] = {outLeft, outRight};
    // The taps are taken ahead of the general volume, which therefore does not affect whatever
    // reads them. The modules have rendered by now and meet this block in the next pass.
    for (int32_t c = 0; c < 2; ++c) {
        if (!InUse(e, kOutputTapLeft + c))
            continue;
        VoiceSignal& record = e.signals[kOutputTapLeft + c].voice[0];
        ShiftHistory(record);
        std::memcpy(record.samples, outputs[c], bytes);
    }
    if (e.pathSilent[0] && e.pathSilent[1]) {
        std::memset(outLeft, 0, bytes);
        std::memset(outRight, 0, bytes);
    }

    // The general volume likewise glides only while the output sounds.
    const auto zero = [](float x) { return x == 0.0f; };
    const bool quiet = std::all_of(outLeft, outLeft + n, zero) && std::all_of(outRight, outRight + n, zero);
    // outputSounded still describes the previous block here and is updated right after.
    const bool settle = quiet || !e.outputSounded;
    e.outputSounded = quiet ? 0 : 1;
    if (settle || std::fabs(e.volumeSmoothed - e.generalVolume) <= 0.0001f) {
        e.volumeSmoothed = e.generalVolume;
        for (int32_t i = 0; i < n; ++i) {
            // Writes a plain 0 at zero volume, because multiplying an infinity or a NaN by zero
            // would give NaN.
            outLeft[i] = e.volumeSmoothed == 0.0f ? 0.0f : outLeft[i] * e.volumeSmoothed;
            outRight[i] = e.volumeSmoothed == 0.0f ? 0.0f : outRight[i] * e.volumeSmoothed;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            // Steps once per sample with a time constant of 10 ms, so at 48 kHz about 63% of a
            // volume change is done after 480 samples.
            e.volumeSmoothed = e.volumeSmoothed - (e.volumeSmoothed - e.generalVolume) * e.smooth10ms;
            outLeft[i] *= e.volumeSmoothed;
            outRight[i] *= e.volumeSmoothed;
        }
    }
}

// A trigger raised before a pass lasts exactly that pass.
void EndTriggers(PelloranEngine& e)
{
    static constexpr int32_t kGates[] = {kKeyGate,
                                         kKeyRelease,
                                         kFollowerTrigger1,
                                         kFollowerTrigger1 + 1,
                                         kFollowerTrigger1 + 2,
                                         kFollowerTrigger1 + 3,
                                         kTransportRun,
                                         kTransportStop};
    // Clears only the three trigger words and leaves the others, so a key that is still held keeps
    // its gate. It must run last in the pass, when every reader has seen the triggers.
    for (int32_t id : kGates) {
        EngineSignal& signal = e.signals[id];
        if (signal.useCount <= 0)
            continue;
        for (int32_t v = 0; v < signal.records; ++v) {
            int32_t* words = signal.voice[v].data;
            words[kWordRetrigger] = 0;
            words[kWordAnyRetrigger] = 0;
            words[kWordReleased] = 0;
        }
    }
}

void Render(PelloranEngine& e, const float* inLeft, const float* inRight, float* outLeft, float* outRight, bool resting)
{
    // Returns without writing the outputs, so the caller cannot count on a cleared block in this
    // case.
    if (!e.allocated || !outLeft || !outRight)
        return;
    const Snapshot in = TakeSnapshot(e);
    LfoRender(&e.lfos[0]);
    LfoRender(&e.lfos[1]);
    SequencerRender(&e.sequencer);
    TriggerDelayRender(&e.triggerDelay);
    // Only the two envelopes that decide whether a voice lives run here; the others wait for
    // AuxEnvelopes.
    for (int32_t k = 0; k < 2; ++k) {
        if (resting)
            EnvelopeRest(&e.envelopes[k]);
        else
            EnvelopeRender(&e.envelopes[k]);
    }
    EngineSources(e, inLeft, inRight);
    FreeOscillators(e);
    // VCA envelopes that a pass found settled hold every voice idle or ended,
    // and at rest no voice sounds: outside the single-voice mode the loop
    // would pass over every voice.
    const auto settled = [](const EnvelopeModule& envelope) { return !envelope.active || envelope.settled; };
    if (!resting || e.singleVoice || !settled(e.envelopes[0]) || !settled(e.envelopes[1]))
        VoiceLoop(e, in);
    AuxEnvelopes(e);
    ModuleRenders(e, in, resting);
    OutputStage(e, outLeft, outRight);
    EndTriggers(e);
}

} // namespace

void EngineRender(PelloranEngine& e, const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    Render(e, inLeft, inRight, outLeft, outRight, false);
}

// Meant for blocks in which no voice sounds. Sources, effects and the output stage still run.
void EngineRest(PelloranEngine& e, const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    Render(e, inLeft, inRight, outLeft, outRight, true);
}

// Leaves voiceActivity alone, so the next voice loop finds a voice marked as sounding with idle
// envelopes and takes it through its normal ending step.
void EngineSilence(PelloranEngine& e)
{
    for (int32_t v = 0; v < kVoices; ++v)
        for (EnvelopeModule& envelope : e.envelopes)
            IdleEnvelopeVoice(envelope, v);
    for (PhaserModule& phaser : e.phasers)
        PhaserClear(&phaser);
}

// Returns 0 on success. An unusable rate gives 1 and changes nothing; a failing delay or chorus
// gives a nonzero result as well, but the remaining modules still get the new rate.
int32_t EngineSetSampleRate(PelloranEngine& e, float rate)
{
    // Written as a negated comparison so that NaN is turned away too; infinity needs the second
    // test.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return 1;
    // Computed in double because the result is the small difference of two numbers near 1: for 10
    // ms at 48 kHz it is about 0.00208.
    const auto oneMinusExp = [](double x) { return static_cast<float>(1.0 - std::exp(x)); };
    // Falls back to kBlock while no block size is set, so the cutoff coefficient does not become
    // 0.
    const float n = static_cast<float>(e.blockSize > 0 ? e.blockSize : kBlock);
    e.sampleRate = rate;
    e.inverseSampleRate = 1.0f / rate;
    e.samplesPerMs = static_cast<float>(rate * 0.001);
    const float f = e.samplesPerMs;

    for (FilterModule& m : e.filters)
        FilterSetSampleRate(&m, rate);
    for (int32_t k = 0; k < kOscillators; ++k)
        OscillatorSetSampleRate(&e.oscillators[k], rate);
    for (EnvelopeModule& m : e.envelopes)
        EnvelopeSetSampleRate(&m, rate);
    for (VcaModule& m : e.vcas)
        VcaSetSampleRate(&m, rate);
    MixerSetSampleRate(&e.mixer, rate);
    NoiseSetSampleRate(&e.noise, rate);
    for (EnvelopeFollowerModule& m : e.followerModules)
        EnvelopeFollowerSetSampleRate(&m, rate);
    for (SampleHoldModule& m : e.sampleHolds)
        SampleHoldSetSampleRate(&m, rate);
    for (LfoModule& m : e.lfos)
        LfoSetSampleRate(&m, rate);

    int32_t failed = 0;
    for (DelayModule& m : e.delays)
        failed |= DelaySetSampleRate(&m, rate);
    for (ChorusModule& m : e.choruses)
        failed |= ChorusSetSampleRate(&m, rate);
    RingModulatorSetSampleRate(&e.ringModulator, rate);
    FrequencyShifterSetSampleRate(&e.frequencyShifter, rate);
    FormantSetSampleRate(&e.formant, rate);
    for (PhaserModule& m : e.phasers)
        PhaserSetSampleRate(&m, rate);
    for (FilterBankModule& m : e.filterBanks)
        FilterBankSetSampleRate(&m, rate);
    SequencerSetSampleRate(&e.sequencer, rate);

    e.smooth3ms = oneMinusExp(-1.0 / (3.0 * f));
    e.smooth01ms = oneMinusExp(-1.0 / (0.1 * f));
    e.smooth10ms = oneMinusExp(-1.0 / (10.0 * f));
    e.levelCoefficient = oneMinusExp(-1.0 / (100.0 * f));
    // Covers a whole block in one step, hence the block length in the exponent: 64 samples at 48
    // kHz give about 0.026. The time constant is 50 ms at any block size.
    e.cutoffBlockCoefficient = 1.0f - std::exp(-n * 20.0f / rate);

    // Every voice ends; notes, cables and settings stay.
    for (int32_t v = 0; v < kVoices; ++v) {
        for (EnvelopeModule& m : e.envelopes)
            IdleEnvelopeVoice(m, v);
        e.voiceActivity[v] = kVoiceSilent;
        // The loop runs over all kVoices and Limited folds the surplus onto the last slot, so each
        // slot is reached whatever the module's voice count.
        const auto silence = [v](ModuleBase& m) { m.voiceState[Limited(m, v)] = kVoiceSilent; };
        for (VcaModule& m : e.vcas)
            silence(m);
        silence(e.mixer);
        silence(e.noise);
        silence(e.ringModulator);
        silence(e.frequencyShifter);
        silence(e.formant);
        for (SampleHoldModule& m : e.sampleHolds)
            silence(m);
        for (EnvelopeFollowerModule& m : e.followerModules)
            silence(m);
        for (LfoModule& m : e.lfos)
            silence(m);
        for (FilterModule& m : e.filters)
            silence(m);
        for (int32_t k = 0; k < kOscillators; ++k) {
            OscillatorModule& osc = e.oscillators[k];
            // Hands the stored frequency back unchanged, so only the state goes silent and the
            // pitch survives. An oscillator without voices has nothing to keep and is skipped.
            if (osc.voiceCount > 0)
                SetOscillatorVoice(e, k, v, kVoiceSilent, osc.baseFrequency[Limited(osc, v)]);
        }
    }

    // One pass of the voice modules, so they start from a settled state.
    SequencerRender(&e.sequencer);
    // Unlike a normal pass, this one tests no active flags and runs neither VoiceLoop nor
    // OutputStage, so it produces no output.
    TriggerDelayRender(&e.triggerDelay);
    for (EnvelopeModule& m : e.envelopes)
        EnvelopeRender(&m);
    for (OscillatorModule& m : e.oscillators)
        OscillatorRender(&m);
    for (FilterModule& m : e.filters)
        FilterRender(&m);
    MixerRender(&e.mixer);
    NoiseRender(&e.noise);
    for (EnvelopeFollowerModule& m : e.followerModules)
        EnvelopeFollowerRender(&m);
    RingModulatorRender(&e.ringModulator);
    FrequencyShifterRender(&e.frequencyShifter);
    FormantRender(&e.formant);
    for (SampleHoldModule& m : e.sampleHolds)
        SampleHoldRender(&m);
    for (LfoModule& m : e.lfos)
        LfoRender(&m);
    for (VcaModule& m : e.vcas)
        VcaRender(&m);
    // The settling pass sees the gates of keys still held and would start
    // their envelopes again: the change ends every note, so they go back to
    // idle, keeping the gate they have seen, and only a new note starts them.
    for (EnvelopeModule& m : e.envelopes)
        for (int32_t v = 0; v < kVoices; ++v) {
            const int32_t l = Limited(m, v);
            m.state[l] = kEnvelopeIdle;
            m.loop[l] = 0;
        }
    return failed;
}

// The note command goes first, so that EngineSilence has the last word on the envelope states.
void EngineStopAll(PelloranEngine& e)
{
    EngineMessage message;
    message.note = -1;
    message.velocity = 0;
    message.kind = 4;
    EngineCommand(e, message, kCmdNote);
    EngineSilence(e);
}

} // namespace Norvane::Pelloran
