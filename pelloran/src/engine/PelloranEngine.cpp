/*
 * Takes the engine record from construction to playable defaults and back, and keeps the key
 * tracking values of its voices. EngineAllocate copies the lookup tables, lets the oscillators
 * settle the block and history lengths, sizes the other modules and the signals by them, and
 * points module inputs at rows of the engine's own input array. Modules therefore hold addresses
 * inside the engine, which must stay at one place in memory. EngineConstruct comes before
 * EngineAllocate, and EngineRelease before the record is built or allocated again.
 * UpdateKeyboardFollower stores a pitch index per follower and voice, which KeyTrack turns into a
 * factor.
 */
#include "engine/PelloranEngine.h"
#include "engine/PatchRouting.h"

#include "engine/EngineMemory.h"

#include <cmath>
#include <initializer_list>
#include <memory>

namespace Norvane::Pelloran {

namespace {

// 1 - e^(-1 / (ms * samples per ms)): the one-pole step of a time constant.
float SmoothingCoefficient(float milliseconds, float samplesPerMs)
{
    // Worked out in double because the exponential lies close to 1: 3 ms at 44.1 samples per ms
    // gives 1 - e^(-1 / 132.3), about 0.0075.
    return static_cast<float>(1.0 - std::exp(-1.0 / (double(milliseconds) * samplesPerMs)));
}

// Copies the block and history lengths as they stand at the call, so a record made before the
// oscillators have settled them must not be reused afterwards. The tables go out as addresses of
// the engine's own copies, which have to be filled first.
ModuleAllocation AllocationFor(const PelloranEngine& e, int32_t voices)
{
    ModuleAllocation a;
    a.voiceCount = voices;
    a.blockSize = e.blockSize;
    a.historyLength = e.historyLength;
    a.sampleRate = e.sampleRate;
    a.sine = &e.sineTable;
    a.exp8 = &e.exp8Table;
    a.exp10 = &e.exp10Table;
    a.exp16 = &e.exp16Table;
    a.exp64 = &e.exp64Table;
    a.exp512 = &e.exp512Table;
    a.tan = &e.tanTable;
    return a;
}

// Allocates each module of an array; 1 at the first failure.
template <class M, class F> int32_t AllocateAll(M* modules, int32_t count, const ModuleAllocation& a, F&& allocate)
{
    // Modules before the failing one stay allocated; freeing them is left to the caller.
    for (int32_t i = 0; i < count; ++i)
        if (allocate(&modules[i], a) != 0)
            return 1;
    return 0;
}

struct SignalLayout {
    int32_t records, kind, blockConstant, shared;
};

// The tests run in ascending order of id, and each relies on the earlier ones having taken the
// lower ids. Id 12, for example, passes the tests against 4, 10 and again 10, then falls under 13:
// one record per voice, varying within the block. A new signal id has to be placed with these
// bounds in mind.
SignalLayout LayoutOf(int32_t id)
{
    if (id < kKeyGate)
        return {kVoices, kSignalSamples, 1, 0}; // follower outputs
    if (id < kModWheelSignal)
        return {kVoices, kSignalTrigger, 1, 0}; // key gate, key release, follower triggers
    if (id == kModWheelSignal)
        return {1, kSignalSamples, 1, 1};
    if (id < kPadSignal1)
        return {kVoices, kSignalSamples, 0, 0}; // velocity, pressure
    if (id < kTransportRun)
        return {1, kSignalSamples, 1, 1}; // pads
    if (id < kAudioInLeft)
        return {kVoices, kSignalTrigger, 1, 1}; // transport and input gates: voice 0 serves all
    return {1, kSignalSamples, 0, 1};           // audio inputs and output taps
}

// Gives a signal one float and one integer buffer, cut into equal slices of bufferLength, one per
// record. Needs bufferLength, historyLength and blockSize to be final. On failure it frees nothing
// itself: the pointers are already in the engine, where ReleaseSignals finds them.
int32_t AllocateSignals(PelloranEngine* e)
{
    const int32_t length = e->bufferLength;
    for (int32_t id = 0; id < kEngineSignalCount; ++id) {
        EngineSignal& signal = e->signals[id];
        const SignalLayout layout = LayoutOf(id);
        signal.records = layout.records;
        signal.useCount = 0;
        signal.samples = AllocateFloats(static_cast<size_t>(layout.records) * length);
        signal.words = AllocateInts(static_cast<size_t>(layout.records) * length);
        if (!signal.samples || !signal.words)
            return 1;
        for (int32_t r = 0; r < layout.records; ++r) {
            VoiceSignal& v = signal.voice[r];
            v = VoiceSignal{};
            v.blockConstant = layout.blockConstant;
            v.shared = layout.shared;
            v.kind = layout.kind;
            v.historyLength = e->historyLength;
            v.blockSize = e->blockSize;
            // The pointer skips the history part of its slice, so index 0 is the first sample of
            // the block and -historyLength the oldest one kept. With a history of 100 and a block
            // of 20, record 2 starts its slice at 240 and its block at 340.
            v.samples = signal.samples + static_cast<size_t>(r) * length + e->historyLength;
            v.data = signal.words + static_cast<size_t>(r) * length + e->historyLength;
        }
    }
    return 0;
}

void ReleaseSignals(PelloranEngine* e)
{
    for (EngineSignal& signal : e->signals) {
        FreeBuffer(signal.samples);
        FreeBuffer(signal.words);
        // The records point into the buffers just freed, so they are reset along with them.
        for (VoiceSignal& v : signal.voice)
            v = VoiceSignal{};
        signal.useCount = 0;
    }
    // Input slots hold addresses of voice records; clearing them keeps a module from following a
    // cable to a record whose buffers are gone.
    for (auto& slots : e->inputs)
        for (const VoiceSignal*& slot : slots)
            slot = nullptr;
    for (auto& slots : e->vcaGainInput)
        for (const VoiceSignal*& slot : slots)
            slot = nullptr;
}

// Releases the whole engine, including modules whose allocation was not reached, so the release
// functions must accept a module that has only been constructed. The 1 lets EngineAllocate end
// with a single return.
int32_t Fail(PelloranEngine* e)
{
    EngineRelease(e);
    return 1;
}

// Reads semitoneRatio, samplesPerMs, sampleRate and blockSize, so it has to run after
// EngineAllocate has set them.
void SetDefaults(PelloranEngine* e)
{
    for (int32_t v = 0; v < kVoices; ++v) {
        e->voiceActivity[v] = kVoiceSilent;
        e->note[v] = -1;
        e->keyHeld[v] = 0;
        e->noGlide[v] = 0;
        e->glidePitch[v] = 0.0f;
        e->pressureTarget[v] = e->pressureValue[v] = 0.0f;
    }
    for (int32_t k = 0; k < kFollowers; ++k) {
        e->followers[k] = KeyboardFollower{};
        for (int32_t v = 0; v < kVoices; ++v) {
            e->followerValue[k][v] = 0.0f;
            e->followerPitch[k][v] = static_cast<float>(kSemitoneCentre);
        }
    }
    for (OscillatorControl& c : e->oscillatorControl)
        c = {.width = 0.2f,
             .tune = 1.0f,
             .ratio = 0.4f,
             .sync = 0,
             .keyboardTracking = 1,
             .sequencerTracking = 0,
             .keyboardOn = 1,
             .lowRange = 0};
    // Fields not named here fall back to their initial values. That leaves cutoffFollowing at 0,
    // so the filters with a target of 1000 take it at once instead of gliding down from the
    // smoothed value of 10000.
    for (int32_t k = 0; k < kFilters; ++k)
        e->filterTracking[k] = {.filterType = 6,
                                .resonance = 1.0f,
                                .cutoffTarget = k == 0 ? 10000.0f : 1000.0f,
                                .cutoffSmoothed = 10000.0f,
                                .resonanceRaw = 1.0f,
                                .gain = 0.0f};
    e->pathGate[0] = e->pathGate[1] = 0;
    e->pathLoud[0] = e->pathLoud[1] = 0;

    e->voiceCount = 16;
    // 16 voices give a threshold of 15. It is stored, not computed on use, so it does not follow a
    // later change of voiceCount by itself.
    e->releaseThreshold = e->voiceCount - 1;
    for (NoteStackEntry& entry : e->noteStack)
        entry = NoteStackEntry{};
    e->stackDepth = 0;
    e->glideStep = 1.0f;
    e->modWheelTarget = e->modWheelSmoothed = 0.0f;
    // The oscillators start with a bend range of one semitone, the same value as bendRanges[0];
    // the filters' base of 2 is an octave.
    e->bendRangeRatio = static_cast<float>(e->semitoneRatio);
    e->bendBase = 2.0f;
    e->smooth3ms = SmoothingCoefficient(3.0f, e->samplesPerMs);
    e->smooth01ms = SmoothingCoefficient(0.1f, e->samplesPerMs);
    e->smooth10ms = SmoothingCoefficient(10.0f, e->samplesPerMs);
    // One step per block instead of per sample, with a time constant of 1/20 s. A block of 10 ms
    // would give 1 - e^(-0.2), about 0.18, so the coefficient is tied to the block size and must
    // be recomputed if that changes.
    e->cutoffBlockCoefficient = static_cast<float>(1.0 - std::exp(-20.0 * e->blockSize / e->sampleRate));
    for (int32_t i = 0; i < 4; ++i)
        e->padValue[i] = e->padTarget[i] = 0.0f;
    for (float& b : e->bendFactor)
        b = 1.0f;
    e->filterBend[0] = e->filterBend[1] = e->filterBend[2] = 1.0f;
    e->filterBend[3] = 0.0f;
    for (int32_t p = 0; p < 2; ++p)
        e->filterBankOn[p] = e->delayOn[p] = e->modulationEffectOn[p] = 0;
    e->chorusSelected = 0;
    e->pathGainLeft[0] = e->pathGainRight[0] = 1.0f;
    e->pathGainLeft[1] = e->pathGainRight[1] = 0.0f;
    // Entry k belongs to velocity k + 1: entry 0 holds 1/127, entry 63 about 0.504 and entry 126
    // holds 1. Velocity 0 has no entry.
    for (int32_t k = 0; k < 127; ++k)
        e->velocityTable[k] = static_cast<float>(k + 1) * (1.0f / 127.0f);
    // Zero is a valid source and destination number, so an empty entry has to be -1; a zero-filled
    // table would read as cables to number 0.
    for (int32_t& d : e->destinationOfSource)
        d = -1;
    for (int32_t& s : e->sourceOfDestination)
        s = -1;

    const double r = e->semitoneRatio;
    // Entry 0 is 0.5, entry 12 is 1 and entry 24 is 2.
    for (int32_t k = 0; k < 25; ++k)
        e->semitoneRatios[k] = static_cast<float>(std::pow(r, k - 12));
    // Even entries are octaves, odd ones lie a fourth above the octave below them, so the steps
    // alternate between 4/3 and 3/2. Entry 0 is 1/64, entry 12 is 1, entry 13 is 4/3, entry 14 is
    // 2 and entry 24 is 64.
    for (int32_t m = 0; m < 25; ++m)
        e->intervalRatios[m] = static_cast<float>(m % 2 == 0 ? std::pow(2.0, -6.0 + m / 2.0)
                                                             : (4.0 / 3.0) * std::pow(2.0, -6.0 + (m - 1) / 2.0));
    // The index is one less than the number of semitones: entry 11 holds 2, the octave.
    for (int32_t k = 0; k < 48; ++k)
        e->bendRanges[k] = static_cast<float>(std::pow(r, k + 1));

    // About 0.001, 0.00032 and 0.00018, in falling order.
    e->levelThresholdHigh = static_cast<float>(std::pow(10.0, -3.0));
    e->levelThresholdMid = static_cast<float>(std::pow(10.0, -3.5));
    e->levelThresholdLow = static_cast<float>(std::pow(10.0, -3.75));
    e->pathLevel[0] = e->pathLevel[1] = 0.0f;
    e->levelCoefficient = SmoothingCoefficient(100.0f, e->samplesPerMs);
}

// The same small spread of pitch and level for every engine: a logistic map
// from a fixed seed.
void SpreadVoices(PelloranEngine* e)
{
    e->spreadState = 0.1;
    // Just under 4, so that x stays strictly between 0 and 1. At exactly 4 the map could reach 1,
    // whose next value is 0, and every later voice would get the same spread.
    e->spreadFactor = 0.9999999 * 4.0;
    for (int32_t v = 0; v < kVoices; ++v) {
        // The first voice gets x of about 0.36: a detune of 1.000036 and gains of about 0.517 and
        // 0.483. The two gains of a voice add up to 1, and the detune stays below 1.0001, under a
        // fifth of a cent.
        const double x = e->spreadState = e->spreadFactor * e->spreadState * (1.0 - e->spreadState);
        e->voiceDetune[v] = static_cast<float>(1.0 + 0.0001 * x);
        e->voiceGain[0][v] = static_cast<float>(0.5 + (0.1 * x + 0.01) * x);
        e->voiceGain[1][v] = static_cast<float>(0.5 - (0.1 * x + 0.01) * x);
    }
}

} // namespace

// The record passed in must already be a live object, since it is destroyed first. Buffers it
// still holds through plain pointers such as pathMix are not freed by that, so EngineRelease has
// to come before a second construction.
PelloranEngine* EngineConstruct(PelloranEngine* engine)
{
    // Rebuilt in place: the record is far too large for a temporary on the
    // stack of a host thread.
    std::destroy_at(engine);
    std::construct_at(engine);
    for (auto& m : engine->oscillators)
        OscillatorConstruct(&m);
    for (auto& m : engine->filters)
        FilterConstruct(&m);
    for (auto& m : engine->envelopes)
        EnvelopeConstruct(&m);
    for (auto& m : engine->vcas)
        VcaConstruct(&m);
    MixerConstruct(&engine->mixer);
    TriggerDelayConstruct(&engine->triggerDelay);
    NoiseConstruct(&engine->noise);
    for (auto& m : engine->lfos)
        LfoConstruct(&m);
    for (auto& m : engine->followerModules)
        EnvelopeFollowerConstruct(&m);
    FormantConstruct(&engine->formant);
    RingModulatorConstruct(&engine->ringModulator);
    FrequencyShifterConstruct(&engine->frequencyShifter);
    for (auto& m : engine->sampleHolds)
        SampleHoldConstruct(&m);
    for (auto& m : engine->filterBanks)
        FilterBankConstruct(&m);
    for (auto& m : engine->delays)
        DelayConstruct(&m);
    for (auto& m : engine->choruses)
        ChorusConstruct(&m);
    for (auto& m : engine->phasers)
        PhaserConstruct(&m);
    SequencerConstruct(&engine->sequencer);
    return engine;
}

// Overwrites buffer pointers without freeing what they held, so an engine that was allocated
// before must be released first. The allocated flag is down during the work and stays down on a
// failure.
int32_t EngineAllocate(PelloranEngine* e)
{
    e->allocated = 0;
    e->samplesPerMs = 44.1f;
    e->sampleRate = 44100.0f;
    e->inverseSampleRate = 1.0f / 44100.0f;
    e->generalTune = e->generalVolume = e->volumeSmoothed = 1.0f;
    e->voiceCount = e->chosenVoiceCount = 3;
    e->oscillatorCount = kOscillators;
    e->semitoneRatio = std::pow(2.0, 1.0 / 12.0);

    // Copied before the first module is allocated, because AllocationFor hands out the addresses
    // of these copies.
    const SharedTables& tables = GetSharedTables();
    e->sineTable = tables.sine;
    e->exp512Table = tables.exp512;
    e->exp8Table = tables.exp8;
    e->exp64Table = tables.exp64;
    e->exp10Table = tables.exp10;
    e->exp16Table = tables.exp16;
    e->semitoneTable = tables.semitone;
    e->tanTable = tables.tan;

    // The oscillators fix the block and history lengths of every buffer.
    e->blockSize = kBlock;
    e->historyLength = kHistoryAt44k;
    for (int32_t k = 0; k < kOscillators; ++k) {
        ModuleAllocation a = AllocationFor(*e, e->voiceCount);
        a.number = k + 1;
        if (OscillatorAllocate(&e->oscillators[k], a))
            return Fail(e);
        // Takes the address of a row, so the oscillator can reach its kOscInputs consecutive
        // destinations, with one slot per voice in a row. Inputs set without the address operator
        // further down see the voices of a single destination.
        e->oscillators[k].inputs = &e->inputs[kOscInputs * k];
    }
    // The lengths set above were only the request; the first oscillator's answer now holds for
    // everything allocated from here on, which is why AllocationFor is called again.
    e->blockSize = e->oscillators[0].blockSize;
    e->historyLength = e->oscillators[0].historyLength;
    e->bufferLength = e->historyLength + e->blockSize;

    const ModuleAllocation voices = AllocationFor(*e, e->voiceCount);
    if (AllocateAll(e->filters, kFilters, voices, FilterAllocate))
        return Fail(e);
    // With 5 inputs a filter the rows start at 80, 85, 90 and 95 and end right below the mixer's
    // at 100.
    for (int32_t k = 0; k < kFilters; ++k)
        e->filters[k].inputs = &e->inputs[kDestinationFilter1 + kFilterInputs * k];
    ModuleAllocation vcaEnvelopes = voices;
    vcaEnvelopes.kind = 2;
    if (AllocateAll(e->envelopes, 2, vcaEnvelopes, EnvelopeAllocate))
        return Fail(e);

    // These hold a single block without history, unlike the signal and VCA buffers.
    for (int32_t p = 0; p < 2; ++p) {
        e->pathMix[p] = AllocateFloats(static_cast<size_t>(e->blockSize));
        e->vca2Out[p] = AllocateFloats(static_cast<size_t>(e->blockSize));
        if (!e->pathMix[p] || !e->vca2Out[p])
            return Fail(e);
    }

    if (AllocateAll(e->vcas, 2, voices, VcaAllocate))
        return Fail(e);
    for (int32_t p = 0; p < 2; ++p) {
        e->vcas[p].audioInput = e->inputs[kDestinationVca1 + p];
        e->vcas[p].amInput = e->inputs[kDestinationVcaAm1 + p];
        // The gain slots lie outside the numbered destinations, so no cable can replace a VCA's
        // own envelope.
        e->vcas[p].gainInput = e->vcaGainInput[p];
    }
    // Sets the gate rows of the AUX envelopes too, although these are allocated further down; that
    // later allocation has to leave gateInput as it is.
    for (int32_t k = 0; k < kEnvelopes; ++k)
        e->envelopes[k].gateInput = e->inputs[kDestinationEnvelopeGate1 + k];
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t v = 0; v < kVoices; ++v) {
            // Points past the history to the voice's current block. The offset runs over kVoices
            // records, not voiceCount, so the VCA output must have room for that many.
            e->vcaVoiceOut[p][v] = e->vcas[p].output + static_cast<size_t>(v) * e->bufferLength + e->historyLength;
            // The engine itself counts as one reader per voice, so the VCA outputs stay in use
            // with no cable attached.
            ++e->vcas[p].outputUsers;
        }
    }

    if (AllocateSignals(e))
        return Fail(e);

    ModuleAllocation auxEnvelopes = voices;
    auxEnvelopes.kind = 1;
    if (AllocateAll(e->envelopes + 2, kEnvelopes - 2, auxEnvelopes, EnvelopeAllocate))
        return Fail(e);

    // A failure in the path effects leaves what they took for the final
    // release; the engine stays unallocated either way.
    if (AllocateAll(e->filterBanks, 2, voices, FilterBankAllocate) ||
        AllocateAll(e->delays, 2, voices, DelayAllocate) || AllocateAll(e->choruses, 2, voices, ChorusAllocate) ||
        AllocateAll(e->phasers, 2, voices, PhaserAllocate))
        return 1;

    ModuleAllocation sequencer = voices;
    sequencer.voiceCount = 16;
    // The chain stops at the first failure, and Fail then releases whatever was taken up to that
    // point.
    if (MixerAllocate(&e->mixer, voices) || TriggerDelayAllocate(&e->triggerDelay, voices) ||
        NoiseAllocate(&e->noise, voices) || RingModulatorAllocate(&e->ringModulator, voices) ||
        FrequencyShifterAllocate(&e->frequencyShifter, voices) || FormantAllocate(&e->formant, voices) ||
        AllocateAll(e->sampleHolds, 2, voices, SampleHoldAllocate) ||
        AllocateAll(e->followerModules, 4, voices, EnvelopeFollowerAllocate) ||
        AllocateAll(e->lfos, 2, voices, LfoAllocate) || SequencerAllocate(&e->sequencer, sequencer))
        return Fail(e);

    // Three rows per module: the second one reads 182, 183 and 184.
    for (int32_t k = 0; k < 2; ++k) {
        SampleHoldModule& sh = e->sampleHolds[k];
        sh.audioInput = e->inputs[kDestinationSampleHold1 + 3 * k];
        sh.triggerInput = e->inputs[kDestinationSampleHold1 + 3 * k + 1];
        sh.fmInput = e->inputs[kDestinationSampleHold1 + 3 * k + 2];
    }
    // Two rows per follower, so the last one uses 177 and 178, right below the sample and hold
    // inputs.
    for (int32_t k = 0; k < kFollowers; ++k) {
        e->followerModules[k].audioInput = e->inputs[kDestinationFollower1 + 2 * k];
        e->followerModules[k].controlInput = e->inputs[kDestinationFollower1 + 2 * k + 1];
    }
    for (int32_t k = 0; k < 2; ++k) {
        e->lfos[k].fmInput = e->inputs[kDestinationLfo1 + 3 * k];
        e->lfos[k].pwmInput = e->inputs[kDestinationLfo1 + 3 * k + 1];
        e->lfos[k].triggerInput = e->inputs[kDestinationLfo1 + 3 * k + 2];
    }
    e->ringModulator.audioInput = e->inputs[kDestinationRingModulator];
    e->ringModulator.multiplierInput = e->inputs[kDestinationRingModulator + 1];
    e->ringModulator.fmInput = e->inputs[kDestinationRingModulator + 2];
    e->ringModulator.depthInput = e->inputs[kDestinationRingModulator + 3];
    e->frequencyShifter.audioInput = e->inputs[kDestinationFrequencyShifter];
    for (int32_t k = 0; k < 3; ++k)
        e->frequencyShifter.modulationInput[k] = e->inputs[kDestinationFrequencyShifter + 1 + k];
    e->formant.audioInput = e->inputs[kDestinationFormant];
    // The offsets 1, 5, 9 and 13 are built on four bands: band index 2 reads 192, 196 and 200, and
    // the vowel 202. Another band count would need new destination numbers.
    for (int32_t b = 0; b < FormantModule::kBands; ++b) {
        e->formant.frequencyInput[b] = e->inputs[kDestinationFormant + 1 + b];
        e->formant.gainInput[b] = e->inputs[kDestinationFormant + 5 + b];
        e->formant.qualityInput[b] = e->inputs[kDestinationFormant + 9 + b];
    }
    e->formant.vowelInput = e->inputs[kDestinationFormant + 13];
    e->sequencer.inputs = &e->inputs[kDestinationSequencer];
    e->mixer.audioInput = &e->inputs[kDestinationMixer1];
    e->mixer.amInput = &e->inputs[kDestinationMixer1 + kMixerChannels];
    e->noise.lowPassInput = e->inputs[kDestinationNoiseLowPass];
    e->noise.highPassInput = e->inputs[kDestinationNoiseLowPass + 1];
    e->triggerDelay.input1 = e->inputs[kDestinationTriggerDelay1];
    e->triggerDelay.input2 = e->inputs[kDestinationTriggerDelay1 + 1];

    SetDefaults(e);
    e->allocated = 1;
    SpreadVoices(e);
    return 0;
}

// Also cleans up after a partial allocation, so it must not assume that any buffer exists. The
// signals go last, together with the input slots.
void EngineRelease(PelloranEngine* e)
{
    e->allocated = 0;
    for (auto& m : e->filters)
        FilterRelease(&m);
    for (auto& m : e->oscillators)
        OscillatorRelease(&m);
    for (auto& m : e->envelopes)
        EnvelopeRelease(&m);
    for (int32_t p = 0; p < 2; ++p) {
        VcaRelease(&e->vcas[p]);
        // These pointed into the VCA output released just above.
        for (float*& out : e->vcaVoiceOut[p])
            out = nullptr;
        // EngineAllocate adds to this count instead of setting it, so without the reset a second
        // allocation would count the engine's own reads twice.
        e->vcas[p].outputUsers = 0;
    }
    MixerRelease(&e->mixer);
    TriggerDelayRelease(&e->triggerDelay);
    RingModulatorRelease(&e->ringModulator);
    FrequencyShifterRelease(&e->frequencyShifter);
    FormantRelease(&e->formant);
    for (auto& m : e->sampleHolds)
        SampleHoldRelease(&m);
    for (auto& m : e->followerModules)
        EnvelopeFollowerRelease(&m);
    NoiseRelease(&e->noise);
    for (auto& m : e->lfos)
        LfoRelease(&m);
    for (auto& m : e->delays)
        DelayRelease(&m);
    for (auto& m : e->choruses)
        ChorusRelease(&m);
    for (auto& m : e->phasers)
        PhaserRelease(&m);
    for (auto& m : e->filterBanks)
        FilterBankRelease(&m);
    SequencerRelease(&e->sequencer);
    for (int32_t p = 0; p < 2; ++p) {
        FreeBuffer(e->pathMix[p]);
        FreeBuffer(e->vca2Out[p]);
    }
    ReleaseSignals(e);
    // The shared tables belong to the process: the engine only lets go.
    for (LookupTable* t : {&e->sineTable, &e->exp512Table, &e->exp8Table, &e->exp10Table, &e->exp16Table,
                           &e->exp64Table, &e->semitoneTable, &e->tanTable})
        *t = LookupTable{};
}

void EngineDestruct(PelloranEngine* engine)
{
    // No module of this build holds process-wide state of its own.
    (void)engine;
}

// Reads the pitch index stored by UpdateKeyboardFollower, not the note itself, so it reflects the
// last update. After EngineRelease the table is empty and x comes back unchanged.
float KeyTrack(const PelloranEngine* e, float x, int32_t follower, int32_t voice)
{
    if (follower < 1 || follower > kFollowers || voice < 0 || voice >= kVoices || !e->semitoneTable.values)
        return x;
    const float* table = e->semitoneTable.values;
    const int32_t last = e->semitoneTable.count - 1;
    float p = e->followerPitch[follower - 1][voice];
    p = p < 0.0f ? 0.0f : (p > static_cast<float>(last) ? static_cast<float>(last) : p);
    const int32_t i = static_cast<int32_t>(p);
    const float f = p - static_cast<float>(i);
    // A stepped follower rounds down: index 60.9 uses entry 60. Otherwise neighbours are blended,
    // so 60.25 takes 0.75 of entry 60 and 0.25 of entry 61. The test against last keeps table[i +
    // 1] inside the table.
    if (f == 0.0f || e->followers[follower - 1].stepped || i >= last)
        return x * table[i];
    return x * ((1.0f - f) * table[i] + f * table[i + 1]);
}

// With a slope of 0 the output is 0 and the index rests at the centre, whatever the pitch.
void UpdateKeyboardFollower(PelloranEngine* e, float x, int32_t voice, int32_t follower)
{
    if (follower < 1 || follower > kFollowers || voice < 0 || voice >= kVoices)
        return;
    const KeyboardFollower& k = e->followers[follower - 1];
    float output = 0.0f;
    float index = static_cast<float>(kSemitoneCentre);
    if (k.slope != 0.0f) {
        // The threshold is a floor: with 48, a pitch of 40 is treated as 48, so tracking stands
        // still below it.
        const float y = x > static_cast<float>(k.thresholdNote) ? x : static_cast<float>(k.thresholdNote);
        // Pivot 60, slope 1 and pitch 72 give an offset of 12: the index lies 12 above the centre
        // and the output is 12 / 60 = 0.2.
        const float offset = (y - static_cast<float>(k.pivotNote)) * k.slope;
        index = offset + static_cast<float>(kSemitoneCentre);
        if (k.pivotNote != 0)
            output = offset / static_cast<float>(k.pivotNote);
        else // the limit of the division
            output = offset > 0.0f ? 1.0f : (offset < 0.0f ? -1.0f : 0.0f);
        output = output > 1.0f ? 1.0f : (output < -1.0f ? -1.0f : output);
    }
    // The pitch index addresses the semitone table and never leaves it.
    const float top = static_cast<float>(kSemitoneTableSize - 1);
    e->followerPitch[follower - 1][voice] = index < 0.0f ? 0.0f : (index > top ? top : index);
    e->followerValue[follower - 1][voice] = output;
    EngineSignal& signal = e->signals[kFollowerOut1 + follower - 1];
    // The buffer is written only while a cable reads it; followerValue is stored either way.
    if (signal.useCount > 0 && signal.voice[voice].samples) {
        VoiceSignal& record = signal.voice[voice];
        // Starts in the history, so a reader that looks back before the block finds the new value
        // there as well.
        for (int32_t i = -record.historyLength; i < record.blockSize; ++i)
            record.samples[i] = output;
    }
}

} // namespace Norvane::Pelloran
