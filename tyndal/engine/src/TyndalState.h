// The engine's parameter records: every value normalised 0..1, beside it the
// derived values in engine units that the render reads. A derived-value update
// recomputes one group and raises bits in the record's flags word.
#pragma once

#include <atomic>
#include <cstdint>

namespace Tyndal {

constexpr int kOverallValues = 40;
constexpr int kTimbreValues = 56;
constexpr int kPartialValues = 61;
constexpr int kFrameValues = 16;
constexpr int kHarmonics = 24;
constexpr int kPartials = 12;
constexpr int kFrames = 51;
constexpr int kModulators = 21;
constexpr int kPitchClasses = 12;

// Pitch units: 1024 per octave.
constexpr float kSemitone = 1024.0f / 12.0f;

// Flags-word bits raised by the derived-value updates.
enum TyndalFlag : uint32_t {
    kFlagNoise = 0x4,
    kFlagTuningPitch = 0x8,
    kFlagPerformance = 0x10,
    kFlagSwitches = 0x40,
    kFlagGain = 0x80,
    kFlagModulation = 0x100,
    kFlagPitch = 0x200,
    kFlagVolumeEnvelope = 0x400,
    kFlagIndexEnvelope = 0x800,
    kFlagVibrato = 0x1000,
    kFlagTremolo = 0x2000,
    kFlagKeyboard = 0x4000,
    kFlagFrameTiming = 0x18000,
};

// Plain values shared between threads go through these (relaxed; the flags
// words and fences give the order).
inline float LoadValue(const float& v)
{
    return std::atomic_ref<const float>(v).load(std::memory_order_relaxed);
}
inline void StoreValue(float& v, float x)
{
    std::atomic_ref<float>(v).store(x, std::memory_order_relaxed);
}

// Every record the render reads starts with these two words.
struct TyndalRecordHeader {
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> version{0};

    // Raises bits after the derived values are stored.
    void Raise(uint32_t bits)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        flags.fetch_or(bits, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
};

// One frame; also the 448-byte payload of the FrameData rows.
struct TyndalFrame {
    float values[kFrameValues];
    float carrierCoefficients[kHarmonics];
    float carrierPhases[kHarmonics];
    float modulatorCoefficients[kHarmonics];
    float modulatorPhases[kHarmonics];
};
static_assert(sizeof(TyndalFrame) == 448);

// Source (code/64), destination (code/64), curve, style, 12 partial amounts.
struct TyndalModulator {
    float source;
    float destination;
    float curve;
    float style;
    float amounts[kPartials];
};
static_assert(sizeof(TyndalModulator) == 64);

struct TyndalEnvelopeDerived {
    float delay, attack, initialDecay, finalDecay; // seconds
    float peak, sustain;                           // levels 0..1
    float adjust;                                  // log2(adjust)/12 (volume envelope only)
    bool decayShapeZero;                           // PartialDecayShape is 0
};

struct TyndalLfoDerived {
    int wave;
    float attack;     // seconds; 0 or at least 0.005
    float rate;       // hertz
    float beatRatio;  // beats
    float rateInUse;  // beat ratio with BPM sync, else rate
    float depthC, depthM; // vibrato: pitch units; tremolo: depthC = depth 0..1
    float phase;      // tremolo: 0..1 of a turn
    bool invert, quant, bias, curve, bpmSync; // vibrato
    bool sync, alt;   // tremolo (invert, curve and bpmSync shared)
};

struct TyndalKeyWindow {
    int start, in, out, end; // 0..127
    int startEdge, endEdge;  // min(start, in), max(out, end)
    float inSlope, outSlope; // 1/(in - startEdge + 1), 1/(endEdge - out + 1)
};

struct TyndalPartial {
    TyndalRecordHeader header;
    uint64_t reportMask = 0;
    uint64_t harmonicReportMasks[4] = {};
    uint8_t anyFrameChanged = 0;
    uint8_t frameChanged[kFrames] = {};
    uint8_t changed = 0;
    uint8_t edited = 0;
    // First rows of its blocks: Partial, the four harmonic families, FrameData.
    int firstRow = 0;
    int firstHarmonicRows[4] = {};
    int firstFrameDataRow = 0;
    float values[kPartialValues] = {};
    TyndalFrame frames[kFrames] = {};

    struct {
        float gain, pan;
        bool solo, mute;
        float modulation, indexAdjust;
        float pitchOffset, chorusOffset, fmRatioOffset;
        TyndalEnvelopeDerived volumeEnvelope, indexEnvelope;
        TyndalLfoDerived vibrato, tremolo;
        TyndalKeyWindow keyboard, crossfade;
        bool frame0Enabled;
        int soloFrame; // -1 = none
    } derived = {};
};

struct TyndalTimbre {
    TyndalRecordHeader header;
    float values[kTimbreValues] = {};
    char name[128 + 1] = {};
    char description[1024 + 1] = {};
    char nullString[128 + 1] = {};

    struct {
        float gain, pan, noiseGain;
        float normalisation;
        float modulation;
        float tuning[kPitchClasses]; // pitch units
        float octaveRatio, chorusOffset;
        int polyphony;
        int portamentoMode; // 0 off, 1 linear, 2 exponential
        float portamentoTime, portamentoReciprocal;
        float bendDepth; // pitch units
        bool repeat, arpeggiate, repArpSync, repeatOrArpeggio;
        float repeatRate, beatRatio, rateInUse;
        int pattern;
        float envelopeScaling[6]; // -1..1
        bool volumeScaling, indexScaling;
    } derived = {};

    TyndalPartial partials[kPartials];
    TyndalModulator modulators[kModulators] = {};
    uint32_t oscillatorMasks[2] = {};
    float normalisationFactor = 1.0f;
};

struct TyndalOverallBlock {
    TyndalRecordHeader header;
    float values[kOverallValues] = {};
    struct {
        float gain, pan, noiseGain;
        float modulation;
        float transposition[kPitchClasses]; // pitch units
        float tuning[kPitchClasses];        // pitch units
        int protocol, polyphony, captureMode;
        bool captureAll, envelopeCapture, envelopeSend, arpeggioMidiSend;
    } derived = {};
    uint8_t captureSwitches[4] = {};
};

// Pitch tables in pitch units.
struct PitchTables {
    float semitone[49]; // (i - 24) semitones
    float cent[251];    // (i - 125) cents
    float fine[2501];   // (i - 1250) tenths of a cent
    float octave[9];    // (i - 6) octaves
    float ratio[16201]; // 1024 log2((i - 100)/1000), -10240 up to 100
};
const PitchTables& Pitch();

// Nearest entry of a table of lastIndex + 1 entries for a value 0..1.
int NearestIndex(float x, int lastIndex);

void SetOverallDefaults(TyndalOverallBlock& o);
void SetFrameDefaults(TyndalFrame& f, int frame);
void SetTimbreDefaults(TyndalTimbre& t);

void UpdateOverallGain(TyndalOverallBlock& o);
void UpdateOverallModulation(TyndalOverallBlock& o);
void UpdateOverallTuning(TyndalOverallBlock& o);
void UpdateOverallSwitches(TyndalOverallBlock& o);
void UpdateOverallAll(TyndalOverallBlock& o);

void UpdateTimbreGain(TyndalTimbre& t);
void UpdateTimbreNormalisation(TyndalTimbre& t);
void UpdateTimbreModulation(TyndalTimbre& t);
void UpdateTimbreTuning(TyndalTimbre& t);
void UpdateTimbrePerformance(TyndalTimbre& t);
void UpdateTimbreEnvelopeScaling(TyndalTimbre& t);
void UpdateOscillatorMasks(TyndalTimbre& t);

void UpdatePartialGain(TyndalPartial& p);
void UpdatePartialSoloMute(TyndalPartial& p);
void UpdatePartialModulation(TyndalPartial& p);
void UpdatePartialPitch(TyndalPartial& p);
void UpdateVolumeEnvelope(TyndalPartial& p);
void UpdateIndexEnvelope(TyndalPartial& p);
void UpdateVibrato(TyndalPartial& p);
void UpdateTremolo(TyndalPartial& p);
void UpdateKeyboardScaling(TyndalPartial& p);
void UpdateFrameTiming(TyndalPartial& p);
void UpdatePartialAll(TyndalPartial& p);

// The whole timbre: performance, tuning and the rest, then every partial.
void UpdateTimbreAll(TyndalTimbre& t);

} // namespace Tyndal
