#pragma once
// Tables of 32 basis cycles of 128 samples (cycle k of the table at
// 128 (k - 1)), from which harmonic waves and computed samples are summed:
// the built-in sines, basis files found through the resource search, and the
// weighted sum of one cycle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::PalmyreEngine::HarmonicCycles {

inline constexpr uint32_t kCycleSamples = 128;
inline constexpr uint32_t kCycles = 32;
inline constexpr uint32_t kTableFloats = kCycleSamples * kCycles;
// The basis the product ships, found through the resource search.
inline constexpr const char* kSineFile = "HarmonicCycles/Sine.wav";

// Cycle k = 1..32: sin(2 pi k n / 128), n = 0..127. Built at library load.
const std::array<float, kTableFloats>& BuiltIn();
// A table that sums to sound: not empty and not all zero.
bool IsUsable(const float* table, size_t count);
inline bool IsUsable(const std::vector<float>& table)
{
    return IsUsable(table.data(), table.size());
}

// The file a basis name stands for: an absolute name as it is, a relative one
// ("\" read as "/") through the resource folders. Empty when it is not found
// or a relative name would leave its folder ("..").
std::string Resolve(const std::string& name);
// Up to 4096 frames of the first channel of a WAV file (16, 24 or 32-bit
// integers or 32-bit floats, one or two channels) into table, sized to 4096
// and zero-filled. False, with a reason, when the file is missing or not such
// a file; table is then unchanged.
bool ReadTable(const std::string& path, std::vector<float>& table, std::string* reason = nullptr);
// The table of a basis name. When the file cannot be found or read, the
// built-in sines are used instead, so that the synthesis never goes silent,
// and a warning is logged; the result is then false.
bool Load(const std::string& name, std::vector<float>& table);
// Writes mono 32-bit float samples as a WAV file.
bool WriteTable(const std::string& path, const float* samples, size_t count, uint32_t rate);

// out[j] = sum over k of basis[j + 128 k] x weights[k], j = 0..127, k = 0..31,
// reading zeros past the basis' end; with normalise, the cycle is stretched to
// -1..1 (a flat cycle becomes zeros).
void SumCycle(const float* basis, size_t basisCount, const float* weights, float* out, bool normalise);

} // namespace Norvane::PalmyreEngine::HarmonicCycles
