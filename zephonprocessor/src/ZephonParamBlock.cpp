/*
 * Keeps the synthesizer's parameters as raw bytes that double as the state chunk, and translates
 * between identifiers, stored floats and normalised values. A compile-time table built from the
 * run list gives each identifier its byte offset, and reads and writes of single parameters go
 * through it. Normalised and StoreNormalised add the cable and voice-count conversions on top of
 * Stored and SetStored. Whole chunks and curves are copied directly, without conversion or checks
 * of their values.
 */
#include "ZephonParamBlock.h"

#include <cmath>
#include <cstring>

#include "zephon/Engine.h"

namespace Norvane::Zephon {
namespace {

// NaN marks floats with no known default, so it has to be detected with isnan; an equality test
// would never match.
constexpr float kNotWritten = NAN;

// Runs of consecutive identifiers taking consecutive floats from `offset`,
// with the value the defaults write (as stored).
struct BlockRun {
    int32_t offset;
    uint32_t first;
    // Inclusive, so a single identifier has first equal to last.
    uint32_t last;
    float stored;
};
// The offsets are the layout of saved chunks: moving one makes existing states load into the wrong
// parameters. Identifiers do not rise with the offsets; 118 sits at 68, between 7 and 178.
constexpr BlockRun kRuns[] = {
    {36, 0, 2, 0.5f},
    {48, 3, 3, 1.0f},
    {52, 4, 7, 0.0f},
    {68, 118, 118, 0.5f},
    {72, 119, 119, 0.0f},
    {76, 178, 182, -1.0f},
    {96, 8, 10, 0.5f},
    {108, 11, 15, 0.0f},
    {128, 120, 120, 0.5f},
    {132, 121, 121, 0.0f},
    {136, 183, 187, -1.0f},
    {156, 16, 18, 0.5f},
    {168, 19, 23, 0.0f},
    {188, 122, 122, 0.5f},
    {192, 123, 123, 0.0f},
    {196, 188, 192, -1.0f},
    {216, 24, 27, 0.5f},
    {232, 28, 28, 0.0f},
    {236, 29, 29, 1.0f},
    {240, 30, 35, 0.0f},
    {264, 124, 124, 0.0f},
    {268, 193, 200, -1.0f},
    {300, 36, 37, 0.0f},
    {308, 38, 38, 1.0f},
    {312, 39, 41, 0.0f},
    {324, 125, 126, 0.0f},
    {332, 201, 202, -1.0f},
    {340, 42, 42, 1.0f},
    {344, 43, 44, 0.0f},
    {352, 45, 45, 1.0f},
    {356, 203, 206, -1.0f},
    {372, 207, 207, 0.0f},
    {376, 208, 208, 1.0f},
    {380, 46, 46, 0.0f},
    {384, 47, 47, 1.0f},
    {388, 48, 48, 0.5f},
    {392, 209, 213, -1.0f},
    {412, 49, 50, 0.0f},
    {420, 214, 214, -1.0f},
    {424, 51, 51, 0.0f},
    {428, 215, 215, -1.0f},
    {432, 52, 53, 0.0f},
    {440, 127, 128, 0.0f},
    {448, 216, 217, -1.0f},
    {456, 54, 56, 0.0f},
    {468, 57, 57, 0.5f},
    {472, 142, 142, 0.0f},
    {476, 218, 222, -1.0f},
    {496, 58, 58, 0.0f},
    {500, 59, 60, 0.5f},
    {508, 61, 65, 0.0f},
    {528, 129, 135, 0.0f},
    {556, 223, 234, -1.0f},
    {604, 66, 81, 0.5f},
    {668, 143, 146, 0.0f},
    {684, 235, 238, -1.0f},
    {700, 82, 84, 0.5f},
    {712, 141, 141, 0.0f},
    {716, 85, 85, 0.5f},
    {720, 239, 240, -1.0f},
    {728, 86, 87, 0.5f},
    {736, 88, 88, 0.0f},
    {740, 140, 140, 0.0f},
    {744, 89, 90, 0.5f},
    {752, 136, 137, 0.5f},
    {760, 138, 138, 0.0f},
    {764, 91, 91, 0.0f},
    {768, 139, 139, 0.0f},
    {772, 92, 107, 0.5f},
    {836, 163, 164, 0.0f},
    {844, 147, 162, 0.0f},
    {908, 165, 165, 0.0f},
    {912, 108, 108, 0.5f},
    {916, 109, 109, 0.0f},
    {920, 110, 110, 1.0f},
    {924, 111, 111, 0.5f},
    {928, 166, 169, 0.0f},
    {944, 170, 170, 1.0f},
    {948, 241, 250, -1.0f},
    {988, 171, 171, 0.0f},
    {992, 253, 253, 1.0f},
    {996, 254, 254, 0.09375f},
    {1000, 172, 172, 0.0f},
    {1004, 112, 112, 0.5f},
    {1008, 173, 175, 0.0f},
    {1020, 113, 113, 0.0f},
    {1024, 280, 282, kNotWritten},
    {1036, 251, 252, -1.0f},
    {1056, 114, 114, 0.5f},
    {1060, 115, 115, 0.0f},
    {1064, 177, 177, 0.0f},
    {1068, 176, 176, 0.0f},
    {1072, 116, 117, 0.5f},
    {1080, 255, 255, 0.5f},
    {1084, 260, 260, 0.0f},
};

struct OffsetTable {
    int16_t offset[kParameterCount];
    int16_t run[kParameterCount];
    constexpr OffsetTable() : offset{}, run{}
    {
        // Unlisted identifiers must read as -1, because 0 is a valid run index.
        for (auto& o : offset)
            o = -1;
        for (auto& r : run)
            r = -1;
        // Identifier 9 lies in the run {96, 8, 10}, so it gets 96 + 4 * (9 - 8) = 100. Evaluated
        // at compile time, an identifier past the table fails the build, but one listed twice
        // silently takes the later run.
        for (size_t r = 0; r < sizeof(kRuns) / sizeof(kRuns[0]); ++r)
            for (uint32_t id = kRuns[r].first; id <= kRuns[r].last; ++id) {
                offset[id] = static_cast<int16_t>(kRuns[r].offset + 4 * static_cast<int32_t>(id - kRuns[r].first));
                run[id] = static_cast<int16_t>(r);
            }
    }
};
constexpr OffsetTable kTable;

// DefaultState is handed bytes_ without a length, so both sizes must agree.
static_assert(kParamBlockSize == kStateSize);

} // namespace

int32_t BlockOffsetOf(uint32_t id)
{
    return id < kParameterCount ? kTable.offset[id] : -1;
}

bool BlockDefaultOf(uint32_t id, float& stored)
{
    if (id >= kParameterCount || kTable.run[id] < 0)
        return false;
    const float v = kRuns[kTable.run[id]].stored;
    // On false the caller's variable is left untouched.
    if (std::isnan(v))
        return false;
    stored = v;
    return true;
}

bool IsCableInput(uint32_t id)
{
    // 207 and 208 sit between the cable ranges but are stored as plain values.
    return (id >= 178 && id <= 206) || (id >= 209 && id <= 252);
}

ZephonParamBlock::ZephonParamBlock()
{
    // Only construction clears the whole block; on later reloads, bytes that DefaultState does not
    // write keep their previous contents.
    std::memset(bytes_, 0, sizeof(bytes_));
    LoadDefaults();
}

void ZephonParamBlock::LoadDefaults()
{
    ZephonEngine::DefaultState(bytes_);
    std::memset(bytes_ + kStateSize - 4, 0, 4);
}

float ZephonParamBlock::Stored(uint32_t id) const
{
    const int32_t offset = BlockOffsetOf(id);
    if (offset < 0)
        return 0.0f;
    float v;
    std::memcpy(&v, bytes_ + offset, sizeof(v));
    return v;
}

void ZephonParamBlock::SetStored(uint32_t id, float stored)
{
    // Writes the stored form as given, with no clamping or conversion; identifiers without a float
    // are ignored.
    const int32_t offset = BlockOffsetOf(id);
    if (offset >= 0)
        std::memcpy(bytes_ + offset, &stored, sizeof(stored));
}

float ZephonParamBlock::Normalised(uint32_t id) const
{
    const float stored = Stored(id);
    // Undoes 64 * value - 2 exactly, as the factors are powers of two: -2 gives 0 and -1 gives
    // 0.015625.
    if (IsCableInput(id))
        return stored / 64.0f + 1.0f / 32.0f;
    if (id == kNbrVoices)
        return stored * (1.0f / 9.0f);
    return stored;
}

bool ZephonParamBlock::StoreNormalised(uint32_t id, float value)
{
    // Must come before the clamp, whose comparisons are all false for NaN and would let it
    // through.
    if (std::isnan(value))
        return false;
    value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    if (IsCableInput(id))
        SetStored(id, 64.0f * value - 2.0f);
    else if (id == kNbrVoices)
        SetStored(id, std::floor(9.0f * value + 0.5f));
    else
        SetStored(id, value);
    // Also true for an identifier without a float, where nothing was stored.
    return true;
}

const float* ZephonParamBlock::Curve(int k) const
{
    // Points into the block, so later writes show through it. The caller keeps k within 0..3;
    // curve 1 starts at 1088 + 1020 = 2108, still aligned for a float.
    return reinterpret_cast<const float*>(bytes_ + kCurveOffset + static_cast<size_t>(k) * kCurveBytes);
}

void ZephonParamBlock::SetCurve(int k, const float* points)
{
    if (k >= 0 && k < 4 && points != nullptr)
        std::memcpy(bytes_ + kCurveOffset + static_cast<size_t>(k) * kCurveBytes, points, kCurveBytes);
}

bool ZephonParamBlock::GetState(void* buffer, uint64_t* size) const
{
    if (size == nullptr)
        return false;
    // A size query succeeds even with a null buffer.
    if (*size == 0) {
        *size = kStateSize;
        return true;
    }
    if (*size != kStateSize || buffer == nullptr) {
        *size = kStateSize;
        return false;
    }
    std::memcpy(buffer, bytes_, kStateSize);
    return true;
}

void ZephonParamBlock::LoadChunk(const void* data, uint64_t size)
{
    // Runs before the copy, so data must not point into this block, and null data still resets to
    // the defaults.
    LoadDefaults();
    if (data == nullptr)
        return;
    std::memcpy(bytes_, data, size < kStateSize ? static_cast<size_t>(size) : kStateSize);
}

} // namespace Norvane::Zephon
