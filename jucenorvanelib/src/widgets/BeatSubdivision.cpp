/*
 * Ranks a step by testing its place in the bar against ever finer grids and returning at the first
 * that fits.
 */
#include "widgets/BeatSubdivision.h"

namespace Norvane::Palmyre {

int32_t BeatSubdivisionLevel(int32_t step, int32_t stepsPerBar)
{
    if (stepsPerBar <= 0)
        return 0;
    const int32_t inBar = step % stepsPerBar;
    if (inBar == 0)
        return 0;
    const int32_t quarter = stepsPerBar / 4;
    if (quarter == 0)
        return 1;
    const int32_t r = inBar % quarter;
    if (r == 0)
        return 1;
    if (stepsPerBar == 6 || stepsPerBar == 8)
        return 2;
    // With 32 steps, quarter is 8 and finer 2, so step 2 gives 3 and step 3 gives 4.
    const int32_t finer = quarter / (stepsPerBar % 3 == 0 ? 3 : 4);
    if (finer == 0 || r % finer == 0)
        return 3;
    return 4;
}

} // namespace Norvane::Palmyre
