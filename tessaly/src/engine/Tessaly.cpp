/*
 * Runs the whole synthesizer block by block. HandleMessage changes targets, settings and routing
 * at once, while notes wait in a ring until the next block drains it. RenderBlock then steps the
 * arpeggiator and controllers, hands each working lane its pitch, gate and cutoff, and runs the
 * modules in the order of the signal, ending in chorus and delay. The array assigned ties the note
 * code together: a positive entry is the note a lane plays, a negative one marks a free lane and
 * the note it had last. After two quiet blocks Resting can allow Skip in place of Render, and
 * CatchUp plays any blocks owed before something changes. Init has to succeed before any of this
 * does work.
 */
#include "engine/Tessaly.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace Norvane::Tessaly {

namespace {

// Depth at each tenth of the control's travel, joined by straight lines in SetModulationDepth. A
// control at 0.45 lies halfway between 0.05 and 0.1 and gives 0.075, so the lower half of the
// travel stays fine.
constexpr float kDepthCurve[11] = {0.0f, 0.001f, 0.003f, 0.005f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 1.0f};
// First index of voicePorts and voiceBuffers; the next line does the same for controllerPorts.
constexpr int32_t kVelocityPort = 0, kPressurePort = 1, kKeyboardPort = 2, kGatePort = 3;
constexpr int32_t kWheelPort = 0, kBendPort = 1, kPedalPort = 2;

// The share of the remaining distance covered in one step. With 44.1 samples per millisecond and 3
// ms it is 1 - exp(-1 / 132.3), about 0.0075. A result of 1 means the target is reached at once,
// which the glide code uses as its sign for no glide.
float Coefficient(float samplesPerMs, float ms)
{
    return 1.0f - std::exp(-1.0f / (ms * samplesPerMs));
}

float FlushTiny(float x)
{
    // The limit lies just above the smallest normal float, so a value gliding towards 0 ends at a
    // true 0 instead of lingering in the slow denormal range.
    return std::fabs(x) < 1e-37f ? 0.0f : x;
}

uint32_t ClockMs()
{
    using namespace std::chrono;
    // The cut to 32 bits wraps after about 49.7 days, which does not matter here because the value
    // only seeds random numbers.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// ---- construction -------------------------------------------------------------

CTessaly::CTessaly()
{
    // The destructor does not run for an object whose constructor throws, so the handler deletes
    // what was made so far. The notifications array is the last allocation and therefore needs no
    // delete there.
    try {
        for (int32_t k = 0; k < kRecorders; ++k) {
            recorders[k] = new MotionRecorder(k);
            recorders[k]->engine = this;
            recorders[k]->index = recorders[k]->slot = k;
        }
        for (int32_t v = 0; v < kVoices; ++v) {
            spread[v] = random1[v] = random2[v] = 0.0f;
            SignalPort* ports[3] = {&spreadPorts[v], &random1Ports[v], &random2Ports[v]};
            float* values[3] = {&spread[v], &random1[v], &random2[v]};
            for (int32_t k = 0; k < 3; ++k) {
                *ports[k] = SignalPort{};
                // A constant port is read at element 0 for the whole block, so pointing it at the
                // member makes a plain write to spread, random1 or random2 visible to whoever
                // holds the port. The ports point into this object, so it must stay where it is in
                // memory.
                ports[k]->constant = 1;
                ports[k]->data = values[k];
                ports[k]->block = kBlock;
            }
        }
        seeds[0] = ClockMs();
        seeds[1] = ClockMs();
        formant = new FormantFilter;
        notifications = new float[16]();
    } catch (...) {
        for (MotionRecorder*& r : recorders) {
            delete r;
            r = nullptr;
        }
        delete formant;
        formant = nullptr;
        throw;
    }
}

CTessaly::~CTessaly()
{
    for (MotionRecorder*& r : recorders) {
        delete r;
        r = nullptr;
    }
    delete formant;
    formant = nullptr;
    delete[] notifications;
    notifications = nullptr;
    Free();
}

void CTessaly::NotifyRecordStart(int32_t recorder)
{
    queue.Post(0, recorder, 0, 0);
}

void CTessaly::NotifyRecordEnd(int32_t recorder, int32_t parameterId, int32_t slot, float endPoint)
{
    // Slots 0 to 13 have a place in the sixteen floats, at slot + 2. The end point is stored
    // before the message is posted, so whoever handles the message finds it there.
    if (notifications && slot >= 0 && slot + 2 < 16)
        notifications[slot + 2] = endPoint;
    queue.Post(1, recorder, parameterId, 0);
}

void CTessaly::SetRecorderDivision(int32_t recorder, float division)
{
    if (recorder >= 0 && recorder < kRecorders && recorders[recorder])
        recorders[recorder]->division = division;
}

void CTessaly::SetRecorderBuffers(int32_t recorder, float* curve, float* second)
{
    if (recorder < 0 || recorder >= kRecorders)
        return;
    // The pointers are kept without a copy. Each full block hands the first one to the recorder
    // again, so the memory has to stay valid until another pointer replaces it.
    recorderBuffers[2 * recorder] = curve;
    recorderBuffers[2 * recorder + 1] = second;
}

// ---- initialisation --------------------------------------------------------------

int32_t CTessaly::Init(EngineCommand& record)
{
    samplesPerMs = 44.1f;
    sampleRate = 44100.0f;
    inverseRate = 1.0f / sampleRate;
    (void)record.voiceCount;
    voiceCount = kVoices;
    // Source 0 is a real source, so free places must read -1 before the first Connect; zeroed
    // places would look taken.
    for (auto& destination : routing)
        for (auto& voice : destination)
            for (int32_t& place : voice)
                place = -1;

    semitones = new (std::nothrow) float[241];
    if (!semitones) {
        Free();
        return 1;
    }
    {
        const double step = std::pow(2.0, 1.0 / 12.0);
        for (int32_t i = 0; i < 241; ++i)
            semitones[i] = static_cast<float>(std::pow(step, static_cast<double>(i - 120)));
        // The powers build on a rounded twelfth root and can miss exact octaves by a hair, so
        // unison, one octave up and the lowest entry, ten octaves down, are written exactly.
        semitones[120] = 1.0f;
        semitones[132] = 2.0f;
        semitones[0] = static_cast<float>(1.0 / 1024.0);
    }
    tangents = new (std::nothrow) float[8192];
    sines = new (std::nothrow) float[8193];
    if (!tangents || !sines) {
        Free();
        return 1;
    }
    for (int32_t i = 0; i < 8192; ++i) {
        // The last index, 8191, stops one step short of pi/2, where the tangent is still finite at
        // about 5215.
        tangents[i] = static_cast<float>(std::tan(i * (M_PI / 2.0) / 8192.0));
        sines[i] = static_cast<float>(std::sin(i * 2.0 * M_PI / 8192.0));
    }
    // The extra entry repeats the first, so interpolation can read k + 1 at k = 8191 without
    // wrapping.
    sines[8192] = sines[0];

    oscillatorRecord = OscillatorCommand{};
    oscillatorRecord.sineLength = 8192;
    oscillatorRecord.sineTable = sines;
    oscillatorRecord.semitoneTable = semitones;
    oscillatorRecord.semitoneLength = 241;
    oscillatorRecord.voiceCount = kVoices;
    for (int32_t k = 0; k < 3; ++k) {
        // At initialisation this field marks the oscillator with the unipolar pulse, the third.
        // The record is reused for every later oscillator command, so it goes back to 0 after the
        // loop.
        oscillatorRecord.polarity = k == 2 ? 1 : 0;
        if (oscillators[k].Init(k + 1, oscillatorRecord) != 0) {
            Free();
            return 1;
        }
    }
    oscillatorRecord.polarity = 0;
    // Every other module is set up with the first oscillator's block and history, so all of them
    // have to be initialised after it.
    block = oscillators[0].block;
    history = oscillators[0].history;
    blockTimesTwo = block * 2;

    ModuleInit mi;
    mi.block = block;
    mi.history = history;
    mi.voiceCount = kVoices;
    EnvelopeInit ei[2];
    for (int32_t k = 0; k < 2; ++k) {
        ei[k].block = block;
        ei[k].history = history;
        ei[k].kind = k + 1;
        ei[k].voiceCount = kVoices;
    }
    LfoInit li;
    li.block = block;
    li.history = history;
    li.tableSize = 8192;
    li.sineTable = sines;
    // The calls run from left to right and stop at the first one that returns non-zero; Free then
    // gives back what had been made.
    if (noise.Init(mi) || filter.Init(mi) || envelopes[0].Init(ei[0]) || envelopes[1].Init(ei[1]) ||
        amplifier.Init(mi) || lfo.Init(li) || mixer.Init(mi) || chorus.Init(44100.0f, block) ||
        delay.Init(block) || attenuators.Init(mi)) {
        Free();
        return 1;
    }
    chorusOn = 0;
    chorusDry = 1.0f;
    delayOn = 0;

    for (int32_t v = 0; v < kVoices; ++v) {
        gateState[v] = kGateSilent;
        // Negative means free, here as if note 72 had been played last.
        assigned[v] = -72;
    }
    logistic = 0.1;
    for (int32_t v = 0; v < kVoices; ++v) {
        const float x = LogisticNext();
        // The first draw is 0.36, which makes the detune 1.000036, about 0.06 cents, and the gains
        // 0.5166 and 0.4834. The two gains add up to 1, so the level stays the same while the
        // voice leans to one side.
        detune[v] = 1.0f + x * 0.0001f;
        gainRight[v] = 0.5f + (0.1f * x + 0.01f) * x;
        gainLeft[v] = 0.5f - (0.1f * x + 0.01f) * x;
    }

    // With 44 frames and 9 of history a buffer holds 53 floats, and data points at the tenth.
    // Freeing therefore goes through voiceBuffers and not through the port's data.
    const int32_t length = block + history;
    for (int32_t v = 0; v < kVoices; ++v) {
        for (int32_t k = 0; k < 4; ++k) {
            voiceBuffers[k][v] = AllocateSamples(length);
            if (!voiceBuffers[k][v]) {
                Free();
                return 1;
            }
            SignalPort& p = voicePorts[k][v];
            p = SignalPort{};
            p.constant = 1;
            p.data = voiceBuffers[k][v] + history;
            p.history = history;
            p.block = block;
        }
        // The gate port also carries the lane's gate record, where a module can see a retrigger or
        // a release that the level alone would not show.
        voicePorts[kGatePort][v].kind = kPortGate;
        voicePorts[kGatePort][v].gateRecord = &gates[v];
        gates[v] = GateRecord{};
        glideTime[v].Reset();
        mixAmount[v].Reset();
        oscillator3Depth[v].Reset();
        emphasisTarget[v] = emphasis[v] = 0.707f;
        cutoffTarget[v] = cutoff[v] = 1000.0f;
        keyFollowFactor[v] = 1.0f;
        pressureTarget[v] = pressure[v] = 0.0f;
        for (int32_t k = 0; k < 3; ++k) {
            width[k][v] = 0.2f;
            rangeFactor[k][v] = 1.0f;
            tune[k][v] = 1.0f;
            ratio[k][v] = 1.0f;
            bendMade[k][v] = 0;
        }
        sync2[v] = sync3[v] = lowRange[v] = 0;
        keyboard2[v] = keyboard3[v] = 1;
        oscModulation[v] = filterModulation[v] = 0;
        noteFrequency[v] = 440.0f;
        currentNote[v] = 60.0f;
        glideRate[v] = 0.0f;
        velocityLevel[v] = 0.0f;
        mixAmountValue[v] = 0.0f;
    }
    externalBuffer = AllocateSamples(length);
    for (float*& b : controllerBuffers)
        b = AllocateSamples(length);
    if (!externalBuffer || !controllerBuffers[0] || !controllerBuffers[1] || !controllerBuffers[2]) {
        Free();
        return 1;
    }
    externalPort = SignalPort{};
    externalPort.shared = 1;
    externalPort.data = externalBuffer + history;
    externalEmptyBlocks = 0;
    externalPort.history = history;
    externalPort.block = block;
    for (int32_t k = 0; k < 3; ++k) {
        controllerPorts[k] = SignalPort{};
        controllerPorts[k].shared = 1;
        controllerPorts[k].constant = 1;
        controllerPorts[k].data = controllerBuffers[k] + history;
        controllerPorts[k].history = history;
        controllerPorts[k].block = block;
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        engine.keyboard[v] = &voicePorts[kKeyboardPort][v];
        engine.gate[v] = &voicePorts[kGatePort][v];
        engine.velocity[v] = &voicePorts[kVelocityPort][v];
        engine.pressure[v] = &voicePorts[kPressurePort][v];
        engine.spread[v] = &spreadPorts[v];
        engine.random1[v] = &random1Ports[v];
        engine.random2[v] = &random2Ports[v];
    }
    engine.modWheel = &controllerPorts[kWheelPort];
    engine.pitchWheel = &controllerPorts[kBendPort];
    engine.expression = &controllerPorts[kPedalPort];
    engine.external = &externalPort;

    // Core defaults.
    baseFrequency = 261.62f;
    keyFollowOn = 0;
    keyFollowAmount = 0.0f;
    wheelTarget = wheel = bendTarget = bend = pedalTarget = pedal = 0.0f;
    masterTune = 1.0f;
    glideCoefficient = glideBase = 1.0f;
    glideTimeMs = 0.0f;
    glideTime20 = 1.0f;
    glideOn = 1;
    releaseOn = 1;
    pedalGlide = pedalRelease = 0;
    allVoices = 0;
    a440On = 0;
    a440Phase = 0.0f;
    arpOn = arpHold = 0;
    arpPeriod = 500.0f;
    arpOctaves = arpRepeats = 0;
    arpRequested = arpOrder = 0;
    arpRestart = 1;
    EmptyArpeggiator();
    EmptyNoteRing();
    // Counted in blocks: 44.1 / 44 * 200 gives 200 blocks, about 200 ms. The counter starts above
    // the window so that the very first note opens a phrase.
    chordWindow = static_cast<int32_t>(samplesPerMs / static_cast<float>(block) * 200.0f);
    chordCounter = chordWindow + 1;
    phraseNote = 72;
    voiceMode = 3;
    legatoMode = 0;
    lastVoice = 0;
    for (int32_t& k : heldKeys)
        k = -1;
    heldCount = soundingCount = 0;
    keysDown = 0;
    for (int32_t i = 0; i < 128; ++i)
        velocityTable[i] = static_cast<float>(i) * 0.007874016f;
    for (int32_t k = 0; k < 120; ++k)
        coarseTable[k] = static_cast<float>(std::pow(2.0, (k - 48) / 12.0));
    for (int32_t n = 0; n < 128; ++n) {
        if (n < 21) {
            noteTable[n] = 1.0f;
            continue;
        }
        // Pitches are cut to hundredths of a hertz, so note 60 is 261.62 and not 261.63. The added
        // 1e-6 keeps exact values such as 440 from dropping to 439.99. The four listed notes are
        // rounded to the nearest hundredth instead: note 108 becomes 4186.01.
        const double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        const bool rounded = n == 108 || n == 110 || n == 115 || n == 120;
        noteTable[n] = static_cast<float>((rounded ? std::floor(f * 100.0 + 0.5) : std::floor(f * 100.0 + 1e-6)) / 100.0);
    }
    CoefficientsForRate();

    // Connect refuses to work while this is 0, so it has to be set before the default connections
    // are made.
    initialised = 1;

    for (int32_t v = 0; v < kVoices; ++v) {
        // Pairs of source and destination, made for every lane. Destinations 63 to 66 are the four
        // recorders' gates, as Attach shows.
        static constexpr int32_t kDefaults[][2] = {{0, 19}, {2, 20}, {3, 21}, {4, 22}, {28, 23}, {9, 18},
                                                  {5, 31}, {12, 36}, {12, 37}, {12, 63}, {12, 64}, {12, 65},
                                                  {12, 66}, {7, 15}, {8, 32}, {1, 8},   {1, 13}};
        for (const auto& c : kDefaults)
            Connect(c[0], c[1], v);
        voiceOutput[v] = AcquireSource(6, v);
    }
    for (int32_t v = 0; v < kVoices; ++v) {
        mixerRecord.voice = v;
        // All seven channels start at level 0. RenderBlock later sets channels 5 and 6 afresh for
        // each lane it works on.
        for (int32_t c = 0; c < 7; ++c) {
            mixerRecord.channel = c;
            mixerRecord.level = 0.0f;
            mixer.Command(mixerRecord, 119);
            mixerRecord.switchOn = c == 0 || c == 5 ? 0 : 1;
            mixer.Command(mixerRecord, 121);
        }
    }
    return 0;
}

// Recomputes whatever depends on the rate, the block or a time in milliseconds; it has to run
// after samplesPerMs, sampleRate and glideTimeMs have their new values.
void CTessaly::CoefficientsForRate()
{
    slowBend = Coefficient(samplesPerMs, 0.8f);
    fastBend = Coefficient(samplesPerMs, 0.02f);
    pressureSmoothing = controllerSmoothing = Coefficient(samplesPerMs, 3.0f);
    arpBlockMs = static_cast<float>(block) / samplesPerMs;
    glideBase = glideTimeMs > 0.0f ? Coefficient(samplesPerMs, glideTimeMs) : 1.0f;
    // One step per block with a time constant of 1 ms: at 44.1 kHz a block of 44 frames covers 1 -
    // exp(-0.998), about 63 percent of the way.
    cutoffSmoothing = 1.0f - std::exp(-static_cast<float>(block) / (sampleRate * 0.001f));
    chordWindow = static_cast<int32_t>(samplesPerMs / static_cast<float>(block) * 200.0f);
}

float CTessaly::LogisticNext()
{
    // The logistic map wanders between 0 and 1. The factor just below 1 keeps it from reaching
    // exactly 1, after which the next value would be 0 and it would stay there. Detune, voice
    // choice and random arpeggio draw from this one sequence, so an extra draw anywhere shifts the
    // results of the others.
    logistic = 0.9999999 * 4.0 * logistic * (1.0 - logistic);
    return static_cast<float>(logistic);
}

// Ends both envelopes and gives the amplifier, filter, mixer and attenuators a silent gate. The
// gate record, assigned and the oscillators are left to the caller, as SetSampleRate does.
void CTessaly::SilenceVoice(int32_t v)
{
    for (EnvelopeBank& e : envelopes) {
        envelopeRecord.voice = v;
        e.Command(envelopeRecord, 53);
        e.level[v] = 0.0;
    }
    gateState[v] = kGateSilent;
    amplifier.SetGate(v, kGateSilent);
    filterRecord.voice = v;
    filterRecord.gateState = kGateSilent;
    filter.Command(filterRecord, 1);
    mixerRecord.voice = v;
    mixerRecord.gateState = kGateSilent;
    mixer.Command(mixerRecord, 118);
    attenuatorRecord.voice = v;
    attenuatorRecord.gateState = kGateSilent;
    attenuators.Command(attenuatorRecord, 2);
}

void CTessaly::SetSampleRate(float rate)
{
    if (!std::isfinite(rate) || rate <= 0.0f)
        return;
    // Has to be worked out before sampleRate is overwritten; it decides further down whether the
    // filter restarts.
    const bool newRate = rate != sampleRate;
    sampleRate = rate;
    inverseRate = 1.0f / rate;
    samplesPerMs = rate * 0.001f;
    if (!initialised)
        return;
    for (int32_t v = 0; v < kVoices; ++v) {
        SilenceVoice(v);
        gates[v] = GateRecord{};
        // The lane becomes free but remembers its note; an entry that is negative already must not
        // be flipped back.
        if (assigned[v] > 0)
            assigned[v] = -assigned[v];
        oscillatorRecord.voice = v;
        oscillatorRecord.frequency = 261.62f;
        oscillatorRecord.width = width[0][v];
        oscillatorRecord.gateState = kGateSilent;
        oscillatorRecord.sync = 0;
        oscillatorRecord.lowRange = 0;
        for (TessalyOscillator& o : oscillators)
            o.Command(oscillatorRecord, kOscVoice);
    }
    heldCount = soundingCount = keysDown = 0;
    for (int32_t& k : heldKeys)
        k = -1;
    // The voices were silenced above, so the stopped modules can clear themselves before they take
    // the new rate.
    for (EnvelopeBank& e : envelopes)
        if (!e.running && e.clearPending)
            e.ClearAll();
    // The stopped modules clear here. A running one that keeps time of its
    // own (a free-running oscillator, the noise, the LFO, a mono voice's
    // filter with its drift) renders no block here: its phase stays a count
    // of the blocks played, so a host that sets the rate again when it
    // re-activates the engine hears what a render without that hears.
    for (TessalyOscillator& o : oscillators)
        if (!o.running)
            o.Process();
    if (!noise.running)
        noise.Process();
    if (!filter.running)
        filter.Process();
    mixer.Process();
    attenuators.Process();
    amplifier.Process();
    if (!lfo.running)
        lfo.Process();

    // A new rate restarts the filter (its coefficients and oversampling
    // change); the same rate leaves it, and its drift, as they run.
    if (newRate)
        filter.SetSampleRate(rate);
    formant->SetSampleRate(rate);
    for (MotionRecorder* r : recorders)
        r->SetSampleRate(rate);
    for (TessalyOscillator& o : oscillators)
        o.SetSampleRate(rate);
    noise.SetSampleRate(rate);
    for (EnvelopeBank& e : envelopes)
        e.SetSampleRate(rate);
    amplifier.SetSampleRate(rate);
    lfo.SetSampleRate(rate);
    mixer.SetSampleRate(rate);
    attenuators.sampleRate = rate;
    attenuators.inverseRate = inverseRate;
    delay.SetSampleRate(rate);
    chorus.SetSampleRate(rate);
    CoefficientsForRate();
    // Every key was let go above: the next one starts a phrase (and the
    // arpeggio's first step), whatever the counter stood at in the old
    // rate's blocks.
    chordCounter = chordWindow + 1;
}

// Pointers are set to null and the ports lose their data, so a port still held elsewhere reads as
// 0 through FirstValue. Init calls this at each failure and the destructor once more, so it has to
// cope with a half-built engine and with a second call.
void CTessaly::Free()
{
    FreeModules();
    for (auto& kind : voiceBuffers)
        for (float*& b : kind)
            FreeSamples(b);
    for (auto& kind : voicePorts)
        for (SignalPort& p : kind)
            p.data = nullptr;
    FreeSamples(externalBuffer);
    externalPort.data = nullptr;
    for (int32_t k = 0; k < 3; ++k) {
        FreeSamples(controllerBuffers[k]);
        controllerPorts[k].data = nullptr;
    }
    delete[] semitones;
    semitones = nullptr;
    delete[] tangents;
    tangents = nullptr;
    delete[] sines;
    sines = nullptr;
    engine = EngineSourcePorts{};
    initialised = 0;
}

// ---- connections -----------------------------------------------------------------

SignalPort* CTessaly::Acquire(int32_t source, int32_t voice)
{
    // Sources 32 to 35 are the recorders, which count their users here; every other number goes to
    // AcquireSource. Each call that returns a port needs one Release with the same numbers.
    if (source >= 32 && source <= 35) {
        MotionRecorder* r = recorders[source - 32];
        if (!r)
            return nullptr;
        r->users = 1;
        ++r->useCount;
        return &r->outputs[ClampVoice(voice)];
    }
    return AcquireSource(source, voice);
}

void CTessaly::Release(int32_t source, int32_t voice)
{
    if (source >= 32 && source <= 35) {
        MotionRecorder* r = recorders[source - 32];
        if (!r)
            return;
        // Tested before the count goes down, so a count of 1 means the last user is leaving.
        if (r->useCount <= 1)
            r->users = 0;
        if (r->useCount > 0)
            --r->useCount;
        return;
    }
    ReleaseSource(source, voice);
}

int32_t CTessaly::Attach(int32_t destination, SignalPort* port, int32_t voice, int32_t id)
{
    // Destinations 63 to 66 store one gate port per lane, and 67 and 68 become position inputs 1
    // and 2 of the vowel filter; the rest goes to AttachInput.
    if (destination >= 63 && destination <= 66) {
        recorders[destination - 63]->gate[ClampVoice(voice)] = port;
        return 0;
    }
    if (destination == 67 || destination == 68)
        return formant->AddPositionSource(destination - 66, port, voice, id);
    return AttachInput(destination, port, voice, id);
}

void CTessaly::Detach(int32_t destination, int32_t voice, int32_t id)
{
    if (destination >= 63 && destination <= 66)
        return; // the recorders keep their gates
    if (destination == 67 || destination == 68) {
        formant->RemovePositionSource(destination - 66, voice, id);
        return;
    }
    DetachInput(destination, voice, id);
}

// Undoes one connection. The input lets go of the port before the source's user count falls, so
// nothing still reads a source that counts itself unused.
void CTessaly::RemovePlace(int32_t d, int32_t v, int32_t place)
{
    routingChanged = true;
    const int32_t s = routing[d][v][place];
    if (s < 0)
        return;
    Detach(d, v, s);
    routing[d][v][place] = -1;
    Release(s, v);
}

// Returns 0 when the connection was made and 1 when it was refused. A negative destination takes
// the source off every destination of the lane instead. Blocks still owed are played first, so
// they hear the old routing.
int32_t CTessaly::Connect(int32_t source, int32_t destination, int32_t voice)
{
    if (!initialised)
        return 1;
    CatchUp();
    routingChanged = true;
    const int32_t v = ClampVoice(voice);
    if (destination < 0) {
        for (int32_t d = 0; d < kDestinationCount; ++d)
            for (int32_t p = 0; p < kSummedPlaces; ++p)
                if (routing[d][v][p] == source && source >= 0)
                    RemovePlace(d, v, p);
        return 0;
    }
    if (source < 0 || destination >= kDestinationCount)
        return 1;
    // Takes the first free place and does not look for the same source in another one, so
    // connecting a pair twice sums it twice where the input has room. Callers that may run
    // repeatedly check with HasSource, bendMade or the place itself first.
    const int32_t places = InputSlotCount(destination);
    for (int32_t p = 0; p < places; ++p) {
        if (routing[destination][v][p] != -1)
            continue;
        SignalPort* port = Acquire(source, v);
        if (!port)
            return 1; // no such source: nothing is recorded
        routing[destination][v][p] = source;
        Attach(destination, port, v, source);
        return 0;
    }
    return 1;
}

// The arguments stand the other way round from Connect: destination first, then source. A negative
// source empties the destination, a negative destination removes the source everywhere, and both
// negative does nothing.
void CTessaly::Disconnect(int32_t destination, int32_t source, int32_t voice)
{
    if (!initialised)
        return;
    CatchUp();
    routingChanged = true;
    const int32_t v = ClampVoice(voice);
    if (destination < 0) {
        if (source < 0)
            return;
        for (int32_t d = 0; d < kDestinationCount; ++d)
            for (int32_t p = 0; p < kSummedPlaces; ++p)
                if (routing[d][v][p] == source)
                    RemovePlace(d, v, p);
        return;
    }
    if (destination >= kDestinationCount)
        return;
    for (int32_t p = 0; p < kSummedPlaces; ++p) {
        const int32_t s = routing[destination][v][p];
        if (s >= 0 && (source < 0 || s == source))
            RemovePlace(destination, v, p);
    }
}

bool CTessaly::HasSource(int32_t d, int32_t v, int32_t s) const
{
    for (int32_t p = 0; p < kSummedPlaces; ++p)
        if (routing[d][v][p] == s)
            return true;
    return false;
}

// Each Connect would take another place, so bendMade remembers which oscillators have source 16
// attached. That makes repeated calls harmless and lets the off branch remove just what was added
// here.
void CTessaly::PitchBendRouting(int32_t v)
{
    static constexpr int32_t kBendInputs[3] = {1, 10, 5}; // oscillators 1, 3, 2
    if (bendOn) {
        const int32_t follows[3] = {1, keyboard3[v], keyboard2[v]};
        for (int32_t k = 0; k < 3; ++k)
            if (follows[k] && !bendMade[k][v]) {
                Connect(16, kBendInputs[k], v);
                bendMade[k][v] = 1;
            }
    } else {
        for (int32_t k = 0; k < 3; ++k)
            if (bendMade[k][v]) {
                Disconnect(kBendInputs[k], 16, v);
                bendMade[k][v] = 0;
            }
    }
}

// Runs on every wheel move and oscillator 3 wave change, so each connection is made only when it
// is absent. Sources 3 and 4 are needed as soon as either switch is on, while source 10 follows
// the oscillator switch and the filter switch separately.
void CTessaly::ModulationSwitchRouting(int32_t v)
{
    if (oscModulation[v] || filterModulation[v]) {
        if (routing[24][v][0] == -1)
            Connect(3, 24, v);
        if (routing[25][v][0] == -1)
            Connect(4, 25, v);
    } else {
        Disconnect(24, 3, v);
        Disconnect(25, 4, v);
    }
    if (oscModulation[v]) {
        if (!HasSource(0, v, 10))
            Connect(10, 0, v);
        if (!HasSource(4, v, 10))
            Connect(10, 4, v);
    } else {
        Disconnect(0, 10, v);
        Disconnect(4, 10, v);
    }
    if (filterModulation[v]) {
        if (!HasSource(14, v, 10))
            Connect(10, 14, v);
    } else {
        Disconnect(14, 10, v);
    }
}

void CTessaly::SetModulationDepth(int32_t voice, float x)
{
    const int32_t v = ClampVoice(voice);
    float b;
    if (x >= 1.0f) {
        b = 1.0f;
    } else if (!(x >= 0.0f)) {
        // The negated comparison also catches NaN, which gives depth 0.
        b = 0.0f;
    } else {
        const float t = x * 10.0f;
        int32_t i = static_cast<int32_t>(t);
        // Keeps i + 1 within the eleven points of the curve.
        if (i > 9)
            i = 9;
        const float u = t - static_cast<float>(i);
        b = kDepthCurve[i] + (kDepthCurve[i + 1] - kDepthCurve[i]) * u;
    }
    filterRecord.voice = v;
    filterRecord.modulationDepth = -b;
    filter.Command(filterRecord, 4);
    oscillatorRecord.voice = v;
    // The filter gets the negated depth in every case, the oscillators only while oscillator 3's
    // pulse is on. Case 18 changes that flag and therefore sets the depth of all lanes again.
    oscillatorRecord.modulationDepth = oscillator3Pulse ? -b : b;
    for (TessalyOscillator& o : oscillators)
        o.Command(oscillatorRecord, kOscModulationGain);
}

void CTessaly::Oscillator3DepthReleased(int32_t voice)
{
    // Falls back to the wheel alone; while a depth source is attached, RenderBlock adds that
    // source's value to the wheel target.
    SetModulationDepth(voice, wheelTarget);
}

void CTessaly::RecomputeRatio(int32_t k, int32_t v)
{
    // RenderBlock multiplies each pitch by this product, so it must be made again whenever one of
    // the four factors changes. A range of 2 with the others at 1 turns 440 Hz into 880 Hz.
    ratio[k][v] = rangeFactor[k][v] * tune[k][v] * detune[v] * masterTune;
}

// ---- commands ----------------------------------------------------------------------

void CTessaly::ModuleVoiceCount(int32_t count)
{
    const int32_t n = count > kVoices ? kVoices : count;
    oscillatorRecord.voiceCount = n;
    for (TessalyOscillator& o : oscillators)
        o.Command(oscillatorRecord, kOscVoiceCount);
    noise.voiceCount = n;
    envelopeRecord.voiceCount = n;
    for (EnvelopeBank& e : envelopes)
        e.Command(envelopeRecord, 52);
    mixerRecord.voiceCount = n;
    mixer.Command(mixerRecord, 116);
    amplifier.voiceCount = n;
    attenuatorRecord.voiceCount = n;
    attenuators.Command(attenuatorRecord, 5);
    // The LFO gets a count of at least 1, also when it is handed a smaller one.
    lfo.voiceCount = n < 1 ? 1 : n;
    filterRecord.voiceCount = n;
    filter.Command(filterRecord, 5);
}

void CTessaly::HandleMessage(EngineCommand& r, int32_t code)
{
    // Whatever a command changes is seen through two full blocks before the
    // engine may rest again; blocks still lagging behind are played first.
    CatchUp();
    quietBlocks = 0;
    const int32_t v = ClampVoice(r.voice);
    switch (code) {
    case 1:
        if (r.value == kNoteOn) {
            // The note table has no pitches below 21, so such keys are dropped here. Ring entries
            // are signed: a positive one starts a note, -1 lets every note go, and a lower one
            // ends the note with that number.
            if (r.note < 21 || r.note > 127)
                break;
            PostNoteEvent(r.note, r.velocity < 0 ? 0 : (r.velocity > 126 ? 126 : r.velocity));
        } else if (r.note == -1) {
            PostNoteEvent(-1, r.velocity);
        } else if (r.note >= 21 && r.note <= 127) {
            PostNoteEvent(-r.note, r.velocity);
        }
        break;
    case 2:
        if (!std::isfinite(r.sampleRate) || r.sampleRate <= 0.0f)
            break; // the engine keeps its rate
        SetSampleRate(r.sampleRate);
        break;
    case 3:
        cutoffTarget[v] = r.cutoff;
        emphasisTarget[v] = r.emphasis;
        break;
    case 4:
    case 5:
    case 6: {
        const int32_t k = code - 4;
        static constexpr float kRanges[6] = {1.0f / 128.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
        // A code outside 0 to 5 falls back to 0.25 for oscillator 1 and to 1 for the other two.
        // Code 2 with a coarse tune of +12 gives 0.5 * 2 = 1, the note's own pitch.
        const float multiplier =
            r.range >= 0 && r.range <= 5 ? kRanges[r.range] : (k == 0 ? 0.25f : 1.0f);
        // The table covers -48 to 71 semitones, and index 48 is the factor 1.
        const int32_t coarse = r.coarse < -48 ? -48 : (r.coarse > 71 ? 71 : r.coarse);
        rangeFactor[k][v] = multiplier * coarseTable[coarse + 48];
        if (k == 2)
            lowRange[v] = r.range == 0 ? 1 : 0;
        RecomputeRatio(k, v);
        oscillatorRecord.sharedVoice = r.flag;
        oscillators[k].Command(oscillatorRecord, kOscSharedVoice);
        break;
    }
    case 7:
    case 8:
    case 9:
        tune[code - 7][v] = r.amount;
        RecomputeRatio(code - 7, v);
        break;
    case 16:
    case 17:
    case 18: {
        const int32_t k = code - 16;
        // NaN and negative widths become 0, and the upper limit keeps the pulse from filling its
        // whole cycle.
        if (!(r.width >= 0.0f))
            r.width = 0.0f;
        else if (r.width > 0.99f)
            r.width = 0.99f;
        width[k][v] = r.width;
        oscillatorRecord.voice = v;
        oscillatorRecord.sawGain = static_cast<float>(r.wave[0]);
        oscillatorRecord.pulseGain = static_cast<float>(r.wave[1]);
        oscillatorRecord.triangleGain = static_cast<float>(r.wave[2]);
        oscillatorRecord.sharkTooth = k < 2 ? r.wave[3] : 0;
        oscillatorRecord.polarity = k < 2 ? 0 : r.flag;
        oscillators[k].Command(oscillatorRecord, kOscWave);
        // Oscillator 3's pulse decides the sign of the modulation depth, so each lane gets its
        // routing and depth again.
        if (k == 2) {
            oscillator3Pulse = r.wave[1] != 0 ? 1 : 0;
            for (int32_t i = 0; i < kVoices; ++i) {
                ModulationSwitchRouting(i);
                SetModulationDepth(i, wheel);
            }
        }
        break;
    }
    case 20:
        // Applies to every lane, whatever voice the message names. All switches are stored before
        // the routing is rebuilt from them.
        for (int32_t i = 0; i < kVoices; ++i) {
            mixAmountValue[i] = r.mixModAmount;
            keyboard3[i] = r.osc3KeyboardOn;
            keyboard2[i] = r.osc2KeyboardOn;
            filterModulation[i] = r.value;
            oscModulation[i] = r.oscModOn;
        }
        for (int32_t i = 0; i < kVoices; ++i) {
            ModulationSwitchRouting(i);
            PitchBendRouting(i);
        }
        break;
    case 21:
        // All notes are let go after a change of count, since a key held on a lane above the new
        // count would otherwise keep that lane busy.
        voiceCount = r.voiceCount < 1 ? 1 : (r.voiceCount > kVoices ? kVoices : r.voiceCount);
        ModuleVoiceCount(voiceCount);
        ReleaseAllVoices();
        break;
    case 33:
        filterRecord.voice = v;
        filterRecord.envelopeAmount = r.param1;
        filter.Command(filterRecord, 3);
        break;
    case 39:
        amplifier.SetVolume(r.level);
        break;
    case 51:
        attenuatorRecord.voice = v;
        attenuatorRecord.channel = r.slot;
        attenuatorRecord.gain = r.level;
        attenuators.Command(attenuatorRecord, 1);
        break;
    case 52:
        glideTimeMs = r.glideTime;
        // Zero, negative and NaN times all mean no glide, shown by a coefficient of 1.
        if (r.glideTime == 0.0f || !(r.glideTime > 0.0f)) {
            glideTimeMs = 0.0f;
            glideBase = glideCoefficient = 1.0f;
            glideTime20 = 1.0f;
        } else {
            glideBase = glideCoefficient = Coefficient(samplesPerMs, r.glideTime);
            // A glide moves 127 / (20 * time) semitones per block. At 100 ms that is 0.0635, so an
            // octave takes 189 blocks, about 0.19 s. A lane picks up its rate when it gets a note,
            // so a glide under way keeps the old one.
            glideTime20 = 20.0f * r.glideTime;
        }
        glideOn = r.value;
        break;
    case 55: {
        EnvelopeCommand& e = envelopeRecord;
        e.voice = v;
        e.attackMs = r.envelope[0];
        e.decayMs = r.envelope[1];
        e.releaseMs = r.envelope[2];
        e.sustain = r.envelope[5];
        // Slot 1 and above sets the second bank, which RenderBlock takes as the amplifier's
        // envelopes; a lower slot sets the first.
        envelopes[r.slot < 1 ? 0 : 1].Command(e, 54);
        break;
    }
    case 56:
        keyFollowOn = r.value;
        keyFollowAmount = r.param1;
        break;
    case 80: {
        ChorusCommand c;
        c.depth = r.param1;
        c.rate = r.rate;
        c.type = r.waveCode;
        c.mix = r.param3;
        c.baseDelayMs = 20.0f;
        c.spread = 0.25f;
        c.spreadRate = 0.02f;
        chorus.SetParams(c);
        chorusSleep.Wake();
        chorusQuiet = 0;
        chorusDry = 1.0f - r.param3;
        // Switching off empties the lines, so switching on again does not replay an old tail. The
        // delay does the same in case 263.
        if (chorusOn && !r.flag) {
            chorus.left.Clear();
            chorus.right.Clear();
            chorus.holdsSignal = false;
        }
        chorusOn = r.flag;
        break;
    }
    case 81:
        // A negative note stands for pressure on the whole keyboard. Silent lanes take it at once,
        // because their smoothing may be standing still and a new note would otherwise start by
        // sliding from a stale value. Pressure for one key reaches just the sounding lanes that
        // play it.
        if (r.note < 0) {
            for (int32_t i = 0; i < kVoices; ++i) {
                pressureTarget[i] = r.pressure;
                if (gateState[i] != kGateSounding)
                    pressure[i] = r.pressure;
            }
        } else {
            for (int32_t i = 0; i < kVoices; ++i)
                if (gateState[i] == kGateSounding && assigned[i] == r.note)
                    pressureTarget[i] = r.pressure;
        }
        break;
    case 82: {
        voiceMode = r.voiceMode;
        legatoMode = r.legatoMode;
        // Fewer than four voices count as mono whatever the mode. With allVoices set, RenderBlock
        // also works on silent lanes and the oscillators run freely, which is why rest takes the
        // longer way through lagging blocks in Skip.
        const bool mono = (voiceMode >= 4 && voiceMode <= 6) || voiceCount < 4;
        allVoices = mono ? 1 : 0;
        for (TessalyOscillator& o : oscillators)
            o.Command(oscillatorRecord, mono ? kOscFreeRunOn : kOscFreeRunOff);
        mixer.Command(mixerRecord, mono ? 129 : 130);
        filter.Command(filterRecord, mono ? 6 : 7);
        break;
    }
    case 85:
        wheelTarget = r.controller;
        for (int32_t i = 0; i < kVoices; ++i) {
            ModulationSwitchRouting(i);
            SetModulationDepth(i, wheelTarget);
        }
        break;
    case 86:
        bendTarget = r.bend;
        break;
    case 87:
        mixerRecord.voice = v;
        mixerRecord.channel = r.slot;
        mixerRecord.level = r.level;
        mixer.Command(mixerRecord, 119);
        break;
    case 96:
        ArpeggiatorSettings(r);
        break;
    case 98:
        // The pedal can switch glide, release or both. The envelopes see it as a hold pedal only
        // while neither of those uses is chosen.
        holdPedal = r.value;
        if (pedalGlide)
            glideOn = r.value;
        if (pedalRelease)
            releaseOn = r.value;
        for (EnvelopeBank& e : envelopes)
            e.pedal = !pedalGlide && !pedalRelease ? r.value : 0;
        break;
    case 103:
        bendOn = r.value;
        for (int32_t i = 0; i < kVoices; ++i)
            PitchBendRouting(i);
        // Rounds the range to whole semitones, so 0.6 gives 7.2 and ends as 7. The oscillators get
        // the value as it came, 0 to 1.
        bendRange = static_cast<float>(static_cast<int32_t>(r.bend * 12.0f + 0.5f));
        oscillatorRecord.bendRange = r.bend;
        for (TessalyOscillator& o : oscillators)
            o.Command(oscillatorRecord, kOscBendRange);
        break;
    case 256:
        for (int32_t i = 0; i < kVoices; ++i) {
            // 13 and 32 share no factor, so the 32 lanes get the offsets 0 to 31 once each, with
            // neighbours far apart: 0, 13, 26, 7. At amount 1 lane 1 gets 13 * 0.001375 * 0.9,
            // about 0.016 or 28 cents. At amount 0.1 the term vanishes and only the tiny random
            // part remains.
            const float o = static_cast<float>((13 * i) % 32);
            const float x = LogisticNext();
            detune[i] = 1.0f + o * 0.001375f * (r.amount - 0.1f) + x * 0.0001f;
            gainRight[i] = 0.5f + (0.1f * r.amount + 0.01f) * x;
            gainLeft[i] = 0.5f - (0.1f * r.amount + 0.01f) * x;
            for (int32_t k = 0; k < 3; ++k)
                RecomputeRatio(k, i);
        }
        break;
    case 257:
        noise.colour = r.value;
        break;
    case 258:
        masterTune = r.amount;
        for (int32_t i = 0; i < kVoices; ++i)
            for (int32_t k = 0; k < 3; ++k)
                RecomputeRatio(k, i);
        break;
    case 259:
        pedalGlide = r.flag;
        if (!r.flag)
            glideOn = r.value;
        break;
    case 260:
        mixerRecord.channel = r.slot < 0 ? 0 : (r.slot > 7 ? 7 : r.slot);
        mixerRecord.overload = r.flag;
        mixer.Command(mixerRecord, 128);
        amplifier.overload = r.flag;
        break;
    case 261:
        sync2[r.voice < 0 ? 0 : v] = r.osc2Sync;
        break;
    case 262:
        // A tempo of 0 would end in a division by zero further on, so it counts as 120.
        if (r.tempo == 0.0f)
            r.tempo = 120.0f;
        lfo.baseRate = r.rate;
        lfo.wave = r.waveCode;
        lfo.tempoLock = r.syncOn;
        lfo.tempo = r.tempo;
        lfo.tempoFactor = r.division;
        lfo.recalculate = 1;
        break;
    case 263:
        // The same settings again (the tempo follow re-sends them) leave the
        // sleeping delay asleep.
        if (r.param1 != delay.wetTarget || r.flag != delayOn) {
            delaySleep.Wake();
            delayQuiet = 0;
        }
        delay.wetTarget = r.param1;
        if (delayOn && !r.flag) {
            delay.left.Clear();
            delay.right.Clear();
            delay.holdsSignal = false;
        }
        delayOn = r.flag;
        break;
    case 264:
    case 265: {
        float t = r.timeMs;
        // A positive division multiplies the beat and a negative one divides it. At 120 beats per
        // minute a beat is 500 ms, so 0.5 gives 250 ms and -3 gives 166.7 ms.
        if (r.syncOn && r.tempo != 0.0f)
            t = r.division >= 0.0f ? 60000.0f / r.tempo * r.division : 60000.0f / r.tempo * (-1.0f / r.division);
        // Catches NaN as well as negative times; the limit below keeps the time within the longest
        // delay.
        if (!(t >= 0.0f))
            t = 0.0f;
        if (t > kDelayLongestMs)
            t = kDelayLongestMs;
        DelayCommand d;
        d.timeMs = t;
        d.feedback = r.level;
        // The time is already in milliseconds here, so the delay must not apply the tempo a second
        // time.
        d.tempoLock = 0;
        delay.SetTime(d, code == 264 ? kDelayRight : kDelayLeft);
        break;
    }
    case 272:
        pedalRelease = r.flag;
        if (!r.flag)
            releaseOn = r.value;
        break;
    case 273:
        a440On = r.value;
        break;
    case 274:
        oscillatorRecord.driftSmoothing = 0.000002f;
        oscillatorRecord.driftDepth = r.amount * 10.0f;
        for (TessalyOscillator& o : oscillators)
            o.Command(oscillatorRecord, kOscDrift);
        filterRecord.driftRate = 0.000002f;
        filterRecord.driftAmount = r.amount * 10.0f;
        filter.Command(filterRecord, 8);
        break;
    case 275:
        pedalTarget = r.controller;
        break;
    case 276:
        sync3[r.voice < 0 ? 0 : v] = r.osc3Sync;
        break;
    default:
        break;
    }
}

// ---- notes -------------------------------------------------------------------------

void CTessaly::EmptyNoteRing()
{
    for (int32_t i = 0; i < kNoteRing; ++i) {
        ring[i] = -1;
        ringVelocity[i] = 0;
    }
    // Equal positions mean an empty ring, so one place has to stay unused; PostNoteEvent sees to
    // that.
    ringWrite = ringRead = 0;
}

void CTessaly::PostNoteEvent(int32_t entry, int32_t velocity)
{
    // A full ring would read as empty after this write: play what is
    // waiting first, as the next block would.
    if ((ringWrite + 1) % kNoteRing == ringRead)
        DrainNoteRing();
    ring[ringWrite] = entry;
    ringVelocity[ringWrite] = velocity;
    ringWrite = (ringWrite + 1) % kNoteRing;
}

void CTessaly::DrainNoteRing()
{
    // Runs at the start of a block, so events take effect in the order they were posted but on
    // block boundaries. The read position moves on before the note is handled.
    while (ringRead != ringWrite) {
        const int32_t e = ring[ringRead];
        const int32_t vel = ringVelocity[ringRead];
        ringRead = (ringRead + 1) % kNoteRing;
        if (e >= 1)
            NoteOn(e, vel);
        else if (e == -1)
            NoteOff(-1);
        else
            NoteOff(-e);
    }
}

void CTessaly::ReportKey(int32_t note, bool down)
{
    if (notifier && note >= 0 && note <= 127)
        notifier->NotifyKeyState(static_cast<uint8_t>(note), down);
}

void CTessaly::FillVelocity(int32_t v)
{
    float* b = voiceBuffers[kVelocityPort][v];
    if (!b)
        return;
    // The buffer is filled from its very start, history included, so a module that looks back past
    // the block start sees the new level too.
    for (int32_t i = 0; i < block + history; ++i)
        b[i] = velocityLevel[v];
}

void CTessaly::VoiceStart(int32_t i, int32_t note, bool newNote)
{
    noteFrequency[i] = noteTable[note];
    FillVelocity(i);
    // Each note draws fresh values that the lane then holds. The generator's 32 bits are read as a
    // signed number and scaled by 2^-31, which gives -1 to 1.
    seeds[0] = seeds[0] * 196314165u + 907633515u;
    seeds[1] = seeds[1] * 196314165u + 907633515u;
    random1[i] = static_cast<float>(static_cast<int32_t>(seeds[0])) * 4.656612873077393e-10f;
    random2[i] = static_cast<float>(static_cast<int32_t>(seeds[1])) * 4.656612873077393e-10f;
    GateRecord& g = gates[i];
    // With the gate still up, or let go in this same block, the gate field alone would read 1 on
    // both sides of the new note and hide it; the retrigger flag makes it visible.
    if (g.gate == 1 || g.release == 1)
        g.retrigger = 1;
    g.legato = newNote ? 0 : 1;
    g.gate = 1;
    glideRate[i] = 127.0f / glideTime20;
}

// Gives the lane another key without touching the gate record, so the envelopes run on and only
// the pitch moves. ReleaseNote uses it to fall back to a key that is still held.
void CTessaly::MoveVoice(int32_t i, int32_t note)
{
    noteFrequency[i] = noteTable[note];
    assigned[i] = note;
    FillVelocity(i);
    glideRate[i] = 127.0f / glideTime20;
}

void CTessaly::StartVoice(int32_t n, int32_t vel, int32_t mode, int32_t previous)
{
    // Notes beyond the table (an arpeggio's upper octaves) are not played.
    if (n < 21 || n > 127)
        return;
    ReportKey(n, true);
    // A key that is held already restarts the lanes playing it and changes neither counter. The
    // new velocity is not taken over.
    for (int32_t k = 0; k < kHeldKeys; ++k)
        if (heldKeys[k] == n) {
            for (int32_t i = 0; i < kVoices; ++i)
                if (assigned[i] == n)
                    VoiceStart(i, n, false);
            return;
        }
    for (int32_t k = 0; k < kHeldKeys; ++k)
        if (heldKeys[k] == -1) {
            heldKeys[k] = n;
            break;
        }
    // Counts held keys, sounding or not. Whenever this differs from soundingCount a key is waiting
    // for a voice, and ReleaseNote depends on that difference.
    ++heldCount;
    const int32_t V = voiceCount;
    const float level = static_cast<float>(vel) / 127.0f;
    int32_t chosen = -1;
    bool newNote = true;
    switch (mode) {
    case 0: {
        int32_t free[kVoices];
        int32_t count = 0;
        for (int32_t i = 0; i < V; ++i)
            if (assigned[i] < 0)
                free[count++] = i;
        // The key stays in heldKeys without a voice and gets one when ReleaseNote frees a sounding
        // key.
        if (count == 0)
            return;
        float x = LogisticNext();
        if (x == 0.0f)
            x = 1e-6f;
        else if (x == 1.0f)
            x = 0.999999f;
        // The draw below 1 picks a place in the list of free lanes: with 5 free and 0.36 it is
        // 1.8, so place 1.
        int32_t pick = static_cast<int32_t>(static_cast<float>(count) * x);
        chosen = free[pick < count ? pick : count - 1];
        ++soundingCount;
        break;
    }
    case 1:
        // Takes the lanes in turn, beginning after the last one used: with 4 voices and lastVoice
        // 3 it tries 0, 1, 2, 3. When none is free the next in turn is taken over, and
        // soundingCount stays, because that lane was counted already.
        for (int32_t s = 1; s <= V; ++s) {
            const int32_t i = (lastVoice + s) % V;
            if (assigned[i] < 0) {
                chosen = i;
                break;
            }
        }
        if (chosen >= 0) {
            ++soundingCount;
        } else {
            chosen = (lastVoice + 1) % V;
            newNote = false;
        }
        break;
    case 2:
        // Looks first for the free lane that had this same note last, so a repeated key returns to
        // its own voice, then for any free lane, and at last takes over the highest one.
        for (int32_t i = 0; i < V && chosen < 0; ++i)
            if (assigned[i] == -n)
                chosen = i;
        for (int32_t i = 0; i < V && chosen < 0; ++i)
            if (assigned[i] < 0)
                chosen = i;
        if (chosen >= 0) {
            ++soundingCount;
        } else {
            chosen = V - 1;
            newNote = false;
        }
        break;
    case 3:
        for (int32_t i = 0; i < V && chosen < 0; ++i)
            if (assigned[i] < 0)
                chosen = i;
        if (chosen >= 0) {
            ++soundingCount;
        } else {
            chosen = V - 1;
            newNote = false;
        }
        break;
    case 4:
    case 5:
    case 6: {
        bool sounds = true;
        // In these modes all lanes play one note together and count as one, so held keys beyond
        // the first show up as a difference between the two counters.
        if (soundingCount == 0) {
            soundingCount = 1;
        } else {
            newNote = false;
            if (mode == 4) {
                // Mode 4 prefers low notes, mode 5 high ones, and mode 6 takes the latest. While
                // 60 sounds, mode 4 accepts 55 but not 64, and mode 5 the other way round.
                int32_t limit = -1000;
                for (int32_t i = 0; i < V; ++i)
                    limit = assigned[i] > limit ? assigned[i] : limit;
                sounds = n <= limit;
            } else if (mode == 5) {
                int32_t limit = 1000;
                for (int32_t i = 0; i < V; ++i)
                    limit = assigned[i] < limit ? assigned[i] : limit;
                sounds = n > limit;
            }
        }
        // The key remains in heldKeys and can sound later, once the preferred one goes up.
        if (!sounds)
            return;
        for (int32_t i = 0; i < V; ++i) {
            assigned[i] = n;
            velocityLevel[i] = level;
            // With legato off every note restarts the envelopes. Otherwise only the first one of a
            // phrase does, and the following notes just change pitch and glide.
            if (legatoMode == 0 || newNote) {
                VoiceStart(i, n, newNote);
            } else {
                noteFrequency[i] = noteTable[n];
                FillVelocity(i);
                glideRate[i] = 127.0f / glideTime20;
            }
            // The first note of a phrase begins at its own pitch, so in this mode only overlapping
            // notes glide.
            if (legatoMode == 1 && newNote)
                currentNote[i] = static_cast<float>(n);
        }
        lastVoice = 0;
        return;
    }
    default:
        return;
    }
    assigned[chosen] = n;
    velocityLevel[chosen] = level;
    // A lane picked at random or in turn last stood at some unrelated pitch, so the glide is made
    // to begin at the note handed in as previous.
    if ((mode == 0 || mode == 1) && previous > 0)
        currentNote[chosen] = static_cast<float>(previous);
    VoiceStart(chosen, n, newNote);
    lastVoice = chosen;
}

void CTessaly::ReleaseVoice(int32_t i)
{
    // The sign frees the lane and keeps its number: searches for a free lane test for negative
    // entries, and mode 2 looks for the old note.
    if (assigned[i] > 0)
        assigned[i] = -assigned[i];
    GateRecord& g = gates[i];
    g.gate = 0;
    g.retrigger = 0;
    g.legato = 0;
    g.release = 1;
    // The check matters in the mono modes, where many lanes are released but were counted as one.
    if (soundingCount > 0)
        --soundingCount;
}

void CTessaly::ReleaseNote(int32_t n)
{
    // Any negative number lets everything go. Keys the arpeggiator may have reported as down are
    // reported up in each of its octaves, and lanes above the voice count are released too.
    if (n < 0) {
        heldCount = soundingCount = 0;
        for (int32_t i = 0; i < kVoices; ++i)
            if (assigned[i] > 0)
                ReleaseVoice(i);
        soundingCount = 0;
        const int32_t octaves = arpOctaves < 1 ? 1 : arpOctaves;
        for (int32_t k = 0; k < arpLength; ++k) {
            const int32_t note = pitchNotes[k] < 0 ? -pitchNotes[k] : pitchNotes[k];
            for (int32_t o = 0; o < octaves; ++o)
                if (note + 12 * o < 128)
                    ReportKey(note + 12 * o, false);
        }
        for (int32_t& k : heldKeys)
            k = -1;
        for (int32_t i = 0; i < kVoices; ++i)
            pressure[i] = pressureTarget[i] = 0.0f;
        return;
    }
    if (n > 127)
        return; // never started
    ReportKey(n, false);
    auto removeOne = [&]() {
        for (int32_t k = 0; k < kHeldKeys; ++k)
            if (heldKeys[k] == n) {
                heldKeys[k] = -1;
                return true;
            }
        return false;
    };
    bool plays = false;
    for (int32_t i = 0; i < kVoices; ++i)
        if (assigned[i] == n)
            plays = true;
    // Some held key has no voice. If the released note sounds, its lanes move to a waiting key
    // without a new gate. With 60 and 67 held in mode 5 the counters are 2 and 1: letting go of 67
    // moves the lanes to 60 and makes the counters equal, and letting go of 60 then ends the
    // voice.
    if (heldCount != soundingCount) {
        if (plays) {
            removeOne();
            int32_t fallback = -1;
            for (int32_t k = 0; k < kHeldKeys; ++k) {
                const int32_t h = heldKeys[k];
                if (h < 0)
                    continue;
                bool played = false;
                for (int32_t i = 0; i < kVoices; ++i)
                    if (assigned[i] == h)
                        played = true;
                if (played)
                    continue;
                // Mode 5 falls back to the highest waiting key, every other mode to the lowest.
                if (fallback < 0 || (voiceMode == 5 ? h > fallback : h < fallback))
                    fallback = h;
            }
            if (fallback >= 0)
                for (int32_t i = 0; i < kVoices; ++i)
                    if (assigned[i] == n)
                        MoveVoice(i, fallback);
            if (heldCount > 0)
                --heldCount;
        } else {
            while (removeOne())
                if (heldCount > 0)
                    --heldCount;
        }
        return;
    }
    while (removeOne())
        if (heldCount > 0)
            --heldCount;
    for (int32_t i = 0; i < kVoices; ++i)
        if (assigned[i] == n)
            ReleaseVoice(i);
    // Once no lane holds a key, pressure returns to 0, so the next note does not start with what
    // the last one left.
    bool any = false;
    for (int32_t i = 0; i < kVoices; ++i)
        if (assigned[i] >= 0)
            any = true;
    if (!any)
        for (int32_t i = 0; i < kVoices; ++i)
            pressure[i] = pressureTarget[i] = 0.0f;
    if (heldCount < 0)
        heldCount = 0;
}

void CTessaly::ReleaseAllVoices()
{
    ReleaseNote(-1);
}

void CTessaly::NoteOn(int32_t n, int32_t vel)
{
    const int32_t k = keysDown++;
    const int32_t previous = phraseNote;
    // Notes within the window of the first one belong to the same chord and leave phraseNote
    // alone. The value from before this note is what StartVoice gets as its glide start.
    if (chordCounter > chordWindow) {
        phraseNote = n;
        chordCounter = 0;
        // The first key after a pause fills the phase, so the arpeggiator's step in this same
        // block plays it at once and not a whole period later.
        if ((arpHold == 0 || arpHold == 2) && k == 0) {
            arpPhase = arpPeriod;
            arpRestart = 1;
        }
    }
    if (!arpOn) {
        StartVoice(n, vel, voiceMode, previous);
        return;
    }
    // In this hold mode a new chord, begun with no other key down, replaces the latched one, while
    // keys added to a held chord join it.
    if (arpHold == 2) {
        if (chordCounter == 0 && k == 0) {
            ReleaseNote(-1);
            EmptyArpeggiator();
        }
        ++chordCounter;
    }
    // The key may still be listed, perhaps marked as let go by its sign. Writing it back as
    // positive revives it in both lists, which hold the same notes in different orders.
    for (int32_t i = 0; i < arpLength; ++i) {
        if (pitchNotes[i] == n || pitchNotes[i] == -n) {
            pitchNotes[i] = n;
            pitchVelocities[i] = vel;
            for (int32_t j = 0; j < arpLength; ++j)
                if (playedNotes[j] == n || playedNotes[j] == -n) {
                    playedNotes[j] = n;
                    playedVelocities[j] = vel;
                }
            return;
        }
    }
    if (arpLength >= kArpeggioLength)
        return;
    // pitchNotes stays sorted by pitch, with marked entries compared without their sign, and
    // playedNotes keeps the order of arrival.
    int32_t at = arpLength;
    for (int32_t i = 0; i < arpLength; ++i)
        if ((pitchNotes[i] < 0 ? -pitchNotes[i] : pitchNotes[i]) > n) {
            at = i;
            break;
        }
    for (int32_t i = arpLength; i > at; --i) {
        pitchNotes[i] = pitchNotes[i - 1];
        pitchVelocities[i] = pitchVelocities[i - 1];
    }
    pitchNotes[at] = n;
    pitchVelocities[at] = vel;
    // Keeps the index on the note that sounds: with 60 and 67 listed and the index on 67, adding
    // 64 moves it from 1 to 2. Order 4 walks the other list, which grows only at its end.
    if (at < arpLength && arpOrder != 4 && arpIndex >= at)
        ++arpIndex;
    playedNotes[arpLength] = n;
    playedVelocities[arpLength] = vel;
    ++arpLength;
}

void CTessaly::NoteOff(int32_t n)
{
    if (n == -1) {
        keysDown = 0;
        ReleaseNote(-1);
        if (arpOn) {
            EmptyArpeggiator();
            arpPhase = arpPeriod;
            arpRestart = 1;
        }
        return;
    }
    if (keysDown > 0)
        --keysDown;
    // The ring turns every note off into a positive number again, and it is held to the range of
    // the note table.
    n = n < 21 ? 21 : (n > 127 ? 127 : n);
    if (!arpOn) {
        ReleaseNote(n);
        return;
    }
    // While hold is on, keys going up leave the lists as they are.
    if (arpHold != 0)
        return;
    // A released key is only marked by its sign. The next step ends the sounding note in the right
    // octave first and then takes the entry out, so the list does not shift under arpIndex in
    // between.
    for (int32_t i = 0; i < arpLength; ++i) {
        if (pitchNotes[i] == n) {
            pitchNotes[i] = -n;
            pitchVelocities[i] = -pitchVelocities[i];
        }
        if (playedNotes[i] == n) {
            playedNotes[i] = -n;
            playedVelocities[i] = -playedVelocities[i];
        }
    }
}

void CTessaly::EmptyArpeggiator()
{
    for (int32_t i = 0; i < 128; ++i) {
        pitchNotes[i] = playedNotes[i] = -1;
        pitchVelocities[i] = playedVelocities[i] = 0;
    }
    arpLength = 0;
    arpIndex = 0;
}

void CTessaly::ArpeggiatorSettings(const EngineCommand& r)
{
    arpHold = r.arpeggioHold;
    const float tempo = r.tempo == 0.0f ? 120.0f : r.tempo;
    // Here a positive division makes steps shorter, unlike in the delay: at 120 beats per minute 2
    // gives 250 ms and -2 gives 1000 ms. A division of 0 gives infinity, which the test further
    // down replaces.
    if (r.syncOn)
        arpPeriod = r.division >= 0.0f ? 60000.0f / (r.division * tempo) : r.division * 60000.0f * (-1.0f / tempo);
    else
        arpPeriod = r.timeMs;
    if (!(arpPeriod > 0.0f) || !std::isfinite(arpPeriod))
        arpPeriod = arpBlockMs; // at most one step per block
    arpOctaves = r.arpeggioOctaves;
    arpRepeats = r.arpeggioRepeats;
    arpRequested = r.arpeggioMode;
    // Waiting events are dropped and all notes end, so no note begun in one mode has to be ended
    // by the rules of the other.
    if (r.arpeggioOn != arpOn) {
        arpOn = r.arpeggioOn;
        EmptyNoteRing();
        ReleaseNote(-1);
        EmptyArpeggiator();
    }
}

void CTessaly::ArpeggiatorStep()
{
    if (!arpOn)
        return;
    // With no notes the phase is held full, so the first key steps right away.
    if (arpLength == 0) {
        arpPhase = arpPeriod;
        arpRestart = 1;
        return;
    }
    arpPhase += arpBlockMs;
    if (arpPhase <= arpPeriod)
        return;
    // The rest carries over, so steps keep the right average tempo although they fall on block
    // boundaries.
    arpPhase -= arpPeriod;

    // Keys marked as let go end now, in the octave that was last played.
    for (int32_t i = 0; i < arpLength; ++i)
        if (pitchNotes[i] < -1)
            ReleaseNote(-pitchNotes[i] + 12 * arpOctave);
    // Closes the gaps left by marked entries and returns the new length. Only the list that the
    // current order walks may move arpIndex, or it would be moved twice.
    auto drop = [&](int32_t* notes, int32_t* velocities, bool inUse) {
        int32_t w = 0;
        for (int32_t i = 0; i < arpLength; ++i) {
            if (notes[i] < -1) {
                if (inUse && i - 1 <= arpIndex && arpIndex > 0)
                    --arpIndex;
                continue;
            }
            notes[w] = notes[i];
            velocities[w] = velocities[i];
            ++w;
        }
        for (int32_t i = w; i < 128; ++i) {
            notes[i] = -1;
            velocities[i] = 0;
        }
        return w;
    };
    const bool played = arpOrder == 4;
    const int32_t a = drop(pitchNotes, pitchVelocities, !played);
    drop(playedNotes, playedVelocities, played);
    arpLength = a;
    if (arpLength == 0) {
        arpRestart = 1;
        return;
    }
    if (arpIndex >= arpLength)
        arpIndex = arpLength - 1;
    {
        const int32_t* list = played ? playedNotes : pitchNotes;
        // The last step's note ends before the next one starts, so both the list and arpOctave
        // must still be the old ones here.
        if (list[arpIndex] != -1)
            ReleaseNote(list[arpIndex] + 12 * arpOctave);
    }
    // A new order takes effect only at this point, because the release above needs the old order
    // to know which list the sounding note came from.
    arpOrder = arpRequested;
    if (arpRestart) {
        arpIndex = 0;
        arpDown = 0;
        arpRepeat = 0;
        arpOctave = 0;
    }
    // The first step after a restart plays its start position; counting begins with the second.
    const bool count = !arpRestart;
    // Ends one pass through the notes. After arpRepeats passes the octave moves up, and past the
    // last octave it returns to 0: with 2 octaves and 1 repeat the passes go 0, 1, 0, 1.
    auto advanceUp = [&]() {
        ++arpRepeat;
        if (arpRepeat >= arpRepeats) {
            arpRepeat = 0;
            ++arpOctave;
            if (arpOctave >= arpOctaves)
                arpOctave = 0;
        }
    };
    switch (arpOrder) {
    case 1:
        --arpIndex;
        // Below the lowest note the walk jumps to the highest. A restart also begins in the top
        // octave, and from there each finished set of repeats goes one octave down.
        if (arpIndex < 0) {
            arpIndex = arpLength - 1;
            if (arpRestart)
                arpOctave = arpOctaves - 1 < 0 ? 0 : arpOctaves - 1;
            if (count) {
                ++arpRepeat;
                if (arpRepeat >= arpRepeats) {
                    arpRepeat = 0;
                    --arpOctave;
                    if (arpOctave < 0)
                        arpOctave = arpOctaves - 1 < 0 ? 0 : arpOctaves - 1;
                }
            }
        }
        break;
    // Up and down without doubling the ends: three notes run 0, 1, 2, 1, 0, 1. The octave moves on
    // as the walk reaches the bottom, so that note already sounds in the next one. A single note
    // turns round on every step.
    case 2: {
        bool check = false;
        if (!arpDown) {
            if (count)
                ++arpIndex;
            if (arpIndex >= arpLength) {
                arpDown = 1;
                arpIndex = arpLength - 2;
                check = true;
            }
        } else {
            --arpIndex;
            check = true;
        }
        if (check && arpIndex < 1) {
            arpIndex = 0;
            arpDown = 0;
            if (count)
                advanceUp();
        }
        break;
    }
    case 3: {
        const float x = LogisticNext();
        ++arpRepeat;
        // Rounds to the nearest index, 0 to arpLength - 1. Repeats count single notes in this
        // order, not passes.
        arpIndex = static_cast<int32_t>(static_cast<float>(arpLength - 1) * x + 0.5f);
        if (arpRepeat >= arpRepeats) {
            ++arpOctave;
            if (arpOctave >= arpOctaves)
                arpOctave = 0;
            arpRepeat = 0;
        }
        break;
    }
    default:
        if (count) {
            ++arpIndex;
            if (arpIndex >= arpLength) {
                arpIndex = 0;
                advanceUp();
            }
        }
        break;
    }
    if (arpIndex < 0)
        arpIndex = 0;
    if (arpIndex >= arpLength)
        arpIndex = arpLength - 1;
    arpRestart = 0;
    const int32_t* notes = arpOrder == 4 ? playedNotes : pitchNotes;
    const int32_t* velocities = arpOrder == 4 ? playedVelocities : pitchVelocities;
    const int32_t entry = notes[arpIndex];
    // An empty or marked entry and a velocity of 0 play nothing. StartVoice drops notes that the
    // octave lifts above 127.
    if (entry >= 1 && velocities[arpIndex] > 0)
        StartVoice(entry + 12 * arpOctave, velocities[arpIndex], voiceMode, phraseNote);
}

void CTessaly::Reset()
{
    // Blocks owed must be played with the envelopes as they were, before these are cut.
    CatchUp();
    for (int32_t v = 0; v < kVoices; ++v)
        for (EnvelopeBank& e : envelopes) {
            e.stage[v] = kStageIdle;
            e.level[v] = 0.0;
        }
    chorus.left.Clear();
}

// The all-notes-off goes through the ring and is carried out in the next block, while Reset stops
// the envelopes now.
void CTessaly::Panic()
{
    EngineCommand r;
    r.value = kNoteOff;
    r.note = -1;
    r.velocity = 0;
    HandleMessage(r, 1);
    Reset();
}

// ---- render ------------------------------------------------------------------------

void CTessaly::Render(const float* inLeft, const float* inRight, float* outLeft, float* outRight)
{
    // Before Init the output buffers are left untouched.
    if (!initialised)
        return;
    CatchUp();
    RenderBlock(inLeft, inRight, outLeft, outRight, false);
}

// skim (a block of rest in the mono modes, see Skip): the oscillators,
// the filter and the amplifier move on only what keeps time, the mixer and
// the output stages do nothing, and the output is left as it is.
void CTessaly::RenderBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight, bool skim)
{
    // Notes come before the clock, so a key posted since the last block can still trigger the
    // arpeggiator's step in this one.
    DrainNoteRing();
    ClockStep();

    // External input, the mean of both channels. Two blocks without input
    // in a row leave the buffer and its history all zeros, which every
    // further block without input keeps.
    bool quiet = true;
    // When the history is longer than a block, two blocks do not empty it, so the move goes on for
    // as long as that holds.
    if (inLeft || externalEmptyBlocks < 2 || history > block) {
        MoveHistory(externalPort.data, history, block);
        for (int32_t i = 0; i < block; ++i)
            externalPort.data[i] = !inLeft ? 0.0f : (!inRight ? inLeft[i] : (inLeft[i] + inRight[i]) * 0.5f);
        quiet = dsp::BlockIsSilent(externalPort.data - history, history + block, 0.0f);
        externalEmptyBlocks = inLeft ? 0 : externalEmptyBlocks + 1;
    }

    // The envelopes run ahead of the voice loop, which reads their new stages to decide which
    // lanes still sound.
    for (EnvelopeBank& e : envelopes) {
        if (e.releaseFollowsDecay != releaseOn) {
            e.releaseFollowsDecay = releaseOn;
            for (int32_t& h : e.held)
                h = 0;
        }
        if (e.running)
            e.Process();
        else if (e.clearPending)
            e.ClearAll();
    }

    ControllerStep();

    // Spreads the lanes from -1 towards 1: four voices get -1 up to about 0.99. Taking off 0.99
    // and not 1 keeps the divisor above 0 with a single voice.
    for (int32_t i = 0; i < voiceCount; ++i)
        spread[i] = 2.0f * (static_cast<float>(i) / (static_cast<float>(voiceCount) - 0.99f) - 0.5f);

    // Lanes above the voice count that still sound after it was lowered are worked on until they
    // end.
    int32_t last = voiceCount;
    for (int32_t i = 0; i < kVoices; ++i)
        if (gateState[i] == kGateSounding && i + 1 > last)
            last = i + 1;
    int32_t sounding = 0;
    for (int32_t v = 0; v < last; ++v)
        if (gateState[v] == kGateSounding)
            ++sounding;
    const int32_t lfoVoices = sounding > lfo.voiceCount ? lfo.voiceCount : sounding;
    // The LFO's share per sounding voice, for example 0.25 with four. With none it is 1, which
    // avoids a division by zero.
    lfo.voiceNormalisation = lfoVoices > 0 ? 1.0f / static_cast<float>(lfoVoices) : 1.0f;

    SmoothCutoff(last);
    const EnvelopeBank& amp = envelopes[1];
    for (int32_t v = 0; v < last; ++v) {
        // The amplifier's envelope decides when a lane ends, not the key: a released note sounds
        // until that envelope is idle or off.
        const bool ended = !amp.running || amp.stage[v] == kStageOff || amp.stage[v] == kStageIdle;
        bool fell = false;
        if (ended) {
            if (gateState[v] == kGateSounding) {
                fell = true;
                gateState[v] = kGateSilent;
                for (EnvelopeBank& e : envelopes) {
                    envelopeRecord.voice = v;
                    e.Command(envelopeRecord, 53);
                    e.level[v] = 0.0;
                }
                velocityLevel[v] = 0.0f;
                voicePorts[kKeyboardPort][v].data[0] = 0.0f;
                std::memset(voiceBuffers[kVelocityPort][v], 0, sizeof(float) * static_cast<size_t>(block + history));
                std::memset(voiceBuffers[kPressurePort][v], 0, sizeof(float) * static_cast<size_t>(block + history));
            }
            // A lane that has just ended passes through once more, so every module hears of the
            // silent gate. Later silent blocks skip it, except in the mono modes, where silent
            // lanes keep their pitch and cutoff up to date.
            if (!fell && !allVoices)
                continue;
        } else {
            gateState[v] = kGateSounding;
        }
        const int32_t state = gateState[v];

        pressure[v] = FlushTiny(pressure[v] + (pressureTarget[v] - pressure[v]) * pressureSmoothing);
        voicePorts[kPressurePort][v].data[0] = pressure[v];

        amplifier.SetGate(v, state);
        mixerRecord.voice = v;
        mixerRecord.gateState = state;
        // A skimmed block follows a full one that gave the mixer's and the
        // attenuators' channels this lane's gate, which no voice has changed.
        if (!skim) {
            mixer.Command(mixerRecord, 118);
            attenuatorRecord.voice = v;
            attenuatorRecord.gateState = state;
            attenuators.Command(attenuatorRecord, 2);
        }

        float coefficient = glideBase, rate = glideRate[v];
        if (glideTime[v].count > 0) {
            const float s = glideTime[v].SumFirst();
            if (s != 0.0f) {
                // Modulation adds up to 5000 ms at full value: 0.1 with a set time of 100 ms makes
                // 600 ms. The rate is the same 127 / (20 * time) as in VoiceStart, and a time of 0
                // or less means a jump.
                const float t = 5000.0f * s + glideTimeMs;
                if (t <= 0.0f) {
                    coefficient = 1.0f;
                    rate = 127.0f;
                } else {
                    coefficient = Coefficient(samplesPerMs, t);
                    rate = 0.05f / t * 127.0f;
                }
            }
        }
        glideCoefficient = coefficient;
        float f = noteFrequency[v];
        const int32_t note = assigned[v];
        // The coefficient serves only as the test for a jump; the glide itself moves by rate, in
        // semitones per block. A released lane, with a negative note, stays at the pitch it had
        // reached.
        if (coefficient == 1.0f || !glideOn) {
            if (note > 0)
                currentNote[v] = static_cast<float>(note);
        } else {
            if (note > 0) {
                const float target = static_cast<float>(note);
                float& c = currentNote[v];
                if (c < target)
                    c = c + rate > target ? target : c + rate;
                else if (c > target)
                    c = c - rate < target ? target : c - rate;
            }
            // Reads the table between two notes: 60.5 gives the middle of 261.62 and 277.18, which
            // is 269.40 Hz. The limits keep both reads within the notes that have pitches.
            float c = currentNote[v];
            c = c < 21.0f ? 21.0f : (c > 127.0f ? 127.0f : c);
            const int32_t i = static_cast<int32_t>(c);
            const float u = c - static_cast<float>(i);
            f = i >= 127 ? noteTable[127] : noteTable[i] + (noteTable[i + 1] - noteTable[i]) * u;
        }

        OscillatorCommand& oc = oscillatorRecord;
        oc.voice = v;
        oc.gateState = state;
        oc.frequency = f * ratio[0][v];
        oc.width = width[0][v];
        // One record serves the three oscillators in turn, so oscillator 1 has to set sync and low
        // range back to 0; otherwise it would get what the lane before left for oscillator 3.
        oc.sync = 0;
        oc.lowRange = 0;
        oscillators[0].Command(oc, kOscVoice);
        // With keyboard follow off the oscillator stays at the base frequency of 261.62 Hz, still
        // scaled by its ratio.
        oc.frequency = (keyboard2[v] ? f : baseFrequency) * ratio[1][v];
        oc.width = width[1][v];
        oc.sync = sync2[v];
        oscillators[1].Command(oc, kOscVoice);
        oc.frequency = (keyboard3[v] ? f : baseFrequency) * ratio[2][v];
        oc.width = width[2][v];
        oc.sync = sync3[v];
        oc.lowRange = lowRange[v];
        oscillators[2].Command(oc, kOscVoice);

        // The cutoff follows the gliding pitch from note 41 on. An amount of 12 would follow
        // fully: note 53 gives 12 * 12 / 144 = 1 octave and doubles the cutoff.
        keyFollowFactor[v] =
            keyFollowOn ? std::exp2((currentNote[v] - 41.0f) * keyFollowAmount / 144.0f) : 1.0f;

        for (MotionRecorder* r : recorders)
            r->voiceState[v] = state;

        // Scales the keyboard signal so that note 41 is 0 and note 95 is 1; lower notes go
        // negative.
        voicePorts[kKeyboardPort][v].data[0] = (currentNote[v] - 41.0f) / 54.0f;

        filterRecord.voice = v;
        filterRecord.cutoff = cutoff[v] * keyFollowFactor[v];
        filterRecord.resonance = emphasis[v];
        filter.Command(filterRecord, 0);
        filterRecord.gateState = state;
        filter.Command(filterRecord, 1);

        float m = mixAmountValue[v];
        if (mixAmount[v].count > 0) {
            const float s = mixAmount[v].SumFirst();
            // A control value of 0.5 multiplies the amount by 10 and -0.5 divides it by 10. At
            // exactly 0 the power is skipped, because the factor would be 1.
            if (s != 0.0f)
                m = std::pow(10.0f, 2.0f * s) * mixAmountValue[v];
        }
        mixerRecord.channel = 5;
        // Channels 5 and 6 cross-fade, so their levels add up to 1.
        mixerRecord.level = 1.0f - m;
        mixer.Command(mixerRecord, 119);
        mixerRecord.channel = 6;
        mixerRecord.level = m;
        mixer.Command(mixerRecord, 119);

        if (oscillator3Depth[v].count > 0) {
            const float s = oscillator3Depth[v].SumFirst();
            // Overrides the wheel's depth for this lane in each block while the source gives
            // something.
            if (s != 0.0f)
                SetModulationDepth(v, s + wheelTarget);
        }
    }

    // The recorders stand still while skimmed (they are off whenever the
    // engine rests) and the next full block hands them their curves again.
    for (int32_t k = 0; k < kRecorders && !skim; ++k) {
        MotionRecorder* r = recorders[k];
        r->SetCurve(recorderBuffers[2 * k]);
        if (recordersOn)
            r->Process();
        else
            r->ClearOutputs();
    }
    // The LFO and the noise come first, so the modules after them read this block's values.
    // Oscillator 1 runs before oscillator 2, which takes its hard sync from the cycle starts just
    // written.
    lfo.Process();
    noise.Process();
    oscillators[2].Process(skim);
    oscillators[0].Process(skim);
    oscillators[1].Process(skim);
    if (skim) {
        filter.Process(true);
        amplifier.Process(true);
        formant->voiceCount = voiceCount;
        formant->soundingVoices = 0;
        formant->Process(outLeft, outRight, block);
        // The gates' one-block flags were cleared by the last full block and
        // only notes, which end the rest, set them again.
        if (chorusOn)
            chorus.Skip(block);
        return;
    }
    // Mixer, attenuators, filter and amplifier follow the path of the signal; in another order a
    // stage would read its input from the block before.
    mixer.Process();
    attenuators.Process();
    filter.Process();
    amplifier.Process();

    std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(block));
    std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(block));

    if (a440On && sines) {
        // Table entries per frame, about 81.7 at 44.1 kHz. The tone is assigned, not added, so it
        // has to be written before the voices are summed.
        const float step = 8192.0f * 440.0f / sampleRate;
        for (int32_t i = 0; i < block; ++i) {
            a440Phase += step;
            while (a440Phase >= 8192.0f)
                a440Phase -= 8192.0f;
            const int32_t k = static_cast<int32_t>(a440Phase);
            const float u = a440Phase - static_cast<float>(k);
            const float s = 0.25f * (sines[k] + (sines[k + 1] - sines[k]) * u);
            outLeft[i] = s;
            outRight[i] = s;
        }
    }

    // The gates are passed on before the pan ramps are made, since each lane's ramp is used by the
    // sum right below.
    for (int32_t v = 0; v < voiceCount; ++v)
        pan.state[v] = gateState[v] == kGateSounding ? kGateSounding : kGateSilent;
    pan.Process();
    int32_t added = 0;
    for (int32_t v = 0; v < voiceCount; ++v) {
        if (gateState[v] != kGateSounding || !voiceOutput[v] || !voiceOutput[v]->data)
            continue;
        // Counts the lanes that really added sound; the vowel filter gets this number, and the
        // test for rest uses it too.
        ++added;
        const float* x = voiceOutput[v]->data;
        const float* p = pan.ramp[v];
        const float gl = gainLeft[v], gr = gainRight[v];
        for (int32_t i = 0; i < block; ++i) {
            const float out = x[i] * 0.25f;
            outLeft[i] += out * gl * (1.0f - p[i]);
            outRight[i] += out * gr * p[i];
        }
    }
    formant->voiceCount = voiceCount;
    formant->soundingVoices = added;
    // Runs in every full block, even with no voice added, so its bands can ring out; Resting waits
    // until they hold nothing.
    formant->Process(outLeft, outRight, block);
    // A stage whose input and lines are silent skips its work and gives
    // silence; it wakes with the state it kept at the first block with signal.
    const auto sleeping = [&](dsp::SilentStage& sleep, int64_t& quiet, int64_t needed, auto&& run, auto&& skip) {
        // Counted in frames: a stage that needs 4410 silent frames falls asleep after 101 blocks
        // of 44. Sound at the input or the output starts the count again, and a negative need
        // keeps the stage awake for good.
        const bool inSilent = sleepAllowed && dsp::BlockIsSilent(outLeft, block) && dsp::BlockIsSilent(outRight, block);
        if (needed >= 0 && sleep.Asleep(inSilent)) {
            skip();
            std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(block));
            std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(block));
            return;
        }
        run();
        const bool silent = inSilent && dsp::BlockIsSilent(outLeft, block) && dsp::BlockIsSilent(outRight, block);
        quiet = silent ? quiet + block : 0;
        sleep.Processed(inSilent, silent && needed >= 0 && quiet >= needed);
    };
    // The chorus comes first, so the delay's repeats carry it.
    if (chorusOn)
        sleeping(
            chorusSleep, chorusQuiet, chorus.QuietFramesBeforeSleep(),
            [&] { chorus.Process(outLeft, outRight, outLeft, outRight, block); }, [&] { chorus.Skip(block); });
    if (delayOn)
        sleeping(
            delaySleep, delayQuiet, delay.QuietFramesBeforeSleep(),
            [&] { delay.Process(outLeft, outRight, outLeft, outRight, block); }, [] {});

    // These flags last for one block. Notes set them when the ring is drained, the modules read
    // them during the block, and left standing they would trigger again in the next one.
    for (GateRecord& g : gates) {
        g.retrigger = 0;
        g.legato = 0;
        g.release = 0;
    }

    // A block counts towards rest when no voice sounds and nothing left the
    // engine; two in a row have done every module's one-time clearing.
    quiet = quiet && sounding == 0 && added == 0 && !a440On && dsp::BlockIsSilent(outLeft, block, 0.0f) &&
            dsp::BlockIsSilent(outRight, block, 0.0f);
    // The count above was taken before the voice loop and may have missed a lane that began in
    // this block, so the final states of all lanes are checked.
    if (quiet)
        for (int32_t v = 0; v < kVoices && quiet; ++v)
            quiet = gateState[v] != kGateSounding;
    quietBlocks = quiet ? (quietBlocks < 2 ? quietBlocks + 1 : 2) : 0;
}

void CTessaly::ClockStep()
{
    ++chordCounter;
    // Keeps the counter from growing without end; the value it goes back to still lies outside the
    // window, so the next note opens a phrase as before.
    if (chordCounter > 1000000)
        chordCounter = chordWindow + 1;
    ArpeggiatorStep();
}

void CTessaly::ControllerStep()
{
    wheel += (wheelTarget - wheel) * controllerSmoothing;
    pedal += (pedalTarget - pedal) * controllerSmoothing;
    // A far target is approached fast, a near one slowly. At 44.1 kHz a jump from 0 to 1 covers
    // about 68 percent in the first block, and from then on about 2.8 percent of the rest per
    // block.
    bend += (bendTarget - bend) * (std::fabs(bendTarget - bend) <= 0.5f ? slowBend : fastBend);
    wheel = FlushTiny(wheel);
    pedal = FlushTiny(pedal);
    bend = FlushTiny(bend);
    controllerPorts[kWheelPort].data[0] = wheel;
    controllerPorts[kBendPort].data[0] = bend;
    controllerPorts[kPedalPort].data[0] = pedal;
}

void CTessaly::CatchUp()
{
    // The count is cleared before the loop, so a call from inside these blocks would find nothing
    // to do. The sound goes to spare buffers and is dropped, because its time has already passed
    // as silence.
    int32_t n = lagging;
    lagging = 0;
    while (n-- > 0)
        RenderBlock(nullptr, nullptr, spare[0], spare[1], false);
}

// Every lane's cutoff and emphasis glide to their targets, sounding or not.
void CTessaly::SmoothCutoff(int32_t lanes)
{
    for (int32_t v = 0; v < lanes; ++v) {
        cutoff[v] += (cutoffTarget[v] - cutoff[v]) * cutoffSmoothing;
        emphasis[v] += (emphasisTarget[v] - emphasis[v]) * cutoffSmoothing;
    }
}

bool CTessaly::Resting() const
{
    // Notes still in the ring need a full block, since Skip does not drain it.
    if (!initialised || quietBlocks < 2 || ringRead != ringWrite || a440On)
        return false;
    // A recorder plays back only for sounding voices; one that records
    // follows the player's changes.
    for (int32_t k = 0; k < kRecorders && recordersOn; ++k)
        if (recorders[k]->mode != 0)
            return false;
    // In the mono modes the free-running oscillators feed the filter while no
    // voice sounds. Skip keeps their clocks exact and the last blocks before
    // a wake are run in full; only signals that end in the mixer, the filter
    // or the amplifier may come from the modules whose audio it leaves, the
    // filter's cutoff and resonance must hold still, and its memory must die
    // away within those last blocks.
    if (allVoices) {
        if (MonoRestBlocked())
            return false;
        const int32_t lanes = filter.activeVoices < kVoices ? filter.activeVoices : kVoices;
        const float window = static_cast<float>(kWarmBlocks * block) * inverseRate;
        for (int32_t v = 0; v < lanes; ++v)
            if (filter.running && filter.damping[v] * window < kWarmDecay)
                return false;
    }
    // The vowel filter rests once its bands hold nothing (its pad and
    // weights move on in Skip).
    if (formant && formant->HoldsSignal())
        return false;
    // Held arpeggio notes will start a voice at the next step, even if none sounds now.
    if (arpOn && arpLength > 0)
        return false;
    // An effect that is on must have fallen asleep first; until then its lines may still hold a
    // tail.
    if ((chorusOn && !chorusSleep.IsAsleep()) || (delayOn && !delaySleep.IsAsleep()))
        return false;
    // A started envelope counts as sound even where the lane's gate state has not followed it yet.
    for (int32_t v = 0; v < kVoices; ++v)
        if (gateState[v] == kGateSounding || (envelopes[1].running && envelopes[1].stage[v] != kStageIdle &&
                                              envelopes[1].stage[v] != kStageOff))
            return false;
    return true;
}

bool CTessaly::MonoRestBlocked() const
{
    // The search through all connections runs only after the routing has changed; in between the
    // stored answer is used. Code that writes to routing must therefore set routingChanged.
    if (routingChanged) {
        bool blocked = false;
        for (int32_t d = 0; d < kDestinationCount && !blocked; ++d) {
            const bool audio = d >= kFirstAudioDestination && d <= kLastAudioDestination;
            const bool filterControl = d >= kFirstFilterControl && d <= kLastFilterControl;
            // Audio inputs are allowed to take anything, since the blocks run before a wake refill
            // them. Any other input blocks rest when it takes an audio source, and the filter's
            // controls also do so for the noise and the LFO, which would keep the cutoff moving.
            if (audio && !filterControl)
                continue;
            for (int32_t v = 0; v < kVoices && !blocked; ++v)
                for (int32_t place = 0; place < kSummedPlaces && !blocked; ++place) {
                    const int32_t s = routing[d][v][place];
                    blocked = IsAudioSource(s) || (filterControl && (s == kNoiseSource || s == kLfoSource));
                }
        }
        monoRestBlocked = blocked;
        routingChanged = false;
    }
    return monoRestBlocked;
}

bool CTessaly::IsAudioSource(int32_t source)
{
    // The oscillators' outputs, the filter, the amplifier's two outputs and
    // the mixer's two buses.
    return source == 0 || source == 2 || source == 3 || source == 5 || source == 6 || source == 27 || source == 9 ||
           source == 10;
}

// Stands in for one Render while Resting holds, and gives no output. Whatever counts time must
// move on exactly as RenderBlock would move it, or the sound after a wake would depend on how long
// the rest was.
void CTessaly::Skip()
{
    if (!initialised)
        return;
    if (allVoices) {
        // The skipped blocks lag behind by a window that the next full block
        // runs first, so the filter and the oscillators' band-limited steps
        // and triangles have heard the input they would have heard.
        if (++lagging > kWarmBlocks) {
            RenderBlock(nullptr, nullptr, spare[0], spare[1], true);
            // The oldest block owed has just been skimmed, so the lag stays at kWarmBlocks however
            // long the rest lasts, and a wake costs no more than that many blocks.
            --lagging;
        }
        return;
    }
    // The same steps in the same order as in RenderBlock, without the modules that stand still at
    // rest. A module that gets a clock of its own has to be added in both places.
    ClockStep();
    ControllerStep();
    SmoothCutoff(voiceCount);
    lfo.Process();
    noise.Process();
    amplifier.Process(true);
    if (formant) {
        formant->voiceCount = voiceCount;
        formant->soundingVoices = 0;
        formant->Skip();
    }
    if (chorusOn)
        chorus.Skip(block);
}

} // namespace Norvane::Tessaly
