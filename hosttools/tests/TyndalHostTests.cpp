// The digital workstation on slot 1 of the plug-in, hosted: loaded from its
// content file and processor entry (the engine library found beside the
// processor in the bundle), and silent with its default timbre (every
// partial's volume at 0), whatever the keys play; one partial given its
// volume through the plug-in's state plays note 69 at 440 Hz, and the state
// saved and restored into a fresh instance brings the timbre back and plays
// within a second; a value the engine corrects reaches the controller with
// no editor open. (A factory preset on a read-only bundle is the install
// test's workstation row.)
#include "PluginTestSupport.h"
#include "HostedTone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace pvtest;

namespace {

inline constexpr int kTyndal = 15;

// Blocks of silence until `done` holds (asked after every ten), with a pause
// after each block for the plug-in's message thread; false when it still does
// not after 2000 blocks (about 23 s of audio).
bool PumpUntil(PvHost::PluginHost& host, const std::function<bool()>& done)
{
    juce::AudioBuffer<float> block;
    for (int round = 0; round < 200; ++round) {
        if (done())
            return true;
        for (int i = 0; i < 10; ++i) {
            host.RenderBlock(block, 0, 512, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return done();
}

} // namespace

TEST_F(PluginTest, TyndalOnSlotOneLoadsAndIsSilentWithItsDefaultTimbre)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kTyndal));
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost.GetState())).first,
              kTyndal);
    const int frames = static_cast<int>(kRate * 0.5);
    mHost.LeadIn(0.3, 256);
    const juce::AudioBuffer<float> quiet = mHost.Render({{0, frames, 69, 0.8f}}, frames, 256);
    EXPECT_LT(PvHost::PluginHost::Peak(quiet), 1e-3f) << "no partial has a volume by default";
    EXPECT_TRUE(AllFinite(quiet, frames));
}

TEST_F(PluginTest, TyndalPlaysOnePartialAt440AndComesBackFromItsState)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kTyndal));
    const juce::MemoryBlock saved = mHost.GetState();
    std::string state = PvHost::PluginHost::ComponentState(saved).toString().toStdString();
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"PartialVolume 1", "1"},
                                      {"DefaultIntonation", "0"},
                                      {"OverallNoise", "0"}}) {
        state = WithSlotOneValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));

    const int frames = static_cast<int>(kRate * 0.5);
    const std::vector<PvHost::Note> note = {{0, frames, 69, 0.8f}};
    ExpectNotePlaysAt(mHost, note, frames, 440.0);

    const std::string restored = ExpectAFreshInstancePlaysAt(mHost, note, frames, 440.0);
    EXPECT_EQ(StoredValue(restored, "_Slot1_PartialVolume 1"), 1.0f) << "the timbre came back";
}

// The keyboard window's four points stay in order: a state that moves the
// last point below the third makes the engine pull the third down to it and
// report that back. With no editor open and nothing pumped by the host, the
// plug-in's own message thread hands the corrected value to the controller,
// whose part of the state then holds it.
TEST(TyndalController, AValueTheEngineCorrectsReachesTheController)
{
    ControllerLog log;
    ASSERT_TRUE(log.Ready());
    {
        PvHost::PluginHost host;
        juce::String error;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_TRUE(ChooseOnBothParts(host, kTyndal));
        PlaySilence(host, 0.5);
        const std::string loaded = Text(PvHost::PluginHost::ComponentState(host.GetState()));
        ASSERT_EQ(StoredValue(loaded, "_Slot1_PartialKBDEnvOut 1"), 1.0f);
        ASSERT_EQ(StoredValue(loaded, "_Slot1_PartialKBDEnvEnd 1"), 1.0f);

        const std::string edited = WithSlotOneValue(loaded, "PartialKBDEnvEnd 1", "0.25");
        ASSERT_FALSE(edited.empty());
        host.SetState(OnBothParts(host.GetState(), edited));
        auto controllerValue = [&](const char* name) {
            return StoredValue(Text(PvHost::PluginHost::ControllerState(host.GetState())), name);
        };
        EXPECT_TRUE(PumpUntil(host, [&] { return controllerValue("_Slot1_PartialKBDEnvOut 1") == 0.25f; }))
            << "the controller holds " << controllerValue("_Slot1_PartialKBDEnvOut 1");
        EXPECT_EQ(controllerValue("_Slot1_PartialKBDEnvEnd 1"), 0.25f);
        const std::string played = Text(PvHost::PluginHost::ComponentState(host.GetState()));
        EXPECT_EQ(StoredValue(played, "_Slot1_PartialKBDEnvOut 1"), 0.25f) << "the processor keeps the engine's value";
        EXPECT_EQ(StoredValue(played, "_Slot1_PartialKBDEnvEnd 1"), 0.25f);
    }
    // The last instance has closed the file.
    const std::string text = log.Text();
    const std::string received = "[SYNCHRO] Processor state received";
    ASSERT_EQ(Occurrences(text, received), 2u)
        << "the plug-in reads its logging set-up only when no other instance lives";
    EXPECT_GE(Occurrences(text.substr(text.rfind(received)), " name:PartialKBDEnvOut 1\n"), 1u)
        << "the controller did not take the value from the processor";
    EXPECT_EQ(Occurrences(text, "value refused"), 0u);
    EXPECT_EQ(Occurrences(text, "not mapped"), 0u);
}
