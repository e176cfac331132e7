#pragma once
// The processor's rest check over a block's output: whether any sample is at
// or above a level in size (a NaN counts as loud). The shared silence scan
// counts a sample at its floor as silent, so it is asked with the floor just
// under the level: the float next below it.
#include <SilentStage.h>

#include <cmath>
#include <cstdint>

namespace Norvane::Pelloran {

inline bool AnyReaches(const float* x, int32_t frames, float level)
{
    return !dsp::BlockIsSilent(x, frames, std::nextafter(level, 0.0f));
}

} // namespace Norvane::Pelloran
