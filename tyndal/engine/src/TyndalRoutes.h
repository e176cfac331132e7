// Modulation routes: a destination's base value modified by the routes that
// target it, and the keyboard-envelope and crossfade windows.
#pragma once

#include "TyndalState.h"

namespace Tyndal {

constexpr int kRouteSources = 50;
constexpr int kSourceKeyboardEnvelope = 0;
constexpr int kSourceCrossfade = 1;
constexpr int kSourceVelocity = 2;
constexpr int kSourceRelease = 3;
constexpr int kSourcePolyPressure = 4;
constexpr int kSourceTotalPressure = 5;
constexpr int kSourceBend = 6;

struct TyndalRoute {
    int source = 0;  // 0..49
    int curve = 0;   // 0 linear, 1 signed square, 2 cube
    int style = 0;   // 0 scaling, 1 offset, 2 multiply
    const float* amount = nullptr; // stored 0..1, read as (value - 0.5) * 2
};

// What the routes read: the source values and whether a voice and a partial voice exist.
struct TyndalRouteSources {
    float values[kRouteSources] = {};
    bool voice = false;
    bool partialVoice = false;
};

// The routed value of a destination: base `a`, scale `b`, limit `c` (0 = none).
float EvaluateRoutes(const TyndalRoute* routes, int count, const TyndalRouteSources& sources, float base, float scale,
                     float limit, bool bipolar);

// The keyboard-envelope (or crossfade) factor of a key in a window.
float WindowFactor(int key, const TyndalKeyWindow& window);

} // namespace Tyndal
