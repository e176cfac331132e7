// The oscillators' ring-to-port copies.
#include "OscillatorCopy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Norvane::Legacy::Oscillator;

// Each ring slot holds its own index, so a copied value names the slot it came from. The views
// point into this object's vectors, so a copied Rig would still refer to the original's storage.
struct Rig {
    std::vector<float> ring = std::vector<float>(64);
    std::vector<float> port = std::vector<float>(3 + 8, -1.0f);
    RingView r;
    PortView p;
    Rig()
    {
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = static_cast<float>(i);
        r.ring = ring.data();
        r.mask = 63;
        r.read = 60; // the block wraps round the ring's end
        r.latency = 5;
        p.data = port.data() + 3;
        p.history = 3;
        p.block = 8;
        for (int32_t i = 0; i < 8; ++i)
            p.data[i] = 100.0f + static_cast<float>(i);
    }
};

TEST(OscillatorCopy, SquareAndSineMoveTheHistoryAndCopyAcrossTheWrap)
{
    Rig s;
    CopySquare(s.r, s.p);
    // The block's last three samples, 105 to 107, must reach the history before the copy
    // overwrites them.
    EXPECT_EQ(s.port[0], 105.0f);
    EXPECT_EQ(s.port[2], 107.0f);
    const float expected[8] = {60, 61, 62, 63, 0, 1, 2, 3};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(s.p.data[i], expected[i]);
    EXPECT_EQ(s.ring[55], 55.0f); // the square's ring stays

    Rig c;
    CopySine(c.r, c.p);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c.p.data[i], expected[i]);
        // The sine clears the eight slots it read, shifted back by the latency: 55 to 62. The
        // checks on 54 and 63 below bound that run on both sides.
        EXPECT_EQ(c.ring[static_cast<size_t>((60 + i - 5) & 63)], 0.0f);
    }
    EXPECT_EQ(c.ring[54], 54.0f);
    EXPECT_EQ(c.ring[63], 63.0f);
}

TEST(OscillatorCopy, TriangleGainsSettleExactly)
{
    Rig s;
    TriangleState t;
    t.gain = 0.0f;
    std::fill(s.ring.begin(), s.ring.end(), 0.5f);
    CopyTriangleLowFrequency(s.r, s.p, t, 0.5f);
    EXPECT_FLOAT_EQ(s.p.data[0], 0.25f);
    for (int32_t k = 0; k < 4; ++k) {
        std::fill(s.ring.begin(), s.ring.end(), 0.5f);
        CopyTriangleLowFrequency(s.r, s.p, t, 0.5f);
    }
    // The first sample shows a gain of 0.5. Halving the remaining distance over 40 samples leaves
    // less than a float can resolve below 1, hence the exact comparison.
    EXPECT_EQ(t.gain, 1.0f);
    EXPECT_EQ(s.p.data[7], 0.5f);

    // Audio mode on a constant square: the integrator settles and its
    // low-passed copy follows, so the output decays toward 0.
    Rig a;
    std::fill(a.ring.begin(), a.ring.end(), 1.0f);
    TriangleState u;
    u.gain = 1.0f;
    u.gainTarget = 1.0f;
    for (int32_t k = 0; k < 2000; ++k)
        CopyTriangleAudio(a.r, a.p, u, 0.99f, 0.99f, 0.1f);
    EXPECT_NEAR(u.m, 1.0f, 1e-4f);
    EXPECT_NEAR(a.p.data[7], 0.0f, 1e-3f);
}

} // namespace
