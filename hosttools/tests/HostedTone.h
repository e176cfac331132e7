#pragma once
// The pitch and health of a note the hosted plug-in rendered.
#include "PluginTestSupport.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

namespace pvtest {

// The strongest frequency of a channel between two frames, searched from
// `near` (within 100 Hz of it).
inline double PitchOf(const juce::AudioBuffer<float>& buffer, int channel, int from, int to, double near = 440.0)
{
    const float* data = buffer.getReadPointer(channel, from);
    const size_t n = static_cast<size_t>(to - from);
    return Norvane::Test::StrongestFrequency([&](double f) { return Norvane::Test::HannMagnitude(data, n, kRate, f); },
                                             near, 100.0, 1.002, 40);
}

// A held note's first `frames`: finite, heard, under full scale, and at `hz`
// (within 1 Hz) on both channels once its first quarter is past.
inline void ExpectPlaysAt(const juce::AudioBuffer<float>& out, int frames, double hz)
{
    EXPECT_TRUE(AllFinite(out, frames));
    EXPECT_GT(Rms(out, frames / 4, frames), 1e-3);
    EXPECT_LT(PvHost::PluginHost::Peak(out), 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(PitchOf(out, channel, frames / 4, frames, hz), hz, 1.0) << "channel " << channel;
}

// The note played on the host, then as long again of silence: it plays at `hz`.
inline void ExpectNotePlaysAt(PvHost::PluginHost& host, const std::vector<PvHost::Note>& note, int frames, double hz)
{
    const juce::AudioBuffer<float> out = host.Render(note, frames, 256);
    host.Render({}, frames, 256);
    ExpectPlaysAt(out, frames, hz);
}

// The host's state restored into a fresh instance of the bundle: it sounds
// within a second and then plays the note at `hz`. The fresh instance's
// processor state as text.
inline std::string ExpectAFreshInstancePlaysAt(PvHost::PluginHost& host, const std::vector<PvHost::Note>& note,
                                               int frames, double hz)
{
    const juce::MemoryBlock state = host.GetState();
    PvHost::PluginHost fresh;
    juce::String error;
    if (!fresh.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    EXPECT_TRUE(SoundsWithinASecondOfItsState(fresh, state, 1e-3f, 0.8f));
    fresh.Render({}, frames, 256);
    ExpectNotePlaysAt(fresh, note, frames, hz);
    return PvHost::PluginHost::ComponentState(fresh.GetState()).toString().toStdString();
}

} // namespace pvtest
