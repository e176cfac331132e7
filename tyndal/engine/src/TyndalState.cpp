/*
 * Converts normalised 0..1 parameter values into the engine units stored beside them, and fills
 * records with their default values. An update loads its values, maps them through tables or
 * simple arithmetic, stores the results in the record's derived block and, where the group has
 * flag bits, raises them last. The defaults functions write no derived values, so an update of the
 * whole record has to follow them. Pitches are logarithmic, 1024 units to the octave, so ratios
 * and transpositions combine by addition. Timbre normalisation and the oscillator masks read
 * results of the partial updates and therefore come after them.
 */
#include "TyndalState.h"

#include "TyndalMath.h"
#include "TyndalValueMap.h"

#include <cmath>
#include <cstring>

namespace Tyndal {

namespace {

PitchTables gPitch;

// Fills gPitch from its constructor while this file's static objects are initialised. A static
// initialiser in another file may run earlier and would still find zeros in the tables.
struct PitchBuilder {
    PitchBuilder()
    {
        for (int i = 0; i < 49; ++i)
            gPitch.semitone[i] = static_cast<float>((i - 24) * 1024.0 / 12.0);
        for (int i = 0; i < 251; ++i)
            gPitch.cent[i] = static_cast<float>((i - 125) * 1024.0 / 1200.0);
        for (int i = 0; i < 2501; ++i)
            gPitch.fine[i] = static_cast<float>((i - 1250) * 1024.0 / 12000.0);
        for (int i = 0; i < 9; ++i)
            gPitch.octave[i] = static_cast<float>((i - 6) * 1024);
        // The index counts thousandths of a ratio, shifted up by 100: entry 1100 is ratio 1.0 and
        // gives 0, entry 2100 is 2.0 and gives 1024. Entries up to 100 would need the log of zero
        // or less, so they hold a floor of ten octaves down.
        for (int i = 0; i < 16201; ++i)
            gPitch.ratio[i] = i > 100 ? static_cast<float>(1024.0 * std::log2((i - 100) / 1000.0)) : -10240.0f;
    }
};
PitchBuilder gPitchBuilder;

inline float V(const float* values, int i)
{
    return LoadValue(values[i]);
}
// On means exactly 1.0; any other value, 0.99 included, reads as off.
inline bool Switch(const float* values, int i)
{
    return V(values, i) == 1.0f;
}
inline float TimeAt(float x)
{
    return Tables().timeCurve[NearestIndex(x, 1250)];
}
inline float LevelAt(float x)
{
    return Tables().levelCurve[NearestIndex(x, 1000)];
}
inline float RateAt(float x)
{
    return Curves().rate[NearestIndex(x, 1250)];
}
inline float DepthAt(float x)
{
    return Curves().depth[NearestIndex(x, 1250)];
}
inline float BeatsAt(float x)
{
    return Curves().beatRatio[NearestIndex(x, 12)];
}
// Adds two table positions rather than two pitches: coarse picks 0..16000 and fine 0..200, so the
// sum stays within the 16201 entries. With coarse 0.0625 and fine 0.5 the index is 1000 + 100 =
// 1100, ratio 1.0, offset exactly 0.
inline float RatioOffset(float coarse, float fine)
{
    return gPitch.ratio[NearestIndex(fine, 200) + NearestIndex(coarse, 16000)];
}
// Zero passes through as no attack, while a time between 0 and 5 ms is lifted to 5 ms.
inline float LfoAttack(float x)
{
    const float t = TimeAt(x);
    return t > 0.0f && t < 0.005f ? 0.005f : t;
}

} // namespace

const PitchTables& Pitch()
{
    return gPitch;
}

// The result is always a valid index from 0 to lastIndex. The negated test also sends NaN to 0,
// and values of 1 or more stop at the last entry. In between it rounds to nearest: 0.88 with
// lastIndex 500 gives 440.
int NearestIndex(float x, int lastIndex)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return lastIndex;
    return static_cast<int>(std::lround(static_cast<double>(x) * lastIndex));
}

// Several of these values are neutral settings: 0.5 is the middle table entry for tuning, hence no
// shift, and 0.4 for modulation becomes 0.4 * 2.5 = 1.0.
void SetOverallDefaults(TyndalOverallBlock& o)
{
    float* v = o.values;
    std::memset(v, 0, sizeof(o.values));
    v[0] = 0.88f;
    v[1] = 0.5f;
    v[2] = 0.4f;
    v[3] = 0.5f;
    v[4] = 0.5f;
    v[5] = 11.0f / 81.0f;
    v[6] = 1.0f;
    for (int k = 0; k < 12; ++k) {
        v[7 + k] = 0.5f;
        v[19 + k] = static_cast<float>(k) / 11.0f; // the identity scale
    }
    v[31] = 0.0f;
    v[32] = 0.2f;
    v[33] = 1.0f;
    v[34] = 1.0f;
}

void SetFrameDefaults(TyndalFrame& f, int frame)
{
    std::memset(&f, 0, sizeof(f));
    // Only frame 0 starts switched on; UpdateFrameTiming reads this value as frame0Enabled.
    f.values[0] = frame == 0 ? 1.0f : 0.0f;
    f.values[2] = 0.6f;
    f.values[3] = 1.0f;
    f.values[4] = 0.5f;
    f.values[5] = 0.5f;
    f.values[6] = 1.0f;
    f.values[7] = 1.0f;
    f.carrierCoefficients[0] = 1.0f;
    f.modulatorCoefficients[0] = 1.0f;
}

static void SetPartialDefaults(TyndalPartial& p)
{
    std::memset(p.values, 0, sizeof(p.values));
    struct Default {
        int index;
        float value;
    };
    // Indices not listed stay 0, among them index 0, the partial's level. UpdateOscillatorMasks
    // thus counts a default partial as inaudible until its level is raised. The octave default
    // 0.75 picks entry 6 of 0..8, which is no octave shift.
    static const Default defaults[] = {{3, 0.5f},   {5, 1},       {6, 0.5f},  {7, 0.5f},  {8, 0.75f},  {9, 0.0625f},
                                       {10, 0.5f},  {11, 0.0625f}, {12, 0.5f}, {13, 0.4f}, {15, 0.012f}, {17, 0.3f},
                                       {18, 1},     {19, 1},      {22, 0.012f}, {24, 0.3f}, {25, 1},     {26, 1},
                                       {27, 0.5f},  {28, 1},      {31, 0.4f}, {32, 0.5f}, {38, 1},     {39, 1},
                                       {43, 0.4f},  {44, 0.5f},   {46, 0.5f}, {51, 1},    {54, 1},     {55, 1},
                                       {58, 1},     {59, 1}};
    for (const Default& d : defaults)
        p.values[d.index] = d.value;
    for (int f = 0; f < kFrames; ++f)
        SetFrameDefaults(p.frames[f], f);
}

// Resets values, texts, partial settings and modulators. Header, derived values, oscillator masks
// and normalisation factor keep their old contents until UpdateTimbreAll runs.
void SetTimbreDefaults(TyndalTimbre& t)
{
    float* v = t.values;
    std::memset(v, 0, sizeof(t.values));
    v[0] = 0.8f;
    v[1] = 1.0f;
    v[2] = 0.5f;
    v[3] = 0.4f;
    v[4] = 0.5f;
    v[5] = 0.5f;
    v[6] = 0.0625f;
    v[7] = 0.5f;
    v[8] = 0.25f;
    v[9] = 0.5f;
    v[10] = 0.4f;
    for (int i = 11; i <= 34; ++i)
        v[i] = 0.5f;
    v[35] = 0.25f;
    v[38] = 0.3f;
    v[39] = 0.48f;
    v[43] = 0.4f;
    v[44] = 0.5f;
    for (int i = 50; i <= 55; ++i)
        v[i] = 0.5f;
    // Clearing the whole array first leaves no tail of a longer earlier name behind the new one.
    std::memset(t.name, 0, sizeof(t.name));
    std::strcpy(t.name, "*Unnamed Timbre*");
    std::memset(t.description, 0, sizeof(t.description));
    std::memset(t.nullString, 0, sizeof(t.nullString));

    for (TyndalPartial& p : t.partials)
        SetPartialDefaults(p);

    for (int k = 0; k < kModulators; ++k) {
        TyndalModulator& m = t.modulators[k];
        m.source = 0.0f;
        m.destination = 0.0f;
        m.curve = 1.0f;
        m.style = 0.5f;
        for (float& a : m.amounts)
            a = 0.5f;
    }
    // Takes modulator numbers from 1 and stores codes as code/64, which a float holds exactly.
    // Destination codes are one above the kDest indices, so code 4 is kDestTune. A negative
    // destination leaves the modulator at destination 0.
    auto route = [&](int k, int source, int destination) {
        t.modulators[k - 1].source = static_cast<float>(source) / 64.0f;
        if (destination >= 0)
            t.modulators[k - 1].destination = static_cast<float>(destination) / 64.0f;
    };
    route(1, 7, 4);
    route(2, 29, 31);
    route(3, 3, 1);
    route(4, 10, 24);
    route(5, 6, -1);
    route(21, 1, 1);
    t.modulators[20].curve = 0.0f;
    t.modulators[20].style = 1.0f;
    // These modulators apply with amount 1.0 to each of the 12 partials; modulators 3 and 5 have a
    // source too but stay at 0.5.
    for (int k : {1, 2, 4, 21})
        for (float& a : t.modulators[k - 1].amounts)
            a = 1.0f;
}

void UpdateOverallGain(TyndalOverallBlock& o)
{
    o.derived.gain = Curves().volume[NearestIndex(V(o.values, 0), 500)];
    o.derived.pan = V(o.values, 1) - 0.5f;
    o.derived.noiseGain = Curves().noise[NearestIndex(V(o.values, 5), 81)];
    o.header.Raise(kFlagGain | kFlagNoise);
}

void UpdateOverallModulation(TyndalOverallBlock& o)
{
    o.derived.modulation = V(o.values, 2) * 2.5f;
    o.header.Raise(kFlagModulation);
}

void UpdateOverallTuning(TyndalOverallBlock& o)
{
    const float base = gPitch.semitone[NearestIndex(V(o.values, 4), 48)] + gPitch.cent[NearestIndex(V(o.values, 3), 250)];
    // Transposition and tuning are kept apart: the first maps each pitch class to 0..11 semitones,
    // the second adds the class's own cents to the shared base. A scale value of 7/11 gives 7
    // semitones, about 597.3 units.
    for (int k = 0; k < kPitchClasses; ++k) {
        o.derived.transposition[k] = static_cast<float>(NearestIndex(V(o.values, 19 + k), 11)) * kSemitone;
        o.derived.tuning[k] = base + gPitch.cent[NearestIndex(V(o.values, 7 + k), 250)];
    }
    o.header.Raise(kFlagPitch | kFlagTuningPitch);
}

void UpdateOverallSwitches(TyndalOverallBlock& o)
{
    o.derived.protocol = NearestIndex(V(o.values, 6), 2);
    o.derived.polyphony = NearestIndex(V(o.values, 31), 3);
    o.derived.captureMode = NearestIndex(V(o.values, 35), 2);
    o.derived.captureAll = Switch(o.values, 36);
    o.derived.envelopeCapture = Switch(o.values, 37);
    o.derived.envelopeSend = Switch(o.values, 38);
    o.derived.arpeggioMidiSend = Switch(o.values, 39);
    o.header.Raise(kFlagSwitches);
}

void UpdateOverallAll(TyndalOverallBlock& o)
{
    UpdateOverallGain(o);
    UpdateOverallModulation(o);
    UpdateOverallTuning(o);
    UpdateOverallSwitches(o);
}

void UpdateTimbreGain(TyndalTimbre& t)
{
    // The old noise gain has to be read before it is overwritten. The noise bit is raised if
    // either the old or the new gain is above zero, so turning noise off is signalled too, while a
    // change from silent to silent is not.
    const float before = t.derived.noiseGain;
    t.derived.gain = Curves().volume[NearestIndex(V(t.values, 0), 500)];
    t.derived.pan = V(t.values, 2) - 0.5f;
    t.derived.noiseGain = Curves().noise[NearestIndex(V(t.values, 49), 81)];
    uint32_t bits = kFlagGain;
    if (before > 0.0f || t.derived.noiseGain > 0.0f)
        bits |= kFlagNoise;
    t.header.Raise(bits);
}

// Sums, over the partials, the larger of peak and sustain level times the partial's gain, and
// scales down when the sum passes 1. Three partials at level 1 and gain 0.5 sum to 1.5 and give
// 0.667. A smaller sum leaves the factor at 1, so nothing is boosted. It needs UpdatePartialGain
// to have run for each partial.
void UpdateTimbreNormalisation(TyndalTimbre& t)
{
    float factor = 1.0f;
    if (Switch(t.values, 1)) {
        float s = 0.0f;
        for (const TyndalPartial& p : t.partials) {
            const float peak = V(p.values, 18);
            const float sustain = V(p.values, 19);
            s += LevelAt(peak > sustain ? peak : sustain) * p.derived.gain;
        }
        if (s > 1.0f)
            factor = 1.0f / s;
    }
    t.derived.normalisation = factor;
    t.normalisationFactor = factor;
}

void UpdateTimbreModulation(TyndalTimbre& t)
{
    t.derived.modulation = V(t.values, 3) * 2.5f;
    t.header.Raise(kFlagModulation);
}

void UpdateTimbreTuning(TyndalTimbre& t)
{
    const float base = gPitch.semitone[NearestIndex(V(t.values, 5), 48)] + gPitch.cent[NearestIndex(V(t.values, 4), 250)];
    for (int k = 0; k < kPitchClasses; ++k)
        t.derived.tuning[k] = base + gPitch.cent[NearestIndex(V(t.values, 11 + k), 250)] +
                              gPitch.semitone[NearestIndex(V(t.values, 23 + k), 48)];
    // Coarse spans 0..4 and fine adds -0.1..0.1; the defaults 0.25 and 0.5 give exactly 1.
    t.derived.octaveRatio = V(t.values, 8) * 4.0f + (V(t.values, 9) - 0.5f) * 0.2f;
    t.derived.chorusOffset = RatioOffset(V(t.values, 6), V(t.values, 7));
    t.header.Raise(kFlagPitch | kFlagTuningPitch);
}

void UpdateTimbrePerformance(TyndalTimbre& t)
{
    auto& d = t.derived;
    d.polyphony = NearestIndex(V(t.values, 35), 4);
    // Value 37 chooses between the two portamento kinds and counts only while value 36 is on.
    d.portamentoMode = Switch(t.values, 36) ? (Switch(t.values, 37) ? 2 : 1) : 0;
    d.portamentoTime = TimeAt(V(t.values, 38));
    // A zero time gets reciprocal 1, which avoids a division by zero.
    d.portamentoReciprocal = d.portamentoTime > 0.0f ? 1.0f / d.portamentoTime : 1.0f;
    d.bendDepth = DepthAt(V(t.values, 39)) * kSemitone;
    d.repeat = Switch(t.values, 40);
    d.arpeggiate = Switch(t.values, 41);
    d.repArpSync = Switch(t.values, 42);
    d.repeatOrArpeggio = d.repeat || d.arpeggiate;
    d.repeatRate = RateAt(V(t.values, 43));
    d.beatRatio = BeatsAt(V(t.values, 44));
    // The unit depends on repArpSync: beats when it is on, hertz when it is off.
    d.rateInUse = d.repArpSync ? d.beatRatio : d.repeatRate;
    d.pattern = NearestIndex(V(t.values, 45), 5);
    t.header.Raise(kFlagPerformance);
}

void UpdateTimbreEnvelopeScaling(TyndalTimbre& t)
{
    // Maps 0..1 to -1..1, with 0.5 landing exactly on 0. The exact comparisons below rely on that
    // to tell whether any scaling is in use.
    for (int i = 0; i < 6; ++i)
        t.derived.envelopeScaling[i] = (V(t.values, 50 + i) - 0.5f) * 2.0f;
    const float* s = t.derived.envelopeScaling;
    t.derived.volumeScaling = s[0] != 0.0f || s[1] != 0.0f || s[2] != 0.0f;
    t.derived.indexScaling = s[3] != 0.0f || s[4] != 0.0f || s[5] != 0.0f;
    t.header.Raise(kFlagVolumeEnvelope | kFlagIndexEnvelope);
}

// Gives each partial four bits: its own oscillator, its chorus double, and the same pair again for
// the timbre chorus. A partial counts when its level and at least one of peak and sustain are
// above zero. The chorus offsets must already be derived; an offset of exactly 0 means no chorus.
void UpdateOscillatorMasks(TyndalTimbre& t)
{
    uint64_t mask = 0;
    const bool timbreChorus = t.derived.chorusOffset != 0.0f;
    for (int k = 0; k < kPartials; ++k) {
        const TyndalPartial& p = t.partials[k];
        const bool audible = (V(p.values, 18) > 0.0f || V(p.values, 19) > 0.0f) && V(p.values, 0) > 0.0f;
        if (!audible)
            continue;
        uint64_t pair = 1;
        if (p.derived.chorusOffset != 0.0f)
            pair |= 2;
        // Partial 1 with both choruses sets bits 4 to 7. The shift is done in 64 bits because
        // partial 11 reaches bit 47.
        mask |= pair << (4 * k);
        if (timbreChorus)
            mask |= pair << (4 * k + 2);
    }
    // Partials 0 to 7 go in the first word, 8 to 11 in the second.
    t.oscillatorMasks[0] = static_cast<uint32_t>(mask);
    t.oscillatorMasks[1] = static_cast<uint32_t>(mask >> 32);
}

void UpdatePartialGain(TyndalPartial& p)
{
    p.derived.gain = Curves().volume[NearestIndex(V(p.values, 0), 500)];
    p.derived.pan = V(p.values, 3) - 0.5f;
    p.header.Raise(kFlagGain);
}

// Raises no flag bits, unlike the other partial updates.
void UpdatePartialSoloMute(TyndalPartial& p)
{
    p.derived.solo = Switch(p.values, 1);
    p.derived.mute = Switch(p.values, 2);
}

void UpdatePartialModulation(TyndalPartial& p)
{
    p.derived.modulation = V(p.values, 4) * 2.5f;
    p.derived.indexAdjust = Log2(Curves().indexAdjust[NearestIndex(V(p.values, 27), 1250)]) / 12.0f;
    p.header.Raise(kFlagModulation);
}

void UpdatePartialPitch(TyndalPartial& p)
{
    // Semitones, tenths of a cent and octaves are all in pitch units already, so a plain sum
    // combines them.
    p.derived.pitchOffset = gPitch.semitone[NearestIndex(V(p.values, 7), 48)] +
                            gPitch.fine[NearestIndex(V(p.values, 6), 2500)] +
                            gPitch.octave[NearestIndex(V(p.values, 8), 8)];
    p.derived.chorusOffset = RatioOffset(V(p.values, 9), V(p.values, 10));
    p.derived.fmRatioOffset = RatioOffset(V(p.values, 11), V(p.values, 12));
    p.header.Raise(kFlagPitch);
}

// Reads six consecutive values from `first`, plus value 28, which both envelopes share; a change
// of that value needs both envelope updates. `added` lengthens attack and decays but not the
// delay, so a table time of 0 becomes 0.65 ms in the volume envelope and 0.95 ms in the index
// envelope.
static void UpdateEnvelope(const TyndalPartial& p, TyndalEnvelopeDerived& e, int first, float added)
{
    e.delay = TimeAt(V(p.values, first));
    e.attack = TimeAt(V(p.values, first + 1)) + added;
    e.initialDecay = TimeAt(V(p.values, first + 2)) + added;
    e.finalDecay = TimeAt(V(p.values, first + 3)) + added;
    e.peak = LevelAt(V(p.values, first + 4));
    e.sustain = LevelAt(V(p.values, first + 5));
    e.decayShapeZero = V(p.values, 28) == 0.0f;
}

void UpdateVolumeEnvelope(TyndalPartial& p)
{
    UpdateEnvelope(p, p.derived.volumeEnvelope, 14, 0.00065f);
    p.derived.volumeEnvelope.adjust = Log2(Curves().adjust[NearestIndex(V(p.values, 20), 1250)]) / 12.0f;
    p.header.Raise(kFlagVolumeEnvelope);
}

void UpdateIndexEnvelope(TyndalPartial& p)
{
    UpdateEnvelope(p, p.derived.indexEnvelope, 21, 0.00095f);
    // The index envelope's adjustment is not kept here: UpdatePartialModulation derives it from
    // value 27 into indexAdjust.
    p.derived.indexEnvelope.adjust = 0.0f;
    p.header.Raise(kFlagIndexEnvelope);
}

void UpdateVibrato(TyndalPartial& p)
{
    TyndalLfoDerived& l = p.derived.vibrato;
    l.wave = NearestIndex(V(p.values, 29), 5);
    l.attack = LfoAttack(V(p.values, 30));
    l.rate = RateAt(V(p.values, 31));
    l.beatRatio = BeatsAt(V(p.values, 32));
    // The depth curve is in semitones; the factor turns it into pitch units that add directly to a
    // pitch.
    l.depthC = DepthAt(V(p.values, 33)) * kSemitone;
    l.depthM = DepthAt(V(p.values, 34)) * kSemitone;
    l.invert = Switch(p.values, 35);
    l.quant = Switch(p.values, 36);
    l.bias = Switch(p.values, 37);
    l.curve = Switch(p.values, 38);
    l.bpmSync = Switch(p.values, 40);
    l.rateInUse = l.bpmSync ? l.beatRatio : l.rate;
    p.header.Raise(kFlagVibrato);
}

void UpdateTremolo(TyndalPartial& p)
{
    TyndalLfoDerived& l = p.derived.tremolo;
    l.wave = NearestIndex(V(p.values, 41), 2);
    l.attack = LfoAttack(V(p.values, 42));
    l.rate = RateAt(V(p.values, 43));
    l.beatRatio = BeatsAt(V(p.values, 44));
    // The tables give percent and degrees; both are stored as fractions, so 90 degrees becomes
    // 0.25 of a turn.
    l.depthC = Curves().percent[NearestIndex(V(p.values, 45), 250)] * 0.01f;
    l.phase = Curves().phase[NearestIndex(V(p.values, 46), 250)] / 360.0f;
    l.invert = Switch(p.values, 47);
    l.sync = Switch(p.values, 48);
    l.bpmSync = Switch(p.values, 49);
    l.alt = Switch(p.values, 50);
    l.curve = Switch(p.values, 51);
    l.rateInUse = l.bpmSync ? l.beatRatio : l.rate;
    p.header.Raise(kFlagTremolo);
}

// Tolerates crossed points by taking the outer edge from whichever key lies further out. Start 40
// and in 60 give edge 40 and slope 1/21; start 60 and in 40 give edge 40 and slope 1. The added 1
// keeps both divisors at 1 or more.
static void UpdateWindow(const TyndalPartial& p, TyndalKeyWindow& w, int first)
{
    w.start = NearestIndex(V(p.values, first), 127);
    w.in = NearestIndex(V(p.values, first + 1), 127);
    w.out = NearestIndex(V(p.values, first + 2), 127);
    w.end = NearestIndex(V(p.values, first + 3), 127);
    w.startEdge = w.start < w.in ? w.start : w.in;
    w.endEdge = w.out > w.end ? w.out : w.end;
    w.inSlope = 1.0f / static_cast<float>(w.in - w.startEdge + 1);
    w.outSlope = 1.0f / static_cast<float>(w.endEdge - w.out + 1);
}

void UpdateKeyboardScaling(TyndalPartial& p)
{
    UpdateWindow(p, p.derived.keyboard, 52);
    UpdateWindow(p, p.derived.crossfade, 56);
    p.header.Raise(kFlagKeyboard);
}

void UpdateFrameTiming(TyndalPartial& p)
{
    p.derived.frame0Enabled = LoadValue(p.frames[0].values[0]) == 1.0f;
    // Value 60 has 52 steps, the first meaning no solo: 0 gives -1, 3/51 gives frame 2, and 1.0
    // gives frame 50, the last.
    const int solo = NearestIndex(V(p.values, 60), 51) - 1;
    p.derived.soloFrame = solo < 0 ? -1 : solo;
    p.header.Raise(kFlagFrameTiming);
}

void UpdatePartialAll(TyndalPartial& p)
{
    UpdatePartialGain(p);
    UpdatePartialSoloMute(p);
    UpdatePartialModulation(p);
    UpdatePartialPitch(p);
    UpdateVolumeEnvelope(p);
    UpdateIndexEnvelope(p);
    UpdateVibrato(p);
    UpdateTremolo(p);
    UpdateKeyboardScaling(p);
    // The version goes up before the frame timing bits are raised, so a reader that picks up those
    // bits from this call also sees the new version.
    p.header.version.fetch_add(1);
    UpdateFrameTiming(p);
}

void UpdateTimbreAll(TyndalTimbre& t)
{
    UpdateTimbreGain(t);
    UpdateTimbreModulation(t);
    UpdateTimbreTuning(t);
    UpdateTimbrePerformance(t);
    UpdateTimbreEnvelopeScaling(t);
    t.header.version.fetch_add(1);
    t.header.Raise(kFlagFrameTiming);
    for (TyndalPartial& p : t.partials)
        UpdatePartialAll(p);
    // Both read the partials' derived values, gain for the factor and chorus offset for the masks,
    // so they must stay after the loop.
    UpdateTimbreNormalisation(t);
    UpdateOscillatorMasks(t);
}

} // namespace Tyndal
