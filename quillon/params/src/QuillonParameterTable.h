#pragma once
// The expander synth's 364 parameters as one table built by the compiler:
// the fixed rows and the numbered families ("Board %d On/Off" ...) expanded
// into one row per identifier. The descriptor table and the content file's
// parameter list are both written from it, so they cannot disagree.

#include <array>
#include <cstdint>
#include <string_view>

namespace Norvane::Quillon {

inline constexpr uint32_t kHostParameterCount = 162;
inline constexpr uint32_t kInternalParameterCount = 202;
inline constexpr uint32_t kParameterCount = kHostParameterCount + kInternalParameterCount;

// Identifiers the processor and the texts refer to by role.
namespace ParamId {
inline constexpr uint32_t kMasterVolume = 0;
inline constexpr uint32_t kVco1Fine = 2;
inline constexpr uint32_t kVco1Coarse = 3;
inline constexpr uint32_t kVco2Fine = 6;
inline constexpr uint32_t kVco2Coarse = 7;
inline constexpr uint32_t kTranspose = 37;
inline constexpr uint32_t kFirstBoardValue = 71;
inline constexpr uint32_t kLastBoardValue = 118;
inline constexpr uint32_t kBypass = 161;
inline constexpr uint32_t kFirstKbdFollowValues = 162;
inline constexpr uint32_t kLastKbdFollowValues = 167;
inline constexpr uint32_t kFirstAssignParam = 169;
inline constexpr uint32_t kTooltipText = 361;
inline constexpr uint32_t kTooltipUpdate = 362;
inline constexpr uint32_t kPresetLoading = 363;
} // namespace ParamId

// Bytes a parameter carries: the six keyboard-follow curves (128 floats), the
// tooltip text, and one float for every other parameter.
constexpr uint32_t DataSize(uint32_t id)
{
    if (id >= ParamId::kFirstKbdFollowValues && id <= ParamId::kLastKbdFollowValues)
        return 512;
    if (id == ParamId::kTooltipText)
        return 256;
    return 4;
}

// One expanded row. Steps > 0 makes the row stepped (range and curve unused).
struct QuillonParameterRow {
    static constexpr size_t kNameCapacity = 40;

    uint32_t id = 0;
    char name[kNameCapacity] = {};
    int32_t steps = 0;
    float min = 0.0f;
    float max = 1.0f;
    int32_t curve = 0;

    constexpr std::string_view Name() const { return std::string_view(name); }
};

// Every row, indexed by identifier.
const std::array<QuillonParameterRow, kParameterCount>& QuillonParameterRows();

// What the content file lists for each parameter.
struct ContentParameterEntry {
    uint32_t id;
    std::string_view name;
    int32_t steps;
    uint32_t dataSize;
};
std::array<ContentParameterEntry, kParameterCount> ContentParameterList();

} // namespace Norvane::Quillon
