/*
 * Allocates, clears and reads the delay line, and builds the tables of the chorus oscillator. Both
 * keep working without memory: a line with no buffer reads 0, and an oscillator with no tables
 * returns neutral values.
 */
#include "DelayLine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Norvane::Legacy {

// Freeing null is harmless, so a second call does nothing. Length and indexes stay as they were.
void DelayLine::Release()
{
    std::free(buffer);
    buffer = nullptr;
}

void DelayLine::Clear()
{
    if (buffer)
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(size));
    // The two write indexes must stay exactly length apart, or the mirrored copies would drift.
    newest = writeHigh = length;
    writeLow = 0;
    allpassState = 0.0f;
}

bool DelayLine::SetSampleRate(float rate)
{
    // In single precision, as the line's own fields: 44.1 x 1000 is 44100.
    const float perMs = static_cast<float>(rate * 0.001);
    const double samples = static_cast<double>(perMs * maximumMs);
    // The negated comparisons also catch not-a-number. The upper limit keeps 2 x length inside
    // int32_t and must come before the cast; 100 ms at 44100 Hz gives 4410 samples and a size of
    // 8820.
    if (!(rate > 0.0f) || !std::isfinite(rate) || !(samples >= 1.0) || samples > 1.0e8) {
        Clear();
        return false;
    }
    const int32_t newLength = static_cast<int32_t>(samples);
    float* fresh = static_cast<float*>(std::calloc(static_cast<size_t>(newLength) * 2, sizeof(float)));
    if (!fresh) {
        Clear();
        return false;
    }
    // Freed only once the new buffer exists, so a failed allocation loses nothing.
    std::free(buffer);
    buffer = fresh;
    sampleRate = rate;
    samplesPerMs = perMs;
    length = newLength;
    size = 2 * newLength;
    newest = writeHigh = length;
    writeLow = 0;
    allpassState = 0.0f;
    return true;
}

float DelayLine::ReadLinear(float ms) const
{
    int32_t a;
    float t;
    if (!Locate(ms, a, t))
        return 0.0f;
    return (1.0f - t) * buffer[a] + t * buffer[Wrap(a - 1)];
}

float DelayLine::Read(float ms)
{
    switch (mode) {
    case kDelayReadThreePoint:
        return ReadThreePoint(ms);
    case kDelayReadNone: {
        int32_t a;
        float t;
        return Locate(ms, a, t) ? buffer[a] : 0.0f;
    }
    case kDelayReadAllpass: {
        int32_t a;
        float t;
        if (!Locate(ms, a, t))
            return 0.0f;
        // Each call advances allpassState, so the result depends on how often the line is read.
        const float y = (buffer[a] - allpassState) * (1.0f - t) + buffer[Wrap(a - 1)];
        allpassState = y;
        return y;
    }
    default:
        return ReadLinear(ms);
    }
}

void ChorusLfo::Release()
{
    std::free(sineTable);
    std::free(expTable);
    sineTable = expTable = nullptr;
}

void ChorusLfo::SetSampleRate(float r)
{
    sampleRate = r;
    sampleTime = 1.0f / r;
    increment = static_cast<float>(scale) * sampleTime;
}

int32_t ChorusLfo::Prepare(const Setup& setup)
{
    // Must precede SetSampleRate, which computes the increment from it.
    scale = setup.scale;
    SetSampleRate(setup.sampleRate);
    rate = 0.1f;
    phase = 0.0f;
    value = 0.0f;
    if (!sineTable)
        sineTable = static_cast<float*>(std::malloc(sizeof(float) * (kTableSize + 1)));
    if (!expTable && sineTable)
        expTable = static_cast<float*>(std::malloc(sizeof(float) * kTableSize));
    if (!sineTable || !expTable) {
        Release();
        return 1;
    }
    const double twoPi = 6.283185307179586;
    for (int32_t j = 0; j < kTableSize; ++j)
        sineTable[j] = static_cast<float>(std::sin(twoPi * j / kTableSize));
    // Guard entry: at position 8191 the interpolation reads entry 8192.
    sineTable[kTableSize] = sineTable[0];
    // Runs from 4^-1 = 0.25 at entry 0 through 1 at 4095 to 4 at 8190; the entry after that serves
    // as Exp's upper neighbour.
    for (int32_t k = 0; k < kTableSize; ++k)
        expTable[k] = static_cast<float>(std::pow(4.0, (2.0 * k - kExpLast) / kExpLast));
    return 0;
}

} // namespace Norvane::Legacy
