#include "TempoRatioSteps.h"

namespace Norvane::Legacy {

float TempoRatioSteps(float x)
{
    int step = 15;
    for (int k = 1; k < 16; ++k) {
        if (x < static_cast<float>(k) * 0.0625f) {
            step = k - 1;
            break;
        }
    }
    // Steps 0..6 divide the tempo by 8..2; step 7 is the tempo itself, then
    // the multiples 2..9.
    if (step < 7)
        return static_cast<float>(step - 8);
    if (step == 7)
        return 1.0f;
    return static_cast<float>(step - 6);
}

} // namespace Norvane::Legacy
