#pragma once
// Which levels of a tempo-synced step grid are shown: level 0 the bars, 1 the
// beats, 2 the sub-beats of resolutions 6 and 8, 3 and 4 the two subdivision
// levels of resolutions 12, 16, 24 and 32. A finer level shows only when its
// marks fit the room given; for 4, 6, 8 and 20 steps per bar, which have no
// subdivision count, level 3 comes with the beats unless the sub-beats of 6
// and 8 fit. The synced rulers and the synced envelope editors share these.
#include <array>
#include <cstdint>

namespace Norvane::JuceNorvaneLib {

using StepLevelFlags = std::array<bool, 5>;

// The steps of the finest levels: n for resolutions 12 and 16, n / 2 for 24
// and 32, 0 for any other resolution.
int32_t CountSubdivisionSteps(int32_t steps, int32_t resolution);

// The levels whose marks fit room pixels, a beat mark taking beatWidth and a
// subdivision mark subWidth pixels.
void ComputeStepLevels(StepLevelFlags& levels, int32_t resolution, int32_t steps, float room, float beatWidth,
                       float subWidth);

// Ticks and grid lines: 30 pixels per mark within 0.7 of the width.
void ComputeStepTickLevels(StepLevelFlags& levels, int32_t resolution, int32_t steps, int32_t width);

// The names the tempo-synced envelope editors use for the two above.
inline int32_t BarLengthForGrid(int32_t steps, int32_t stepsPerBar)
{
    return CountSubdivisionSteps(steps, stepsPerBar);
}
inline void UpdateGridFlags(StepLevelFlags& flags, int32_t stepsPerBar, int32_t totalSteps, int32_t width)
{
    ComputeStepTickLevels(flags, stepsPerBar, totalSteps, width);
}

} // namespace Norvane::JuceNorvaneLib
