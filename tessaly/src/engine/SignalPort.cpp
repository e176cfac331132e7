/*
 * Gives the modules zeroed sample buffers, one-pole smoothing factors and the copy that carries a
 * block's tail in front of the next one.
 */
#include "engine/SignalPort.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Norvane::Tessaly {

float SmoothingCoefficient(float samplesPerMs, float ms)
{
    return 1.0f - std::exp(-1.0f / (samplesPerMs * ms));
}

void MoveHistory(float* data, int32_t history, int32_t block)
{
    if (!data || history <= 0)
        return;
    // Source and target overlap when history exceeds block, hence memmove.
    std::memmove(data - history, data + block - history, sizeof(float) * static_cast<size_t>(history));
}

float* AllocateSamples(int32_t n)
{
    return static_cast<float*>(std::calloc(static_cast<size_t>(n), sizeof(float)));
}

void FreeSamples(float*& p)
{
    std::free(p);
    p = nullptr;
}

} // namespace Norvane::Tessaly
