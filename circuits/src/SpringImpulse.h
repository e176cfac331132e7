#pragma once
// The guitar amp's built-in spring-tank impulse response (generated at build
// time): mono, 44.1 kHz, peak 0.9, dispersive chirped echoes of two springs
// over a faint diffuse bed.
#include <cstddef>

namespace Norvane::circuits::SpringImpulse {

constexpr size_t kLength = 143995;
constexpr double kSampleRate = 44100.0;

extern const float kSamples[kLength];

} // namespace Norvane::circuits::SpringImpulse
