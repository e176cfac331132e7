// The clavichord on slot 1 of the plug-in, hosted: loaded from its content
// file and processor entry, set up from the plug-in's state (a rising
// velocity curve, the tone volume, every tone switch, the auto-wah in the wah
// slot and left off), note 69 at 440 Hz, and the instrument brought back into
// a fresh instance from its parameter values alone (the processor has no
// state chunk).
#include "PluginTestSupport.h"
#include "HostedTone.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pvtest;

namespace {

inline constexpr int kStrumek = 23;

} // namespace

TEST_F(PluginTest, StrumekOnSlotOnePlaysNote69At440AndComesBackFromItsValues)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kStrumek));
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost.GetState())).first,
              kStrumek);

    // The defaults are silent.
    const int frames = static_cast<int>(kRate * 0.5);
    const std::vector<PvHost::Note> note = {{0, frames, 69, 0.8f}};
    EXPECT_LT(PvHost::PluginHost::Peak(mHost.Render(note, frames, 256)), 1e-5f);
    mHost.Render({}, frames, 256);

    const juce::MemoryBlock saved = mHost.GetState();
    std::string state = PvHost::PluginHost::ComponentState(saved).toString().toStdString();
    const std::pair<std::string, std::string> values[] = {
        {"Velocity Curve Point 1 Y", "0"},
        {"Velocity Curve Point 2 Y", "0.25"},
        {"Velocity Curve Point 3 Y", "0.5"},
        {"Velocity Curve Point 4 Y", "0.75"},
        {"Velocity Curve Point 5 Y", "1"},
        {"Velocity Curve Point 2 X", "0.25"},
        {"Velocity Curve Point 3 X", "0.5"},
        {"Velocity Curve Point 4 X", "0.75"},
        {"Tone Volume", "1"},
        {"Tone Soft", "1"},
        {"Tone Medium", "1"},
        {"Tone Treble", "1"},
        {"Tone Brillant", "1"},
        {"FX in slot 1", "1"},
    };
    for (const auto& [name, value] : values) {
        state = WithSlotOneValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));

    ExpectNotePlaysAt(mHost, note, frames, 440.0);

    // A fresh instance from the saved state: the values alone bring it back,
    // and it plays within a second of wall time.
    ExpectAFreshInstancePlaysAt(mHost, note, frames, 440.0);
}
