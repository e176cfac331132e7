// The test host over the test shell library: description, instances, a
// session on an audio and a parameter thread, chunks, the GUI and tear-down,
// once with the host pumping the shell's main-thread service and once not.
#include "AAXTestHost.h"
#include "RealTimeGuard.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using namespace AAXShellTest;
using namespace Norvane::AAXTest;

namespace {

class TestHostSession : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        ::setenv("PV_AAX_TEST_PLUGIN", PV_VST3_FIXTURE_BUNDLE, 1);
        std::string error;
        ASSERT_TRUE(mHost.Load(PV_AAX_TEST_SHELL, error)) << error;
    }
    void TearDown() override
    {
        mHost.Unload();
        ::unsetenv("PV_AAX_TEST_PLUGIN");
    }

    AAXTestHost mHost;
};

size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

} // namespace

TEST(TestHost, TheDescriptionIsRecordedInCallOrder)
{
    FixtureEnv env("quiet");
    ::setenv("PV_AAX_TEST_PLUGIN", PV_VST3_FIXTURE_BUNDLE, 1);
    AAXTestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(PV_AAX_TEST_SHELL, error)) << error;
    const std::vector<std::string>& calls = host.Collection()->Log().Lines();
    const std::vector<std::string> head = {"NewDescriptor",
                                           "NewComponentDescriptor",
                                           "AddName Polyvault 3",
                                           "AddCategory 2048",
                                           "AddAudioIn 5",
                                           "AddAudioOut 6",
                                           "AddAudioBufferLength 7",
                                           "AddMIDINode 2 0 65535 Polyvault 3",
                                           "AddMIDINode 3 1 65535 Polyvault 3",
                                           "AddMIDINode 4 3 65535 Polyvault 3",
                                           "AddSampleRate 1",
                                           "AddDataInPort 0 4 1",
                                           "AddPrivateData 8 8 0",
                                           "AddAuxOutputStem 0 65538 OutputStem_0"};
    ASSERT_GE(calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(calls.back(), "SetPackageVersion 1");
    ASSERT_NE(host.Component(), nullptr);
    EXPECT_EQ(host.Component()->AuxOutputStems().size(), 16u);
    EXPECT_EQ(host.Component()->AuxOutputStems().back().mName, "OutputStem_15");
    EXPECT_EQ(host.Component()->FieldOf("private data"), 8);
    EXPECT_NE(host.Component()->GetProcessProc(), nullptr);
    EXPECT_NE(host.Effect()->GetProcPtr(0), nullptr);
    EXPECT_NE(host.Effect()->GetProcPtr(1), nullptr);
    EXPECT_EQ(host.Collection()->Effects().front().mId, "com.norvane.test.aaxshell");
    EXPECT_TRUE(host.CanUnloadNow());
    host.Unload();
    ::unsetenv("PV_AAX_TEST_PLUGIN");
}

// 1000 blocks of 512 frames with MIDI (one block of 2048 events) and
// parameter traffic: nothing allocates on the audio thread, the plug-in's
// output changes reach its controller whether or not the host pumps, the
// bypass packet and the controls chunk go their ways, and tear-down leaves
// the library unloadable.
TEST_P(TestHostSession, RendersChunksOpensTheGuiAndTearsDown)
{
    const bool pump = GetParam();
    FixtureEnv env("quiet,echoparams");
    auto instance = mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->mPrivate, nullptr);
    EXPECT_FALSE(mHost.CanUnloadNow());
    if (pump) {
        ASSERT_TRUE(mHost.OpenGUI(*instance));
    }
    instance->mTransport.mPlaying = true;

    // The first block starts processing (the plug-in may allocate there).
    mHost.Render(*instance, 512);

    std::atomic<bool> rendering{true};
    long allocations = -1;
    std::thread audio([&] {
        Norvane::Test::RealTimeGuard guard;
        for (int b = 0; b < 1000; ++b) {
            FakeMidiNode& midi = instance->mMidiIn;
            midi.Clear();
            if (b == 500)
                for (uint32_t i = 0; i < 2048; ++i)
                    midi.Add(i % 512, (i & 1) ? 0x80 : 0x90, static_cast<uint8_t>(36 + i % 48), 100);
            else
                for (uint32_t i = 0; i < 100; ++i)
                    midi.Add(i * 5,
                             static_cast<uint8_t>(i % 3 == 0   ? 0x90
                                                  : i % 3 == 1 ? 0xB0
                                                               : 0x80),
                             static_cast<uint8_t>(i % 8), static_cast<uint8_t>((b + i) % 128));
            instance->mTransport.mTicks = int64_t(b) * 512 * 20;
            mHost.Render(*instance, 512);
        }
        allocations = guard.Allocations();
        rendering = false;
    });
    std::thread parameters([&] {
        for (int i = 0; rendering.load(); ++i) {
            const std::string id = std::to_string(i % 8);
            instance->mEffect->UpdateParameterNormalizedValue(id.c_str(), (i % 97) / 100.0,
                                                              AAX_eUpdateSource_Parameter);
            instance->mController.DeliverEdits(*instance->mEffect); // the editor's, if any
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    while (rendering.load()) {
        if (pump)
            instance->mGui->TimerWakeup();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio.join();
    parameters.join();
    EXPECT_EQ(allocations, 0);

    // A value through the plug-in's outputs, after the session, once the
    // timer has drained what the session's echoes left in the ring (its
    // 16 slots overflow during the session; the newest entries are dropped).
    WaitFor([] { return false; }, 200,
            [&] {
                if (pump)
                    instance->mGui->TimerWakeup();
            });
    instance->mEffect->UpdateParameterNormalizedValue("5", 0.995, AAX_eUpdateSource_Parameter);
    instance->mMidiIn.Clear();
    mHost.Render(*instance, 512);
    const bool arrived =
        WaitFor([&] { return Count(env.Lines(), "controller setParamNormalized 5 0.995000") >= 2; }, 3000,
                [&] {
                    if (pump)
                        instance->mGui->TimerWakeup();
                });
    // Once from the host update itself, once from the plug-in's output.
    EXPECT_TRUE(arrived);
    EXPECT_EQ(instance->mController.mLatencyReports.load(), 1002);

    // The bypass reaches the algorithm's field 0 as a packet.
    EXPECT_EQ(instance->mEffect->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    EXPECT_EQ(instance->mController.mBypassPacket.load(), 1);
    EXPECT_EQ(instance->mEffect->UpdateParameterNormalizedValue("nothing", 1.0, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);

    // The controls chunk carries every AAX parameter's value back.
    std::vector<char> chunk;
    ASSERT_TRUE(mHost.GetChunk(*instance, AAX_kControlsChunkID, chunk));
    EXPECT_EQ(reinterpret_cast<const AAX_SPlugInChunkHeader*>(chunk.data())->fSize + 56,
              static_cast<int32_t>(chunk.size()));
    instance->mEffect->UpdateParameterNormalizedValue("MasterBypassID", 0.0, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(instance->mController.mBypassPacket.load(), 0);
    EXPECT_EQ(mHost.SetChunk(*instance, AAX_kControlsChunkID, chunk), AAX_SUCCESS);
    EXPECT_EQ(instance->mController.mBypassPacket.load(), 1);
    uint32_t size = 0;
    EXPECT_EQ(instance->mEffect->GetChunkSize(AAX_FourChar("Plv2"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    AAX_CTypeID id = 1;
    EXPECT_EQ(instance->mEffect->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);

    // A damaged chunk whose count runs past its end is read no further.
    std::vector<char> damaged(56 + 8, 0);
    reinterpret_cast<AAX_SPlugInChunkHeader*>(damaged.data())->fSize = 8;
    const uint32_t many = 1000000;
    std::memcpy(damaged.data() + 56, &many, 4);
    std::memset(damaged.data() + 60, 0xFF, 4);
    EXPECT_EQ(mHost.SetChunk(*instance, AAX_kControlsChunkID, damaged), AAX_SUCCESS);

    mHost.DestroyInstance(instance);
    const auto lines = env.Lines();
    EXPECT_EQ(Count(lines, "component setProcessing 1"), 1u);
    EXPECT_EQ(Count(lines, "component setProcessing 0"), 1u);
    EXPECT_EQ(Count(lines, "component terminate"), 1u);
    EXPECT_EQ(Count(lines, "controller terminate"), 1u);
    EXPECT_TRUE(mHost.CanUnloadNow());
}

INSTANTIATE_TEST_SUITE_P(PumpingOrNot, TestHostSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HostPumps" : "HostPumpsNothing";
                         });
