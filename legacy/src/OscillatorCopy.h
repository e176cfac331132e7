#pragma once
// The output copies of the ring-buffered oscillators of the block-of-N
// engines: each voice computes its waveforms into rings that run ahead of
// the output, and one of these moves a block from the ring's read position
// into the voice's port buffer (history in front of the block).
#include <cstdint>

namespace Norvane::Legacy::Oscillator {

// A voice's ring and where its next block is read.
struct RingView {
    float* ring = nullptr;
    int32_t mask = 0;    // ring size - 1 (a power of two)
    int32_t read = 0;    // index of the block's first sample
    int32_t latency = 0; // how far behind the read position entries are spent
};

// A port buffer: `data` is the block's first frame, history lies in front.
struct PortView {
    float* data = nullptr;
    int32_t history = 0;
    int32_t block = 0;
};

// The square: history moved, one block copied; the ring is left as it is.
void CopySquare(const RingView& ring, const PortView& port);

// The sine: as the square, and the entries `latency` behind each read are
// zeroed on the way.
void CopySine(const RingView& ring, const PortView& port);

// What the triangle copy keeps per voice.
struct TriangleState {
    float m = 0.0f;          // leaky integrator of the square (audio mode)
    float h = 0.0f;          // its one-pole low-pass
    float gain = 0.0f;       // current gain e
    float gainTarget = 1.0f; // its target
};

// Low-frequency mode: the triangle ring times a gain that moves toward 1 by
// `coefficient` (the 2 ms one) per sample and is exactly 1 once within
// 0.0001; entries `latency` behind are zeroed.
void CopyTriangleLowFrequency(const RingView& ring, const PortView& port, TriangleState& state, float coefficient);

// Audio mode, from the square ring o: m = e o - (e o - m) leak,
// h = m (1 - pole) + pole h, output m - h, with e moving toward its target
// by `coefficient` (the 0.3 ms one), snapped within 0.0001.
void CopyTriangleAudio(const RingView& square, const PortView& port, TriangleState& state, float leak, float pole,
                       float coefficient);

} // namespace Norvane::Legacy::Oscillator
