#pragma once
// The poly synthesizer's parameters: ids 0-215 with their names, the 1068-byte
// little-endian patch block that holds their values (also the processor's
// state chunk), the conversions between a parameter's normalised value and
// its stored form, the value curves and the value texts.
//
// Most parameters are stored as their normalised value; the stepped ones are
// stored as their step number, the matrix lines as int32 codes. The block
// groups the fields by engine section, so field offsets do not follow ids.
#include <cstddef>
#include <cstdint>

namespace Norvane::Orrery {

constexpr uint32_t kParamCount = 216;
constexpr size_t kPatchBlockSize = 1068;
constexpr size_t kValueTextSize = 256;

enum ParamId : uint32_t {
    kWidthOsc1 = 0,
    kCoarseTuneOsc1 = 1,
    kWidthOsc2 = 2,
    kFineTuneOsc2 = 3,
    kCoarseTuneOsc2 = 4,
    kWidthOscTable1 = 5,
    kFineTuneOscTable1 = 6,
    kCoarseTuneOscTable1 = 7,
    kWidthOscTable2 = 8,
    kFineTuneOscTable2 = 9,
    kCoarseTuneOscTable2 = 10,
    kWidthOscTable3 = 11,
    kFineTuneOscTable3 = 12,
    kCoarseTuneOscTable3 = 13,
    kWidthOscTable4 = 14,
    kFineTuneOscTable4 = 15,
    kCoarseTuneOscTable4 = 16,
    kCutoffFilter = 17,
    kCutoffFineFilter = 18,
    kResonanceFilter = 19,
    kAmountEnveloppeFilter = 20,
    kKeybFilter = 21,
    kVsFilterCut = 22,
    kVsFilterRez = 23,
    kAttackEnvFilter = 24,
    kDecayEnvFilter = 25,
    kSustainEnvFilter = 26,
    kReleaseEnvFilter = 27,
    kAttackEnvVca = 28,
    kDecayEnvVca = 29,
    kSustainEnvVca = 30,
    kReleaseEnvVca = 31,
    kNiveauPoint0Env1 = 32,
    kTempsPoint1Env1 = 33,
    kNiveauPoint1Env1 = 34,
    kTempsPoint2Env1 = 35,
    kNiveauPoint2Env1 = 36,
    kTempsPoint3Env1 = 37,
    kNiveauPoint3Env1 = 38,
    kTempsPoint4Env1 = 39,
    kNiveauPoint4Env1 = 40,
    kTempsPoint4aEnv1 = 41,
    kNiveauPoint0Env2 = 42,
    kTempsPoint1Env2 = 43,
    kNiveauPoint1Env2 = 44,
    kTempsPoint2Env2 = 45,
    kNiveauPoint2Env2 = 46,
    kTempsPoint3Env2 = 47,
    kNiveauPoint3Env2 = 48,
    kTempsPoint4Env2 = 49,
    kTempsPoint4aEnv2 = 50,
    kSpeedLfo = 51,
    kVsLfo1Rate = 52,
    kVsLfo2Rate = 53,
    kWheelLfoNoise = 54,
    kPolyEnvFilter = 55,
    kPolyOscB = 56,
    kPadX = 57,
    kPadY = 58,
    kVsFilterAmount = 59,
    kMixerOsca = 60,
    kMixerOscb = 61,
    kMixerNoise = 62,
    kVsVcaVol = 63,
    kVsVcaPan0 = 64,
    kVsVcaPan1 = 65,
    kVsVcaPan2 = 66,
    kVsVcaPan3 = 67,
    kVsVcaPan4 = 68,
    kVsVcaPan5 = 69,
    kVsVcaPan6 = 70,
    kVsVcaPan7 = 71,
    kVsVcaPan8 = 72,
    kVsVcaPan9 = 73,
    kVsVcaPan10 = 74,
    kVsVcaPan11 = 75,
    kVsVcaPan12 = 76,
    kVsVcaPan13 = 77,
    kVsVcaPan14 = 78,
    kVsVcaPan15 = 79,
    kVsVcaPan16 = 80,
    kVsVcaPan17 = 81,
    kVsVcaPan18 = 82,
    kVsVcaPan19 = 83,
    kVsVcaPan20 = 84,
    kVsVcaPan21 = 85,
    kVsVcaPan22 = 86,
    kVsVcaPan23 = 87,
    kVsVcaPan24 = 88,
    kVsVcaPan25 = 89,
    kVsVcaPan26 = 90,
    kVsVcaPan27 = 91,
    kVsVcaPan28 = 92,
    kVsVcaPan29 = 93,
    kVsVcaPan30 = 94,
    kVsVcaPan31 = 95,
    kVsVcaPan32 = 96,
    kRateChorus = 97,
    kDepthChorus = 98,
    kDryWetChorus = 99,
    kFeedbackLeftDelay = 100,
    kFeedbackRightDelay = 101,
    kDryWetDelay = 102,
    kPortamento = 103,
    kPitchWheelControl = 104,
    kModulationWheelControl = 105,
    kAftertouchControl = 106,
    kVolumeGeneral = 107,
    kTuneGeneral = 108,
    kSquareOsc1 = 109,
    kSawOsc1 = 110,
    kSynchroOsc1 = 111,
    kSquareOsc2 = 112,
    kSawOsc2 = 113,
    kTriangleOsc2 = 114,
    kLofreqOsc2 = 115,
    kKeybOsc2 = 116,
    kSynchroLfo = 117,
    kSawLfo = 118,
    kSquareLfo = 119,
    kTriangleLfo = 120,
    kVsLfo1Sync = 121,
    kVsLfo2Sync = 122,
    kWheelFreqA = 123,
    kWheelFreqB = 124,
    kWheelPwA = 125,
    kWheelPwB = 126,
    kWheelFiltre = 127,
    kPolyFreqA = 128,
    kPolyPwA = 129,
    kPolyFiltre = 130,
    kOnChorus = 131,
    kChorusType = 132,
    kTimeLeftDelay = 133,
    kTimeRightDelay = 134,
    kSynchroDelay = 135,
    kOnDelay = 136,
    kVoiceDetune = 137,
    kKeyboardHold = 138,
    kReleaseOn = 139,
    kPortamentoOn = 140,
    kLegatoOn = 141,
    kUnisson = 142,
    kSelectA440 = 143,
    kCoarseBenderOsc = 144,
    kPitchBendRange = 145,
    kMatrixAmount1 = 146,
    kMatrixAmount2 = 147,
    kMatrixAmount3 = 148,
    kMatrixAmount4 = 149,
    kMatrixAmount5 = 150,
    kMatrixAmount6 = 151,
    kMatrixAmount7 = 152,
    kMatrixAmount8 = 153,
    kMatrixAmount9 = 154,
    kMatrixAmount10 = 155,
    kMatrixAmount11 = 156,
    kSynthMode = 157,
    kSourceAudio1 = 158,
    kSourceAudio2 = 159,
    kSourceAudio3 = 160,
    kSourceAudio4 = 161,
    kWaveOscTable1 = 162,
    kWaveOscTable2 = 163,
    kWaveOscTable3 = 164,
    kWaveOscTable4 = 165,
    kPadMixeFiltreVs = 166,
    kPadMixeFiltreKael = 167,
    kNoiseOnFilterVs = 168,
    kNoiseOnFilterKael = 169,
    kFiltreVsFiltreKael = 170,
    kVsEnv1LoopMode = 171,
    kVsEnv1LoopRepeat = 172,
    kVsEnv2LoopMode = 173,
    kVsEnv2LoopRepeat = 174,
    kMixerEnvPx0 = 175,
    kMixerEnvPy0 = 176,
    kMixerEnvPx1 = 177,
    kMixerEnvPy1 = 178,
    kMixerEnvPx2 = 179,
    kMixerEnvPy2 = 180,
    kMixerEnvPx3 = 181,
    kMixerEnvPy3 = 182,
    kMixerEnvPx4 = 183,
    kMixerEnvPy4 = 184,
    kMixerEnvT1 = 185,
    kMixerEnvT2 = 186,
    kMixerEnvT3 = 187,
    kMixerEnvT4 = 188,
    kMixerEnvT4a = 189,
    kMixerEnvOn = 190,
    kMixerEnvLoopMode = 191,
    kMixerEnvLoopRepeat = 192,
    kVsLfo1Wave = 193,
    kVsLfo2Wave = 194,
    kVsFilterType = 195,
    kModeJeux = 196,
    kNbrVoices = 197,
    kMatrixLine1 = 198,
    kMatrixLine2 = 199,
    kMatrixLine3 = 200,
    kMatrixLine4 = 201,
    kMatrixLine5 = 202,
    kMatrixLine6 = 203,
    kMatrixLine7 = 204,
    kMatrixLine8 = 205,
    kMatrixLine9 = 206,
    kMatrixLine10 = 207,
    kMatrixLine11 = 208,
    kAllNotesOff = 209,
    kPanic = 210,
    kFootWheelControl = 211,
    kLegacySustain = 212,
    kAdaptProgramOn = 213,
    kTooltipText = 214,
    kTooltipUpdate = 215,
};

// The name of each id (GetParameterInfo); null past the table.
const char* ParamName(uint32_t id);

enum class FieldKind : uint8_t { kNone, kFloat, kInt };
struct ParamField {
    int32_t offset; // -1: no field (commands, data parameters, VS_VCA_PAN0)
    float defaultValue;
    FieldKind kind;
};
// The field of an id below kParamCount.
const ParamField& FieldOf(uint32_t id);

// Steps of a stepped parameter (0 for the others).
int32_t StepCount(uint32_t id);
// Normalised value to the stored step (clamped to 0..steps), and back through
// the single-precision multiplier. Non-stepped ids pass unchanged.
float ToStored(uint32_t id, float normalised);
float ToNormalised(uint32_t id, float stored);

// A matrix line's code is a 24-bit destination mask: bit j routes the line's
// source to destination j. A host parameter or a preset carries it as
// code / 2^24, which single precision holds exactly for every mask, so a
// value strictly between 0 and 1 is read that way. Any other value is the code
// itself (stored blocks and the processor's own callers), truncated.
constexpr float kMatrixCodeScale = 16777216.0f;
float MatrixCodeToNormalised(int32_t code);
int32_t MatrixCodeFromValue(float value);

// ---- value curves
float WidthCurve(float v);
float FilterAttackCurve(float v);
float DecayCurve(float v);
float ReleaseCurve(float v);
float PortamentoCurve(float v);
float ResonanceCurve(float v);
float VsResonanceCurve(float v);
float LfoRateCurve(float v);
float VolumeCurve(float v);
float KeyTrackCurve(float v);
float EnvAmountCurve(float v);
float VsEnvTimeCurve(float v);
float MixerEnvTimeCurve(float v);
float ChorusRateCurve(float v);
float ChorusDepthCurve(float v);
float DelayTimeCurve(float v);
// 8.3 Hz times a semitone power, 10 octaves; the exponent trunc(120v) is
// kept inside 0..120.
float CutoffCurve(float v);
// Semitones of the analogue coarse tune; the table index is kept inside its table.
int32_t CoarseTuneSemitones(float v);
float TuneCurve(float v);
// -8..-2, 1..9: negative divides the tempo, positive multiplies it.
int32_t SyncDivision(float v);
// 1..32 voices for a stored step (kept inside the table).
int32_t VoiceCountForStep(int32_t step);
// 2^(1/12).
float SemitoneRatio();

class PatchBlock {
  public:
    PatchBlock() { Clear(); }
    void Clear();
    // Header, tag, name and every default field; the last word becomes 0.
    void LoadDefaults();

    uint8_t* Data() { return mBytes; }
    const uint8_t* Data() const { return mBytes; }

    float FloatAt(size_t offset) const;
    void SetFloatAt(size_t offset, float value);
    int32_t IntAt(size_t offset) const;
    void SetIntAt(size_t offset, int32_t value);

    // The stored value of an id with a field (0 for the others).
    float Stored(uint32_t id) const;
    void Store(uint32_t id, float stored);

    // The host's view: false for 214, 216 and ids above 219.
    bool GetParameter(uint32_t id, float* out) const;

    // The display text of id's stored value; empty for ids without text.
    void FormatParameterValue(uint32_t id, char* text, size_t size) const;

  private:
    alignas(4) uint8_t mBytes[kPatchBlockSize];
};

} // namespace Norvane::Orrery
