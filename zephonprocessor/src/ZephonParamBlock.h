#pragma once
// The semi-modular synthesizer's parameter block, 5288 bytes, which is also
// its state chunk: a header float, the version tag, one float per stored
// parameter at a fixed offset, the four tracking curves and the preset name.
// Stored values are the normalised values as set, except the patch-cable
// inputs (64 x value - 2: -2 unpatched, -1 normalled, 0.. a source code) and
// NBR_VOICES (the voice-count index 0..9).
#include <cstddef>
#include <cstdint>

#include "ZephonParams.h"

namespace Norvane::Zephon {

inline constexpr size_t kStateSize = 5288;
inline constexpr size_t kCurveOffset = 1088;
inline constexpr size_t kCurvePoints = 255;
inline constexpr size_t kCurveBytes = kCurvePoints * sizeof(float); // 1020
inline constexpr size_t kPresetNameOffset = 5232;

// Byte offset of an identifier's float in the block, -1 for identifiers that
// have none (the curves 256-259, the outputs and commands).
int32_t BlockOffsetOf(uint32_t id);

// The default the defaults routine writes for an identifier's float (as
// stored), or false when it has no float or the defaults leave it alone.
bool BlockDefaultOf(uint32_t id, float& stored);

// Whether an identifier is a patch-cable input (stored as 64 x value - 2).
bool IsCableInput(uint32_t id);

class ZephonParamBlock {
public:
    ZephonParamBlock();

    // The engine's default block, then the last four bytes cleared.
    void LoadDefaults();

    // The stored float of an identifier; 0 for identifiers without one.
    float Stored(uint32_t id) const;
    void SetStored(uint32_t id, float stored);

    // The value as the host reads it back: cables stored / 64 + 1/32, the
    // voice index stored / 9, every other float unchanged; 0 without a float.
    float Normalised(uint32_t id) const;

    // Stores a normalised value: kept as set, or the cable and voice-count
    // forms. NaN is refused (false, nothing stored); values outside 0..1 are
    // held to it, so a cable never forms a source above 62 and the voice
    // index stays within 0..9.
    bool StoreNormalised(uint32_t id, float value);

    // Curve k (0..3) of the tracking generators.
    const float* Curve(int k) const;
    void SetCurve(int k, const float* points);

    // The state chunk: a size query (size 0) or a copy into a buffer of
    // exactly kStateSize bytes; any other size reports the size and fails.
    bool GetState(void* buffer, uint64_t* size) const;

    // Defaults, the last four bytes cleared, then the chunk copied over them
    // (a short chunk keeps the defaults behind its end, a longer one is cut).
    void LoadChunk(const void* data, uint64_t size);

    const unsigned char* Data() const { return bytes_; }
    unsigned char* Data() { return bytes_; }

private:
    // Nothing here allocates: the processor reads and writes the block on
    // the audio thread.
    alignas(4) unsigned char bytes_[kStateSize];
};

} // namespace Norvane::Zephon
