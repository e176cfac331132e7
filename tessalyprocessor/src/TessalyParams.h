#pragma once
// The mono synthesizer's parameters: the flat block that holds every stored
// value (and is the state chunk, byte for byte), the table that names each
// parameter and says where its value lives, and the curves and choice
// decoders that turn stored values into engine quantities and display words.
#include "engine/Tessaly.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Norvane::TessalyProcessorLib {

using Tessaly::EngineCommand;

inline constexpr int32_t kBlockBytes = 7212;
inline constexpr int32_t kMatrixOffset = 192;
inline constexpr int32_t kMatrixSlots = 20;
inline constexpr int32_t kSlotBytes = 12;
inline constexpr int32_t kPresetNameOffset = 690;
inline constexpr int32_t kCurveOffset = 820;
inline constexpr int32_t kCurveRecordBytes = 1580;
inline constexpr int32_t kCurveSteps = 384;
inline constexpr int32_t kCurveBytes = kCurveSteps * 4;
inline constexpr int32_t kRemanenceBytes = 1280;
inline constexpr int32_t kTooltipBytes = 256;
inline constexpr int32_t kParameterCount = 188;
inline constexpr int32_t kLastId = 370;

// Stored values are 32-bit floats at fixed byte offsets (all multiples of 4
// but the preset name's), in each parameter's engine range.
struct TessalyParamBlock {
    float words[kBlockBytes / 4] = {};

    float Get(int32_t offset) const { return words[offset / 4]; }
    void Set(int32_t offset, float v) { words[offset / 4] = v; }
    float* At(int32_t offset) { return &words[offset / 4]; }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words); }
    float* Curve(int32_t r) { return At(kCurveOffset + kCurveRecordBytes * r); }
    const float* Curve(int32_t r) const { return &words[(kCurveOffset + kCurveRecordBytes * r) / 4]; }
    // Every default; reserved bytes and the three service floats keep theirs.
    void Reset();
};
static_assert(sizeof(TessalyParamBlock) == kBlockBytes);

struct TessalyParamDesc {
    int16_t id = 0;
    const char* name = nullptr;
    int32_t offset = -1;
    int16_t slot = -1;
    int32_t field = -1;
    float minimum = 0.0f;
    float maximum = 1.0f;
    uint8_t data = 0;
};

// The 188 entries in ascending identifier order. The one list of the
// repository: the content-file generator reads it as well.
const std::array<TessalyParamDesc, kParameterCount>& TessalyParamList();

class TessalyParamTable {
  public:
    void Build();
    const TessalyParamDesc* Find(int32_t id) const;
    bool GetName(int32_t id, char* text) const;
    bool GetByIndex(uint32_t index, uint32_t* id, char* text) const;
    bool GetStoredValue(int32_t id, const TessalyParamBlock& block, float* out) const;
    float Normalize(int32_t id, float value) const;
    float Denormalize(int32_t id, float normalised) const;
    void Store(int32_t id, TessalyParamBlock& block, float value) const;
    // The float that holds a parameter's value, or null (data parameters and
    // the hold pedal, which has no place in the block).
    float* Place(int32_t id, TessalyParamBlock& block) const;
    uint32_t Count() const { return mCount; }

  private:
    std::array<int16_t, kLastId + 1> mIndex{};
    const TessalyParamDesc* mEntries = nullptr;
    uint32_t mCount = 0;
};

// ---- curves ----
float LfoRateHz(float v);
float MixerLevel(float v, float soft);
float MasterTuneRatio(float v);
float FineTuneRatio(float v);
float TimeMs(float v);
float ChorusRateHz(float v);
float MatrixAmount(float v);
float SustainLevel(float v, float* knob);
float GlideTimeMs(float v, float* knob);
enum class EnvelopeUse { FilterAttack, FilterDecay, AmpAttack, AmpDecay };
float EnvelopeTimeMs(float v, EnvelopeUse use);
float TempoDivision(float v);
float TempoDivisionReversed(float v);
float CutoffHz(float v);

// ---- choice decoders (word may be null) ----
void LfoWave(float v, EngineCommand& c, const char** word);
// width: the oscillator's width place, rewritten to the shape's reset width
// when reset is set and previous lies outside the shape's range.
void OscWave(float v, float* width, int32_t reset, float previous, EngineCommand& c, const char** shape);
void Osc3Wave(float v, float* width, int32_t reset, float previous, EngineCommand& c, const char** shape);
// The width word of the shape OscWave / Osc3Wave chose for v ("0.50" or null
// for the number).
const char* FixedWidthWord(float v, bool oscillator3);
void OscRange(float v, float c, EngineCommand& cmd, const char** word);
void Osc3Range(float v, float c, EngineCommand& cmd, const char** word);

} // namespace Norvane::TessalyProcessorLib
