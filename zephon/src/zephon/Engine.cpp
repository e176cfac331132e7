/*
 * Runs a patchable polyphonic synthesizer block by block: key events become voice gates and
 * pitches, modules turn these into audio, and the result is mixed, panned and scaled into a stereo
 * block. HandleMessage stores settings and smoothing targets and queues notes in a ring, which
 * Render empties at the start of the next block. Patch cables are pointers to SignalPort objects:
 * the engine keeps those of its mixer and keyboard inputs and forwards the others to the modules
 * or the optional hooks. Init must succeed before Render, Reset or a full rate change does
 * anything, and it falls back to Free when an allocation fails.
 */
#include "zephon/Engine.h"

#include "SilentStage.h"

#include "VST3/NKSHostNotifier.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Norvane::Zephon {

namespace {

constexpr float kPitchScale = 0.083333336f; // 1/12

// Bounds are inclusive. Most uses turn a caller's number into a valid array index, so a voice or
// oscillator number out of range lands on the nearest entry instead of reading past the table.
inline int32_t Clamp(int32_t x, int32_t lo, int32_t hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// One smoothing step toward a target, keeping denormal numbers out.
inline float Smooth(float value, float target, float c)
{
    return (value - (value - target) * c + 1e-25f) - 1e-25f;
}

// The limit lies just above the smallest normal float, about 1.2e-38, so a decaying sum or filter
// state goes to exact zero before it reaches the slow denormal range.
inline float Flush(float x)
{
    return std::fabs(x) < 1e-37f ? 0.0f : x;
}

// The port a reader of voice i takes: voice 0's when that one is shared.
inline const SignalPort* Reader(const SignalPort* const* slots, int32_t i)
{
    return (slots[0] && slots[0]->shared) ? slots[0] : slots[i];
}

inline float Coefficient(float samplesPerMs, float ms)
{
    return 1.0f - std::exp(-1.0f / (samplesPerMs * ms));
}

// Source codes of the engine's own signals, by signal number (-1: not an
// engine signal).
int32_t SignalOfSource(int32_t source)
{
    switch (source) {
    case kSrcMixer1:
        return kSigMixer1;
    case kSrcMixer2:
        return kSigMixer2;
    case kSrcRight:
        return kSigRight;
    case kSrcLeft:
        return kSigLeft;
    case kSrcExternal:
        return kSigExternal;
    case kSrcPitchOsc:
        return kSigPitchOsc;
    case kSrcPitchFilter:
        return kSigPitchFilter;
    case kSrcTrigger:
        return kSigTrigger;
    case kSrcGate:
        return kSigGate;
    case kSrcVelocity:
        return kSigVelocity;
    case kSrcAftertouch:
        return kSigAftertouch;
    case kSrcModWheel:
        return kSigModWheel;
    case kSrcPitchBend:
        return kSigPitchBend;
    case kSrcHold:
        return kSigHold;
    default:
        return -1;
    }
}

// Maps the destinations whose ports the engine keeps itself to a row of inputs. With -1,
// AttachInput and DetachInput pass the destination on to the hooks.
int32_t InputOfDestination(int32_t destination)
{
    switch (destination) {
    case kDstMixerPan:
        return kInPan;
    case kDstMixerAudio1:
        return kInAudio1;
    case kDstMixerAudio2:
        return kInAudio2;
    case kDstMixerLeft:
        return kInLeft;
    case kDstMixerRight:
        return kInRight;
    case kDstVibrato:
        return kInVibrato;
    case kDstReverb:
        return kInReverb;
    case kDstKeyboardRepeat:
        return kInRepeat;
    case kDstPortamento:
        return kInPortamento;
    case kDstLatch:
        return kInLatch;
    default:
        return -1;
    }
}

// These two lists decide which signals get buffers in Init and which are cleared in Reset. A
// signal number in neither list has no buffer, and TakeSignal answers null for it.
constexpr int32_t kPerVoiceSignals[] = {kSigTrigger,  kSigGate,       kSigPitchOsc, kSigPitchFilter,
                                        kSigVelocity, kSigAftertouch, kSigMixer1,   kSigMixer2};
constexpr int32_t kSharedSignals[] = {kSigExternal, kSigLeft, kSigRight, kSigModWheel, kSigPitchBend, kSigHold};

// A block with nothing audible in it (within the engines' silence floor,
// -120 dBFS): a gain that moves over it jumps to its target, as no one hears
// it move.
inline bool Quiet(const float* x, int32_t n)
{
    return Norvane::dsp::BlockIsSilent(x, n);
}

// Two states count as rest: an envelope that has run out and one that was stopped. VoiceRests and
// the voice states in Render both depend on this pair.
inline bool IsIdle(int32_t state)
{
    return state == kEnvIdle || state == kEnvStop;
}

} // namespace

ZephonEngine::ZephonEngine()
{
    for (int32_t& p : patch)
        p = kUnpatched;
    for (int32_t& n : heldNotes)
        n = -1;
}

ZephonEngine::~ZephonEngine()
{
    Free();
}

// A logistic map used as a repeatable pseudo-random sequence. With detuneR just below 1 the value
// stays between 0 and 1: from 0.1 it goes to about 0.36 and then to about 0.92. The sequence is
// the same after every Init because Init sets the seed.
void ZephonEngine::StepDetune()
{
    detuneX = 4.0 * detuneR * detuneX * (1.0 - detuneX);
}

// Returns 0 on success and 1 on failure, and on failure everything already allocated has been
// freed. The leading Free lets it run again on a live engine; cables, notes and settings then go
// back to their defaults.
int32_t ZephonEngine::Init(const ZephonCommand& /*command*/)
{
    Free();
    // 1. The engine starts at 44.1 kHz; the real rate follows as a command.
    sampleRate = 44100.0f;
    samplesPerMs = 44.1f;
    inverseRate = 1.0f / sampleRate;
    // Pole of the DC blocker's low-pass, scaled so that its state decays by the same factor per
    // second at any rate. At 44.1 kHz it is about 0.99917, which puts the corner near 6 Hz.
    dcPole = std::pow(10.0f, -16.0f / sampleRate);
    dcOneMinusPole = 1.0f - dcPole;
    masterTune = 1.0f;
    masterGainTarget = masterGain = 1.0f;
    pan = 0.5f;
    voiceCount = voiceCountSetting = 3;

    // 2-5. Tables and modules.
    if (tables.Build() || modules.Init(voiceCount, &tables)) {
        Free();
        return 1;
    }
    // Block and history lengths come from the first oscillator, so the engine's signal buffers
    // have the layout of the oscillator's own and one port format serves both.
    block = modules.oscillators[0].block;
    history = modules.oscillators[0].history;
    length = block + history;
    bus = Tessaly::AllocateSamples(block);
    reverbCopy = Tessaly::AllocateSamples(block);
    if (!bus || !reverbCopy) {
        Free();
        return 1;
    }

    // 6. Voice table.
    for (int32_t v = 0; v < kVoices; ++v)
        voices[v] = EngineVoice{};
    for (int32_t k = 0; k < 3; ++k) {
        oscWidth[k] = 0.2f;
        oscSync[k] = oscLfo[k] = 0;
        oscFrequency[k] = 261.62f;
        sawPolarity[k] = 0;
    }
    middleC = 261.62f;
    vibratoDepth = 0.0f;
    mixAmount1 = mixAmount2 = 0.0f;

    // 7. Engine signals and input slots.
    for (EngineSignalSlot& s : signals)
        s = EngineSignalSlot{};
    // Allocates one signal and fills in its ports. A per-voice signal gets buffers for kVoices
    // voices, not for the current voiceCount, so raising the voice count later needs no allocation
    // and leaves port pointers valid. The data pointer starts after the history samples, so a
    // reader may look back up to history samples before data[0].
    auto setUp = [&](int32_t number, int32_t perVoice, int32_t constant) {
        EngineSignalSlot& s = signals[number];
        s.perVoice = perVoice;
        const int32_t n = perVoice ? kVoices : 1;
        for (int32_t v = 0; v < n; ++v) {
            s.buffers[v] = Tessaly::AllocateSamples(length);
            if (!s.buffers[v])
                return false;
            SignalPort& p = s.ports[v];
            p.constant = constant;
            p.shared = perVoice ? 0 : 1;
            p.data = s.buffers[v] + history;
            p.history = history;
            p.block = block;
        }
        return true;
    };
    // Once one allocation fails, the && skips the remaining ones, and the Free below releases what
    // was obtained.
    bool ok = true;
    for (int32_t n : kPerVoiceSignals)
        ok = ok && setUp(n, 1, n == kSigMixer1 || n == kSigMixer2 ? 0 : 1);
    for (int32_t n : kSharedSignals)
        ok = ok && setUp(n, 0, n == kSigExternal || n == kSigLeft || n == kSigRight ? 0 : 1);
    if (!ok) {
        Free();
        return 1;
    }
    // Empties the input slots, whose old ports may point into buffers that Free has just released.
    // The patch table is reset further down, so slots and table agree that nothing is connected.
    std::memset(inputs, 0, sizeof(inputs));
    repeatMode = 0;

    // 8. Defaults.
    filterType = kFilterLowPass;
    notchRatio = 1.0f;
    resonance = 1.0f;
    cutoff = 10000.0f;
    filterSpare = 1.0f;
    poly = 1;
    unison = 0;
    legato = 0;
    glideStep = 1.0f;
    wheel = wheelTarget = bend = bendTarget = 0.0f;
    bendRange = std::pow(2.0f, 1.0f / 12.0f);
    c10 = Coefficient(samplesPerMs, 10.0f);
    c3 = Coefficient(samplesPerMs, 3.0f);
    c1 = Coefficient(samplesPerMs, 1.0f);
    chorusOn = delayOn = 0;
    chorusDry = delayDry = 0.0f;
    // Velocities are 0 to 126 here and map to 1/127 up to 1.0, so even the softest note has a
    // level above zero. NoteOnEvent clamps its index to this range.
    for (int32_t v = 0; v < 127; ++v)
        velocityTable[v] = static_cast<float>(v + 1) / 127.0f;
    connections = 0;
    signalUses = 0;
    for (int32_t& p : patch)
        p = kUnpatched;
    // Frequency ratios from two octaves down to two octaves up. Index 24 is 1.0, index 0 is 0.25
    // and index 48 is 4.0; kCmdOscillator relies on there being exactly 49 entries.
    for (int32_t n = -24; n <= 24; ++n)
        semitones[n + 24] = static_cast<float>(std::pow(2.0, n / 12.0));
    a440 = 0;
    a440Phase = 0.0f;
    externalAmount = 1.0f;
    externalIndicator = 0;
    reverbLeft = reverbRight = 0.0f;
    hold = 0;
    leftGain = rightGain = 0.0f;
    dcState = 0.0f;
    portamentoOn = manualPortamento = glide = 0;

    // 9. Ready; the detune sequence.
    initialised = 1;
    // Still 0 although a rate is set above: SetSampleRate then does its full work on the first
    // rate command, even if that command says 44.1 kHz.
    rated = 0;
    detuneR = 0.9999999;
    detuneX = 0.1;
    for (int32_t v = 0; v < kVoices; ++v) {
        StepDetune();
        // A fixed spread of at most one part in ten thousand, so voices on the same pitch are not
        // exactly in tune. The first step gives 0.36, hence a factor of about 1.000036 for voice
        // 0.
        voices[v].detune = static_cast<float>(1.0 + 1e-4 * detuneX);
    }

    // 10. Note ring and keyboard.
    ring.Clear();
    // Whole blocks in 200 ms, rounded down. With a block of 64 samples at 44.1 kHz this would be
    // 137.
    blocksPer200Ms = static_cast<int32_t>(samplesPerMs / static_cast<float>(block) * 200.0f);
    // One more than the limit, so the very first note counts as the start of a new group and is
    // captured at once in Render.
    blocksSinceCapture = blocksPer200Ms + 1;
    capturedNote = 72;
    // Mode 1 gives notes to the voices in rotation; mode 4, set by the voice mode command, plays
    // the lowest held key on all active voices.
    assignMode = 1;
    rotation = 0;
    for (int32_t& n : heldNotes)
        n = -1;
    heldCount = assignedCount = 0;
    return 0;
}

// Runs from Init, from Init's failure paths and from the destructor, so it also meets an engine
// that was never set up or is already empty. Clearing initialised first makes Render and Reset
// return at once, and the null data pointers turn WriteConstant into a no-op.
void ZephonEngine::Free()
{
    initialised = 0;
    rated = 0;
    modules.Free();
    tables.Free();
    Tessaly::FreeSamples(bus);
    Tessaly::FreeSamples(reverbCopy);
    for (EngineSignalSlot& s : signals)
        for (int32_t v = 0; v < kVoices; ++v) {
            Tessaly::FreeSamples(s.buffers[v]);
            s.ports[v].data = nullptr;
        }
}

// ---- Patch points ---------------------------------------------------------

const SignalPort* ZephonEngine::TakeSignal(int32_t number, int32_t voice)
{
    ++signalUses;
    if (number < 0 || number >= static_cast<int32_t>(sizeof(signals) / sizeof(signals[0])))
        return nullptr;
    EngineSignalSlot& s = signals[number];
    if (!s.buffers[0])
        return nullptr;
    ++s.uses;
    return s.perVoice ? &s.ports[Clamp(voice, 0, kVoices - 1)] : &s.ports[0];
}

void ZephonEngine::ReleaseSignal(int32_t number)
{
    if (signalUses > 0)
        --signalUses;
    if (number < 0 || number >= static_cast<int32_t>(sizeof(signals) / sizeof(signals[0])))
        return;
    EngineSignalSlot& s = signals[number];
    if (s.uses > 0)
        --s.uses;
}

// Keeps the pointer without owning the port, so the port's owner has to outlive the connection. A
// null port empties the slot.
void ZephonEngine::StoreInput(int32_t kind, int32_t voice, const SignalPort* port)
{
    if (kind < 0 || kind >= kEngineInputs || voice < 0 || voice >= kVoices)
        return;
    inputs[kind][voice] = port;
}

// Source codes are ordered: those up to kSrcVca belong to the modules, then the engine's own
// signals are tried, and the rest go to the hooks. ReleaseSource has to keep the same order, or a
// use would be counted in one place and dropped in another. Null means there is nothing to
// connect, as for a hook source when no hooks are set.
const SignalPort* ZephonEngine::AcquireSource(int32_t source, int32_t voice)
{
    if (source < 0 || source >= kSourceCodes || voice < 0 || voice >= kVoices)
        return nullptr;
    if (source <= kSrcVca)
        return modules.AcquireSource(source, voice);
    const int32_t signal = SignalOfSource(source);
    if (signal >= 0)
        return TakeSignal(signal, voice);
    return hooks ? hooks->AcquireSource(source, voice) : nullptr;
}

void ZephonEngine::ReleaseSource(int32_t source, int32_t voice)
{
    if (source < 0 || source >= kSourceCodes || voice < 0 || voice >= kVoices)
        return;
    if (source <= kSrcVca) {
        modules.ReleaseSource(source, voice);
        return;
    }
    const int32_t signal = SignalOfSource(source);
    if (signal >= 0)
        ReleaseSignal(signal);
    else if (hooks)
        hooks->ReleaseSource(source, voice);
}

// Destinations up to kDstVcaExponential are module inputs; the others are looked up among the
// engine's inputs and then offered to the hooks. DetachInput mirrors this order.
void ZephonEngine::AttachInput(int32_t destination, const SignalPort* port, int32_t voice)
{
    if (destination < 0 || destination >= kDestinationCodes || voice < 0 || voice >= kVoices)
        return;
    if (destination <= kDstVcaExponential) {
        modules.AttachInput(destination, port, voice);
        return;
    }
    const int32_t slot = InputOfDestination(destination);
    if (slot >= 0)
        StoreInput(slot, voice, port);
    else if (hooks)
        hooks->AttachInput(destination, port, voice);
}

void ZephonEngine::DetachInput(int32_t destination, int32_t voice)
{
    if (destination < 0 || destination >= kDestinationCodes || voice < 0 || voice >= kVoices)
        return;
    if (destination <= kDstVcaExponential) {
        modules.DetachInput(destination, voice);
        return;
    }
    const int32_t slot = InputOfDestination(destination);
    if (slot >= 0)
        ClearInput(slot, voice);
    else if (hooks)
        hooks->DetachInput(destination, voice);
}

int32_t ZephonEngine::Connect(int32_t source, int32_t destination)
{
    return ConnectOnEveryVoice(*this, source, destination);
}

// Removes the single cable that may end at a destination. An empty destination returns early, so a
// repeated call does not lower the connection count twice.
void ZephonEngine::Disconnect(int32_t destination)
{
    if (destination < 0 || destination >= kDestinationCodes)
        return;
    const int32_t source = patch[destination];
    if (source == kUnpatched)
        return;
    // All voices are detached before any source is released. With a shared source every voice
    // reads the port of voice 0, so releasing voice by voice would leave later voices attached to
    // a source already given up.
    patch[destination] = kUnpatched;
    for (int32_t v = 0; v < kVoices; ++v)
        DetachInput(destination, v);
    for (int32_t v = 0; v < kVoices; ++v)
        ReleaseSource(source, v);
    if (connections > 0)
        --connections;
}

// ---- Commands ---------------------------------------------------------------

int32_t ZephonEngine::HandleMessage(ZephonCommand& c, int32_t code)
{
    switch (code) {
    case kCmdNote: {
        // One signed number carries the event: key 60 pressed is 60, key 60 released is -60, and
        // -1 releases everything. The lowest key is 21, so -1 cannot be confused with the release
        // of a real key. Nothing sounds yet; Render takes the entry at its next block.
        int32_t entry, velocity = c.velocity;
        if (c.mode == kNoteOn) {
            if (c.key < 21 || c.key > 127)
                return 0;
            entry = c.key;
            velocity = Clamp(velocity, 0, 126);
        } else if (c.key == -1) {
            entry = -1;
        } else if (c.key >= 21 && c.key <= 127) {
            entry = -c.key;
        } else {
            return 0;
        }
        ring.Push(entry, velocity);
        break;
    }
    case kCmdEnvelope1:
    case kCmdEnvelope2: {
        // Both commands reuse one setup object. Envelope 1 has attack, decay, sustain and release;
        // envelope 2 has no decay and holds at full level, which leaves attack and release. The
        // voice count in the object is kept up to date by SetVoiceCount and is not touched here.
        EnvelopeSetup& s = modules.envelopeSetup;
        s.attack = c.time1;
        s.attack2 = 0.0f;
        s.decay = code == kCmdEnvelope1 ? c.time2 : 0.0f;
        s.release = c.time3;
        s.sustain = code == kCmdEnvelope1 ? c.level : 1.0f;
        s.peak = 1.0f;
        s.one = 1.0f;
        s.changed = 1;
        (code == kCmdEnvelope1 ? modules.envelope1 : modules.envelope2).SetParameter(s, kEnvSetParameter);
        break;
    }
    case kCmdOscillator: {
        const int32_t k = Clamp(c.oscIndex, 0, 2);
        float width = c.width;
        // Written as a negated comparison so that a NaN width also becomes 0. The corrected width
        // is stored back into c because the hooks receive the same command afterwards.
        if (!(width >= 0.0f))
            width = 0.0f;
        if (width > 0.99f)
            width = 0.99f;
        c.width = width;
        oscWidth[k] = width;
        // Range 0 makes the oscillator an LFO whose frequency is the coarse value itself, held at
        // 1e-4 or more. A range outside 0 to 5 leaves frequency and LFO flag as they were, while
        // sync and saw polarity still change.
        if (c.range == 0) {
            oscLfo[k] = 1;
            oscFrequency[k] = c.coarse >= 1e-4f ? c.coarse : 1e-4f;
        } else if (c.range >= 1 && c.range <= 5) {
            static constexpr float kRangeFactor[5] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
            // The coarse tune is 0..1; the index is held to the table.
            const float steps = c.coarse * 48.0f;
            // The comparisons come before the cast, so a large value gives 48 and a negative or
            // NaN value gives 0. Coarse 0.75 gives step 36, which is 12 semitones up, or a factor
            // of 2; in range 3 with tune 1 the result is 523.24 Hz.
            const int32_t index = steps >= 48.0f ? 48 : (steps > 0.0f ? static_cast<int32_t>(steps) : 0);
            oscLfo[k] = 0;
            oscFrequency[k] = middleC * c.tune * kRangeFactor[c.range - 1] * semitones[index];
        }
        oscSync[k] = c.sync;
        OscillatorCommand o;
        o.lfoMode = oscLfo[k];
        o.sawPolarity = c.invertSaw;
        modules.oscillators[k].Command(o, kOscMode);
        break;
    }
    case kCmdOscillatorModulation: {
        OscillatorCommand o;
        o.fm[0] = c.amount1;
        o.fm[1] = c.amount2;
        o.fm[2] = c.amount3;
        o.fm[3] = c.amount4;
        o.pwm = c.amount5;
        Oscillator& osc = modules.oscillators[Clamp(c.oscIndex, 0, 2)];
        osc.Command(o, kOscFmAmounts);
        osc.Command(o, kOscPwmAmount);
        break;
    }
    case kCmdFilter:
        filterType = c.filterType;
        resonance = c.resonance;
        notchRatio = c.notchRatio;
        cutoff = c.cutoff;
        filterSpare = static_cast<float>(c.filterSpare);
        break;
    case kCmdFilterAudio: {
        FilterParams p;
        const float a[5] = {c.amount1, c.amount2, c.amount3, c.amount4, c.amount5};
        for (int32_t i = 0; i < 5; ++i)
            p.audio[i] = a[i];
        modules.filter.SetParams(p, kFilterAudioAmounts);
        break;
    }
    case kCmdFilterModulation: {
        FilterParams p;
        p.fm[0] = c.amount1;
        p.fm[1] = c.amount2;
        p.fm[2] = c.amount3;
        modules.filter.SetParams(p, kFilterFmAmounts);
        break;
    }
    case kCmdVca: {
        Vca& v = modules.vca;
        v.l1 = c.amount1;
        v.l2 = c.amount2;
        v.k1 = c.amount3;
        v.k2 = c.amount4;
        v.exponential1 = c.mode;
        v.exponential2 = c.flag2;
        break;
    }
    case kCmdVoiceMode:
    case kCmdVoiceCount:
        if (hooks)
            hooks->StopSequencer();
        // Drops every held key before the voices are shared out anew. With assignedCount back at
        // 0, the next key in mode 4 counts as a first note and starts all active voices.
        ReleaseNote(-1);
        if (hooks)
            hooks->StopSequencer();
        if (code == kCmdVoiceMode) {
            if (c.voiceMode == 0) {
                assignMode = 4;
                poly = unison = 0;
                SetVoiceCount(1);
            } else if (c.voiceMode == 1) {
                unison = 1;
                poly = 0;
                assignMode = 4;
                SetVoiceCount(voiceCountSetting);
            } else if (c.voiceMode == 2) {
                poly = 1;
                unison = 0;
                assignMode = 1;
                SetVoiceCount(voiceCountSetting);
            }
        } else {
            // The wanted number is remembered even in the one-voice mode, where it is not applied.
            // If 6 is set there, voiceCount stays 1 until mode 1 or 2 brings the 6 voices in.
            voiceCountSetting = Clamp(c.voiceCount, 1, kVoices);
            if (poly == 1 || unison == 1)
                SetVoiceCount(voiceCountSetting);
            repeatMode = c.mode;
        }
        break;
    case kCmdSampleRate:
        SetSampleRate(c.sampleRate);
        break;
    case kCmdPortamento:
        legato = c.legato;
        portamentoOn = c.portamentoOn;
        // Semitones the pitch may move per rendered block: time 1 gives 12.7, time 100 gives
        // 0.127. A time of zero gives exactly 1.0, which Render takes as no glide at all; it also
        // avoids the division.
        glideStep = c.portamentoTime != 0.0f ? 127.0f / (10.0f * c.portamentoTime) : 1.0f;
        break;
    case kCmdBendRange:
        // Whole semitones at full bend. The cast drops the fraction, so 0 gives 1, 0.5 gives 24
        // and 1 gives 48.
        bendRange = static_cast<float>(static_cast<int32_t>(47.0f * c.bendRange + 1.0f));
        break;
    case kCmdPitchWheel:
        bendTarget = c.pitchBend;
        break;
    case kCmdModWheel:
        wheelTarget = c.modWheel;
        break;
    case kCmdAftertouch:
        // A negative key presses on all sounding voices, otherwise only on those playing that key.
        // This sets a target; Render moves the value toward it sample by sample and clears it when
        // the voice falls silent.
        for (int32_t v = 0; v < voiceCount; ++v)
            if (voices[v].state == Tessaly::kGateSounding && (c.key < 0 || voices[v].note == c.key))
                voices[v].aftertouchTarget = c.pressure;
        break;
    case kCmdDelay:
        delayOn = c.mode;
        delayDry = 1.0f - c.dryWet;
        break;
    case kCmdChorus:
        chorusOn = c.mode;
        chorusDry = 1.0f - c.dryWet;
        break;
    case kCmdA440:
        a440 = c.mode == 1 ? 1 : 0;
        break;
    case kCmdHold:
        hold = c.mode;
        break;
    case kCmdVoiceSpread:
        for (int32_t v = 0; v < kVoices; ++v) {
            StepDetune();
            // Voice 0 gets no spread, and higher voices go up in equal steps. With tune 1, voice 2
            // is raised by 2 * 0.03125 * 0.22, about 1.4 %, plus the small random part. Render
            // multiplies oscillator frequencies and filter cutoff by this factor, so the change is
            // heard from the next block.
            voices[v].detune = static_cast<float>(1.0 + v * 0.03125 * c.tune * 0.22 + 1e-4 * detuneX);
        }
        break;
    case kCmdDrift: {
        OscillatorCommand o;
        o.driftSmoothing = 2e-6f;
        o.driftAmount = 10.0f * c.tune;
        for (Oscillator& osc : modules.oscillators)
            osc.Command(o, kOscDrift);
        FilterParams p;
        p.driftSmoothing = o.driftSmoothing;
        p.driftAmount = o.driftAmount;
        modules.filter.SetParams(p, kFilterDrift);
        break;
    }
    case kCmdMaster:
        masterTune = c.tune;
        // The value is in decibels: 0 gives a gain of 1 and -20 gives 0.1. Only the target changes
        // here, and the end of Render ramps toward it.
        masterGainTarget = std::pow(10.0f, c.value * 0.05f);
        break;
    case kCmdMixer:
        mixAmount1 = c.amount1;
        mixAmount2 = c.amount2;
        pan = c.amount3;
        break;
    case kCmdStartEnvelopesOn:
    case kCmdStartEnvelopesOff:
        // Opens or closes the gates of all active voices without a note; pitch and note number
        // stay as they are.
        for (int32_t v = 0; v < voiceCount; ++v)
            voices[v].keyState = code == kCmdStartEnvelopesOn ? 1 : 0;
        break;
    case kCmdVibratoDepth:
        vibratoDepth = c.amount1;
        break;
    case kCmdExternalAudio:
        // A setting of 0.5 passes the external input at its own level, and 1 doubles it.
        externalAmount = 2.0f * c.amount1;
        break;
    case kCmdReverb:
        reverbLeft = c.amount1;
        reverbRight = c.amount2;
        break;
    case kCmdManualPortamento:
        manualPortamento = c.mode;
        break;
    case kCmdVpLevel:
    case kCmdVpAm:
    case kCmdVpLink:
    case kCmdNoise:
    case kCmdLfo:
    case kCmdSequencerStepValue:
    case kCmdSequencer:
    case kCmdSequencerStep:
    case kCmdSequencerReset:
    case kCmdSequencerOnOff:
    case kCmdSequencerStepSwitch:
    case kCmdEnvelopeFollower:
    case kCmdSampleHold:
    case kCmdRingModulator:
    case kCmdTracking:
    case kCmdVpLag:
        break; // the hooks' modules
    default:
        return 0;
    }
    // The engine's own state is already updated when the hooks see the command.
    if (hooks)
        hooks->HandleMessage(c, code);
    return 0;
}

// ---- Notes and voices -------------------------------------------------------

void ZephonEngine::Report(int32_t note, bool down)
{
    if (notifier && note >= 0 && note <= 127)
        notifier->NotifyKeyState(static_cast<uint8_t>(note), down);
}

void ZephonEngine::NoteOffEvent(int32_t note)
{
    if (note == -1) {
        if (hooks)
            hooks->StopSequencer();
        ReleaseNote(-1);
        return;
    }
    ReleaseNote(Clamp(note, 21, 127));
}

// Decides which voices play a pressed key. A key already in heldNotes only restarts the first
// voice that plays it, with the velocity it had, and is not counted again. heldCount counts
// pressed keys and assignedCount counts how many of them got a voice; ReleaseNote relies on the
// difference to know whether a key is waiting.
void ZephonEngine::NoteOnEvent(int32_t d, int32_t velocity, int32_t previousCaptured)
{
    Report(d, true);
    const int32_t n = voiceCount;
    for (int32_t i = 0; i < kHeldNotes; ++i)
        if (heldNotes[i] == d) {
            for (int32_t v = 0; v < n; ++v)
                if (voices[v].note == d) {
                    StartVoice(d, v, 0);
                    break;
                }
            return;
        }
    for (int32_t i = 0; i < kHeldNotes; ++i)
        if (heldNotes[i] < 0) {
            heldNotes[i] = d;
            ++heldCount;
            break;
        }
    const float value = velocityTable[Clamp(velocity, 0, 126)];
    if (assignMode == 1) {
        int32_t chosen = -1;
        // Looks for a free voice from the one after the last used. A voice is free when its note
        // is negative, which is how releases mark it. With three voices and rotation 0 the order
        // is 1, 2, 0, so the most recently started voice is tried last and its release tail lives
        // longest.
        for (int32_t step = 1; step <= n; ++step) {
            const int32_t v = (rotation + step) % n;
            if (voices[v].note < 0) {
                chosen = v;
                break;
            }
        }
        const int32_t fresh = chosen >= 0 ? 1 : 0;
        if (fresh)
            ++assignedCount;
        else
            chosen = (rotation + 1) % n;
        EngineVoice& voice = voices[chosen];
        voice.note = d;
        // Velocity has to be stored before StartVoice, which writes it into the velocity signal
        // through SetVoicePitch.
        voice.velocity = value;
        StartVoice(d, chosen, fresh);
        // Sets where a glide begins, after StartVoice has written the final pitch. Render later in
        // the same block either steps from here toward the note or, with glide off, jumps straight
        // to it.
        if (previousCaptured > 0)
            voice.pitch = static_cast<float>(previousCaptured);
        rotation = chosen;
    } else if (assignMode == 4) {
        int32_t compare;
        int32_t fresh;
        if (assignedCount <= 0) {
            assignedCount = 1;
            // Above the highest key, 127, so the first key always passes the comparison below.
            compare = 128;
            fresh = 1;
        } else {
            compare = voices[0].note;
            for (int32_t v = 1; v < n; ++v)
                if (voices[v].note > compare)
                    compare = voices[v].note;
            fresh = 0;
        }
        // The lowest key wins. With 60 sounding, pressing 64 only puts it in heldNotes, while
        // pressing 55 moves all active voices to 55. With legato on, that move changes the pitch
        // and leaves the gates open, so the envelopes do not start again.
        if (d < compare) {
            for (int32_t v = 0; v < n; ++v) {
                voices[v].note = d;
                voices[v].velocity = value;
                if (legato && !fresh)
                    SetVoicePitch(static_cast<float>(d), v);
                else
                    StartVoice(d, v, fresh);
            }
        }
        rotation = 0;
    }
}

// Lifts one key, or all keys when a is negative. The all-keys path covers kVoices voices, so
// voices beyond the current count are closed as well. A released voice keeps its key number with
// the sign turned, which marks it free for NoteOnEvent.
void ZephonEngine::ReleaseNote(int32_t a)
{
    const int32_t n = voiceCount;
    if (a < 0) {
        heldCount = assignedCount = 0;
        for (int32_t v = 0; v < kVoices; ++v) {
            if (voices[v].note > 0)
                voices[v].note = -voices[v].note;
            voices[v].keyState = 0;
            voices[v].released = 1;
        }
        for (int32_t& h : heldNotes)
            h = -1;
        return;
    }
    Report(a, false);
    bool plays = false;
    for (int32_t v = 0; v < n; ++v)
        if (voices[v].note == a)
            plays = true;
    auto releaseVoice = [&](int32_t v) {
        voices[v].note = -a;
        voices[v].released = 1;
        voices[v].keyState = 0;
        if (assignedCount > 0)
            --assignedCount;
    };
    // More keys are held than have voices, and the lifted key has one: its voice is handed to the
    // lowest held key that is not sounding. Suppose voices play 67, 71 and 64 while 60 lost its
    // voice. Lifting 64 gives that voice to 60, with a new pitch but no new gate.
    if (heldCount != assignedCount && plays) {
        // The lifted key leaves the table first, so it cannot be picked as its own replacement.
        for (int32_t& h : heldNotes)
            if (h == a)
                h = -1;
        int32_t replacement = -1;
        for (int32_t h : heldNotes) {
            if (h < 0 || (replacement >= 0 && h >= replacement))
                continue;
            bool playing = false;
            for (int32_t v = 0; v < n; ++v)
                if (voices[v].note == h)
                    playing = true;
            if (!playing)
                replacement = h;
        }
        for (int32_t v = 0; v < n; ++v) {
            if (voices[v].note != a)
                continue;
            if (replacement < 0) {
                // Every held key already has its voice: this one is free.
                releaseVoice(v);
                continue;
            }
            voices[v].note = replacement;
            SetVoicePitch(static_cast<float>(replacement), v);
        }
        if (heldCount > 0)
            --heldCount;
    } else if (heldCount != assignedCount) {
        for (int32_t& h : heldNotes)
            if (h == a) {
                h = -1;
                if (heldCount > 0)
                    --heldCount;
            }
    } else {
        for (int32_t& h : heldNotes)
            if (h == a) {
                h = -1;
                if (heldCount > 0)
                    --heldCount;
            }
        for (int32_t v = 0; v < n; ++v)
            if (voices[v].note == a)
                releaseVoice(v);
    }
}

void ZephonEngine::StartVoice(int32_t note, int32_t voice, int32_t fresh)
{
    SetVoicePitch(static_cast<float>(note), voice);
    EngineVoice& v = voices[voice];
    // State 1 opens the gate in this block. State 2, for a voice taken over, makes RenderVoiceGate
    // close the gate for one block and open it in the next, so the envelopes see a fresh edge.
    v.keyState = fresh ? 1 : 2;
    if (hooks)
        hooks->StartVoice(voice);
    // A note that starts while the voice's envelopes rest (nothing of it is
    // heard) starts its oscillators afresh at the voice's own phase, so that
    // oscillators layered at one pitch sum alike on every such note, however
    // long they ran free before it, and its filter without what it rang
    // with from them meanwhile: the note sounds as one played from the
    // first block. A voice still sounding keeps its phases and state: a
    // restart would be heard as a click.
    if (VoiceRests(voice)) {
        // Mixer gains may jump to their settings here because the voice is at rest; elsewhere
        // Render ramps them.
        v.mixGain1 = mixAmount1;
        v.mixGain2 = mixAmount2;
        for (Oscillator& osc : modules.oscillators)
            if (osc.inUse)
                osc.RestartVoice(voice);
        if (modules.filter.inUse)
            modules.filter.RestartVoice(voice);
    }
    if (v.released) {
        // Released and restarted in one block: the gate signal never falls,
        // so envelope 1 is made to see a new edge. Only while it holds a
        // high gate: one that holds a low gate sees the rising edge anyway,
        // and inverting it would swallow that edge.
        Envelope& e = modules.envelope1;
        const int32_t slot = Clamp(voice, 0, e.voiceCount - 1);
        if (e.gateMemory[slot])
            e.InvertGateMemory(slot);
        v.released = 0;
    }
}

// True only when at least one envelope is in use and those in use are idle. With no envelope in
// use the answer is false, since nothing then shows that the voice is quiet.
bool ZephonEngine::VoiceRests(int32_t voice) const
{
    bool enveloped = false;
    const Envelope* envelopes[2] = {&modules.envelope1, &modules.envelope2};
    for (const Envelope* e : envelopes) {
        if (!e->inUse)
            continue;
        enveloped = true;
        if (!IsIdle(e->state[Clamp(voice, 0, e->voiceCount - 1)]))
            return false;
    }
    return enveloped;
}

// Tells whether the engine is at rest and nothing but a new event would make sound. It checks
// waiting and held notes, the reference tone, unfinished smoothing, cables that can open a gate by
// themselves, running LFOs and finally the voices. The bend and wheel tests ask for exact
// equality, so it stays false until the smoothing has landed on its target.
bool ZephonEngine::Idle() const
{
    if (!initialised || !ring.Empty() || heldCount != 0 || a440 != 0)
        return false;
    if (bend != bendTarget || (signals[kSigModWheel].uses > 0 && wheel != wheelTarget))
        return false;
    // Only the keys open the envelopes: a gate, repeat or latch cable could
    // start a sound without an event.
    for (int32_t d : {kDstEnvelope1Gate, kDstEnvelope2Gate})
        if (patch[d] != kUnpatched && patch[d] != kSrcGate && patch[d] != kSrcTrigger)
            return false;
    if (patch[kDstKeyboardRepeat] != kUnpatched || patch[kDstLatch] != kUnpatched)
        return false;
    for (int32_t k = 0; k < 3; ++k)
        if (modules.oscillators[k].inUse && modules.oscillators[k].lfoMode != 0)
            return false;
    for (int32_t i = 0; i < voiceCount; ++i) {
        const EngineVoice& v = voices[i];
        if (v.keyState != 0 || v.released != 0)
            return false;
        // Render keeps voice 0 in the sounding state even without a key, so the state alone proves
        // nothing and the envelopes are asked. A patch with no envelope in use is therefore not
        // idle once a block has been rendered.
        if (v.state == Tessaly::kGateSounding && !VoiceRests(i))
            return false;
    }
    return true;
}

// Also true when no cable leaves the filter at all.
bool ZephonEngine::FilterFeedsOnlyVca() const
{
    for (int32_t d = 0; d < kDestinationCodes; ++d)
        if (patch[d] == kSrcFilter && d != kDstVcaAudio1 && d != kDstVcaAudio2)
            return false;
    return true;
}

// Fills one voice's block with a single value. The history has to be moved before the fill, which
// overwrites the last block. The written mark tells ClearSignal that there is something to erase
// later.
void ZephonEngine::WriteConstant(EngineSignalSlot& s, int32_t voice, float value)
{
    float* d = s.ports[voice].data;
    if (!d)
        return;
    Tessaly::MoveHistory(d, history, block);
    for (int32_t j = 0; j < block; ++j)
        d[j] = value;
    s.written = 1;
}

// Clears the whole buffers, history included, once after the last use. The written flag makes the
// repeated calls from Render cheap while a signal stays unused.
void ZephonEngine::ClearSignal(EngineSignalSlot& s)
{
    if (!s.written)
        return;
    s.written = 0;
    for (int32_t v = 0; v < kVoices; ++v)
        if (s.buffers[v])
            std::memset(s.buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
}

// Turns a note number into the two pitch signals and refreshes the velocity signal. Note 60 is
// zero; note 72 gives 1.0 for the filter and 0.25 for the oscillators, which is one unit per
// octave and a quarter of that. Render calls it every block for sounding voices, and so bend,
// vibrato and glide reach the modules.
void ZephonEngine::SetVoicePitch(float x, int32_t voice)
{
    float b = bendRange * bend + x;
    if (inputs[kInVibrato][voice]) {
        const SignalPort* p = Reader(inputs[kInVibrato], voice);
        if (!p->data)
            return;
        // Reads one sample, so vibrato moves in steps of a block. At depth 1 a modulation value of
        // 1 raises the pitch by 8 semitones.
        b += vibratoDepth * p->data[0] * 8.0f;
    }
    WriteConstant(signals[kSigPitchOsc], voice, (b - 60.0f) * 0.25f * kPitchScale);
    WriteConstant(signals[kSigPitchFilter], voice, (b - 60.0f) * 1.0f * kPitchScale);
    WriteConstant(signals[kSigVelocity], voice, voices[voice].velocity);
}

// Works out the gate and trigger of one voice from its key state, the latch and the repeat input.
// In repeatMode 1 the gate copies the repeat input and ignores the key; in mode 2 the repeat input
// chops the key's gate; otherwise the gate follows the key. It has to run before the envelopes are
// processed, since they act on these signals.
void ZephonEngine::RenderVoiceGate(int32_t i)
{
    EngineVoice& voice = voices[i];
    int32_t latch = hold ? 1 : 0;
    // A patched latch cable takes the place of the hold switch, even when its value is low.
    if (inputs[kInLatch][i]) {
        const SignalPort* p = Reader(inputs[kInLatch], i);
        latch = (p && p->data && p->data[0] > 0.4f) ? 1 : 0;
    }
    const SignalPort* repeat = inputs[kInRepeat][0];
    const float K = repeat && repeat->data ? repeat->data[0] : 0.0f;
    EngineSignalSlot& gateSignal = signals[kSigGate];
    EngineSignalSlot& triggerSignal = signals[kSigTrigger];
    float* gate = gateSignal.ports[i].data;
    float* trigger = triggerSignal.ports[i].data;
    if (!gate || !trigger)
        return;
    // The buffers still hold the previous block at this point, so their first samples tell what
    // the gate and trigger did last. Read them before either write below.
    const float previousGate = gate[0];
    const float previousTrigger = trigger[0];
    auto writeTrigger = [&](bool pulse) {
        Tessaly::MoveHistory(trigger, history, block);
        // The pulse covers the first ten samples of the block and the rest is zero.
        for (int32_t j = 0; j < block; ++j)
            trigger[j] = pulse && j < 10 ? 1.0f : 0.0f;
        triggerSignal.written = 1;
    };
    auto writeGate = [&](float g) {
        Tessaly::MoveHistory(gate, history, block);
        for (int32_t j = 0; j < block; ++j)
            gate[j] = g;
        gateSignal.written = 1;
    };
    if (repeatMode == 1) {
        if (!repeat)
            return;
        if (K == previousGate) {
            writeTrigger(false);
            return;
        }
        writeGate(K);
        writeTrigger(K != 0.0f && previousTrigger == 0.0f);
        return;
    }
    if (repeatMode == 2 && !repeat)
        return;
    int32_t k = voice.keyState;
    int32_t next;
    // A retrigger: the gate is forced low for this block and the key state goes to 1, so the next
    // block raises the gate and fires the trigger.
    if (k == 2) {
        voice.keyState = 1;
        next = 0;
    } else if (repeatMode == 2) {
        // With the latch on and no key down, the repeat input can open the gate alone. Otherwise a
        // high repeat input lets the key's own state through.
        if (latch && k == 0)
            next = K > 0.1f ? 1 : 0;
        else
            next = K > 0.1f ? k : 0;
    } else {
        next = k;
        // The latch holds a gate that was already open; it does not open a closed one.
        if (latch && previousGate > 0.1f)
            next = 1;
    }
    const int32_t was = previousGate > 0.1f ? 1 : 0;
    // No edge, so the gate samples already have the right level. The trigger is still written,
    // because a pulse from the previous block would otherwise stay in the buffer and repeat.
    if ((next != 0) == (was != 0)) {
        writeTrigger(false);
        return;
    }
    writeGate(next ? 1.0f : 0.0f);
    writeTrigger(next == 1 && !(previousTrigger > 0.1f));
}

// Changes the number of active voices in every module at once, so that they agree on which voice
// numbers are live. Voices above the new count are silenced and their VCA output is zeroed, as
// they are no longer rendered and a port could still read their last block.
void ZephonEngine::SetVoiceCount(int32_t count)
{
    count = Clamp(count, 1, kVoices);
    voiceCount = count;
    OscillatorCommand o;
    o.voiceCount = count;
    for (Oscillator& osc : modules.oscillators)
        osc.Command(o, kOscVoiceCount);
    FilterParams p;
    p.voiceCount = count;
    modules.filter.SetParams(p, kFilterVoiceCount);
    modules.envelopeSetup.voiceCount = count;
    modules.envelope1.SetVoiceCount(count);
    modules.envelope2.SetVoiceCount(count);
    Vca& vca = modules.vca;
    vca.voiceCount = count;
    for (int32_t v = count; v < kVoices; ++v) {
        vca.gateState[v] = Tessaly::kGateSilent;
        vca.written[v] = 0;
        if (vca.buffers[v])
            std::memset(vca.buffers[v], 0, sizeof(float) * static_cast<size_t>(vca.length));
        voices[v].state = Tessaly::kGateSilent;
    }
    // Keeps the rotation inside the new range, so the next search in NoteOnEvent begins from a
    // voice that exists.
    if (rotation >= count)
        rotation = 0;
    if (hooks)
        hooks->SetVoiceCount(count);
}

// ---- Rate, reset, panic ------------------------------------------------------

void ZephonEngine::SetSampleRate(float rate)
{
    // A missing or unusable rate is taken as 44.1 kHz.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        rate = 44100.0f;
    // The rate the engine already runs at changes nothing: a host that sets
    // it again when it re-activates the engine hears the voices, the
    // oscillators' phases, the clocks and the modulation run on as a render
    // without the re-activation plays them.
    if (initialised && rated && rate == sampleRate)
        return;
    sampleRate = rate;
    samplesPerMs = rate * 0.001f;
    inverseRate = 1.0f / rate;
    dcPole = std::pow(10.0f, -16.0f / rate);
    dcOneMinusPole = 1.0f - dcPole;
    // Before Init only the rate figures are stored, and Init sets them back to 44.1 kHz. A rate
    // therefore has to be sent after Init to last.
    if (!initialised)
        return;
    OscillatorCommand o;
    o.gateState = Tessaly::kGateSilent;
    FilterParams p;
    p.gateState = Tessaly::kGateSilent;
    // Every voice is stopped and the modules run one block in that silent state before they are
    // given the new rate below. Notes are not released here, and held keys keep their entries.
    for (int32_t v = 0; v < kVoices; ++v) {
        modules.envelope1.StopVoice(v);
        modules.envelope2.StopVoice(v);
        voices[v].state = Tessaly::kGateSilent;
        o.voice = p.voice = v;
        for (Oscillator& osc : modules.oscillators)
            osc.Command(o, kOscGate);
        modules.filter.SetParams(p, kFilterGate);
        modules.vca.gateState[v] = Tessaly::kGateSilent;
        if (hooks)
            hooks->SetVoiceState(v, Tessaly::kGateSilent);
    }
    modules.envelope1.ProcessBlock();
    modules.envelope2.ProcessBlock();
    for (Oscillator& osc : modules.oscillators)
        osc.ProcessBlock();
    modules.filter.ProcessBlock();
    modules.vca.ProcessBlock();
    modules.SetSampleRate(rate);
    if (hooks)
        hooks->SetSampleRate(rate);
    c10 = Coefficient(samplesPerMs, 10.0f);
    c3 = Coefficient(samplesPerMs, 3.0f);
    c1 = Coefficient(samplesPerMs, 1.0f);
    blocksPer200Ms = static_cast<int32_t>(samplesPerMs / static_cast<float>(block) * 200.0f);
    rated = 1;
}

// Clears audio, signals and envelopes but keeps cables, settings and held keys. The zeroed gate
// buffers matter: a voice whose key is still down finds a low previous gate in the next block, so
// it opens again with a new trigger.
void ZephonEngine::Reset()
{
    if (!initialised)
        return;
    for (Oscillator& osc : modules.oscillators)
        osc.Clear();
    modules.filter.Clear();
    Vca& vca = modules.vca;
    for (int32_t v = 0; v < kVoices; ++v)
        if (vca.buffers[v])
            std::memset(vca.buffers[v], 0, sizeof(float) * static_cast<size_t>(vca.length));
    for (int32_t v = 0; v < kVoices; ++v) {
        modules.envelope1.StopVoice(v);
        modules.envelope2.StopVoice(v);
        for (int32_t n : kPerVoiceSignals)
            if (signals[n].buffers[v])
                std::memset(signals[n].buffers[v], 0, sizeof(float) * static_cast<size_t>(length));
    }
    for (int32_t n : kSharedSignals)
        if (signals[n].buffers[0])
            std::memset(signals[n].buffers[0], 0, sizeof(float) * static_cast<size_t>(length));
    dcState = 0.0f;
    if (hooks)
        hooks->Reset();
}

// Queues the release of all keys and then clears the sound. Render empties the ring before it
// computes gates, so the voices that Reset stopped do not start again from keys still held.
void ZephonEngine::Panic()
{
    ZephonCommand off;
    off.mode = kNoteOff;
    off.key = -1;
    HandleMessage(off, kCmdNote);
    Reset();
}

// ---- Block render ------------------------------------------------------------

void ZephonEngine::Render(const float* external, float* left, float* right)
{
    if (!initialised)
        return;
    const int32_t N = block;
    const int32_t n = voiceCount;

    // Note events.
    int32_t entry = 0, velocity = 0;
    // All waiting events take effect at the start of the block, in the order they were queued.
    while (ring.Pop(entry, velocity)) {
        if (entry < 1) {
            NoteOffEvent(entry == -1 ? -1 : -entry);
        } else {
            const int32_t previous = capturedNote;
            // Notes within 200 ms count as one group, and only the first of them is captured. If
            // 60 is played, 64 follows after 100 ms and 67 a second later, both 64 and 67 glide
            // from 60, and then 67 becomes the captured note.
            if (blocksSinceCapture > blocksPer200Ms) {
                capturedNote = entry;
                blocksSinceCapture = 0;
            }
            NoteOnEvent(entry, velocity, previous);
        }
    }
    ++blocksSinceCapture;

    // Bend, wheel and hold.
    bend = Smooth(bend, bendTarget, c1);
    const int32_t oscUsed[3] = {modules.oscillators[0].inUse, modules.oscillators[1].inUse,
                                modules.oscillators[2].inUse};
    const int32_t filterUsed = modules.filter.inUse;
    const int32_t vcaUsed = modules.vca.inUse;
    if (signals[kSigPitchBend].uses > 0)
        WriteConstant(signals[kSigPitchBend], 0, bend);
    else
        ClearSignal(signals[kSigPitchBend]);
    if (signals[kSigModWheel].uses > 0) {
        EngineSignalSlot& s = signals[kSigModWheel];
        float* d = s.ports[0].data;
        Tessaly::MoveHistory(d, history, N);
        for (int32_t j = 0; j < N; ++j)
            d[j] = wheel = Smooth(wheel, wheelTarget, c3);
        s.written = 1;
    } else {
        // Runs once, when the last cable has gone, so a cable made later starts the wheel from
        // zero and ramps up to its setting.
        if (signals[kSigModWheel].written)
            wheel = 0.0f;
        ClearSignal(signals[kSigModWheel]);
    }
    if (signals[kSigHold].uses > 0)
        WriteConstant(signals[kSigHold], 0, hold ? 1.0f : 0.0f);
    else
        ClearSignal(signals[kSigHold]);

    // Keyboard gates, controls and envelopes.
    for (int32_t i = 0; i < n; ++i)
        RenderVoiceGate(i);
    if (hooks)
        hooks->RenderControls();
    modules.envelope1.ProcessBlock();
    modules.envelope2.ProcessBlock();

    // External input.
    {
        EngineSignalSlot& s = signals[kSigExternal];
        if (s.uses > 0 && external) {
            float* d = s.ports[0].data;
            Tessaly::MoveHistory(d, history, N);
            for (int32_t j = 0; j < N; ++j)
                d[j] = external[j] * externalAmount;
            s.written = 1;
            // The indicator looks at the first sample of the block and uses two limits: it lights
            // above 0.1, goes out below 0.01 and keeps its state in between, which stops it
            // flickering near one level.
            const float first = std::fabs(d[0]);
            if (first > 0.1f)
                externalIndicator = 1;
            else if (first < 0.01f)
                externalIndicator = 0;
        } else if (s.written) {
            ClearSignal(s);
            externalIndicator = 0;
        }
    }

    // Voice states and the note-dependent settings.
    for (int32_t i = 0; i < n; ++i) {
        EngineVoice& voice = voices[i];
        const int32_t R = modules.envelope1.inUse ? modules.envelope1.state[i] : kEnvIdle;
        const int32_t S = modules.envelope2.inUse ? modules.envelope2.state[i] : kEnvIdle;
        // Voice 0 always runs, and the first eight voices do so while the first mixer channel is
        // turned up. Audio that is patched past the envelopes is thus still rendered with no key
        // down.
        const int32_t keep = (i == 0 || (i < 8 && mixAmount1 != 0.0f)) ? 1 : 0;
        const bool wasSounding = voice.state == Tessaly::kGateSounding;
        const bool sounds = !IsIdle(S) || !IsIdle(R) || keep;
        if (!sounds) {
            // Pressure is dropped when the voice goes silent, or the next note on it would begin
            // with the old one.
            voice.aftertouch = voice.aftertouchTarget = 0.0f;
            voice.state = Tessaly::kGateSilent;
            // On the block where a voice falls silent the code goes on to tell the modules; later
            // silent blocks stop here and cost nothing more.
            if (!wasSounding)
                continue;
        } else {
            voice.state = Tessaly::kGateSounding;
        }
        const int32_t state = voice.state;
        OscillatorCommand o;
        o.voice = i;
        o.gateState = state;
        FilterParams fp;
        fp.voice = i;
        fp.gateState = state;
        if (vcaUsed)
            modules.vca.gateState[Clamp(i, 0, modules.vca.voiceCount - 1)] = state;
        if (hooks)
            hooks->SetVoiceState(i, state);
        if (filterUsed)
            modules.filter.SetParams(fp, kFilterGate);
        for (int32_t k = 0; k < 3; ++k)
            if (oscUsed[k])
                modules.oscillators[k].Command(o, kOscGate);
        if (!sounds)
            continue;

        EngineSignalSlot& touch = signals[kSigAftertouch];
        if (touch.uses > 0) {
            float* d = touch.ports[i].data;
            Tessaly::MoveHistory(d, history, N);
            for (int32_t j = 0; j < N; ++j)
                d[j] = voice.aftertouch = Smooth(voice.aftertouch, voice.aftertouchTarget, c10);
            touch.written = 1;
        } else if (touch.written) {
            ClearSignal(touch);
            for (EngineVoice& v : voices)
                v.aftertouch = 0.0f;
        }

        // A portamento cable overrides both switches. Without a cable, the portamento switch turns
        // glide on, and otherwise the manual setting decides.
        if (inputs[kInPortamento][i]) {
            const SignalPort* p = Reader(inputs[kInPortamento], i);
            if (p && p->data)
                glide = p->data[0] > 0.4f ? 1 : 0;
        } else {
            glide = portamentoOn ? 1 : manualPortamento;
        }
        // Released voices have a negative note, so their pitch stays where it was while the
        // release fades out.
        if (voice.note > 0) {
            const float target = static_cast<float>(voice.note);
            // Moves by a fixed step and stops at the target instead of overshooting. From 60 to 64
            // with a step of 1.5 the pitch goes 61.5, 63, 64.
            if (glideStep != 1.0f && glide) {
                if (voice.pitch < target)
                    voice.pitch = voice.pitch + glideStep > target ? target : voice.pitch + glideStep;
                else if (voice.pitch > target)
                    voice.pitch = voice.pitch - glideStep < target ? target : voice.pitch - glideStep;
            } else {
                voice.pitch = target;
            }
        }
        SetVoicePitch(voice.pitch, i);

        if (filterUsed) {
            fp.resonance = resonance;
            fp.type = filterType;
            fp.spare = filterSpare;
            fp.notchRatio = notchRatio;
            // Master tune and voice detune scale the cutoff as they scale the oscillators below,
            // so the filter keeps its relation to the pitch.
            fp.cutoff = masterTune * cutoff * voice.detune;
            modules.filter.SetParams(fp, kFilterVoice);
        }
        for (int32_t k = 0; k < 3; ++k) {
            if (!oscUsed[k])
                continue;
            o.frequency = voice.detune * oscFrequency[k] * masterTune;
            o.width = oscWidth[k];
            o.syncMode = oscSync[k];
            o.lfo = oscLfo[k];
            modules.oscillators[k].Command(o, kOscVoiceSettings);
        }
    }

    // Modules.
    for (int32_t i = 0; i < kVoices; ++i)
        modules.filter.leaveOut[i] =
            quietMode && i < n && voices[i].state == Tessaly::kGateSounding && VoiceRests(i) ? 1 : 0;
    if (hooks)
        hooks->RenderCurves();
    // Oscillators, filter, hook modules and VCA run in this order, so a signal travels the usual
    // path within one block. A cable that runs the other way finds the samples of the previous
    // block.
    for (Oscillator& osc : modules.oscillators)
        osc.ProcessBlock();
    modules.filter.ProcessBlock();
    if (hooks)
        hooks->RenderModules();
    modules.vca.ProcessBlock();

    // Mixer-channel signals.
    for (int32_t c = 0; c < 2; ++c) {
        // A mixer channel as a patchable source. It is written after the modules have run, so a
        // module that reads it hears it one block late. The gain is the one the mix stage below
        // left at the end of the previous block.
        EngineSignalSlot& s = signals[c == 0 ? kSigMixer1 : kSigMixer2];
        const SignalPort* const* in = inputs[c == 0 ? kInAudio1 : kInAudio2];
        if (s.uses <= 0 || !in[0]) {
            ClearSignal(s);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (voices[i].state != Tessaly::kGateSounding || !in[i])
                continue;
            const SignalPort* p = Reader(in, i);
            if (!p->data)
                return;
            const float g = c == 0 ? voices[i].mixGain1 : voices[i].mixGain2;
            float* d = s.ports[i].data;
            Tessaly::MoveHistory(d, history, N);
            for (int32_t j = 0; j < N; ++j)
                d[j] = g * Tessaly::FrameValue(p, j);
            s.written = 1;
        }
    }

    // Mono bus: the reference tone, then the voices.
    std::memset(bus, 0, sizeof(float) * static_cast<size_t>(N));
    if (a440 == 1) {
        // Table steps per sample for 440 Hz in a cycle of 8192 entries, about 81.7 at 44.1 kHz.
        // The tone overwrites the cleared bus, so it has to come before the voices, which add to
        // it.
        const float step = 8192.0f * inverseRate * 440.0f;
        for (int32_t j = 0; j < N; ++j) {
            a440Phase += step;
            // The wrap happens above 8191, so the phase can fall between -1 and 0. A phase of
            // 8191.5 becomes -0.5; the cast gives entry 0 and u is -0.5, which extends the line
            // between entries 0 and 1 backward. The index never goes negative.
            while (a440Phase > 8191.0f)
                a440Phase -= 8192.0f;
            const int32_t k = static_cast<int32_t>(a440Phase);
            const float u = a440Phase - static_cast<float>(k);
            bus[j] = 0.25f * (tables.sine[k] + u * (tables.sine[k + 1] - tables.sine[k]));
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        EngineVoice& voice = voices[i];
        if (voice.state != Tessaly::kGateSounding)
            continue;
        // A cable into the pan input replaces both mixer channels for this voice and is added
        // without a mixer gain.
        if (inputs[kInPan][i]) {
            const SignalPort* p = Reader(inputs[kInPan], i);
            if (!p->data)
                return;
            for (int32_t j = 0; j < N; ++j)
                bus[j] = Flush(bus[j] + Tessaly::FrameValue(p, j));
            continue;
        }
        const SignalPort* in1 = inputs[kInAudio1][i] ? Reader(inputs[kInAudio1], i) : nullptr;
        const SignalPort* in2 = inputs[kInAudio2][i] ? Reader(inputs[kInAudio2], i) : nullptr;
        if ((in1 && !in1->data) || (in2 && !in2->data))
            return;
        // A channel turned down to zero stays in use until its gain has come within 1e-4 of zero,
        // so that a fade can finish.
        const bool use1 = in1 && (mixAmount1 != 0.0f || std::fabs(voice.mixGain1 - mixAmount1) > 1e-4f);
        const bool use2 = in2 && (mixAmount2 != 0.0f || std::fabs(voice.mixGain2 - mixAmount2) > 1e-4f);
        if (use1 && use2) {
            // Both gains are ramped together while either is still moving. Once both are close,
            // they are set exactly to their targets and the cheaper loop runs.
            if (std::fabs(voice.mixGain1 - mixAmount1) > 1e-4f || std::fabs(voice.mixGain2 - mixAmount2) > 1e-4f) {
                for (int32_t j = 0; j < N; ++j) {
                    voice.mixGain1 = Smooth(voice.mixGain1, mixAmount1, c10);
                    voice.mixGain2 = Smooth(voice.mixGain2, mixAmount2, c10);
                    bus[j] +=
                        voice.mixGain1 * Tessaly::FrameValue(in1, j) + voice.mixGain2 * Tessaly::FrameValue(in2, j);
                }
            } else {
                voice.mixGain1 = mixAmount1;
                voice.mixGain2 = mixAmount2;
                for (int32_t j = 0; j < N; ++j)
                    bus[j] += mixAmount1 * Tessaly::FrameValue(in1, j) + mixAmount2 * Tessaly::FrameValue(in2, j);
            }
        } else if (use1 || use2) {
            // With a single channel in play its gain takes the setting at once, without a ramp.
            const SignalPort* p = use1 ? in1 : in2;
            const float a = use1 ? mixAmount1 : mixAmount2;
            (use1 ? voice.mixGain1 : voice.mixGain2) = a;
            for (int32_t j = 0; j < N; ++j)
                bus[j] += a * Tessaly::FrameValue(p, j);
        }
    }

    // DC blocker.
    for (int32_t j = 0; j < N; ++j) {
        // The state is a low-pass of the bus with a gain of 1 at zero frequency, and subtracting
        // it leaves a high-pass. A constant input of 1 drives the state to 1 and the output to 0.
        // The state carries over from block to block.
        dcState = Flush(bus[j] * dcOneMinusPole + dcPole * dcState);
        bus[j] = Flush(bus[j] - dcState);
    }

    // Reverb send.
    if (hooks && (reverbLeft != 0.0f || reverbRight != 0.0f)) {
        // A cable into the reverb input replaces the mono bus as the send; only the slot of voice
        // 0 is used. Its samples are copied into a plain array because the hooks take samples, not
        // a port.
        const SignalPort* r = inputs[kInReverb][0];
        if (r) {
            if (!r->data)
                return;
            for (int32_t j = 0; j < N; ++j)
                reverbCopy[j] = Tessaly::FrameValue(r, j);
            hooks->ReverbInput(reverbCopy);
        } else {
            hooks->ReverbInput(bus);
        }
    }

    // Pan.
    float tr = pan, tl = 1.0f - pan;
    if (delayOn) {
        tr *= delayDry;
        tl *= delayDry;
    }
    if (chorusOn) {
        tr *= chorusDry;
        tl *= chorusDry;
    }
    if (Quiet(bus, N)) {
        leftGain = tl;
        rightGain = tr;
    }
    if (std::fabs(leftGain - tl) > 1e-4f || std::fabs(rightGain - tr) > 1e-4f) {
        for (int32_t j = 0; j < N; ++j) {
            leftGain = Smooth(leftGain, tl, c10);
            rightGain = Smooth(rightGain, tr, c10);
            left[j] = bus[j] * leftGain;
            right[j] = bus[j] * rightGain;
        }
    } else {
        leftGain = tl;
        rightGain = tr;
        for (int32_t j = 0; j < N; ++j) {
            left[j] = bus[j] * tl;
            right[j] = bus[j] * tr;
        }
    }

    // Output overrides: the sum of the sounding voices' inputs. A shared
    // source is one signal for every voice and is taken once.
    for (int32_t side = 0; side < 2; ++side) {
        const SignalPort* const* in = inputs[side == 0 ? kInLeft : kInRight];
        // Without a cable on voice 0 this side keeps the panned bus. With one, voice 0 overwrites
        // the side and the other sounding voices add to it, so the two sides can be replaced
        // independently.
        if (!in[0])
            continue;
        float* out = side == 0 ? left : right;
        const bool shared = in[0]->shared != 0;
        for (int32_t i = 0; i < n; ++i) {
            if (!in[i] || (i > 0 && (shared || voices[i].state != Tessaly::kGateSounding)))
                continue;
            const SignalPort* p = Reader(in, i);
            if (!p->data)
                return;
            for (int32_t j = 0; j < N; ++j)
                out[j] = i == 0 ? Tessaly::FrameValue(p, j) : Flush(out[j] + Tessaly::FrameValue(p, j));
        }
    }

    // Reverb returns, chorus and delay.
    if (hooks) {
        // The effects come after the overrides, so they are added to whatever the sides hold by
        // then. They get the mono bus as well, which has not been panned or dimmed.
        hooks->ReverbReturn(left, right, reverbLeft, reverbRight);
        if (chorusOn || delayOn)
            hooks->Effects(bus, left, right, chorusOn, delayOn);
    }

    // Output signals, before the master gain.
    for (int32_t side = 0; side < 2; ++side) {
        EngineSignalSlot& s = signals[side == 0 ? kSigLeft : kSigRight];
        if (s.uses > 0) {
            float* d = s.ports[0].data;
            Tessaly::MoveHistory(d, history, N);
            std::memcpy(d, side == 0 ? left : right, sizeof(float) * static_cast<size_t>(N));
            s.written = 1;
        } else {
            ClearSignal(s);
        }
    }

    // Master gain.
    if (Quiet(left, N) && Quiet(right, N))
        masterGain = masterGainTarget;
    // The ramp runs per sample while the gain is more than 1e-4 away. Closer than that it snaps to
    // the target, so a target of zero ends in the exact silence written below.
    if (std::fabs(masterGain - masterGainTarget) > 1e-4f) {
        for (int32_t j = 0; j < N; ++j) {
            masterGain = Smooth(masterGain, masterGainTarget, c10);
            left[j] = (left[j] * masterGain + 1e-25f) - 1e-25f;
            right[j] = (right[j] * masterGain + 1e-25f) - 1e-25f;
        }
    } else {
        masterGain = masterGainTarget;
        if (masterGainTarget == 0.0f) {
            std::memset(left, 0, sizeof(float) * static_cast<size_t>(N));
            std::memset(right, 0, sizeof(float) * static_cast<size_t>(N));
        } else {
            for (int32_t j = 0; j < N; ++j) {
                left[j] *= masterGainTarget;
                right[j] *= masterGainTarget;
            }
        }
    }

    // The released mark lives until the end of the block, so a note that starts in the same batch
    // of events as its voice's release still finds it in StartVoice.
    for (int32_t i = 0; i < n; ++i)
        voices[i].released = 0;
}

// ---- Default parameter block -------------------------------------------------

namespace {

// One run of equal values: count floats in a row, from a byte offset. The run at 36 with count 3
// fills bytes 36 to 47.
struct DefaultRun {
    int32_t offset, count;
    float value;
};

// The default of every stored parameter, by its offset in the block. The
// saw-inversion switches and the three reserved floats (1024-1055) keep
// whatever they hold.
constexpr DefaultRun kDefaults[] = {
    {36, 3, 0.5f},    {48, 1, 1.0f},   {52, 4, 0.0f},    {68, 1, 0.5f},      {72, 1, 0.0f},    {76, 5, -1.0f},
    {96, 3, 0.5f},    {108, 5, 0.0f},  {128, 1, 0.5f},   {132, 1, 0.0f},     {136, 5, -1.0f},  {156, 3, 0.5f},
    {168, 5, 0.0f},   {188, 1, 0.5f},  {192, 1, 0.0f},   {196, 5, -1.0f},    {216, 4, 0.5f},   {232, 1, 0.0f},
    {236, 1, 1.0f},   {240, 6, 0.0f},  {264, 1, 0.0f},   {268, 8, -1.0f},    {300, 2, 0.0f},   {308, 1, 1.0f},
    {312, 3, 0.0f},   {324, 2, 0.0f},  {332, 2, -1.0f},  {340, 1, 1.0f},     {344, 2, 0.0f},   {352, 1, 1.0f},
    {356, 4, -1.0f},  {372, 1, 0.0f},  {376, 1, 1.0f},   {380, 1, 0.0f},     {384, 1, 1.0f},   {388, 1, 0.5f},
    {392, 5, -1.0f},  {412, 2, 0.0f},  {420, 1, -1.0f},  {424, 1, 0.0f},     {428, 1, -1.0f},  {432, 2, 0.0f},
    {440, 2, 0.0f},   {448, 2, -1.0f}, {456, 3, 0.0f},   {468, 1, 0.5f},     {472, 1, 0.0f},   {476, 5, -1.0f},
    {496, 1, 0.0f},   {500, 2, 0.5f},  {508, 5, 0.0f},   {528, 7, 0.0f},     {556, 12, -1.0f}, {604, 16, 0.5f},
    {668, 4, 0.0f},   {684, 4, -1.0f}, {700, 3, 0.5f},   {712, 1, 0.0f},     {716, 1, 0.5f},   {720, 2, -1.0f},
    {728, 2, 0.5f},   {736, 1, 0.0f},  {740, 1, 0.0f},   {744, 2, 0.5f},     {752, 2, 0.5f},   {760, 1, 0.0f},
    {764, 1, 0.0f},   {768, 1, 0.0f},  {772, 16, 0.5f},  {836, 2, 0.0f},     {844, 16, 0.0f},  {908, 1, 0.0f},
    {912, 1, 0.5f},   {916, 1, 0.0f},  {920, 1, 1.0f},   {924, 1, 0.5f},     {928, 4, 0.0f},   {944, 1, 1.0f},
    {948, 10, -1.0f}, {988, 1, 0.0f},  {992, 1, 1.0f},   {996, 1, 0.09375f}, {1000, 1, 0.0f},  {1004, 1, 0.5f},
    {1008, 3, 0.0f},  {1020, 1, 0.0f}, {1036, 2, -1.0f}, {1056, 1, 0.5f},    {1060, 1, 0.0f},  {1064, 1, 0.0f},
    {1068, 1, 0.0f},  {1072, 2, 0.5f}, {1080, 1, 0.5f},  {1084, 1, 0.0f},
};

constexpr char kVersionTag[] = "Zephonv2 V2.0";
constexpr char kPresetName[] = "defaut";
// The curve area ends at byte 5168, below the name at 5232. The bytes between them are not written
// by DefaultState.
constexpr std::size_t kCurvesOffset = 1088;
constexpr std::size_t kCurvesSize = 4 * 1020;
constexpr std::size_t kNameOffset = 5232;

} // namespace

// Fills a caller's byte block, which must hold at least 5239 bytes: the name begins at 5232 and
// takes seven with its closing zero. Here block is the parameter and hides the member of the same
// name. Bytes not covered by a run, the curves or the two texts keep their old contents, so a
// caller who needs fixed values there must set them first.
void ZephonEngine::DefaultState(unsigned char* block)
{
    if (!block)
        return;
    const float one = 1.0f;
    // Floats are copied with memcpy because the block is a plain byte array and need not be
    // aligned for float access.
    std::memcpy(block, &one, sizeof(float));
    // The size includes the closing zero, so the tag takes bytes 4 to 17 and ends before the first
    // run at 36.
    std::memcpy(block + 4, kVersionTag, sizeof(kVersionTag));
    for (const DefaultRun& r : kDefaults)
        for (int32_t i = 0; i < r.count; ++i)
            std::memcpy(block + r.offset + 4 * i, &r.value, sizeof(float));
    std::memset(block + kCurvesOffset, 0, kCurvesSize);
    std::memcpy(block + kNameOffset, kPresetName, sizeof(kPresetName));
}

} // namespace Norvane::Zephon
