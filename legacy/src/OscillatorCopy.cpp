/*
 * Moves one block per call from a voice's ring into its port buffer, after shifting the buffer's
 * tail in front of the block. No function here advances the read position, so the caller must do
 * that between blocks. The sine and the low-frequency triangle clear spent ring entries; the audio
 * triangle is integrated from the square ring, which stays intact.
 */
#include "OscillatorCopy.h"

#include <cstring>

namespace Norvane::Legacy::Oscillator {

namespace {

void MoveHistory(const PortView& port)
{
    // Must run before the block is overwritten: with history 4 and block 16, data[12..15] goes to
    // data[-4..-1]. The ranges overlap when history exceeds the block, hence memmove.
    if (port.history > 0)
        std::memmove(port.data - port.history, port.data + port.block - port.history,
                     sizeof(float) * static_cast<size_t>(port.history));
}

float StepGain(float e, float target, float coefficient)
{
    e += (target - e) * coefficient;
    const float d = e - target;
    return d < 0.0001f && d > -0.0001f ? target : e;
}

bool Usable(const RingView& ring, const PortView& port)
{
    return ring.ring && port.data && port.block > 0;
}

} // namespace

void CopySquare(const RingView& ring, const PortView& port)
{
    if (!Usable(ring, port))
        return;
    MoveHistory(port);
    for (int32_t i = 0; i < port.block; ++i)
        port.data[i] = ring.ring[(ring.read + i) & ring.mask];
}

void CopySine(const RingView& ring, const PortView& port)
{
    if (!Usable(ring, port))
        return;
    MoveHistory(port);
    for (int32_t i = 0; i < port.block; ++i) {
        const int32_t at = ring.read + i;
        port.data[i] = ring.ring[at & ring.mask];
        // Cleared only after the read above, which matters at latency 0, where both are the same
        // entry.
        ring.ring[(at - ring.latency) & ring.mask] = 0.0f;
    }
}

void CopyTriangleLowFrequency(const RingView& ring, const PortView& port, TriangleState& state, float coefficient)
{
    if (!Usable(ring, port))
        return;
    MoveHistory(port);
    float e = state.gain;
    for (int32_t i = 0; i < port.block; ++i) {
        const int32_t at = ring.read + i;
        e = StepGain(e, 1.0f, coefficient);
        port.data[i] = ring.ring[at & ring.mask] * e;
        ring.ring[(at - ring.latency) & ring.mask] = 0.0f;
    }
    state.gain = e;
}

void CopyTriangleAudio(const RingView& square, const PortView& port, TriangleState& state, float leak, float pole,
                       float coefficient)
{
    if (!Usable(square, port))
        return;
    MoveHistory(port);
    float m = state.m, h = state.h, e = state.gain;
    for (int32_t i = 0; i < port.block; ++i) {
        e = StepGain(e, state.gainTarget, coefficient);
        const float eo = e * square.ring[(square.read + i) & square.mask];
        // Equals m * leak + eo * (1 - leak), so a leak nearer 1 integrates more slowly.
        // Subtracting h, which settles on a constant m, removes the DC.
        m = eo - (eo - m) * leak;
        h = m * (1.0f - pole) + pole * h;
        port.data[i] = m - h;
    }
    state.m = m;
    state.h = h;
    state.gain = e;
}

} // namespace Norvane::Legacy::Oscillator
