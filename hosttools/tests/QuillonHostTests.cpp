// The expander synth on slot 1 of the plug-in, hosted: loaded from its
// content file and processor entry, set up from the plug-in's state (the
// modulation sources and amounts that keep the oscillators in tune, the
// low-pass, the envelopes held open), a keyboard-follow
// curve on the voice level that reaches the processor as a data value, and
// the instrument brought back into a fresh instance from the saved state,
// where note 69 sounds at 440 Hz.
#include "PluginTestSupport.h"
#include "HostedTone.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

using namespace pvtest;

namespace {

inline constexpr int kQuillon = 8;

// The component state with one value of the expander on slot 1 replaced;
// empty when the name is not there.
std::string WithQuillonValue(const std::string& state, const std::string& name, const std::string& value)
{
    return WithSlotOneValue(state, "Quillon_" + name, value);
}

// The component state with the hex text of a data value of slot 1 replaced
// (stored as "<length> <hex>" after its name); empty when not there.
std::string WithQuillonData(const std::string& state, const std::string& name, const std::string& hex)
{
    const std::string key = " _Slot1_Quillon_" + name + " ";
    const size_t at = state.find(key);
    if (at == std::string::npos)
        return {};
    const size_t lengthAt = at + key.size();
    const size_t hexAt = state.find(' ', lengthAt);
    if (hexAt == std::string::npos)
        return {};
    const size_t end = state.find(' ', hexAt + 1);
    if (end == std::string::npos || end - hexAt - 1 != hex.size())
        return {};
    return state.substr(0, hexAt + 1) + hex + state.substr(end);
}

// The values that put the content's default program in tune as a low-pass
// synth with its envelopes held open (the modulation sources and amounts, the
// filter), 18 dB down on the master volume so that a note stays well clear of
// the output's limits.
const std::array<std::pair<std::string, std::string>, 13> kInTune = {{
    {"VCO1_Modulation_Source", "0"}, {"VCO2_Modulation_Source", "0"}, {"VCF_Modulation_Source", "0"},
    {"VCO1_Modulation_Amount", "0.5"}, {"VCO2_Modulation_Amount", "0.5"}, {"VCF_Modulation_Amount", "0.5"},
    {"VCF_Mode", "0.1"}, {"VCF_Freq", "0.8310352"}, {"ENV1_Sustain", "1"}, {"ENV2_Sustain", "1"},
    {"ENV1_Decay", "0.3437506"}, {"ENV2_Decay", "0.3437506"}, {"Master_Volume", "0.4620192"},
}};

// Every "_Slot1_" entry of a component state with the text that follows it.
std::map<std::string, std::string> SlotOneValues(const std::string& state)
{
    std::map<std::string, std::string> values;
    for (size_t at = state.find(" _Slot1_"); at != std::string::npos; at = state.find(" _Slot1_", at + 1)) {
        const size_t nameEnd = state.find(' ', at + 1);
        const size_t valueEnd = nameEnd == std::string::npos ? nameEnd : state.find(' ', nameEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        values[state.substr(at + 1, nameEnd - at - 1)] = state.substr(nameEnd + 1, valueEnd - nameEnd - 1);
    }
    return values;
}

// A note held for `frames` frames and released inside the render (a note
// ending with the render would never be released), measured over its second
// to fourth quarters.
juce::AudioBuffer<float> HeldNote(PvHost::PluginHost& host, int key, int frames)
{
    return host.Render({{0, frames, key, 0.8f}}, 2 * frames, 256);
}

// 128 little-endian floats as hex: 0 below key 60, 1 from key 60 up.
std::string StepCurveHex()
{
    std::string hex;
    for (int n = 0; n < 128; ++n)
        hex += n < 60 ? "00000000" : "0000803f";
    return hex;
}

} // namespace

TEST_F(PluginTest, QuillonOnSlotOnePlaysNote69At440FollowsTheKeyboardAndComesBackFromItsState)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kQuillon));
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost.GetState())).first,
              kQuillon);
    mHost.Render({}, 4096, 256);

    const juce::MemoryBlock saved = mHost.GetState();
    std::string state = PvHost::PluginHost::ComponentState(saved).toString().toStdString();
    std::vector<std::pair<std::string, std::string>> values(kInTune.begin(), kInTune.end());
    values.insert(values.end(), {
        // The keyboard follow on, column 1 on the voice level (destination 22)
        // over -1..1, its curve switched off for now.
        {"Kbd_Follow_param_assign_1", "0.9375"}, {"Kbd_Follow_param_min_1", "0"}, {"Kbd_Follow_param_max_1", "1"},
        {"Keyboard_Follow_param_1_On_Off", "1"}, {"Keyboard_Follow_On_Off", "0"},
    });
    for (const auto& [name, value] : values) {
        state = WithQuillonValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    state = WithQuillonData(state, "Kbd_Follow_values_1", StepCurveHex());
    ASSERT_FALSE(state.empty()) << "the curve's data value";
    const std::string followOff = state;
    const std::string followOn = WithQuillonValue(state, "Keyboard_Follow_On_Off", "1");
    const int frames = static_cast<int>(kRate * 0.5);
    mHost.SetState(PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size())));
    mHost.Render({}, frames, 256);
    auto playsA440 = [&](PvHost::PluginHost& host, const char* which) {
        SCOPED_TRACE(which);
        ExpectPlaysAt(HeldNote(host, 69, frames), frames, 440.0);
    };
    // The instance whose values changed from the content's defaults sounds;
    // its pitch is checked on the instance restored from the same state below.
    {
        const juce::AudioBuffer<float> out = HeldNote(mHost, 69, frames);
        EXPECT_TRUE(AllFinite(out, frames));
        EXPECT_GT(Rms(out, frames / 4, frames), 1e-3);
    }

    // The step curve on the level: with the keyboard follow on, key 72 is
    // three times key 48's gain (0.5 below the step, 1.5 above), which the
    // follow off leaves as the keys sound by themselves.
    auto spreadDb = [&](const std::string& component) {
        mHost.SetState(
            PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(component.data(), component.size())));
        mHost.Render({}, frames, 256);
        auto level = [&](int key) {
            const juce::AudioBuffer<float> out = HeldNote(mHost, key, frames);
            return 20.0 * std::log10(Rms(out, frames / 4, frames));
        };
        return level(72) - level(48);
    };
    EXPECT_NEAR(spreadDb(followOn) - spreadDb(followOff), 20.0 * std::log10(3.0), 1.5);

    // A fresh instance from the saved state: the same slot-1 values, the
    // curve's bytes among them, and it plays within a second of wall time.
    const juce::MemoryBlock again = mHost.GetState();
    PvHost::PluginHost fresh;
    juce::String error;
    ASSERT_TRUE(fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(fresh, again, 1e-3f, 0.8f));
    fresh.Render({}, frames, 256);
    playsA440(fresh, "restored");
    const auto before = SlotOneValues(PvHost::PluginHost::ComponentState(again).toString().toStdString());
    const auto after = SlotOneValues(PvHost::PluginHost::ComponentState(fresh.GetState()).toString().toStdString());
    EXPECT_GT(before.size(), 200u);
    EXPECT_EQ(after, before);
}

// A state loaded into an instance whose slot 1 already runs the expander
// sounds as the same state restored into a fresh instance: note 69 at the
// same level and at 440 Hz.
TEST_F(PluginTest, QuillonStateLoadedOntoARunningInstancePlaysAsAFreshOne)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kQuillon));
    mHost.Render({}, 4096, 256);
    const juce::MemoryBlock saved = mHost.GetState();
    std::string state = PvHost::PluginHost::ComponentState(saved).toString().toStdString();
    for (const auto& [name, value] : kInTune) {
        state = WithQuillonValue(state, name, value);
        ASSERT_FALSE(state.empty()) << name;
    }
    const juce::MemoryBlock target =
        PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(state.data(), state.size()));
    const int frames = static_cast<int>(kRate * 0.5);
    auto note69 = [&](PvHost::PluginHost& host) {
        host.Render({}, frames, 256);
        return HeldNote(host, 69, frames);
    };

    PvHost::PluginHost fresh;
    juce::String error;
    ASSERT_TRUE(fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    fresh.SetState(target);
    const juce::AudioBuffer<float> reference = note69(fresh);
    const double freshRms = Rms(reference, frames / 4, frames);
    ASSERT_GT(freshRms, 1e-2);
    // Clear of the output's limits, where levels compare as they are.
    ASSERT_LT(PvHost::PluginHost::Peak(reference), 0.9f);

    // Twice: the second load meets the values of the first.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        mHost.SetState(target);
        const juce::AudioBuffer<float> out = note69(mHost);
        EXPECT_TRUE(AllFinite(out, frames));
        EXPECT_NEAR(20.0 * std::log10(Rms(out, frames / 4, frames) / freshRms), 0.0, 1.0);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(PitchOf(out, channel, frames / 4, frames), 440.0, 1.0) << channel;
    }
}
