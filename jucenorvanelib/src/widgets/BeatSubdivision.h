#pragma once
// How strongly a step of a sequence sits on the beat, shared by the screens
// that draw step grids: 0 on a bar start, 1 on a quarter of the bar, then
// 2, 3 and 4 for finer subdivisions.
#include <cstdint>

namespace Norvane::Palmyre {

// step: the step index (0 and up); stepsPerBar: the steps in one bar.
// A bar of fewer than 4 steps has no quarters: every step inside the bar is
// level 1. A bar of no step gives 0.
int32_t BeatSubdivisionLevel(int32_t step, int32_t stepsPerBar);

} // namespace Norvane::Palmyre
