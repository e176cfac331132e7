// The poly synthesizer on slot 1 of the plug-in, hosted: loaded from its
// content file and processor entry, its default values applied (the voices
// get their architecture from them), note 69 at the default tuning's pitch,
// and the instrument brought back into a fresh instance from the saved state;
// the display waves reaching the controller with no editor open.
#include "PluginTestSupport.h"
#include "HostedTone.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

inline constexpr int kOrrery = 6;

// Middle C of the voice at 261.62 Hz, times the default tune factor
// (TUNE_GENERAL 0.5: 0.0002958 x 31.5 + 0.99).
const double kDefaultA = 261.62 * std::pow(2.0, 9.0 / 12.0) * (0.0002958 * 31.5 + 0.99);

std::string StateText(const juce::MemoryBlock& saved)
{
    return Text(PvHost::PluginHost::ComponentState(saved));
}

// The component state with values of slot 1 replaced; empty when one is missing.
std::string WithSlotOneValues(std::string state, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values)
        if (state = WithSlotOneValue(state, name, value); state.empty())
            return {};
    return state;
}

juce::MemoryBlock WithComponentText(const juce::MemoryBlock& saved, const std::string& text)
{
    return PvHost::PluginHost::WithComponentState(saved, juce::MemoryBlock(text.data(), text.size()));
}

} // namespace

TEST_F(PluginTest, OrreryOnSlotOnePlaysItsDefaultsAndComesBackFromItsState)
{
    ASSERT_GT(kDefaultA, 400.0);
    ASSERT_LT(kDefaultA, 480.0);
    ASSERT_TRUE(mHost.ChooseInstrument(kOrrery));
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost.GetState())).first,
              kOrrery);

    const int frames = static_cast<int>(kRate * 0.5);
    const std::vector<PvHost::Note> note = {{0, frames, 69, 0.8f}};
    auto playsTheDefaultA = [&](PvHost::PluginHost& host) {
        const juce::AudioBuffer<float> out = host.Render(note, frames, 256);
        host.Render({}, frames, 256);
        ExpectPlaysAt(out, frames, kDefaultA);
    };
    playsTheDefaultA(mHost);

    // A fresh instance from the saved state plays within a second of wall time.
    const juce::MemoryBlock saved = mHost.GetState();
    PvHost::PluginHost fresh;
    juce::String error;
    ASSERT_TRUE(fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(fresh, saved, 1e-3f, 0.8f));
    fresh.Render({}, frames, 256);
    playsTheDefaultA(fresh);
}

// Values of every kind (a continuous one, stepped ones, a matrix line's code,
// one voice's pan) come back exactly into a fresh instance, which plays them
// within a second: the block the processor rebuilds from them is the one the
// first instance held.
TEST_F(PluginTest, OrreryEditedValuesComeBackExactlyIntoAFreshInstance)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kOrrery));
    const juce::MemoryBlock saved = mHost.GetState();
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"CUTOFF_FILTER", "0.3"}, {"CHORUS_TYPE", "0.5"},    {"NBR_VOICES", "1"},         {"MODE_JEUX", "0.8"},
        {"VS_VCA_PAN3", "0.1"},   {"WIDTH_OSC1", "0.55"},    {"MATRIX_LINE_4", "0.2734375"}, {"MATRIX_AMOUNT4", "1"}};
    const std::string edited = WithSlotOneValues(StateText(saved), edits);
    ASSERT_FALSE(edited.empty());
    mHost.SetState(WithComponentText(saved, edited));
    const int frames = static_cast<int>(kRate * 0.5);
    EXPECT_GT(Rms(mHost.Render({{0, frames, 69, 0.8f}}, frames, 256), frames / 4, frames), 1e-3);
    const juce::MemoryBlock played = mHost.GetState();
    for (const auto& [name, value] : edits)
        EXPECT_EQ(StoredValue(StateText(played), "_Slot1_" + name), std::stof(value)) << name;

    PvHost::PluginHost fresh;
    juce::String error;
    ASSERT_TRUE(fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_TRUE(SoundsWithinASecondOfItsState(fresh, played, 1e-3f, 0.8f));
    EXPECT_EQ(StateText(fresh.GetState()), StateText(played));
}

// With no editor open and no host run loop, the plug-in's own message thread
// hands the processor's output data to the controller: the patch's four
// display waves once it is loaded, and four new ones after a width change of
// the wave oscillators (a wave of another size than the controller's 512
// bytes would be refused and logged). A width set again sends its wave again
// (the plug-in's copy of a slot it has made anew is empty): a load may send
// each wave twice, never more.
TEST(OrreryController, DisplayWavesReachTheControllerAfterAWidthChange)
{
    ControllerLog log;
    ASSERT_TRUE(log.Ready());
    {
        PvHost::PluginHost host;
        juce::String error;
        ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_TRUE(ChooseOnBothParts(host, kOrrery));
        PlaySilence(host, 1.0);
        const std::string widths = WithSlotOneValues(StateText(host.GetState()), {{"WIDTH_OSC_TABLE1", "0.9"},
                                                                                   {"WIDTH_OSC_TABLE2", "0.1"},
                                                                                   {"WIDTH_OSC_TABLE3", "0.3"},
                                                                                   {"WIDTH_OSC_TABLE4", "0.7"}});
        ASSERT_FALSE(widths.empty());
        host.SetState(OnBothParts(host.GetState(), widths));
        PlaySilence(host, 1.0);
    }
    // The last instance has closed the file.
    const std::string text = log.Text();
    const std::string loaded = "[SYNCHRO] Processor state received";
    ASSERT_EQ(Occurrences(text, loaded), 2u) << "the plug-in reads its logging set-up only when no other instance lives\n"
                                       << text;
    const size_t change = text.rfind(loaded);
    for (int n = 1; n <= 4; ++n) {
        const std::string wave = " name:WAVE_OSC_TABLE" + std::to_string(n) + "\n";
        for (const std::string& part : {text.substr(0, change), text.substr(change)}) {
            EXPECT_GE(Occurrences(part, wave), 1u) << n << "\n" << text;
            EXPECT_LE(Occurrences(part, wave), 2u) << n << "\n" << text;
        }
    }
    EXPECT_EQ(Occurrences(text, "value refused"), 0u) << text;
    EXPECT_EQ(Occurrences(text, "not mapped"), 0u) << text;
}
