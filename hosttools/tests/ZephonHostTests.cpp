// The semi-modular synthesizer on slot 1 of the plug-in, hosted: loaded from
// its content file and processor entry; with the envelopes on the keyboard
// trigger, the hold off and no vibrato, note 69 sounds an octave below the
// key (the default range), its pitch arriving through the normalled
// IN_FM1_OSC1; a saved state brings the same values back into a fresh
// instance, which plays within a second of wall time.
#include "PluginTestSupport.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pvtest;

namespace {

inline constexpr int kZephon = 5;

double PitchNear(const juce::AudioBuffer<float>& out, int channel, int from, double f)
{
    const float* x = out.getReadPointer(channel, from);
    auto score = [&](double g) { return Norvane::Test::HannMagnitude(x, 16384, kRate, g); };
    return Norvane::Test::StrongestFrequency(score, f, 100.0, 1.002, 40);
}

std::string StateText(const juce::MemoryBlock& saved)
{
    const juce::MemoryBlock component = PvHost::PluginHost::ComponentState(saved);
    return std::string(static_cast<const char*>(component.getData()), component.getSize());
}

} // namespace

TEST_F(PluginTest, ZephonOnSlotOnePlaysTheKeyAnOctaveLowAndComesBackFromItsState)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kZephon));
    const juce::MemoryBlock saved = mHost.GetState();
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(saved)).first, kZephon);

    std::string state = StateText(saved);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"CHOIX_TRIGG_ENVELOPPES", "1"},
                                      {"KEYBOARD_HOLD", "1"},
                                      {"DEPTH_VIBRATO", "0"}}) {
        state = WithSlotOneValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));
    const int frames = static_cast<int>(kRate);
    mHost.Render({}, frames / 2, 256);
    EXPECT_LT(PvHost::PluginHost::Peak(mHost.Render({}, frames / 4, 256)), 1e-4f) << "silent before any note";

    const std::vector<PvHost::Note> note = {{0, frames / 2, 69, 1.0f}};
    const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
    ASSERT_TRUE(AllFinite(out, frames));
    const float peak = PvHost::PluginHost::Peak(out);
    EXPECT_GT(peak, 1e-3f);
    EXPECT_LT(peak, 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(PitchNear(out, channel, frames / 10, 220.0), 220.0, 1.0) << channel;

    PvHost::PluginHost other;
    juce::String error;
    ASSERT_TRUE(other.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(other, mHost.GetState(), 1e-3f, 1.0f))
        << "the restored instance plays within a second";
    EXPECT_EQ(StateText(other.GetState()), StateText(mHost.GetState()));
}
