/*
 * Drives a single envelope voice block by block and checks its coefficients, stages and output
 * samples. Each test builds a rig that initialises the envelope, applies attack, decay, sustain
 * and release, and wires a gate buffer to voice 0. Tests then fill the gate, process a block and
 * read the 44 samples and the stage left behind.
 */
#include "ZephonFixture.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace Norvane::Zephon;
using Norvane::Zephon::Test::Source;

namespace {

// The envelope keeps a pointer to this object's own gate port, so a copied rig would still read
// the gate of the original.
struct EnvelopeRig {
    Envelope env;
    EnvelopeSetup setup;
    Source gate{0.0f};
    EnvelopeRig(float attack, float decay, float sustain, float release)
    {
        EXPECT_EQ(env.Init(setup), 0);
        // Set after Init, so nothing Init does to setup can replace the values under test.
        setup.attack = attack;
        setup.decay = decay;
        setup.sustain = sustain;
        setup.release = release;
        env.SetParameter(setup, kEnvSetParameter);
        env.gate[0] = &gate.port;
        env.inUse = 1;
        env.SetVoiceCount(1);
    }
    // Returns the envelope's own output buffer, not a copy: read the samples before processing
    // another block.
    const float* Block(float g)
    {
        gate.Fill(g);
        env.ProcessBlock();
        return env.outputs[0].data;
    }
};

} // namespace

TEST(ZephonEnvelope, AttackZeroUsesTheShortestTimeAndReachesDecayInOneBlock)
{
    EnvelopeRig rig(0.0f, 200.0f, 0.5f, 100.0f);
    // 0.3 ms at 44.1 samples per ms gives c of about 0.073. Rising towards 1.5, the level passes
    // 1.0 on about the 15th sample, well inside the block.
    const float c = 1.0f - std::exp(-1.0f / (44.1f * 0.3f));
    EXPECT_NEAR(rig.env.attackCoefficient, c, 1e-6f);
    const float* out = rig.Block(1.0f);
    EXPECT_NEAR(out[0], 1.5f * c, 1e-5f);
    EXPECT_EQ(rig.env.state[0], kEnvDecay);
    float top = 0.0f;
    for (int32_t i = 0; i < 44; ++i)
        top = std::fmax(top, out[i]);
    EXPECT_FLOAT_EQ(top, 1.0f);
}

TEST(ZephonEnvelope, AttackReleaseEnvelopeStepsBelowThePeakThenSettlesInSustain)
{
    EnvelopeRig rig(0.0f, 0.0f, 1.0f, 100.0f);
    const float* out = rig.Block(1.0f);
    int32_t peak = -1;
    for (int32_t i = 0; i < 44 && peak < 0; ++i)
        if (out[i] == 1.0f)
            peak = i;
    ASSERT_GE(peak, 0);
    // Keeps peak + 1 inside the 44 samples read below.
    ASSERT_LT(peak, 43);
    EXPECT_NEAR(out[peak + 1], 0.99776f, 2e-5f);
    EXPECT_EQ(rig.env.state[0], kEnvSustain);
    for (int32_t b = 0; b < 40; ++b)
        out = rig.Block(1.0f);
    EXPECT_NEAR(out[43], 1.0f, 1e-4f);
}

TEST(ZephonEnvelope, GateHysteresisAndBlockStartReading)
{
    struct Case {
        const char* name;
        float second; // gate of the second block after a high first block
        int32_t state;
    };
    const Case cases[] = {
        {"0.25 holds the stage", 0.25f, kEnvSustain},
        {"0.4 still holds", 0.4f, kEnvSustain},
        {"below 0.1 releases", 0.05f, kEnvRelease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeRig rig(0.0f, 0.0f, 1.0f, 100.0f);
        rig.Block(1.0f);
        rig.Block(c.second);
        EXPECT_EQ(rig.env.state[0], c.state);
    }
    // A gate falling mid-block is seen at the next block's first sample.
    EnvelopeRig rig(0.0f, 0.0f, 1.0f, 100.0f);
    rig.Block(1.0f);
    for (int32_t i = 20; i < 44; ++i)
        rig.gate.port.data[i] = 0.0f;
    // Calls ProcessBlock directly because Block would refill the gate and erase the mid-block
    // fall.
    rig.env.ProcessBlock();
    EXPECT_EQ(rig.env.state[0], kEnvSustain);
    rig.Block(0.0f);
    EXPECT_EQ(rig.env.state[0], kEnvRelease);
}

TEST(ZephonEnvelope, ReleaseLastsAtLeastTenMillisecondsAndEndsIdle)
{
    EnvelopeRig rig(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(rig.env.releaseCoefficient, 1.0f - std::exp(-1.0f / (10.0f * 44.1f)), 1e-7f);
    // Lets the level settle near 1.0, the starting point the release formula below assumes.
    for (int32_t b = 0; b < 10; ++b)
        rig.Block(1.0f);
    const float* out = rig.Block(0.0f);
    // A 10 ms time constant aiming 0.1 below zero: about 0.8955 after a block
    // (a 1 ms one would be near 0).
    EXPECT_NEAR(out[43], 1.0f - 1.1f * (1.0f - std::exp(-44.0f / 441.0f)), 1e-3f);
    int32_t blocks = 1;
    // Falling from 1 towards -0.1 crosses zero after 441 * ln(11), about 1058 samples or 25
    // blocks; the cap stops a stuck envelope from hanging the test.
    while (rig.env.state[0] != kEnvIdle && blocks < 1000) {
        rig.Block(0.0f);
        ++blocks;
    }
    EXPECT_EQ(rig.env.state[0], kEnvIdle);
    EXPECT_GT(blocks, 10); // more than 10 ms
    EXPECT_EQ(rig.env.outputs[0].data[43], 0.0f);
}

TEST(ZephonEnvelope, UnusedEnvelopeClearsOnceAndRateChangeKeepsCoefficients)
{
    EnvelopeRig rig(10.0f, 0.0f, 1.0f, 100.0f);
    rig.Block(1.0f);
    const float attack = rig.env.attackCoefficient;
    rig.env.inUse = 0;
    rig.env.needsClearing = 1;
    rig.env.ProcessBlock();
    EXPECT_EQ(rig.env.outputs[0].data[43], 0.0f);
    EXPECT_EQ(rig.env.state[0], kEnvIdle);
    rig.env.SetSampleRate(96000.0f);
    // Exact equality: recomputing for 96 kHz would give a different coefficient.
    EXPECT_EQ(rig.env.attackCoefficient, attack);
}
