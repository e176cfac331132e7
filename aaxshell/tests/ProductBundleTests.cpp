// The product's own plug-in bundle hosted by the test shell through the test
// host: it loads, publishes its parameters, plays a chord and tears down.
#include "AAXTestHost.h"
#include "RealTimeGuard.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Norvane::AAXTest;

TEST(ProductBundle, TheShellLoadsPlaysAndTearsDownThePlugIn)
{
    if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
        GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
    ::setenv("PV_AAX_TEST_PLUGIN", PV_PRODUCT_BUNDLE, 1);
    AAXTestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(PV_AAX_TEST_SHELL, error)) << error;
    auto instance = host.CreateInstance();
    ASSERT_NE(instance, nullptr);
    // More than the bypass: the plug-in's parameters are published.
    uint32_t size = 0;
    ASSERT_EQ(instance->mEffect->GetChunkSize(AAX_kControlsChunkID, &size), AAX_SUCCESS);
    EXPECT_GT(size, 1000u);

    // Starts at -1 so that the final check for 0 passes only if the audio thread got as far as
    // reading the guard.
    long allocations = -1;
    double peak = 0.0;
    bool finite = true;
    std::thread audio([&] {
        // Rendered before the guard exists, so whatever the first block allocates to start
        // processing is not counted.
        host.Render(*instance, 512); // starts processing
        Norvane::Test::RealTimeGuard guard;
        for (int b = 0; b < 400; ++b) {
            // Without the clear, the chord added at block 10 would be sent again with the
            // following blocks.
            instance->mMidiIn.Clear();
            if (b == 10)
                for (uint8_t pitch : {60, 64, 67})
                    instance->mMidiIn.Add(0, 0x90, pitch, 100);
            if (b == 300)
                for (uint8_t pitch : {60, 64, 67})
                    instance->mMidiIn.Add(0, 0x80, pitch, 0);
            host.Render(*instance, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i) {
                    const float v = instance->mOutputs[c][i];
                    // Tracked apart from the peak because std::max(peak, NaN) returns the old
                    // peak, so a NaN would go unnoticed there.
                    finite = finite && std::isfinite(v);
                    peak = std::max(peak, double(std::fabs(v)));
                }
        }
        allocations = guard.Allocations();
    });
    // The results are plain variables written by the audio thread; joining first makes reading
    // them here well defined.
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 1.0);
    EXPECT_EQ(allocations, 0);
    // One report per rendered block: the starting block plus the 400 of the loop.
    EXPECT_EQ(instance->mController.mLatencyReports.load(), 401);
    host.DestroyInstance(instance);
    EXPECT_TRUE(host.CanUnloadNow());
    host.Unload();
    ::unsetenv("PV_AAX_TEST_PLUGIN");
}
