/*
 * Decides which of five levels of step marks fit into a given room, from coarse to fine. Each
 * level is tested by its count times its width, and the first one too wide usually ends the
 * choice.
 */
#include "widgets/StepLevels.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

int32_t CountSubdivisionSteps(int32_t steps, int32_t resolution)
{
    if (resolution == 12 || resolution == 16)
        return steps;
    if (resolution == 24 || resolution == 32)
        return steps / 2;
    return 0;
}

void ComputeStepLevels(StepLevelFlags& levels, int32_t resolution, int32_t steps, float room, float beatWidth,
                       float subWidth)
{
    // Level 0 is set whatever the room. The return below also keeps a resolution of 0 out of the
    // divisions.
    levels = {true, false, false, false, false};
    if (resolution < 4)
        return;
    // Four beats per full bar plus the whole beats of the rest: 40 steps at resolution 16 give 4 *
    // 2 + 8 / 4 = 10.
    const int32_t beats =
        4 * (steps / resolution) +
        static_cast<int32_t>(std::floor(static_cast<double>(steps % resolution) / (resolution / 4.0)));
    if (static_cast<float>(beats) * beatWidth > room)
        return;
    levels[1] = true;
    // The sub-beats of 6 and 8 steps per bar end the choice only when they fit.
    if ((resolution == 6 || resolution == 8) && static_cast<float>(steps) * beatWidth <= room) {
        levels[2] = true;
        return;
    }
    // At 32 steps and resolution 32 this is 16, every second step; level 4 then asks whether all
    // 32 fit.
    const int32_t k = CountSubdivisionSteps(steps, resolution);
    if (static_cast<float>(k) * subWidth > room)
        return;
    levels[3] = true;
    if (resolution == 24 || resolution == 32)
        levels[4] = static_cast<float>(steps) * subWidth <= room;
}

void ComputeStepTickLevels(StepLevelFlags& levels, int32_t resolution, int32_t steps, int32_t width)
{
    // Marks may fill 70 percent of the width at 30 pixels each. For width 400 the room is 280: 16
    // steps at resolution 16 need 120 for the beats but 480 for the steps, so levels 0 and 1 are
    // set.
    ComputeStepLevels(levels, resolution, steps, 0.7f * static_cast<float>(width), 30.0f, 30.0f);
}

} // namespace Norvane::JuceNorvaneLib
