// The poly synthesizer on slot 1 of the plug-in, hosted: loaded from its
// content file and processor entry, its default values applied (the voices
// get their architecture from them), note 69 at the default tuning's pitch,
// and the instrument brought back into a fresh instance from the saved state.
#include "PluginTestSupport.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pvtest;

namespace {

inline constexpr int kOrrery = 6;

// Middle C of the voice at 261.62 Hz, times the default tune factor
// (TUNE_GENERAL 0.5: 0.0002958 x 31.5 + 0.99).
const double kDefaultA = 261.62 * std::pow(2.0, 9.0 / 12.0) * (0.0002958 * 31.5 + 0.99);

double PitchOf(const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    const float* data = buffer.getReadPointer(channel, from);
    const size_t n = static_cast<size_t>(to - from);
    return Norvane::Test::StrongestFrequency([&](double f) { return Norvane::Test::HannMagnitude(data, n, kRate, f); },
                                             kDefaultA, 100.0, 1.002, 40);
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
        EXPECT_TRUE(AllFinite(out, frames));
        EXPECT_GT(Rms(out, frames / 4, frames), 1e-3);
        EXPECT_LT(PvHost::PluginHost::Peak(out), 1.0f);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(PitchOf(out, channel, frames / 4, frames), kDefaultA, 1.0) << channel;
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
