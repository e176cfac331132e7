#pragma once
// Small helpers shared by the effect modules.
#include <cmath>
#include <cstdint>

namespace Norvane::dsp {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Limits x to lo..hi; a NaN becomes lo.
inline float ClampValue(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

inline float Clamp01(float x)
{
    return ClampValue(x, 0.0f, 1.0f);
}

// Index into a table of `count` entries from a value that may be out of range.
inline int32_t ClampIndex(float x, int32_t count)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int32_t>(x);
}

// The gain of a feedback loop around a delay of `loopSeconds`, held under the
// gain that loses 8 dB per second: a loop at or near unity would hold what it
// rings with for ever (or, with a saturating line, keep it at the
// saturation's level). Well below the cap the gain stays as it is; a soft
// knee joins the two, so the knob keeps growing towards its top.
// The gain of a loop around a delay of `loopSeconds` that loses 8 dB a second.
inline float DecayCap(float loopSeconds)
{
    return std::pow(10.0f, -0.4f * loopSeconds);
}

inline float DecayingFeedback(float gain, float loopSeconds)
{
    const float cap = DecayCap(loopSeconds);
    const float r2 = (gain / cap) * (gain / cap);
    const float r8 = (r2 * r2) * (r2 * r2);
    return gain / std::pow(1.0f + r8, 0.125f);
}

// The feedback gain of one line of the saturating stereo delay (the synths'
// delay and the expander's), held by DecayingFeedback over the line's whole
// loop: its echo comes back through the mix (0.6 of the gain), the filter's
// input (0.5 of the mix, or 0.6 of it across the lines in ping-pong), the
// saturation's slope of 2 and the damping filter, whose band adds up to
// 0.35 x damping at its 300 Hz centre. Holding the gain alone would let a
// damped or ping-pong loop grow to the saturation's level and stay there.
inline float SaturatingDelayFeedback(float gain, float loopSeconds, bool pingPong, float damping)
{
    const float d = damping > 0.0f ? (damping < 1.0f ? damping : 1.0f) : 0.0f;
    const float through = (pingPong ? 0.72f : 0.6f) * (1.0f + 0.35f * d);
    return DecayingFeedback(through * gain, loopSeconds) / through;
}

// Moves current toward target by at most step.
inline float SlewToward(float current, float target, float step)
{
    const float d = target - current;
    if (std::fabs(d) <= step)
        return target;
    return d > 0.0f ? current + step : current - step;
}

// Cutoff knob curve: 0 -> 0, 1 -> 1, dense at the low end.
inline float CutoffPosition(float p)
{
    return ((((1.92725f * p - 2.4292266f) * p + 1.5810138f) * p - 0.1339677f) * p + 0.054930616f) * p;
}

// Bandwidth knob curve: 0 -> 0, 1 -> 1.
inline float BandwidthPosition(float p)
{
    return ((((1.92725f * p - 7.207023f) * p + 11.136607f) * p - 9.306213f) * p + 4.44938f) * p;
}

// Values this small only decay further; zeroing them keeps filter and feedback
// states out of the subnormal range without relying on the FPU mode.
inline float FlushTiny(float x)
{
    return std::fabs(x) < 1e-15f ? 0.0f : x;
}

} // namespace Norvane::dsp
