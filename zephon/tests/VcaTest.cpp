/*
 * Drives a single VCA voice directly, without a patch, and checks its gain, its smoothing and its
 * silence. VcaRig points the VCA at test-written sources and sets by hand the use counts that
 * cabling would otherwise keep. Each test then sets amounts and control pointers, renders blocks
 * through Run and judges the last sample, with 0.5 as the audio input throughout.
 */
#include "ZephonFixture.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace Norvane::Zephon;
using Norvane::Zephon::Test::Source;

namespace {

// The VCA holds a pointer to the rig's own audio port, and each port points into its Source's
// buffer, so a rig must stay where it was built and not be copied.
struct VcaRig {
    Vca vca;
    Source audio{0.5f, 0};
    Source control1{0.0f};
    Source control2{0.0f};
    VcaRig()
    {
        EXPECT_EQ(vca.Prepare(VcaSetup{}), 0);
        vca.voiceCount = 1;
        vca.gateState[0] = Norvane::Tessaly::kGateSounding;
        vca.audio1[0] = &audio.port;
        vca.l1 = 1.0f;
        vca.inputUses = 1;
        vca.outputUses = 1;
        // inUse is derived from the two counts, so this has to follow every change to them.
        vca.UpdateInUse();
    }
    float Run(int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b)
            vca.ProcessBlock();
        return vca.outputs[0].data[43];
    }
};

} // namespace

TEST(ZephonVca, GainFollowsTheControlInputs)
{
    struct Case {
        const char* name;
        float c1, k1;
        int32_t x1;
        float c2, k2;
        bool attach1, attach2;
        float expected; // output for an input of 0.5
        float tolerance;
    };
    // Expected output is 0.5 times the gain. In the last row the gain is 0.6 x 0.5 = 0.3, giving
    // 0.15. Control 2 acts exponentially here, so 2.0 x 0.5 = 1 is unity and 0 gives a gain of
    // 1e-8.
    const Case cases[] = {
        {"no control is silent", 0.0f, 0.0f, 0, 0.0f, 0.0f, false, false, 0.0f, 0.0f},
        {"control attached but amount 0 is silent", 1.0f, 0.0f, 0, 1.0f, 0.0f, true, true, 0.0f, 0.0f},
        {"linear 0.8", 0.8f, 1.0f, 0, 0.0f, 0.0f, true, false, 0.4f, 1e-6f},
        {"negative linear inverts", -1.0f, 1.0f, 0, 0.0f, 0.0f, true, false, -0.5f, 1e-6f},
        {"exponential 1/k is unity", 0.0f, 0.0f, 0, 2.0f, 0.5f, false, true, 0.5f, 1e-4f},
        {"exponential 0 is -160 dB", 0.0f, 0.0f, 0, 0.0f, 0.5f, false, true, 0.5e-8f, 1e-10f},
        {"two linear halves add to one", 0.6f, 0.5f, 0, 0.6f, 0.0f, true, false, 0.15f, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VcaRig rig;
        rig.control1.Fill(c.c1);
        rig.control2.Fill(c.c2);
        rig.vca.k1 = c.k1;
        rig.vca.k2 = c.k2;
        rig.vca.exponential1 = c.x1;
        if (c.attach1)
            rig.vca.control1[0] = &rig.control1.port;
        if (c.attach2)
            rig.vca.control2[0] = &rig.control2.port;
        // 200 blocks leave the smoothed exponential gain time to settle before it is compared.
        EXPECT_NEAR(rig.Run(200), c.expected, c.tolerance);
    }
    // Both inputs linear at 0.5 equal one input at 1.
    VcaRig both, one;
    both.control1.Fill(0.6f);
    both.vca.control1[0] = both.vca.control2[0] = &both.control1.port;
    both.vca.k1 = both.vca.k2 = 0.5f;
    both.vca.exponential2 = 0;
    one.control1.Fill(0.6f);
    one.vca.control1[0] = &one.control1.port;
    one.vca.k1 = 1.0f;
    EXPECT_FLOAT_EQ(both.Run(3), one.Run(3));
}

TEST(ZephonVca, ExponentialControlSettlesInAboutOneMillisecond)
{
    VcaRig rig;
    rig.control2.Fill(2.0f);
    rig.vca.control2[0] = &rig.control2.port;
    rig.vca.k2 = 0.5f;
    rig.vca.ProcessBlock(); // 44 samples: one time constant
    // Dividing by the input level recovers the gain, which rises from 0 towards 1 and should be
    // near 0.632 after one time constant.
    const float g = rig.vca.outputs[0].data[43] / 0.5f;
    EXPECT_NEAR(g, 1.0f - std::exp(-1.0f), 0.01f);
}

TEST(ZephonVca, NotInUseOrSilentVoicesClearOnce)
{
    VcaRig rig;
    rig.control1.Fill(1.0f);
    rig.vca.control1[0] = &rig.control1.port;
    rig.vca.k1 = 1.0f;
    EXPECT_NEAR(rig.Run(1), 0.5f, 1e-6f);
    rig.vca.gateState[0] = Norvane::Tessaly::kGateSilent;
    EXPECT_EQ(rig.Run(1), 0.0f);
    rig.vca.gateState[0] = Norvane::Tessaly::kGateSounding;
    EXPECT_NEAR(rig.Run(1), 0.5f, 1e-6f);
    // The audio pointer stays set, so the zero below has to come from inUse and not from a missing
    // input.
    rig.vca.inputUses = 0; // the output is taken, nothing attached
    rig.vca.UpdateInUse();
    EXPECT_EQ(rig.vca.inUse, 0);
    EXPECT_EQ(rig.Run(1), 0.0f);
}
