#include "RackFixture.h"
#include "RackModules.h"

#include "ModulePools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Norvane::Reed {
namespace {

using namespace Testing;

TEST(RackModules, ServesItsSlotsAndTheRateUpdate)
{
    RackFixture rig;
    RackModules rack;
    // The plate's rings are counted at 48 kHz.
    rig.Globals().sampleRate = 48000.0f;
    const uint32_t before = rig.Globals().delayMemory->BlocksInUse();
    ASSERT_TRUE(rack.Initialise(&rig.Globals()));
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(),
              before + 96 + 2 * Chorus::kLineBlocks + DubDelay::kRingBlocks);
    for (uint32_t slot : {2u, 4u, 6u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u}) {
        KernelModule* module = rack.ModuleOfSlot(slot);
        ASSERT_NE(module, nullptr) << slot;
        EXPECT_EQ(RackModules::SlotOfType(module->Type()), static_cast<int>(slot));
    }
    for (uint32_t slot : {0u, 1u, 3u, 5u, 7u, 8u, 9u, 10u, 19u})
        EXPECT_EQ(rack.ModuleOfSlot(slot), nullptr) << slot;
    EXPECT_EQ(rack.ModuleOfSlot(13), &rack.Instances().flanger);

    // After 48000 Hz the kernel holds 1500 blocks per second, and the rate
    // update reaches the rack's own instances.
    rig.kernel.SetSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(rig.Globals().sampleRate / 32.0f, 1500.0f);
    rack.SetSampleRate(&rig.Globals());
    EXPECT_FLOAT_EQ(rack.Instances().vocal.k, 39690.0f / 48000.0f);
    EXPECT_NEAR(rack.Instances().equaliser.bands[0].inverseRate, 1.0f / 48000.0f, 1e-12f);
    rack.Release();
    EXPECT_EQ(rig.Globals().delayMemory->BlocksInUse(), before);
}

TEST(RackModules, ParameterMessagesReachTheModulesThroughTheKernel)
{
    // The mappers post module messages; the kernel's message loop writes the
    // working program area that the rack's modules read.
    RackFixture rig;
    RackModules rack;
    ASSERT_TRUE(rack.Initialise(&rig.Globals()));
    rig.Host(46, 1.0f);                  // compressor makeup +12 dB
    rig.ModuleWord(33, 7, 5);            // overdrive mode 5: silent
    rig.kernel.ProcessMessages();
    const uint8_t* compressorBlock = rack.Instances().compressor.block;
    EXPECT_NEAR(RackFixture::AsFloatWord(compressorBlock, 9), std::pow(10.0f, 0.6f), 1e-4f);
    float in[32], outL[32], outR[32];
    for (int i = 0; i < 32; ++i)
        in[i] = 0.25f;
    ASSERT_TRUE(rack.Process(33, in, in, outL, outR));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(outL[i], 0.0f);
    EXPECT_FALSE(rack.Process(47, in, in, outL, outR));
    // Every module runs a block without fault.
    for (uint32_t type : {28u, 33u, 40u, 64u, 90u, 91u, 92u, 93u, 94u, 95u, 100u}) {
        ASSERT_TRUE(rack.Process(type, in, in, outL, outR)) << type;
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << type;
    }
    EXPECT_EQ(rig.Globals().errorStatus, 0u);
}

} // namespace
} // namespace Norvane::Reed
