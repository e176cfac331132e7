// The shell library built for the product, with the product's plug-in where
// the shell looks for it: found, named to it as the AAX shell, heard through
// the render callback, its editor opened in an X window, and a saved state
// restored into a fresh instance that plays on the plug-in's own threads.
#include "AAXShell_Parameters.h"
#include "AAXTestHost.h"
#include "WaitScale.h"
#include "WindowManagerAtoms.h"
#include "vst3/CFakeHostVST3.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

// Last: its macros would clash with the headers above.
#include <X11/Xlib.h>

using namespace Norvane::AAXTest;

namespace {

constexpr AAX_CTypeID kPlv2 = AAX_FourChar("Plv2");

Norvane::AAXShell::CFakeHostVST3* HostOf(Instance& i)
{
    return static_cast<Norvane::AAXShell::CFakeHostVST3*>(static_cast<AAXShell_Owner*>(i.mEffect)->GetFakeHost());
}

double Peak(const Instance& i, int32_t frames)
{
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int32_t f = 0; f < frames; ++f)
            peak = std::max(peak, double(std::fabs(i.mOutputs[c][f])));
    return peak;
}

class ProductShell : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
            GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
        std::string error;
        ASSERT_TRUE(mHost.Load(PV_AAX_SHELL, error)) << error;
    }
    void TearDown() override { mHost.Unload(); }
    // Before the plug-in opens the display.
    Norvane::Test::ScopedWindowManagerAtoms mAtoms;
    AAXTestHost mHost;
};

} // namespace

TEST_F(ProductShell, FindsThePlugInPlaysAndOpensItsEditor)
{
    auto instance = mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
    ASSERT_NE(effect->GetFakeHost(), nullptr);
    EXPECT_NE(effect->GetPluginPath().find("x64/Polyvault 3.vst3"), std::string::npos) << effect->GetPluginPath();
    EXPECT_GT(effect->NumParameters(), 10);
    Steinberg::Vst::String128 name{};
    ASSERT_EQ(HostOf(*instance)->GetLoader()->getName(name), Steinberg::kResultOk);
    std::string host;
    for (int i = 0; name[i]; ++i)
        host += char(name[i]);
    EXPECT_EQ(host, "Norvane AAX Shell");

    double peak = 0.0;
    std::thread audio([&] {
        for (int b = 0; b < 200; ++b) {
            instance->mMidiIn.Clear();
            if (b == 5)
                for (uint8_t pitch : {60, 64, 67})
                    instance->mMidiIn.Add(0, 0x90, pitch, 100);
            mHost.Render(*instance, 512);
            if (b > 5)
                peak = std::max(peak, Peak(*instance, 512));
        }
    });
    audio.join();
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 1.0);

    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(x, window);
        XSync(x, False);
        instance->mView.mType = AAX_eViewContainer_Type_X11;
        instance->mView.mWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
        ASSERT_TRUE(mHost.OpenGUI(*instance));
        EXPECT_NE(HostOf(*instance)->GetView(), nullptr);
        AAX_Point size;
        instance->mGui->GetViewSize(&size);
        EXPECT_GT(size.horz, 100.f);
        EXPECT_GT(size.vert, 100.f);
        for (int i = 0; i < 20; ++i) {
            instance->mGui->TimerWakeup();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mHost.CloseGUI(*instance);
        EXPECT_EQ(HostOf(*instance)->GetView(), nullptr);
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
    mHost.DestroyInstance(instance);
    EXPECT_TRUE(mHost.CanUnloadNow());
}

TEST_F(ProductShell, ARestoredStatePlaysWithinASecondWithNothingPumped)
{
    std::vector<char> record;
    {
        auto first = mHost.CreateInstance();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(mHost.GetChunk(*first, kPlv2, record));
        mHost.DestroyInstance(first);
    }
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    ASSERT_GT(chunk->fSize, 60);
    // The saved state carries an instrument on slot 1 (the component state's
    // first slot identifier, after its class version).
    uint32_t componentSize = 0;
    std::memcpy(&componentSize, chunk->fData, 4);
    ASSERT_LE(componentSize + 8u, uint32_t(chunk->fSize));
    const std::string component(chunk->fData + 4, componentSize);
    std::smatch slot;
    ASSERT_TRUE(std::regex_search(component, slot, std::regex(R"( 2 \d+ 0  0  (\d+) 0  \d+ )")));
    EXPECT_GT(std::stoi(slot[1]), 0) << "no instrument on slot 1";

    auto fresh = mHost.CreateInstance();
    ASSERT_NE(fresh, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(mHost.SetChunk(*fresh, kPlv2, record), AAX_SUCCESS);
    double heardAfterMs = -1.0;
    // A second in the normal build; a sanitizer build restores the state
    // several times slower, so the bound is scaled as every other wait is.
    const double boundMs = Norvane::Test::ScaledWaitMs(1000);
    std::thread audio([&] {
        // About real time: one 512-frame block per 10 ms, a fresh note every 100 ms.
        for (int b = 0; b < 150 * Norvane::Test::WaitScale() && heardAfterMs < 0; ++b) {
            fresh->mMidiIn.Clear();
            if (b % 10 == 0) {
                fresh->mMidiIn.Add(0, 0x80, 60, 0);
                fresh->mMidiIn.Add(1, 0x90, 60, 100);
            }
            mHost.Render(*fresh, 512);
            if (Peak(*fresh, 512) > 1e-3)
                heardAfterMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    audio.join();
    EXPECT_GE(heardAfterMs, 0.0) << "the restored instance stayed silent";
    EXPECT_LT(heardAfterMs, boundMs);
    mHost.DestroyInstance(fresh);
}
