#pragma once
// What the effect-rack modules share: the 32-frame stereo block, reading the
// words of a module's parameter block, and one-pole smoothing.

#include "ModuleTypes.h"

#include <cstdint>
#include <cstring>

namespace Norvane::Reed {

constexpr int kRackFrames = 32;

inline float BlockFloat(const uint8_t* block, uint32_t word)
{
    float f = 0.0f;
    if (block)
        std::memcpy(&f, block + 4 * word, 4);
    return f;
}

inline int32_t BlockInt(const uint8_t* block, uint32_t word)
{
    int32_t v = 0;
    if (block)
        std::memcpy(&v, block + 4 * word, 4);
    return v;
}

inline void Smooth(float& value, float target, float k)
{
    value += (target - value) * k;
}

// What every module of the rack adds to a kernel module: a module told to
// settle takes its smoothed settings at their targets in its next block
// instead of gliding there from rest, so the first block after a set-up
// sounds as a block of a module that has long been running.
struct RackModule : KernelModule {
    bool settle = false;

    // The smoothing coefficient k, or 1 (straight to the target) while settling.
    float Glide(float k) const { return settle ? 1.0f : k; }
};

// Each module also answers, for the rack's sleeping while nothing sounds
// through it:
// - MemoryFrames(): the longest span over which something it holds can
//   still come out of it (its longest line as now set, its filters' settling)
//   after its input fell silent; once its output has stayed below the
//   silence floor that long with silent input, it holds nothing audible;
// - Idle(): one skipped 32-frame block: what moves with time alone (LFO
//   phases, rotors, settings gliding to their targets, envelopes falling)
//   moves on exactly as a processed block of silence would move it.

} // namespace Norvane::Reed
