#include "engine/Keyboard.h"

#include "engine/EngineCommand.h"
#include "engine/PelloranEngine.h"

#include <cmath>

namespace Norvane::Pelloran {

namespace {

int32_t ClampNote(int32_t note)
{
    return note < kLowestNote ? kLowestNote : (note > kHighestNote ? kHighestNote : note);
}

int32_t& Word(EngineSignal& signal, int32_t voice, int32_t word)
{
    return signal.voice[signal.records == 1 ? 0 : voice].data[word];
}

bool Gated(PelloranEngine& e, int32_t voice)
{
    return Word(e.signals[kKeyGate], voice, kWordGate) == 1;
}

bool InRelease(const EnvelopeModule& envelope, int32_t voice)
{
    return envelope.state[voice] == kEnvelopeRelease || envelope.state[voice] == kEnvelopeEnded;
}

void SetVelocity(PelloranEngine& e, int32_t voice, int32_t velocity)
{
    const int32_t index = velocity < 0 ? 0 : (velocity > 126 ? 126 : velocity);
    e.velocityValue[voice] = e.velocityTable[index];
}

// The whole buffer of the voice's velocity signal holds its velocity.
void FillVelocity(PelloranEngine& e, int32_t voice, float value)
{
    EngineSignal& signal = e.signals[kVelocitySignal];
    if (signal.useCount <= 0)
        return;
    VoiceSignal& record = signal.voice[voice];
    for (int32_t i = -record.historyLength; i < record.blockSize; ++i)
        record.samples[i] = value;
}

void VoiceStart(PelloranEngine& e, int32_t v, int32_t note)
{
    SetGate(e, e.signals[kKeyGate], v, true);
    SetGate(e, e.signals[kKeyRelease], v, false);
    for (int32_t k = 1; k <= kFollowers; ++k)
        FollowerTriggerOn(e, note, v, k);
    for (LfoModule& lfo : e.lfos) {
        lfo.currentVoice = v;
        lfo.restartPending[v] = 1;
    }
    e.keyHeld[v] = 1;
}

void FollowerTriggersOff(PelloranEngine& e, int32_t v)
{
    for (int32_t k = 0; k < kFollowers; ++k)
        SetGate(e, e.signals[kFollowerTrigger1 + k], v, false);
}

void VoiceStop(PelloranEngine& e, int32_t v)
{
    SetGate(e, e.signals[kKeyGate], v, false);
    SetGate(e, e.signals[kKeyRelease], v, true);
    FollowerTriggersOff(e, v);
}

// Removes the entries marked -1 and closes the gaps.
void CompactStack(PelloranEngine& e)
{
    int32_t i = 0;
    while (i != e.stackDepth) {
        if (e.noteStack[i].note != -1) {
            ++i;
            continue;
        }
        for (int32_t j = i; j + 1 < e.stackDepth; ++j)
            e.noteStack[j] = e.noteStack[j + 1];
        e.noteStack[e.stackDepth - 1].note = -1;
        --e.stackDepth;
    }
}

void UnisonCopy(PelloranEngine& e)
{
    for (int32_t v = 1; v < e.voiceCount; ++v) {
        e.velocityValue[v] = e.velocityValue[0];
        e.note[v] = e.note[0];
    }
}

bool Unison(const PelloranEngine& e)
{
    return e.unisonFlag && e.voiceCount > 1;
}

void ResetVoices(PelloranEngine& e)
{
    for (int32_t v = 0; v < kVoices; ++v) {
        SetGate(e, e.signals[kKeyGate], v, false);
        SetGate(e, e.signals[kKeyRelease], v, true);
        FollowerTriggersOff(e, v);
        if (v < kNoteStackSize)
            e.noteStack[v].note = -1;
        e.keyHeld[v] = 0;
        e.note[v] = -1;
    }
    e.stackDepth = 0;
}

void SetVoiceMode(PelloranEngine& e, int32_t mode)
{
    if (mode >= 0 && mode <= 2) {
        SetVoiceCount(e, mode == 0 ? 1 : e.chosenVoiceCount);
        e.polyFlag = mode == 2 ? 1 : 0;
        e.unisonFlag = mode == 1 ? 1 : 0;
        e.singleVoice = mode == 2 ? 0 : 1;
        for (int32_t i = 0; i < kOscillators; ++i) {
            if (mode == 0 && i < kOscillators - 1)
                e.oscillators[i].renderAll = 1;
            else
                OscillatorSetParameter(&e.oscillators[i], &e.oscillatorParameters, mode == 2 ? 13 : 12);
        }
        const int32_t alwaysOn = mode == 2 ? 0 : 1;
        e.vcas[0].alwaysOn = e.vcas[1].alwaysOn = e.mixer.alwaysOn = alwaysOn;
        for (FilterModule& filter : e.filters)
            FilterSetParameter(&filter, nullptr, mode == 2 ? 10 : 9);
        e.sequencer.allVoices = mode == 1 ? 1 : 0;
    }
    SequencerSetParameter(&e.sequencer, nullptr, 17);
    ResetVoices(e);
}

void PitchWheel(PelloranEngine& e, float wheel)
{
    auto factor = [&](int32_t follower, float base) {
        if (follower < 1 || follower > kFollowers || !e.followers[follower - 1].bendOn)
            return 1.0f;
        return static_cast<float>(std::pow(double(base), double(e.followers[follower - 1].bendSign * wheel)));
    };
    for (int32_t i = 0; i < kOscillators; ++i)
        e.bendFactor[i] = factor(e.oscillatorControl[i].keyboardTracking, e.bendRangeRatio);
    for (int32_t f = 0; f < kFilters; ++f)
        e.filterBend[f] = factor(e.filterTracking[f].keyboardTracking, e.bendBase);
}

void Pressure(PelloranEngine& e, int32_t note, float pressure)
{
    for (int32_t v = 0; v < e.voiceCount; ++v) {
        if (note < 0) {
            e.pressureTarget[v] = pressure;
            if (e.voiceActivity[v] != kVoiceSounding)
                e.pressureValue[v] = pressure;
        } else if (e.note[v] == note && e.voiceActivity[v] == kVoiceSounding) {
            e.pressureTarget[v] = pressure;
        }
    }
}

void Hold(PelloranEngine& e, int32_t on)
{
    e.holdOn = on;
    if (on != 0)
        return;
    for (int32_t v = 0; v < kVoices; ++v)
        if (e.keyHeld[v] == 0)
            VoiceStop(e, v);
}

} // namespace

void SetGate(PelloranEngine& e, EngineSignal& signal, int32_t voice, bool on)
{
    if (voice < 0 || voice >= kVoices || !signal.voice[0].data)
        return;
    int32_t* first = signal.voice[0].data;
    if (on) {
        Word(signal, voice, kWordRetrigger) =
            Word(signal, voice, kWordGate) == 1 || Word(signal, voice, kWordReleased) == 1 ? 1 : 0;
        Word(signal, voice, kWordGate) = 1;
        if (first[kWordAnyGate] == 1)
            first[kWordAnyRetrigger] = 1;
        first[kWordAnyGate] = 1;
        return;
    }
    Word(signal, voice, kWordReleased) = 1;
    Word(signal, voice, kWordGate) = 0;
    Word(signal, voice, kWordRetrigger) = 0;
    // With no voice gated before, there is nothing to clear (and the
    // any-voice retrigger is only ever raised while some voice is gated).
    if (first[kWordAnyGate] == 0)
        return;
    const int32_t count = signal.records == 1 ? 1 : (e.voiceCount < kVoices ? e.voiceCount : kVoices);
    for (int32_t v = 0; v < count; ++v)
        if (signal.voice[v].data[kWordGate] == 1)
            return;
    first[kWordAnyGate] = 0;
    first[kWordAnyRetrigger] = 0;
}

void FollowerTriggerOn(PelloranEngine& e, int32_t note, int32_t voice, int32_t follower)
{
    if (follower < 1 || follower > kFollowers)
        return;
    const KeyboardFollower& f = e.followers[follower - 1];
    const bool inRange = f.lowTriggerNote <= f.highTriggerNote
                             ? note >= f.lowTriggerNote && note <= f.highTriggerNote
                             : note >= f.lowTriggerNote || note <= f.highTriggerNote; // a wrapped range
    if (inRange)
        SetGate(e, e.signals[kFollowerTrigger1 + follower - 1], voice, true);
}

void PolyNoteOn(PelloranEngine& e, int32_t note, int32_t velocity)
{
    const int32_t n = ClampNote(note);
    const int32_t count = e.voiceCount;
    const EnvelopeModule& env1 = e.envelopes[0];
    const EnvelopeModule& env2 = e.envelopes[1];
    const VoiceSignal* gate = e.signals[kKeyGate].voice;
    const bool vca2InUse = e.vcas[1].active != 0;
    // One pass gathers every candidate: the releasing voices with the longest
    // release (of any note, and of this note), the lowest free voice and the
    // oldest voice (ties to the lowest in each).
    int32_t releasing = 0, best = -1, bestBlocks = 0, same = -1, sameBlocks = 0;
    int32_t firstFree = -1, oldest = -1, oldestBlocks = 0;
    for (int32_t v = 0; v < count; ++v) {
        const bool gated = gate[v].data[kWordGate] == 1;
        const bool sounding = e.voiceActivity[v] == kVoiceSounding;
        if (!gated && !sounding && firstFree < 0)
            firstFree = v;
        if (env1.blocksSinceTrigger[v] > oldestBlocks) {
            oldestBlocks = env1.blocksSinceTrigger[v];
            oldest = v;
        }
        if (gated || !sounding || !env1.active || !InRelease(env1, v) ||
            (vca2InUse && !(env2.active && InRelease(env2, v))))
            continue;
        ++releasing;
        if (env1.releaseBlocks[v] > bestBlocks) {
            best = v;
            bestBlocks = env1.releaseBlocks[v];
        }
        if (e.note[v] == n && env1.releaseBlocks[v] > sameBlocks) {
            same = v;
            sameBlocks = env1.releaseBlocks[v];
        }
    }
    int32_t voice = -1;
    if (e.releaseThreshold < releasing)
        voice = same >= 0 ? same : best;
    else if (firstFree >= 0)
        voice = firstFree;
    else if (best >= 0)
        voice = same >= 0 ? same : best;
    else
        voice = oldest;
    if (voice < 0)
        voice = 0;
    SetVelocity(e, voice, velocity);
    FillVelocity(e, voice, e.velocityValue[voice]);
    e.note[voice] = n;
    VoiceStart(e, voice, n);
    e.noGlide[0] = 1;
}

void PolyNoteOff(PelloranEngine& e, int32_t note)
{
    if (note < 0) {
        for (int32_t v = 0; v < kVoices; ++v) {
            e.keyHeld[v] = 0;
            if (!e.holdOn)
                VoiceStop(e, v);
        }
        return;
    }
    const int32_t n = ClampNote(note);
    int32_t gated = 0;
    for (int32_t v = 0; v < e.voiceCount && gated < 2; ++v)
        if (Gated(e, v))
            ++gated;
    for (int32_t v = 0; v < kVoices; ++v) {
        if (e.note[v] != n)
            continue;
        e.keyHeld[v] = 0;
        if (e.holdOn)
            continue;
        SetGate(e, e.signals[kKeyGate], v, false);
        // Only the last gated voice opens the release gate.
        if (gated < 2)
            SetGate(e, e.signals[kKeyRelease], v, true);
        FollowerTriggersOff(e, v);
    }
    for (int32_t v = 0; v < kVoices; ++v)
        if (e.keyHeld[v])
            return;
    for (int32_t v = 0; v < kVoices; ++v)
        e.pressureTarget[v] = e.pressureValue[v] = 0.0f;
}

void MonoNoteOn(PelloranEngine& e, int32_t note, int32_t velocity)
{
    const int32_t n = ClampNote(note);
    bool free = true;
    for (int32_t p = 0; p < 2; ++p)
        if (e.vcas[p].active && !(e.envelopes[p].active && InRelease(e.envelopes[p], 0)))
            free = false;
    const bool overlaps = !free && Gated(e, 0);
    if (overlaps) {
        e.noteStack[e.stackDepth] = {e.velocityValue[0], e.note[0]};
        if (!e.holdOn && ++e.stackDepth >= kNoteStackSize)
            e.stackDepth = kNoteStackSize - 1; // the top entry is overwritten from then on
    }
    SetVelocity(e, 0, velocity);
    e.note[0] = n;
    const bool unison = Unison(e);
    const int32_t last = unison ? e.voiceCount : 1;
    if (!overlaps) {
        if (!e.legatoOff)
            e.noGlide[0] = 1;
        VoiceStart(e, 0, n);
        for (int32_t v = 1; v < last; ++v) {
            if (!e.legatoOff)
                e.noGlide[v] = 1;
            e.velocityValue[v] = e.velocityValue[0];
            e.note[v] = n;
            VoiceStart(e, v, n);
        }
    } else {
        if (unison)
            UnisonCopy(e);
        if (!e.overlapNoRegate)
            for (int32_t v = 0; v < last; ++v)
                VoiceStart(e, v, n);
    }
    for (int32_t v = 0; v < last; ++v)
        FillVelocity(e, v, e.velocityValue[v]);
}

void MonoNoteOff(PelloranEngine& e, int32_t note)
{
    if (note < 0 || !Gated(e, 0)) {
        for (int32_t v = 0; v < kVoices; ++v) {
            VoiceStop(e, v);
            e.note[v] = -1;
            if (v < kNoteStackSize)
                e.noteStack[v].note = -1;
            e.keyHeld[v] = 0;
        }
        e.stackDepth = 0;
        return;
    }
    const int32_t n = ClampNote(note);
    const bool unison = Unison(e);
    if (n != e.note[0]) {
        for (int32_t i = 0; i < e.stackDepth; ++i)
            if (e.noteStack[i].note == n)
                e.noteStack[i].note = -1;
        CompactStack(e);
        return;
    }
    if (e.stackDepth > 0) {
        NoteStackEntry& top = e.noteStack[e.stackDepth - 1];
        if (top.note != n) {
            // Back to the previous note, legato: no gate moves.
            e.velocityValue[0] = top.velocity;
            e.note[0] = top.note;
            FillVelocity(e, 0, e.velocityValue[0]);
            if (unison) {
                for (int32_t v = 1; v < e.voiceCount; ++v) {
                    e.note[v] = e.note[0];
                    FillVelocity(e, v, e.velocityValue[0]);
                }
            }
        }
        top.note = -1;
        CompactStack(e);
        return;
    }
    const int32_t last = e.voiceCount >= 2 && e.unisonFlag ? e.voiceCount : 1;
    for (int32_t v = 0; v < last; ++v) {
        e.keyHeld[v] = 0;
        if (!e.holdOn) {
            VoiceStop(e, v);
            e.note[v] = -1;
        }
    }
}

void SetVoiceCount(PelloranEngine& e, int32_t count)
{
    const int32_t n = count < 1 ? 1 : (count > kVoices ? kVoices : count);
    e.voiceCount = n;
    e.releaseThreshold = n - 1;
    auto set = [n](ModuleBase& m) { m.voiceCount = n; };
    for (auto& m : e.filters)
        set(m);
    for (auto& m : e.oscillators)
        set(m);
    for (auto& m : e.envelopes)
        set(m);
    for (auto& m : e.vcas)
        set(m);
    set(e.mixer);
    set(e.triggerDelay);
    set(e.noise);
    for (auto& m : e.followerModules)
        set(m);
    for (auto& m : e.sampleHolds)
        set(m);
    set(e.formant);
    set(e.ringModulator);
    set(e.frequencyShifter);
    for (auto& m : e.lfos)
        set(m);
    set(e.sequencer);
}

void KeyboardCommand(PelloranEngine& e, const EngineMessage& m, uint32_t code)
{
    switch (code) {
    case kCmdNote:
        if (m.kind == 3)
            e.polyFlag ? PolyNoteOn(e, m.note, m.velocity) : MonoNoteOn(e, m.note, m.velocity);
        else
            e.polyFlag ? PolyNoteOff(e, m.note) : MonoNoteOff(e, m.note);
        break;
    case kCmdPolyMode:
        SetVoiceMode(e, m.polyMode);
        break;
    case kCmdBendRange: {
        int32_t k = static_cast<int32_t>(m.bendRangeOsc * 47.0f);
        k = k < 0 ? 0 : (k > 47 ? 47 : k);
        e.bendRangeRatio = e.bendRanges[k];
        e.bendBase = m.bendRangeFilter;
        break;
    }
    case kCmdPitchWheel:
        PitchWheel(e, m.pitchWheel);
        break;
    case kCmdReleaseNotes:
        e.releaseThreshold = m.releaseNoteCount > 0
                                 ? (m.releaseNoteCount < e.voiceCount - 1 ? m.releaseNoteCount : e.voiceCount - 1)
                                 : 1;
        break;
    case kCmdPressure:
        Pressure(e, m.note, m.pressure);
        break;
    case kCmdVoiceCount:
        e.chosenVoiceCount = m.voiceCount > kVoices ? kVoices : (m.voiceCount < 1 ? 1 : m.voiceCount);
        if (e.unisonFlag || e.polyFlag)
            SetVoiceCount(e, e.chosenVoiceCount);
        break;
    case kCmdTransportRunGate:
        SetGate(e, e.signals[kTransportRun], 0, m.kind != 0);
        break;
    case kCmdTransportStopGate:
        SetGate(e, e.signals[kTransportStop], 0, m.kind != 0);
        break;
    case kCmdHold:
        Hold(e, m.kind);
        break;
    case kCmdVoiceSpread:
        for (int32_t v = 0; v < kVoices; ++v) {
            e.voiceDetune[v] = 1.0f + 0.006875f * static_cast<float>(v) * m.tune;
            e.voiceGain[0][v] = e.voiceGain[1][v] = 0.5f;
        }
        break;
    default:
        break;
    }
}

} // namespace Norvane::Pelloran
