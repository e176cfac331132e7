#pragma once
// The rate and time rules of the program's chorus and delay.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Norvane::Quillon::Modules {

// Cycles per second of a tempo ratio: q >= 0 cycles per beat, q < 0 one cycle every -q beats.
inline float TempoRate(float tempo, float q) { return q >= 0.0f ? tempo * q / 60.0f : tempo * (-1.0f / (60.0f * q)); }

// The chorus runs its modulation at half the free rate.
inline float ChorusRate(bool sync, float tempo, float rate, float synced)
{
    return sync ? TempoRate(tempo, synced) : 0.5f * rate;
}
inline float ChorusGain(float w) { return 1.0f + 2.0f * w * (1.0f - w); }

constexpr float kDelayMinTime = 65.0f;
constexpr float kDelayMaxTime = 479968.0f;
// One beat divided by the division q, in samples, held to the line's bounds.
inline float DelayTime(bool sync, float tempo, float sampleRate, float time, float q)
{
    if (sync) {
        const float x = std::min(tempo * q / 60.0f, 480000.0f * 1000.0f / sampleRate);
        time = x > 0.0f ? sampleRate / x : kDelayMaxTime;
    }
    return std::clamp(time, kDelayMinTime, kDelayMaxTime);
}

// A switched-off effect lets go of its lines a part at a time: clears up to
// `chunk` more samples of each of `count` lines of `length` samples, from
// `cleared` on; answers true once the lines hold only zeros.
inline bool ClearLines(float* const* lines, int count, uint32_t length, uint32_t& cleared, uint32_t chunk)
{
    const uint32_t end = length - cleared <= chunk ? length : cleared + chunk;
    for (int i = 0; i < count; ++i)
        std::memset(lines[i] + cleared, 0, (end - cleared) * sizeof(float));
    cleared = end;
    return end == length;
}

} // namespace Norvane::Quillon::Modules
