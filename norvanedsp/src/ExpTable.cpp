#include "ExpTable.h"

#include <cmath>

namespace Norvane::dsp {

namespace {
float gExpTable[kExpTableSize];
}

void FillExpTable()
{
    // A function-local static: one fill per process, and later calls only test
    // the initialisation guard.
    static const bool filled = [] {
        for (int32_t i = 0; i < kExpTableSize; ++i)
            gExpTable[i] = static_cast<float>(std::pow(4.0, i * 2.0 / 8191.0 - 1.0));
        return true;
    }();
    (void)filled;
}

const float* GetExpTable()
{
    return gExpTable;
}

} // namespace Norvane::dsp
